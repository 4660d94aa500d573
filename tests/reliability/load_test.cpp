// Load: four vantrel processes drain one queue into one listener, each message arriving
// exactly once; large messages (100 MB on each of its paths, and a run of 1 MB ones) pass
// with the program's peak resident memory bounded by a small multiple of one message;
// and a large answer of the listener is not held whole.
// VANTREL_LOAD_MESSAGES=N sets the size of the shared queue (default 20000).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>
#include <thread>

#include "reliability/reliability_util.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"
#include "support/temp_dir.h"

namespace vantrel::test {
namespace {

TEST(Load, FourProcessesDrainOneQueueExactlyOnce) {
  const long messages = EnvNumber("VANTREL_LOAD_MESSAGES", 20000);
  QmliteHome home;
  home.CreateQueueManager("QM");
  home.Mqsc("QM", "DEFINE QLOCAL(BO)");
  home.Mqsc("QM", "DEFINE QLOCAL(IN) BOQNAME(BO) BOTHRESH(3) MAXDEPTH(999999999)");
  std::string lines;
  for (long seq = 0; seq < messages; ++seq) lines += SeqBody(seq) + "\n";
  // One commit per line: seconds on a quiet machine, many more while the suite runs
  // beside other builds on two cores.
  home.Tool({"put", "QM", "IN"}, lines, std::chrono::minutes(5));
  ASSERT_EQ(home.Depth("QM", "IN"), messages);

  HttpListener listener;
  constexpr int kProcesses = 4;
  std::vector<ProcessResult> results(kProcesses);
  std::vector<std::thread> runners;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kProcesses; ++i) {
    runners.emplace_back([&, i] {
      results[i] = RunVantrel(
          home, {"-m", "QM", "-q", "IN", "-u", listener.Url("/load"), "-w", "1", "-c", "50"}, {},
          std::chrono::minutes(5));
    });
  }
  for (std::thread& t : runners) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  listener.Stop();
  for (const ProcessResult& r : results) {
    EXPECT_TRUE(r.exited && r.exit_status == 0) << r.Describe();
  }

