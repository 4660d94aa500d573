// json_throughput: times the JSON check plus serialisation (or, with --bulk,
// JSONtoElasticBulk) over every file of each directory, median of 7 rounds, and prints
// "DIR  MB/s  docs/s" (input bytes); --peer rapidjson times RapidJSON on the same files
// in the same rounds and prints the median ratio (above 1: ours is faster).
// --make-samples DIR writes sample sets; --rss FILE reports the peak memory of one file.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "delivery/elastic_bulk.h"
#include "delivery/json_check.h"
#include "delivery/json_writer.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(fs::file_size(path)), '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  return text;
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    std::cerr << "cannot write " << path << "\n";
    std::exit(1);
  }
}

// One event of about 600 bytes, written the way producers commonly write JSON (", " and
// ": "), with a few escapes, nested objects, integers and doubles.
std::string MakeEvent(std::mt19937_64& random, std::uint64_t id) {
  static const char* kTypes[] = {"order.created", "order.shipped", "payment.failed", "user.login",
                                 "inventory.low"};
  static const char* kNames[] = {"Jos\\u00e9 Garc\\u00eda", "Anna Smith", "Zo\\u00eb Brown",
                                 "Li Wei", "M\\u00fcller \\\"Max\\\""};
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
  return std::string(buf, static_cast<std::size_t>(n));
}

// One record of text: long strings with a few escapes, as logs and free-text fields
// carry them.
std::string MakeTextRecord(std::mt19937_64& random, std::uint64_t id) {
  static const char* kWords[] = {"queue",        "message",    "delivered",      "the",
                                 "listener",     "batch",      "commit",         "caf\\u00e9",
                                 "line\\nbreak", "tab\\there", "\\\"quoted\\\"", "path\\/to"};
  std::string record = "{\"orvexUniqueId\": \"txt-" + std::to_string(id) + "\"";
  for (int field = 0; field < 4; ++field) {
    record += ", \"text" + std::to_string(field) + "\": \"";
    const std::uint64_t words = 20 + random() % 60;
    for (std::uint64_t w = 0; w < words; ++w) {
      if (w != 0) record += ' ';
      record += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    }
    record += '"';
  }
  return record + "}";
}

