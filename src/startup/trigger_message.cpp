// The MQTMC2 reader: checks, then slices the fields at their offsets.
#include "startup/trigger_message.h"

#include <cstdio>

namespace vantrel {
namespace {

bool IsWhiteSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= 0x1F);
}

}  // namespace

std::string TrimWhiteSpace(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsWhiteSpace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsWhiteSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

TriggerReading ReadTriggerMessage(const std::string& tmc) {
  TriggerReading reading;
  for (std::size_t i = 0; i < tmc.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(tmc[i]);
    if (c > 0x7F) {
      char text[120];
      std::snprintf(text, sizeof text,
                    "trigger message holds a character that is not ASCII (byte 0x%02X at "
                    "offset %zu)",
                    static_cast<unsigned>(c), i);
      reading.error = text;
      return reading;
    }
  }
  if (tmc.size() < kTmc2Length) {
    reading.error = "trigger message is " + std::to_string(tmc.size()) +
                    " characters long; an MQTMC2 has " + std::to_string(kTmc2Length);
    return reading;
  }
  TriggerMessage message;
  message.QMName = TrimWhiteSpace(tmc.substr(kTmc2QMgrNameOffset, kTmc2QMgrNameLength));
  message.QName = TrimWhiteSpace(tmc.substr(kTmc2QNameOffset, kTmc2QNameLength));
  message.Parms = tmc.substr(kTmc2UserDataOffset, kTmc2UserDataLength) + " " +
                  tmc.substr(kTmc2TriggerDataOffset, kTmc2TriggerDataLength);
  reading.message = message;
  return reading;
}

}  // namespace vantrel
