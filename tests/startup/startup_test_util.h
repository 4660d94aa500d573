// Helpers shared by the start-up tests: an MQTMC2 in character form built field by field.
#pragma once

#include <string>

namespace vantrel::test {

struct Tmc2Fields {
  std::string QName;
  std::string ProcessName;
  std::string TriggerData;
  std::string UserData;
  std::string QMgrName;
};

// A 732-character MQTMC2: "TMC ", "   2", each field blank-padded at its offset.
inline std::string BuildTmc2(const Tmc2Fields& f) {
  std::string tmc(732, ' ');
  auto put = [&tmc](std::size_t offset, std::size_t width, const std::string& value) {
    tmc.replace(offset, value.size() < width ? value.size() : width, value.substr(0, width));
  };
  put(0, 4, "TMC ");
  put(4, 4, "   2");
  put(8, 48, f.QName);
  put(56, 48, f.ProcessName);
  put(104, 64, f.TriggerData);
  put(168, 4, "    ");
  put(556, 128, f.UserData);
  put(684, 48, f.QMgrName);
  return tmc;
}

}  // namespace vantrel::test
