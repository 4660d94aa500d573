// The log lines of the JSON check: what a valid and an invalid message write, with and
// without printmsg, at the INFO and WARNING thresholds.
#include "delivery/json_check_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// The texts of the log file's records, without their time stamps.
std::vector<std::string> LoggedTexts(const std::string& path) {
  std::vector<std::string> texts;
  std::istringstream lines(test::ReadFileText(path));
  std::string line;
  const std::size_t stamp = std::string("DD/MM/YYYY  HH:MM:SS: ").size();
  while (std::getline(lines, line))
    texts.push_back(line.size() >= stamp ? line.substr(stamp) : line);
  return texts;
}

struct Case {
  std::string message;
  bool printmsg;
  LogLevel threshold;
  std::vector<std::string> texts;
};

TEST(JsonCheckLogTest, WritesTheLinesOfEachOutcome) {
  const std::vector<Case> cases = {
      {R"({ "a" : 1.50 })",
       true,
       LogLevel::kInfo,
       {"Message is valid JSON", R"(Message: '{"a": 1.5}')"}},
      {R"({ "a" : 1.50 })", false, LogLevel::kInfo, {"Message is valid JSON"}},
      {R"({ "a" : 1.50 })", true, LogLevel::kWarning, {}},
      {R"({"a" 1})",
       true,
       LogLevel::kWarning,
       {"Invalid JSON message from queue 'IN.Q'.", R"(Message: '{"a" 1}')",
        "JSON Decode Error: Expecting ':' delimiter: line 1 column 6 (char 5)"}},
      {R"({"a" 1})",
       false,
       LogLevel::kInfo,
       {"Invalid JSON message from queue 'IN.Q'.",
        "JSON Decode Error: Expecting ':' delimiter: line 1 column 6 (char 5)"}},
      {"",
       true,
       LogLevel::kError,
       {"Invalid JSON message from queue 'IN.Q'.", "Message: ''",
        "JSON Decode Error: Expecting value: line 1 column 1 (char 0)"}},
  };
  test::TempDir dir("json_check_log");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("message: " + c.message);
    const std::string path = dir.File("log" + std::to_string(n++));
    ConfigureLog(c.threshold, path);
    const JsonCheckResult result = CheckJson(c.message);
    LogJsonCheck(result, c.message, "IN.Q", c.printmsg);
    FlushLog();
    EXPECT_EQ(LoggedTexts(path), c.texts);
  }
}

}  // namespace
}  // namespace vantrel
