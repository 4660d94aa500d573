// The JSON check: decides whether a message body is ASCII JSON text and decodes it.
// Two outcomes are regular (a decoded value, or "not valid JSON" with the fault and
// where it lies); a body that is not ASCII, or that the reader cannot take (nested too
// deeply, too large), throws JsonReaderError for the get loop's catch-all instead.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "delivery/json_structure.h"
#include "delivery/json_value.h"

namespace vantrel {

// A body the reader refuses without judging it invalid JSON.
class JsonReaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where and why a text is not valid JSON. `line` and `column` count from 1 (only line
// feeds start lines), `offset` counts characters of the whole text from 0.
struct JsonFault {
  std::string what;
  std::size_t line = 0;
  std::size_t column = 0;
  std::size_t offset = 0;

  // "Expecting ',' delimiter: line 1 column 9 (char 8)".
  std::string Description() const;
};

struct JsonCheckResult {
  bool valid = false;
  JsonDocument document;  // when valid; refers to the checked text
  JsonFault fault;        // when not valid
};

// Checks `message` as one JSON value with optional blank, tab, line feed or carriage
// return around it; NaN, Infinity and -Infinity are taken as numbers. The result's
// document holds slices of `message`, which must outlive it.
// Throws JsonReaderError for a byte above 127 (before anything else is looked at), for
// nesting deeper than kJsonMaxDepth, and for a body of 4 GiB or more.
JsonCheckResult CheckJson(std::string_view message);
// A temporary string is refused: the document would refer to text that is gone.
template <typename T, std::enable_if_t<std::is_same_v<T, std::string>, int> = 0>
JsonCheckResult CheckJson(T&& message) = delete;

namespace json_detail {

// CheckJson with the index made at `level`, or with the byte reader alone at kNone: the
// same outcome at every level, which the tests check.
JsonCheckResult CheckJsonAt(std::string_view message, SimdLevel level);

}  // namespace json_detail

}  // namespace vantrel
