// The structural index: the classes of every byte at every place of a block, by each
// instruction set this machine runs, and the places of whole texts (escapes, quotes,
// runs, strings across blocks and parts) against a byte-by-byte account of the same rules.
#include "delivery/json_structure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if defined(VANTREL_JSON_INDEX)

namespace vantrel::json_detail {
namespace {

const char* LevelName(SimdLevel level) {
  return level == SimdLevel::kAvx512 ? "AVX-512" : level == SimdLevel::kAvx2 ? "AVX2" : "SSE2";
}

BlockClasses ClassesOneByOne(const unsigned char* block) {
  BlockClasses c{};
  for (int i = 0; i < 64; ++i) {
    const unsigned char b = block[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    const bool op = b == '{' || b == '}' || b == '[' || b == ']' || b == ':' || b == ',';
    const bool space = b == ' ' || b == '\t' || b == '\n' || b == '\r';
    if (b == '"') c.quote |= bit;
    if (b == '\\') c.backslash |= bit;
    if (op) c.op |= bit;
    if (op || space) c.ends_run |= bit;
    if (b < 0x20 || b > 0x7E) c.odd |= bit;
  }
  return c;
}

TEST(JsonStructureTest, ClassifiesEveryByteAtEveryPlace) {
  std::mt19937 random(5);
  for (const SimdLevel level : RunnableSimdLevels()) {
    SCOPED_TRACE(LevelName(level));
    unsigned char block[64];
    for (int byte = 0; byte < 256; ++byte) {
      for (int place = 0; place < 64; ++place) {
        for (unsigned char& b : block) b = static_cast<unsigned char>(random() % 128);
        block[place] = static_cast<unsigned char>(byte);
        const BlockClasses want = ClassesOneByOne(block);
        const BlockClasses got = ClassifyBlock(reinterpret_cast<const char*>(block), level);
        ASSERT_EQ(got.quote, want.quote) << "byte " << byte << " at " << place;
        ASSERT_EQ(got.backslash, want.backslash) << "byte " << byte << " at " << place;
        ASSERT_EQ(got.op, want.op) << "byte " << byte << " at " << place;
        ASSERT_EQ(got.ends_run, want.ends_run) << "byte " << byte << " at " << place;
        ASSERT_EQ(got.odd, want.odd) << "byte " << byte << " at " << place;
      }
    }
  }
}

// The places by the rules of json_structure.h, one byte after the other. A backslash
// that is not itself escaped escapes the byte after it, inside strings or not; an
// escaped quote opens or closes nothing.
std::vector<std::uint32_t> PlacesOneByOne(const std::string& text) {
  std::vector<std::uint32_t> places;
  bool inside = false;
  bool escapes_next = false;
  bool in_run = false;
  for (std::uint32_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const bool escaped = escapes_next;
    escapes_next = b == '\\' && !escaped;
    const bool quote = b == '"' && !escaped;
    if (inside) {
      if (quote) inside = false;
      if (quote || escapes_next || b < 0x20 || b > 0x7E) places.push_back(i);
      continue;
    }
    const bool op = b == '{' || b == '}' || b == '[' || b == ']' || b == ':' || b == ',';
    const bool space = b == ' ' || b == '\t' || b == '\n' || b == '\r';
    if (quote || op) places.push_back(i);
    if (quote) inside = true;
    if (quote || op || space) {
      in_run = false;
    } else {
      if (!in_run) places.push_back(i);
      in_run = true;
    }
  }
  return places;
}

std::vector<std::uint32_t> Indexed(const std::string& text, SimdLevel level) {
  std::vector<std::uint32_t> memory;
  std::vector<std::uint32_t> places;
  StructureIndex index(text, level, memory);
  const std::uint32_t* begin;
  const std::uint32_t* end;
  while (index.Next(begin, end)) places.insert(places.end(), begin, end);
  return places;
}

// Texts of every length up to a few blocks and across the 16 KiB parts, mostly of the
// bytes the index looks at: backslash runs of every length before quotes, strings that
// open and close anywhere, runs of scalars, control and high bytes.
TEST(JsonStructureTest, FindsThePlacesOfWholeTexts) {
  const std::string alphabet = "\"\"\\\\\\{}[]:, \t\n\rab01-.\x01\x1f\x7f\x80\xff";
  std::mt19937 random(9);
  std::vector<std::string> texts = {"",  " ",          "\"",         "\\",
                                    "1", "\"a\\\"b\"", "[\"\\\\\"]", std::string(200, ',')};
  for (std::size_t length = 1; length <= 200; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      texts.push_back(text);
    }
  }
  for (const std::size_t length : {16383u, 16384u, 16385u, 40000u}) {
    for (int round = 0; round < 5; ++round) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) {
        text += random() % 8 == 0 ? alphabet[random() % alphabet.size()] : 'x';
      }
      texts.push_back(text);
    }
  }
  for (const SimdLevel level : RunnableSimdLevels()) {
    SCOPED_TRACE(LevelName(level));
    for (const std::string& text : texts) {
      ASSERT_EQ(Indexed(text, level), PlacesOneByOne(text)) << "text of " << text.size();
    }
  }
}

}  // namespace
}  // namespace vantrel::json_detail

#endif
