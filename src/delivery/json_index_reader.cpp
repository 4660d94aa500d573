// The index reader. The grammar is the byte reader's, walked place by place: white space
// is never seen, a string is its opening and closing quote (with its escapes between),
// and a number or a word is read from its first byte and must end at a byte that can
// follow a value. Anything unexpected throws GiveUp, which leaves every fault, and every
// refusal, to the byte reader.
#include "delivery/json_index_reader.h"

#include <cstring>

#include "delivery/json_number.h"

namespace vantrel::json_detail {

#if defined(VANTREL_JSON_INDEX)
namespace {

// The bytes that may follow a number or a word: white space, a structural byte, a quote.
struct Follows {
  bool table[256] = {};
  constexpr Follows() {
    for (const char c : {' ', '\t', '\n', '\r', '{', '}', '[', ']', ':', ',', '"'}) {
      table[static_cast<unsigned char>(c)] = true;
    }
  }
};
constexpr Follows kFollows;

inline bool IsHex(char c) {
  return static_cast<unsigned char>(c - '0') < 10 ||
         static_cast<unsigned char>((c | 0x20) - 'a') < 6;
}

struct GiveUp {};

[[noreturn]] void Unsure() { throw GiveUp{}; }

// Where the reader is once the places are used up: at a byte no place can hold.
constexpr char kEndOfText = '\0';

// A run of places still to read.
struct Places {
  const std::uint32_t* next;
  const std::uint32_t* last;
};

// The reader keeps its cursors (the next place, the next node) in local variables of
// Read, so that they stay in registers; the helpers take and give back what they move.
class IndexReader {
 public:
  IndexReader(std::string_view text, JsonDocument& document, TapeScratch& scratch,
              std::vector<std::uint32_t>& places, SimdLevel level)
      : text_(text.data()),
        end_of_text_(text.data() + text.size()),
        index_(text, level, places),
        tape_(text, document, scratch) {}

  void Read();

 private:
  // The next part's places (none at the end of the text), with room on the tape made
  // for the nodes they give from `node`, whose new place is returned too.
  struct Part {
    Places places;
    Node* node;
  };
  Part NextPart(Node* node);
  std::uint32_t Offset(const char* p) const { return static_cast<std::uint32_t>(p - text_); }
  void Escape(const char* backslash) const;
  Node* Number(Node* node, const char* start) const;
  Node* Word(Node* node, const char* start, const char* word, std::size_t length,
             NodeKind kind) const;
  Node* Scalar(Node* node, const char* place) const;
  // Whether a number or word that ends at `end` ends where a value may.
  bool EndsValue(const char* end) const {
    return end == end_of_text_ || kFollows.table[static_cast<unsigned char>(*end)];
  }

