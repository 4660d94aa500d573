// The decoded JSON value: a JsonDocument holds the whole tree as one flat array of
// nodes in document order (a "tape"), and JsonValue is a cheap view of one node of it.
// Strings and numbers are slices of the message text, so a document refers to the bytes
// it was read from; those bytes must outlive it. A double's value is made when asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

// Arrays and objects nested deeper than this are refused by the reader (with
// JsonReaderError, json_check.h), so no document nests deeper.
constexpr std::size_t kJsonMaxDepth = 10000;

enum class JsonKind { kNull, kFalse, kTrue, kInteger, kDouble, kString, kArray, kObject };

// "an object", "a string", ...: for error texts that name what was found.
const char* JsonKindName(JsonKind kind);

namespace json_detail {

// 32 bits, as the other fields of a node: no member of a node is of a character type,
// which the compiler would have to assume changes any memory when written, so the
// readers' building of the tape does not make it reload what it holds in registers; and
// bit-fields of one type share one word with every compiler's layout (Windows' too).
enum class NodeKind : std::uint32_t {
  kNull,
  kFalse,
  kTrue,
  kInteger,     // slice: the digit text, sign included
  kDouble,      // slice: the number's text, or NaN, Infinity, -Infinity
  kString,      // slice: the raw text between the quotes, escapes undecoded
  kKey,         // slice as kString
  kOpenArray,   // link: index of the matching kCloseArray
  kOpenObject,  // link: index of the matching kCloseObject
  kCloseArray,
  kCloseObject,
};

// Flags of kString and kKey nodes.
constexpr std::uint32_t kEscaped = 1;   // holds at least one backslash escape
constexpr std::uint32_t kHas7F = 2;     // holds a raw 0x7F, which the writer escapes
constexpr std::uint32_t kSkip = 4;      // kKey only: a later appearance of a repeated name
constexpr std::uint32_t kRepeated = 8;  // kKey only: the first appearance; its value is elsewhere

// The length field of a slice of this length or more, whose length is then found in the
// text (SliceLength): a string or a number of 16 MiB is rare, and costs its own length
// to measure, while every other node is a third smaller.
constexpr std::uint32_t kLongSlice = (std::uint32_t{1} << 24) - 1;

struct Node;
// SliceLength of a slice of kLongSlice bytes or more, measured in the text.
std::uint32_t LongSliceLength(const Node& n, std::string_view text);

// Eight bytes: a record of seven fields is sixteen nodes, so the tape of a message of
// small records is about 0.9 times the message.
struct Node {
  union {
    std::uint32_t offset;  // kInteger, kDouble, kString, kKey: where the slice starts
    std::uint32_t link;    // kOpenArray, kOpenObject: index of the matching close
  };
  std::uint32_t length : 24;  // of the slice, or kLongSlice
  NodeKind kind : 4;
  std::uint32_t flags : 4;
};
static_assert(sizeof(Node) == 8, "nodes are kept small: the tape is the reader's memory");

// The length of the slice of `n` (a kInteger, kDouble, kString or kKey node) in `text`,
// the whole text its document was read from.
inline std::uint32_t SliceLength(const Node& n, std::string_view text) {
  if (__builtin_expect(n.length != kLongSlice, 1)) return n.length;
  return LongSliceLength(n, text);
}

// An array of trivially copyable nodes in tape memory (delivery/tape_memory.h): a large
// tape grows by remapping instead of copying, which keeps the peak memory of big
// documents low, and its pages are huge where the system offers them. Its builder writes
// the nodes within the capacity and then sets the size.
class NodeArray {
 public:
  NodeArray() = default;
  NodeArray(const NodeArray&) = delete;
  NodeArray& operator=(const NodeArray&) = delete;
  NodeArray(NodeArray&& other) noexcept;
  NodeArray& operator=(NodeArray&& other) noexcept;
  ~NodeArray();

