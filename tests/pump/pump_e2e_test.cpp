// End-to-end runs of the get loop against qmlite: batching by count and by bytes, the
// wait switch, the empty queue, get and commit failures, poison messages and the
// backout queue, the catch-all, and what an interrupt leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/http_listener.h"
#include "support/qmlite_home.h"
#include "support/scenario.h"

namespace vantrel::test {
namespace {

// All the byte counts in the Got and Commit lines below rest on this length.
const std::string kBody = R"({"n":1})";  // 7 bytes

// These are the log lines from connecting to the first get. boq and bothresh fill the inquire
// line, and wait fills the get line.
std::vector<std::string> Start(int wait, const std::string& boq = "", int bothresh = 0) {
  return {"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
          "Opened queue 'IN'",
          "Input Queue IN has BOQNAME(" + boq + ") BOTHRESH(" + std::to_string(bothresh) + ")",
          "Getting from queue 'IN' (using " + std::to_string(wait) + " second wait interval)"};
}

std::string Got(std::size_t bytes) {
  return "Message Retrieved from Queue 'IN' is " + std::to_string(bytes) + " bytes long";
}

// A single message takes the singular: Commit(1, 7) gives "1 message (7 bytes of data)", while
// Commit(3, 21) gives "3 messages (21 bytes of data)".
std::string Commit(int messages, long bytes) {
  return "Commit get of " + std::to_string(messages) + (messages == 1 ? " message" : " messages") +
         " (" + std::to_string(bytes) + " bytes of data) from queue 'IN'";
}

const std::string kNoMore = "No more messages on queue 'IN'. Closing application.";

// A message got, found valid and posted as JSON to the listener, which answers 200.
std::vector<std::string> Delivered(std::size_t bytes) {
  // This is a delivered message's Got line followed by the lines of a successful post.
  return Lines({{Got(bytes)}, PostedLines()});
}

// A JSON body of exactly `bytes` bytes.
std::string BodyOf(std::size_t bytes) { return "{\"a\":\"" + std::string(bytes - 8, 'x') + "\"}"; }

const std::vector<std::string> kArgs = {"-m", "QM1", "-q", "IN"};

// The flags follow `-m QM1 -q IN`.
std::vector<std::string> Args(std::vector<std::string> flags) {
  std::vector<std::string> args = kArgs;
  args.insert(args.end(), flags.begin(), flags.end());
  return args;
}

// Three 60-byte messages under a byte limit `limit` that the second one's 120 bytes pass or
// reach: the batch ends after the second either way.
Scenario CommitsAfterTheSecondOfThree60ByteMessages(const std::string& name,
                                                    const std::string& limit) {
  // BodyOf(60) is 6 bytes of prefix, 52 'x' bytes and 2 closing bytes. After the first message the
  // total of 60 is below both limits. After the second, 120 is above 100 and equal to 120, so the
  // batch commits there. The third message is committed alone when the queue is found empty.
  return Scenario(name)
      .Messages({BodyOf(60), BodyOf(60), BodyOf(60)})
      .Run(Args({"-w", "0", "-C", limit}))
      .Log(Lines({Start(0),
                  Delivered(60),
                  Delivered(60),
                  {Commit(2, 120)},
                  Delivered(60),
                  {Commit(1, 60), kNoMore},
                  TidyUpLines()}));
}

TEST(PumpE2E, BatchesEndWhenTheQueueStaysEmpty) {
  const std::string big = BodyOf(200000);  // larger than the first get buffer
  // With BOTHRESH 2, a message put with a backout count of 2 is delivered and one with 3 is moved
  // to IN.BO.
  const std::string boq = "ALTER QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(2)";
  // With -w 1 the last, empty get waits a full second, so those runs take at least 1000 ms. A
  // count limit of -1, or any value below -2^63, is reached after every message. A value beyond 64
  // bits is never reached, so three messages form one batch. The 200000-byte message has to arrive
  // whole through the growing buffer. A conversion warning is logged in two lines and the message
  // is still delivered.
  const std::vector<Scenario> scenarios = {
      Scenario("three messages, default limits, 1 second wait")
          .Messages({kBody, kBody, kBody})
          .Run(Args({"-w", "1"}))
          .Log(Lines({Start(1),
                      Delivered(7),
                      Delivered(7),
                      Delivered(7),
                      {Commit(3, 21), kNoMore},
                      TidyUpLines()}))
          .TakesAtLeast(std::chrono::milliseconds(1000)),
      Scenario("one message: singular in the commit line")
          .Messages({kBody})
          .Run(Args({"-w", "0"}))
          .Log(Lines({Start(0), Delivered(7), {Commit(1, 7), kNoMore}, TidyUpLines()})),
      Scenario("-c 1 commits after every message")
          .Messages({kBody, kBody})
          .Run(Args({"-w", "0", "-c", "1"}))
          .Log(Lines({Start(0),
                      Delivered(7),
                      {Commit(1, 7)},
                      Delivered(7),
                      {Commit(1, 7), kNoMore},
                      TidyUpLines()})),
      Scenario("-c -1 is always reached, and the byte limit is off")
          .Messages({big, big})
          .Run(Args({"-w", "0", "-c", "-1"}))
          .Log(Lines({Start(0),
                      Delivered(200000),
                      {Commit(1, 200000)},
                      Delivered(200000),
                      {Commit(1, 200000), kNoMore},
                      TidyUpLines()})),
      Scenario("-c beyond 64 bits is never reached")
          .Messages({kBody, kBody, kBody})
          .Run(Args({"-w", "0", "-c", "99999999999999999999"}))
          .Log(Lines({Start(0),
                      Delivered(7),
                      Delivered(7),
                      Delivered(7),
                      {Commit(3, 21), kNoMore},
                      TidyUpLines()})),
      Scenario("-c below -2^63 is always reached")
          .Messages({kBody, kBody})
          .Run(Args({"-w", "0", "-c", "-99999999999999999999"}))
          .Log(Lines({Start(0),
                      Delivered(7),
                      {Commit(1, 7)},
                      Delivered(7),
                      {Commit(1, 7), kNoMore},
                      TidyUpLines()})),
      CommitsAfterTheSecondOfThree60ByteMessages("-C 100: the second passes the limit", "100"),
      CommitsAfterTheSecondOfThree60ByteMessages("-C 120: the second lands on the limit", "120"),
      Scenario("-c 2 with five messages")
          .Messages({kBody, kBody, kBody, kBody, kBody})
          .Run(Args({"-w", "0", "-c", "2"}))
          .Log(Lines({Start(0),
                      Delivered(7),
                      Delivered(7),
                      {Commit(2, 14)},
                      Delivered(7),
                      Delivered(7),
                      {Commit(2, 14)},
                      Delivered(7),
                      {Commit(1, 7), kNoMore},
                      TidyUpLines()})),
      Scenario("a message larger than the first get buffer arrives whole")
          .Messages({big, kBody})
          .Run(Args({"-w", "0"}))
          .Log(Lines({Start(0),
                      Delivered(200000),
                      Delivered(7),
                      {Commit(2, 200007), kNoMore},
                      TidyUpLines()})),
      Scenario("empty queue at start: the get waits the interval, no commit line")
          .Run(Args({"-w", "1"}))
          .Log(Lines({Start(1), {kNoMore}, TidyUpLines()}))
          .TakesAtLeast(std::chrono::milliseconds(1000)),
      Scenario("-w 0 on an empty queue ends at once")
          .Run(Args({"-w", "0"}))
          .Log(Lines({Start(0), {kNoMore}, TidyUpLines()})),
      Scenario("BackoutCount equal to BOTHRESH is delivered")
          .Mqsc({"DEFINE QLOCAL(IN.BO)", boq})
          .Messages({kBody}, 2)
          .Run(Args({"-w", "0"}))
          .Log(Lines({Start(0, "IN.BO", 2), Delivered(7), {Commit(1, 7), kNoMore}, TidyUpLines()}))
          .BackoutQueueHolds(0),
      Scenario("BackoutCount above BOTHRESH goes to the backout queue and is counted")
          .Mqsc({"DEFINE QLOCAL(IN.BO)", boq})
          .Messages({kBody}, 3)
          .Run(Args({"-w", "0"}))
          .Log(Lines({Start(0, "IN.BO", 2),
                      {Got(7), "Message has a Backout Count of 3",
                       "Invalid message put to backout queue 'IN.BO'", Commit(1, 7), kNoMore},
                      TidyUpLines()}))
          .BackoutQueueHolds(1),
      Scenario("a get with a conversion warning yields the message as it was put")
          .Messages({kBody})
          .PutWith({"--ccsid", "4711", "--format", "MQSTR"})
          .Run(Args({"-w", "0"}))
          .Log(Lines({Start(0),
                      {"Message from queue 'IN' was returned with a warning and is processed "
                       "as returned.",
                       "MQGET: MQRC_SOURCE_CCSID_ERROR (2111)"},
                      Delivered(7),
                      {Commit(1, 7), kNoMore},
                      TidyUpLines()})),
  };
  // Each scenario runs in turn with a fresh home and listener.
  for (const Scenario& s : scenarios) RunScenario(s);
}

TEST(PumpE2E, FailuresBackOutTheOpenBatch) {
  // 2147484 seconds is 2147484000 ms, which is above 2147483647. 2147483 seconds is 2147483000 ms,
  // which fits.
  const std::string tooLong =
      "GetWaitSecs 2147484 is out of range: the wait interval in milliseconds must fit a "
      "32-bit signed integer (-2147483 to 2147483 seconds)";
  // The wait is given with underscores, but the error message names it as plain digits.
  const std::string beyond64Bits =
      "GetWaitSecs 99999999999999999999999 is out of range: the wait interval in "
      "milliseconds must fit a 32-bit signed integer (-2147483 to 2147483 seconds)";
  // BOQNAME names a queue that does not exist, so the MQPUT1 of a poison message fails.
  const std::string missingBoq = "ALTER QLOCAL(IN) BOQNAME(NOPE) BOTHRESH(1) TRIGGER";
  // Each failure backs out the open batch, and the messages that were got come back with their
  // count raised by one. With GET(DISABLED) the message is never got, so its count stays 0. When
  // the third get fails, the first two get a count of 1. When the commit fails, both get 1. A wait
  // of -1 reaches MQGET and gets 2090. A wait that is out of range ends the run before the first
  // get. In the poison cases the first message's count of 2, or 5, is above BOTHRESH 1, so backout
  // raises it to 3, or 6. A refused MQSET leaves triggering on.
  const std::vector<Scenario> scenarios = {
      Scenario("GET(DISABLED)")
          .Mqsc({"ALTER QLOCAL(IN) GET(DISABLED)"})
          .Messages({kBody})
          .Run(Args({"-w", "0"}))
          .Ends(1, "Getting Failed")
          .Log(Lines({Start(0),
                      {"Getting from queue 'IN' failed.", "MQGET: MQRC_GET_INHIBITED (2016)"},
                      TidyUpLines()}))
          .Leaves(1, {0}),
      Scenario("the third get fails inside a batch")
          .Messages({kBody, kBody, kBody, kBody})
          .Run(Args({"-w", "0", "-c", "5"}))
          .Fail("MQGET:2009@3")
          .Ends(1, "Getting Failed")
          .Log(Lines({Start(0),
                      Delivered(7),
                      Delivered(7),
                      {"Getting from queue 'IN' failed.", "MQGET: MQRC_CONNECTION_BROKEN (2009)"},
                      TidyUpLines()}))
          .Leaves(4, {1, 1, 0, 0}),
      Scenario("the commit fails")
          .Messages({kBody, kBody})
          .Run(Args({"-w", "0"}))
          .Fail("MQCMIT:2009")
          .Ends(1, "Commit Failed")
          .Log(Lines({Start(0),
                      Delivered(7),
                      Delivered(7),
                      {Commit(2, 14), "Commit failed.", "MQCMIT: MQRC_CONNECTION_BROKEN (2009)"},
                      TidyUpLines()}))
          .Leaves(2, {1, 1}),
      Scenario("a negative wait reaches the get unchanged")
          .Run(Args({"-w", "-1"}))
          .Ends(1, "Getting Failed")
          .Log(Lines({Start(-1),
                      {"Getting from queue 'IN' failed.", "MQGET: MQRC_WAIT_INTERVAL_ERROR (2090)"},
                      TidyUpLines()})),
      Scenario("wait times 1000 does not fit the 32-bit WaitInterval")
          .Messages({kBody})
          .Run(Args({"-w", "2147484"}))
          .Ends(1, tooLong)
          .Log(Lines({{"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
                       "Opened queue 'IN'", "Input Queue IN has BOQNAME() BOTHRESH(0)", tooLong},
                      TidyUpLines()}))
          .Leaves(1, {0}),
      Scenario("a wait beyond 64 bits is named as the whole number given")
          .Messages({kBody})
          .Run(Args({"-w", "99_999_999_999_999_999_999_999"}))
          .Ends(1, beyond64Bits)
          .Log(Lines(
              {{"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
                "Opened queue 'IN'", "Input Queue IN has BOQNAME() BOTHRESH(0)", beyond64Bits},
               TidyUpLines()}))
          .Leaves(1, {0}),
      Scenario("poison message, the backout queue does not exist")
          .Mqsc({missingBoq})
          .Messages({kBody, kBody}, 2)
          .Run(Args({"-w", "0"}))
          .Ends(1, "Poison Message Found")
          .Log(Lines({Start(0, "NOPE", 1),
                      {Got(7), "Message has a Backout Count of 2",
                       "Putting to backout queue 'NOPE' failed.",
                       "MQPUT1: MQRC_UNKNOWN_OBJECT_NAME (2085)",
                       "Turning off triggering for input queue 'IN'."},
                      TidyUpLines()}))
          .Leaves(2, {3, 2})
          .TriggerAfter("NOTRIGGER"),
      Scenario("poison message, backout queue missing, trigger switch refused")
          .Mqsc({missingBoq})
          .Messages({kBody}, 5)
          .Run(Args({"-w", "0"}))
          .Fail("MQSET:2040")
          .Ends(1, "Poison Message Found")
          .Log(Lines({Start(0, "NOPE", 1),
                      {Got(7), "Message has a Backout Count of 5",
                       "Putting to backout queue 'NOPE' failed.",
                       "MQPUT1: MQRC_UNKNOWN_OBJECT_NAME (2085)",
                       "Turning off triggering for input queue 'IN'.",
                       "Turning off triggering on queue 'IN' failed.",
                       "MQSET: MQRC_NOT_OPEN_FOR_SET (2040)"},
                      TidyUpLines()}))
          .Leaves(1, {6})
          .TriggerAfter("TRIGGER"),
  };
  // Each scenario runs in turn with a fresh home and listener.
  for (const Scenario& s : scenarios) RunScenario(s);
}

// Without -v a successful run writes nothing at all, though -c 2 splits the three messages into
// two batches.
TEST(PumpE2E, WithoutVerboseANormalRunWritesNothing) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN)");
  home.Put("QM1", "IN", {kBody, kBody, kBody});
  HttpListener listener;
  ProcessResult result = RunVantrel(home, Args({"-w", "0", "-c", "2", "-u", listener.Url("/")}));
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  // All three messages were delivered and committed.
  EXPECT_EQ(home.Depth("QM1", "IN"), 0);
}

