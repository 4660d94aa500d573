// Starts a triggered program as IBM MQ's trigger monitor does: one command, made of
// APPLICID, the MQTMC2 and ENVRDATA, run by the command interpreter (/bin/sh on POSIX,
// cmd.exe on Windows). APPLICID and ENVRDATA are the administrator's command text, so a
// redirection, a trailing '&' (POSIX) or a START (Windows) works as with IBM MQ. The MQTMC2
// holds text that any user of the queue may influence (TRIGDATA, USERDATA); it is never
// read as command text, so nothing in it can change what runs: /bin/sh gets it as its
// positional parameter "$1", cmd.exe as a variable it expands only after it has parsed
// the command. Process start and wait live here alone.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <optional>
#include <stdexcept>
#include <string>

namespace qmlite {

class LaunchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the command text takes the MQTMC2: the shell's "$1", or on Windows cmd.exe's
// delayed expansion of the variable StartTriggerCommand sets for the child.
#ifdef _WIN32
inline constexpr const char* kTriggerMessageVariable = "QMLITE_TMC2";
inline constexpr const char* kTriggerMessageReference = "!QMLITE_TMC2!";
#else
inline constexpr const char* kTriggerMessageReference = "$1";
#endif

struct TriggerCommand {
  std::string script;           // for the interpreter: APPLICID "<reference>" ENVRDATA
  std::string trigger_message;  // the MQTMC2
  std::string program;          // APPLICID: the command's first words, what a short log shows
  std::string shown;            // for a log: APPLICID "<MQTMC2>" ENVRDATA, as IBM MQ builds it
};

// APPLICID and ENVRDATA with their trailing blanks removed, the MQTMC2 between them.
// Throws LaunchError for an APPLICID that names nothing.
TriggerCommand BuildTriggerCommand(const std::string& applicid, const std::string& envrdata,
                                   const std::string& trigger_message);

// The started interpreter, move-only. On POSIX it holds the pid, which WaitForExit reaps;
// on Windows it owns the process handle and closes it when it goes (the process runs on).
class StartedProcess {
 public:
#ifdef _WIN32
  using Native = void*;  // the HANDLE from CreateProcess
#else
  using Native = pid_t;
#endif
  explicit StartedProcess(Native native) : native_(native) {}
  ~StartedProcess();
  StartedProcess(StartedProcess&& other) noexcept;
  StartedProcess& operator=(StartedProcess&& other) noexcept;
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;
  Native native() const { return native_; }

 private:
  Native native_;
};

// Starts the command in this process's working directory with its environment (on POSIX
// with SIGPIPE back to its default). Throws LaunchError when the interpreter cannot be
// started.
StartedProcess StartTriggerCommand(const TriggerCommand& command);

// Waits for the process and returns its exit status: on POSIX the shell's, or 128 plus
// the signal that ended it; on Windows GetExitCodeProcess's. With `interrupted`, the
// wait ends early (nullopt) once interrupted() says so, checked whenever a signal
// interrupts the wait (POSIX) or every quarter second (Windows); the child goes on.
// Throws LaunchError when it cannot wait.
std::optional<int> WaitForExit(const StartedProcess& process, bool (*interrupted)() = nullptr);

// The interpreter's status for a command it could not run: 126 or 127 from /bin/sh (not
// executable, not found), 9009 from cmd.exe (not recognised as a command).
bool CouldNotRun(int status);

}  // namespace qmlite
