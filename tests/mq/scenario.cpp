// The scenario runner: a qmlite home and a local listener per scenario, one run of the
// binary, then the log, the exit and the queues compared with what the scenario says.
#include "mq/scenario.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

// Each line is wrapped in brackets, so empty lines and trailing spaces show in a failure message.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  [" + line + "]\n";
  return text;
}

// Matches whole whitespace-separated tokens only, so "TRIGGER" is not found in "NOTRIGGER".
bool HasWord(const std::string& text, const std::string& word) {
  std::istringstream words(text);
  std::string each;
  while (words >> each) {
    if (each == word) return true;
  }
  return false;
}

}  // namespace

// These are the log lines of a TidyUp after the queue was opened, ending in two empty lines.
std::vector<std::string> TidyUpLines() {
  return {"Issue Backout for queue manager 'QM1'", "Closing queue 'IN'",
          "Disconnect from queue manager 'QM1'", "", ""};
}

std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Each scenario gets its own queue manager, queue IN, messages and listener. The binary runs once,
// then the exit, timing, log and queue state are checked.
void RunScenario(const Scenario& s) {
  SCOPED_TRACE(s.name);
  QmliteHome home;
  home.CreateQueueManager("QM1", s.user, s.password);
  home.Mqsc("QM1", "DEFINE QLOCAL(IN)");
  for (const std::string& command : s.mqsc) home.Mqsc("QM1", command);
  home.Put("QM1", "IN", s.bodies, s.backout_count, s.put_args);
  HttpListener listener;

  std::vector<std::string> args = s.args;
  // Verbose logging and the listener URL are always appended after the scenario's own arguments.
  args.push_back("-v");
  args.push_back("-u");
  args.push_back(listener.Url("/"));
  std::map<std::string, std::optional<std::string>> env;
  // QMLITE_FAIL is set only when the scenario names failures.
  if (!s.fail.empty()) env["QMLITE_FAIL"] = s.fail;

  auto started = std::chrono::steady_clock::now();
  ProcessResult result = RunVantrel(home, args, env);
  auto took = std::chrono::steady_clock::now() - started;
  SCOPED_TRACE(result.Describe());

  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, s.status);
  // min_duration is a lower bound only, for scenarios whose final get waits its interval.
  EXPECT_GE(took, s.min_duration);

  std::vector<std::string> lines = LogLines(result.err);
  // The exit message is expected as the last log line. It is removed so that only the lines in
  // between are compared with s.lines.
  if (!s.exit_message.empty()) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), s.exit_message);
    lines.pop_back();
  }
  // The first three lines are a fixed banner and are checked apart from the scenario's lines.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Vantrel Version:1.0.0 by Osmarin Software");
  EXPECT_EQ(lines[1], "Build Date: Dec 12 2021");
  EXPECT_EQ(lines[2], "This application was run from the command line");
  std::vector<std::string> after(lines.begin() + 3, lines.end());
  EXPECT_EQ(after, s.lines) << "log:\n" << Join(after) << "expected:\n" << Join(s.lines);
  // Everything is logged to stderr; stdout must stay empty.
  EXPECT_EQ(result.out, "");

  EXPECT_EQ(home.Depth("QM1", "IN"), s.depth);
  // Backout counts, the depth of IN.BO and the trigger attribute are checked only when the
  // scenario sets them; a bo_depth below zero means no check.
  if (!s.backout_counts.empty()) {
    std::vector<int> counts;
    for (const BrowsedMessage& m : home.Browse("QM1", "IN")) counts.push_back(m.backout_count);
    EXPECT_EQ(counts, s.backout_counts);
  }
  if (s.bo_depth >= 0) {
    EXPECT_EQ(home.Depth("QM1", "IN.BO"), s.bo_depth);
  }
  if (!s.trigger.empty()) {
    std::string display = home.Mqsc("QM1", "DISPLAY QLOCAL(IN) ALL");
    EXPECT_TRUE(HasWord(display, s.trigger)) << display;
  }
}

}  // namespace vantrel::test
