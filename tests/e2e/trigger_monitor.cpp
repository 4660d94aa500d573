// posix_spawn of the tool with its output in files; /proc for the programs it started.
#include "e2e/trigger_monitor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

// The spawned monitor inherits this process's whole environment through this array.
extern char** environ;

namespace vantrel::test {
namespace {

// WaitUntil sleeps this long between checks, so a wait ends at most about 20 ms after its
// condition first holds, plus the time the condition itself takes.
constexpr auto kPoll = std::chrono::milliseconds(20);

// Reads the file as it stands at the call, so each call also sees output the monitor has written
// since the last one.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The condition is checked before the deadline is, so it is always evaluated at least once; a zero
// timeout gives exactly one check.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

TriggerMonitor::TriggerMonitor(const QmliteHome& home, const std::string& qm,
                               const std::string& dir, const std::vector<std::string>& extra_args,
                               const std::string& input)
    : out_file_(dir + "/monitor.out"), err_file_(dir + "/monitor.err") {
  // The argument strings must stay alive until posix_spawn returns, because the pointers below
  // point into them; the array must end with a null pointer.
  std::vector<std::string> argv = {QmliteToolPath(), "--home", home.path(), "trigger-monitor", qm};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The monitor runs in `dir`, so relative paths it and its programs use, such as an ENVRDATA
  // redirection to vantrel.log, resolve there.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // posix_spawn reports failure through its return value, not errno; pointers[0] is used as a
  // path, with no PATH search.
  const int error = posix_spawn(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start the trigger monitor");
  // The monitor counts as ready when its banner appears or when it has already exited. In the
  // second case the constructor returns normally, so a caller can read the exit status.
  if (!WaitUntil(
          [&] {
            return Out().find("Trigger monitor started") != std::string::npos ||
                   WaitForExit(std::chrono::milliseconds(0)) != -1;
          },
          std::chrono::seconds(10))) {
    // A constructor that throws never runs the destructor, so the process is stopped here.
    Stop();
    throw std::runtime_error("the trigger monitor did not start: " + Err());
  }
}

TriggerMonitor::~TriggerMonitor() { Stop(); }

std::string TriggerMonitor::Out() const { return ReadAll(out_file_); }
std::string TriggerMonitor::Err() const { return ReadAll(err_file_); }

// Keeps lines longer than four characters that begin with "20", meaning a date-stamped line; other
// output is skipped.
std::vector<std::string> TriggerMonitor::StartLines() const {
  std::vector<std::string> lines;
  std::istringstream out(Out());
  for (std::string line; std::getline(out, line);) {
    if (line.size() > 4 && line.compare(0, 2, "20") == 0) lines.push_back(line);
  }
  return lines;
}

bool TriggerMonitor::WaitForStartLines(std::size_t count, std::chrono::milliseconds timeout) const {
  return WaitUntil([&] { return StartLines().size() >= count; }, timeout);
}

// Once reaped, pid_ is -1 and later calls return the stored status_. A -1 result means either
// still running or ended by a signal.
int TriggerMonitor::WaitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return status_;
  const bool ended = WaitUntil(
      [&] {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return true;
      },
      timeout);
  return ended ? status_ : -1;
}

int TriggerMonitor::Stop() {
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  // pid_ > 0 separates "still running after 5 s", which gets SIGKILL and a blocking reap, from
  // "ended by a signal", which also yields -1.
  if (WaitForExit(std::chrono::seconds(5)) == -1 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    status_ = -1;
  }
  return status_;
}

// Non-numeric /proc entries parse as 0 and are skipped by the pid check. cmdline holds
// NUL-separated arguments, so `word` matches within any single argument. Only successful kills are
// counted.
int KillProcessesWithArgument(const std::string& word) {
  int found = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 1 || pid == getpid()) continue;
    const std::string cmdline = ReadAll("/proc/" + std::string(entry->d_name) + "/cmdline");
    if (cmdline.find(word) == std::string::npos) continue;
    if (kill(pid, SIGKILL) == 0) ++found;
  }
  closedir(proc);
  return found;
}

}  // namespace vantrel::test
