// Trigger start and the wait: on POSIX /bin/sh -c 'APPLICID "$1" ENVRDATA' with the MQTMC2
// as $1 (posix_spawn, waitpid); on Windows cmd.exe /d /v:on /s /c "APPLICID "!QMLITE_TMC2!"
// ENVRDATA" with the MQTMC2 in that variable (CreateProcess, WaitForSingleObject).
#include "trigger_launch.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

extern char** environ;
#endif

namespace qmlite {
namespace {

std::string WithoutTrailingBlanks(const std::string& text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

#ifdef _WIN32
constexpr StartedProcess::Native kNoProcess = nullptr;
void Release(StartedProcess::Native process) {
  if (process != kNoProcess) CloseHandle(process);
}
#else
constexpr StartedProcess::Native kNoProcess = -1;
void Release(StartedProcess::Native) {}  // a pid holds nothing; WaitForExit reaps it
#endif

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
  command.script = program + " \"" + kTriggerMessageReference + "\"" + tail;
  command.trigger_message = trigger_message;
  command.program = program;
  command.shown = program + " \"" + trigger_message + "\"" + tail;
  return command;
}

StartedProcess::~StartedProcess() { Release(native_); }

StartedProcess::StartedProcess(StartedProcess&& other) noexcept
    : native_(std::exchange(other.native_, kNoProcess)) {}

StartedProcess& StartedProcess::operator=(StartedProcess&& other) noexcept {
  if (this != &other) {
    Release(native_);
    native_ = std::exchange(other.native_, kNoProcess);
  }
  return *this;
}

#ifdef _WIN32

namespace {

// How long one wait lasts before `interrupted` is asked again.
constexpr DWORD kWaitSliceMs = 250;
// cmd.exe's status for "is not recognized as an internal or external command".
constexpr int kCmdNotFound = 9009;

std::string SystemErrorText(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? WithoutTrailingBlanks(std::string(text, length))
                                   : "Windows error " + std::to_string(error);
  LocalFree(text);
  return message;
}

// The MQTMC2 as it must stand between the quotes of "!QMLITE_TMC2!" for the program's
// argv[1] to be the MQTMC2 byte for byte: a '"' gets a backslash, and backslashes before
// a '"' or before the closing quote are doubled, as Microsoft's rules for parsing a
// command line into argv (the C runtime's, CommandLineToArgvW) require. cmd.exe leaves
// the expanded text as it is: delayed expansion comes after it has read & | < > ^ ( ) and
// its quotes, and its result is not read again, so ! % ^ in the value stay literal.
// (wine 8.0's cmd does expand references to variables that are set, such as %PATH%, in
// the value again; Windows' cmd does not.)
std::string QuotedForArgv(const std::string& text) {
  std::string quoted;
  std::size_t backslashes = 0;
  for (const char c : text) {
    if (c == '"') quoted.append(backslashes + 1, '\\');
    backslashes = c == '\\' ? backslashes + 1 : 0;
    quoted += c;
  }
  quoted.append(backslashes, '\\');
  return quoted;
}

// Sets a variable of this process for the child to inherit; puts back what was there.
class InheritedVariable {
 public:
  InheritedVariable(const char* name, const std::string& value) : name_(name) {
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size > 0) {
      std::string previous(size, '\0');
      previous.resize(GetEnvironmentVariableA(name, previous.data(), size));
      previous_ = std::move(previous);
    }
    if (!SetEnvironmentVariableA(name, value.c_str())) {
      throw LaunchError(std::string("cannot set ") + name + ": " + SystemErrorText(GetLastError()));
    }
  }
  ~InheritedVariable() { SetEnvironmentVariableA(name_, previous_ ? previous_->c_str() : nullptr); }
  InheritedVariable(const InheritedVariable&) = delete;
  InheritedVariable& operator=(const InheritedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// cmd.exe from the system folder, not whatever a PATH or COMSPEC names: the command
// line below is written for its switches.
std::string CommandInterpreter() {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    throw LaunchError("cannot find the system folder: " + SystemErrorText(GetLastError()));
  }
  return std::string(folder, length) + "\\cmd.exe";
}

}  // namespace

StartedProcess StartTriggerCommand(const TriggerCommand& command) {
  const std::string interpreter = CommandInterpreter();
  // /d: no AutoRun commands from the registry; /v:on: delayed expansion for the MQTMC2;
  // /s: only the outer quotes are removed, the script inside stays as written. Delayed
  // expansion reads APPLICID's and ENVRDATA's own text too: a '!' there starts a
  // variable name, and with it a '^' escapes, unlike under IBM MQ's monitor.
  std::string line = "cmd.exe /d /v:on /s /c \"" + command.script + "\"";
  const InheritedVariable variable(kTriggerMessageVariable, QuotedForArgv(command.trigger_message));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // Inherited handles, as with the C runtime's system(): the program writes to the
  // monitor's standard output and error unless ENVRDATA redirects them.
  if (!CreateProcessA(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &started)) {
    throw LaunchError("cannot start " + interpreter + ": " + SystemErrorText(GetLastError()));
  }
  CloseHandle(started.hThread);
  return StartedProcess(started.hProcess);
}

std::optional<int> WaitForExit(const StartedProcess& process, bool (*interrupted)()) {
  const DWORD slice = interrupted ? kWaitSliceMs : INFINITE;
  for (;;) {
    const DWORD result = WaitForSingleObject(process.native(), slice);
    if (result == WAIT_OBJECT_0) break;
    if (result != WAIT_TIMEOUT) {
      throw LaunchError("cannot wait for process " +
                        std::to_string(GetProcessId(process.native())) + ": " +
                        SystemErrorText(GetLastError()));
    }
    if (interrupted()) return std::nullopt;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process.native(), &code)) {
    throw LaunchError("cannot read the exit status of process " +
                      std::to_string(GetProcessId(process.native())) + ": " +
                      SystemErrorText(GetLastError()));
  }
  // An NTSTATUS such as 0xC0000005 comes out negative, and as an exit code again the same.
  return static_cast<int>(code);
}

bool CouldNotRun(int status) { return status == kCmdNotFound; }

#else

namespace {

constexpr const char* kShell = "/bin/sh";

}  // namespace

StartedProcess StartTriggerCommand(const TriggerCommand& command) {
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
  return StartedProcess(pid);
}

std::optional<int> WaitForExit(const StartedProcess& process, bool (*interrupted)()) {
  int status = 0;
  while (waitpid(process.native(), &status, 0) < 0) {
    if (errno != EINTR) {
      throw LaunchError("cannot wait for pid " + std::to_string(process.native()) + ": " +
                        std::strerror(errno));
    }
    if (interrupted && interrupted()) return std::nullopt;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool CouldNotRun(int status) { return status == 126 || status == 127; }

#endif

}  // namespace qmlite
