// Sequence-numbered bodies and the measured child run of the reliability tests.
#include "reliability/reliability_util.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace vantrel::test {

// Builds the body by joining strings, so `seq` appears twice: in the id and after the "seq" key,
// which is the one SeqOf reads. For example, seq 7 with pad 2 gives {"orvexUniqueId": "seq-7",
// "seq": 7, "pad": "xx"}.
std::string SeqBody(long seq, std::size_t pad) {
  return "{\"orvexUniqueId\": \"seq-" + std::to_string(seq) +
         "\", \"seq\": " + std::to_string(seq) + ", \"pad\": \"" + std::string(pad, 'x') + "\"}";
}

// Looks for the key with one space after the colon, exactly as SeqBody writes it. A body without
// that key gives -1. Text after the key that is not a number gives 0 from strtol.
long SeqOf(const std::string& body) {
  const std::string key = "\"seq\": ";
  std::size_t at = body.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(body.c_str() + at + key.size(), nullptr, 10);
}

// Drops one trailing line feed only, then keeps what follows the last remaining one. "a\nb\n"
// gives "b", and an empty stream gives an empty string.
std::string ExitMessage(const std::string& err) {
  std::string text = err;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// An empty value counts as unset. A value that is not a number gives 0 from strtol, not
// `fallback`.
long EnvNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtol(value, nullptr, 10);
}

unsigned long SeedFrom(const char* name) {
  const char* value = std::getenv(name);
  // Printed and flushed before the seed is used, so the replay line is written even if the test
  // later aborts.
  unsigned long seed = (value != nullptr && *value != '\0') ? std::strtoul(value, nullptr, 10)
                                                            : std::random_device{}();
  std::printf("seed %lu (replay with %s=%lu)\n", seed, name, seed);
  std::fflush(stdout);
  return seed;
}

MeasuredRun RunMeasured(const std::string& program, const std::vector<std::string>& argv,
                        const std::map<std::string, std::optional<std::string>>& env,
                        const std::string& scratch_dir, std::chrono::milliseconds timeout) {
  // The environment and argument arrays are built before fork, so the child only execs.
  std::vector<std::string> env_text = ChildEnvironment(env);
  std::vector<char*> envp;
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);
  const std::string out_path = scratch_dir + "/measured.out";
  const std::string err_path = scratch_dir + "/measured.err";

  MeasuredRun run;
  pid_t pid = fork();
  if (pid < 0) {
    run.err = std::string("fork: ") + std::strerror(errno);
    return run;
  }
  // In the child, standard input comes from /dev/null and the two output streams go to the scratch
  // files. A failed open exits with 126 and a failed exec with 127, and both show up as
  // exit_status. setsid puts the child in a session of its own.
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setsid();
    execve(program.c_str(), argp.data(), envp.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  rusage usage{};
  // Polls with WNOHANG every 5 ms so the deadline can be checked between tries. Past the deadline
  // SIGKILL is sent only once, and the loop keeps waiting until the child is reaped, so its rusage
  // and status are still collected.
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline && !run.timed_out) {
      run.timed_out = true;
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.max_rss_kb = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    run.exited = true;
    run.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  // The files are read only after the child is reaped, so both are complete. They remain in
  // `scratch_dir` and the next run truncates them.
  run.out = ReadFileText(out_path);
  run.err = ReadFileText(err_path);
  return run;
}

}  // namespace vantrel::test
