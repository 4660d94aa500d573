// MQTMC2 construction: fixed-width character fields, blank padded.
#include "trigger_message.h"

namespace qmlite {
namespace {

void PutField(std::string& out, TriggerField field, const std::string& value,
              const char* field_name) {
  if (value.size() > field.width) {
    throw TriggerMessageError(std::string("trigger message field ") + field_name + " is " +
                              std::to_string(value.size()) + " characters long, more than " +
                              std::to_string(field.width));
  }
  if (value.find('\0') != std::string::npos) {
    throw TriggerMessageError(std::string("trigger message field ") + field_name +
                              " holds a NUL character");
  }
  out.replace(field.offset, value.size(), value);
}

}  // namespace

std::string BuildTriggerMessage(const TriggerMessageFields& fields) {
  std::string out(kTriggerMessageLength, ' ');
  PutField(out, kTmcStrucId, "TMC ", "StrucId");
  PutField(out, kTmcVersion, "   2", "Version");
  PutField(out, kTmcQName, fields.qname, "QName");
  PutField(out, kTmcProcessName, fields.process_name, "ProcessName");
  PutField(out, kTmcTriggerData, fields.trigger_data, "TriggerData");
  const std::string appl_type = std::to_string(fields.appl_type);
  if (appl_type.size() <= kTmcApplType.width) {
    PutField(out, kTmcApplType, std::string(kTmcApplType.width - appl_type.size(), ' ') + appl_type,
             "ApplType");
  }
  PutField(out, kTmcApplId, fields.appl_id, "ApplId");
  PutField(out, kTmcEnvData, fields.env_data, "EnvData");
  PutField(out, kTmcUserData, fields.user_data, "UserData");
  PutField(out, kTmcQMgrName, fields.qmgr_name, "QMgrName");
  return out;
}

}  // namespace qmlite
