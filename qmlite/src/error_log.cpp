// Writing and rotating the error log.
#include "error_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "file_descriptor.h"

namespace qmlite {
namespace {

// Once the current log has reached this size (1 << 20, so 1048576 bytes), the next write rotates
// it first.
constexpr off_t kRotateBytes = 1 << 20;
// The directory ErrorLogScope::Write logs to for this thread; while empty, Write drops the text.
thread_local std::string t_directory;

std::string LogName(const std::string& directory, int n) {
  return directory + "/AMQERR0" + std::to_string(n) + ".LOG";
}

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

void WriteErrorLog(const std::string& directory, const std::string& text) {
  mkdir(directory.c_str(), 0700);
  const std::string current = LogName(directory, 1);
  struct stat st {};
  // Rotation keeps three files: 2 moves to 3, replacing any old 3, then 1 moves to 2, and the open
  // below creates a fresh 1. A failed rename is not reported.
  if (stat(current.c_str(), &st) == 0 && st.st_size >= kRotateBytes) {
    rename(LogName(directory, 2).c_str(), LogName(directory, 3).c_str());
    rename(current.c_str(), LogName(directory, 2).c_str());
  }
  FileDescriptor file = FileDescriptor::Open(current, O_WRONLY | O_CREAT | O_APPEND, 0600);
  // A log that cannot be opened loses the line without a sign.
  if (!file.valid()) return;
  std::string line = Stamp() + " pid " + std::to_string(getpid()) + " " +
                     program_invocation_short_name + ": " + text + "\n";
  // One write, so lines of several processes never interleave.
  ssize_t written = write(file.get(), line.data(), line.size());
  (void)written;
}

std::string ErrorLogFile(const std::string& directory) { return LogName(directory, 1); }

// A missing or unreadable file gives an empty string. Trailing newlines are stripped first, so
// "a\nb\n\n" becomes "a\nb" and the result is "b".
std::string LastErrorLogLine(const std::string& directory) {
  bool ok = false;
  std::string text = ReadWholeFile(LogName(directory, 1), &ok);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

// The scope saves the thread's directory and restores it when it ends, so a directory set inside a
// call never outlives that call.
ErrorLogScope::ErrorLogScope() : saved_(t_directory) {}
ErrorLogScope::~ErrorLogScope() { t_directory = saved_; }

void ErrorLogScope::SetDirectory(const std::string& directory) { t_directory = directory; }

void ErrorLogScope::Write(const std::string& text) {
  if (!t_directory.empty()) WriteErrorLog(t_directory, text);
}

}  // namespace qmlite
