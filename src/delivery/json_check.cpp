// The JSON reader behind the JSON check: one pass over the text, no recursion (an
// explicit stack of open containers bounds the depth), nodes appended to the tape in
// document order. Strings and integers stay slices of the text; doubles are converted
// with std::from_chars, which rounds correctly.
#include "delivery/json_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "delivery/byte_scan.h"

namespace vantrel {

using json_detail::Node;
using json_detail::NodeKind;

std::string JsonFault::Description() const {
  return what + ": line " + std::to_string(line) + " column " + std::to_string(column) + " (char " +
         std::to_string(offset) + ")";
}

namespace {

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline bool IsHex(char c) {
  return IsDigit(c) || (static_cast<unsigned char>((c | 0x20) - 'a') < 6);
}

void RequireAscii(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, p + i, sizeof w);
    if (((w[0] | w[1] | w[2] | w[3]) & json_detail::kHighBits) != 0) break;
  }
  for (; i < n; ++i) {
    if (p[i] > 127) {
      static const char kHex[] = "0123456789ABCDEF";
      std::string byte = "0x";
      byte += kHex[p[i] >> 4];
      byte += kHex[p[i] & 15];
      throw JsonReaderError("Message is not ASCII text: byte " + byte + " at offset " +
                            std::to_string(i));
    }
  }
}

// Thrown inside the reader for text that is not valid JSON; CheckJson turns it into the
// regular outcome.
struct SyntaxFault {
  const char* what;
  const char* at;
};

}  // namespace

class JsonReader {
 public:
  JsonReader(std::string_view text, JsonDocument& document)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        nodes_(document.nodes_),
        winners_(document.winners_) {
    frames_.reserve(32);
    names_.reserve(64);
    document.text_ = text;
    // Untouched capacity costs address space, not memory: reserve generously once.
    nodes_.Reserve(text.size() / 4 + 16);
  }

  void Read();

 private:
  // Objects with more distinct names than this find repeats through a hash index.
  static constexpr std::size_t kLinearNames = 32;

  struct Frame {
    std::uint32_t open;        // index of the container's opening node
    std::uint32_t names_from;  // first entry of names_ that belongs to this object
    bool object;
    bool escaped_names;       // some name has escapes: name_bits cannot rule repeats out
    std::uint64_t name_bits;  // one bit per name, from NameBit: a quick "not seen yet"
  };

  // Names that differ here differ in full: a name seen once sets its bit in name_bits.
  static std::uint64_t NameBit(const Node& name, const char* text) {
    const unsigned first =
        name.slice.length != 0 ? static_cast<unsigned char>(text[name.slice.offset]) : 0;
    return std::uint64_t{1} << ((name.slice.length * 7 + first) & 63);
  };

  [[noreturn]] static void Fail(const char* what, const char* at) { throw SyntaxFault{what, at}; }
  std::uint32_t Offset(const char* p) const { return static_cast<std::uint32_t>(p - begin_); }
  void SkipWhitespace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  Node& Append(NodeKind kind) {
    Node& n = nodes_.Append();
    n.kind = kind;
    n.flags = 0;
    n.unused = 0;
    n.slice = json_detail::Slice{0, 0};
    return n;
  }
  void Open(NodeKind kind);
  void Close();
  void ReadString(NodeKind kind);
  void ReadNumber();
  void ReadWord(const char* word, std::size_t length, NodeKind kind, double number);
  void NoteName(std::uint32_t name);
  bool SameName(std::uint32_t a, std::uint32_t b, std::string& a_units, std::string& b_units);

  const char* begin_;
  const char* p_;
  const char* end_;
  json_detail::NodeArray& nodes_;
  std::unordered_map<std::uint32_t, std::uint32_t>& winners_;
  std::vector<Frame> frames_;
  // The distinct member names of the open objects, innermost last.
  std::vector<std::uint32_t> names_;
  // Objects with many members look names up here instead of comparing with each; one
  // index per depth, filled lazily.
  std::vector<std::unique_ptr<std::unordered_map<std::string, std::uint32_t>>> name_index_;
};

