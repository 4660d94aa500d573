// End-to-end runs of the backout routing: invalid JSON to the backout queue or to the
// trigger switch, a backout queue that does not exist, a refused trigger switch, the
// context of moved messages, and a message that ends three runs before it is moved as
// poison in the fourth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_lines.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

// A valid 7-byte object; 7 is what each copy of it adds to the byte counts of the Commit lines
// below.
const std::string kBody = R"({"n":1})";
// A 5-byte object cut off after the colon, so decoding runs out of input at char 5, column 6.
const std::string kInvalid = R"({"n":)";
// Logged when an invalid message cannot be moved and triggering is to be switched off, also when
// that switch then fails.
const std::string kTurningOff = "Turning off triggering for input queue 'IN'.";

// The lines of an invalid message; the reader's description of the fault says where.
std::vector<std::string> Rejected(const std::string& body) {
  // Only the empty body and kInvalid are passed in: the empty one fails at char 0, kInvalid at its
  // end, char 5. Any other body would need its own position here.
  const std::string where = body.empty() ? "line 1 column 1 (char 0)" : "line 1 column 6 (char 5)";
  // The Got line comes first because each message is logged as read before it is checked.
  return {Got(body.size()), "Invalid JSON message from queue 'IN'.",
          "JSON Decode Error: Expecting value: " + where};
}

