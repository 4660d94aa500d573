// The word splitter: one pass with a quoting state.
#include "startup/shell_words.h"

namespace vantrel {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

ShellWords SplitShellWords(const std::string& text) {
  enum class State { kPlain, kSingle, kDouble };
  ShellWords result;
  State state = State::kPlain;
  std::string word;
  bool in_word = false;  // a word has begun, perhaps an empty one made by ''
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (state) {
      case State::kPlain:
        if (IsSeparator(c)) {
          // A separator ends a word only when one has begun, so a run of blanks yields nothing,
          // while '' still counts as a word: "a  ''" gives "a" and "".
          if (in_word) result.words.push_back(word);
          word.clear();
          in_word = false;
        } else if (c == '\'') {
          state = State::kSingle;
          in_word = true;
        } else if (c == '"') {
          state = State::kDouble;
          in_word = true;
        } else if (c == '\\') {
          // A backslash with nothing after it is an error, and any words gathered so far are
          // dropped.
          if (i + 1 == text.size()) return {{}, "a lone backslash at the end"};
          word += text[++i];
          in_word = true;
        } else {
          word += c;
          in_word = true;
        }
        break;
      case State::kSingle:
        if (c == '\'') {
          state = State::kPlain;
        } else {
          word += c;
        }
        break;
      case State::kDouble:
        if (c == '"') {
          state = State::kPlain;
        } else if (c == '\\' && i + 1 < text.size() &&
                   (text[i + 1] == '"' || text[i + 1] == '\\')) {
          word += text[++i];
        } else {
          // Inside double quotes a backslash before any other character stays as it is, so "a\b"
          // keeps both characters.
          word += c;
        }
        break;
    }
  }
  // An open quote at the end is an error, and the words already split are discarded.
  if (state == State::kSingle) return {{}, "an unclosed single quote"};
  if (state == State::kDouble) return {{}, "an unclosed double quote"};
  // The last word has no separator after it, so it is added here.
  if (in_word) result.words.push_back(word);
  return result;
}

}  // namespace vantrel
