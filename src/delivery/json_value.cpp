// The decoded JSON value: the node array and the views that walk it.
// Walking members honours repeated names: the first name's node links to the winning
// value and the later names are flagged to be skipped.
#include "delivery/json_value.h"

#include <utility>

#include "delivery/json_number.h"
#include "delivery/tape_memory.h"

namespace vantrel {

using json_detail::Node;
using json_detail::NodeKind;

// Integer and double share "a number", and false and true share "a boolean": error texts name the
// JSON type, not the tape's finer split.
const char* JsonKindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::kNull:
      return "null";
    case JsonKind::kFalse:
    case JsonKind::kTrue:
      return "a boolean";
    case JsonKind::kInteger:
    case JsonKind::kDouble:
      return "a number";
    case JsonKind::kString:
      return "a string";
    case JsonKind::kArray:
      return "an array";
    case JsonKind::kObject:
      return "an object";
  }
  // Reached only for a JsonKind value outside its enumerators, since the switch has no default.
  return "an unknown value";
}

namespace json_detail {

// The source is left with no tape and zero capacity, so its destructor and later moves hand
// FreeTape nothing of the moved tape.
NodeArray::NodeArray(NodeArray&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

NodeArray::~NodeArray() { FreeTape(data_, capacity_ * sizeof(Node)); }

// Without the self check, the tape would be freed first and then taken back as if it were still
// live.
NodeArray& NodeArray::operator=(NodeArray&& other) noexcept {
  if (this != &other) {
    FreeTape(data_, capacity_ * sizeof(Node));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

// Never shrinks. GrowTape gets the old and new sizes in bytes and may move the tape, so any Node
// pointer taken before this call is stale afterwards.
void NodeArray::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  data_ = static_cast<Node*>(GrowTape(data_, capacity_ * sizeof(Node), capacity * sizeof(Node)));
  capacity_ = capacity;
}

// Relies on the reader's check: any byte that is neither a decimal digit nor a-f is read as an
// uppercase hex digit. For example, "00E9" gives ((0*16+0)*16+14)*16+9 = 233.
unsigned HexQuad(const char* p) {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = p[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      digit = static_cast<unsigned>(c - 'A' + 10);
    }
    value = value * 16 + digit;
  }
  return value;
}

namespace {

// The code unit an escape stands for; `p` points after the backslash. Sets `length`
// to the characters the escape takes after the backslash.
unsigned EscapeUnit(const char* p, std::size_t& length) {
  length = 1;
  switch (*p) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'u':
      length = 5;
      return HexQuad(p + 1);
    default:  // '"', '\\', '/'
      return static_cast<unsigned char>(*p);
  }
}

}  // namespace

// Called only when the length field is saturated at kLongSlice.
std::uint32_t LongSliceLength(const Node& n, std::string_view text) {
  // The reader checked the text: a string ends at its first unescaped quote, a number at
  // its first byte that is not one of a number's, and a word is never this long.
  std::size_t end = n.offset;
  if (n.kind == NodeKind::kString || n.kind == NodeKind::kKey) {
    while (text[end] != '"') end += text[end] == '\\' ? 2 : 1;
  } else {
    auto in_number = [](char c) {
      return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    while (end < text.size() && in_number(text[end])) ++end;
  }
  return static_cast<std::uint32_t>(end - n.offset);
}

void AppendCodeUnits(std::string_view raw, bool escaped, std::string& out) {
  if (!escaped) {
    out.append(raw);
    return;
  }
  for (std::size_t i = 0; i < raw.size();) {
    unsigned unit = static_cast<unsigned char>(raw[i]);
    if (unit == '\\') {
      std::size_t length;
      unit = EscapeUnit(raw.data() + i + 1, length);
      i += 1 + length;
    } else {
      ++i;
    }
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else {
      out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
}

}  // namespace json_detail

const Node& JsonValue::node() const { return doc_->nodes()[index_]; }

// Names (kKey) read as strings, so a JsonValue made from a name node, as Names returns, reports
// kString.
JsonKind JsonValue::kind() const {
  switch (node().kind) {
    case NodeKind::kNull:
      return JsonKind::kNull;
    case NodeKind::kFalse:
      return JsonKind::kFalse;
    case NodeKind::kTrue:
      return JsonKind::kTrue;
    case NodeKind::kInteger:
      return JsonKind::kInteger;
    case NodeKind::kDouble:
      return JsonKind::kDouble;
    case NodeKind::kOpenArray:
      return JsonKind::kArray;
    case NodeKind::kOpenObject:
      return JsonKind::kObject;
    case NodeKind::kString:
    case NodeKind::kKey:
    case NodeKind::kCloseArray:
    case NodeKind::kCloseObject:
      break;
  }
  return JsonKind::kString;
}

std::string_view JsonValue::IntegerText() const { return doc_->Slice(node()); }

double JsonValue::Double() const { return json_detail::DoubleOfText(doc_->Slice(node())); }

// Relies on AppendCodeUnits' form: a byte of 0x80 or more always starts a three-byte group.
std::u32string JsonValue::CodePoints() const {
  std::string units;
  const Node& n = node();
  json_detail::AppendCodeUnits(doc_->Slice(n), (n.flags & json_detail::kEscaped) != 0, units);
  std::u32string points;
  // Undo AppendCodeUnits's three-byte form, then join each high surrogate directly
  // followed by a low surrogate.
  std::vector<char32_t> code_units;
  for (std::size_t i = 0; i < units.size();) {
    const auto b = static_cast<unsigned char>(units[i]);
    if (b < 0x80) {
      code_units.push_back(b);
      ++i;
    } else {
      code_units.push_back(((b & 0x0Fu) << 12) |
                           ((static_cast<unsigned char>(units[i + 1]) & 0x3Fu) << 6) |
                           (static_cast<unsigned char>(units[i + 2]) & 0x3Fu));
      i += 3;
    }
  }
  // A pair is joined only when the high unit is directly followed by a low one. For example, D83D
  // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and an unpaired surrogate is pushed as it
  // is.
  for (std::size_t i = 0; i < code_units.size(); ++i) {
    const char32_t u = code_units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < code_units.size() && code_units[i + 1] >= 0xDC00 &&
        code_units[i + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((u - 0xD800) << 10) + (code_units[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(u);
    }
  }
  return points;
}

bool JsonValue::StringEquals(std::string_view text) const {
  const Node& n = node();
  // Without escapes the raw slice is the string itself; with them it is decoded, and the ASCII of
  // `text` stays itself in the decoded form.
  if ((n.flags & json_detail::kEscaped) == 0) return doc_->Slice(n) == text;
  std::string units;
  json_detail::AppendCodeUnits(doc_->Slice(n), true, units);
  return units == text;
}

// This is the raw slice length: any escape makes it nonzero, so zero means the quotes are
// adjacent.
bool JsonValue::StringEmpty() const { return node().length == 0; }

// An empty container's close node directly follows its open node.
bool JsonValue::ContainerEmpty() const { return node().link == index_ + 1; }

std::vector<JsonValue> JsonValue::Elements() const {
  std::vector<JsonValue> out;
  const Node& n = node();
  const bool object = n.kind == NodeKind::kOpenObject;
  if (!object && n.kind != NodeKind::kOpenArray) return out;
  const auto& nodes = doc_->nodes();
  // In an object a name sits at i and its value at i+1. SubtreeEnd(i + 1) steps past the name and
  // the whole value, including the value of a skipped later name.
  for (std::uint32_t i = index_ + 1; i < n.link;) {
    if (object) {
      if ((nodes[i].flags & json_detail::kSkip) == 0) {
        // MemberValue redirects the first appearance of a repeated name to its last value.
        out.emplace_back(doc_, doc_->MemberValue(i));
      }
      i = doc_->SubtreeEnd(i + 1);
    } else {
      out.emplace_back(doc_, i);
      i = doc_->SubtreeEnd(i);
    }
  }
  return out;
}

std::vector<JsonValue> JsonValue::Names() const {
  std::vector<JsonValue> out;
  const Node& n = node();
  if (n.kind != NodeKind::kOpenObject) return out;
  const auto& nodes = doc_->nodes();
  // Later appearances of a repeated name are left out, so each name appears once, at its first
  // place.
  for (std::uint32_t i = index_ + 1; i < n.link; i = doc_->SubtreeEnd(i + 1)) {
    if ((nodes[i].flags & json_detail::kSkip) == 0) out.emplace_back(doc_, i);
  }
  return out;
}

std::optional<JsonValue> JsonValue::Find(std::string_view name) const {
  const Node& n = node();
  if (n.kind != NodeKind::kOpenObject) return std::nullopt;
  const auto& nodes = doc_->nodes();
  // A linear scan. For a repeated name it finds the first appearance, whose MemberValue is the
  // last value written.
  for (std::uint32_t i = index_ + 1; i < n.link; i = doc_->SubtreeEnd(i + 1)) {
    if ((nodes[i].flags & json_detail::kSkip) == 0 && JsonValue(doc_, i).StringEquals(name)) {
      return JsonValue(doc_, doc_->MemberValue(i));
    }
  }
  return std::nullopt;
}

}  // namespace vantrel
