// The ends of the process that the program chooses: the exit convention (an exit message,
// or none) and the ends of start-up that write another text (help, a usage error). Each
// flushes the log first, so the log holds every record written before the end.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace vantrel {

// The exit convention: with `exitMsg`, writes it and a line feed to standard error and
// exits with status 1; with none, exits with status 0.
[[noreturn]] void ExitWith(const std::optional<std::string>& exitMsg);

// Writes `text` as it is to `stream` and exits with `status`: the help on standard output
// (status 0), the usage line and error on standard error (status 2).
[[noreturn]] void ExitWithText(int status, std::FILE* stream, const std::string& text);

}  // namespace vantrel
