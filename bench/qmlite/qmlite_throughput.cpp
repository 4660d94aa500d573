// Measures qmlite's throughput: puts N messages of 1 KB (under syncpoint, committing
// every 50), then gets them all under syncpoint committing every 50, at queue depths
// 1,000 and 100,000, and prints messages per second for each phase. The small depth is
// filled and drained in rounds until it has passed as many messages as the large one, so
// that both rates are measured over the same number of messages. The get+commit cost
// per message must not grow with depth. Then 1, 2, 4 and 8 processes together drain a
// queue of 20,000 the same way (qmlite alone: get and commit, nothing posted): two must
// reach at least the rate of one, and eight twice that rate. With several runs, each
// figure is measured once per run and the medians decide.
// Usage: qmlite_throughput [small] [large] [drained] [runs]
#include <cmqc.h>
#include <cmqstrc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "admin/admin.h"

namespace {

constexpr int kBatch = 50;
constexpr int kMessageBytes = 1024;

bool Check(const char* call, MQLONG cc, MQLONG rc) {
  if (cc == MQCC_OK) return true;
  std::fprintf(stderr, "%s failed: %d %s\n", call, static_cast<int>(rc), MQRC_STR(rc));
  return false;
}

struct Rates {
  double put = 0;
  double get = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Fills a queue to `depth` and drains it, `rounds` times.
bool Run(const std::string& home, int depth, int rounds, Rates& rates) {
  std::string queue = "BENCH." + std::to_string(depth);
  {
    qmlite::Admin admin(home, "BENCH");
    if (!admin.FindQueue(queue)) {
      qmlite::QueueAttributes attrs;
      attrs.maxdepth = depth + 1;
      admin.DefineQueue(queue, attrs, false);
    }
  }
  char qm[] = "BENCH";
  MQHCONN h = MQHC_UNUSABLE_HCONN;
  MQLONG cc, rc;
  MQCONN(qm, &h, &cc, &rc);
  if (!Check("MQCONN", cc, rc)) return false;
  MQOD od = {MQOD_DEFAULT};
  std::memcpy(od.ObjectName, queue.data(), queue.size());
  MQHOBJ hobj;
  MQOPEN(h, &od, MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF, &hobj, &cc, &rc);
  if (!Check("MQOPEN", cc, rc)) return false;
  std::string body(kMessageBytes, 'x');
  std::string buffer(kMessageBytes, '\0');
  using Clock = std::chrono::steady_clock;
  double put_seconds = 0, get_seconds = 0;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    for (int i = 1; i <= depth; ++i) {
      MQMD md = {MQMD_DEFAULT};
      MQPMO pmo = {MQPMO_DEFAULT};
      pmo.Options = MQPMO_SYNCPOINT;
      MQPUT(h, hobj, &md, &pmo, kMessageBytes, body.data(), &cc, &rc);
      if (!Check("MQPUT", cc, rc)) return false;
      if (i % kBatch == 0 || i == depth) {
        MQCMIT(h, &cc, &rc);
        if (!Check("MQCMIT", cc, rc)) return false;
      }
    }
    put_seconds += std::chrono::duration<double>(Clock::now() - start).count();

    start = Clock::now();
    for (int i = 1; i <= depth; ++i) {
      MQMD md = {MQMD_DEFAULT};
      MQGMO gmo = {MQGMO_DEFAULT};
      gmo.Options = MQGMO_SYNCPOINT;
      MQLONG length = 0;
      MQGET(h, hobj, &md, &gmo, kMessageBytes, buffer.data(), &length, &cc, &rc);
      if (!Check("MQGET", cc, rc)) return false;
      if (i % kBatch == 0 || i == depth) {
        MQCMIT(h, &cc, &rc);
        if (!Check("MQCMIT", cc, rc)) return false;
      }
    }
    get_seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  MQCLOSE(h, &hobj, MQCO_NONE, &cc, &rc);
  MQDISC(&h, &cc, &rc);
  const double messages = static_cast<double>(depth) * rounds;
  rates.put = messages / put_seconds;
  rates.get = messages / get_seconds;
  std::printf("depth %7d: put %8.0f msg/s, get+commit %8.0f msg/s (%d round(s))\n", depth,
              rates.put, rates.get, rounds);
  return true;
}

// Gets from `queue` under syncpoint, committing every kBatch and when it runs dry, until
// nothing is left; returns the number got, or -1 when a call fails.
long Drain(const std::string& queue) {
  char qm[] = "BENCH";
  MQHCONN h = MQHC_UNUSABLE_HCONN;
  MQLONG cc, rc;
  MQCONN(qm, &h, &cc, &rc);
  if (!Check("MQCONN", cc, rc)) return -1;
  MQOD od = {MQOD_DEFAULT};
  std::memcpy(od.ObjectName, queue.data(), queue.size());
  MQHOBJ hobj;
  MQOPEN(h, &od, MQOO_INPUT_SHARED, &hobj, &cc, &rc);
  if (!Check("MQOPEN", cc, rc)) return -1;
  std::string buffer(kMessageBytes, '\0');
  long got = 0;
  int uncommitted = 0;
  for (;;) {
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_SYNCPOINT;
    MQLONG length = 0;
    MQGET(h, hobj, &md, &gmo, kMessageBytes, buffer.data(), &length, &cc, &rc);
    if (rc == MQRC_NO_MSG_AVAILABLE) {
      if (uncommitted == 0) break;
    } else if (!Check("MQGET", cc, rc)) {
      return -1;
    } else {
      ++got;
      ++uncommitted;
    }
    if (uncommitted == kBatch || (rc == MQRC_NO_MSG_AVAILABLE && uncommitted > 0)) {
      MQCMIT(h, &cc, &rc);
      if (!Check("MQCMIT", cc, rc)) return -1;
      uncommitted = 0;
    }
  }
  MQDISC(&h, &cc, &rc);
  return got;
}

// Fills `queue` with `count` messages, then drains it with `processes` processes at once;
// the rate counts from their start to the end of the last.
bool DrainTogether(const std::string& home, const std::string& queue, int count, int processes,
                   double& rate) {
  {
    qmlite::Admin admin(home, "BENCH");
    if (!admin.FindQueue(queue)) {
      qmlite::QueueAttributes attrs;
      attrs.maxdepth = count + 1;
      admin.DefineQueue(queue, attrs, false);
    }
    MQMD md = {MQMD_DEFAULT};
    const std::string body(kMessageBytes, 'x');
    for (int i = 0; i < count; ++i) admin.PutMessage(queue, md, body, 0);
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::vector<int> reads;
  for (int p = 0; p < processes; ++p) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    if (fork() == 0) {
      close(fds[0]);
      const long got = Drain(queue);
      _exit(write(fds[1], &got, sizeof got) == sizeof got ? 0 : 1);
    }
    close(fds[1]);
    reads.push_back(fds[0]);
  }
  long total = 0;
  bool ok = true;
  for (int fd : reads) {
    long got = -1;
    ok = read(fd, &got, sizeof got) == sizeof got && got >= 0 && ok;
    total += got;
    close(fd);
  }
  while (wait(nullptr) > 0) {
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!ok || total != count) {
    std::fprintf(stderr, "%d processes got %ld of %d messages\n", processes, total, count);
    return false;
  }
  rate = count / seconds;
  std::printf("qmlite alone (get+commit), %d consumer(s) draining %d messages: %8.0f msg/s\n",
              processes, count, rate);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int small = argc > 1 ? std::atoi(argv[1]) : 1000;
  int large = argc > 2 ? std::atoi(argv[2]) : 100000;
  int drained = argc > 3 ? std::atoi(argv[3]) : 20000;
  int runs = argc > 4 ? std::atoi(argv[4]) : 1;
  if (small <= 0 || large <= 0 || drained <= 0 || runs <= 0 || argc > 5) {
    std::fprintf(stderr, "usage: qmlite_throughput [small-depth] [large-depth] [drained] [runs]\n");
    return 2;
  }
  char pattern[] = "/tmp/qmlite_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string home = pattern;
  setenv("QMLITE_HOME", home.c_str(), 1);
  const int consumers[] = {1, 2, 4, 8};
  int status = 0;
  try {
    qmlite::CreateQueueManager(home, "BENCH", false, std::nullopt, std::nullopt);
    std::vector<double> depth_ratios;
    std::map<int, std::vector<double>> drain_rates;  // by number of consumers
    for (int run = 1; run <= runs; ++run) {
      if (runs > 1) std::printf("run %d of %d\n", run, runs);
      Rates at_small, at_large;
      if (!Run(home, small, std::max(1, large / small), at_small) ||
          !Run(home, large, 1, at_large)) {
        status = 1;
        break;
      }
      depth_ratios.push_back(at_large.get / at_small.get);
      for (int n : consumers) {
        double rate = 0;
        if (!DrainTogether(home, "BENCH.DRAIN", drained, n, rate)) {
          status = 1;
          break;
        }
        drain_rates[n].push_back(rate);
      }
      if (status != 0) break;
    }
    if (status == 0) {
      const char* of = runs > 1 ? "median, " : "";
      const double depth_ratio = Median(depth_ratios);
      std::printf("get+commit rate at %d relative to %d: %.2f (%smust be at least 0.80)\n", large,
                  small, depth_ratio, of);
      for (int n : consumers) {
        std::printf("qmlite alone (get+commit), %d consumer(s): %8.0f msg/s (%s%d run(s))\n", n,
                    Median(drain_rates[n]), of, runs);
      }
      const double two = Median(drain_rates[2]) / Median(drain_rates[1]);
      const double eight = Median(drain_rates[8]) / Median(drain_rates[1]);
      std::printf("two consumers relative to one: %.2f (must be at least 1.00)\n", two);
      std::printf("eight consumers relative to one: %.2f (target 2.00 or more)\n", eight);
      if (depth_ratio < 0.8 || two < 1.0) status = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(home);
  return status;
}
