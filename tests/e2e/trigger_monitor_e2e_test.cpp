// The program started by `qmlite trigger-monitor` as messages arrive, as in production:
// FIRST (again once the queue was drained), DEPTH (switched off once it fired), EVERY,
// the program's trigger switch honoured until TRIGGER is set again, a failed run whose
// messages are triggered again per TRIGINT, ENVRDATA as command text (a redirection, a
// background '&'), TRIGDATA and USERDATA reaching the program literally, the trigger
// messages the monitor cannot use, a queue manager created with a user, and how the
// monitor ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "e2e/e2e_lines.h"
#include "e2e/trigger_monitor.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kRun = seconds(30);  // the longest a triggered run may take here

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A home with QM1, the listener, PROCESS(P) starting vantrel with `userdata` and
// `envrdata`, and queue IN triggered by `trigger` (MQSC keywords) on the default
// initiation queue, its TRIGDATA naming the listener.
class MonitorTest : public ::testing::Test {
 protected:
  void Define(const std::string& trigger, const std::string& userdata = "-w 1",
              const std::string& envrdata = "") {
    home_.CreateQueueManager("QM1");
    home_.Mqsc("QM1", "DEFINE PROCESS(P) APPLICID('" + std::string(VANTREL_BINARY) +
                          "') USERDATA('" + userdata + "') ENVRDATA('" + envrdata + "')");
    home_.Mqsc("QM1", "DEFINE QLOCAL(IN) " + trigger +
                          " PROCESS(P) INITQ(SYSTEM.DEFAULT.INITIATION.QUEUE) TRIGDATA('-u " +
                          listener_.Url("/") + "')");
  }

  TriggerMonitor& StartMonitor(const std::vector<std::string>& args = {},
                               const std::string& input = "/dev/null") {
    monitor_ = std::make_unique<TriggerMonitor>(home_, "QM1", home_.path(), args, input);
    return *monitor_;
  }

  std::string Describe() const {
    return monitor_ ? "monitor out:\n" + monitor_->Out() + "monitor err:\n" + monitor_->Err() : "";
  }

  bool Triggered() {
    return home_.Mqsc("QM1", "DISPLAY QLOCAL(IN) TRIGGER").find("NOTRIGGER") == std::string::npos;
  }

  // The monitor, then any program it started that is still running (found by the
  // listener's URL in its trigger message), each ended by its pid.
  void TearDown() override {
    if (monitor_) {
      EXPECT_EQ(monitor_->Stop(), 0) << Describe();
    }
    KillProcessesWithArgument(listener_.Url("/"));
  }

  QmliteHome home_;
  HttpListener listener_;
  std::unique_ptr<TriggerMonitor> monitor_;
};

