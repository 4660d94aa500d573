// The `qmlite` command line: global options, one handler per command (create, delete,
// list, stop, start, backup, mqsc, put, get, browse, depth, trigger, trigger-monitor) and
// their usage texts.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qmlite {

// Exit statuses besides a triggered program's own.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs the tool on `args` (argv without the program name). Results go to `out`, errors
// as one "qmlite: ..." line each to `err`. Returns the exit status: 0, 1 for a refused or
// failed command, 2 for a usage error, or the triggered program's status for `trigger`.
int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err);

}  // namespace qmlite
