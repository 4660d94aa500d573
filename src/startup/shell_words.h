// Splits text into words by POSIX shell quoting (single and double quotes, backslash), with
// no expansion and no comments: how the trigger message's user data and trigger data
// become a command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct ShellWords {
  std::vector<std::string> words;
  // Set when the text cannot be split: "an unclosed single quote", "an unclosed double
  // quote" or "a lone backslash at the end"; `words` is then empty.
  std::optional<std::string> error;
};

// Blanks, tabs, carriage returns and line feeds outside quotes separate words (runs count
// once; no empty words from them); every other character, NUL included, is ordinary.
// Inside single quotes all is literal; inside double quotes a backslash escapes only '"'
// and '\'; outside quotes a backslash makes the next character literal and is dropped.
// Touching pieces form one word, and an empty pair of quotes is an empty word.
ShellWords SplitShellWords(const std::string& text);

}  // namespace vantrel
