// MQTMC2 construction: the structure of cmqc.h filled with blank-padded characters, so
// each field's place and width are the structure's own.
#include "trigger_message.h"

#include <cmqc.h>

#include <cstring>

namespace qmlite {
namespace {

// The memset, the field copies and the final byte copy all treat the structure as MQTMC2_LENGTH_2
// contiguous bytes.
static_assert(sizeof(MQTMC2) == MQTMC2_LENGTH_2, "MQTMC2 has no padding");

template <std::size_t Width>
void PutField(MQCHAR (&field)[Width], const std::string& value, const char* field_name) {
  // A value that is too long is refused rather than cut, so no field is silently shortened.
  if (value.size() > Width) {
    throw TriggerMessageError(std::string("trigger message field ") + field_name + " is " +
                              std::to_string(value.size()) + " characters long, more than " +
                              std::to_string(Width));
  }
  if (value.find('\0') != std::string::npos) {
    throw TriggerMessageError(std::string("trigger message field ") + field_name +
                              " holds a NUL character");
  }
  // Only the value's bytes are copied. The rest of the field keeps the blanks from the memset,
  // with no terminating NUL.
  std::memcpy(field, value.data(), value.size());
}

}  // namespace

std::string BuildTriggerMessage(const TriggerMessageFields& fields) {
  MQTMC2 tmc;
  std::memset(&tmc, ' ', sizeof tmc);
  PutField(tmc.StrucId, MQTMC_STRUC_ID, "StrucId");
  PutField(tmc.Version, MQTMC_VERSION_2, "Version");
  PutField(tmc.QName, fields.qname, "QName");
  PutField(tmc.ProcessName, fields.process_name, "ProcessName");
  PutField(tmc.TriggerData, fields.trigger_data, "TriggerData");
  const std::string appl_type = std::to_string(fields.appl_type);
  // ApplType is right-aligned in its four characters, so 6 becomes three blanks and "6". A number
  // wider than the field leaves it all blanks.
  if (appl_type.size() <= sizeof tmc.ApplType) {
    PutField(tmc.ApplType, std::string(sizeof tmc.ApplType - appl_type.size(), ' ') + appl_type,
             "ApplType");
  }
  PutField(tmc.ApplId, fields.appl_id, "ApplId");
  PutField(tmc.EnvData, fields.env_data, "EnvData");
  PutField(tmc.UserData, fields.user_data, "UserData");
  PutField(tmc.QMgrName, fields.qmgr_name, "QMgrName");
  // The result is the raw structure, exactly MQTMC2_LENGTH_2 bytes of blank-padded text.
  return std::string(reinterpret_cast<const char*>(&tmc), sizeof tmc);
}

}  // namespace qmlite
