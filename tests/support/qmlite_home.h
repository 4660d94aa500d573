// A temporary qmlite home for end-to-end tests: creates queue managers, runs MQSC, puts,
// browses and counts messages through the `qmlite` tool, and gives the environment that
// points a program at the home. Kept (and its path printed) when the test fails.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace vantrel::test {

// One message as `qmlite browse --json` shows it.
struct BrowsedMessage {
  std::string msgid;     // hex
  std::string correlid;  // hex
  int backout_count = 0;
  std::string put_appl_name;
  std::string user_identifier;
  std::string format;
  int ccsid = 0;
  std::string body;
};

class QmliteHome {
 public:
  QmliteHome();

  const std::string& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // QMLITE_HOME for a child process, plus any other `extra` variables.
  std::map<std::string, std::optional<std::string>> Env(
      const std::map<std::string, std::optional<std::string>>& extra = {}) const;

  // Each of these runs the tool and fails the test (by throwing std::runtime_error with
  // the tool's output) when the tool does not exit with status 0.
  void CreateQueueManager(const std::string& qm, const std::string& user = "",
                          const std::string& password = "");
  std::string Mqsc(const std::string& qm, const std::string& command);
  // One message per body, each put as a file so that a body may hold line feeds.
  void Put(const std::string& qm, const std::string& queue, const std::vector<std::string>& bodies,
           int backout_count = 0, const std::vector<std::string>& extra_args = {});
  std::vector<BrowsedMessage> Browse(const std::string& qm, const std::string& queue);
  long Depth(const std::string& qm, const std::string& queue);

  // Runs `qmlite --home HOME args...` and returns its standard output; a run longer than
  // `timeout` is killed and fails the test.
  std::string Tool(const std::vector<std::string>& args,
                   const std::optional<std::string>& stdin_text = std::nullopt,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Runs `qmlite --home HOME args...` and returns what it did, whatever its status; for
  // commands whose failure or standard error is the point, such as `trigger`.
  ProcessResult RunTool(const std::vector<std::string>& args,
                        const std::map<std::string, std::optional<std::string>>& env = {},
                        std::chrono::milliseconds timeout = std::chrono::seconds(60),
                        const std::optional<std::string>& stdin_text = std::nullopt) const;

 private:
  TempDir dir_;
  int files_ = 0;
};

// The `qmlite` tool of this build.
std::string QmliteToolPath();

// Runs the vantrel binary with `args` against `home` (QMLITE_HOME set, QMLITE_FAIL
// cleared unless `env` gives it).
ProcessResult RunVantrel(const QmliteHome& home, const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& env = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The lines of a log stream with each record's time stamp ("DD/MM/YYYY  HH:MM:SS: ")
// removed; a record that holds line feeds gives several lines.
std::vector<std::string> LogLines(const std::string& stream);

// True when `word` stands among the blank-separated words of `text`, as a keyword does
// in the tool's DISPLAY output (TRIGGER is not found inside NOTRIGGER).
bool HasWord(const std::string& text, const std::string& word);

}  // namespace vantrel::test
