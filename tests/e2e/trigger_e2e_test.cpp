// End-to-end runs started by `qmlite trigger`, as a trigger monitor starts the program:
// the options come from the process definition's USERDATA and the queue's TRIGDATA, and
// the queue manager and queue from the trigger message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_lines.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

struct TriggerCase {
  std::string name;
  std::string userdata;
  std::string trigdata;  // {url} stands for the listener's URL of path /hook
  std::string target;    // where the post must arrive
  std::string contentType;
  std::string posted;
  bool verbose;
};

TEST(TriggerE2E, OptionsComeFromUserDataAndTriggerData) {
  const std::string event = R"({"orvexUniqueId":"t1"})";
  const std::vector<TriggerCase> cases = {
      {"-v -w 0 in USERDATA, -u in TRIGDATA", "-v -w 0", "-u {url}", "/hook", "application/json",
       R"({"orvexUniqueId": "t1"})", true},
      {"-b in TRIGDATA beside -u, no -v", "-w 0", "-b -u {url}", "/hook/_bulk",
       "application/x-ndjson", "{\"index\": {\"_id\": \"t1\"}}\n{\"orvexUniqueId\": \"t1\"}\n",
       false},
  };
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(c.name);
    QmliteHome home;
    home.CreateQueueManager("QM1");
    HttpListener listener;
    std::string trigdata = c.trigdata;
    trigdata.replace(trigdata.find("{url}"), 5, listener.Url("/hook"));
    home.Mqsc("QM1", "DEFINE QLOCAL(I)");
    home.Mqsc("QM1", "DEFINE PROCESS(P) APPLICID('" + std::string(VANTREL_BINARY) +
                         "') USERDATA('" + c.userdata + "')");
    home.Mqsc("QM1", "DEFINE QLOCAL(IN)");
    home.Mqsc("QM1", "ALTER QLOCAL(IN) TRIGGER PROCESS(P) INITQ(I) TRIGDATA('" + trigdata + "')");
    home.Put("QM1", "IN", {event});

    ProcessResult result = home.RunTool({"trigger", "QM1", "IN"});
    ASSERT_TRUE(result.exited) << result.Describe();
    EXPECT_EQ(result.exit_status, 0) << result.Describe();
    EXPECT_EQ(result.out, "");

    std::vector<std::string> expected;
    if (c.verbose) {
      expected =
          Lines({{"Vantrel Version:1.0.0 by Osmarin Software", "Build Date: Dec 12 2021",
                  "This application was triggered"},
                 Start(),
                 {Got(event.size()), "Message is valid JSON",
                  "Posting " + c.contentType + " message to '" + listener.Url(c.target) + "'",
                  "Response: ''", Commit(1, event.size()), kNoMore},
                 TidyUpLines()});
    }
    EXPECT_EQ(LogLines(result.err), expected);

    std::vector<HttpRequest> requests = listener.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, c.target);
    EXPECT_EQ(requests[0].HeaderValues("Content-type"), std::vector<std::string>{c.contentType});
    EXPECT_EQ(requests[0].body, c.posted);
    EXPECT_EQ(home.Depth("QM1", "IN"), 0);
  }
}

// A triggered run that fails still reports through its exit status, and with no backout
// queue its invalid message switches the queue's trigger control off (NOTRIGGER), the
// message staying on the queue.
TEST(TriggerE2E, AnInvalidMessageWithoutBackoutQueueSwitchesTriggeringOff) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  HttpListener listener;
  home.Mqsc("QM1", "DEFINE QLOCAL(I)");
  home.Mqsc("QM1",
            "DEFINE PROCESS(P) APPLICID('" + std::string(VANTREL_BINARY) + "') USERDATA('-w 0')");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN) TRIGGER PROCESS(P) INITQ(I) TRIGDATA('-u " +
                       listener.Url("/") + "')");
  home.Put("QM1", "IN", {"not json"});
  ProcessResult result = home.RunTool({"trigger", "QM1", "IN"});
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, 1) << result.Describe();
  std::vector<std::string> lines = LogLines(result.err);
  ASSERT_EQ(lines.size(), 3u) << result.Describe();
  EXPECT_EQ(lines[0], "Invalid JSON message from queue 'IN'.");
  EXPECT_EQ(lines[1].rfind("JSON Decode Error: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "Invalid Message Found");
  EXPECT_NE(home.Mqsc("QM1", "DISPLAY QLOCAL(IN) TRIGGER").find("NOTRIGGER"), std::string::npos);
  EXPECT_EQ(home.Depth("QM1", "IN"), 1);
  EXPECT_TRUE(listener.Requests().empty());
}

}  // namespace
}  // namespace vantrel::test