  std::map<long, int> seen;
  std::map<int, long> per_connection;
  for (const HttpRequest& request : listener.Requests()) {
    seen[SeqOf(request.body)]++;
    per_connection[request.connection]++;
  }
  long missing = 0, doubled = 0;
  for (long seq = 0; seq < messages; ++seq) {
    auto it = seen.find(seq);
    if (it == seen.end()) {
      ++missing;
    } else if (it->second > 1) {
      ++doubled;
    }
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(static_cast<long>(seen.size()), messages) << "posts of messages never put";
  EXPECT_EQ(home.Depth("QM", "IN"), 0);
  EXPECT_EQ(home.Depth("QM", "BO"), 0);
  std::printf("load: %ld messages by %d processes in %.1f s (%.0f/s) over %zu connections\n",
              messages, kProcesses, seconds, static_cast<double>(messages) / seconds,
              per_connection.size());
}

// Writes a JSON object of about `bytes` bytes to `path`; without its closing brace
// when not `valid`.
void WriteBigJson(const std::string& path, std::size_t bytes, bool valid = true) {
  std::ofstream out(path, std::ios::binary);
  const std::string head = "{\"orvexUniqueId\": \"big\", \"seq\": 1, \"data\": \"";
  const std::string tail = valid ? "\"}" : "\" ";
  out << head;
  const std::string block(1 << 20, 'a');
  std::size_t left = bytes - head.size() - tail.size();
  while (left > 0) {
    std::size_t n = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << tail;
}

// FNV-1a over `text`, continuing from `hash`: a digest that takes a large text in pieces.
std::uint64_t Digest(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

struct RecordsFile {
  std::size_t size = 0;
  std::uint64_t digest = Digest("");
  std::size_t bulk_size = 0;  // of its Elastic bulk body
};

// Writes to `path` a JSON object of at most `bytes` bytes that holds small records of
// seven fields in its "evrecords", about 136 bytes each, in the form the program writes
// JSON, so that the document posted is the message itself; without the object's closing
// brace when not `valid`.
RecordsFile WriteRecordsJson(const std::string& path, std::size_t bytes, bool valid = true) {
  std::ofstream out(path, std::ios::binary);
  const std::string head = "{\"orvexUniqueId\": \"big\", \"seq\": 1, \"evrecords\": [";
  const std::string tail = valid ? "]}" : "] ";
  RecordsFile file;
  std::string block = head;
  auto flush = [&] {
    out << block;
    file.size += block.size();
    file.digest = Digest(block, file.digest);
    block.clear();
  };
  char record[160];
  for (long seq = 0;; ++seq) {
    const int n = std::snprintf(record, sizeof record,
                                "{\"orvexUniqueId\": \"rec-%07ld\", \"seq\": %ld, \"host\": "
                                "\"h%02ld\", \"level\": \"info\", \"ok\": %s, \"ms\": 12.25, "
                                "\"text\": \"queue message seen\"}",
                                seq, seq, seq % 64, seq % 3 == 0 ? "false" : "true");
    const std::size_t separator = seq == 0 ? 0 : 2;
    if (file.size + block.size() + separator + static_cast<std::size_t>(n) + tail.size() > bytes) {
      break;
    }
    block.append(", ", separator).append(record, static_cast<std::size_t>(n));
    // The action line {"index": {"_id": "rec-0000000"}} and the record, each on a line.
    file.bulk_size += 34 + static_cast<std::size_t>(n) + 1;
    if (block.size() >= (1 << 20)) flush();
  }
  block += tail;
  flush();
  return file;
}

struct Drained {
  MeasuredRun run;
  std::size_t bytes_received = 0;
  std::size_t requests = 0;
  std::uint64_t last_digest = 0;  // of the last request's body
};

Drained Drain(QmliteHome& home, const std::vector<std::string>& extra,
              HttpListener::Handler answer = nullptr) {
  HttpListener listener;
  listener.SetHandler(std::move(answer));
  std::vector<std::string> argv = {VANTREL_BINARY,       "-m", "QM", "-q", "IN", "-u",
                                   listener.Url("/big"), "-w", "0"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  Drained d;
  d.run = RunMeasured(VANTREL_BINARY, argv, home.Env(), home.path(), std::chrono::minutes(5));
  listener.Stop();
  const std::vector<HttpRequest> requests = listener.Requests();
  for (const HttpRequest& r : requests) {
    d.bytes_received += r.body.size();
    ++d.requests;
  }
  if (!requests.empty()) d.last_digest = Digest(requests.back().body);
  return d;
}

// A 100 MB message of some 770,000 small records on each of its paths through the
// program, with the peak resident memory of the whole process bounded. Where a checked
// message's bytes go: the get buffer holds it once; the JSON tape, eight bytes for each
// of a record's sixteen values, names and brackets, about 0.9 times more; the program's
// libraries about 15 MB; a body, bulk or not, and the -p record are written in pieces of
// 64 KiB as they are sent. The queue manager holds little beyond the message it returns
// or puts: each path's MQI calls alone (mq_calls_alone, with the program's own get
// buffer) are measured and printed beside it.
TEST(Load, HundredMegabyteMessageOnEveryPath) {
  constexpr std::size_t kMaxSize = 104857600;
  TempDir files("vantrel-large");
  const std::string valid = files.File("valid.json");
  const std::string invalid = files.File("invalid.json");
  const RecordsFile file = WriteRecordsJson(valid, kMaxSize);
  ASSERT_EQ(WriteRecordsJson(invalid, kMaxSize, false).size, file.size);
  const std::size_t kSize = file.size;
  // Message, tape and libraries come to about 2.1 times the message on the paths that
  // check it; a poison message is not checked, only moved, at about 1.16 times.
  constexpr double kChecked = 2.5;
  constexpr double kMoved = 1.25;
  struct Path {
    const char* name;
    const std::string& file;
    int backout_count;
    std::string queue_attributes;
    std::vector<std::string> flags;
    const char* disposal;  // of mq_calls_alone
    int status;
    long left_on_in;
    long on_backout_queue;
    std::size_t requests;
    std::size_t body_size;
    double bound;  // of the peak, times the message
  };
  const Path paths[] = {
      {"valid", valid, 0, "", {}, "deliver", 0, 0, 0, 1, kSize, kChecked},
      {"valid -b", valid, 0, "", {"-b"}, "deliver", 0, 0, 0, 1, file.bulk_size, kChecked},
      {"valid -p -v", valid, 0, "", {"-p", "-v"}, "deliver", 0, 0, 0, 1, kSize, kChecked},
      {"invalid, to the backout queue",
       invalid,
       0,
       "BOQNAME(BO)",
       {},
       "move",
       0,
       0,
       1,
       0,
       0,
       kChecked},
      {"invalid, no backout queue (OnFailure)",
       invalid,
       0,
       "",
       {},
       "refuse",
       1,
       1,
       0,
       0,
       0,
       kChecked},
      {"poison, to the backout queue",
       valid,
       2,
       "BOQNAME(BO) BOTHRESH(1)",
       {},
       "move",
       0,
       0,
       1,
       0,
       0,
       kMoved},
  };
  std::map<std::string, long> alone_kb;  // peak RSS of the MQI calls alone, by disposal
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    auto ready = [&] {
      auto home = std::make_unique<QmliteHome>();
      home->CreateQueueManager("QM");
      home->Mqsc("QM", "DEFINE QLOCAL(BO) MAXMSGL(104857600)");
      home->Mqsc("QM", "DEFINE QLOCAL(IN) MAXMSGL(104857600) " + path.queue_attributes);
      home->Tool({"put", "QM", "IN", "--file", path.file, "--backout-count",
                  std::to_string(path.backout_count)});
      return home;
    };
    // The MQI calls alone first, once for each disposal, while this process holds
    // nothing large: a child's peak RSS includes what it was before its exec.
    if (alone_kb.count(path.disposal) == 0) {
      std::unique_ptr<QmliteHome> home = ready();
      const MeasuredRun alone =
          RunMeasured(MQ_CALLS_ALONE, {MQ_CALLS_ALONE, "QM", "IN", "BO", path.disposal},
                      home->Env(), home->path(), std::chrono::minutes(5));
      ASSERT_TRUE(alone.exited && alone.exit_status == 0) << alone.err;
      alone_kb[path.disposal] = alone.max_rss_kb;
    }
    std::unique_ptr<QmliteHome> home = ready();
    Drained d = Drain(*home, path.flags);
    ASSERT_TRUE(d.run.exited) << d.run.err.substr(0, 2000);
    EXPECT_EQ(d.run.exit_status, path.status) << d.run.err.substr(0, 2000);
    EXPECT_EQ(d.requests, path.requests);
    EXPECT_EQ(d.bytes_received, path.body_size);
    if (path.body_size == kSize) {
      EXPECT_EQ(d.last_digest, file.digest);  // the message itself
    }
    if (path.flags.size() == 2) {
      // -p shows the message as posted, in one record.
      const std::size_t shown = d.run.err.find(": Message: '");
      ASSERT_NE(shown, std::string::npos);
      const std::string_view text = std::string_view(d.run.err).substr(shown + 12, kSize + 2);
      EXPECT_EQ(Digest(text.substr(0, kSize)), file.digest);
      EXPECT_EQ(text.substr(kSize), "'\n");
    }
    d.run.err.clear();
    d.run.err.shrink_to_fit();  // held no longer than needed, before the next child starts

    const double size = static_cast<double>(kSize);
    const double peak = static_cast<double>(d.run.max_rss_kb) * 1024.0;
    std::printf("large (%s): peak RSS %.2f x the message; its MQI calls alone %.2f x\n", path.name,
                peak / size, static_cast<double>(alone_kb[path.disposal]) * 1024.0 / size);
    EXPECT_LE(peak / size, path.bound);
  }
}

// A listener's answer of 256 MiB is read to its end, but only its first 16 MiB are
// kept for the log line.
TEST(Load, ALargeAnswerIsNotHeldWhole) {
  constexpr std::size_t kAnswer = std::size_t{256} << 20;
  QmliteHome home;
  home.CreateQueueManager("QM");
  home.Mqsc("QM", "DEFINE QLOCAL(IN)");
  home.Put("QM", "IN", {R"({"n":1})"});
  // Made when the request comes, after the child's exec (see above).
  const Drained d = Drain(home, {"-v"}, [&](const HttpRequest&) {
    HttpResponse answer;
    answer.body.assign(kAnswer, 'r');
    return answer;
  });
  ASSERT_TRUE(d.run.exited && d.run.exit_status == 0) << d.run.err.substr(0, 2000);
  EXPECT_EQ(d.requests, 1u);
  EXPECT_NE(d.run.err.find(" ... (" + std::to_string(kAnswer - (16 << 20)) + " more bytes)'"),
            std::string::npos);
  EXPECT_EQ(home.Depth("QM", "IN"), 0);
  std::printf("large answer: 256 MiB, vantrel peak RSS %ld kB\n", d.run.max_rss_kb);
  EXPECT_LT(d.run.max_rss_kb, 128 * 1024);
}

TEST(Load, ThousandMegabyteMessagesWithBoundedMemory) {
  constexpr std::size_t kSize = 1 << 20;
  QmliteHome home;
  home.CreateQueueManager("QM");
  home.Mqsc("QM", "DEFINE QLOCAL(IN) MAXMSGL(4194304)");
  const std::string file = home.File("one.json");
  WriteBigJson(file, kSize);
  // A short run first, as the yardstick of what the program needs for one such message.
  std::map<long, long> rss;
  for (const long count : {20L, 1000L}) {
    for (long put = 0; put < count; put += 100) {
      std::vector<std::string> args = {"put", "QM", "IN"};
      for (long i = put; i < std::min(count, put + 100); ++i) {
        args.push_back("--file");
        args.push_back(file);
      }
      ProcessResult r = home.RunTool(args, {}, std::chrono::minutes(5));
      ASSERT_TRUE(r.exited && r.exit_status == 0) << r.Describe().substr(0, 2000);
    }
    ASSERT_EQ(home.Depth("QM", "IN"), count);
    Drained d = Drain(home, {"-c", "10", "-C", "0"});
    ASSERT_TRUE(d.run.exited && d.run.exit_status == 0) << d.run.err;
    EXPECT_EQ(d.requests, static_cast<std::size_t>(count));
    EXPECT_EQ(d.bytes_received, static_cast<std::size_t>(count) * kSize);
    EXPECT_EQ(home.Depth("QM", "IN"), 0);
    rss[count] = d.run.max_rss_kb;
    std::printf("large: %ld messages of 1 MB, vantrel peak RSS %ld kB\n", count, d.run.max_rss_kb);
  }
  // Memory does not grow with the number of messages: no more than 4 MB over the short run.
  EXPECT_LT(rss[1000], rss[20] + 4096);
}

}  // namespace
}  // namespace vantrel::test
