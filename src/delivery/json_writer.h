// The JSON writer: serialises decoded values by the program's one set of rules, so
// every body it posts is ASCII: ", " and ": " as the only white space, escapes for
// everything outside 0x20..0x7E, integers exact, doubles as their shortest round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "delivery/json_value.h"

namespace vantrel {

// A walk over the tape of one value that a writer can leave and take up again, so that
// a large value can be written in pieces of a bounded size.
class JsonWalk {
 public:
  explicit JsonWalk(const JsonValue& value);

 private:
  friend class JsonWriter;
  // Where a repeated name's newest value ends, and where the walk goes on from there.
  struct Return {
    std::uint32_t at;
    std::uint32_t next;
  };
  const JsonDocument* doc_;
  std::uint32_t at_;
  std::uint32_t stop_;
  std::vector<Return> returns_;
  bool separate_ = false;  // the next item follows another in its container
};

// Appends to one string; several values and raw texts can go into the same output
// (the bulk body does). While the writer lives, `out` belongs to it: it grows `out` in
// chunks and writes straight into it; Finish() (or the destructor) trims `out` to the
// text written.
class JsonWriter {
 public:
  // `size_hint`: the expected number of characters to be appended.
  explicit JsonWriter(std::string& out, std::size_t size_hint = 0);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  ~JsonWriter() { Finish(); }

  void Write(const JsonValue& value);
  // Goes on with `walk` until it is done (true) or `out` holds at least `limit`
  // characters (false); a value that is neither a container nor a name is never split.
  bool Write(JsonWalk& walk, std::size_t limit);
  void Raw(std::string_view text);
  void Finish();
  // The length of `out` so far, the text written included.
  std::size_t size() const { return static_cast<std::size_t>(pos_ - out_.data()); }

 private:
  char* Ensure(std::size_t n) {
    if (static_cast<std::size_t>(end_ - pos_) < n) Grow(n);
    return pos_;
  }
  void Grow(std::size_t n);
  void Put(char c) {
    *Ensure(1) = c;
    ++pos_;
  }
  void PutPair(char a, char b) {
    char* p = Ensure(2);
    p[0] = a;
    p[1] = b;
    pos_ = p + 2;
  }
  // A value that is neither a container nor a name: null, true, false, number, string.
  void WriteScalar(const json_detail::Node& node, const JsonDocument& doc);
  void WriteString(const json_detail::Node& node, std::string_view raw);
  void WriteDouble(std::string_view text);

  std::string& out_;
  char* pos_ = nullptr;
  char* end_ = nullptr;
  bool finished_ = false;
};

// Appends the serialisation of `value` to `out`.
void WriteJson(const JsonValue& value, std::string& out);
// The serialisation of `value`.
std::string ToJson(const JsonValue& value);

// Writes `value` by the double rules (shortest round trip; plain notation for decimal
// exponents -4..15, else exponent notation; -0.0, Infinity, -Infinity, NaN) into `buf`
// and returns the length. `buf` must hold kJsonDoubleMax characters.
constexpr std::size_t kJsonDoubleMax = 32;
std::size_t FormatJsonDouble(double value, char* buf);

// FormatJsonDouble of the double read from `text`, a number with a fraction or an
// exponent, or NaN, Infinity, -Infinity, as the JSON check found it. A decimal of at
// most 15 significant digits whose double is normal is written from its own digits: they
// are the shortest that read back as its double, since decimals of 15 digits lie more
// than four units of the double's last place apart, so no other one of 15 digits or fewer
// reads back as the same double. Every other text goes through its double.
std::size_t FormatJsonDoubleText(std::string_view text, char* buf);

}  // namespace vantrel