// Without a backout queue, or when the move or MQSET is made to fail, the run ends with exit 1 and
// "Invalid Message Found", and the message stays on IN at backout count 1. Triggering is off
// afterwards only when MQSET was not failed. In the third scenario Leaves(3, {1, 1, 0}) shows the
// whole batch backed out: the delivered kBody and the invalid message at count 1, the last message
// never read.
TEST(BackoutE2E, InvalidJsonAndTheTriggerSwitch) {
  // In the first scenario the empty body is invalid too and is moved. Commit(4, 2 * 7 + 5) counts
  // four messages and 19 bytes: moved messages count, and the empty one adds no bytes. Triggering
  // stays on because each move succeeds. In the second, -c 2 lets the two moved messages fill the
  // first batch (Commit(2, 10), 2 * 5 bytes), and kBody is committed alone after it.
  const std::vector<Scenario> scenarios = {
      Scenario("invalid JSON goes to the backout queue; the run goes on")
          .Mqsc({"DEFINE QLOCAL(IN.BO)", "ALTER QLOCAL(IN) BOQNAME(IN.BO) TRIGGER"})
          .Messages({kBody, kInvalid, "", kBody})
          .Run(Args())
          .Log(Lines({Start(0, "IN.BO"),
                      Delivered(kBody),
                      Rejected(kInvalid),
                      {"Invalid message put to backout queue 'IN.BO'"},
                      Rejected(""),
                      {"Invalid message put to backout queue 'IN.BO'"},
                      Delivered(kBody),
                      {Commit(4, 2 * kBody.size() + kInvalid.size()), kNoMore},
                      TidyUpLines()}))
          .Leaves(0)
          .BackoutQueueHolds(2)
          .TriggerAfter("TRIGGER"),
      Scenario("moved messages count toward the limits")
          .Mqsc({"DEFINE QLOCAL(IN.BO)", "ALTER QLOCAL(IN) BOQNAME(IN.BO)"})
          .Messages({kInvalid, kInvalid, kBody})
          .Run(Args({"-c", "2"}))
          .Log(Lines({Start(0, "IN.BO"),
                      Rejected(kInvalid),
                      {"Invalid message put to backout queue 'IN.BO'"},
                      Rejected(kInvalid),
                      {"Invalid message put to backout queue 'IN.BO'", Commit(2, 10)},
                      Delivered(kBody),
                      {Commit(1, 7), kNoMore},
                      TidyUpLines()}))
          .Leaves(0)
          .BackoutQueueHolds(2),
      Scenario("invalid JSON without a backout queue switches triggering off")
          .Mqsc({"ALTER QLOCAL(IN) TRIGGER"})
          .Messages({kBody, kInvalid, kBody})
          .Run(Args())
          .Ends(1, "Invalid Message Found")
          .Log(Lines({Start(), Delivered(kBody), Rejected(kInvalid), {kTurningOff}, TidyUpLines()}))
          .Leaves(3, {1, 1, 0})
          .TriggerAfter("NOTRIGGER"),
      Scenario("a backout queue that does not exist: put fails, triggering off")
          .Mqsc({"ALTER QLOCAL(IN) BOQNAME(NOPE) TRIGGER"})
          .Messages({kInvalid})
          .Run(Args())
          .Ends(1, "Invalid Message Found")
          .Log(Lines({Start(0, "NOPE"),
                      Rejected(kInvalid),
                      {"Putting to backout queue 'NOPE' failed.",
                       "MQPUT1: MQRC_UNKNOWN_OBJECT_NAME (2085)", kTurningOff},
                      TidyUpLines()}))
          .Leaves(1, {1})
          .TriggerAfter("NOTRIGGER"),
      Scenario("the queue manager refuses the trigger switch")
          .Mqsc({"ALTER QLOCAL(IN) TRIGGER"})
          .Messages({kInvalid})
          .Run(Args())
          .Fail("MQSET:2040")
          .Ends(1, "Invalid Message Found")
          .Log(Lines({Start(),
                      Rejected(kInvalid),
                      {kTurningOff, "Turning off triggering on queue 'IN' failed.",
                       "MQSET: MQRC_NOT_OPEN_FOR_SET (2040)"},
                      TidyUpLines()}))
          .Leaves(1, {1})
          .TriggerAfter("TRIGGER"),
      Scenario("the move fails and the trigger switch is refused")
          .Mqsc({"DEFINE QLOCAL(IN.BO)", "ALTER QLOCAL(IN) BOQNAME(IN.BO) TRIGGER"})
          .Messages({kInvalid})
          .Run(Args())
          .Fail("MQPUT1:2053,MQSET:2040")
          .Ends(1, "Invalid Message Found")
          .Log(Lines({Start(0, "IN.BO"),
                      Rejected(kInvalid),
                      {"Putting to backout queue 'IN.BO' failed.", "MQPUT1: MQRC_Q_FULL (2053)",
                       kTurningOff, "Turning off triggering on queue 'IN' failed.",
                       "MQSET: MQRC_NOT_OPEN_FOR_SET (2040)"},
                      TidyUpLines()}))
          .Leaves(1, {1})
          .BackoutQueueHolds(0)
          .TriggerAfter("TRIGGER"),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

// Both kinds of move keep the identity and origin context of the message as it was put.
TEST(BackoutE2E, MovedMessagesKeepTheirContext) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  // BOTHRESH(1) makes the message put below at backout count 2 poison, because 2 is above 1. The
  // run moves it without posting it.
  home.Mqsc("QM1", "DEFINE QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(1)");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN.BO)");
  // The last argument gives the backout count of the put. The invalid message is put without one,
  // so the two messages cover both kinds of move.
  home.Put("QM1", "IN", {R"({"poison":true})"}, 2);
  home.Put("QM1", "IN", {kInvalid});
  // Browsed before the run so that each moved copy can be compared field by field. The poison
  // message was put first and stays first on IN.BO.
  const std::vector<BrowsedMessage> before = home.Browse("QM1", "IN");
  ASSERT_EQ(before.size(), 2u);

  HttpListener listener;
  // Both messages are routed before any post, so the listener must stay unused.
  ProcessResult result = RunVantrel(home, Args({"-v", "-u", listener.Url("/")}));
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_TRUE(listener.Requests().empty());
  EXPECT_EQ(home.Depth("QM1", "IN"), 0);

  const std::vector<BrowsedMessage> moved = home.Browse("QM1", "IN.BO");
  ASSERT_EQ(moved.size(), 2u);
  // Index i pairs the copies because the messages are moved in the order they were put.
  for (std::size_t i = 0; i < moved.size(); ++i) {
    SCOPED_TRACE(before[i].body);
    // Put by the tool, not by the program: a put with the program's own context would
    // show the program's name here.
    EXPECT_FALSE(before[i].put_appl_name.empty());
    EXPECT_EQ(before[i].put_appl_name.find("vantrel"), std::string::npos);
    EXPECT_EQ(moved[i].put_appl_name, before[i].put_appl_name);
    EXPECT_EQ(moved[i].user_identifier, before[i].user_identifier);
    // Message id, correlation id, format and CCSID carry over too, so each moved copy matches the
    // message that was put.
    EXPECT_EQ(moved[i].msgid, before[i].msgid);
    EXPECT_EQ(moved[i].correlid, before[i].correlid);
    EXPECT_EQ(moved[i].format, before[i].format);
    EXPECT_EQ(moved[i].ccsid, before[i].ccsid);
    EXPECT_EQ(moved[i].body, before[i].body);
  }
}

