// Writing and rotating the error log.
#include "platform/error_log.h"

#include <fcntl.h>

#include <ctime>

#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "platform/program_name.h"
#include "portable/local_time.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace qmlite {
namespace {

// The log is rotated once it reaches 1 << 20 = 1,048,576 bytes. The size is checked before each
// write, so the file can grow past this by the one line that crosses it.
constexpr std::int64_t kRotateBytes = 1 << 20;
// This is per thread, so each thread writes to the log of its own queue manager. Empty means none
// is known, and Write then does nothing.
thread_local std::string t_directory;

// For example, LogName("d", 2) is "d/AMQERR02.LOG". The fixed "0" keeps names two digits wide only
// while n stays below 10.
std::string LogName(const std::string& directory, int n) {
  return directory + "/AMQERR0" + std::to_string(n) + ".LOG";
}

}  // namespace

std::string LocalTimeStamp() {
  const std::tm local = portable::LocalTime(std::time(nullptr));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void WriteErrorLog(const std::string& directory, const std::string& text) {
  MakePrivateFolder(directory);
  // Never into a folder someone else could have put there, or may read and change.
  if (!FolderProblem(directory, false).empty()) return;
  const std::string current = LogName(directory, 1);
  // FileSize returns -1 for a missing file, so a missing log never rotates. The file 02 moves to
  // 03 first, so the old 03 is dropped and 02 survives. Then 01 moves to 02. A failed rename is
  // ignored and the write still goes ahead.
  if (FileSize(current) >= kRotateBytes) {
    RenameReplacing(LogName(directory, 2), LogName(directory, 3));
    RenameReplacing(current, LogName(directory, 2));
  }
  FileDescriptor file = FileDescriptor::Open(current, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (!file.valid()) return;
  std::string line = LocalTimeStamp() + " pid " + std::to_string(getpid()) + " " + ProgramName() +
                     ": " + text + "\n";
  // One write, so lines of several processes never interleave.
  ssize_t written = write(file.get(), line.data(), line.size());
  (void)written;
}

std::string ErrorLogFile(const std::string& directory) { return LogName(directory, 1); }

std::string LastErrorLogLine(const std::string& directory) {
  bool ok = false;
  // When the file cannot be read, the text is empty, so the result is "".
  std::string text = ReadWholeFile(LogName(directory, 1), &ok);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // The trailing newlines are already stripped, so "a\nb\n" becomes "a\nb" and the result is "b".
  // With no newline left, the whole text is returned.
  return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

// The thread's directory is saved here and restored in the destructor, so when a nested scope
// ends, its thread writes to the outer scope's log again.
ErrorLogScope::ErrorLogScope() : saved_(t_directory) {}
ErrorLogScope::~ErrorLogScope() { t_directory = saved_; }

void ErrorLogScope::SetDirectory(const std::string& directory) { t_directory = directory; }

void ErrorLogScope::Write(const std::string& text) {
  if (!t_directory.empty()) WriteErrorLog(t_directory, text);
}

}  // namespace qmlite
