// Reads the trigger message that an IBM MQ trigger monitor passes as the first argument:
// an MQTMC2 in character form, of which start-up uses the queue-manager name, the queue
// name, the user data and the trigger data.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vantrel {

// IBM's layout of MQTMC2 (all fields are characters, no padding).
inline constexpr std::size_t kTmc2QNameOffset = 8;
inline constexpr std::size_t kTmc2QNameLength = 48;
inline constexpr std::size_t kTmc2TriggerDataOffset = 104;
inline constexpr std::size_t kTmc2TriggerDataLength = 64;
inline constexpr std::size_t kTmc2UserDataOffset = 556;
inline constexpr std::size_t kTmc2UserDataLength = 128;
inline constexpr std::size_t kTmc2QMgrNameOffset = 684;
inline constexpr std::size_t kTmc2QMgrNameLength = 48;
inline constexpr std::size_t kTmc2Length = 732;

struct TriggerMessage {
  std::string QMName;  // QMgrName, trimmed
  std::string QName;   // QName, trimmed
  std::string Parms;   // UserData, one blank, TriggerData; not trimmed
};

struct TriggerReading {
  std::optional<TriggerMessage> message;
  std::string error;  // when `message` is empty: what is wrong, for "<prog>: error: ..."
};

// Reads `tmc`. It must be ASCII and at least as long as an MQTMC2 (anything after the
// 732 characters is ignored); the structure identifier and version are not examined.
TriggerReading ReadTriggerMessage(const std::string& tmc);

}  // namespace vantrel
