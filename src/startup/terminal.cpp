// Terminal width and the password prompt without echo, on POSIX (termios, /dev/tty) and
// on Windows (the console API). On POSIX the saved terminal mode lives in a process-wide
// record so that a signal handler can put it back before the signal takes its course.
#include "startup/terminal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "startup/options.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace vantrel {
namespace {

constexpr int kPipeWidth = 78;
constexpr int kFallbackColumns = 80;

int ColumnsFromEnvironment() {
  const char* value = std::getenv("COLUMNS");
  if (value == nullptr) return 0;
  std::optional<WholeNumber> columns = ParseInteger(value);
  if (!columns || columns->value <= 0 || columns->value > 100000) return 0;
  return static_cast<int>(columns->value);
}

// Reads one line from standard input, the line end removed.
std::optional<std::string> ReadLine(std::FILE* stream) {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::fgetc(stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> ReadPasswordFromStdin(const std::string& prompt) {
  std::fputs(
      "There is no terminal for the password prompt: reading the password from "
      "standard input\n",
      stderr);
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  std::optional<std::string> line = ReadLine(stdin);
  std::fputs("\n", stderr);  // what follows starts on a line of its own
  return line;
}

#ifdef _WIN32

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

HANDLE g_console_input = INVALID_HANDLE_VALUE;
DWORD g_saved_mode = 0;

BOOL WINAPI RestoreOnBreak(DWORD) {
  SetConsoleMode(g_console_input, g_saved_mode);
  return FALSE;  // let the default handler end the process
}

// Owns a console handle opened with CreateFileW.
struct ConsoleHandle {
  HANDLE handle;
  explicit ConsoleHandle(const wchar_t* name)
      : handle(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~ConsoleHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  ConsoleHandle(const ConsoleHandle&) = delete;
  ConsoleHandle& operator=(const ConsoleHandle&) = delete;
};

// Echo off for its lifetime, on Ctrl-C or Ctrl-Break too.
struct EchoOff {
  explicit EchoOff(HANDLE input) {
    g_console_input = input;
    GetConsoleMode(input, &g_saved_mode);
    SetConsoleCtrlHandler(RestoreOnBreak, TRUE);
    SetConsoleMode(
        input, (g_saved_mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  }
  ~EchoOff() {
    SetConsoleMode(g_console_input, g_saved_mode);
    SetConsoleCtrlHandler(RestoreOnBreak, FALSE);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
};

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt, bool& no_terminal) {
  ConsoleHandle input(L"CONIN$");
  ConsoleHandle output(L"CONOUT$");
  DWORD mode = 0;
  if (input.handle == INVALID_HANDLE_VALUE || output.handle == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input.handle, &mode)) {
    no_terminal = true;
    return std::nullopt;
  }
  std::string line;
  bool any = false;
  {
    EchoOff echo_off(input.handle);
    DWORD written = 0;
    WriteConsoleA(output.handle, prompt.data(), static_cast<DWORD>(prompt.size()), &written,
                  nullptr);
    for (;;) {
      char c = 0;
      DWORD read = 0;
      if (!ReadConsoleA(input.handle, &c, 1, &read, nullptr) || read == 0) break;
      any = true;
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
    WriteConsoleA(output.handle, "\r\n", 2, &written, nullptr);
  }
  if (!any) return std::nullopt;
  return line;
}

#else

int TerminalColumns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

// The terminal while echo is off; read by the signal handler.
int g_tty = -1;
termios g_saved_mode;
termios g_quiet_mode;

constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

void InstallHandler(int signal_number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, previous);
}

// Puts echo back, then lets the signal do what it would have done. A stop (Ctrl-Z)
// returns here on continuing: echo goes off again for the rest of the prompt.
void RestoreAndResignal(int signal_number) {
  int saved_errno = errno;
  ::tcsetattr(g_tty, TCSANOW, &g_saved_mode);
  InstallHandler(signal_number, SIG_DFL, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  InstallHandler(signal_number, RestoreAndResignal, nullptr);
  ::tcsetattr(g_tty, TCSANOW, &g_quiet_mode);
  errno = saved_errno;
}

// Owns the terminal's file descriptor.
class TerminalFd {
 public:
  TerminalFd() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~TerminalFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TerminalFd(const TerminalFd&) = delete;
  TerminalFd& operator=(const TerminalFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Echo off for its lifetime; the signal handlers are in place for the same span.
class EchoOff {
 public:
  EchoOff(int fd, const termios& saved) {
    g_tty = fd;
    g_saved_mode = saved;
    g_quiet_mode = saved;
    g_quiet_mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    g_quiet_mode.c_lflag |= ICANON;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      InstallHandler(kRestoreSignals[i], RestoreAndResignal, &previous_[i]);
    }
    ::tcsetattr(fd, TCSAFLUSH, &g_quiet_mode);
  }
  ~EchoOff() {
    ::tcsetattr(g_tty, TCSAFLUSH, &g_saved_mode);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      ::sigaction(kRestoreSignals[i], &previous_[i], nullptr);
    }
    g_tty = -1;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  static constexpr std::size_t kSignalCount = sizeof kRestoreSignals / sizeof kRestoreSignals[0];
  struct sigaction previous_[kSignalCount];
};

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt, bool& no_terminal) {
  TerminalFd tty;
  termios saved{};
  if (tty.get() < 0 || ::tcgetattr(tty.get(), &saved) != 0) {
    no_terminal = true;
    return std::nullopt;
  }
  std::string line;
  bool any = false;
  {
    EchoOff echo_off(tty.get(), saved);
    WriteAll(tty.get(), prompt);
    for (;;) {
      char c = 0;
      ssize_t n = ::read(tty.get(), &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      any = true;
      if (c == '\n') break;
      line += c;
    }
    // The user's line end was not echoed either.
    WriteAll(tty.get(), "\n");
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

#endif

}  // namespace

int HelpWidth() {
  if (!StdoutIsTerminal()) return kPipeWidth;
  int columns = ColumnsFromEnvironment();
  if (columns <= 0) columns = TerminalColumns();
  if (columns <= 0) columns = kFallbackColumns;
  return columns - 2;
}

std::optional<std::string> ReadPassword(const std::string& prompt) {
  bool no_terminal = false;
  std::optional<std::string> password = ReadPasswordFromTerminal(prompt, no_terminal);
  if (no_terminal) return ReadPasswordFromStdin(prompt);
  return password;
}

}  // namespace vantrel
