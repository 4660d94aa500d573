// The JSON writer: texts read by the JSON check and written out again, for separators,
// escapes, integers, doubles at the notation boundaries, repeated names and deep nesting.
#include "delivery/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "delivery/json_check.h"

namespace vantrel {
namespace {

struct Case {
  std::string in;
  std::string out;
};

std::string Rewrite(const std::string& text) {
  const JsonCheckResult result = CheckJson(text);
  EXPECT_TRUE(result.valid) << text << ": " << result.fault.Description();
  if (!result.valid) return "<invalid>";
  return ToJson(result.document.root());
}

void ExpectRewrites(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("in: " + c.in);
    EXPECT_EQ(Rewrite(c.in), c.out);
  }
}

TEST(JsonWriterTest, SeparatesWithOneBlankAndNothingElse) {
  ExpectRewrites({
      {R"({ "b" : 1.50 ,"a":[ ] })", R"({"b": 1.5, "a": []})"},
      {" \t\r\n[1,2]\n", "[1, 2]"},
      {"{\n  \"a\": {\"b\": [true, false, null]},\n  \"c\": {}\n}",
       R"({"a": {"b": [true, false, null]}, "c": {}})"},
      {"[[],[[]],{},[{}]]", "[[], [[]], {}, [{}]]"},
      {R"("abc")", R"("abc")"},
      {"true", "true"},
      {"null", "null"},
  });
}

TEST(JsonWriterTest, EscapesByTheRules) {
  ExpectRewrites({
      {R"("\u00e9")", R"("\u00e9")"},
      {R"("\u00E9")", R"("\u00e9")"},  // hex digits come out lower-case
      {R"("a\/b")", R"("a/b")"},       // the slash is never escaped
      {"\"a/b\"", "\"a/b\""},
      {"\"\x7f\"", R"("\u007f")"},  // raw 0x7F
      {R"("\u007F")", R"("\u007f")"},
      {R"("\"\\\b\f\n\r\t")", R"("\"\\\b\f\n\r\t")"},
      {R"("\u0022\u005c\u0008\u000C\u000a\u000D\u0009")", R"("\"\\\b\f\n\r\t")"},
      {R"("\u0000\u0001\u001f")", R"("\u0000\u0001\u001f")"},
      {R"("\u0020\u0041\u007e")", R"(" A~")"},  // printable ASCII comes out plain
      {R"("\u002F")", R"("/")"},
      {R"("\u0080\u20AC\uffff")", R"("\u0080\u20ac\uffff")"},
      {R"("\uD83D\uDE00")", R"("\ud83d\ude00")"},  // above U+FFFF: the pair
      {R"("\ud800")", R"("\ud800")"},              // lone surrogates: their own escape
      {R"("\udfff\ud800x")", R"("\udfff\ud800x")"},
      {"\"plain text with spaces ~!@#$%^&*()\"", "\"plain text with spaces ~!@#$%^&*()\""},
      {R"({"k\u00e9y": "v"})", R"({"k\u00e9y": "v"})"},  // names follow the same rules
  });
}

// Strings are read and written eight bytes at a time: each escape, and 0x7F, at every
// place of a string longer than a word, alone and next to another.
TEST(JsonWriterTest, EscapesAtEveryPlaceOfALongString) {
  const std::vector<Case> specials = {{R"(\n)", R"(\n)"},
                                      {R"(\")", R"(\")"},
                                      {R"(\/)", "/"},
                                      {R"(\u00E9)", R"(\u00e9)"},
                                      {R"(\u0041)", "A"},
                                      {"\x7f", R"(\u007f)"},
                                      {"\x7f\\t", R"(\u007f\t)"},
                                      {R"(\\\u0001)", R"(\\\u0001)"}};
  for (const Case& special : specials) {
    for (std::size_t place = 0; place <= 20; ++place) {
      const std::string before(place, 'a');
      const std::string after(20 - place, 'b');
      SCOPED_TRACE("at " + std::to_string(place));
      ExpectRewrites(
          {{'"' + before + special.in + after + '"', '"' + before + special.out + after + '"'}});
    }
  }
}

TEST(JsonWriterTest, WritesIntegersExactly) {
  ExpectRewrites({
      {"0", "0"},
      {"-0", "0"},
      {"[-0, 0, -1]", "[0, 0, -1]"},
      {"9007199254740993", "9007199254740993"},          // 2^53 + 1, not rounded
      {"18446744073709551616", "18446744073709551616"},  // 2^64
      {"-9223372036854775809", "-9223372036854775809"},
      {"123456789012345678901234567890123456789012345678901234567890",
       "123456789012345678901234567890123456789012345678901234567890"},
  });
}

TEST(JsonWriterTest, WritesDoublesAsTheirShortestText) {
  ExpectRewrites({
      {"1E2", "100.0"},
      {"1.50", "1.5"},
      {"2.5", "2.5"},
      {"100.0", "100.0"},
      {"0.1", "0.1"},
      {"-1.5", "-1.5"},
      {"0.0", "0.0"},
      {"-0.0", "-0.0"},
      {"0e10", "0.0"},
      {"-0e-10", "-0.0"},
      {"1e400", "Infinity"},
      {"-1e400", "-Infinity"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"NaN", "NaN"},
      {"Infinity", "Infinity"},
      {"-Infinity", "-Infinity"},
      // Plain notation for decimal exponents -4..15, exponent notation outside.
      {"1e-4", "0.0001"},
      {"0.00012345", "0.00012345"},
      {"1e-5", "1e-05"},
      {"1.2345e-5", "1.2345e-05"},
      {"1.5e-7", "1.5e-07"},
      {"1e15", "1000000000000000.0"},
      {"9.999999999999998e15", "9999999999999998.0"},
      {"1.5e15", "1500000000000000.0"},
      {"1e16", "1e+16"},
      {"1.5e16", "1.5e+16"},
      {"12345678901234567890.0", "1.2345678901234567e+19"},
      {"123.456e5", "12345600.0"},
      {"0.1e1", "1.0"},
      {"1E-2", "0.01"},
      {"1e+100", "1e+100"},
      {"1e308", "1e+308"},
      {"1e-100", "1e-100"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"2.2250738585072014e-308", "2.2250738585072014e-308"},  // smallest normal
      {"4.9406564584124654e-324", "5e-324"},                   // smallest subnormal
      {"2.4703282292062328e-324", "5e-324"},
      {"1e-323", "1e-323"},
      {"9007199254740993.0", "9007199254740992.0"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"3.141592653589793238462643383279", "3.141592653589793"},
  });
}

TEST(JsonWriterTest, DoublesReadBackAsTheSameDouble) {
  std::mt19937_64 random(20240601);
  char buf[kJsonDoubleMax];
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text(buf, FormatJsonDouble(value, buf));
    SCOPED_TRACE("text: " + text);
    const JsonCheckResult back = CheckJson(text);
    ASSERT_TRUE(back.valid);
    ASSERT_EQ(back.document.root().kind(), JsonKind::kDouble);
    const double read = back.document.root().Double();
    std::uint64_t read_bits;
    std::memcpy(&read_bits, &read, sizeof read);
    ASSERT_EQ(read_bits, bits);
  }
}

