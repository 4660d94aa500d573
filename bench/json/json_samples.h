// The JSON documents the benchmark and the exactness check run on, made from a seeded
// random source so that every run, and every build, sees the same texts: events of about
// 600 bytes, and batches ({"batch": n, "evrecords": [...]}) of events, of text records, of
// number records and of mixed records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace vantrel::bench {

// The seed of the sample corpora.
constexpr std::uint64_t kSampleSeed = 42;

// One record, numbered `id`.
using RecordMaker = std::string (*)(std::mt19937_64& random, std::uint64_t id);

// About 600 bytes: strings with a few escapes, nested objects, integers and doubles.
std::string MakeEvent(std::mt19937_64& random, std::uint64_t id);
// Long strings with frequent escapes, as logs and free-text fields carry them.
std::string MakeTextRecord(std::mt19937_64& random, std::uint64_t id);
// Integers of every size, doubles of every magnitude and a matrix of doubles.
std::string MakeNumberRecord(std::mt19937_64& random, std::uint64_t id);
// An event with nested arrays beside it.
std::string MakeMixedRecord(std::mt19937_64& random, std::uint64_t id);

// {"batch": n, "evrecords": [records...]} of about `bytes` bytes; `id` numbers the records.
std::string MakeDocument(std::mt19937_64& random, std::uint64_t& id, std::size_t bytes,
                         RecordMaker make_record);

// The sample corpora in order, each document once: folder "events" (3000 events), "large",
// "strings" and "numbers" (16 batches of 1 MB each) and "mixed" (2 batches of 17 MB).
using SampleSink =
    std::function<void(const char* folder, const std::string& name, const std::string& text)>;
void ForEachSample(const SampleSink& sink);

}  // namespace vantrel::bench
