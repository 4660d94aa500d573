// The error log of a queue manager, as IBM MQ keeps AMQERR01.LOG: the cause of every
// failure that a reason code alone cannot tell (which file, SQLite's or the system's
// words) goes to <home>/<QM>.errors/AMQERR01.LOG, one time-stamped line each; the file is
// turned into AMQERR02.LOG (and that into AMQERR03.LOG) once it passes 1 MiB.
#pragma once

#include <string>

namespace qmlite {

// Appends `text` to the log in `directory`, creating both when missing; writes nothing
// into a folder that is not safe to keep files in (file_system.h). Never throws: a log
// that cannot be written must not turn into a second failure.
void WriteErrorLog(const std::string& directory, const std::string& text);

// Now in local time, "2026-12-17 13:20:00", as the error log and the trigger monitor's
// lines begin.
std::string LocalTimeStamp();

// The current log file of `directory`, and its last line ("" when there is none).
std::string ErrorLogFile(const std::string& directory);
std::string LastErrorLogLine(const std::string& directory);

// The log that failures on this thread go to while the scope lives: set once the queue
// manager of a call is known, so that code below it (the SQLite log callback, the mapping
// of a failure to a reason) can write there without being handed the queue manager.
class ErrorLogScope {
 public:
  ErrorLogScope();
  ~ErrorLogScope();
  ErrorLogScope(const ErrorLogScope&) = delete;
  ErrorLogScope& operator=(const ErrorLogScope&) = delete;

  static void SetDirectory(const std::string& directory);
  // Writes to the scope's log, if a queue manager is known; otherwise does nothing.
  static void Write(const std::string& text);

 private:
  std::string saved_;
};

}  // namespace qmlite
