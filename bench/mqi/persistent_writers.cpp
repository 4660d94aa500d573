// Put/get of 2 KB persistent messages under syncpoint by 1, 2, 4 and 8 processes on one
// queue, each committing every put and every get: the commits that wait for the disk
// decide the rate. Each worker gets back the message it put (by CorrelId). Prints the
// total put/get pairs per second for each number of writers and its ratio to one writer.
// Usage: persistent_writers [seconds]
#include <cstdlib>

#include "bench_support.h"

namespace {

constexpr MQLONG kBodyBytes = 2048;
constexpr char kQueue[] = "BENCH.PERSISTENT";

long Writer(int index, bench::Clock::time_point until) {
  bench::Connection conn;
  const MQHOBJ hobj = conn.Open(kQueue, MQOO_OUTPUT | MQOO_INPUT_SHARED);
  std::string body(kBodyBytes, 'p');
  std::string buffer(kBodyBytes, '\0');
  MQBYTE24 correl = {};
  std::snprintf(reinterpret_cast<char*>(correl), sizeof correl, "writer %d", index);
  long pairs = 0;
  MQLONG cc, rc;
  while (bench::Clock::now() < until) {
    MQMD md = {MQMD_DEFAULT};
    md.Persistence = MQPER_PERSISTENT;
    std::memcpy(md.CorrelId, correl, sizeof correl);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_SYNCPOINT | MQPMO_NEW_MSG_ID;
    MQPUT(conn.hconn(), hobj, &md, &pmo, kBodyBytes, body.data(), &cc, &rc);
    bench::Check("MQPUT", cc, rc);
    MQCMIT(conn.hconn(), &cc, &rc);
    bench::Check("MQCMIT", cc, rc);

    MQMD got = {MQMD_DEFAULT};
    std::memcpy(got.CorrelId, correl, sizeof correl);
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
    gmo.Options = MQGMO_SYNCPOINT | MQGMO_WAIT;
    gmo.WaitInterval = 10000;
    MQLONG length = 0;
    MQGET(conn.hconn(), hobj, &got, &gmo, kBodyBytes, buffer.data(), &length, &cc, &rc);
    bench::Check("MQGET", cc, rc);
    MQCMIT(conn.hconn(), &cc, &rc);
    bench::Check("MQCMIT", cc, rc);
    ++pairs;
  }
  return pairs;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  if (seconds <= 0 || argc > 2) {
    std::fprintf(stderr, "usage: persistent_writers [seconds]\n");
    return 2;
  }
  try {
    bench::ScratchQueueManager qm;
    qm.DefineQueue(kQueue);
    double one = 0;
    for (int writers : {1, 2, 4, 8}) {
      const double rate = bench::RunWorkers(writers, seconds, Writer);
      if (rate < 0) return 1;
      if (writers == 1) one = rate;
      std::printf("%d writer(s): %8.0f put/get pairs/s in all, %.2f of one writer's\n", writers,
                  rate, rate / one);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
