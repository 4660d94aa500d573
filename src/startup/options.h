// The option table and the command-line parser it drives. The parser keeps the familiar
// rules of Python's argparse for this table (attached, '=' and grouped values, values
// beginning with a hyphen, '--', last occurrence wins, --help prefixes, one hidden
// positional word) and its error messages, with three rules of the program's own: a lone
// "-" is an option word, a value in a message is shown exactly as given, and an integer
// may have any number of digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "startup/run_options.h"

namespace vantrel {

enum class OptionKind { kHelp, kText, kFlag, kVerbose, kInteger };

// One row of the table: parsing and the help text both read it.
struct OptionSpec {
  char letter;             // the option is '-' followed by this letter
  const char* value_name;  // shown in usage and help; nullptr when it takes no value
  OptionKind kind;
  const char* help;
  std::optional<std::string> RunOptions::*text = nullptr;  // kText
  bool RunOptions::*flag = nullptr;                        // kFlag
  WholeNumber RunOptions::*integer = nullptr;              // kInteger
};

// The help option first, then the table's options in their documented order.
const std::vector<OptionSpec>& OptionTable();

// Where a value was found in the parsed words: word `word`, from byte `offset` to its end.
struct ValueSpan {
  std::size_t word;
  std::size_t offset;
};

enum class ParseStatus { kOk, kHelp, kError };

struct ParseResult {
  ParseStatus status = ParseStatus::kOk;
  RunOptions options;  // the options taken (complete only with kOk)
  std::string error;   // with kError: the message after "<prog>: error: "
  // Every place a -P value came from, so the caller can blank them in its argument words.
  std::vector<ValueSpan> password_spans;
};

// Parses `words` (the arguments without argument zero). Stops at the first error, or at a
// help request, as argparse does: "-h" ends parsing where it stands, even before a later
// malformed word.
ParseResult ParseOptions(const std::vector<std::string>& words);

// The integer syntax of -w, -c and -C (that of Python's int()): optional white space, an
// optional sign, decimal digits with single underscores between them, optional white
// space. Any number of digits: a value beyond 64 bits comes back saturated, with its
// digits (see WholeNumber). nullopt only when the text does not follow the syntax.
std::optional<WholeNumber> ParseInteger(const std::string& text);

// The invocation name: the last component of argument zero ("vantrel" when it is empty).
std::string ProgramName(const char* argv0);

}  // namespace vantrel
