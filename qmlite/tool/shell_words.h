// Splits text into words by POSIX shell quoting, with no expansion of any kind.
// The trigger command uses it for a process's APPLICID and ENVRDATA, so that what runs
// is decided by those words alone and never by a shell.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace qmlite {

class ShellWordsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Blanks, tabs, carriage returns and line feeds outside quotes separate words (runs count
// once, no empty words at the ends). Single quotes keep every character literally; inside
// double quotes only \" and \\ are escapes; outside quotes a backslash makes the next
// character literal. Touching pieces form one word and '' or "" is an empty word.
// Throws ShellWordsError for an unclosed quote or a trailing lone backslash.
std::vector<std::string> SplitShellWords(const std::string& text);

}  // namespace qmlite
