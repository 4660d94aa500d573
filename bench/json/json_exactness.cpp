// json_exactness: runs the JSON check, the writer and JSONtoElasticBulk over a fixed,
// generated set of texts and prints, per family of texts, how many there were, how many
// were valid, invalid or refused, and a digest of every outcome: the text written, the
// bulk body or its error, the fault description or the refusal. Two builds agree on every
// outcome exactly when their lines agree, which is what bench/json/exactness-check tests
// between a revision and the working tree. --dump DIR writes the outcomes themselves.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "delivery/elastic_bulk.h"
#include "delivery/json_check.h"
#include "delivery/json_writer.h"
#include "json_samples.h"

namespace {

// The outcomes of one family: counted, digested (FNV-1a) and, with --dump, written out.
class Family {
 public:
  Family(const char* name, const std::string& dump_dir) : name_(name) {
    if (!dump_dir.empty()) dump_.open(dump_dir + "/" + name + ".txt", std::ios::binary);
  }
  ~Family() {
    std::printf("%-10s cases %9" PRIu64 "  valid %9" PRIu64 "  invalid %9" PRIu64
                "  refused %7" PRIu64 "  digest %016" PRIx64 "\n",
                name_, cases_, valid_, invalid_, refused_, digest_);
  }
  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;

  void Check(const std::string& text) {
    ++cases_;
    try {
      const vantrel::JsonCheckResult result = vantrel::CheckJson(text);
      if (!result.valid) {
        ++invalid_;
        Record('I', result.fault.Description());
        return;
      }
      ++valid_;
      Record('V', vantrel::ToJson(result.document.root()));
      try {
        Record('B', vantrel::JSONtoElasticBulk(result.document.root()));
      } catch (const vantrel::BulkShapeError& error) {
        Record('E', error.what());
      }
    } catch (const vantrel::JsonReaderError& error) {
      ++refused_;
      Record('R', error.what());
    }
  }

 private:
  void Record(char kind, const std::string& outcome) {
    auto mix = [this](unsigned char c) {
      digest_ ^= c;
      digest_ *= 0x100000001b3ULL;
    };
    mix(static_cast<unsigned char>(kind));
    for (const char c : outcome) mix(static_cast<unsigned char>(c));
    mix('\n');
    if (dump_.is_open()) dump_ << kind << ' ' << outcome << '\n';
  }

  const char* name_;
  std::ofstream dump_;
  std::uint64_t cases_ = 0;
  std::uint64_t valid_ = 0;
  std::uint64_t invalid_ = 0;
  std::uint64_t refused_ = 0;
  std::uint64_t digest_ = 0xcbf29ce484222325ULL;
};

// The sample corpora of the benchmark, whole.
void Corpora(Family& family) {
  vantrel::bench::ForEachSample(
      [&family](const char*, const std::string&, const std::string& text) { family.Check(text); });
}

// Bytes a broken text commonly holds, and those the reader must refuse or treat apart.
const std::vector<char> kSpecialBytes = {'\0',
                                         '\x01',
                                         '\t',
                                         '\n',
                                         '\r',
                                         '\x1f',
                                         ' ',
                                         '"',
                                         '\\',
                                         '/',
                                         '{',
                                         '}',
                                         '[',
                                         ']',
                                         ',',
                                         ':',
                                         '0',
                                         '1',
                                         '-',
                                         '.',
                                         'e',
                                         'E',
                                         '+',
                                         'u',
                                         'x',
                                         'n',
                                         '\x7f',
                                         static_cast<char>(0x80),
                                         static_cast<char>(0xc3),
                                         static_cast<char>(0xff)};

// Small documents, each cut short, overwritten and added to at every place with every
// special byte: the faults of every kind at every offset, and the texts that stay valid.
void Mutations(Family& family) {
  std::mt19937_64 random(7);
  std::vector<std::string> seeds = {
      vantrel::bench::MakeEvent(random, 1),
      vantrel::bench::MakeTextRecord(random, 2),
      vantrel::bench::MakeNumberRecord(random, 3),
      vantrel::bench::MakeMixedRecord(random, 4),
      R"({"a": [1, -2.5e-3, 0, -0, 1E+2, true, false, null, NaN, Infinity, -Infinity], )"
      R"("b": {"c": "\u00e9\ud83d\ude00\ud800 \"q\" \\ \/ \b\f\n\r\t", "c": {}}, "d": []})",
      " [ {\"\" : \"\" } , [ [ ] ] , \"\\u0000\" ]\r\n\t",
  };
  for (const std::string& seed : seeds) {
    for (std::size_t i = 0; i <= seed.size(); ++i) {
      family.Check(seed.substr(0, i));
      for (const char b : kSpecialBytes) {
        std::string inserted = seed;
        inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(i), b);
        family.Check(inserted);
        if (i < seed.size()) {
          std::string replaced = seed;
          replaced[i] = b;
          family.Check(replaced);
        }
      }
    }
  }
}

