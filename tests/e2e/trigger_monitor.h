// A `qmlite trigger-monitor` running in the background for end-to-end tests: started in
// a working directory of the test's, its standard output and error kept in files, and
// ended by its pid (SIGTERM, then SIGKILL after a bound) when the test is done. Programs
// it started in the background are found by a word of their arguments and ended by pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/qmlite_home.h"

namespace vantrel::test {

class TriggerMonitor {
 public:
  // Starts the monitor on `qm` with `extra_args`, `dir` as its working directory and
  // `input` as its standard input, and waits until it has opened the initiation queue or
  // ended.
  TriggerMonitor(const QmliteHome& home, const std::string& qm, const std::string& dir,
                 const std::vector<std::string>& extra_args = {},
                 const std::string& input = "/dev/null");
  ~TriggerMonitor();  // Stop()
  TriggerMonitor(const TriggerMonitor&) = delete;
  TriggerMonitor& operator=(const TriggerMonitor&) = delete;

  // The lines it wrote about trigger messages (those that start with a date).
  std::vector<std::string> StartLines() const;
  std::string Out() const;
  std::string Err() const;
  // Waits up to `timeout` until `count` start lines are there; true when they are.
  bool WaitForStartLines(std::size_t count, std::chrono::milliseconds timeout) const;
  // Ends it with SIGTERM and returns its exit status (-1 when it had to be killed).
  int Stop();
  // Waits up to `timeout` for it to end by itself; its exit status, or -1.
  int WaitForExit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string out_file_;
  std::string err_file_;
};

// Waits up to `timeout` (polling) until `condition` holds; true when it does.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Ends, by pid, every process of this user whose arguments include `word`; returns how
// many it found.
int KillProcessesWithArgument(const std::string& word);

}  // namespace vantrel::test