// The lines ends with "-> exit status N".
bool EndsWithStatus(const std::string& line, int status) {
  const std::string tail = "-> exit status " + std::to_string(status);
  return line.size() >= tail.size() &&
         line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(MonitorTest, FirstStartsTheProgramWhichDrainsTheQueueAndAgainOnceItIsEmpty) {
  Define("TRIGGER TRIGTYPE(FIRST)");
  TriggerMonitor& monitor = StartMonitor();
  home_.Put("QM1", "IN", {R"({"n":1})", R"({"n":2})"});
  ASSERT_TRUE(monitor.WaitForStartLines(1, kRun)) << Describe();
  ASSERT_TRUE(listener_.WaitForRequests(2, kRun));
  ASSERT_TRUE(WaitUntil([&] { return home_.Depth("QM1", "IN") == 0; }, kRun));
  // One start for both: the second message arrived on a queue that was not empty.
  ASSERT_TRUE(WaitUntil([&] { return EndsWithStatus(monitor.StartLines()[0], 0); }, kRun))
      << Describe();
  // The program and its status, not the 732-character trigger message.
  const std::string line = monitor.StartLines()[0];
  const std::string shown = " queue 'IN' process 'P': " + std::string(VANTREL_BINARY) + " -> ";
  EXPECT_NE(line.find(shown), std::string::npos) << line;
  EXPECT_EQ(line.find("TMC"), std::string::npos) << line;

  home_.Put("QM1", "IN", {R"({"n":3})"});
  ASSERT_TRUE(monitor.WaitForStartLines(2, kRun)) << Describe();
  ASSERT_TRUE(listener_.WaitForRequests(3, kRun));
  EXPECT_TRUE(WaitUntil([&] { return home_.Depth("QM1", "IN") == 0; }, kRun));
  EXPECT_TRUE(Triggered());
}

TEST_F(MonitorTest, DepthStartsAtItsDepthAndThenSwitchesTriggeringOff) {
  Define("TRIGGER TRIGTYPE(DEPTH) TRIGDPTH(3)");
  TriggerMonitor& monitor = StartMonitor();
  home_.Put("QM1", "IN", {R"({"n":1})", R"({"n":2})"});
  std::this_thread::sleep_for(milliseconds(700));
  EXPECT_TRUE(monitor.StartLines().empty()) << Describe();
  home_.Put("QM1", "IN", {R"({"n":3})"});
  ASSERT_TRUE(monitor.WaitForStartLines(1, kRun)) << Describe();
  ASSERT_TRUE(listener_.WaitForRequests(3, kRun));
  EXPECT_FALSE(Triggered());

  home_.Put("QM1", "IN", {R"({"n":4})", R"({"n":5})", R"({"n":6})"});
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(monitor.StartLines().size(), 1u) << Describe();
  EXPECT_EQ(home_.Depth("QM1", "IN"), 3);
}

TEST_F(MonitorTest, EveryStartsTheProgramForEachMessage) {
  Define("TRIGGER TRIGTYPE(EVERY)");
  TriggerMonitor& monitor = StartMonitor();
  home_.Put("QM1", "IN", {R"({"n":1})", R"({"n":2})", R"({"n":3})"});
  ASSERT_TRUE(monitor.WaitForStartLines(3, kRun)) << Describe();
  EXPECT_TRUE(listener_.WaitForRequests(3, kRun));
  EXPECT_EQ(home_.Depth("QM1", "IN"), 0);
}

// An invalid message on a queue without a backout queue: the program switches triggering
// off, so later messages wait, until ALTER ... TRIGGER starts it again.
TEST_F(MonitorTest, TheProgramsTriggerSwitchStopsStartsUntilTriggerIsSetAgain) {
  Define("TRIGGER TRIGTYPE(FIRST)", "-w 1");
  TriggerMonitor& monitor = StartMonitor();
  home_.Put("QM1", "IN", {"not json"});
  ASSERT_TRUE(monitor.WaitForStartLines(1, kRun)) << Describe();
  ASSERT_TRUE(WaitUntil([&] { return EndsWithStatus(monitor.StartLines()[0], 1); }, kRun))
      << Describe();
  EXPECT_FALSE(Triggered());

  home_.Put("QM1", "IN", {R"({"n":1})"});
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(monitor.StartLines().size(), 1u) << Describe();
  EXPECT_EQ(home_.Depth("QM1", "IN"), 2);

  home_.Mqsc("QM1", "ALTER QLOCAL(IN) TRIGGER");
  ASSERT_TRUE(monitor.WaitForStartLines(2, kRun)) << Describe();
}

TEST_F(MonitorTest, AFailedRunsMessagesAreTriggeredAgainOncePerTrigInt) {
  Define("TRIGGER TRIGTYPE(FIRST)", "-w 1");
  home_.Mqsc("QM1", "ALTER QMGR TRIGINT(2000)");
  listener_.Enqueue(Answer(500, "Internal Server Error"));
  TriggerMonitor& monitor = StartMonitor();
  const auto put = std::chrono::steady_clock::now();
  home_.Put("QM1", "IN", {R"({"n":1})"});
  ASSERT_TRUE(monitor.WaitForStartLines(2, kRun)) << Describe();
  const auto second = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return EndsWithStatus(monitor.StartLines()[1], 0); }, kRun))
      << Describe();
  EXPECT_TRUE(EndsWithStatus(monitor.StartLines()[0], 1)) << Describe();
  EXPECT_GE(second - put, milliseconds(1800));  // TRIGINT after the first trigger message
  EXPECT_EQ(listener_.Requests().size(), 2u);
  EXPECT_EQ(home_.Depth("QM1", "IN"), 0);
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(monitor.StartLines().size(), 2u);
}

