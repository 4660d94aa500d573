// The records of the JSON sample corpora (see json_samples.h): events, text, numbers and
// mixed content, each written the way producers commonly write JSON.
#include "json_samples.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vantrel::bench {

// Fills one fixed template with values drawn from `random`, so the same generator state gives the
// same text. Names and the note already carry their JSON escapes, so the reader has to decode
// them.
std::string MakeEvent(std::mt19937_64& random, std::uint64_t id) {
  static const char* kTypes[] = {"order.created", "order.shipped", "payment.failed", "user.login",
                                 "inventory.low"};
  static const char* kNames[] = {"Jos\\u00e9 Garc\\u00eda", "Anna Smith", "Zo\\u00eb Brown",
                                 "Li Wei", "M\\u00fcller \\\"Max\\\""};
  // One draw reduced by remainder to 0..n-1. For example, 1 + pick(28) gives 1..28 and pick(24)
  // gives 0..23.
  auto pick = [&random](std::uint64_t n) { return random() % n; };
  char buf[2048];
  const int n = std::snprintf(
      buf, sizeof buf,
      "{\"orvexUniqueId\": \"evt-%08llu-%06llx\", \"timestamp\": \"2024-06-%02llu"
      "T%02llu:%02llu:%02llu.%03lluZ\", \"source\": {\"host\": \"app-server-%02llu.example.com\", "
      "\"pid\": %llu, \"region\": \"eu-west-1\"}, \"type\": \"%s\", \"severity\": %llu, "
      "\"latency_ms\": %.3f, \"amount\": %.2f, \"tags\": [\"retail\", \"web\", \"priority\"], "
      "\"customer\": {\"id\": %llu, \"name\": \"%s\", \"email\": \"customer%llu@example.com\", "
      "\"vip\": %s}, \"items\": [{\"sku\": \"SKU-%04llu\", \"qty\": %llu, \"price\": %.2f}, "
      "{\"sku\": \"SKU-%04llu\", \"qty\": %llu, \"price\": %.2f}], \"note\": \"Line one\\nLine "
      "two with a tab\\tand more text\", \"path\": \"\\/api\\/v1\\/orders\\/%llu\", "
      "\"ratio\": %.6e, \"ok\": true, \"parent\": null}",
      static_cast<unsigned long long>(id), static_cast<unsigned long long>(pick(0xFFFFFF)),
      static_cast<unsigned long long>(1 + pick(28)), static_cast<unsigned long long>(pick(24)),
      static_cast<unsigned long long>(pick(60)), static_cast<unsigned long long>(pick(60)),
      static_cast<unsigned long long>(pick(1000)), static_cast<unsigned long long>(pick(40)),
      static_cast<unsigned long long>(1000 + pick(60000)), kTypes[pick(5)],
      static_cast<unsigned long long>(pick(8)), static_cast<double>(pick(100000)) / 997.0,
      static_cast<double>(pick(1000000)) / 100.0, static_cast<unsigned long long>(pick(1000000000)),
      kNames[pick(5)], static_cast<unsigned long long>(pick(100000)), pick(2) ? "true" : "false",
      static_cast<unsigned long long>(pick(10000)), static_cast<unsigned long long>(1 + pick(9)),
      static_cast<double>(pick(10000)) / 100.0, static_cast<unsigned long long>(pick(10000)),
      static_cast<unsigned long long>(1 + pick(9)), static_cast<double>(pick(10000)) / 100.0,
      static_cast<unsigned long long>(pick(100000000)), static_cast<double>(random()) / 1e25);
  // The length is the count snprintf returned, not found by scanning for the terminating zero.
  return std::string(buf, static_cast<std::size_t>(n));
}

// Four fields, text0 to text3, each hold space-separated words from kWords. Several words carry
// escapes as written, so every field needs decoding.
std::string MakeTextRecord(std::mt19937_64& random, std::uint64_t id) {
  static const char* kWords[] = {"queue",        "message",    "delivered",      "the",
                                 "listener",     "batch",      "commit",         "caf\\u00e9",
                                 "line\\nbreak", "tab\\there", "\\\"quoted\\\"", "path\\/to"};
  std::string record = "{\"orvexUniqueId\": \"txt-" + std::to_string(id) + "\"";
  for (int field = 0; field < 4; ++field) {
    record += ", \"text" + std::to_string(field) + "\": \"";
    // 20 + a remainder of 60 gives 20 to 79 words per field.
    const std::uint64_t words = 20 + random() % 60;
    for (std::uint64_t w = 0; w < words; ++w) {
      if (w != 0) record += ' ';
      // The sizeof ratio counts the table's 12 entries.
      record += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    }
    record += '"';
  }
  return record + "}";
}

