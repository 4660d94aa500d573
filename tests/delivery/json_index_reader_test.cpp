// The index reader against the byte reader, the reader of record: on valid texts of
// every kind the index reader accepts and builds node for node the same tape; on every
// text the byte reader rejects or refuses, it gives up. And the JSON check gives the same
// outcome at every instruction set this machine runs.
#include "delivery/json_index_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "delivery/json_check.h"

#if defined(VANTREL_JSON_INDEX)

namespace vantrel::json_detail {
namespace {

// Valid texts of every kind, and small records that are then broken at every place.
std::vector<std::string> ValidTexts() {
  std::vector<std::string> texts = {
      "0",
      "-0",
      "1.5",
      "-1e-5",
      "123456789012345678901234567890",
      "NaN",
      "-Infinity",
      "Infinity",
      "true",
      "false",
      "null",
      "\"\"",
      "\"abc\"",
      "{}",
      "[]",
      " [ ] ",
      "\t\r\n{\"a\" :\t1 ,\"b\":[true,false,null]}\n",
      R"({"a": [1, -2.5e-3, 0, 1E+2, NaN, Infinity, -Infinity], "b": {"c": "d"}})",
      R"({"e": "\u00e9\ud83d\ude00\ud800 \"q\" \\ \/ \b\f\n\r\t", "\u0061": 2, "a": 3})",
      "\"\x7f\"",
      "[\"a\x7f\\u0000\", \"\\\\\\\\\", \"\\\\\\\"\"]",
      std::string(10000, '[') + std::string(10000, ']'),
  };
  // Forty members over thirty-five names, so n0 to n4 each appear twice, and n0 comes a third time
  // holding an object in which "x" repeats, so repeats are tested at two depths.
  std::string names = "{";
  for (int i = 0; i < 40; ++i)
    names += "\"n" + std::to_string(i % 35) + "\": " + std::to_string(i) + ", ";
  texts.push_back(names + "\"n0\": {\"x\": [1, {\"x\": 2, \"x\": 3}]}}");
  // Of the 3000 pieces, 429 (every i divisible by 7) are the two-byte escape and 2571 are ten
  // letters, giving a string of 26,568 bytes.
  std::string long_string = "[\"";
  for (int i = 0; i < 3000; ++i) long_string += i % 7 == 0 ? "\\n" : "abcdefghij";
  texts.push_back(long_string + "\", 1]");
  std::string many = "[";
  // i * 7919 % 1000 scatters the integer parts over 0 to 999, so the 20000 numbers have one, two
  // or three integer digits in no regular order.
  for (int i = 0; i < 20000; ++i) many += std::to_string(i * 7919 % 1000) + ".25, ";
  texts.push_back(many + "{\"k\": \"v\"}]");
  return texts;
}

std::vector<std::string> BrokenTexts() {
  const std::vector<std::string> seeds = {
      R"({"a": [1, -2.5e-3, true, null, "s\n\u00e9"], "b": {"c": -Infinity}})",
      "[\"\\\\\", \"x\\\"y\", 0, 1e5, {\"\": []}]",
  };
  // The replacement bytes are the ones the grammar reacts to, plus a control byte, 0x7F and a high
  // byte; NUL is appended on its own because a string built from a literal stops at the first NUL.
  std::string bytes = "\"\\{}[],: 0-.eEx\x01\x7f\x80";
  bytes += '\0';
  std::vector<std::string> texts = {
      "",          " ",         "{} {}",
      "01",        "1.",        "[1,]",
      "{\"a\" 1}", "\"\\u12\"", std::string(10001, '[') + std::string(10001, ']')};
  // At each place i, including the end, the seed is cut to i bytes (i = 0 gives the empty text),
  // and byte i is replaced by each listed byte, or that byte is appended when i is the end. Many
  // of these changes stay valid; the test filters those out.
  for (const std::string& seed : seeds) {
    for (std::size_t i = 0; i <= seed.size(); ++i) {
      texts.push_back(seed.substr(0, i));
      for (const char b : bytes) {
        std::string changed = seed;
        if (i < seed.size()) {
          changed[i] = b;
        } else {
          changed += b;
        }
        texts.push_back(changed);
      }
    }
  }
  return texts;
}

