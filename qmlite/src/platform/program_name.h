// A program's short name, as the error log's lines and PutApplName give it: glibc's
// program_invocation_short_name on POSIX (the file name of argv[0]); on Windows the
// executable's file name without its folder and its ".exe", so both name a program the
// same way. The same for another process, for DISPLAY QSTATUS's APPLTAG.
#pragma once

#include <cstdint>
#include <string>

namespace qmlite {

// "" when the system does not tell.
std::string ProgramName();
// The name of the program process `pid` runs; "" when it is gone or the system does not tell.
std::string ProgramNameOf(std::int32_t pid);

}  // namespace qmlite
