// libFuzzer target for the option parser: the input, cut at NUL bytes, is the argument
// list. Parsing must end in one of its three statuses without crashing; an error has a
// message, a taken -P value is found where its span says, and every value a -w, -c or -C
// took writes back as the same number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "startup/help.h"
#include "startup/options.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

std::vector<std::string> Words(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (size == 0) words.clear();
  return words;
}

// A number's text reads back as the same number, saturated value included.
bool ReadsBack(const vantrel::WholeNumber& number) {
  const std::optional<vantrel::WholeNumber> again = vantrel::ParseInteger(number.Text());
  return again && again->value == number.value && again->beyond == number.beyond;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> words = Words(data, size);
  const vantrel::ParseResult parsed = vantrel::ParseOptions(words);

  switch (parsed.status) {
    case vantrel::ParseStatus::kError:
      if (parsed.error.empty()) Fail("error without a message", std::to_string(words.size()));
      // What start-up prints for it must be buildable too.
      (void)vantrel::FormatUsage("vantrel", 80);
      break;
    case vantrel::ParseStatus::kHelp:
      (void)vantrel::FormatHelp("vantrel", 80);
      break;
    case vantrel::ParseStatus::kOk: {
      const vantrel::RunOptions& o = parsed.options;
      if (o.password) {
        if (parsed.password_spans.empty()) Fail("-P taken without a span", *o.password);
        const vantrel::ValueSpan& last = parsed.password_spans.back();
        if (last.word >= words.size() || last.offset > words[last.word].size()) {
          Fail("password span outside the words", *o.password);
        }
        if (words[last.word].substr(last.offset) != *o.password) {
          Fail("password span does not hold the password", words[last.word]);
        }
      }
      for (const vantrel::WholeNumber* number : {&o.wait, &o.cmitmsgs, &o.cmitbytes}) {
        if (!ReadsBack(*number)) Fail("integer does not read back", number->Text());
      }
      break;
    }
  }
  for (const vantrel::ValueSpan& span : parsed.password_spans) {
    if (span.word >= words.size()) Fail("password span past the last word", "");
  }

  // The integer syntax on its own.
  for (const std::string& word : words) {
    const std::optional<vantrel::WholeNumber> number = vantrel::ParseInteger(word);
    if (number && !ReadsBack(*number)) Fail("ParseInteger round trip", word);
  }
  return 0;
}
