// Reads the trigger message that an IBM MQ trigger monitor passes as the first argument:
// an MQTMC2 in character form, of which start-up uses the queue-manager name, the queue
// name, the user data and the trigger data.
#pragma once

#include <cmqc.h>

#include <cstddef>
#include <optional>
#include <string>

namespace vantrel {

// The fields start-up reads, where MQTMC2 declares them: all its members are characters,
// so the structure's offsets and widths are those of the character form on every platform.
inline constexpr std::size_t kTmc2QNameOffset = offsetof(MQTMC2, QName);
inline constexpr std::size_t kTmc2QNameLength = sizeof(MQTMC2::QName);
inline constexpr std::size_t kTmc2TriggerDataOffset = offsetof(MQTMC2, TriggerData);
inline constexpr std::size_t kTmc2TriggerDataLength = sizeof(MQTMC2::TriggerData);
inline constexpr std::size_t kTmc2UserDataOffset = offsetof(MQTMC2, UserData);
inline constexpr std::size_t kTmc2UserDataLength = sizeof(MQTMC2::UserData);
inline constexpr std::size_t kTmc2QMgrNameOffset = offsetof(MQTMC2, QMgrName);
inline constexpr std::size_t kTmc2QMgrNameLength = sizeof(MQTMC2::QMgrName);
inline constexpr std::size_t kTmc2Length = MQTMC2_LENGTH_2;
static_assert(sizeof(MQTMC2) == kTmc2Length, "MQTMC2 has no padding");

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
