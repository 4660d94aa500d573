// libFuzzer target for the trigger message reader, the word splitter and the parse of the
// trigger words, as start-up chains them. Short inputs are laid into the user data and
// trigger data of a blank MQTMC2 so the fuzzer reaches the splitter at once; inputs of an
// MQTMC2's length or more are read as they are. Split words, quoted again for a shell and
// split once more, must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/white_space.h"
#include "startup/options.h"
#include "startup/shell_words.h"
#include "startup/trigger_message.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: [%s]\n", what, detail.c_str());
  std::abort();
}

// The words as a POSIX shell command line that names them literally.
std::string Requote(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (char c : word) {
      if (c == '\'') {
        line += "'\\''";
      } else {
        line += c;
      }
    }
    line += '\'';
  }
  return line;
}

void CheckSplit(const std::string& text) {
  const vantrel::ShellWords split = vantrel::SplitShellWords(text);
  if (split.error) {
    if (!split.words.empty()) Fail("words beside an error", text);
    return;
  }
  const std::string line = Requote(split.words);
  const vantrel::ShellWords again = vantrel::SplitShellWords(line);
  if (again.error || again.words != split.words) Fail("words change when quoted again", line);
  (void)vantrel::ParseOptions(split.words);
}

std::string BlankTmc2(const std::string& data) {
  std::string tmc(vantrel::kTmc2Length, ' ');
  tmc.replace(0, 4, "TMC ");
  tmc.replace(4, 4, "   2");
  const std::string user = data.substr(0, vantrel::kTmc2UserDataLength);
  tmc.replace(vantrel::kTmc2UserDataOffset, user.size(), user);
  if (data.size() > user.size()) {
    const std::string trigger = data.substr(user.size(), vantrel::kTmc2TriggerDataLength);
    tmc.replace(vantrel::kTmc2TriggerDataOffset, trigger.size(), trigger);
  }
  return tmc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckSplit(input);

  const std::string tmc = size >= vantrel::kTmc2Length ? input : BlankTmc2(input);
  const vantrel::TriggerReading reading = vantrel::ReadTriggerMessage(tmc);
  if (!reading.message) {
    if (reading.error.empty()) Fail("refused without a reason", tmc);
    return 0;
  }
  const vantrel::TriggerMessage& m = reading.message.value();
  if (vantrel::TrimWhiteSpace(m.QMName) != m.QMName ||
      vantrel::TrimWhiteSpace(m.QName) != m.QName) {
    Fail("names not trimmed", m.QMName + "|" + m.QName);
  }
  if (m.QMName.size() > vantrel::kTmc2QMgrNameLength ||
      m.QName.size() > vantrel::kTmc2QNameLength) {
    Fail("name longer than its field", m.QMName + "|" + m.QName);
  }
  if (m.Parms.size() != vantrel::kTmc2UserDataLength + 1 + vantrel::kTmc2TriggerDataLength) {
    Fail("user data and trigger data of the wrong length", m.Parms);
  }
  CheckSplit(m.Parms);
  return 0;
}
