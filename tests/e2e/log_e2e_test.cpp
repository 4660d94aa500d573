// End-to-end runs whose log cannot be written: a log file on a full disk, and standard
// output or standard error a pipe whose reader has gone. The run goes on as if the log
// were fine (same messages delivered or disposed of, same status and trigger switch),
// and the first failed write of each stream is reported once on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_lines.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class Broken { kLogFile, kStdout, kStderr };

struct BrokenLogCase {
  const char* name;
  Broken broken;
  std::string body;  // the one message
  int status;
  std::string err;  // standard error, whole (when it can be read)
  bool posted;      // the message reached the listener
  long depth;       // left on IN
  const char* trigger;
};

void RunWithBrokenLog(const BrokenLogCase& c) {
  SCOPED_TRACE(c.name);
  QmliteHome home;
  home.CreateQueueManager("QM1");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN) TRIGGER");
  home.Put("QM1", "IN", {c.body});
  HttpListener listener;
  const std::string logfile = c.broken == Broken::kLogFile ? "/dev/full" : home.File("vantrel.log");
  ProcessSpec run;
  run.program = VANTREL_BINARY;
  run.argv = {"vantrel"};
  for (const std::string& word : Args({"-v", "-u", listener.Url("/")})) {
    run.argv.push_back(word);
  }
  if (c.broken != Broken::kStderr) run.argv.insert(run.argv.end(), {"-l", logfile});
  run.env = home.Env();
  run.stdout_unread = c.broken == Broken::kStdout;
  run.stderr_unread = c.broken == Broken::kStderr;
  run.timeout = std::chrono::seconds(60);
  const ProcessResult result = RunProcess(run);
  SCOPED_TRACE(result.Describe());

  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, c.status);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(listener.Requests().size(), c.posted ? 1u : 0u);
  EXPECT_EQ(home.Depth("QM1", "IN"), c.depth);
  std::istringstream display(home.Mqsc("QM1", "DISPLAY QLOCAL(IN) ALL"));
  std::vector<std::string> words{std::istream_iterator<std::string>(display),
                                 std::istream_iterator<std::string>()};
  EXPECT_NE(std::find(words.begin(), words.end(), c.trigger), words.end());
  if (c.broken == Broken::kStderr) return;
  // The destination that still works holds the whole log of the run.
  const std::vector<std::string> lines =
      LogLines(c.broken == Broken::kStdout ? ReadFile(logfile) : result.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "Vantrel Version:1.0.0 by Osmarin Software");
  EXPECT_EQ(lines[lines.size() - 3], "Disconnect from queue manager 'QM1'");
}

TEST(LogE2E, ALogThatCannotBeWrittenNeverEndsTheRun) {
  const std::string valid = R"({"n":1})";
  const std::string invalid = R"({"n":)";
  const std::vector<BrokenLogCase> cases = {
      {"log file on a full disk", Broken::kLogFile, valid, 0,
       "Cannot write to log file '/dev/full': No space left on device\n", true, 0, "TRIGGER"},
      {"standard output without a reader, invalid message, no backout queue", Broken::kStdout,
       invalid, 1, "Cannot write to standard output: Broken pipe\nInvalid Message Found\n", false,
       1, "NOTRIGGER"},
      {"standard error without a reader", Broken::kStderr, valid, 0, "", true, 0, "TRIGGER"},
  };
  for (const BrokenLogCase& c : cases) RunWithBrokenLog(c);
}

}  // namespace
}  // namespace vantrel::test
