// Inputs from the fuzz runs of the option parser and the trigger-word splitter, kept as
// cases: odd words and quoting that must parse, or fail, exactly as argparse and shlex
// would take them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "startup/options.h"
#include "startup/shell_words.h"

namespace vantrel {
namespace {

std::string Label(const std::vector<std::string>& words) {
  std::string label;
  for (const std::string& w : words) label += "[" + w + "]";
  return label;
}

struct ErrorCase {
  std::vector<std::string> words;
  std::string error;
};

TEST(FuzzFindings, OptionWordsRefused) {
  const std::vector<ErrorCase> cases = {
      {{"-bx"}, "argument -b: ignored explicit argument 'x'"},
      {{"-b-"}, "argument -b: ignored explicit argument '-'"},
      // Flags grouped up to an '=': the text after it is what is reported.
      {{"-bbb=x"}, "argument -b: ignored explicit argument 'x'"},
      {{"-w"}, "argument -w: expected one argument"},
      {{"-U"}, "argument -U: expected one argument"},
      // "-x" looks like an option, so -P is left without its value.
      {{"-Ux", "-P", "-x"}, "argument -P: expected one argument"},
      {{"-u", "-"}, "argument -u: expected one argument"},  // a lone hyphen is no value
      {{"-w", "1__0"}, "argument -w: invalid int value: '1__0'"},
      {{"-w", "1_"}, "argument -w: invalid int value: '1_'"},
      {{"-w", "_1"}, "argument -w: invalid int value: '_1'"},
      {{"x", "y"}, "unrecognized arguments: y"},
      {{"-p", "--p"}, "unrecognized arguments: --p"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(Label(c.words));
    const ParseResult r = ParseOptions(c.words);
    EXPECT_EQ(r.status, ParseStatus::kError);
    EXPECT_EQ(r.error, c.error);
  }
}

struct IntegerCase {
  std::string text;
  std::int64_t value;
};

TEST(FuzzFindings, IntegerValuesTaken) {
  const std::vector<IntegerCase> cases = {
      {" 1_0 ", 10},
      {"0_0", 0},
      {"+0", 0},
      {"\t7\n", 7},
      {"-5", -5},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      // Beyond 64 bits: taken, saturated.
      {"9223372036854775808", INT64_MAX},
      {"99999999999999999999", INT64_MAX},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    const ParseResult r = ParseOptions({"-w", c.text, "-c", c.text});
    ASSERT_EQ(r.status, ParseStatus::kOk) << r.error;
    EXPECT_EQ(r.options.wait.value, c.value);
    EXPECT_EQ(r.options.cmitmsgs.value, c.value);
  }
}

TEST(FuzzFindings, OddValuesTaken) {
  ParseResult r = ParseOptions({"-P="});
  ASSERT_EQ(r.status, ParseStatus::kOk) << r.error;
  EXPECT_EQ(r.options.password, std::optional<std::string>(""));
  ASSERT_EQ(r.password_spans.size(), 1u);
  EXPECT_EQ(r.password_spans[0].word, 0u);
  EXPECT_EQ(r.password_spans[0].offset, 3u);

  r = ParseOptions({"-bvp", "-P=abc"});
  ASSERT_EQ(r.status, ParseStatus::kOk) << r.error;
  EXPECT_TRUE(r.options.bulk && r.options.printmsg);
  EXPECT_EQ(r.options.loglevel, LogLevel::kInfo);
  EXPECT_EQ(r.options.password, std::optional<std::string>("abc"));
  ASSERT_EQ(r.password_spans.size(), 1u);
  EXPECT_EQ(r.password_spans[0].word, 1u);
  EXPECT_EQ(r.password_spans[0].offset, 3u);

  r = ParseOptions({"-m", "-my log"});  // a hyphen word with a blank is a value
  ASSERT_EQ(r.status, ParseStatus::kOk) << r.error;
  EXPECT_EQ(r.options.qmname, std::optional<std::string>("-my log"));
  r = ParseOptions({"-my log"});
  ASSERT_EQ(r.status, ParseStatus::kOk) << r.error;
  EXPECT_EQ(r.options.qmname, std::optional<std::string>("y log"));
  r = ParseOptions({"--", "-b"});
  ASSERT_EQ(r.status, ParseStatus::kOk) << r.error;
  EXPECT_FALSE(r.options.bulk);
  EXPECT_EQ(r.options.tmc, std::optional<std::string>("-b"));
  // -h ends parsing where it stands, even after a value-less "-P=".
  EXPECT_EQ(ParseOptions({"-P", "pw", "-P=", "-h"}).status, ParseStatus::kHelp);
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
      {"''\"\"", {""}, ""},
      {"a''b", {"ab"}, ""},
      {"a\\ b", {"a b"}, ""},
      {"\"a\\b\"", {"a\\b"}, ""},
      {"'a\\'", {"a\\"}, ""},
      {"\"\\\\\"", {"\\"}, ""},
      {"\"'\"'\"'", {"'\""}, ""},
      {"a\tb\r\nc", {"a", "b", "c"}, ""},
      // As Python's shlex: a backslash before a line feed keeps the line feed.
      {"a\\\nb", {"a\nb"}, ""},
      {std::string("x\0y", 3), {std::string("x\0y", 3)}, ""},
      {"-u 'http://h/a b' -P \"p\\\\w\"", {"-u", "http://h/a b", "-P", "p\\w"}, ""},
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
