// Inputs from the fuzz runs of the option parser and the trigger-word splitter, kept as
// cases: odd words and quoting that must parse, or fail, exactly as described.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/options.h"
#include "startup/shell_words.h"
#include "startup/trigger_message.h"

namespace vantrel {
namespace {

struct ParseCase {
  std::vector<std::string> words;
  ParseStatus status;
  std::string error;  // with kError
};

TEST(FuzzFindings, OptionWords) {
  const std::vector<ParseCase> cases = {
      {{"-bx"}, ParseStatus::kError, "argument -b: ignored explicit argument 'x'"},
      {{"-w"}, ParseStatus::kError, "argument -w: expected one argument"},
      {{"-w", "1__0"}, ParseStatus::kError, "argument -w: invalid int value: '1__0'"},
      {{"-c", "99999999999999999999"}, ParseStatus::kError,
       "argument -c: invalid int value: '99999999999999999999'"},
  };
  for (const ParseCase& c : cases) {
    std::string label;
    for (const std::string& w : c.words) label += "[" + w + "]";
    SCOPED_TRACE(label);
    const ParseResult r = ParseOptions(c.words);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
  }
}

struct SplitCase {
  std::string text;
  std::vector<std::string> words;
  std::string error;  // empty when the text splits
};

TEST(FuzzFindings, TriggerWords) {
  const std::vector<SplitCase> cases = {
      {"a\\", {}, "a lone backslash at the end"},
      {"'", {}, "an unclosed single quote"},
      {"\"\\\"", {}, "an unclosed double quote"},
      {"''", {""}, ""},
      {"a''b", {"ab"}, ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    const ShellWords r = SplitShellWords(c.text);
    EXPECT_EQ(r.words, c.words);
    EXPECT_EQ(r.error.value_or(""), c.error);
  }
}

}  // namespace
}  // namespace vantrel