// With BOTHRESH 2 a body that is not ASCII ends three runs, its backout count rising by
// one each time; in the fourth its count is 3 and it is moved as poison.
TEST(BackoutE2E, AMessageThatEndsThreeRunsIsMovedInTheFourth) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  // With BOTHRESH(2) a message is moved only once the backout count read is above 2. At counts 0,
  // 1 and 2 the body ends the run instead.
  home.Mqsc("QM1", "DEFINE QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(2)");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN.BO)");
  // The byte 0xE9 follows the 6 bytes {"v":" so its offset is 6, as the fault says.
  const std::string body = "{\"v\":\"\xE9\"}";
  const std::string fault = "Message is not ASCII text: byte 0xE9 at offset 6";
  home.Put("QM1", "IN", {body});
  HttpListener listener;
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ProcessResult result = RunVantrel(home, Args({"-u", listener.Url("/")}));
    ASSERT_TRUE(result.exited) << result.Describe();
    EXPECT_EQ(result.exit_status, 1) << result.Describe();
    // Without -v only two lines appear: the fault as the ERROR line and again as the exit message.
    EXPECT_EQ(LogLines(result.err), (std::vector<std::string>{fault, fault}));
    const std::vector<BrowsedMessage> left = home.Browse("QM1", "IN");
    ASSERT_EQ(left.size(), 1u);
    // Each failed run backs the message out, so its count equals the run number: 1, 2, 3.
    EXPECT_EQ(left[0].backout_count, run);
    EXPECT_EQ(home.Depth("QM1", "IN.BO"), 0);
  }
  // Read at count 3, which is above BOTHRESH 2, the message is moved in this run. -v gives the
  // full log.
  ProcessResult fourth = RunVantrel(home, Args({"-v", "-u", listener.Url("/")}));
  ASSERT_TRUE(fourth.exited) << fourth.Describe();
  EXPECT_EQ(fourth.exit_status, 0) << fourth.Describe();
  std::vector<std::string> lines = LogLines(fourth.err);
  // Guards the begin() + 3 below; the first three log lines are left out of the comparison.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + 3, lines.end()),
      Lines({Start(0, "IN.BO", 2),
             {Got(body.size()), "Message has a Backout Count of 3",
              "Invalid message put to backout queue 'IN.BO'", Commit(1, body.size()), kNoMore},
             TidyUpLines()}));
  EXPECT_EQ(home.Depth("QM1", "IN"), 0);
  const std::vector<BrowsedMessage> moved = home.Browse("QM1", "IN.BO");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].body, body);
  // The message is not posted in any of the four runs.
  EXPECT_TRUE(listener.Requests().empty());
}

}  // namespace
}  // namespace vantrel::test
