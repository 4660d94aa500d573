// Carries out MQSC commands on one queue manager through qmlite's admin interface and
// answers as runmqsc does: IBM's AMQ message lines, DISPLAY in runmqsc's layout, a syntax
// error as AMQ8405I with the command up to where it went wrong, a refusal with IBM's
// message for it; and reads a stream of MQSC input as runmqsc reads its input, echoing
// each line, numbering the commands and closing with its summary.
#pragma once

#include <iosfwd>
#include <string>

#include "admin/admin.h"
#include "mqsc_parser.h"

namespace qmlite {

// runmqsc's exit statuses: every command was processed; some had a syntax error or could
// not be processed; the input could not be run at all (no such queue manager).
inline constexpr int kMqscAllProcessed = 0;
inline constexpr int kMqscSomeFailed = 10;
inline constexpr int kMqscNotRun = 20;

// How one command ended, as runmqsc counts it in its summary; kEnd is END, EXIT or QUIT.
enum class MqscOutcome { kProcessed, kSyntaxError, kFailed, kEnd };

// Runs one command given as text (continuations joined), writing runmqsc's answer to
// `out`. Nothing is changed by a command that is not processed.
MqscOutcome RunMqscCommand(Admin& admin, const std::string& text, std::ostream& out);

// Reads commands from `in` (comments, continuations) and runs each one, going on after a
// failure, until the input or an END ends; each input line is echoed to `out` first
// (unless `echo` is false, runmqsc's -e), the first of each command after its sequence
// number. Writes the summary and returns kMqscAllProcessed or kMqscSomeFailed.
int RunMqscScript(Admin& admin, std::istream& in, bool echo, std::ostream& out);

}  // namespace qmlite