// ENVRDATA is command text: '>file 2>&1' sends the program's log there, and a final '&'
// starts it in the background, the monitor going on at once. --verbose shows the whole
// command as started.
TEST_F(MonitorTest, EnvrDataRedirectsAndStartsInTheBackgroundAsCommandText) {
  Define("TRIGGER TRIGTYPE(FIRST)", "-v -w 3", ">vantrel.log 2>&1 &");
  TriggerMonitor& monitor = StartMonitor({"--verbose"});
  home_.Put("QM1", "IN", {R"({"n":1})"});
  ASSERT_TRUE(monitor.WaitForStartLines(1, kRun)) << Describe();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return EndsWithStatus(monitor.StartLines()[0], 0); }, seconds(2)))
      << Describe();
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(2)) << "waited for the program";
  const std::string line = monitor.StartLines()[0];
  const std::string command = std::string(VANTREL_BINARY) + " \"TMC    2IN";
  EXPECT_NE(line.find(" queue 'IN' process 'P': " + command), std::string::npos) << line;
  EXPECT_NE(line.find("QM1" + std::string(45, ' ') + "\" >vantrel.log 2>&1 & -> exit status 0"),
            std::string::npos)
      << line;
  ASSERT_TRUE(listener_.WaitForRequests(1, kRun));
  const std::string log = home_.File("vantrel.log");
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadText(log).find("This application was triggered") != std::string::npos; },
      kRun))
      << ReadText(log);
}

TEST_F(MonitorTest, TriggerDataAndUserDataReachTheProgramLiterally) {
  home_.CreateQueueManager("QM1");
  const std::string recorder = home_.File("record.sh");
  {
    std::ofstream script(recorder);
    script << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/arg.out\"\n";
  }
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  const std::string pwned = home_.File("pwned");
  // Quotes, $(...), backquotes and ';' in the text queue users may set.
  const std::string userdata = "$(touch " + pwned + "1); touch " + pwned + "2 \" ";
  const std::string trigdata = "`touch " + pwned + "3` ' \"$(id)\"";
  auto quote = [](const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  };
  home_.Mqsc("QM1",
             "DEFINE PROCESS(P) APPLICID('" + recorder + "') USERDATA(" + quote(userdata) + ")");
  home_.Mqsc("QM1",
             "DEFINE QLOCAL(IN) TRIGGER PROCESS(P) INITQ(SYSTEM.DEFAULT.INITIATION.QUEUE) "
             "TRIGDATA(" +
                 quote(trigdata) + ")");
  TriggerMonitor& monitor = StartMonitor();
  home_.Put("QM1", "IN", {"x"});
  ASSERT_TRUE(monitor.WaitForStartLines(1, kRun)) << Describe();
  ASSERT_TRUE(WaitUntil([&] { return EndsWithStatus(monitor.StartLines()[0], 0); }, kRun));
  const std::string arg = ReadText(home_.File("arg.out"));
  ASSERT_EQ(arg.size(), 732u) << arg;
  EXPECT_EQ(arg.substr(104, 64), trigdata + std::string(64 - trigdata.size(), ' '));
  EXPECT_EQ(arg.substr(556, 128), userdata + std::string(128 - userdata.size(), ' '));
  EXPECT_EQ(arg.substr(684, 48), "QM1" + std::string(45, ' '));
  for (const char* n : {"1", "2", "3"}) EXPECT_FALSE(std::filesystem::exists(pwned + n)) << n;
}

