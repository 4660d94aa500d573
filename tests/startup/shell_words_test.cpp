// The word splitter for trigger words: separators, quotes, backslashes, empty words and
// the faults it reports.
#include "startup/shell_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

using Words = std::vector<std::string>;

TEST(ShellWordsTest, Splits) {
  struct Row {
    std::string text;
    Words expected;
  };
  const std::vector<Row> rows = {
      {"", {}},
      {"   \t\r\n ", {}},
      {"-v -u http://h", {"-v", "-u", "http://h"}},
      {"  a  \t b\r\nc  ", {"a", "b", "c"}},
      // Vertical tab, form feed and NUL do not separate.
      {"a\vb\fc", {"a\vb\fc"}},
      {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
      // Single quotes: everything literal.
      {"'a b' 'c\\d' '\"'", {"a b", "c\\d", "\""}},
      // Double quotes: backslash escapes only '"' and '\'.
      {"\"a \\\"b\\\" \\\\ \\n $x\"", {"a \"b\" \\ \\n $x"}},
      {"\"it's\"", {"it's"}},
      // Outside quotes a backslash makes the next character literal and is dropped.
      {"C:\\logs\\a.log", {"C:logsa.log"}},
      {"'C:\\logs\\a.log'", {"C:\\logs\\a.log"}},
      {"a\\ b", {"a b"}},
      {"a\\'b", {"a'b"}},
      {"\\\\", {"\\"}},
      {"a\\\nb", {"a\nb"}},
      // Touching pieces form one word; empty quotes make an empty word.
      {"a'b'\"c\"d", {"abcd"}},
      {"''", {""}},
      {"\"\"", {""}},
      {"a '' b", {"a", "", "b"}},
      {"a'' b", {"a", "b"}},
      // No comments, no expansion.
      {"# $HOME ~ * `x`", {"#", "$HOME", "~", "*", "`x`"}},
      {"-l '-my log'", {"-l", "-my log"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ShellWords split = SplitShellWords(row.text);
    EXPECT_FALSE(split.error) << *split.error;
    EXPECT_EQ(split.words, row.expected);
  }
}

TEST(ShellWordsTest, Faults) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"-u 'http://h", "an unclosed single quote"},  {"'", "an unclosed single quote"},
      {"-u \"http://h", "an unclosed double quote"}, {"\"a\\\"", "an unclosed double quote"},
      {"\"a\\", "an unclosed double quote"},         {"-v \\", "a lone backslash at the end"},
      {"'a'\\", "a lone backslash at the end"},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    ShellWords split = SplitShellWords(text);
    ASSERT_TRUE(split.error);
    EXPECT_EQ(*split.error, expected);
    EXPECT_TRUE(split.words.empty());
  }
}

}  // namespace
}  // namespace vantrel
