// The JSON check: which texts it takes, where it places the fault of those it does not,
// what it refuses outright (non-ASCII bytes, nesting too deep), and the decoded value.
#include "delivery/json_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vantrel {
namespace {

struct Rejected {
  std::string text;
  std::size_t line;
  std::size_t column;
  std::size_t offset;
};

TEST(JsonCheckTest, PlacesTheFaultOfInvalidText) {
  const std::vector<Rejected> cases = {
      {R"({"a": 1 "b": 2})", 1, 9, 8},  // missing comma, where the '"' stands
      {"", 1, 1, 0},                    // empty body
      {"   ", 1, 4, 3},                 // white space only
      {"{} {}", 1, 4, 3},               // two values
      {"[1]\n[2]", 2, 1, 4},
      {"[1,]", 1, 4, 3},         // trailing comma in an array
      {R"({"a":1,})", 1, 8, 7},  // trailing comma in an object
      {R"({"a" 1})", 1, 6, 5},   // missing colon
      {"{1:2}", 1, 2, 1},        // name not a string
      {"{'a':1}", 1, 2, 1},      // single quotes
      {"[", 1, 2, 1},
      {"{", 1, 2, 1},
      {R"({"a":)", 1, 6, 5},
      {"[1 2]", 1, 4, 3},
      {"[1,\n 2 x]", 2, 4, 7},  // line feeds start lines; column from 1
      {"\r\n\r\n  x", 3, 3, 6},
      {"\"abc", 1, 1, 0},  // unterminated: placed at its opening quote
      {"[\"a\\", 1, 2, 1},
      {"\"\\ud800", 1, 1, 0},
      {"\"a\x01\"", 1, 3, 2},  // raw control character
      {"\"a\tb\"", 1, 3, 2},
      {"\"a\nb\"", 1, 3, 2},
      {"\"a\x1f\"", 1, 3, 2},
      {"\"\\x\"", 1, 2, 1},  // escape outside RFC 8259: at its backslash
      {"\"\\U0041\"", 1, 2, 1},
      {"\"\\'\"", 1, 2, 1},
      {"\"\\u12G4\"", 1, 2, 1},
      {"\"\\u12\"", 1, 2, 1},
      {"\"\\u\"", 1, 2, 1},
      {"01", 1, 2, 1},  // leading zero
      {"-", 1, 1, 0},
      {"-a", 1, 1, 0},
      {"1.", 1, 3, 2},
      {"1.e5", 1, 3, 2},
      {"1e", 1, 3, 2},
      {"1e+", 1, 4, 3},
      {".5", 1, 1, 0},
      {"+1", 1, 1, 0},
      {"0x10", 1, 2, 1},
      {"nan", 1, 1, 0},
      {"-NaN", 1, 1, 0},
      {"inf", 1, 1, 0},
      {"infinity", 1, 1, 0},
      {"+Infinity", 1, 1, 0},
      {"Infinit", 1, 1, 0},
      {"tru", 1, 1, 0},
      {"True", 1, 1, 0},
      {"nul", 1, 1, 0},
      {"truex", 1, 5, 4},
      {"\x0b"
       "1",
       1, 1, 0},  // vertical tab is not white space
      {"\f1", 1, 1, 0},
      {std::string("[1]\0", 4), 1, 4, 3},
      {"[1]]", 1, 4, 3},
      {"{\"a\":1]", 1, 7, 6},
      {"[1}", 1, 3, 2},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    const JsonCheckResult result = CheckJson(c.text);
    ASSERT_FALSE(result.valid);
    EXPECT_EQ(result.fault.line, c.line);
    EXPECT_EQ(result.fault.column, c.column);
    EXPECT_EQ(result.fault.offset, c.offset);
  }
}

// A string is scanned eight bytes at a time: its end, and a raw control character in it,
// are found at every place of a string longer than a word.
TEST(JsonCheckTest, FindsWhereAStringEndsOrFailsAtEveryPlace) {
  for (std::size_t length = 0; length <= 20; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    const std::string body(length, 'x');
    const std::string closed = "[\"" + body + "\", 1]";
    const JsonCheckResult whole = CheckJson(closed);
    ASSERT_TRUE(whole.valid) << whole.fault.Description();
    EXPECT_TRUE(whole.document.root().Elements()[0].StringEquals(body));
    for (const char control : {'\x01', '\n', '\x1f'}) {
      std::string text = "[\"" + body + "yyyyyyyyyy\"]";
      text[2 + length] = control;
      const JsonCheckResult bad = CheckJson(text);
      ASSERT_FALSE(bad.valid);
      EXPECT_EQ(bad.fault.what, "Invalid control character at");
      EXPECT_EQ(bad.fault.offset, 2 + length);
    }
    const std::string unclosed = "[\"" + body;
    const JsonCheckResult open = CheckJson(unclosed);
    ASSERT_FALSE(open.valid);
    EXPECT_EQ(open.fault.what, "Unterminated string starting at");
    EXPECT_EQ(open.fault.offset, 1u);
  }
}

TEST(JsonCheckTest, DescribesTheFaultAndItsPlace) {
  const JsonCheckResult missing_comma = CheckJson(R"({"a": 1 "b": 2})");
  ASSERT_FALSE(missing_comma.valid);
  EXPECT_EQ(missing_comma.fault.Description(), "Expecting ',' delimiter: line 1 column 9 (char 8)");
  const JsonCheckResult empty = CheckJson("");
  EXPECT_EQ(empty.fault.Description(), "Expecting value: line 1 column 1 (char 0)");
  const JsonCheckResult two = CheckJson("{} {}");
  EXPECT_EQ(two.fault.Description(), "Extra data: line 1 column 4 (char 3)");
  const JsonCheckResult control = CheckJson("\"a\x01\"");
  EXPECT_EQ(control.fault.Description(), "Invalid control character at: line 1 column 3 (char 2)");
}

TEST(JsonCheckTest, AcceptsEveryKindOfValue) {
  const std::vector<std::string> accepted = {
      "{}",
      "[]",
      "\"\"",
      "\"abc\"",
      "0",
      "-0",
      "1",
      "-1",
      "1.5",
      "-0.0",
      "1e5",
      "1E5",
      "1e+5",
      "1e-5",
      "1.5E-5",
      "true",
      "false",
      "null",
      "NaN",
      "Infinity",
      "-Infinity",
      " \t\r\n[1, 2]\n\r\t ",
      "[NaN, Infinity, -Infinity]",
      "{\"a\": [1, {\"b\": null}]}",
      "\"\x7f\"",
      "\"\\ud800\"",
      "\"\\udc00\\ud800\"",
      "\"\\uD83D\\uDE00\"",
      "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
      "\"\\u0000\"",
      "[[[[]]]]",
      "123456789012345678901234567890",
      "{\"\":0}",
      "{\"a\":1,\"a\":2}",
  };
  for (const std::string& text : accepted) {
    SCOPED_TRACE("text: " + text);
    const JsonCheckResult result = CheckJson(text);
    EXPECT_TRUE(result.valid) << result.fault.Description();
  }
}

TEST(JsonCheckTest, DecodesKindsAndNumbers) {
  struct Case {
    std::string text;
    JsonKind kind;
  };
  const std::vector<Case> cases = {
      {"null", JsonKind::kNull},  {"true", JsonKind::kTrue},        {"false", JsonKind::kFalse},
      {"12", JsonKind::kInteger}, {"-0", JsonKind::kInteger},       {"1.0", JsonKind::kDouble},
      {"1e2", JsonKind::kDouble}, {"NaN", JsonKind::kDouble},       {"\"s\"", JsonKind::kString},
      {"[1]", JsonKind::kArray},  {"{\"a\":1}", JsonKind::kObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    const JsonCheckResult result = CheckJson(c.text);
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(result.document.root().kind(), c.kind);
  }

  struct Number {
    std::string text;
    double value;
  };
  const double inf = INFINITY;
  const std::vector<Number> numbers = {
      {"1E2", 100.0},
      {"0.1", 0.1},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"-0.0", -0.0},
      {"123456789e-999999999999999999999", 0.0},
      {"0.000001e999999999999999999999", inf},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1.7976931348623159e308", inf},  // rounds past the largest double
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"2.4703282292062327e-324", 0.0},  // below half the smallest subnormal
      {"2.4703282292062328e-324", 4.9406564584124654e-324},
      {"2.2250738585072011e-308", 2.2250738585072009e-308},
      {"9007199254740993.0", 9007199254740992.0},  // halfway: ties to even
      {"9007199254740995.0", 9007199254740996.0},
      {"Infinity", inf},
      {"-Infinity", -inf},
  };
  for (const Number& n : numbers) {
    SCOPED_TRACE("text: " + n.text);
    const JsonCheckResult result = CheckJson(n.text);
    ASSERT_TRUE(result.valid);
    const double got = result.document.root().Double();
    EXPECT_EQ(got, n.value);
    EXPECT_EQ(std::signbit(got), std::signbit(n.value));
  }
  const JsonCheckResult nan = CheckJson("NaN");
  EXPECT_TRUE(std::isnan(nan.document.root().Double()));

