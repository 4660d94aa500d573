// Load: four vantrel processes drain one queue into one listener, each message arriving
// exactly once; large messages (100 MB on each of its paths, and a run of 1 MB ones) pass
// with the program's peak resident memory bounded by a small multiple of one message;
// and a large answer of the listener is not held whole.
// VANTREL_LOAD_MESSAGES=N sets the size of the shared queue (default 20000).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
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

struct Drained {
  MeasuredRun run;
  std::size_t bytes_received = 0;
  std::size_t requests = 0;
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
  for (const HttpRequest& r : listener.Requests()) {
    d.bytes_received += r.body.size();
    ++d.requests;
  }
  return d;
}

// A 100 MB message on each of its paths through the program. The queue manager's own
// copies are not the program's: qmlite holds about three more copies of a message while
// it puts one or backs out its get. So each path is also run with its MQI calls alone
// (mq_calls_alone, with the program's own get buffer), and what the program holds is
// its peak less what the calls alone hold beyond the one message they got.
TEST(Load, HundredMegabyteMessageOnEveryPath) {
  constexpr std::size_t kSize = 104857600;
  TempDir files("vantrel-large");
  const std::string valid = files.File("valid.json");
  const std::string invalid = files.File("invalid.json");
  WriteBigJson(valid, kSize);
  WriteBigJson(invalid, kSize, false);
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
  };
  const Path paths[] = {
      {"valid", valid, 0, "", {}, "deliver", 0, 0, 0, 1},
      {"valid -b", valid, 0, "", {"-b"}, "deliver", 0, 0, 0, 1},
      {"valid -p -v", valid, 0, "", {"-p", "-v"}, "deliver", 0, 0, 0, 1},
      {"invalid, to the backout queue", invalid, 0, "BOQNAME(BO)", {}, "move", 0, 0, 1, 0},
      {"invalid, no backout queue (OnFailure)", invalid, 0, "", {}, "refuse", 1, 1, 0, 0},
      {"poison, to the backout queue", valid, 2, "BOQNAME(BO) BOTHRESH(1)", {}, "move", 0, 0, 1, 0},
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
    const Drained d = Drain(*home, path.flags);
    ASSERT_TRUE(d.run.exited) << d.run.err.substr(0, 2000);
    EXPECT_EQ(d.run.exit_status, path.status) << d.run.err.substr(0, 2000);
    EXPECT_EQ(d.requests, path.requests);
    if (path.requests > 0) {
      EXPECT_GE(d.bytes_received, kSize - 64);
    }
    EXPECT_EQ(home->Depth("QM", "IN"), path.left_on_in);
    EXPECT_EQ(home->Depth("QM", "BO"), path.on_backout_queue);

    const double size = static_cast<double>(kSize);
    const double peak = static_cast<double>(d.run.max_rss_kb) * 1024.0;
    const double queue_manager = static_cast<double>(alone_kb[path.disposal]) * 1024.0 - size;
    const double own = peak - queue_manager;
    std::printf(
        "large (%s): peak RSS %.2f x the message; MQI calls alone %.2f x; the "
        "program's own %.2f x\n",
        path.name, peak / size, (queue_manager + size) / size, own / size);
    EXPECT_LE(own / size, 3.0);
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