  const char* text_;
  const char* end_of_text_;
  StructureIndex index_;
  TapeBuilder tape_;
};

// Out of line: it takes the address of its own cursor, which must not be Read's.
__attribute__((noinline)) IndexReader::Part IndexReader::NextPart(Node* node) {
  Places places{nullptr, nullptr};
  while (index_.Next(places.next, places.last) && places.next == places.last) {
  }
  return Part{places, tape_.Room(node, static_cast<std::size_t>(places.last - places.next))};
}

void IndexReader::Escape(const char* backslash) const {
  if (end_of_text_ - backslash < 2) Unsure();
  switch (backslash[1]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return;
    case 'u':
      if (end_of_text_ - backslash < 6 || !IsHex(backslash[2]) || !IsHex(backslash[3]) ||
          !IsHex(backslash[4]) || !IsHex(backslash[5])) {
        Unsure();
      }
      return;
    default:
      Unsure();
  }
}

Node* IndexReader::Number(Node* node, const char* start) const {
  const NumberText number = ReadNumberText(start, end_of_text_);
  if (number.fault != NumberFault::kNone || !EndsValue(number.end)) Unsure();
  return TapeBuilder::AppendSlice(node, number.integer ? NodeKind::kInteger : NodeKind::kDouble, 0,
                                  Offset(start), static_cast<std::uint32_t>(number.end - start));
}

// A word; NaN, Infinity and -Infinity are doubles whose text is the word.
Node* IndexReader::Word(Node* node, const char* start, const char* word, std::size_t length,
                        NodeKind kind) const {
  if (static_cast<std::size_t>(end_of_text_ - start) < length ||
      std::memcmp(start, word, length) != 0 || !EndsValue(start + length)) {
    Unsure();
  }
  return TapeBuilder::AppendSlice(node, kind, 0, Offset(start), static_cast<std::uint32_t>(length));
}

// A number or a word.
Node* IndexReader::Scalar(Node* node, const char* place) const {
  if (IsDigit(*place)) return Number(node, place);
  switch (*place) {
    case '-':
      if (end_of_text_ - place > 1 && place[1] == 'I') {
        return Word(node, place, "-Infinity", 9, NodeKind::kDouble);
      }
      return Number(node, place);
    case 't':
      return Word(node, place, "true", 4, NodeKind::kTrue);
    case 'f':
      return Word(node, place, "false", 5, NodeKind::kFalse);
    case 'n':
      return Word(node, place, "null", 4, NodeKind::kNull);
    case 'N':
      return Word(node, place, "NaN", 3, NodeKind::kDouble);
    case 'I':
      return Word(node, place, "Infinity", 8, NodeKind::kDouble);
    default:
      Unsure();
  }
}

// A value at the top is a scalar followed by the end, or a container read by the loop,
// which knows at every point whether it is in an object or an array and looks at the
// depth only when a container closes. Each place gives at most one node, so the tape has
// room for a whole part once the part is indexed.
void IndexReader::Read() {
  const char* const text = text_;
  Places places{nullptr, nullptr};
  Node* node = tape_.Start();
  auto next = [&]() __attribute__((always_inline))->const char* {
    if (places.next == places.last) {
      const Part part = NextPart(node);
      places = part.places;
      node = part.node;
      if (places.next == places.last) return &kEndOfText;
    }
    return text + *places.next++;
  };
  // A string or name from its opening quote: most have no place but their closing one.
  // Inside a string the index holds only its escapes, its bytes below 0x20 and above 0x7E
  // (of which only 0x7F is valid there) and its closing quote.
  auto string = [&](const char* open, NodeKind kind) __attribute__((always_inline)) {
    const char* place = next();
    std::uint8_t flags = 0;
    for (; *place != '"'; place = next()) {
      if (*place == '\\') {
        Escape(place);
        flags |= kEscaped;
      } else if (*place == 0x7F) {
        flags |= kHas7F;
      } else {
        Unsure();  // a byte no string may hold, or the end of the text
      }
    }
    node = TapeBuilder::AppendSlice(node, kind, flags, static_cast<std::uint32_t>(open - text) + 1,
                                    static_cast<std::uint32_t>(place - open - 1));
  };

  const char* place = next();
  bool in_object;
  switch (*place) {
    case '{':
      goto open_object;
    case '[':
      goto open_array;
    case '"':
      string(place, NodeKind::kString);
      break;
    default:
      node = Scalar(node, place);
  }
  if (next() != &kEndOfText) Unsure();
  tape_.Finish(node);
  return;

open_object:
  node = tape_.Open(node, NodeKind::kOpenObject);
  if (node == nullptr) Unsure();
  in_object = true;
  place = next();
  if (*place == '}') goto close;
  goto name;
open_array:
  node = tape_.Open(node, NodeKind::kOpenArray);
  if (node == nullptr) Unsure();
  in_object = false;
  place = next();
  if (*place == ']') goto close;
value:
  switch (*place) {
    case '{':
      goto open_object;
    case '[':
      goto open_array;
    case '"':
      string(place, NodeKind::kString);
      break;
    default:
      node = Scalar(node, place);
  }
after_value:
  place = next();
  if (*place == ',') {
    place = next();
    if (in_object) goto name;
    goto value;
  }
  if (*place != (in_object ? '}' : ']')) Unsure();
close:
  node = tape_.Close(node);
  if (tape_.depth() == 0) {
    if (next() != &kEndOfText) Unsure();
    tape_.Finish(node);
    return;
  }
  in_object = tape_.InObject();
  goto after_value;
name:
  if (*place != '"') Unsure();
  string(place, NodeKind::kKey);
  tape_.NoteName(node - 1);
  if (*next() != ':') Unsure();
  place = next();
  goto value;
}

}  // namespace

bool ReadWithIndex(std::string_view text, JsonDocument& document, TapeScratch& scratch,
                   std::vector<std::uint32_t>& places, SimdLevel level) {
  if (level == SimdLevel::kNone) return false;
  try {
    IndexReader reader(text, document, scratch, places, level);
    reader.Read();
    return true;
  } catch (const GiveUp&) {
    return false;
  }
}

#else

bool ReadWithIndex(std::string_view, JsonDocument&, TapeScratch&, std::vector<std::uint32_t>&,
                   SimdLevel) {
  return false;
}

#endif

}  // namespace vantrel::json_detail