// A message labelled EBCDIC with no format cannot be converted; its get leaves its
// character set in md. The next get must still ask for the queue manager's character
// set, so the plain message after it arrives as it was put, whether it is delivered or
// moved as poison.
TEST(PumpE2E, EveryGetConvertsToTheQueueManagersCharacterSet) {
  // These bodies hold no space after the colon.
  const std::vector<std::string> bodies = {R"({"n":1})", R"({"n":2})"};
  // The same two messages are run once delivered and once moved as poison.
  for (const bool poison : {false, true}) {
    SCOPED_TRACE(poison ? "both moved as poison" : "both delivered");
    QmliteHome home;
    home.CreateQueueManager("QM1");
    home.Mqsc("QM1", "DEFINE QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(1)");
    home.Mqsc("QM1", "DEFINE QLOCAL(IN.BO)");
    // A backout count of 2 is above BOTHRESH 1, so every message is treated as poison; a count of
    // 0 lets both be delivered.
    const int count = poison ? 2 : 0;
    // The first message is labelled character set 37 with no format, so it cannot be converted.
    // The second is put with the defaults.
    home.Put("QM1", "IN", {bodies[0]}, count, {"--ccsid", "37", "--format", ""});
    home.Put("QM1", "IN", {bodies[1]}, count);
    // This snapshot keeps each message's character set for comparison after the move.
    const std::vector<BrowsedMessage> before = home.Browse("QM1", "IN");
    ASSERT_EQ(before.size(), 2u);

    HttpListener listener;
    ProcessResult result = RunVantrel(home, Args({"-w", "0", "-u", listener.Url("/")}));
    ASSERT_TRUE(result.exited) << result.Describe();
    EXPECT_EQ(result.exit_status, 0) << result.Describe();
    EXPECT_EQ(home.Depth("QM1", "IN"), 0);
    const std::vector<HttpRequest> posted = listener.Requests();
    const std::vector<BrowsedMessage> moved = home.Browse("QM1", "IN.BO");
    if (poison) {
      EXPECT_TRUE(posted.empty());
      ASSERT_EQ(moved.size(), 2u);
      for (std::size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].body, before[i].body);
        // A moved message keeps its body and its character set as put. The second message's set
        // must not have been taken from the first get's md.
        EXPECT_EQ(moved[i].ccsid, before[i].ccsid);
      }
    } else {
      EXPECT_TRUE(moved.empty());
      ASSERT_EQ(posted.size(), 2u);
      // The posted body has a space after the colon, where the message put had none. This shows
      // that the body is posted as parsed and written out again, not passed through as put.
      EXPECT_EQ(posted[0].body, R"({"n": 1})");
      EXPECT_EQ(posted[1].body, R"({"n": 2})");
    }
  }
}

}  // namespace
}  // namespace vantrel::test
