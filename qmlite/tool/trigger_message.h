// Builds the trigger message in character form (MQTMC2, version 2) that a trigger monitor
// passes as the first argument of the program it starts: fixed-width, blank-padded fields
// with no NULs, so the whole structure travels as one C string argument.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qmlite {

class TriggerMessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TriggerMessageFields {
  std::string qname;
  std::string process_name;
  std::string trigger_data;
  std::int32_t appl_type = 0;
  std::string appl_id;
  std::string env_data;
  std::string user_data;
  std::string qmgr_name;
};

// The MQTMC2_LENGTH_2 (732) characters of an MQTMC2, laid out as cmqc.h declares it:
// StrucId "TMC ", Version "   2", then each field blank padded to its width. ApplType is
// the number right-aligned in its four characters (four blanks when it does not fit).
// Throws TriggerMessageError for a field that is too long or holds a NUL character (which
// would cut the argument short).
std::string BuildTriggerMessage(const TriggerMessageFields& fields);

}  // namespace qmlite
