// The MQTMC2 reader: checks, then slices the fields at their offsets.
#include "startup/trigger_message.h"

#include <cstdio>

#include "base/white_space.h"

namespace vantrel {

TriggerReading ReadTriggerMessage(const std::string& tmc) {
  TriggerReading reading;
  // Bytes are checked before the length, so a short message with a byte above 0x7F reports the
  // first such byte and its offset.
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
  // Only a short message is refused; any characters beyond the structure's length are never read.
  if (tmc.size() < kTmc2Length) {
    reading.error = "trigger message is " + std::to_string(tmc.size()) +
                    " characters long; an MQTMC2 has " + std::to_string(kTmc2Length);
    return reading;
  }
  TriggerMessage message;
  // The names are trimmed of white space, while the user data and trigger data keep their padding.
  message.QMName = TrimWhiteSpace(tmc.substr(kTmc2QMgrNameOffset, kTmc2QMgrNameLength));
  message.QName = TrimWhiteSpace(tmc.substr(kTmc2QNameOffset, kTmc2QNameLength));
  // The blank between the two fields and their trailing blanks all act as separators when the
  // result is split into words.
  message.Parms = tmc.substr(kTmc2UserDataOffset, kTmc2UserDataLength) + " " +
                  tmc.substr(kTmc2TriggerDataOffset, kTmc2TriggerDataLength);
  reading.message = message;
  return reading;
}

}  // namespace vantrel
