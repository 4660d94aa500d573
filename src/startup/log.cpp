// The log facility: threshold, time stamp format and the two destinations.
#include "startup/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace vantrel {
namespace {

struct LogSink {
  // Warnings and more severe messages pass until ConfigureLog sets the threshold.
  LogLevel threshold = LogLevel::kWarning;
  std::FILE* file = nullptr;  // the log file, when one was given
};

// A function-local static, built on first use.
LogSink& Sink() {
  static LogSink sink;
  return sink;
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  // localtime_r fills the caller's struct instead of a shared static one.
  localtime_r(&now, &local);
#endif
  return FormatLogTime(local);
}

void WriteRecord(std::FILE* stream, const std::string& record) {
  std::fwrite(record.data(), 1, record.size(), stream);
  // Flushing each record makes it visible at once, even if the process ends abruptly.
  std::fflush(stream);
}

}  // namespace

std::string FormatLogTime(const std::tm& local) {
  char text[64];
  // Day/month/year, two blanks, then the 12-hour clock. strftime returns 0 when the text does not
  // fit, which gives an empty stamp.
  std::size_t n = std::strftime(text, sizeof text, "%d/%m/%Y  %I:%M:%S", &local);
  return std::string(text, n);
}

void ConfigureLog(LogLevel threshold, const std::string& logfile) {
  LogSink& sink = Sink();
  // The threshold is set first, so it holds even if opening the file throws.
  sink.threshold = threshold;
  if (logfile.empty()) return;
  std::FILE* file = std::fopen(logfile.c_str(), "a");
  if (file == nullptr) {
    throw std::runtime_error("Cannot open log file '" + logfile + "': " + std::strerror(errno));
  }
  sink.file = file;  // kept open until the process ends
}

// A message passes when its level compares at or below the threshold.
bool LogEnabled(LogLevel level) { return level <= Sink().threshold; }

void Log(LogLevel level, const std::string& text) {
  if (!LogEnabled(level)) return;
  std::string record = TimeStamp() + ": " + text + "\n";
  LogSink& sink = Sink();
  // With a log file, each record also goes to stdout; without one, it goes to stderr alone.
  if (sink.file != nullptr) {
    WriteRecord(sink.file, record);
    WriteRecord(stdout, record);
  } else {
    WriteRecord(stderr, record);
  }
}

void FlushLog() {
  if (Sink().file != nullptr) std::fflush(Sink().file);
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace vantrel
