// The terminal, for the help text's width and for the password prompt. Each function has
// a POSIX and a Windows side in terminal.cpp.
#pragma once

#include <optional>
#include <string>

namespace vantrel {

// Columns for the help text and usage line: when standard output is a terminal, the
// COLUMNS environment variable (a positive whole number) or else the terminal's own
// width (80 when it cannot be had), less two; 78 when standard output is not a terminal.
int HelpWidth();

// Writes `prompt` to the terminal and reads one line with echo off; echo is restored on
// every path, a terminating or stopping signal included. Without a terminal, says so on
// standard error and reads one line from standard input. The line end is not part of the
// result; nullopt when the input ended before anything was read.
std::optional<std::string> ReadPassword(const std::string& prompt);

}  // namespace vantrel
