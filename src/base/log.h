// The process's one log: time-stamped lines to a file plus standard output, or to
// standard error alone. Every subsystem writes through Log(); nothing is written
// before ConfigureLog() has run.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

// Ordered by severity: a record is written when its level is at or above the threshold.
enum class LogLevel { kError = 0, kWarning = 1, kInfo = 2 };

// Sets the threshold and the destination. An empty `logfile` sends records to standard
// error only; otherwise the file is opened for appending (created if missing) and each
// record also goes to standard output. Throws std::runtime_error naming the file and the
// system's reason when the file cannot be opened.
void ConfigureLog(LogLevel threshold, const std::string& logfile);

// Writes one record, "DD/MM/YYYY  HH:MM:SS: text", when `level` passes the threshold.
// A text with line feeds is written as it is, so one record may span several lines.
// A destination that cannot take the record (a closed pipe, a full disk) loses it and
// the run goes on; its first failure is reported once on standard error, as "Cannot
// write to log file '<path>': <reason>" or "Cannot write to standard output: <reason>".
void Log(LogLevel level, const std::string& text);

// Writes one record, as Log does, whose text comes in pieces: `next` sets its argument to
// the next piece and returns true, or returns false at the end. A large text is so
// written without being held whole.
void LogInPieces(LogLevel level, const std::function<bool(std::string_view&)>& next);

inline void LogError(const std::string& text) { Log(LogLevel::kError, text); }
inline void LogWarning(const std::string& text) { Log(LogLevel::kWarning, text); }
inline void LogInfo(const std::string& text) { Log(LogLevel::kInfo, text); }

// True when a record of `level` would be written; lets callers skip building costly texts.
bool LogEnabled(LogLevel level);

// A record's time stamp for `local` (a local time): "%d/%m/%Y  %I:%M:%S", a 12-hour
// clock without AM/PM marker, so 00:05:09 and 12:05:09 both show as 12:05:09.
std::string FormatLogTime(const std::tm& local);

// Flushes the destinations; called before the process exits.
void FlushLog();

}  // namespace vantrel
