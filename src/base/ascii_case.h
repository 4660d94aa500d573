// Comparison of ASCII texts without regard to case, for the names of protocols (URL
// schemes, HTTP header names), which are case-insensitive whatever the locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel {

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace vantrel
