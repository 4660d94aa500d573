// Fixed-width MQI character fields: reading them (a NUL or trailing blanks end the
// significant part) and writing them blank padded, as the queue manager returns them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace qmlite {

inline std::string FieldText(const char* field, std::size_t width) {
  if (!field) return "";
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

// Copies `text` into the field, cut to `width` and padded with blanks.
inline void SetField(char* field, std::size_t width, const std::string& text) {
  std::size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', width - n);
}

inline bool AllZero(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace qmlite
