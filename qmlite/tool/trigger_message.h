// Builds the trigger message in character form (MQTMC2, version 2) that a trigger monitor
// passes as the first argument of the program it starts: fixed-width, blank-padded fields
// with no NULs, so the whole structure travels as one C string argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qmlite {

class TriggerMessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Offsets and widths of the MQTMC2 fields; the layout has no padding.
struct TriggerField {
  std::size_t offset;
  std::size_t width;
};
inline constexpr TriggerField kTmcStrucId{0, 4};
inline constexpr TriggerField kTmcVersion{4, 4};
inline constexpr TriggerField kTmcQName{8, 48};
inline constexpr TriggerField kTmcProcessName{56, 48};
inline constexpr TriggerField kTmcTriggerData{104, 64};
inline constexpr TriggerField kTmcApplType{168, 4};
inline constexpr TriggerField kTmcApplId{172, 256};
inline constexpr TriggerField kTmcEnvData{428, 128};
inline constexpr TriggerField kTmcUserData{556, 128};
inline constexpr TriggerField kTmcQMgrName{684, 48};
inline constexpr std::size_t kTriggerMessageLength = 732;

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

// The 732 characters of the MQTMC2: StrucId "TMC ", Version "   2", then each field
// blank padded to its width. ApplType is the number right-aligned in its four characters
// (four blanks when it does not fit). Throws TriggerMessageError for a field that is too
// long or holds a NUL character (which would cut the argument short).
std::string BuildTriggerMessage(const TriggerMessageFields& fields);

}  // namespace qmlite
