// Measures qmlite's throughput: puts N messages of 1 KB (under syncpoint, committing
// every 50), then gets them all under syncpoint committing every 50, at queue depths
// 1,000 and 100,000, and prints messages per second for each phase. The get+commit cost
// per message must not grow with depth. Usage: qmlite_throughput [small] [large]
#include <cmqc.h>
#include <cmqstrc.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "admin.h"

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

bool Run(const std::string& home, int depth, Rates& rates) {
  std::string queue = "BENCH." + std::to_string(depth);
  {
    qmlite::Admin admin(home, "BENCH");
    qmlite::QueueAttributes attrs;
    attrs.maxdepth = depth + 1;
    admin.DefineQueue(queue, attrs, false);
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

  using Clock = std::chrono::steady_clock;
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
  double put_seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::string buffer(kMessageBytes, '\0');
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
  double get_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  MQCLOSE(h, &hobj, MQCO_NONE, &cc, &rc);
  MQDISC(&h, &cc, &rc);
  rates.put = depth / put_seconds;
  rates.get = depth / get_seconds;
  std::printf("depth %7d: put %8.0f msg/s, get+commit %8.0f msg/s\n", depth, rates.put, rates.get);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int small = argc > 1 ? std::atoi(argv[1]) : 1000;
  int large = argc > 2 ? std::atoi(argv[2]) : 100000;
  if (small <= 0 || large <= 0) {
    std::fprintf(stderr, "usage: qmlite_throughput [small-depth] [large-depth]\n");
    return 2;
  }
  char pattern[] = "/tmp/qmlite_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string home = pattern;
  setenv("QMLITE_HOME", home.c_str(), 1);
  int status = 0;
  try {
    qmlite::CreateQueueManager(home, "BENCH", false, std::nullopt, std::nullopt);
    Rates at_small, at_large;
    if (!Run(home, small, at_small) || !Run(home, large, at_large)) {
      status = 1;
    } else {
      double ratio = at_large.get / at_small.get;
      std::printf("get+commit rate at %d relative to %d: %.2f (must be at least 0.80)\n", large,
                  small, ratio);
      status = ratio >= 0.8 ? 0 : 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(home);
  return status;
}
