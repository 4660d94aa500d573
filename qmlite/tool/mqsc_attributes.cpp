// MQSC attribute keywords of QLOCAL and PROCESS: value checks and conversion.
#include "mqsc_attributes.h"

#include <algorithm>
#include <cctype>

namespace qmlite {
namespace {

constexpr std::int32_t kMaxCount = 999999999;
constexpr std::int32_t kMaxMsgLength = 104857600;  // 100 MB, the largest MQ message

const std::string& NeedValue(const MqscAttribute& attr) {
  if (!attr.value) {
    throw MqscError(attr.keyword + " needs a value, as in " + attr.keyword + "(...)");
  }
  return *attr.value;
}

void NeedNoValue(const MqscAttribute& attr) {
  if (attr.value) throw MqscError(attr.keyword + " takes no value");
}

std::string Text(const MqscAttribute& attr, std::size_t max_length) {
  const std::string& value = NeedValue(attr);
  if (value.size() > max_length) {
    throw MqscError("the value of " + attr.keyword + " is " + std::to_string(value.size()) +
                    " characters long; at most " + std::to_string(max_length) + " are allowed");
  }
  return value;
}

std::string Name(const MqscAttribute& attr) {
  std::string value = Text(attr, kMaxObjectNameLength);
  if (!value.empty() && !IsValidObjectName(value)) {
    throw MqscError("the value of " + attr.keyword + " is not a valid object name: '" + value +
                    "'");
  }
  return value;
}

std::int32_t Number(const MqscAttribute& attr, std::int32_t low, std::int32_t high) {
  const std::string& value = NeedValue(attr);
  const bool digits =
      !value.empty() && value.size() <= 10 && std::all_of(value.begin(), value.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      });
  const long long number = digits ? std::stoll(value) : -1;
  if (!digits || number < low || number > high) {
    throw MqscError("the value of " + attr.keyword + " must be a whole number from " +
                    std::to_string(low) + " to " + std::to_string(high) + ", not '" + value + "'");
  }
  return static_cast<std::int32_t>(number);
}

bool Enabled(const MqscAttribute& attr) {
  const std::string& value = NeedValue(attr);
  if (value == "ENABLED") return true;
  if (value == "DISABLED") return false;
  throw MqscError(attr.keyword + " must be ENABLED or DISABLED, not '" + value + "'");
}

std::int32_t TrigType(const MqscAttribute& attr) {
  const std::string& value = NeedValue(attr);
  for (std::int32_t type : {MQTT_NONE, MQTT_FIRST, MQTT_EVERY, MQTT_DEPTH}) {
    if (value == TrigTypeName(type)) return type;
  }
  throw MqscError("TRIGTYPE must be NONE, FIRST, EVERY or DEPTH, not '" + value + "'");
}

std::int32_t ApplType(const MqscAttribute& attr) {
  const std::string& value = NeedValue(attr);
  if (value == "UNIX") return MQAT_UNIX;
  if (value == "WINDOWSNT") return MQAT_WINDOWS_NT;
  if (value == "DEF") return MQAT_DEFAULT;
  if (!value.empty() && std::isdigit(static_cast<unsigned char>(value[0]))) {
    return Number(attr, 0, kMaxCount);
  }
  throw MqscError("APPLTYPE must be UNIX, WINDOWSNT, DEF or a number, not '" + value + "'");
}

// DEFINE's REPLACE/NOREPLACE; false when `attr` is not one of them.
bool TakeReplace(const MqscCommand& command, const MqscAttribute& attr, MqscOptions& options) {
  if (attr.keyword != "REPLACE" && attr.keyword != "NOREPLACE") return false;
  if (command.verb != MqscVerb::kDefine) {
    throw MqscError(attr.keyword + " belongs to DEFINE only");
  }
  NeedNoValue(attr);
  options.replace = attr.keyword == "REPLACE";
  return true;
}

void CheckBothGiven(const MqscCommand& command, const char* a, const char* b) {
  auto has = [&](const char* k) {
    return std::any_of(command.attributes.begin(), command.attributes.end(),
                       [&](const MqscAttribute& attr) { return attr.keyword == k; });
  };
  if (has(a) && has(b)) throw MqscError(std::string(a) + " and " + b + " cannot be given together");
}

}  // namespace

