// Runs a program as a child process for end-to-end tests: argument words, the whole of its
// environment, standard input text, working directory and a time-out after which the
// child is killed by its pid. A second runner puts the child on a pseudo-terminal and answers
// prompts, for tests of terminal input such as a password read without echo.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

struct ProcessSpec {
  // argv[0] is what the child sees as its invocation name; the file run is `program`,
  // or argv[0] when `program` is empty (a name without '/' is looked up on PATH).
  std::vector<std::string> argv;
  std::string program;
  // The child's whole environment: the variables given a value here and nothing else, so
  // that nothing of the shell that runs the tests (a stray QMLITE_FAIL, http_proxy or
  // COLUMNS) changes what a child does. A nullopt entry only says that the variable is
  // absent.
  std::map<std::string, std::optional<std::string>> env;
  // Text fed to standard input, which is then closed; nullopt gives /dev/null.
  // Ignored by RunInPty, whose standard input is the terminal.
  std::optional<std::string> stdin_text;
  std::string working_dir;  // empty: the test's current directory
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  // RunProcess only: the stream is a pipe whose reader has gone before the child starts,
  // so every write to it fails (EPIPE, or SIGPIPE for a child that does not ignore it).
  bool stdout_unread = false;
  bool stderr_unread = false;
};

// The environment of a child (NAME=value entries) for `env` as ProcessSpec::env reads it.
std::vector<std::string> ChildEnvironment(
    const std::map<std::string, std::optional<std::string>>& env);

// The system's program folders, for the PATH of a child that starts programs by name.
inline constexpr char kSystemPath[] = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

struct ProcessResult {
  bool exited = false;  // the child called exit; `exit_status` holds its status
  int exit_status = -1;
  int signal = 0;             // the signal that ended the child when it did not exit
  bool timed_out = false;     // the runner killed the child (SIGKILL) after the time-out
  bool start_failed = false;  // the program could not be started (see `err`)
  std::string out;            // everything written to standard output
  std::string err;            // everything written to standard error

  // "exit 2", "signal 9 (timed out)", ... followed by the captured streams; for failure
  // messages of assertions.
  std::string Describe() const;
};

// Runs the child to its end (or the time-out) and returns what it did. The child runs in
// a session of its own, without a controlling terminal, so nothing it does can reach the
// terminal the tests were started from. It starts with SIGPIPE's default action, as from
// a shell, although the tests ignore SIGPIPE.
ProcessResult RunProcess(const ProcessSpec& request);

// One exchange with a program on a pseudo-terminal: wait until `expect` has appeared in
// the terminal output (counting from the end of the previous step's match), then type
// `send` (include the line feed yourself).
struct PtyStep {
  std::string expect;
  std::string send;
};

struct PtyResult {
  ProcessResult process;       // `out` is the terminal transcript: what the child wrote
                               // and what the terminal echoed
  std::size_t steps_seen = 0;  // how many `expect` texts appeared before the end
  // The terminal's ECHO flag at the moment each `expect` text was seen.
  std::vector<bool> echo_at_step;
  bool echo_at_end = false;  // the terminal's ECHO flag after the child ended
};

// Runs the child with standard input, standard output and its controlling terminal on a
// new pseudo-terminal of `columns` x 24 (the child's end is awaited, not the terminal's). Standard
// error goes to `process.err` through a pipe unless `stderr_on_terminal` is true. The terminal
// starts in canonical mode with echo on, as a user's shell leaves it.
PtyResult RunInPty(const ProcessSpec& request, const std::vector<PtyStep>& steps,
                   bool stderr_on_terminal = false, unsigned short columns = 80);

}  // namespace vantrel::test
