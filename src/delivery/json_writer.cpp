// The JSON writer. Write walks the tape in order with no recursion, writing the
// punctuation of containers and names itself and each other value by WriteScalar; the
// only jumps are for repeated member names, where the first name's place takes the newest
// value and the later names are passed over, so a small stack remembers where to come
// back to.
#include "delivery/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "delivery/byte_scan.h"
#include "delivery/json_number.h"

namespace vantrel {

using json_detail::Node;
using json_detail::NodeKind;

namespace {

// Writes a double whose shortest decimal digits are `digits` (`count` of them, the first
// not 0) and whose first digit stands for 10^exponent, by the double rules: plain notation
// for exponents -4 to 15, else the digits, the letter e, a sign and at least two exponent
// digits, with a point only after a first digit that others follow.
std::size_t FormatDigits(bool negative, const char* digits, std::size_t count, int exponent,
                         char* buf) {
  char* out = buf;
  if (negative) *out++ = '-';
  if (exponent < -4 || exponent > 15) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, count - 1);
      out += count - 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *out++ = '0';
    out = std::to_chars(out, out + 3, magnitude).ptr;
  } else if (exponent >= 0) {
    const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
    for (std::size_t i = 0; i < integer_digits; ++i) *out++ = i < count ? digits[i] : '0';
    *out++ = '.';
    if (count > integer_digits) {
      for (std::size_t i = integer_digits; i < count; ++i) *out++ = digits[i];
    } else {
      *out++ = '0';
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > exponent; --i) *out++ = '0';
    std::memcpy(out, digits, count);
    out += count;
  }
  return static_cast<std::size_t>(out - buf);
}

}  // namespace

std::size_t FormatJsonDouble(double value, char* buf) {
  auto put = [buf](const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(buf, text, n);
    return n;
  };
  if (std::isnan(value)) return put("NaN");
  if (std::isinf(value)) return put(value < 0 ? "-Infinity" : "Infinity");
  if (value == 0.0) return put(std::signbit(value) ? "-0.0" : "0.0");

  char sci[kJsonDoubleMax];
  const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
  // sci is "[-]D[.DDD]e(+|-)XX[X]": the shortest digits that read back as `value`.
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[20];
  std::size_t count = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
  return FormatDigits(negative, digits, count, exponent, buf);
}

std::size_t FormatJsonDoubleText(std::string_view text, char* buf) {
  if (text[0] == 'N' || text[0] == 'I' || text[1] == 'I') {  // NaN, Infinity, -Infinity
    std::memcpy(buf, text.data(), text.size());
    return text.size();
  }
  const char* end = text.data() + text.size();
  const json_detail::Decimal decimal = json_detail::DecimalOf(text.data(), end);
  if (!decimal.many_digits && decimal.significand != 0) {
    std::uint64_t significand = decimal.significand;
    std::int64_t exponent = decimal.exponent;
    for (; significand % 10 == 0; significand /= 10) ++exponent;
    if (significand < 1000000000000000) {  // at most 15 digits
      char digits[16];
      const auto count =
          static_cast<std::size_t>(std::to_chars(digits, digits + 16, significand).ptr - digits);
      const std::int64_t first = exponent + static_cast<std::int64_t>(count) - 1;
      // 10^-307 to 10^308: normal doubles, whatever the digits.
      if (first >= -307 && first <= 307) {
        return FormatDigits(decimal.negative, digits, count, static_cast<int>(first), buf);
      }
    }
  }
  return FormatJsonDouble(json_detail::NumberValue(decimal, text.data(), end), buf);
}

JsonWriter::JsonWriter(std::string& out, std::size_t size_hint) : out_(out) {
  const std::size_t used = out_.size();
  out_.resize(used + size_hint + 64);
  pos_ = &out_[0] + used;
  end_ = &out_[0] + out_.size();
}

void JsonWriter::Grow(std::size_t n) {
  const auto used = static_cast<std::size_t>(pos_ - out_.data());
  std::size_t size = out_.size() + out_.size() / 2;
  if (size < used + n) size = used + n;
  out_.resize(size);
  pos_ = &out_[0] + used;
  end_ = &out_[0] + out_.size();
}

void JsonWriter::Finish() {
  if (finished_) return;
  out_.resize(static_cast<std::size_t>(pos_ - out_.data()));
  finished_ = true;
}

void JsonWriter::Raw(std::string_view text) {
  char* p = Ensure(text.size());
  std::memcpy(p, text.data(), text.size());
  pos_ = p + text.size();
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes one code unit of a string by the escaping rules; returns the new end.
inline char* PutUnit(char* p, unsigned unit) {
  switch (unit) {
    case '"':
      *p++ = '\\';
      *p++ = '"';
      return p;
    case '\\':
      *p++ = '\\';
      *p++ = '\\';
      return p;
    case '\n':
      *p++ = '\\';
      *p++ = 'n';
      return p;
    case '\r':
      *p++ = '\\';
      *p++ = 'r';
      return p;
    case '\t':
      *p++ = '\\';
      *p++ = 't';
      return p;
    case '\b':
      *p++ = '\\';
      *p++ = 'b';
      return p;
    case '\f':
      *p++ = '\\';
      *p++ = 'f';
      return p;
    default:
      break;
  }
  if (unit < 0x20 || unit > 0x7E) {
    *p++ = '\\';
    *p++ = 'u';
    *p++ = kHexDigits[(unit >> 12) & 15];
    *p++ = kHexDigits[(unit >> 8) & 15];
    *p++ = kHexDigits[(unit >> 4) & 15];
    *p++ = kHexDigits[unit & 15];
  } else {
    *p++ = static_cast<char>(unit);
  }
  return p;
}

}  // namespace

