// RunOptions: the effective options of a run, one field per option of the command line
// (or of the trigger message's words). Filled by start-up; read by every stage after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"

namespace vantrel {

// The value of -w, -c or -C. Start-up tests no range, so a value may not fit in 64 bits:
// `value` is then the nearest 64-bit value, which keeps every comparison with a count
// right (a limit beyond the range is never reached, one below it always), and `beyond`
// holds the number's own digits for a message that must show it.
struct WholeNumber {
  // A number that fits in 64 bits is its value alone, so one converts implicitly.
  WholeNumber(std::int64_t fits = 0) : value(fits) {}
  WholeNumber(std::int64_t saturated, std::string digits)
      : value(saturated), beyond(std::move(digits)) {}

  // The number in decimal, as a message shows it.
  std::string Text() const { return beyond.empty() ? std::to_string(value) : beyond; }

  std::int64_t value;
  std::string beyond;  // canonical decimal digits, with '-' when negative; empty if it fits
};

struct RunOptions {
  std::optional<std::string> tmc;          // hidden first positional word: the trigger message
  std::optional<std::string> logfile;      // -l LogFile
  std::optional<std::string> qmname;       // -m QMName
  std::optional<std::string> queue;        // -q QName
  std::optional<std::string> url;          // -u LstrURL
  bool bulk = false;                       // -b
  bool bulkbatch = false;                  // -B: one bulk request per batch (needs -b)
  std::optional<std::string> user;         // -U UserId
  std::optional<std::string> password;     // -P Password
  LogLevel loglevel = LogLevel::kWarning;  // -v gives kInfo
  bool printmsg = false;                   // -p
  WholeNumber wait = 300;                  // -w GetWaitSecs
  WholeNumber cmitmsgs;                    // -c CmitMsgs
  WholeNumber cmitbytes;                   // -C CmitBytes
  std::optional<std::string> headerfile;   // -H HeaderFile
  std::optional<std::string> cafile;       // -A CAFile

  // Not an option: the header lines of `headerfile`, as start-up read and checked them.
  std::vector<std::string> headerLines;
};

}  // namespace vantrel
