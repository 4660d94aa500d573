// The tape of a document as a reader finds its values, in document order: values
// appended, containers opened and closed (the opening node linked to its close), member
// names noted so that a repeated name keeps its first place and takes its last value.
// Both readers build through it, so a text gives the same tape whichever of them reads it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "delivery/json_value.h"

namespace vantrel::json_detail {

// The builder's working memory, kept from one document to the next so that a small
// document costs no allocation but its tape.
struct TapeScratch {
  struct Frame {
    std::uint32_t open;  // index of the container's opening node
    bool object;
    bool escaped_names;  // some name has escapes: names are compared by their code units
    bool many_names;     // names are looked up in the hash index of the object's depth
    // Two bits per name, from NameHash: a quick "not seen yet". All ones once the names
    // have escapes or are many, which sends every later name to NoteMaybeRepeated.
    std::uint64_t name_bits[4];
  };
  std::vector<Frame> frames;
  // Objects with many members look names up here instead of comparing with each; one
  // index per depth, filled lazily.
  std::vector<std::unique_ptr<std::unordered_map<std::string, std::uint32_t>>> name_index;
};

// The nodes are written at a cursor that the reader keeps (in a register, where it can):
// every call that writes takes the cursor and gives back the new one. The reader makes
// room before it writes, and ends with Finish.
class TapeBuilder {
 public:
  // Starts the tape of `document` over `text`, which the document then refers to.
  TapeBuilder(std::string_view text, JsonDocument& document, TapeScratch& scratch);
  TapeBuilder(const TapeBuilder&) = delete;
  TapeBuilder& operator=(const TapeBuilder&) = delete;
  ~TapeBuilder();

  // The first node to write.
  Node* Start() { return nodes_.data(); }
  // Room for `count` more nodes from `at`; the tape may move, so the cursor is returned.
  Node* Room(Node* at, std::size_t count) {
    const auto used = static_cast<std::size_t>(at - nodes_.data());
    return nodes_.capacity() - used >= count ? at : Grow(used, count);
  }
  // The tape ends before `at`.
  void Finish(Node* at) { nodes_.SetSize(static_cast<std::size_t>(at - nodes_.data())); }

  // Open containers.
  std::size_t depth() const { return frames_.size(); }
  bool InObject() const { return frames_.back().object; }

  // Opens an array or an object at `at`; null, writing nothing, when that would nest
  // deeper than kJsonMaxDepth.
  Node* Open(Node* at, NodeKind kind) {
    if (frames_.size() >= kJsonMaxDepth) return nullptr;
    // Made in place, field by field: a frame built aside and copied in whole is read back
    // in pieces wider than the stores that wrote it, which the processor cannot forward.
    TapeScratch::Frame& frame = frames_.emplace_back();
    frame.open = Index(at);
    frame.object = kind == NodeKind::kOpenObject;
    return Write(at, kind, 0, 0, 0);
  }
  // Closes the innermost container at `at`.
  Node* Close(Node* at) {
    const TapeScratch::Frame& frame = frames_.back();
    nodes_[frame.open].link = Index(at);
    at = Write(at, frame.object ? NodeKind::kCloseObject : NodeKind::kCloseArray, 0, 0, 0);
    if (frame.object && frames_.size() <= name_index_.size()) ForgetNames();
    frames_.pop_back();
    return at;
  }

  // A string or name (kString, kKey), a number (kInteger, kDouble) or a word: the text
  // from `offset`, `length` bytes long.
  static Node* AppendSlice(Node* at, NodeKind kind, std::uint8_t flags, std::uint32_t offset,
                           std::uint32_t length) {
    return Write(at, kind, flags, offset, length);
  }

  // The name at `name` (a kKey, just appended): a repeat of an earlier name of the same
  // object takes that name's place. Most names are new, which the filter of the object's
  // names shows at once: a name sets two bits in one of its four words, so that a name
  // costs one load and one store, and the filter is read without a branch on each bit.
  void NoteName(Node* name) {
    TapeScratch::Frame& frame = frames_.back();
    const std::uint64_t hash = NameHash(*name);
    std::uint64_t& bits = frame.name_bits[hash & 3];
    const std::uint64_t first = std::uint64_t{1} << ((hash >> 2) & 63);
    const std::uint64_t mask = first | std::uint64_t{1} << ((hash >> 8) & 63);
    const bool sure_new = (bits & mask) != mask;
    bits |= mask;
    if (sure_new & ((name->flags & kEscaped) == 0)) return;
    NoteMaybeRepeated(Index(name));
  }

 private:
  // Once a name has been compared with this many of its object's names, the object's
  // later names are looked up in a hash index instead.
  static constexpr std::uint32_t kLinearNames = 32;

  static Node* Write(Node* at, NodeKind kind, std::uint8_t flags, std::uint32_t offset,
                     std::uint32_t length) {
    Node node;  // made whole in registers, then stored at once
    node.offset = offset;
    node.length = length < kLongSlice ? length : kLongSlice;
    node.kind = kind;
    node.flags = flags;
    *at = node;
    return at + 1;
  }
  std::uint32_t Index(const Node* at) const { return static_cast<std::uint32_t>(at - &nodes_[0]); }
  // Names that differ here differ in full: a name seen once sets two bits (of 256) in
  // its object's filter, from a hash of its length and its first and last two bytes. A
  // name lies between its quotes, which stand in for the bytes a name of one byte lacks.
  std::uint64_t NameHash(const Node& name) const {
    // A long name hashes as if it were kLongSlice bytes long: equal names still hash alike.
    const std::uint32_t length = name.length;
    if (length == 0) return 0;
    const char* p = text_.data() + name.offset;
    std::uint16_t first;
    std::uint16_t last;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&last, p + length - 2, sizeof last);
    const std::uint64_t key = length | std::uint64_t{first} << 16 | std::uint64_t{last} << 32;
    const std::uint64_t product = key * 0x9E3779B97F4A7C15ULL;
    return product ^ product >> 32;  // low bits that depend on every bit of the key
  }
  Node* Grow(std::size_t used, std::size_t count);
  void NoteMaybeRepeated(std::uint32_t name);
  void ForgetNames();

  std::string_view text_;
  NodeArray& nodes_;
  std::unordered_map<std::uint32_t, std::uint32_t>& winners_;
  std::vector<TapeScratch::Frame>& frames_;
  std::vector<std::unique_ptr<std::unordered_map<std::string, std::uint32_t>>>& name_index_;
};

}  // namespace vantrel::json_detail
