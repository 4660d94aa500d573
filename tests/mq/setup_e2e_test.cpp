// End-to-end runs of connection set-up and TidyUp against qmlite: connect, open and
// inquire failures, names MQ cannot hold, BOTHRESH without BOQNAME, a BOQNAME that names
// the input queue, and failures inside TidyUp itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace vantrel::test {
namespace {

// This body is 7 bytes, which the "7 bytes long" log lines rely on.
const std::string kBody = R"({"n":1})";
const std::string kNoMore = "No more messages on queue 'IN'. Closing application.";

// These are the log lines from connecting to the first get, on a queue with no backout queue and a
// 0 second wait. bothresh is given as text because it goes straight into the inquire line.
std::vector<std::string> Ready(const std::string& bothresh = "0") {
  return {"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
          "Opened queue 'IN'", "Input Queue IN has BOQNAME() BOTHRESH(" + bothresh + ")",
          "Getting from queue 'IN' (using 0 second wait interval)"};
}

TEST(SetUpE2E, ConnectOpenAndInquireFailures) {
  // One character past the 48 that an MQ queue name field holds.
  const std::string longName(49, 'Q');
  // Here a failed connect ends with no TidyUp lines at all, because there is nothing to back out
  // or disconnect. A failed open logs Backout and Disconnect but no Closing line. An empty queue
  // name still reaches MQOPEN and gets 2085. Non-ASCII and overlong names are refused with the
  // layer's own message instead of an MQ reason. A failed inquire comes after the open, so it gets
  // the full TidyUp. With BOTHRESH 5 and no BOQNAME, a message with a backout count of 9 is still
  // delivered.
  const std::vector<Scenario> scenarios = {
      Scenario("unknown queue manager: no TidyUp")
          .Run({"-m", "NOPE", "-q", "IN", "-w", "0"})
          .Ends(1, "Connection Failed")
          .Log({"Connecting to queue manager 'NOPE'", "Connecting to queue manager 'NOPE' failed.",
                "MQCONNX: MQRC_Q_MGR_NAME_ERROR (2058)"}),
      Scenario("wrong password")
          .User("app", "secret")
          .Run({"-m", "QM1", "-q", "IN", "-w", "0", "-U", "app", "-P", "wrong"})
          .Ends(1, "Connection Failed")
          .Log({"Connecting to queue manager 'QM1'", "Connecting to queue manager 'QM1' failed.",
                "MQCONNX: MQRC_NOT_AUTHORIZED (2035)"}),
      Scenario("right password")
          .User("app", "secret")
          .Messages({kBody})
          .Run({"-m", "QM1", "-q", "IN", "-w", "0", "-U", "app", "-P", "secret"})
          .Log(Lines({Ready(),
                      {"Message Retrieved from Queue 'IN' is 7 bytes long"},
                      PostedLines(),
                      {"Commit get of 1 message (7 bytes of data) from queue 'IN'", kNoMore},
                      TidyUpLines()})),
      Scenario("unknown queue: no Closing line")
          .Run({"-m", "QM1", "-q", "NOPE", "-w", "0"})
          .Ends(1, "Queue Open Failed")
          .Log({"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
                "Opening queue 'NOPE' failed.", "MQOPEN: MQRC_UNKNOWN_OBJECT_NAME (2085)",
                "Issue Backout for queue manager 'QM1'", "Disconnect from queue manager 'QM1'", "",
                ""}),
      Scenario("empty queue name goes to MQOPEN unchanged")
          .Run({"-m", "QM1", "-w", "0"})
          .Ends(1, "Queue Open Failed")
          .Log({"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
                "Opening queue '' failed.", "MQOPEN: MQRC_UNKNOWN_OBJECT_NAME (2085)",
                "Issue Backout for queue manager 'QM1'", "Disconnect from queue manager 'QM1'", "",
                ""}),
      Scenario("queue name outside ASCII")
          .Run({"-m", "QM1", "-q", "IN\xC3\xA9", "-w", "0"})
          .Ends(1, "Queue Open Failed")
          .Log({"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
                "Opening queue 'IN\xC3\xA9' failed.",
                "The queue name holds characters outside ASCII",
                "Issue Backout for queue manager 'QM1'", "Disconnect from queue manager 'QM1'", "",
                ""}),
      Scenario("queue name of 49 characters")
          .Run({"-m", "QM1", "-q", longName, "-w", "0"})
          .Ends(1, "Queue Open Failed")
          .Log({"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
                "Opening queue '" + longName + "' failed.",
                "The queue name is longer than 48 characters",
                "Issue Backout for queue manager 'QM1'", "Disconnect from queue manager 'QM1'", "",
                ""}),
      Scenario("inquire fails")
          .Run({"-m", "QM1", "-q", "IN", "-w", "0"})
          .Fail("MQINQ:2009")
          .Ends(1, "Queue Inquire Failed")
          .Log(Lines({{"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
                       "Opened queue 'IN'", "Inquiring queue 'IN' failed.",
                       "MQINQ: MQRC_CONNECTION_BROKEN (2009)"},
                      TidyUpLines()})),
      Scenario("BOTHRESH without BOQNAME: no poison test")
          .Mqsc({"ALTER QLOCAL(IN) BOTHRESH(5)"})
          .Messages({kBody}, 9)
          .Run({"-m", "QM1", "-q", "IN", "-w", "0"})
          .Log(Lines({{"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
                       "Opened queue 'IN'", "Input Queue IN has BOQNAME() BOTHRESH(5)",
                       "Input Queue has BOTHRESH set without BOQNAME. Backout processing ignored",
                       "Getting from queue 'IN' (using 0 second wait interval)",
                       "Message Retrieved from Queue 'IN' is 7 bytes long"},
                      PostedLines(),
                      {"Commit get of 1 message (7 bytes of data) from queue 'IN'", kNoMore},
                      TidyUpLines()})),
  };
  // Each scenario runs in turn with a fresh home and listener.
  for (const Scenario& s : scenarios) RunScenario(s);
}

// A backout queue that is the input queue would take a moved message back at once, and
// the run would move it again without end: set-up ignores it, so an invalid message
// switches triggering off and a message past the threshold is delivered.
TEST(SetUpE2E, ABackoutQueueThatIsTheInputQueueIsIgnored) {
  // These are the set-up lines when IN names itself as BOQNAME; the extra line reports that
  // backout processing is ignored.
  auto ready = [](const std::string& bothresh) {
    return std::vector<std::string>{
        "Connecting to queue manager 'QM1'",
        "Connected to queue manager 'QM1'",
        "Opened queue 'IN'",
        "Input Queue IN has BOQNAME(IN) BOTHRESH(" + bothresh + ")",
        "Input Queue IN has itself as BOQNAME. Backout processing ignored",
        "Getting from queue 'IN' (using 0 second wait interval)"};
  };
  // The first message, `{"n":`, is 5 bytes of invalid JSON. With no usable backout queue it
  // switches triggering off and ends the run with status 1. TidyUp's backout leaves it on IN with
  // a backout count of 1. In the second case the count of 5 is above BOTHRESH 1, yet the message
  // is delivered and committed, leaving IN empty.
  const std::vector<Scenario> scenarios = {
      Scenario("an invalid message switches triggering off and ends the run")
          .Mqsc({"ALTER QLOCAL(IN) BOQNAME(IN) BOTHRESH(2) TRIGGER"})
          .Messages({R"({"n":)"})
          .Run({"-m", "QM1", "-q", "IN", "-w", "0"})
          .Ends(1, "Invalid Message Found")
          .Log(Lines({ready("2"),
                      {"Message Retrieved from Queue 'IN' is 5 bytes long",
                       "Invalid JSON message from queue 'IN'.",
                       "JSON Decode Error: Expecting value: line 1 column 6 (char 5)",
                       "Turning off triggering for input queue 'IN'."},
                      TidyUpLines()}))
          .Leaves(1, {1})
          .TriggerAfter("NOTRIGGER"),
      Scenario("a message past BOTHRESH is delivered, not moved to itself")
          .Mqsc({"ALTER QLOCAL(IN) BOQNAME(IN) BOTHRESH(1)"})
          .Messages({kBody}, 5)
          .Run({"-m", "QM1", "-q", "IN", "-w", "0"})
          .Log(Lines({ready("1"),
                      {"Message Retrieved from Queue 'IN' is 7 bytes long"},
                      PostedLines(),
                      {"Commit get of 1 message (7 bytes of data) from queue 'IN'", kNoMore},
                      TidyUpLines()}))
          .Leaves(0),
  };
  // Each scenario runs in turn with a fresh home and listener.
  for (const Scenario& s : scenarios) RunScenario(s);
}

TEST(SetUpE2E, FailuresInsideTidyUp) {
  // This is the last line TidyUp logs when a backout failed: the disconnect is skipped.
  const std::string notDisconnecting =
      "Not disconnecting from queue manager 'QM1', so that the queue manager backs out the "
      "uncommitted work when the process ends";
  // A failed backout at a normal end still closes the queue but skips the disconnect, and the
  // status is 1. When the commit and the backout both fail, the two messages are never committed:
  // the queue manager backs them out and each keeps a backout count of 1. A failed close still
  // leads to the disconnect. A failed disconnect adds its two lines after the full TidyUp. A
  // TidyUp failure after a failed get keeps "Getting Failed" as the exit message.
  const std::vector<Scenario> scenarios = {
      Scenario("back out fails at a normal end: no disconnect, non-zero status")
          .Run({"-m", "QM1", "-q", "IN", "-w", "0"})
          .Fail("MQBACK:2009")
          .Ends(1, "Tidy Up Failed")
          .Log(Lines(
              {Ready(),
               {kNoMore, "Issue Backout for queue manager 'QM1'",
                "Backing out on queue manager 'QM1' failed.",
                "MQBACK: MQRC_CONNECTION_BROKEN (2009)", "Closing queue 'IN'", notDisconnecting}})),
      // MQDISC would commit the batch that could not be backed out; ending without it
      // leaves the batch to the queue manager's back out.
      Scenario("commit and back out fail: the batch is not committed")
          .Messages({kBody, kBody})
          .Run({"-m", "QM1", "-q", "IN", "-w", "0"})
          .Fail("MQCMIT:2009,MQBACK:2009")
          .Ends(1, "Commit Failed")
          .Log(Lines(
              {Ready(),
               {"Message Retrieved from Queue 'IN' is 7 bytes long"},
               PostedLines(),
               {"Message Retrieved from Queue 'IN' is 7 bytes long"},
               PostedLines(),
               {"Commit get of 2 messages (14 bytes of data) from queue 'IN'", "Commit failed.",
                "MQCMIT: MQRC_CONNECTION_BROKEN (2009)", "Issue Backout for queue manager 'QM1'",
                "Backing out on queue manager 'QM1' failed.",
                "MQBACK: MQRC_CONNECTION_BROKEN (2009)", "Closing queue 'IN'", notDisconnecting}}))
          .Leaves(2, {1, 1}),
      Scenario("close fails: disconnect still follows")
          .Run({"-m", "QM1", "-q", "IN", "-w", "0"})
          .Fail("MQCLOSE:2009")
          .Ends(1, "Tidy Up Failed")
          .Log(Lines({Ready(),
                      {kNoMore, "Issue Backout for queue manager 'QM1'", "Closing queue 'IN'",
                       "Closing queue 'IN' failed.", "MQCLOSE: MQRC_CONNECTION_BROKEN (2009)",
                       "Disconnect from queue manager 'QM1'", "", ""}})),
      Scenario("disconnect fails")
          .Run({"-m", "QM1", "-q", "IN", "-w", "0"})
          .Fail("MQDISC:2009")
          .Ends(1, "Tidy Up Failed")
          .Log(Lines({Ready(),
                      {kNoMore},
                      TidyUpLines(),
                      {"Disconnecting from queue manager 'QM1' failed.",
                       "MQDISC: MQRC_CONNECTION_BROKEN (2009)"}})),
      Scenario("a TidyUp failure keeps the exit message of the run")
          .Mqsc({"ALTER QLOCAL(IN) GET(DISABLED)"})
          .Run({"-m", "QM1", "-q", "IN", "-w", "0"})
          .Fail("MQCLOSE:2009")
          .Ends(1, "Getting Failed")
          .Log(Lines({Ready(),
                      {"Getting from queue 'IN' failed.", "MQGET: MQRC_GET_INHIBITED (2016)",
                       "Issue Backout for queue manager 'QM1'", "Closing queue 'IN'",
                       "Closing queue 'IN' failed.", "MQCLOSE: MQRC_CONNECTION_BROKEN (2009)",
                       "Disconnect from queue manager 'QM1'", "", ""}})),
  };
  // Each scenario runs in turn with a fresh home and listener.
  for (const Scenario& s : scenarios) RunScenario(s);
}

}  // namespace
}  // namespace vantrel::test