// A double is written from its text's own digits when they are few: the same text as
// writing its double, for decimals of every length and every decimal exponent, the ends
// of the normal range included.
TEST(JsonWriterTest, ADoubleFromItsDigitsIsWrittenAsItsDouble) {
  std::mt19937_64 random(17);
  char from_text[kJsonDoubleMax];
  char from_double[kJsonDoubleMax];
  for (int i = 0; i < 200000; ++i) {
    std::string digits;
    const std::size_t count = 1 + random() % 18;
    for (std::size_t d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
    const int exponent = static_cast<int>(random() % 660) - 330;
    const std::string text = (random() % 2 ? "-" : "") + digits.substr(0, 1) + "." +
                             (count > 1 ? digits.substr(1) : "0") + "e" + std::to_string(exponent);
    SCOPED_TRACE("text: " + text);
    const JsonCheckResult read = CheckJson(text);
    ASSERT_TRUE(read.valid);
    const std::string written(from_text, FormatJsonDoubleText(text, from_text));
    const std::string expected(from_double,
                               FormatJsonDouble(read.document.root().Double(), from_double));
    ASSERT_EQ(written, expected);
  }
}

TEST(JsonWriterTest, RepeatedNamesTakeTheLastValueAtTheFirstPlace) {
  ExpectRewrites({
      {R"({"a": 1, "b": 2, "a": 3})", R"({"a": 3, "b": 2})"},
      {R"({"a":1,"a":2,"b":0,"a":[3]})", R"({"a": [3], "b": 0})"},
      {R"({"a":1,"\u0061":2})", R"({"a": 2})"},
      {R"({"x":{"a":1,"a":{"k":1,"k":2}},"x":5})", R"({"x": 5})"},
      {R"({"x":{"a":1,"a":{"k":1,"k":2}}})", R"({"x": {"a": {"k": 2}}})"},
      {R"({"a":[1],"b":{"c":1,"c":[2]},"a":{"d":3,"d":4}})", R"({"a": {"d": 4}, "b": {"c": [2]}})"},
      {R"([{"a":1,"a":2},{"a":3}])", R"([{"a": 2}, {"a": 3}])"},
      {R"({"\ud800":1,"\uD800":2,"\udc00":3})", R"({"\ud800": 2, "\udc00": 3})"},
  });

  // Objects with many names find repeats through a hash index.
  std::string in = "{";
  std::string out = "{";
  for (int i = 0; i < 100; ++i) {
    const std::string name = "\"k" + std::to_string(i) + "\"";
    in += name + ":" + std::to_string(i) + ",";
    out += name + ": " +
           (i == 7    ? std::string("\"last\"")
            : i == 90 ? "[]"
                      : std::to_string(i)) +
           (i == 99 ? "" : ", ");
  }
  in += R"("k7":"first","k90":[],"k\u0037":"last"})";
  out += "}";
  EXPECT_EQ(Rewrite(in), out);
  // The index belongs to one object: a sibling with the same names has no repeats.
  EXPECT_EQ(Rewrite("[" + in + "," + in + "]"), "[" + out + ", " + out + "]");

  // Every name of a thousand repeated: each is found, whether the filter passed it by or
  // the index took it.
  std::string thousand = "{";
  std::string repeated = "{";
  std::string again;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "\"k" + std::to_string(i) + "\": ";
    thousand += name + std::to_string(i) + ", ";
    again += name + "\"r\"" + (i == 999 ? "}" : ", ");
  }
  EXPECT_EQ(Rewrite(thousand + again), repeated + again);

  // Around the count where the lookup changes from comparing names to the index.
  for (int count = 30; count <= 34; ++count) {
    SCOPED_TRACE("names: " + std::to_string(count));
    std::string many = "{";
    std::string expected = "{";
    for (int i = 0; i < count; ++i) {
      many += "\"n" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
      expected += "\"n" + std::to_string(i) + "\": " + (i == 0 ? "\"x\"" : std::to_string(i)) +
                  (i + 1 == count ? "" : ", ");
    }
    many += "\"n0\": \"x\"}";
    expected += "}";
    EXPECT_EQ(Rewrite(many), expected);
  }
}

