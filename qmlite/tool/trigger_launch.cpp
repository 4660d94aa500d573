// Trigger start: /bin/sh -c 'APPLICID "$1" ENVRDATA' with the MQTMC2 as $1, and the wait.
#include "trigger_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

extern char** environ;

namespace qmlite {
namespace {

constexpr const char* kShell = "/bin/sh";

std::string WithoutTrailingBlanks(const std::string& text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

TriggerCommand BuildTriggerCommand(const std::string& applicid, const std::string& envrdata,
                                   const std::string& trigger_message) {
  const std::string program = WithoutTrailingBlanks(applicid);
  if (program.find_first_not_of(" \t\r\n") == std::string::npos) {
    throw LaunchError("APPLICID names no program");
  }
  const std::string env = WithoutTrailingBlanks(envrdata);
  const std::string tail = env.empty() ? std::string() : " " + env;
  TriggerCommand command;
  command.script = program + " \"$1\"" + tail;
  command.trigger_message = trigger_message;
  command.shown = program + " \"" + trigger_message + "\"" + tail;
  return command;
}

pid_t StartTriggerCommand(const TriggerCommand& command) {
  // $0 names the shell in its own messages ("sh: 1: prog: not found").
  std::vector<std::string> argv = {"sh", "-c", command.script, "sh", command.trigger_message};
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  // The tool ignores SIGPIPE; the started program gets the default, as from a shell.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, kShell, nullptr, &attr, pointers.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0) {
    throw LaunchError(std::string("cannot start ") + kShell + ": " + std::strerror(error));
  }
  return pid;
}

std::optional<int> WaitForExit(pid_t pid, bool (*interrupted)()) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      throw LaunchError("cannot wait for pid " + std::to_string(pid) + ": " + std::strerror(errno));
    }
    if (interrupted && interrupted()) return std::nullopt;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool CouldNotRun(int status) { return status == 126 || status == 127; }

}  // namespace qmlite
