// Child processes for end-to-end tests: fork and execve with pipes (or a pseudo-terminal),
// one poll loop that feeds standard input, drains the outputs and enforces the time-out,
// then waitpid. The child is only ever killed by its own pid.
#include "support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace vantrel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

Pipe MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  return {Fd(fds[0]), Fd(fds[1])};
}

// A write to a child that has already closed its input must not kill the test.
void IgnoreSigpipe() {
  static const bool done = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

// A program named without '/' is looked up on the child's PATH, or on the system's program
// folders when the child has none, never on the PATH of the shell that runs the tests.
std::string ResolveProgram(const ProcessSpec& request) {
  std::string program =
      request.program.empty() && !request.argv.empty() ? request.argv[0] : request.program;
  if (program.find('/') != std::string::npos) return program;
  const auto path = request.env.find("PATH");
  std::stringstream dirs(path != request.env.end() && path->second ? *path->second : kSystemPath);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return program;
}

// Pointer arrays for execve; built before fork so the child only calls async-signal-safe
// functions.
struct ExecArgs {
  std::string program;
  std::vector<std::string> argv_text;
  std::vector<std::string> env_text;
  std::vector<char*> argv;
  std::vector<char*> envp;

  explicit ExecArgs(const ProcessSpec& request)
      : program(ResolveProgram(request)),
        argv_text(request.argv),
        env_text(ChildEnvironment(request.env)) {
    if (argv_text.empty()) argv_text.push_back(program);
    for (std::string& word : argv_text) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& var : env_text) envp.push_back(var.data());
    envp.push_back(nullptr);
  }
};

// In the child after fork: change directory and exec; on failure report errno through
// `report` (close-on-exec, so a successful exec closes it silently).
[[noreturn]] void ExecChild(const ExecArgs& args, const std::string& dir, int report) {
  ::signal(SIGPIPE, SIG_DFL);  // the runner ignores it; a child must not inherit that
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
    int err = errno;
    (void)!::write(report, &err, sizeof err);
    ::_exit(127);
  }
  ::execve(args.program.c_str(), args.argv.data(), args.envp.data());
  int err = errno;
  (void)!::write(report, &err, sizeof err);
  ::_exit(127);
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what is available; false at end of input (or EIO, a pty's end).
bool DrainInto(int fd, std::string& sink) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

void WaitForChild(pid_t pid, ProcessResult& result) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

// Checks the exec report pipe after the parent closed its write end.
void ReadStartReport(Fd& report, ProcessResult& result, const std::string& program) {
  int err = 0;
  ssize_t n;
  do {
    n = ::read(report.get(), &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof err)) {
    result.start_failed = true;
    result.err += "cannot start '" + program + "': " + std::strerror(err) + "\n";
  }
}

}  // namespace

std::vector<std::string> ChildEnvironment(
    const std::map<std::string, std::optional<std::string>>& env) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

std::string ProcessResult::Describe() const {
  std::ostringstream text;
  if (start_failed) {
    text << "not started";
  } else if (exited) {
    text << "exit " << exit_status;
  } else {
    text << "signal " << signal;
  }
  if (timed_out) text << " (timed out)";
  text << "\n--- stdout ---\n" << out << "\n--- stderr ---\n" << err << "\n---";
  return text.str();
}

ProcessResult RunProcess(const ProcessSpec& request) {
  IgnoreSigpipe();
  ProcessResult result;
  ExecArgs args(request);
  Pipe in = MakePipe();
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  Pipe report = MakePipe();
  Fd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (request.stdout_unread) out.read.Reset();
  if (request.stderr_unread) err.read.Reset();

  pid_t pid = ::fork();
  if (pid < 0) {
    result.start_failed = true;
    result.err = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    ::setsid();  // no controlling terminal: a prompt must not reach the developer's terminal
    ::dup2(request.stdin_text ? in.read.get() : null_in.get(), 0);
    ::dup2(out.write.get(), 1);
    ::dup2(err.write.get(), 2);
    ExecChild(args, request.working_dir, report.write.get());
  }
  in.read.Reset();
  out.write.Reset();
  err.write.Reset();
  report.write.Reset();
  ReadStartReport(report.read, result, args.program);

  std::string input = request.stdin_text.value_or("");
  std::size_t written = 0;
  if (!request.stdin_text || input.empty()) in.write.Reset();
  SetNonBlocking(out.read.get());
  SetNonBlocking(err.read.get());
  if (in.write.get() >= 0) SetNonBlocking(in.write.get());

  Clock::time_point deadline = Clock::now() + request.timeout;
  // After a kill the pipes close at once unless a grandchild holds them: wait a little.
  Clock::time_point drain_deadline = deadline;
  while (out.read.get() >= 0 || err.read.get() >= 0) {
    std::vector<pollfd> fds;
    if (out.read.get() >= 0) fds.push_back({out.read.get(), POLLIN, 0});
    if (err.read.get() >= 0) fds.push_back({err.read.get(), POLLIN, 0});
    if (in.write.get() >= 0) fds.push_back({in.write.get(), POLLOUT, 0});
    int ready = ::poll(fds.data(), fds.size(), MillisecondsLeft(drain_deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if (result.timed_out) break;
      ::kill(pid, SIGKILL);
      result.timed_out = true;
      drain_deadline = Clock::now() + std::chrono::seconds(2);
      continue;
    }
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == out.read.get() && !DrainInto(p.fd, result.out)) out.read.Reset();
      if (p.fd == err.read.get() && !DrainInto(p.fd, result.err)) err.read.Reset();
      if (p.fd == in.write.get()) {
        ssize_t n = ::write(p.fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
          in.write.Reset();
        }
      }
    }
  }
  in.write.Reset();
  if (!result.timed_out) {
    // Outputs closed; the child may still run (it closed them itself): bound the wait too.
    while (MillisecondsLeft(deadline) > 0) {
      int status = 0;
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        if (WIFEXITED(status)) {
          result.exited = true;
          result.exit_status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
          result.signal = WTERMSIG(status);
        }
        return result;
      }
      ::usleep(2000);
    }
    ::kill(pid, SIGKILL);
    result.timed_out = true;
  }
  WaitForChild(pid, result);
  return result;
}