  const JsonCheckResult big = CheckJson("-123456789012345678901234567890");
  EXPECT_EQ(big.document.root().IntegerText(), "-123456789012345678901234567890");
  const JsonCheckResult above_2_53 = CheckJson("9007199254740993");
  EXPECT_EQ(above_2_53.document.root().IntegerText(), "9007199254740993");
}

TEST(JsonCheckTest, DecodesStringsToCodePoints) {
  struct Case {
    std::string text;
    std::u32string points;
  };
  const std::vector<Case> cases = {
      {R"("abc")", U"abc"},
      {R"("\u00e9\u00E9")", U"\u00e9\u00e9"},
      {R"("\ud83d\ude00")", U"\U0001F600"},  // a pair is one character
      {R"("\uD83D\uDE00x")", U"\U0001F600x"},
      {R"("\ud800")", std::u32string(1, 0xD800)},  // lone surrogates are kept
      {R"("\ude00\ud83d")", std::u32string{0xDE00, 0xD83D}},
      {R"("\ud83d\u0041")", std::u32string{0xD83D, 'A'}},
      {R"("\ud83d\ud83d\ude00")", std::u32string{0xD83D, 0x1F600}},
      {R"("\"\\\/\b\f\n\r\t")", U"\"\\/\b\f\n\r\t"},
      {"\"\x7f\"", U"\x7f"},
      {R"("\u0000")", std::u32string(1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    const JsonCheckResult result = CheckJson(c.text);
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(result.document.root().CodePoints(), c.points);
  }
}

TEST(JsonCheckTest, RepeatedNamesKeepTheFirstPlaceAndTheLastValue) {
  const std::string text = R"({"a": 1, "b": 2, "\u0061": 3, "c": 4, "a": [5]})";
  const JsonCheckResult result = CheckJson(text);
  ASSERT_TRUE(result.valid);
  const JsonValue root = result.document.root();
  const std::vector<JsonValue> names = root.Names();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(names[0].StringEquals("a"));
  EXPECT_TRUE(names[1].StringEquals("b"));
  EXPECT_TRUE(names[2].StringEquals("c"));
  const std::vector<JsonValue> values = root.Elements();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_TRUE(values[0].IsArray());
  EXPECT_EQ(values[1].IntegerText(), "2");
  EXPECT_EQ(values[2].IntegerText(), "4");
  const std::optional<JsonValue> a = root.Find("a");
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(a->IsArray());
  EXPECT_FALSE(root.Find("d").has_value());
}

TEST(JsonCheckTest, FindsNamesWrittenWithEscapes) {
  const JsonCheckResult result = CheckJson(R"({"ev\u0072ecords": [], "x\/y": 1})");
  ASSERT_TRUE(result.valid);
  EXPECT_TRUE(result.document.root().Find("evrecords").has_value());
  EXPECT_TRUE(result.document.root().Find("x/y").has_value());
  EXPECT_FALSE(result.document.root().Find("x\\/y").has_value());
}

TEST(JsonCheckTest, NonAsciiByteThrowsBeforeAnythingElse) {
  const std::vector<std::string> cases = {
      "\"caf\xc3\xa9\"",  // valid JSON apart from the bytes
      "{ \xff",           // invalid JSON too: the ASCII decode comes first
      "\x80",
      std::string(100, ' ') + "\xfe",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE("text: " + text);
    EXPECT_THROW(CheckJson(text), JsonReaderError);
  }
  try {
    CheckJson(std::string_view("[1, \"\xc3\xa9\"]"));
    FAIL() << "no error";
  } catch (const JsonReaderError& error) {
    EXPECT_STREQ(error.what(), "Message is not ASCII text: byte 0xC3 at offset 5");
  }
}

TEST(JsonCheckTest, NestingBeyondTheLimitThrowsNotInvalid) {
  const std::string at_limit = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  EXPECT_TRUE(CheckJson(at_limit).valid);

  const std::string over =
      std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']');
  EXPECT_THROW(CheckJson(over), JsonReaderError);

  // Far deeper than any stack would bear, and unterminated: still the error.
  const std::string million(1000000, '[');
  EXPECT_THROW(CheckJson(million), JsonReaderError);

  std::string objects;
  for (std::size_t i = 0; i <= kJsonMaxDepth; ++i) objects += "{\"a\":";
  EXPECT_THROW(CheckJson(objects), JsonReaderError);
}

}  // namespace
}  // namespace vantrel