std::string TrigTypeName(std::int32_t trigtype) {
  switch (trigtype) {
    case MQTT_NONE:
      return "NONE";
    case MQTT_FIRST:
      return "FIRST";
    case MQTT_EVERY:
      return "EVERY";
    case MQTT_DEPTH:
      return "DEPTH";
    default:
      return std::to_string(trigtype);
  }
}

std::string ApplTypeName(std::int32_t appltype) {
  switch (appltype) {
    case MQAT_UNIX:
      return "UNIX";
    case MQAT_WINDOWS_NT:
      return "WINDOWSNT";
    default:
      return std::to_string(appltype);
  }
}

MqscOptions ApplyQueueAttributes(const MqscCommand& command, QueueAttributes& attrs) {
  CheckBothGiven(command, "TRIGGER", "NOTRIGGER");
  CheckBothGiven(command, "REPLACE", "NOREPLACE");
  QueueAttributes result = attrs;
  MqscOptions options;
  for (const MqscAttribute& attr : command.attributes) {
    const std::string& k = attr.keyword;
    if (TakeReplace(command, attr, options)) continue;
    if (k == "DESCR") {
      result.descr = Text(attr, kMaxDescrLength);
    } else if (k == "BOQNAME") {
      result.boqname = Name(attr);
    } else if (k == "BOTHRESH") {
      result.bothresh = Number(attr, 0, kMaxCount);
    } else if (k == "TRIGGER" || k == "NOTRIGGER") {
      NeedNoValue(attr);
      result.trigger = k == "TRIGGER";
    } else if (k == "TRIGTYPE") {
      result.trigtype = TrigType(attr);
    } else if (k == "TRIGDPTH") {
      result.trigdpth = Number(attr, 1, kMaxCount);
    } else if (k == "TRIGDATA") {
      result.trigdata = Text(attr, kMaxTrigDataLength);
    } else if (k == "TRIGMPRI") {
      // qmlite counts every message for triggering, which is what TRIGMPRI(0) asks for.
      if (Number(attr, 0, 9) != 0) throw MqscError("qmlite supports only TRIGMPRI(0)");
    } else if (k == "INITQ") {
      result.initq = Name(attr);
    } else if (k == "PROCESS") {
      result.process = Name(attr);
    } else if (k == "GET") {
      result.get_enabled = Enabled(attr);
    } else if (k == "PUT") {
      result.put_enabled = Enabled(attr);
    } else if (k == "MAXDEPTH") {
      result.maxdepth = Number(attr, 0, kMaxCount);
    } else if (k == "MAXMSGL") {
      result.maxmsgl = Number(attr, 0, kMaxMsgLength);
    } else {
      throw MqscError("unknown attribute " + k + " for QLOCAL");
    }
  }
  attrs = result;
  return options;
}

MqscOptions ApplyProcessAttributes(const MqscCommand& command, ProcessAttributes& attrs) {
  CheckBothGiven(command, "REPLACE", "NOREPLACE");
  ProcessAttributes result = attrs;
  MqscOptions options;
  for (const MqscAttribute& attr : command.attributes) {
    const std::string& k = attr.keyword;
    if (TakeReplace(command, attr, options)) continue;
    if (k == "DESCR") {
      result.descr = Text(attr, kMaxDescrLength);
    } else if (k == "APPLICID") {
      result.applicid = Text(attr, kMaxApplIdLength);
    } else if (k == "USERDATA") {
      result.userdata = Text(attr, kMaxUserDataLength);
    } else if (k == "ENVRDATA") {
      result.envrdata = Text(attr, kMaxEnvrDataLength);
    } else if (k == "APPLTYPE") {
      result.appltype = ApplType(attr);
    } else {
      throw MqscError("unknown attribute " + k + " for PROCESS");
    }
  }
  attrs = result;
  return options;
}

void RequireNoAttributes(const MqscCommand& command) {
  if (!command.attributes.empty()) {
    throw MqscError(std::string(VerbName(command.verb)) + " " + ObjectName(command.object) +
                    " takes no attributes, but " + command.attributes.front().keyword +
                    " was given");
  }
}

DisplaySelection ParseDisplaySelection(const MqscCommand& command) {
  DisplaySelection selection;
  for (const MqscAttribute& attr : command.attributes) {
    NeedNoValue(attr);
    if (attr.keyword == "ALL") {
      selection.all = true;
    } else {
      selection.keywords.push_back(attr.keyword);
    }
  }
  return selection;
}

}  // namespace qmlite