PtyResult RunInPty(const ProcessSpec& request, const std::vector<PtyStep>& steps,
                   bool stderr_on_terminal, unsigned short columns) {
  IgnoreSigpipe();
  PtyResult result;
  ProcessResult& process = result.process;
  ExecArgs args(request);
  Pipe err = MakePipe();
  Pipe report = MakePipe();

  winsize size{};
  size.ws_col = columns;
  size.ws_row = 24;
  int master_fd = -1;
  int slave_fd = -1;
  if (::openpty(&master_fd, &slave_fd, nullptr, nullptr, &size) != 0) {
    process.start_failed = true;
    process.err = std::string("openpty: ") + std::strerror(errno);
    return result;
  }
  // The parent keeps the terminal's slave side open so that it can read the terminal's
  // mode after the child has ended (was echo left on?).
  Fd master(master_fd);
  Fd slave(slave_fd);
  ::fcntl(master.get(), F_SETFD, FD_CLOEXEC);
  ::fcntl(slave.get(), F_SETFD, FD_CLOEXEC);
  pid_t pid = ::fork();
  if (pid < 0) {
    process.start_failed = true;
    process.err = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    ::setsid();
    ::ioctl(slave.get(), TIOCSCTTY, 0);
    ::dup2(slave.get(), 0);
    ::dup2(slave.get(), 1);
    ::dup2(stderr_on_terminal ? slave.get() : err.write.get(), 2);
    ExecChild(args, request.working_dir, report.write.get());
  }
  err.write.Reset();
  report.write.Reset();
  ReadStartReport(report.read, process, args.program);
  SetNonBlocking(master.get());
  SetNonBlocking(err.read.get());

  std::size_t search_from = 0;
  Clock::time_point deadline = Clock::now() + request.timeout;
  bool ended = false;
  auto answer_prompts = [&] {
    while (result.steps_seen < steps.size()) {
      const PtyStep& step = steps[result.steps_seen];
      std::size_t at = process.out.find(step.expect, search_from);
      if (at == std::string::npos) return;
      termios mode{};
      ::tcgetattr(slave.get(), &mode);
      result.echo_at_step.push_back((mode.c_lflag & ECHO) != 0);
      search_from = at + step.expect.size();
      ++result.steps_seen;
      std::size_t sent = 0;
      while (sent < step.send.size()) {
        ssize_t n = ::write(master.get(), step.send.data() + sent, step.send.size() - sent);
        if (n > 0) {
          sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          break;
        }
      }
    }
  };
  while (!ended) {
    pollfd fds[2] = {{master.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
    int count = err.read.get() >= 0 ? 2 : 1;
    int ready = ::poll(fds, static_cast<nfds_t>(count), 10);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      if (fds[0].revents != 0) DrainInto(master.get(), process.out);
      if (count == 2 && fds[1].revents != 0 && !DrainInto(err.read.get(), process.err)) {
        err.read.Reset();
      }
      answer_prompts();
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      if (WIFEXITED(status)) {
        process.exited = true;
        process.exit_status = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        process.signal = WTERMSIG(status);
      }
    } else if (MillisecondsLeft(deadline) == 0) {
      ::kill(pid, SIGKILL);
      process.timed_out = true;
      WaitForChild(pid, process);
      ended = true;
    }
  }
  // What the child wrote just before its end.
  DrainInto(master.get(), process.out);
  // The error pipe closes with the child, unless something it started still holds it.
  for (int tries = 0; err.read.get() >= 0 && tries < 100; ++tries) {
    pollfd p = {err.read.get(), POLLIN, 0};
    if (::poll(&p, 1, 20) > 0 && !DrainInto(err.read.get(), process.err)) err.read.Reset();
  }
  termios mode{};
  ::tcgetattr(slave.get(), &mode);
  result.echo_at_end = (mode.c_lflag & ECHO) != 0;
  return result;
}

}  // namespace vantrel::test
