// The running program's short name, as the error log's lines and PutApplName give it:
// glibc's program_invocation_short_name on POSIX; on Windows the executable's file name
// without its folder and its ".exe", so both name a program the same way.
#pragma once

#include <string>

namespace qmlite {

// "" when the system does not tell.
std::string ProgramName();

}  // namespace qmlite
