// The tape builder. Repeated names are found per object: a 256-bit filter rules out most
// names at once, a few dozen are compared one by one, and beyond that a hash index per
// depth holds them; names with escapes are compared by their code units.
#include "delivery/json_tape_builder.h"

#include <algorithm>

namespace vantrel::json_detail {
namespace {

// Scratch that grew beyond this for one large document is given back afterwards.
constexpr std::size_t kKeptScratch = 1 << 16;

std::string_view SliceText(const Node& n, std::string_view text) {
  return text.substr(n.offset, SliceLength(n, text));
}

std::string CodeUnits(const Node& name, std::string_view text) {
  std::string units;
  AppendCodeUnits(SliceText(name, text), (name.flags & kEscaped) != 0, units);
  return units;
}

}  // namespace

TapeBuilder::TapeBuilder(std::string_view text, JsonDocument& document, TapeScratch& scratch)
    : text_(text),
      nodes_(document.nodes_),
      winners_(document.winners_),
      frames_(scratch.frames),
      name_index_(scratch.name_index) {
  document.text_ = text;
  // Untouched capacity costs address space, not memory: reserve generously once.
  nodes_.Reserve(text.size() / 4 + 16);
  frames_.clear();
}

TapeBuilder::~TapeBuilder() {
  for (auto& index : name_index_) {
    if (index) index->clear();
  }
  if (frames_.capacity() > kKeptScratch) std::vector<TapeScratch::Frame>().swap(frames_);
}

Node* TapeBuilder::Grow(std::size_t used, std::size_t count) {
  const std::size_t capacity = nodes_.capacity();
  nodes_.Reserve(std::max(used + count, capacity < 64 ? 64 : capacity + capacity / 2));
  return nodes_.data() + used;
}

void TapeBuilder::ForgetNames() {
  auto& index = name_index_[frames_.size() - 1];
  if (index) index->clear();
}

// A repeated name keeps the place of its first appearance and takes the newest value:
// the first name links to the value that follows `name`, and `name` is skipped. The
// object's earlier names are found on the tape, each before its (complete) value.
void TapeBuilder::NoteMaybeRepeated(std::uint32_t name) {
  TapeScratch::Frame& frame = frames_.back();
  const Node& node = nodes_[name];
  auto send_all_here = [&frame] {
    for (std::uint64_t& bits : frame.name_bits) bits = ~std::uint64_t{0};
  };
  if ((node.flags & kEscaped) != 0) {
    frame.escaped_names = true;
    send_all_here();
  }
  auto for_each_name = [this, &frame, name](auto visit) {
    for (std::uint32_t i = frame.open + 1; i < name;) {
      if ((nodes_[i].flags & kSkip) == 0 && visit(i)) return;
      const Node& value = nodes_[i + 1];
      const bool container =
          value.kind == NodeKind::kOpenArray || value.kind == NodeKind::kOpenObject;
      i = container ? value.link + 1 : i + 2;
    }
  };
  std::uint32_t first = 0;
  bool repeated = false;
  if (!frame.many_names) {
    const std::string_view text = SliceText(node, text_);
    std::string units;
    if (frame.escaped_names) units = CodeUnits(node, text_);
    std::uint32_t compared = 0;
    for_each_name([&](std::uint32_t other_name) {
      const Node& other = nodes_[other_name];
      repeated =
          frame.escaped_names ? CodeUnits(other, text_) == units : text == SliceText(other, text_);
      first = other_name;
      ++compared;
      return repeated;
    });
    // The filter passes most names by uncounted; a long walk tells an object of many.
    if (compared >= kLinearNames) {
      frame.many_names = true;
      send_all_here();
    }
  } else {
    const std::size_t depth = frames_.size() - 1;
    if (name_index_.size() <= depth) name_index_.resize(depth + 1);
    auto& index = name_index_[depth];
    if (!index) index = std::make_unique<std::unordered_map<std::string, std::uint32_t>>();
    if (index->empty()) {
      for_each_name([&](std::uint32_t other_name) {
        index->emplace(CodeUnits(nodes_[other_name], text_), other_name);
        return false;
      });
    }
    const auto inserted = index->emplace(CodeUnits(node, text_), name);
    if (!inserted.second) {
      first = inserted.first->second;
      repeated = true;
    }
  }
  if (repeated) {
    nodes_[first].flags |= kRepeated;
    winners_[first] = name + 1;
    nodes_[name].flags |= kSkip;
  }
}

}  // namespace vantrel::json_detail
