// json_throughput: times the JSON check plus serialisation (or, with --bulk,
// JSONtoElasticBulk) over every file of each directory, median of 7 rounds, and prints
// "DIR  MB/s  docs/s" (input bytes, per second of the thread's processor time). --peer
// rapidjson times RapidJSON's parse and write on the same files in the same rounds; --peer
// simdjson times the check alone against simdjson's DOM parse alone; each prints the
// median ratio (above 1: ours is faster).
// --make-samples DIR writes sample sets; --rss FILE reports the peak memory of one file.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "delivery/elastic_bulk.h"
#include "delivery/json_check.h"
#include "delivery/json_writer.h"
#include "json_samples.h"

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

// The sample corpora, one folder each.
void MakeSamples(const fs::path& dir) {
  vantrel::bench::ForEachSample(
      [&dir](const char* folder, const std::string& name, const std::string& text) {
        fs::create_directories(dir / folder);
        WriteFile(dir / folder / name, text);
      });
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

// The check alone, as the parse-only comparison times it.
std::size_t RunVantrelCheck(const std::vector<std::string>& files) {
  std::size_t nodes = 0;
  for (const std::string& text : files) {
    const vantrel::JsonCheckResult result = vantrel::CheckJson(text);
    if (!result.valid) {
      std::cerr << "invalid sample: " << result.fault.Description() << "\n";
      std::exit(1);
    }
    nodes += result.document.nodes().size();
  }
  return nodes;
}

// simdjson's DOM parse, into a tape as the check builds one. The parser is reused, as
// simdjson's documentation has it, and the texts carry the padding it needs.
std::size_t RunSimdjson(simdjson::dom::parser& parser,
                        const std::vector<simdjson::padded_string>& files) {
  std::size_t out = 0;
  for (const simdjson::padded_string& text : files) {
    simdjson::dom::element root;
    if (parser.parse(text).get(root) != simdjson::SUCCESS) {
      std::cerr << "simdjson refuses a sample\n";
      std::exit(1);
    }
    out += text.size();
  }
  return out;
}

// The processor time this thread has used: on a machine that other programs share, the
// time they take from it does not count against whichever run they interrupt.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One timed run: the whole set repeated until the run has taken 0.2 s of processor time,
// so small sets are timed over many passes. Returns seconds per pass.
template <typename Run>
double TimeRun(Run run, std::size_t& sink) {
  const double start = ThreadSeconds();
  int passes = 0;
  double elapsed = 0;
  do {
    sink += run();
    ++passes;
    elapsed = ThreadSeconds() - start;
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
  std::cerr << "usage: json_throughput [--bulk] [--peer rapidjson] [--peer simdjson] DIR...\n"
               "       json_throughput --make-samples DIR\n"
               "       json_throughput [--bulk] --rss FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool bulk = false;
  bool rapidjson_peer = false;
  bool simdjson_peer = false;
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
    } else if (args[i] == "--peer" && i + 1 < args.size() &&
               (args[i + 1] == "rapidjson" || args[i + 1] == "simdjson")) {
      (args[i + 1] == "rapidjson" ? rapidjson_peer : simdjson_peer) = true;
      ++i;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage();
    } else {
      dirs.push_back(args[i]);
    }
  }
  if (dirs.empty()) return Usage();
  if (simdjson_peer) {
    std::printf("simdjson %d.%d.%d, implementation %s\n", simdjson::SIMDJSON_VERSION_MAJOR,
                simdjson::SIMDJSON_VERSION_MINOR, simdjson::SIMDJSON_VERSION_REVISION,
                simdjson::get_active_implementation()->name().c_str());
  }
  simdjson::dom::parser parser;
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
    std::vector<simdjson::padded_string> padded;
    if (simdjson_peer) {
      for (const std::string& text : files) padded.emplace_back(text);
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    // Medians of 7 rounds; with a peer the runs alternate within each round, and the
    // ratio is the median of the rounds' ratios, so a machine whose load changes affects
    // both alike.
    std::vector<double> ours;
    std::vector<double> rapidjson;
    std::vector<double> rapidjson_ratios;
    std::vector<double> check;
    std::vector<double> simdjson;
    std::vector<double> simdjson_ratios;
    for (int round = 0; round < 7; ++round) {
      ours.push_back(TimeRun([&] { return RunVantrel(files, bulk); }, sink));
      if (rapidjson_peer) {
        rapidjson.push_back(TimeRun([&] { return RunRapidJson(files); }, sink));
        rapidjson_ratios.push_back(rapidjson.back() / ours.back());
      }
      if (simdjson_peer) {
        check.push_back(TimeRun([&] { return RunVantrelCheck(files); }, sink));
        simdjson.push_back(TimeRun([&] { return RunSimdjson(parser, padded); }, sink));
        simdjson_ratios.push_back(simdjson.back() / check.back());
      }
    }
    auto print = [&](const char* what, const std::vector<double>& times,
                     const std::vector<double>& ratios) {
      const double time = Median(times);
      std::printf("%s%s  %.1f MB/s  %.0f docs/s", dir.c_str(), what, mb / time,
                  static_cast<double>(files.size()) / time);
      if (!ratios.empty()) std::printf("  ratio %.2f", Median(ratios));
      std::printf("\n");
    };
    print("", ours, {});
    if (rapidjson_peer) print(" (rapidjson)", rapidjson, rapidjson_ratios);
    if (simdjson_peer) {
      print(" check only", check, {});
      print(" (simdjson parse only)", simdjson, simdjson_ratios);
    }
  }
  return sink == 0 ? 1 : 0;
}