// Trigger messages the monitor cannot use go to DEADQ behind a dead-letter header whose
// Reason says why; without a DEADQ they are reported and dropped.
TEST_F(MonitorTest, UnusableTriggerMessagesGoToTheDeadLetterQueue) {
  home_.CreateQueueManager("QM1");
  home_.Mqsc("QM1", "DEFINE QLOCAL(DLQ)");
  home_.Mqsc("QM1", "DEFINE PROCESS(NOPROG) APPLICID('/nonexistent/qmlite-no-program')");
  home_.Mqsc("QM1", "DEFINE PROCESS(WIN) APPLTYPE(WINDOWSNT) APPLICID('/bin/true')");
  home_.Mqsc("QM1",
             "DEFINE QLOCAL(A) TRIGGER PROCESS(NOPROG) INITQ(SYSTEM.DEFAULT.INITIATION.QUEUE)");
  home_.Mqsc("QM1", "DEFINE QLOCAL(B) TRIGGER PROCESS(WIN) INITQ(SYSTEM.DEFAULT.INITIATION.QUEUE)");
  TriggerMonitor& monitor = StartMonitor();

  // No DEADQ yet: reported and dropped.
  home_.Put("QM1", "SYSTEM.DEFAULT.INITIATION.QUEUE", {"not a trigger message"});
  ASSERT_TRUE(monitor.WaitForStartLines(1, kRun)) << Describe();
  EXPECT_NE(monitor.StartLines()[0].find("dropped"), std::string::npos) << Describe();
  EXPECT_NE(monitor.Err().find("dropped"), std::string::npos) << Describe();

  home_.Mqsc("QM1", "ALTER QMGR DEADQ(DLQ)");
  const struct {
    const char* name;
    std::function<void()> cause;
    int feedback;
    std::string format;  // of the data after the header
  } cases[] = {
      {"not an MQTM", [&] { home_.Put("QM1", "SYSTEM.DEFAULT.INITIATION.QUEUE", {"junk"}); }, 266,
       "MQSTR   "},
      {"a program that cannot be run", [&] { home_.Put("QM1", "A", {"x"}); }, 265, "MQTRIG  "},
      {"APPLTYPE not UNIX", [&] { home_.Put("QM1", "B", {"x"}); }, 267, "MQTRIG  "},
  };
  std::size_t lines = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.cause();
    ASSERT_TRUE(monitor.WaitForStartLines(++lines, kRun)) << Describe();
    EXPECT_NE(monitor.StartLines().back().find("put on dead-letter queue 'DLQ'"), std::string::npos)
        << Describe();
    const std::vector<BrowsedMessage> dead = home_.Browse("QM1", "DLQ");
    ASSERT_EQ(dead.size(), lines - 1);
    EXPECT_EQ(monitor.StartLines().size(), lines) << "one line per trigger message";
    const BrowsedMessage& m = dead.back();
    EXPECT_EQ(m.format, "MQDEAD");
    ASSERT_GE(m.body.size(), 172u);
    EXPECT_EQ(m.body.substr(0, 4), "DLH ");
    int feedback = 0;
    std::memcpy(&feedback, m.body.data() + 8, 4);
    EXPECT_EQ(feedback, c.feedback);
    EXPECT_EQ(m.body.substr(12, 31), "SYSTEM.DEFAULT.INITIATION.QUEUE");
    EXPECT_EQ(m.body.substr(116, 8), c.format);
  }
}

// A queue manager created with a user: the monitor connects only with the password, the
// first line of its standard input.
TEST_F(MonitorTest, AQueueManagerWithAUserIsServedWithItsPassword) {
  home_.CreateQueueManager("QM1", "trig", "monitor pass");
  home_.Mqsc("QM1", "DEFINE PROCESS(P) APPLICID('true')");
  home_.Mqsc("QM1", "DEFINE QLOCAL(IN) TRIGGER PROCESS(P) INITQ(SYSTEM.DEFAULT.INITIATION.QUEUE)");
  const std::string password = home_.File("password");
  std::ofstream(password) << "monitor pass\n";

  TriggerMonitor refused(home_, "QM1", home_.path());
  EXPECT_EQ(refused.WaitForExit(seconds(10)), 1) << refused.Err();
  EXPECT_NE(refused.Err().find("MQRC_NOT_AUTHORIZED"), std::string::npos) << refused.Err();

  TriggerMonitor& monitor = StartMonitor({"--user", "trig", "--password-stdin"}, password);
  home_.Put("QM1", "IN", {"x"});
  ASSERT_TRUE(monitor.WaitForStartLines(1, kRun)) << Describe();
  EXPECT_TRUE(WaitUntil([&] { return EndsWithStatus(monitor.StartLines()[0], 0); }, kRun))
      << Describe();
}

TEST_F(MonitorTest, TheMonitorEndsWhenTheQueueManagerStops) {
  home_.CreateQueueManager("QM1");
  TriggerMonitor& monitor = StartMonitor();
  home_.Tool({"stop", "QM1"});
  EXPECT_EQ(monitor.WaitForExit(seconds(10)), 0) << Describe();
  EXPECT_NE(monitor.Out().find("is ending"), std::string::npos) << Describe();

  const ProcessResult missing = home_.RunTool({"trigger-monitor", "QM1", "--initq", "NOPE"});
  EXPECT_EQ(missing.exit_status, 1) << missing.Describe();
  EXPECT_NE(missing.err.find("qmlite: initiation queue 'NOPE' does not exist"), std::string::npos)
      << missing.Describe();
}

}  // namespace
}  // namespace vantrel::test