// Every escape, surrogate and raw byte at every place of a string that spans blocks of
// 64 bytes, in a value and in a name, starting at every offset of a block.
void Strings(Family& family) {
  const std::vector<std::string> pieces = {
      R"(\")",
      R"(\\)",
      R"(\/)",
      R"(\b)",
      R"(\f)",
      R"(\n)",
      R"(\r)",
      R"(\t)",
      R"(\u00e9)",
      R"(\u00E9)",
      R"(\u0000)",
      R"(\u001f)",
      R"(\u007f)",
      R"(\u0041)",
      R"(\u0022)",
      R"(\u005C)",
      R"(\uD83D\uDE00)",
      R"(\ud83d\ude00)",
      R"(\ud800)",
      R"(\udc00)",
      R"(\udfff\ud800)",
      R"(\ud83d\u0041)",
      R"(\ud83dx)",
      R"(\\\")",
      R"(\\\\)",
      R"(\\\\\")",
      "\x7f",
      R"(\x)",
      R"(\U0041)",
      R"(\')",
      R"(\u12G4)",
      R"(\u12)",
      R"(\u)",
      "\\",
      "\"",
      "\\\\\\",
  };
  std::string raw_bytes;
  for (int b = 0; b < 0x20; ++b) raw_bytes += static_cast<char>(b);
  raw_bytes += "\x80\xc3\xa9\xff";
  for (std::size_t offset = 0; offset < 64; offset += 7) {
    const std::string before(offset, ' ');
    for (std::size_t place = 0; place <= 140; ++place) {
      const std::string head(place, 'a');
      const std::string tail(140 - place, 'b');
      auto both = [&](const std::string& body) {
        family.Check(before + "[\"" + body + "\", 1]");
        family.Check(before + "{\"" + body + "\": \"" + body + "\", \"k\": 0}");
      };
      for (const std::string& piece : pieces) both(head + piece + tail);
      for (const char b : raw_bytes) both(head + b + tail);
      both(head + R"(\n\t)" + tail + R"(\u00e9)");
      family.Check(before + "[\"" + head);  // unterminated at every length
      family.Check(before + "[\"" + head + "\\");
    }
  }
}

// Strings, escapes and structure around the places where a large text is divided for
// scanning, in texts of up to 100 KiB.
void LargeTexts(Family& family) {
  const std::vector<std::string> pieces = {"\"",   R"(\")", R"(\\)", R"(\u00e9)", "\x7f",
                                           "\x01", "\x80",  R"(\x)", "\", \""};
  for (std::size_t boundary : {std::size_t{1} << 14, std::size_t{1} << 15, std::size_t{1} << 16}) {
    for (std::size_t place = boundary - 70; place <= boundary + 70; ++place) {
      for (const std::string& piece : pieces) {
        family.Check("[\"" + std::string(place - 2, 'a') + piece + std::string(600, 'b') + "\"]");
      }
      std::string many = "[";
      while (many.size() < place) many += "1, ";
      family.Check(many + "{\"a\": [true, \"x\"]}, 2]");
      family.Check(many + "{\"a\": [true, \"x\"]}, 2");
    }
  }
}