  // Grows the capacity to at least `capacity`, keeping the nodes written; it may move.
  void Reserve(std::size_t capacity);
  Node* data() { return data_; }
  std::size_t capacity() const { return capacity_; }
  void SetSize(std::size_t size) { size_ = size; }
  std::size_t size() const { return size_; }
  Node& operator[](std::size_t i) { return data_[i]; }
  const Node& operator[](std::size_t i) const { return data_[i]; }

 private:
  Node* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class TapeBuilder;

}  // namespace json_detail

class JsonDocument;

// One value of a document. Valid while its document lives and is not moved from.
class JsonValue {
 public:
  JsonValue(const JsonDocument* document, std::uint32_t index) : doc_(document), index_(index) {}

  JsonKind kind() const;
  bool IsObject() const { return kind() == JsonKind::kObject; }
  bool IsArray() const { return kind() == JsonKind::kArray; }
  bool IsString() const { return kind() == JsonKind::kString; }

  // kInteger: the exact decimal text as read, e.g. "-123456789012345678901234567890".
  std::string_view IntegerText() const;
  // kDouble: the number, the double nearest to its text.
  double Double() const;
  // kString: the code points, with surrogate pairs joined and lone surrogates kept.
  std::u32string CodePoints() const;
  // kString: whether the string is exactly the ASCII text `text`.
  bool StringEquals(std::string_view text) const;
  // kString: whether the string has no characters.
  bool StringEmpty() const;

  // kArray: the elements in order. kObject: the values of the members in order.
  std::vector<JsonValue> Elements() const;
  // kObject: the member names (kString values) in order, one per distinct name.
  std::vector<JsonValue> Names() const;
  // kObject: the value of the member named `name`, if there is one. Others: nothing.
  std::optional<JsonValue> Find(std::string_view name) const;
  // kArray and kObject: whether there are no elements or members.
  bool ContainerEmpty() const;

  const JsonDocument& document() const { return *doc_; }
  std::uint32_t index() const { return index_; }

 private:
  const json_detail::Node& node() const;
  const JsonDocument* doc_;
  std::uint32_t index_;
};

// The whole decoded value; made by the JSON check (json_check.h).
class JsonDocument {
 public:
  JsonDocument() = default;
  JsonDocument(JsonDocument&&) noexcept = default;
  JsonDocument& operator=(JsonDocument&&) noexcept = default;

  // The top-level value; only for a document the reader filled.
  JsonValue root() const { return JsonValue(this, 0); }

  // Reader and writer internals.
  std::string_view text() const { return text_; }
  const json_detail::NodeArray& nodes() const { return nodes_; }
  // Index one past the subtree that starts at `index`.
  std::uint32_t SubtreeEnd(std::uint32_t index) const {
    const json_detail::Node& n = nodes_[index];
    return (n.kind == json_detail::NodeKind::kOpenArray ||
            n.kind == json_detail::NodeKind::kOpenObject)
               ? n.link + 1
               : index + 1;
  }
  // The value of the member whose name node is at `key`, after repeated names.
  std::uint32_t MemberValue(std::uint32_t key) const {
    return (nodes_[key].flags & json_detail::kRepeated) != 0 ? winners_.find(key)->second : key + 1;
  }
  std::string_view Slice(const json_detail::Node& n) const {
    return text_.substr(n.offset, json_detail::SliceLength(n, text_));
  }

 private:
  friend class json_detail::TapeBuilder;
  std::string_view text_;
  json_detail::NodeArray nodes_;
  // For the first appearance of each repeated member name: the index of the last value.
  std::unordered_map<std::uint32_t, std::uint32_t> winners_;
};

namespace json_detail {

// Appends the string's characters as UTF-16 code units, each unit below 0x80 as one
// byte and every other unit as three bytes of 0x80 or above: a form in which two
// strings are equal exactly when their code points are, and ASCII stays itself.
void AppendCodeUnits(std::string_view raw, bool escaped, std::string& out);

// Reads the four hex digits at `p` (already checked by the reader).
unsigned HexQuad(const char* p);

}  // namespace json_detail

}  // namespace vantrel
