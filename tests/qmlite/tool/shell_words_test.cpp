// The word splitter of `qmlite trigger`: POSIX quoting without expansion.
#include "shell_words.h"

#include <gtest/gtest.h>

namespace qmlite {
namespace {

struct WordsCase {
  std::string input;
  std::vector<std::string> expected;
};

// Only blank, tab, CR and LF separate words. Outside quotes a backslash is dropped and keeps the
// next character, so an unquoted Windows path loses its backslashes. Inside double quotes a
// backslash escapes only '"' and '\'. '$', backquotes, operators and '#' stay plain text.
TEST(ShellWords, SplitsByShellQuoting) {
  const WordsCase cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"a b", {"a", "b"}},
      {"  a \t\n b  ", {"a", "b"}},
      {"a\vb\fc", {"a\vb\fc"}},  // only blank, tab, CR and LF separate
      {"'a b' c", {"a b", "c"}},
      {"'a \\\" $x `y`'", {"a \\\" $x `y`"}},
      {"\"a \\\" \\\\ \\n $x\"", {"a \" \\ \\n $x"}},
      {"a\\ b", {"a b"}},
      {"C:\\logs\\a.log", {"C:logsa.log"}},
      {"'C:\\logs\\a.log'", {"C:\\logs\\a.log"}},
      {"a'b'\"c\"d", {"abcd"}},
      {"'' \"\"", {"", ""}},
      {"x '' y", {"x", "", "y"}},
      {"$(touch /tmp/pwned) ; rm -rf x | y && z",
       {"$(touch", "/tmp/pwned)", ";", "rm", "-rf", "x", "|", "y", "&&", "z"}},
      {"#no comment", {"#no", "comment"}},
      {"\\'", {"'"}},
  };
  for (const WordsCase& c : cases) {
    // Labels a failing expectation with its input, since the table has no case names.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(SplitShellWords(c.input), c.expected);
  }
}

TEST(ShellWords, RefusesUnfinishedQuoting) {
  // Each input ends inside quoting: an open single or double quote, or a trailing lone backslash.
  // In the last one the closing '"' is escaped, so the double quote never closes.
  for (const std::string input : {"'abc", "a \"b", "abc\\", "\"a\\\""}) {
    SCOPED_TRACE(input);
    EXPECT_THROW(SplitShellWords(input), ShellWordsError);
  }
}

}  // namespace
}  // namespace qmlite