// Inputs the reader's fuzz target reached: exponents far out of range, zeros with large
// exponents, lone surrogates of mixed case, repeated names inside a repeated name.
TEST(JsonWriterTest, RewritesInputsTheFuzzerFound) {
  ExpectRewrites({
      {"[1e400,1e480]", "[Infinity, Infinity]"},
      {"[0e00, -999e960]", "[0.0, -Infinity]"},
      {"[1e00, -0e-400, -0,-0]", "[1.0, -0.0, 0, 0]"},
      {"[10e0777777777000000000000000]", "[Infinity]"},
      {"901.904037344281077e-40123\n", "0.0"},
      {"[-0.2e-778]", "[-0.0]"},
      {"[1.5e-778805889059, 85.003000901e-405]", "[0.0, 0.0]"},
      {"0e99999999999999999999999", "0.0"},
      {"-0.000e99999", "-0.0"},
      {"1e-99999999999999999999999", "0.0"},
      {R"({"o":354e106, "pt": null})", R"({"o": 3.54e+108, "pt": null})"},
      {R"({"ab": "\uD8fa"})", R"({"ab": "\ud8fa"})"},
      {R"({"a": 1, "a0e9\/": 2, "a": {"a": 3, "a": 4}})", R"({"a": {"a": 4}, "a0e9/": 2})"},
      {R"({"\ud800": 1, "\ud800\udc00": 2, "\ud800": 3})", R"({"\ud800": 3, "\ud800\udc00": 2})"},
  });
}

