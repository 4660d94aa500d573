// The log facility: threshold, time stamp format and the two destinations. A record that
// cannot be written is dropped and the run goes on: the log reports the run, it must
// never end it. The first failed write of each destination is reported once on
// standard error, where it can still be seen.
#include "base/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "portable/local_time.h"

namespace vantrel {
namespace {

// One destination of the records, and whether a write to it has failed before.
struct LogStream {
  std::FILE* stream = nullptr;
  std::string name;  // as the report of a failed write names it
  bool failed = false;
};

struct LogSink {
  LogLevel threshold = LogLevel::kWarning;
  LogStream file;  // the log file, when one was given
  LogStream out{stdout, "standard output"};
  LogStream err{stderr, "standard error"};
};

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

std::string TimeStamp() { return FormatLogTime(portable::LocalTime(std::time(nullptr))); }

// Writes `parts`, and flushes when `flush`; returns 0, or the errno of the first write
// that failed.
int WriteParts(std::FILE* stream, std::initializer_list<std::string_view> parts,
               bool flush = true) {
  errno = 0;
  int error = 0;
  for (std::string_view part : parts) {
    if (std::fwrite(part.data(), 1, part.size(), stream) != part.size()) {
      error = errno != 0 ? errno : EIO;
      break;
    }
  }
  if (flush && std::fflush(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  // A stream keeps its error flag; clear it so that the next record is tried afresh
  // (a full disk may have room again).
  if (error != 0) std::clearerr(stream);
  return error;
}

// Reports the first failed write to `to`, the errno `error`, once.
void NoteFailure(LogStream& to, int error) {
  if (error == 0 || to.failed) return;
  to.failed = true;
  LogStream& err = Sink().err;
  if (&to == &err || err.failed) return;  // nowhere left to say it
  const std::string report = "Cannot write to " + to.name + ": " + std::strerror(error) + "\n";
  if (WriteParts(err.stream, {report}) != 0) err.failed = true;
}

}  // namespace

std::string FormatLogTime(const std::tm& local) {
  char text[64];
  std::size_t n = std::strftime(text, sizeof text, "%d/%m/%Y  %I:%M:%S", &local);
  return std::string(text, n);
}

void ConfigureLog(LogLevel threshold, const std::string& logfile) {
  LogSink& sink = Sink();
  sink.threshold = threshold;
  if (logfile.empty()) return;
  std::FILE* file = std::fopen(logfile.c_str(), "a");
  if (file == nullptr) {
    throw std::runtime_error("Cannot open log file '" + logfile + "': " + std::strerror(errno));
  }
  if (sink.file.stream != nullptr) std::fclose(sink.file.stream);
  sink.file = LogStream{file, "log file '" + logfile + "'"};  // kept open until the process ends
}

bool LogEnabled(LogLevel level) { return level <= Sink().threshold; }

void Log(LogLevel level, const std::string& text) {
  LogInPieces(level, [&text, given = false](std::string_view& piece) mutable {
    if (given) return false;
    piece = text;
    given = true;
    return true;
  });
}

void LogInPieces(LogLevel level, const std::function<bool(std::string_view&)>& next) {
  if (!LogEnabled(level)) return;
  const std::string stamp = TimeStamp();
  LogSink& sink = Sink();
  // The record goes to the log file and standard output, or to standard error alone;
  // a destination whose write failed takes no more of the record.
  LogStream* const destinations[] = {sink.file.stream != nullptr ? &sink.file : &sink.err,
                                     sink.file.stream != nullptr ? &sink.out : nullptr};
  int errors[] = {0, 0};
  // Each record is flushed once, at its end.
  auto write = [&](std::string_view part, bool last) {
    for (int i = 0; i < 2; ++i) {
      if (destinations[i] != nullptr && errors[i] == 0) {
        errors[i] = WriteParts(destinations[i]->stream, {part}, last);
      }
    }
  };
  write(stamp, false);
  write(": ", false);
  std::string_view piece;
  while (next(piece)) write(piece, false);
  write("\n", true);
  for (int i = 0; i < 2; ++i) {
    if (destinations[i] != nullptr) NoteFailure(*destinations[i], errors[i]);
  }
}

void FlushLog() {
  if (Sink().file.stream != nullptr) std::fflush(Sink().file.stream);
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace vantrel