// One record of numbers: integers of every size, doubles of every magnitude, and a
// matrix of doubles, as metrics and measurements carry them.
std::string MakeNumberRecord(std::mt19937_64& random, std::uint64_t id) {
  char buf[64];
  std::string record = "{\"orvexUniqueId\": " + std::to_string(id) + ", \"counts\": [";
  for (int i = 0; i < 16; ++i) {
    if (i != 0) record += ", ";
    record += std::to_string(static_cast<std::int64_t>(random() >> (random() % 60)) -
                             static_cast<std::int64_t>(random() % 1000));
  }
  record += "], \"samples\": [";
  for (int row = 0; row < 4; ++row) {
    record += row == 0 ? "[" : ", [";
    for (int i = 0; i < 6; ++i) {
      const double scale = std::pow(10.0, static_cast<double>(random() % 40) - 20.0);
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

// One record of mixed content: an event (strings, integers, doubles, booleans, null,
// nested objects) with nested arrays beside it.
std::string MakeMixedRecord(std::mt19937_64& random, std::uint64_t id) {
  std::string record = MakeEvent(random, id);
  record.pop_back();  // the closing brace
  record += ", \"flags\": [true, false, " + std::string(random() % 2 ? "true" : "false") +
            "], \"grid\": [[" + std::to_string(random() % 1000) + ", " +
            std::to_string(random() % 1000) + "], [" + std::to_string(random() % 1000) +
            ", [\"deep\", " + std::to_string(random() % 7) + ".5, null]]]}";
  return record;
}

// {"batch": n, "evrecords": [records...]} of about `bytes` bytes.
template <typename MakeRecord>
std::string MakeDocument(std::mt19937_64& random, std::uint64_t& id, std::size_t bytes,
                         MakeRecord make_record) {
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

// A folder of `count` documents of about `bytes` bytes each.
template <typename MakeRecord>
void WriteDocuments(const fs::path& dir, int count, std::size_t bytes, std::mt19937_64& random,
                    std::uint64_t& id, MakeRecord make_record) {
  fs::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    WriteFile(dir / ("doc" + std::to_string(i) + ".json"),
              MakeDocument(random, id, bytes, make_record));
  }
}

// Every kind of document the program meets: single events, 1 MB batches of events, of
// text and of numbers, and batches of mixed content of 17 MB.
void MakeSamples(const fs::path& dir) {
  std::mt19937_64 random(42);
  std::uint64_t id = 0;
  fs::create_directories(dir / "events");
  for (int i = 0; i < 3000; ++i) {
    WriteFile(dir / "events" / ("event" + std::to_string(i) + ".json"), MakeEvent(random, id++));
  }
  WriteDocuments(dir / "large", 16, 1 << 20, random, id, MakeEvent);
  WriteDocuments(dir / "strings", 16, 1 << 20, random, id, MakeTextRecord);
  WriteDocuments(dir / "numbers", 16, 1 << 20, random, id, MakeNumberRecord);
  WriteDocuments(dir / "mixed", 2, std::size_t{17} << 20, random, id, MakeMixedRecord);
  std::cout << "wrote in " << dir
            << ": events (3000 events), large, strings and numbers (16 documents of 1 MB "
               "each), mixed (2 documents of 17 MB)\n";
}

std::size_t RunVantrel(const std::vector<std::string>& files, bool bulk) {
  std::size_t out = 0;
  for (const std::string& text : files) {
    const vantrel::JsonCheckResult result = vantrel::CheckJson(text);
    if (!result.valid) {
      std::cerr << "invalid sample: " << result.fault.Description() << "\n";
      std::exit(1);
    }
    if (bulk) {
      out += vantrel::JSONtoElasticBulk(result.document.root()).size();
    } else {
      std::string postdata;
      vantrel::WriteJson(result.document.root(), postdata);
      out += postdata.size();
    }
  }
  return out;
}

std::size_t RunRapidJson(const std::vector<std::string>& files) {
  std::size_t out = 0;
  for (const std::string& text : files) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    if (document.HasParseError()) {
      std::cerr << "RapidJSON refuses a sample\n";
      std::exit(1);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    out += buffer.GetSize();
  }
  return out;
}

// One timed run: the whole set repeated until the run has taken 0.2 s, so small sets
// are timed over many passes. Returns seconds per pass.
template <typename Run>
double TimeRun(Run run, std::size_t& sink) {
  const auto start = std::chrono::steady_clock::now();
  int passes = 0;
  double elapsed = 0;
  do {
    sink += run();
    ++passes;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < 0.2 && passes < 100000);
  return elapsed / passes;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Usage() {
  std::cerr << "usage: json_throughput [--bulk] [--peer rapidjson] DIR...\n"
               "       json_throughput --make-samples DIR\n"
               "       json_throughput [--bulk] --rss FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool bulk = false;
  bool peer = false;
  std::vector<std::string> dirs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--make-samples" && i + 1 < args.size()) {
      MakeSamples(args[i + 1]);
      return 0;
    }
    if (args[i] == "--rss" && i + 1 < args.size()) {
      std::vector<std::string> files;
      files.push_back(ReadFile(args[i + 1]));
      const std::string& text = files.front();
      const long before = PeakRssKiB();
      const std::size_t sink = RunVantrel(files, bulk);
      const long after = PeakRssKiB();
      std::printf("%s  %zu bytes  peak RSS %ld KiB (%.2fx the document; %ld KiB before)  out %zu\n",
                  args[i + 1].c_str(), text.size(), after,
                  static_cast<double>(after) * 1024 / static_cast<double>(text.size()), before,
                  sink);
      return 0;
    }
    if (args[i] == "--bulk") {
      bulk = true;
    } else if (args[i] == "--peer" && i + 1 < args.size() && args[i + 1] == "rapidjson") {
      peer = true;
      ++i;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage();
    } else {
      dirs.push_back(args[i]);
    }
  }
  if (dirs.empty()) return Usage();
  std::size_t sink = 0;
  for (const std::string& dir : dirs) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file()) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> files;
    std::size_t bytes = 0;
    for (const fs::path& path : paths) {
      files.push_back(ReadFile(path));
      bytes += files.back().size();
    }
    if (files.empty()) continue;
    const double mb = static_cast<double>(bytes) / 1e6;
    // Medians of 7 rounds; with a peer the runs alternate within each round, and the
    // ratio is the median of the rounds' ratios, so a machine whose load changes affects
    // both alike.
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> ratios;
    for (int round = 0; round < 7; ++round) {
      ours.push_back(TimeRun([&] { return RunVantrel(files, bulk); }, sink));
      if (peer) {
        theirs.push_back(TimeRun([&] { return RunRapidJson(files); }, sink));
        ratios.push_back(theirs.back() / ours.back());
      }
    }
    const double our_time = Median(ours);
    std::printf("%s  %.1f MB/s  %.0f docs/s\n", dir.c_str(), mb / our_time,
                static_cast<double>(files.size()) / our_time);
    if (peer) {
      const double their_time = Median(theirs);
      std::printf("%s (rapidjson)  %.1f MB/s  %.0f docs/s  ratio %.2f\n", dir.c_str(),
                  mb / their_time, static_cast<double>(files.size()) / their_time, Median(ratios));
    }
  }
  return sink == 0 ? 1 : 0;
}
