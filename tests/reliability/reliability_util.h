// Helpers shared by the reliability tests: message bodies that carry a sequence number,
// and a child run that reports the child's peak resident memory (wait4's rusage).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

// A valid JSON object with an "orvexUniqueId" and the number `seq`, padded with `pad`
// characters of filler.
std::string SeqBody(long seq, std::size_t pad = 0);
// The number SeqBody put into `body`; -1 when there is none.
long SeqOf(const std::string& body);

// The last line of a standard error stream without its line feed: the exit message
// after any log lines.
std::string ExitMessage(const std::string& err);

// A random seed, or the decimal value of the environment variable `name` when it is set;
// printed on standard output either way so that a run can be replayed.
unsigned long SeedFrom(const char* name);
// The decimal value of the environment variable `name`, or `fallback`.
long EnvNumber(const char* name, long fallback);

struct MeasuredRun {
  bool exited = false;
  int exit_status = -1;
  int signal = 0;
  bool timed_out = false;
  long max_rss_kb = 0;  // the child's peak resident set size, which counts what the
                        // child held between its fork and its exec: this process's size
  std::string out;      // standard output and standard error, kept in files meanwhile
  std::string err;
};

// Runs `program` with `argv` (argv[0] included) and `env` as its whole environment (as
// ProcessSpec::env) with standard input on /dev/null, killing it by its pid after
// `timeout`.
MeasuredRun RunMeasured(const std::string& program, const std::vector<std::string>& argv,
                        const std::map<std::string, std::optional<std::string>>& env,
                        const std::string& scratch_dir, std::chrono::milliseconds timeout);

}  // namespace vantrel::test