// A decimal text of the double halfway between `value` and the next double above it: the
// case where rounding must go to the even neighbour.
std::string Midpoint(double value) {
  const long double mid = (static_cast<long double>(value) + std::nextafter(value, INFINITY)) / 2;
  char buf[1200];
  std::snprintf(buf, sizeof buf, "%.800Le", mid);
  std::string text = buf;
  // Cut the trailing zeros of the mantissa, which keep the value and only lengthen it.
  const std::size_t e = text.find('e');
  std::size_t end = e;
  while (end > 0 && text[end - 1] == '0') --end;
  if (text[end - 1] == '.') ++end;
  return text.substr(0, end) + text.substr(e);
}

// Integers of every length, doubles of every magnitude and notation, texts of more digits
// than a 64-bit integer holds, halfway cases, the ends of the double range, and numbers
// that break the grammar.
void Numbers(Family& family) {
  std::mt19937_64 random(11);
  auto digits = [&random](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  auto array_of = [&family](const std::vector<std::string>& numbers) {
    std::string doc = "[";
    for (const std::string& n : numbers) doc += (doc.size() > 1 ? ", " : "") + n;
    family.Check(doc + "]");
  };
  char buf[128];
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::string> numbers;
    const std::size_t length = 1 + random() % 40;
    std::string integer = digits(length);
    if (integer.size() > 1 && integer[0] == '0') integer[0] = '1';
    numbers.push_back(integer);
    numbers.push_back("-" + integer);
    const std::string fraction = digits(1 + random() % 25);
    const int exponent = static_cast<int>(random() % 800) - 400;
    numbers.push_back(integer + "." + fraction);
    numbers.push_back("-0." + fraction + "e" + std::to_string(exponent));
    numbers.push_back(integer.substr(0, 1) + "." + fraction + "E+" + std::to_string(random() % 30));
    numbers.push_back("0.0000" + fraction);
    numbers.push_back(integer + "e" + std::to_string(exponent));
    numbers.push_back(integer + "." + fraction + "e-" + std::to_string(random() % 330));
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) {
      for (const char* format : {"%.17g", "%.16g", "%.15g", "%.6e", "%.20e", "%.25g"}) {
        std::snprintf(buf, sizeof buf, format, value);
        numbers.push_back(buf);
      }
      if (round % 4 == 0 && value < 1.7e308 && value > -1.7e308) {
        numbers.push_back(Midpoint(value));
      }
    }
    const double scaled = static_cast<double>(random()) / 1.8446744073709552e19 *
                          std::pow(10.0, static_cast<double>(random() % 40) - 20.0);
    std::snprintf(buf, sizeof buf, "%.17g", scaled);
    numbers.push_back(buf);
    std::snprintf(buf, sizeof buf, "%.3f", scaled * 1e6);
    numbers.push_back(buf);
    array_of(numbers);
  }
  const std::vector<std::string> edges = {"0",
                                          "-0",
                                          "0.0",
                                          "-0.0",
                                          "0e0",
                                          "-0e-0",
                                          "0e999999999999999999",
                                          "1e308",
                                          "1.7976931348623157e308",
                                          "1.7976931348623158e308",
                                          "1.7976931348623159e308",
                                          "1e309",
                                          "2.2250738585072011e-308",
                                          "2.2250738585072014e-308",
                                          "4.9406564584124654e-324",
                                          "2.4703282292062327e-324",
                                          "2.4703282292062328e-324",
                                          "1e-324",
                                          "1e-400",
                                          "-1e-400",
                                          "9007199254740992",
                                          "9007199254740993",
                                          "9007199254740993.0",
                                          "9007199254740995.0",
                                          "18446744073709551615",
                                          "18446744073709551616",
                                          "9223372036854775807",
                                          "-9223372036854775808",
                                          "-9223372036854775809",
                                          "123456789012345678901234567890",
                                          "1.00000000000000011102230246251565404236316680908203125",
                                          "1.00000000000000011102230246251565404236316680908203124",
                                          "1.00000000000000011102230246251565404236316680908203126",
                                          "0.1",
                                          "0.2",
                                          "0.3",
                                          "1e23",
                                          "8.589973e9",
                                          "1448997445238699",
                                          "1e-7",
                                          "1e+16",
                                          "123456789e-999999999999999999999",
                                          "0.000001e999999999999999999999",
                                          "10e0777777777000000000000000",
                                          "901.904037344281077e-40123",
                                          "00000000000000000001e5"};
  array_of(edges);
  for (const std::string& e : edges) family.Check(e);
  const std::vector<std::string> broken = {
      "01",  "-",    "-a",    "1.",    "1.e5",   "1e",       "1e+",        "1e-",       ".5",
      "+1",  "0x10", "1.5.5", "1e5e5", "--1",    "-.5",      "1ee5",       "1e5.5",     "00",
      "-01", "1.0e", "2.",    "- 1",   "1 2",    "-Infinit", "-NaN",       "Infinityx", "NaNa",
      "1x",  "1.5x", "1e5x",  "[1.]",  "[1.e1]", "[-]",      "{\"a\": 01}"};
  for (const std::string& b : broken) {
    family.Check(b);
    family.Check("[" + b + "]");
    family.Check("{\"n\": " + b + "}");
  }
}

