// Trigger start: argument vector from the process definition, posix_spawnp, wait.
#include "trigger_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "shell_words.h"

extern char** environ;

namespace qmlite {

LaunchPlan PlanTriggerLaunch(const std::string& applicid, const std::string& envrdata,
                             const std::string& trigger_message) {
  LaunchPlan plan;
  std::vector<std::string> program;
  std::vector<std::string> env_words;
  try {
    program = SplitShellWords(applicid);
    std::string env = envrdata;
    const std::size_t end = env.find_last_not_of(" \t\r\n");
    env.erase(end == std::string::npos ? 0 : end + 1);
    if (!env.empty() && env.back() == '&') {
      // An odd run of backslashes before the '&' escapes it, as in a shell.
      std::size_t backslashes = 0;
      while (backslashes + 1 < env.size() && env[env.size() - 2 - backslashes] == '\\') {
        ++backslashes;
      }
      if (backslashes % 2 == 0) {
        plan.background = true;
        env.pop_back();
      }
    }
    env_words = SplitShellWords(env);
  } catch (const ShellWordsError& e) {
    throw LaunchError(e.what());
  }
  if (program.empty()) throw LaunchError("APPLICID names no program");
  if (program.front().empty()) throw LaunchError("APPLICID starts with an empty program name");
  plan.argv = program;
  plan.argv.push_back(trigger_message);
  plan.argv.insert(plan.argv.end(), env_words.begin(), env_words.end());
  return plan;
}

pid_t StartProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) throw LaunchError("nothing to start");
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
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
  const int error = posix_spawnp(&pid, pointers[0], nullptr, &attr, pointers.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0) {
    throw LaunchError("cannot start '" + argv[0] + "': " + std::strerror(error));
  }
  return pid;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      throw LaunchError("cannot wait for pid " + std::to_string(pid) + ": " + std::strerror(errno));
    }
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace qmlite
