// The JSON check. The index reader (json_index_reader.h) reads almost every valid text;
// a text it gives up on goes, after the ASCII check, to the byte reader here: one pass
// over the text, no recursion (the tape builder's stack of open containers bounds the
// depth), every fault placed where it is found. It is the reader of record: it words
// every fault and refusal, and where the index is not built it reads every text.
#include "delivery/json_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "delivery/byte_scan.h"
#include "delivery/json_index_reader.h"
#include "delivery/json_number.h"
#include "delivery/json_tape_builder.h"

namespace vantrel {

using json_detail::Node;
using json_detail::NodeKind;

std::string JsonFault::Description() const {
  return what + ": line " + std::to_string(line) + " column " + std::to_string(column) + " (char " +
         std::to_string(offset) + ")";
}

namespace {

inline bool IsHex(char c) {
  return static_cast<unsigned char>(c - '0') < 10 ||
         static_cast<unsigned char>((c | 0x20) - 'a') < 6;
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

class ByteReader {
 public:
  ByteReader(std::string_view text, JsonDocument& document, json_detail::TapeScratch& scratch)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        tape_(text, document, scratch),
        node_(tape_.Start()) {}

  void Read();

 private:
  [[noreturn]] static void Fail(const char* what, const char* at) { throw SyntaxFault{what, at}; }
  std::uint32_t Offset(const char* p) const { return static_cast<std::uint32_t>(p - begin_); }
  void SkipWhitespace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // The node to write next, with room made for it.
  Node* Room() { return node_ = tape_.Room(node_, 1); }
  void Open(NodeKind kind);
  void Close() { node_ = tape_.Close(Room()); }
  void ReadString(NodeKind kind);
  void ReadNumber();
  void ReadWord(const char* word, std::size_t length, NodeKind kind);

  const char* begin_;
  const char* p_;
  const char* end_;
  json_detail::TapeBuilder tape_;
  Node* node_;
};

void ByteReader::Open(NodeKind kind) {
  Node* const opened = tape_.Open(Room(), kind);
  if (opened == nullptr) {
    throw JsonReaderError("JSON message nests arrays and objects deeper than " +
                          std::to_string(kJsonMaxDepth) + " levels (at char " +
                          std::to_string(Offset(p_)) + ")");
  }
  node_ = opened;
}

void ByteReader::ReadString(NodeKind kind) {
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
  node_ = json_detail::TapeBuilder::AppendSlice(Room(), kind, flags, Offset(start),
                                                static_cast<std::uint32_t>(q - start));
  p_ = q + 1;
}

void ByteReader::ReadNumber() {
  const char* start = p_;
  if (*start == '-' && end_ - start > 1 && start[1] == 'I') {
    ReadWord("-Infinity", 9, NodeKind::kDouble);
    return;
  }
  const json_detail::NumberText number = json_detail::ReadNumberText(start, end_);
  switch (number.fault) {
    case json_detail::NumberFault::kNone:
      break;
    case json_detail::NumberFault::kNoDigit:
      Fail("Expecting value", start);
    case json_detail::NumberFault::kNoFractionDigit:
      Fail("Expecting a digit after the decimal point", number.end);
    case json_detail::NumberFault::kNoExponentDigit:
      Fail("Expecting a digit in the exponent", number.end);
  }
  node_ = json_detail::TapeBuilder::AppendSlice(
      Room(), number.integer ? NodeKind::kInteger : NodeKind::kDouble, 0, Offset(start),
      static_cast<std::uint32_t>(number.end - start));
  p_ = number.end;
}

// A word; NaN, Infinity and -Infinity are doubles whose text is the word.
void ByteReader::ReadWord(const char* word, std::size_t length, NodeKind kind) {
  if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0) {
    Fail("Expecting value", p_);
  }
  node_ = json_detail::TapeBuilder::AppendSlice(Room(), kind, 0, Offset(p_),
                                                static_cast<std::uint32_t>(length));
  p_ += length;
}

void ByteReader::Read() {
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
    case 't':
      ReadWord("true", 4, NodeKind::kTrue);
      break;
    case 'f':
      ReadWord("false", 5, NodeKind::kFalse);
      break;
    case 'n':
      ReadWord("null", 4, NodeKind::kNull);
      break;
    case 'N':
      ReadWord("NaN", 3, NodeKind::kDouble);
      break;
    case 'I':
      ReadWord("Infinity", 8, NodeKind::kDouble);
      break;
    default:
      if (*p_ != '-' && !json_detail::IsDigit(*p_)) Fail("Expecting value", p_);
      ReadNumber();
  }
after_value:
  SkipWhitespace();
  if (tape_.depth() == 0) {
    if (p_ != end_) Fail("Extra data", p_);
    tape_.Finish(node_);
    return;
  }
  if (p_ != end_) {
    const bool object = tape_.InObject();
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
  tape_.NoteName(node_ - 1);
  SkipWhitespace();
  if (p_ == end_ || *p_ != ':') Fail("Expecting ':' delimiter", p_);
  ++p_;
  SkipWhitespace();
  goto value;
}

}  // namespace

namespace json_detail {

JsonCheckResult CheckJsonAt(std::string_view message, SimdLevel level) {
  if (message.size() >= std::numeric_limits<std::uint32_t>::max()) {
    RequireAscii(message);
    throw JsonReaderError("JSON message of " + std::to_string(message.size()) +
                          " bytes is larger than the reader takes (4 GiB)");
  }
  // The readers' working memory, kept for the next message.
  struct Memory {
    TapeScratch tape;
    std::vector<std::uint32_t> places;
  };
  thread_local Memory memory;
  JsonCheckResult result;
  if (ReadWithIndex(message, result.document, memory.tape, memory.places, level)) {
    result.valid = true;
    return result;
  }
  result.document = JsonDocument();
  RequireAscii(message);
  try {
    ByteReader reader(message, result.document, memory.tape);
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

}  // namespace json_detail

JsonCheckResult CheckJson(std::string_view message) {
  return json_detail::CheckJsonAt(message, json_detail::BestSimdLevel());
}

}  // namespace vantrel
