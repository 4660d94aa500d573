// Carries out parsed MQSC commands on one queue manager through qmlite's admin interface,
// and reads a stream of MQSC input command by command.
#pragma once

#include <iosfwd>

#include "admin/admin.h"
#include "mqsc_parser.h"

namespace qmlite {

// Runs one command. DISPLAY writes one line per object to `out`; the other verbs write a
// one-line confirmation such as "QLOCAL(APP.IN) created.". Throws MqscError for a bad
// command and AdminError when the queue manager refuses it; nothing is changed then.
void RunMqscCommand(Admin& admin, const MqscCommand& command, std::ostream& out);

// Parses and runs one command given as text; on failure writes "qmlite: MESSAGE" (with
// "line N: " before MESSAGE when line > 0) to `err` and returns false.
bool RunMqscText(Admin& admin, const std::string& text, int line, std::ostream& out,
                 std::ostream& err);

// Reads commands from `in` (comments, continuations) and runs each one, going on after a
// failure. Returns true when every command succeeded.
bool RunMqscStream(Admin& admin, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace qmlite
