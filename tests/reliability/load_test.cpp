// Load: four vantrel processes drain one queue into one listener, each message arriving
// exactly once; and large messages (100 MB, and a run of 1 MB ones) pass with the
// program's peak resident memory bounded by a small multiple of one message.
// VANTREL_LOAD_MESSAGES=N sets the size of the shared queue (default 20000).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "reliability/reliability_util.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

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
  home.Tool({"put", "QM", "IN"}, lines);
  ASSERT_EQ(home.Depth("QM", "IN"), messages);

  HttpListener listener;
  constexpr int kProcesses = 4;
  std::vector<ProcessResult> results(kProcesses);
  std::vector<std::thread> runners;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kProcesses; ++i) {
    runners.emplace_back([&, i] {
      results[i] = RunVantrel(home,
                              {"-m", "QM", "-q", "IN", "-u", listener.Url("/load"),
                               "-w", "1", "-c", "50"},
                              {}, std::chrono::minutes(5));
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

// Writes a JSON object of about `bytes` bytes to `path`.
void WriteBigJson(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  const std::string head = "{\"orvexUniqueId\": \"big\", \"seq\": 1, \"data\": \"";
  const std::string tail = "\"}";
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

struct Drained {
  MeasuredRun run;
  std::size_t bytes_received = 0;
  std::size_t requests = 0;
};

Drained Drain(QmliteHome& home, const std::vector<std::string>& extra) {
  HttpListener listener;
  std::vector<std::string> argv = {VANTREL_BINARY, "-m", "QM", "-q", "IN", "-u", listener.Url("/big"),
                                   "-w", "0"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  Drained d;
  d.run = RunMeasured(VANTREL_BINARY, argv, home.Env(), home.path(), std::chrono::minutes(5));
  listener.Stop();
  for (const HttpRequest& r : listener.Requests()) {
    d.bytes_received += r.body.size();
    ++d.requests;
  }
  return d;
}

TEST(Load, HundredMegabyteMessageWithBoundedMemory) {
  constexpr std::size_t kSize = 104857600;
  QmliteHome home;
  home.CreateQueueManager("QM");
  home.Mqsc("QM", "DEFINE QLOCAL(IN) MAXMSGL(104857600)");
  for (const bool bulk : {false, true}) {
    SCOPED_TRACE(bulk ? "bulk" : "document");
    const std::string file = home.File("big.json");
    WriteBigJson(file, kSize);
    home.Tool({"put", "QM", "IN", "--file", file});
    std::remove(file.c_str());
    ASSERT_EQ(home.Depth("QM", "IN"), 1);
    Drained d = Drain(home, bulk ? std::vector<std::string>{"-b"} : std::vector<std::string>{});
    ASSERT_TRUE(d.run.exited && d.run.exit_status == 0) << d.run.err;
    EXPECT_EQ(d.requests, 1u);
    EXPECT_GE(d.bytes_received, kSize - 64);
    EXPECT_EQ(home.Depth("QM", "IN"), 0);
    const double ratio = static_cast<double>(d.run.max_rss_kb) * 1024.0 / static_cast<double>(kSize);
    std::printf("large (%s): 100 MB message, vantrel peak RSS %ld kB = %.2f x the message\n",
                bulk ? "-b" : "document", d.run.max_rss_kb, ratio);
    EXPECT_LT(ratio, 4.0);
  }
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