void JsonWriter::WriteString(const Node& node, std::string_view raw) {
  if ((node.flags & (json_detail::kEscaped | json_detail::kHas7F)) == 0) {
    char* p = Ensure(raw.size() + 2);
    *p++ = '"';
    std::memcpy(p, raw.data(), raw.size());
    p += raw.size();
    *p++ = '"';
    pos_ = p;
    return;
  }
  // Each input character gives at most six output characters (0x7F as \u007f).
  char* p = Ensure(raw.size() * 6 + 2);
  *p++ = '"';
  const char* s = raw.data();
  const char* const end = s + raw.size();
  for (;;) {
    // Text up to the next backslash or 0x7F comes out as it is, eight bytes at a time:
    // the room ensured above takes a whole word even where only part of it counts.
    while (end - s >= 8) {
      const std::uint64_t w = json_detail::LoadWord(s);
      std::memcpy(p, s, 8);
      const std::uint64_t special =
          json_detail::BytesEqual(w, '\\') | json_detail::BytesEqual(w, 0x7F);
      if (special != 0) {
        const std::size_t run = json_detail::FirstFlagged(special);
        s += run;
        p += run;
        break;
      }
      s += 8;
      p += 8;
    }
    while (s != end && *s != '\\' && *s != 0x7F) *p++ = *s++;
    if (s == end) break;
    if (*s == 0x7F) {
      p = PutUnit(p, 0x7F);
      ++s;
      continue;
    }
    switch (s[1]) {
      case 'u':
        // Surrogates, paired or lone, come out as their own escapes: the same text
        // as writing a character above U+FFFF as its pair.
        p = PutUnit(p, json_detail::HexQuad(s + 2));
        s += 6;
        break;
      case '/':
        *p++ = '/';
        s += 2;
        break;
      default:  // \" \\ \b \f \n \r \t are written as they were read
        p[0] = '\\';
        p[1] = s[1];
        p += 2;
        s += 2;
        break;
    }
  }
  *p++ = '"';
  pos_ = p;
}

void JsonWriter::WriteDouble(std::string_view text) {
  char* p = Ensure(kJsonDoubleMax);
  pos_ = p + FormatJsonDoubleText(text, p);
}

void JsonWriter::WriteScalar(const Node& node, const JsonDocument& doc) {
  switch (node.kind) {
    case NodeKind::kNull:
      Raw("null");
      break;
    case NodeKind::kFalse:
      Raw("false");
      break;
    case NodeKind::kTrue:
      Raw("true");
      break;
    case NodeKind::kInteger: {
      const std::string_view digits = doc.Slice(node);
      Raw(digits == "-0" ? std::string_view("0") : digits);
      break;
    }
    case NodeKind::kDouble:
      WriteDouble(doc.Slice(node));
      break;
    case NodeKind::kString:
      WriteString(node, doc.Slice(node));
      break;
    default:  // names and containers are the walk's
      break;
  }
}

JsonWalk::JsonWalk(const JsonValue& value)
    : doc_(&value.document()), at_(value.index()), stop_(doc_->SubtreeEnd(at_)) {}

void JsonWriter::Write(const JsonValue& value) {
  JsonWalk walk(value);
  Write(walk, static_cast<std::size_t>(-1));
}

bool JsonWriter::Write(JsonWalk& walk, std::size_t limit) {
  const JsonDocument& doc = *walk.doc_;
  const json_detail::NodeArray& nodes = doc.nodes();
  std::uint32_t i = walk.at_;
  std::vector<JsonWalk::Return>& returns = walk.returns_;
  bool separate = walk.separate_;
  for (;;) {
    if (!returns.empty() && i == returns.back().at) {
      i = returns.back().next;
      returns.pop_back();
      separate = true;
      continue;
    }
    if (i == walk.stop_) break;
    if (size() >= limit) {
      walk.at_ = i;
      walk.separate_ = separate;
      return false;
    }
    const Node& n = nodes[i];
    if (n.kind == NodeKind::kCloseArray || n.kind == NodeKind::kCloseObject) {
      Put(n.kind == NodeKind::kCloseArray ? ']' : '}');
      separate = true;
      ++i;
      continue;
    }
    if (n.kind == NodeKind::kKey && (n.flags & json_detail::kSkip) != 0) {
      i = doc.SubtreeEnd(i + 1);  // a later appearance of a repeated name
      continue;
    }
    if (separate) PutPair(',', ' ');
    switch (n.kind) {
      case NodeKind::kOpenArray:
      case NodeKind::kOpenObject:
        Put(n.kind == NodeKind::kOpenArray ? '[' : '{');
        separate = false;
        ++i;
        break;
      case NodeKind::kKey:
        WriteString(n, doc.Slice(n));
        PutPair(':', ' ');
        separate = false;
        // A repeated name takes its newest value, and the walk comes back to the node
        // after its first value.
        if ((n.flags & json_detail::kRepeated) == 0) {
          ++i;
        } else {
          const std::uint32_t winner = doc.MemberValue(i);
          returns.push_back(JsonWalk::Return{doc.SubtreeEnd(winner), doc.SubtreeEnd(i + 1)});
          i = winner;
        }
        break;
      default:
        WriteScalar(n, doc);
        separate = true;
        ++i;
        break;
    }
  }
  walk.at_ = i;
  walk.separate_ = separate;
  return true;
}

void WriteJson(const JsonValue& value, std::string& out) {
  // A whole document comes out about as long as it went in, plus the blanks after
  // separators that compact text lacks.
  const std::size_t in = value.index() == 0 ? value.document().text().size() : 0;
  JsonWriter writer(out, in + in / 8);
  writer.Write(value);
}
std::string ToJson(const JsonValue& value) {
  std::string out;
  WriteJson(value, out);
  return out;
}

}  // namespace vantrel