void JsonReader::Open(NodeKind kind) {
  if (frames_.size() >= kJsonMaxDepth) {
    throw JsonReaderError("JSON message nests arrays and objects deeper than " +
                          std::to_string(kJsonMaxDepth) + " levels (at char " +
                          std::to_string(Offset(p_)) + ")");
  }
  frames_.push_back(Frame{static_cast<std::uint32_t>(nodes_.size()),
                          static_cast<std::uint32_t>(names_.size()), kind == NodeKind::kOpenObject,
                          false, 0});
  Append(kind);
}

void JsonReader::Close() {
  const Frame& frame = frames_.back();
  const auto close = static_cast<std::uint32_t>(nodes_.size());
  Append(frame.object ? NodeKind::kCloseObject : NodeKind::kCloseArray);
  nodes_[frame.open].link = close;
  if (frame.object) {
    const std::size_t depth = frames_.size() - 1;
    if (depth < name_index_.size() && name_index_[depth]) name_index_[depth]->clear();
    names_.resize(frame.names_from);
  }
  frames_.pop_back();
}

void JsonReader::ReadString(NodeKind kind) {
  const char* start = p_ + 1;
  const char* q = start;
  std::uint8_t flags = 0;
  for (;;) {
    // Straight to the next quote, backslash, control character or 0x7F.
    while (end_ - q >= 8) {
      const std::uint64_t w = json_detail::LoadWord(q);
      const std::uint64_t special =
          json_detail::BytesBelow(w, 0x20) | json_detail::BytesEqual(w, '"') |
          json_detail::BytesEqual(w, '\\') | json_detail::BytesEqual(w, 0x7F);
      if (special != 0) {
        q += json_detail::FirstFlagged(special);
        break;
      }
      q += 8;
    }
    if (q == end_) Fail("Unterminated string starting at", p_);
    const char c = *q;
    if (c == '"') break;
    if (c == '\\') {
      if (end_ - q < 2) Fail("Unterminated string starting at", p_);
      switch (q[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          q += 2;
          break;
        case 'u':
          if (end_ - q < 6 || !IsHex(q[2]) || !IsHex(q[3]) || !IsHex(q[4]) || !IsHex(q[5])) {
            Fail("Invalid \\uXXXX escape", q);
          }
          q += 6;
          break;
        default:
          Fail("Invalid \\escape", q);
      }
      flags |= json_detail::kEscaped;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20) Fail("Invalid control character at", q);
    if (c == 0x7F) flags |= json_detail::kHas7F;
    ++q;
  }
  Node& n = Append(kind);
  n.flags = flags;
  n.slice.offset = Offset(start);
  n.slice.length = static_cast<std::uint32_t>(q - start);
  p_ = q + 1;
}

namespace {

// For a number std::from_chars found out of range: whether its magnitude is large
// (overflow) rather than small (underflow). `p` to `end` is a checked JSON number.
bool Overflows(const char* p, const char* end) {
  if (*p == '-') ++p;
  long long first_digit_exponent = 0;  // decimal exponent of the first non-zero digit
  bool seen_nonzero = false;
  long long position = 0;  // digits before the point count up, after it down
  for (; p != end && IsDigit(*p); ++p, ++position) {
    if (*p != '0' && !seen_nonzero) {
      seen_nonzero = true;
      first_digit_exponent = position;
    }
  }
  const long long integer_digits = position;
  if (seen_nonzero) first_digit_exponent = integer_digits - 1 - first_digit_exponent;
  if (p != end && *p == '.') {
    ++p;
    for (long long k = 1; p != end && IsDigit(*p); ++p, ++k) {
      if (*p != '0' && !seen_nonzero) {
        seen_nonzero = true;
        first_digit_exponent = -k;
      }
    }
  }
  if (!seen_nonzero) return false;  // a zero stays a zero whatever its exponent
  long long exponent = 0;
  if (p != end) {  // 'e' or 'E'
    ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    for (; p != end; ++p) {
      if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return first_digit_exponent + exponent > 0;
}

}  // namespace

void JsonReader::ReadNumber() {
  const char* start = p_;
  const char* q = p_;
  if (*q == '-') {
    ++q;
    if (q != end_ && *q == 'I') {
      ReadWord("-Infinity", 9, NodeKind::kDouble, -std::numeric_limits<double>::infinity());
      return;
    }
  }
  if (q == end_ || !IsDigit(*q)) Fail("Expecting value", start);
  if (*q == '0') {
    ++q;
  } else {
    while (q != end_ && IsDigit(*q)) ++q;
  }
  bool fraction_or_exponent = false;
  if (q != end_ && *q == '.') {
    ++q;
    if (q == end_ || !IsDigit(*q)) Fail("Expecting a digit after the decimal point", q);
    while (q != end_ && IsDigit(*q)) ++q;
    fraction_or_exponent = true;
  }
  if (q != end_ && (*q == 'e' || *q == 'E')) {
    ++q;
    if (q != end_ && (*q == '+' || *q == '-')) ++q;
    if (q == end_ || !IsDigit(*q)) Fail("Expecting a digit in the exponent", q);
    while (q != end_ && IsDigit(*q)) ++q;
    fraction_or_exponent = true;
  }
  if (!fraction_or_exponent) {
    Node& n = Append(NodeKind::kInteger);
    n.slice.offset = Offset(start);
    n.slice.length = static_cast<std::uint32_t>(q - start);
  } else {
    double value = 0.0;
    const auto result = std::from_chars(start, q, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
      // from_chars leaves the value unset: the nearest double is an infinity or a zero.
      value = Overflows(start, q) ? std::numeric_limits<double>::infinity() : 0.0;
      if (*start == '-') value = -value;
    } else if (result.ec != std::errc() || result.ptr != q) {
      Fail("Invalid number", start);  // not reached for text checked above
    }
    Append(NodeKind::kDouble).SetNumber(value);
  }
  p_ = q;
}

void JsonReader::ReadWord(const char* word, std::size_t length, NodeKind kind, double number) {
  if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0) {
    Fail("Expecting value", p_);
  }
  Node& n = Append(kind);
  if (kind == NodeKind::kDouble) n.SetNumber(number);
  p_ += length;
}

bool JsonReader::SameName(std::uint32_t a, std::uint32_t b, std::string& a_units,
                          std::string& b_units) {
  const Node& na = nodes_[a];
  const Node& nb = nodes_[b];
  const bool escaped = ((na.flags | nb.flags) & json_detail::kEscaped) != 0;
  if (!escaped) {
    return na.slice.length == nb.slice.length &&
           std::memcmp(begin_ + na.slice.offset, begin_ + nb.slice.offset, na.slice.length) == 0;
  }
  a_units.clear();
  b_units.clear();
  json_detail::AppendCodeUnits(std::string_view(begin_ + na.slice.offset, na.slice.length),
                               (na.flags & json_detail::kEscaped) != 0, a_units);
  json_detail::AppendCodeUnits(std::string_view(begin_ + nb.slice.offset, nb.slice.length),
                               (nb.flags & json_detail::kEscaped) != 0, b_units);
  return a_units == b_units;
}

// A repeated name keeps the place of its first appearance and takes the newest value:
// the first name links to the value that follows `name`, and `name` is skipped.
void JsonReader::NoteName(std::uint32_t name) {
  Frame& frame = frames_.back();
  const std::size_t count = names_.size() - frame.names_from;
  std::uint32_t first = 0;
  bool repeated = false;
  const Node& node = nodes_[name];
  if ((node.flags & json_detail::kEscaped) != 0) frame.escaped_names = true;
  const std::uint64_t bit = NameBit(node, begin_);
  const bool maybe_seen = frame.escaped_names || (frame.name_bits & bit) != 0;
  frame.name_bits |= bit;
  if (count < kLinearNames) {
    if (!maybe_seen) {
      names_.push_back(name);
      return;
    }
    std::string a_units;
    std::string b_units;
    for (std::size_t i = frame.names_from; i < names_.size(); ++i) {
      if (SameName(names_[i], name, a_units, b_units)) {
        first = names_[i];
        repeated = true;
        break;
      }
    }
  } else {
    const std::size_t depth = frames_.size() - 1;
    if (name_index_.size() <= depth) name_index_.resize(depth + 1);
    auto& index = name_index_[depth];
    if (!index) index = std::make_unique<std::unordered_map<std::string, std::uint32_t>>();
    auto units_of = [this](std::uint32_t i) {
      std::string units;
      const Node& n = nodes_[i];
      json_detail::AppendCodeUnits(std::string_view(begin_ + n.slice.offset, n.slice.length),
                                   (n.flags & json_detail::kEscaped) != 0, units);
      return units;
    };
    if (index->empty()) {
      for (std::size_t i = frame.names_from; i < names_.size(); ++i) {
        index->emplace(units_of(names_[i]), names_[i]);
      }
    }
    const auto inserted = index->emplace(units_of(name), name);
    if (!inserted.second) {
      first = inserted.first->second;
      repeated = true;
    }
  }
  if (repeated) {
    nodes_[first].flags |= json_detail::kRepeated;
    winners_[first] = name + 1;
    nodes_[name].flags |= json_detail::kSkip;
  } else {
    names_.push_back(name);
  }
}

void JsonReader::Read() {
  SkipWhitespace();
value:
  if (p_ == end_) Fail("Expecting value", p_);
  switch (*p_) {
    case '{':
      Open(NodeKind::kOpenObject);
      ++p_;
      SkipWhitespace();
      if (p_ != end_ && *p_ == '}') {
        ++p_;
        Close();
        goto after_value;
      }
      goto name;
    case '[':
      Open(NodeKind::kOpenArray);
      ++p_;
      SkipWhitespace();
      if (p_ != end_ && *p_ == ']') {
        ++p_;
        Close();
        goto after_value;
      }
      goto value;
    case '"':
      ReadString(NodeKind::kString);
      break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      ReadNumber();
      break;
    case 't':
      ReadWord("true", 4, NodeKind::kTrue, 0.0);
      break;
    case 'f':
      ReadWord("false", 5, NodeKind::kFalse, 0.0);
      break;
    case 'n':
      ReadWord("null", 4, NodeKind::kNull, 0.0);
      break;
    case 'N':
      ReadWord("NaN", 3, NodeKind::kDouble, std::numeric_limits<double>::quiet_NaN());
      break;
    case 'I':
      ReadWord("Infinity", 8, NodeKind::kDouble, std::numeric_limits<double>::infinity());
      break;
    default:
      Fail("Expecting value", p_);
  }
after_value:
  SkipWhitespace();
  if (frames_.empty()) {
    if (p_ != end_) Fail("Extra data", p_);
    return;
  }
  if (p_ != end_) {
    const bool object = frames_.back().object;
    if (*p_ == ',') {
      ++p_;
      SkipWhitespace();
      if (object) goto name;
      goto value;
    }
    if (*p_ == (object ? '}' : ']')) {
      ++p_;
      Close();
      goto after_value;
    }
  }
  Fail("Expecting ',' delimiter", p_);
name:
  if (p_ == end_ || *p_ != '"') Fail("Expecting property name enclosed in double quotes", p_);
  ReadString(NodeKind::kKey);
  NoteName(static_cast<std::uint32_t>(nodes_.size() - 1));
  SkipWhitespace();
  if (p_ == end_ || *p_ != ':') Fail("Expecting ':' delimiter", p_);
  ++p_;
  SkipWhitespace();
  goto value;
}

JsonCheckResult CheckJson(std::string_view message) {
  RequireAscii(message);
  if (message.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw JsonReaderError("JSON message of " + std::to_string(message.size()) +
                          " bytes is larger than the reader takes (4 GiB)");
  }
  JsonCheckResult result;
  try {
    JsonReader reader(message, result.document);
    reader.Read();
    result.valid = true;
  } catch (const SyntaxFault& fault) {
    const auto offset = static_cast<std::size_t>(fault.at - message.data());
    const std::string_view before = message.substr(0, offset);
    const std::size_t last_line_feed = before.rfind('\n');
    result.fault.what = fault.what;
    result.fault.offset = offset;
    result.fault.line =
        1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    result.fault.column =
        last_line_feed == std::string_view::npos ? offset + 1 : offset - last_line_feed;
    result.document = JsonDocument();
  }
  return result;
}

}  // namespace vantrel
