// The start-up sequence: parse, read the trigger message, settle the commit limits, set up
// the log, write the start-up lines, settle the names, insist on a usable URL, read the
// header and CA files, get the password. It ends the process itself on: a malformed
// command line, trigger message or trigger words (usage and error on standard error,
// status 2); a help request (status 0); a log file that cannot be opened, a missing or
// unusable URL, a header or CA file that cannot be used, or no password read (message,
// status 1).
#include "startup/startup.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/exit_message.h"
#include "base/log.h"
#include "startup/help.h"
#include "startup/listener_files.h"
#include "startup/listener_url.h"
#include "startup/options.h"
#include "startup/shell_words.h"
#include "startup/terminal.h"
#include "startup/trigger_message.h"

namespace vantrel {
namespace {

constexpr char kVersionLine[] = "Vantrel Version:1.0.0 by Osmarin Software";
constexpr std::int64_t kDefaultCmitMsgs = 50;
constexpr std::int64_t kDefaultCmitBytes = 1000000;

// Usage line and "<prog>: error: <message>" on standard error, status 2.
[[noreturn]] void ExitWithUsageError(const std::string& prog, const std::string& message) {
  ExitWithText(2, stderr, FormatUsage(prog, HelpWidth()) + prog + ": error: " + message + "\n");
}

// Parses `words`; returns only with usable options.
ParseResult ParseOrExit(const std::vector<std::string>& words, const std::string& prog) {
  ParseResult parsed = ParseOptions(words);
  if (parsed.status == ParseStatus::kHelp) {
    ExitWithText(0, stdout, FormatHelp(prog, HelpWidth()));
  }
  if (parsed.status == ParseStatus::kError) ExitWithUsageError(prog, parsed.error);
  return parsed;
}

// Blanks the -P values in the process's own argument words, which process listings show.
void HidePasswords(const std::vector<ValueSpan>& spans, char** argv) {
  for (const ValueSpan& span : spans) {
    char* word = argv[span.word + 1];
    std::size_t length = std::strlen(word);
    if (span.offset < length) std::memset(word + span.offset, '\0', length - span.offset);
  }
}

// The real command line. Its -P values are blanked in `argv` at once.
StartUpResult ReadCommandLine(int argc, char** argv, const std::string& prog) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  ParseResult parsed = ParseOrExit(words, prog);
  HidePasswords(parsed.password_spans, argv);
  StartUpResult result;
  result.options = parsed.options;
  return result;
}

// A trigger message replaces the command line with its own words, and gives the
// queue-manager and queue names.
void ReadTriggerMessageWords(StartUpResult& result, const std::string& prog) {
  if (!result.options.tmc || result.options.tmc->empty()) return;
  result.Triggered = true;
  TriggerReading reading = ReadTriggerMessage(*result.options.tmc);
  if (!reading.message) ExitWithUsageError(prog, reading.error);
  result.QMName = reading.message->QMName;
  result.QName = reading.message->QName;
  ShellWords split = SplitShellWords(reading.message->Parms);
  if (split.error) ExitWithUsageError(prog, "trigger words have " + *split.error);
  result.options = ParseOrExit(split.words, prog).options;
}

// With neither limit given, both defaults apply.
void SettleCommitLimits(RunOptions& options) {
  if (options.cmitmsgs.value == 0 && options.cmitbytes.value == 0) {
    options.cmitmsgs = kDefaultCmitMsgs;
    options.cmitbytes = kDefaultCmitBytes;
  }
}

// Configures the log, then writes the start-up lines.
void StartLog(const StartUpResult& result) {
  try {
    ConfigureLog(result.options.loglevel, result.options.logfile.value_or(""));
  } catch (const std::exception& error) {
    ExitWith(error.what());
  }
  LogInfo(kVersionLine);
  LogInfo(kBuildDate);
  LogInfo(result.Triggered ? "This application was triggered"
                           : "This application was run from the command line");
}

// -m and -q win over the trigger message.
void SettleNames(StartUpResult& result) {
  const RunOptions& options = result.options;
  if (options.qmname && !options.qmname->empty()) {
    if (result.Triggered) {
      LogWarning("Over-riding trigger message queue manager name '" + result.QMName +
                 "' with value from -m parameter '" + *options.qmname + "'");
    }
    result.QMName = *options.qmname;
  }
  if (options.queue && !options.queue->empty()) {
    if (result.Triggered) {
      LogWarning("Over-riding trigger message queue name '" + result.QName +
                 "' with value from -q parameter '" + *options.queue + "'");
    }
    result.QName = *options.queue;
  }
}

// The URL is mandatory.
void RequireUrl(const RunOptions& options) {
  if (!options.url || options.url->empty()) {
    LogError("The LstrURL parameter is mandatory");
    ExitWith("No LstrURL provided");
  }
}

// What the posts will need is checked now: a mistake found at the first post would fail
// it and raise the backout count of a good message. The URL must be one libcurl can use
// with http or https; the header file is read and checked; the CA file is looked at.
void CheckListener(RunOptions& options) {
  auto refuse = [](const std::string& why) {
    LogError(why);
    ExitWith(why);
  };
  try {
    if (std::optional<std::string> fault = ListenerURLFault(*options.url)) {
      refuse("LstrURL rejected: " + *fault);
    }
    if (options.headerfile && !options.headerfile->empty()) {
      options.headerLines = ReadHeaderFile(*options.headerfile);
      std::string names;
      for (const std::string& line : options.headerLines) {
        names += (names.empty() ? "" : ", ") + HeaderName(line);
      }
      LogInfo("Header file '" + *options.headerfile +
              "' adds to every post: " + (names.empty() ? "no headers" : names));
    }
    if (options.cafile && !options.cafile->empty()) {
      CheckCAFile(*options.cafile);
      LogInfo("HTTPS listeners are verified with the CAs of '" + *options.cafile + "'");
    }
  } catch (const std::exception& error) {
    refuse(error.what());
  }
}

// The password of -P, else, with a user id, the one typed at the prompt; then the line
// that says how the connect will go.
void ObtainPassword(StartUpResult& result) {
  result.password = result.options.password.value_or("");
  const std::string user = result.options.user.value_or("");
  if (!user.empty() && result.password.empty()) {
    std::optional<std::string> typed =
        ReadPassword("Please enter password for user '" + user + "': ");
    if (!typed) {
      LogError("No password was entered for user '" + user + "'");
      ExitWith("No password entered for user '" + user + "'");
    }
    result.password = *typed;
    LogInfo("Connecting to queue manager '" + result.QMName + "' with user id '" + user +
            "' and supplied password");
  } else {
    LogInfo("Connecting to queue manager '" + result.QMName + "'");
  }
}

}  // namespace

StartUpResult StartUp(int argc, char** argv) {
  const std::string prog = ProgramName(argc > 0 ? argv[0] : nullptr);
  StartUpResult result = ReadCommandLine(argc, argv, prog);
  ReadTriggerMessageWords(result, prog);
  SettleCommitLimits(result.options);
  StartLog(result);
  SettleNames(result);
  RequireUrl(result.options);
  CheckListener(result.options);
  ObtainPassword(result);
  return result;
}

}  // namespace vantrel