// An ASSERT here returns only from this helper: the caller's loop goes on, but the failure is
// recorded.
void ExpectSameTape(const JsonDocument& a, const JsonDocument& b) {
  ASSERT_EQ(a.nodes().size(), b.nodes().size());
  for (std::uint32_t i = 0; i < a.nodes().size(); ++i) {
    const Node& x = a.nodes()[i];
    const Node& y = b.nodes()[i];
    // Copies: a bit-field cannot be passed by reference.
    ASSERT_EQ(NodeKind{x.kind}, NodeKind{y.kind}) << "node " << i;
    ASSERT_EQ(std::uint32_t{x.flags}, std::uint32_t{y.flags}) << "node " << i;
    ASSERT_EQ(x.offset, y.offset) << "node " << i;
    ASSERT_EQ(std::uint32_t{x.length}, std::uint32_t{y.length}) << "node " << i;
    // Key nodes must also give the same MemberValue in both documents, so both readers must pair
    // each key with the same value.
    if (x.kind == NodeKind::kKey) {
      ASSERT_EQ(a.MemberValue(i), b.MemberValue(i)) << "node " << i;
    }
  }
}

// The byte reader at kNone is the reference. Each level gets a new scratch, places vector and
// document, so nothing carries over from one level to the next.
TEST(JsonIndexReaderTest, BuildsTheByteReadersTapeOfValidTexts) {
  for (const std::string& text : ValidTexts()) {
    SCOPED_TRACE("text: " + text.substr(0, 80));
    const JsonCheckResult bytewise = CheckJsonAt(text, SimdLevel::kNone);
    ASSERT_TRUE(bytewise.valid) << bytewise.fault.Description();
    for (const SimdLevel level : RunnableSimdLevels()) {
      TapeScratch scratch;
      std::vector<std::uint32_t> places;
      JsonDocument document;
      ASSERT_TRUE(ReadWithIndex(text, document, scratch, places, level));
      ExpectSameTape(document, bytewise.document);
    }
  }
}

// The byte reader either reports the text invalid or throws JsonReaderError to refuse it; both
// count as not taken.
TEST(JsonIndexReaderTest, GivesUpOnEveryTextTheByteReaderDoesNotTake) {
  for (const std::string& text : BrokenTexts()) {
    bool taken = true;
    try {
      taken = CheckJsonAt(text, SimdLevel::kNone).valid;
    } catch (const JsonReaderError&) {
      taken = false;
    }
    if (taken) continue;  // a change that left the text valid
    SCOPED_TRACE("text: " + text);
    for (const SimdLevel level : RunnableSimdLevels()) {
      TapeScratch scratch;
      std::vector<std::uint32_t> places;
      JsonDocument document;
      EXPECT_FALSE(ReadWithIndex(text, document, scratch, places, level));
    }
  }
}

// The outcome is compared as text ("valid", the fault's description, or the refusal message), so
// every level must agree on the fault too, not only on validity. The extra text puts non-ASCII
// bytes inside a string.
TEST(JsonIndexReaderTest, EveryLevelGivesTheSameOutcome) {
  std::vector<std::string> texts = ValidTexts();
  for (std::string& text : BrokenTexts()) texts.push_back(std::move(text));
  texts.push_back("[1, \"\xc3\xa9\"]");
  for (const std::string& text : texts) {
    SCOPED_TRACE("text: " + text.substr(0, 80));
    auto outcome = [&text](SimdLevel level) {
      try {
        const JsonCheckResult result = CheckJsonAt(text, level);
        return result.valid ? std::string("valid") : result.fault.Description();
      } catch (const JsonReaderError& error) {
        return std::string("refused: ") + error.what();
      }
    };
    const std::string bytewise = outcome(SimdLevel::kNone);
    for (const SimdLevel level : RunnableSimdLevels()) EXPECT_EQ(outcome(level), bytewise);
  }
}

}  // namespace
}  // namespace vantrel::json_detail

#endif