TEST(JsonWriterTest, WritesDeepNestingWithoutRecursion) {
  const std::string arrays = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  EXPECT_EQ(Rewrite(arrays), arrays);
  std::string objects;
  for (std::size_t i = 0; i < kJsonMaxDepth; ++i) objects += "{\"a\": ";
  objects += "1" + std::string(kJsonMaxDepth, '}');
  EXPECT_EQ(Rewrite(objects), objects);
}

TEST(JsonWriterTest, GrowsItsOutputForLongText) {
  std::string text = "[\"";
  std::string expected = "[\"";
  for (int i = 0; i < 100000; ++i) {
    text += "\x7f\\u00e9a";
    expected += "\\u007f\\u00e9a";
  }
  text += "\", 1]";
  expected += "\", 1]";
  EXPECT_EQ(Rewrite(text), expected);
}

// Strings, names and numbers of 16 MiB and more are measured in the text: they come out
// whole, and a long name repeated is still found repeated.
TEST(JsonWriterTest, WritesSlicesTooLongForTheirNode) {
  const std::size_t long_size = json_detail::kLongSlice + 3;
  const std::string text = std::string(long_size, 'a') + "\\\"" + std::string(5, 'b');
  const std::string digits = "-" + std::string(long_size, '7');
  const std::string name = std::string(long_size, 'n');
  const std::string in =
      "{\"" + name + "\": 1, \"s\": \"" + text + "\", \"i\": " + digits + ", \"" + name + "\": 2}";
  const std::string out = "{\"" + name + "\": 2, \"s\": \"" + text + "\", \"i\": " + digits + "}";
  const JsonCheckResult result = CheckJson(in);
  ASSERT_TRUE(result.valid);
  const std::string written = ToJson(result.document.root());
  EXPECT_EQ(written.size(), out.size());
  EXPECT_TRUE(written == out) << written.substr(0, 200);
}

// A walk left after every node and taken up again writes what one Write writes.
TEST(JsonWriterTest, AWalkTakenUpAgainWritesTheSameText) {
  const std::vector<std::string> texts = {
      R"({"a": 1, "b": [true, null, -0, 1.50e3, "x\u00e9\/y"], "c": {}, "d": []})",
      R"({"k": 1, "j": {"k": 2, "k": [3, {"k": 4, "k": 5}]}, "k": {"z": 6, "z": 7}})",
      R"([[[[]]], [{"a": [{"b": {}}]}], "\u007f", 1e400, NaN])",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const JsonCheckResult result = CheckJson(text);
    ASSERT_TRUE(result.valid);
    std::string out;
    JsonWalk walk(result.document.root());
    JsonWriter writer(out);
    int calls = 1;
    while (!writer.Write(walk, writer.size() + 1)) ++calls;
    writer.Finish();
    EXPECT_EQ(out, ToJson(result.document.root()));
    EXPECT_GT(calls, 1);
  }
}

TEST(JsonWriterTest, AppendsValuesAndRawTextToOneOutput) {
  const JsonCheckResult a = CheckJson("[1,2]");
  const JsonCheckResult b = CheckJson(R"({"x":"y"})");
  std::string out = "head:";
  {
    JsonWriter writer(out);
    writer.Write(a.document.root());
    writer.Raw("\n");
    writer.Write(b.document.root().Elements()[0]);
  }
  EXPECT_EQ(out, "head:[1, 2]\n\"y\"");
}

}  // namespace
}  // namespace vantrel
