// The usage line and the help text, laid out from the option table as argparse lays out
// its help: usage wrapped between options, description and epilog filled to the width,
// help texts in one column.
#pragma once

#include <string>

namespace vantrel {

// The epilog of the help text, also logged at start-up.
inline constexpr char kBuildDate[] = "Build Date: Dec 12 2021";

// "usage: <prog> [-h] [-l LogFile] ..." broken between options so that no line is wider
// than `width` (unless one option alone is), further lines indented to start under the
// first option. Ends with a line feed.
std::string FormatUsage(const std::string& prog, int width);

// The whole help text for `width` columns: usage, description, the option list, epilog.
std::string FormatHelp(const std::string& prog, int width);

}  // namespace vantrel