// Nesting up to and past the deepest the reader takes, whole, cut short and with faults.
void Nesting(Family& family) {
  const std::size_t limit = vantrel::kJsonMaxDepth;
  for (std::size_t depth = limit - 3; depth <= limit + 2; ++depth) {
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    family.Check(arrays);
    family.Check(arrays.substr(0, arrays.size() - 1));
    family.Check(std::string(depth, '[') + "1," + std::string(depth, ']'));
    family.Check(std::string(depth, '[') + "\"a\x01\"" + std::string(depth, ']'));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    family.Check(objects + "1" + std::string(depth, '}'));
    family.Check(objects + "1" + std::string(depth - 1, '}'));
  }
  family.Check(std::string(1000000, '['));
  family.Check(std::string(20000, '[') + "\xff");
}

// Repeated member names: the last value in the place of the first name.
void Names(Family& family) {
  std::mt19937_64 random(13);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t members = 1 + random() % 70;
    std::string doc = "{";
    for (std::size_t i = 0; i < members; ++i) {
      if (i != 0) doc += ", ";
      const std::uint64_t name = random() % (members / 2 + 1);
      const bool escaped = random() % 5 == 0;
      doc +=
          escaped ? "\"\\u006e" + std::to_string(name) + "\"" : "\"n" + std::to_string(name) + "\"";
      doc += ": ";
      doc += random() % 3 == 0 ? "{\"n0\": 1, \"n0\": [" + std::to_string(i) + "]}"
                               : std::to_string(i);
    }
    family.Check(doc + "}");
    family.Check("{\"evrecords\": [" + doc + "}, " + doc + ", \"orvexUniqueId\": 1}]}");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dump_dir;
  if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
    dump_dir = argv[2];
  } else if (argc != 1) {
    std::cerr << "usage: json_exactness [--dump DIR]\n";
    return 2;
  }
  const std::vector<std::pair<const char*, std::function<void(Family&)>>> families = {
      {"corpora", Corpora}, {"mutations", Mutations}, {"strings", Strings}, {"large", LargeTexts},
      {"numbers", Numbers}, {"nesting", Nesting},     {"names", Names}};
  for (const auto& [name, run] : families) {
    Family family(name, dump_dir);
    run(family);
  }
  return 0;
}
