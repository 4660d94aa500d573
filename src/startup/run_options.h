// RunOptions: the effective options of a run, one field per option of the command line
// (or of the trigger message's words). Filled by start-up; read by every stage after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "startup/log.h"

namespace vantrel {

struct RunOptions {
  std::optional<std::string> tmc;       // hidden first positional word: the trigger message
  std::optional<std::string> logfile;   // -l LogFile
  std::optional<std::string> qmname;    // -m QMName
  std::optional<std::string> queue;     // -q QName
  std::optional<std::string> url;       // -u LstrURL
  bool bulk = false;                    // -b
  std::optional<std::string> user;      // -U UserId
  std::optional<std::string> password;  // -P Password
  LogLevel loglevel = LogLevel::kWarning;  // -v gives kInfo
  bool printmsg = false;                // -p
  std::int64_t wait = 300;              // -w GetWaitSecs
  std::int64_t cmitmsgs = 0;            // -c CmitMsgs
  std::int64_t cmitbytes = 0;           // -C CmitBytes
};

}  // namespace vantrel