std::string MakeNumberRecord(std::mt19937_64& random, std::uint64_t id) {
  char buf[64];
  // Unlike the other records, the id here is a number, not a string.
  std::string record = "{\"orvexUniqueId\": " + std::to_string(id) + ", \"counts\": [";
  for (int i = 0; i < 16; ++i) {
    if (i != 0) record += ", ";
    // Shifting a draw right by 0 to 59 bits spreads magnitudes from full width down to a few bits.
    // Subtracting 0..999 then pushes small ones negative: after a shift of 59 the value is at most
    // 31, so it usually ends below zero.
    record += std::to_string(static_cast<std::int64_t>(random() >> (random() % 60)) -
                             static_cast<std::int64_t>(random() % 1000));
  }
  record += "], \"samples\": [";
  for (int row = 0; row < 4; ++row) {
    record += row == 0 ? "[" : ", [";
    for (int i = 0; i < 6; ++i) {
      // A power of ten from 1e-20 to 1e19 scales a fraction in [0, 1), the draw divided by 2^64,
      // so samples span about forty decades. %.17g writes enough digits to give back the same
      // double.
      const double scale = std::pow(10.0, static_cast<double>(random() % 40) - 20.0);
      // The first sample of a row gets no separator.
      const int n = std::snprintf(buf, sizeof buf, "%s%.17g", i == 0 ? "" : ", ",
                                  static_cast<double>(random()) / 1.8446744073709552e19 * scale);
      record.append(buf, static_cast<std::size_t>(n));
    }
    record += "]";
  }
  const int n = std::snprintf(buf, sizeof buf, "], \"mean\": %.6f, \"max\": %.3e}",
                              static_cast<double>(random() % 100000000) / 1000.0,
                              static_cast<double>(random()));
  record.append(buf, static_cast<std::size_t>(n));
  return record;
}

std::string MakeMixedRecord(std::mt19937_64& random, std::uint64_t id) {
  std::string record = MakeEvent(random, id);
  record.pop_back();  // the closing brace
  // Adds three booleans and a grid whose arrays nest three deep, ending in a string, a number with
  // fraction .5 and null. The text supplies the closing brace that was removed.
  record += ", \"flags\": [true, false, " + std::string(random() % 2 ? "true" : "false") +
            "], \"grid\": [[" + std::to_string(random() % 1000) + ", " +
            std::to_string(random() % 1000) + "], [" + std::to_string(random() % 1000) +
            ", [\"deep\", " + std::to_string(random() % 7) + ".5, null]]]}";
  return record;
}

// Appends whole records until the text reaches `bytes`, so it overshoots by up to one record plus
// "]}". With `bytes` of 0 the array is empty. `id` advances once per record and the caller keeps
// the new value.
std::string MakeDocument(std::mt19937_64& random, std::uint64_t& id, std::size_t bytes,
                         RecordMaker make_record) {
  // The batch number is the id its first record will take.
  std::string doc = "{\"batch\": " + std::to_string(id) + ", \"evrecords\": [";
  bool first = true;
  while (doc.size() < bytes) {
    if (!first) doc += ", ";
    first = false;
    doc += make_record(random, id++);
  }
  doc += "]}";
  return doc;
}

// A single generator seeded with kSampleSeed and a single id counter run through every folder in a
// fixed order. Each document therefore depends on all the ones before it: changing a count or the
// order of the folders changes every later text.
void ForEachSample(const SampleSink& sink) {
  std::mt19937_64 random(kSampleSeed);
  std::uint64_t id = 0;
  for (int i = 0; i < 3000; ++i) {
    sink("events", "event" + std::to_string(i) + ".json", MakeEvent(random, id++));
  }
  auto batches = [&](const char* folder, int count, std::size_t bytes, RecordMaker make_record) {
    for (int i = 0; i < count; ++i) {
      sink(folder, "doc" + std::to_string(i) + ".json",
           MakeDocument(random, id, bytes, make_record));
    }
  };
  // 1 << 20 is 1 MiB per batch, and 17 << 20 is 17 MiB.
  batches("large", 16, 1 << 20, MakeEvent);
  batches("strings", 16, 1 << 20, MakeTextRecord);
  batches("numbers", 16, 1 << 20, MakeNumberRecord);
  batches("mixed", 2, std::size_t{17} << 20, MakeMixedRecord);
}

}  // namespace vantrel::bench
