// Request/reply round trips through qmlite, as a requester and a responder written for IBM
// MQ exchange them: the requester puts a 2 KB non-persistent request naming its reply
// queue and waits for the reply whose CorrelId is the request's MsgId; the responder
// waits for requests and answers each. Prints round trips per second for one pair, and
// per pair and in all with four pairs running at once, each pair on queues of its own.
// Two peers run in the same run, on the same machine at the same time, for ratios: the
// same exchange with gets that poll every 10 ms instead of waiting (a waiting get that is
// not woken by the put costs that), and 2 KB sent back and forth through a pair of pipes
// between two processes (the least a round trip between processes costs).
// Usage: request_reply [seconds]
#include <array>
#include <cstdlib>
#include <thread>

#include "bench_support.h"

namespace {

constexpr MQLONG kBodyBytes = 2048;
constexpr MQLONG kReplyWaitMs = 10000;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

enum class Gets { kWaiting, kPolling };

// An MQGET that waits up to kReplyWaitMs: in one call, or by calls that do not wait,
// kPollInterval apart.
void Get(Gets gets, MQHCONN hconn, MQHOBJ hobj, MQMD* md, MQGMO* gmo, std::string& buffer,
         MQLONG* length) {
  MQLONG cc, rc;
  gmo->Options |= MQGMO_NO_SYNCPOINT;
  if (gets == Gets::kWaiting) {
    gmo->Options |= MQGMO_WAIT;
    gmo->WaitInterval = kReplyWaitMs;
    MQGET(hconn, hobj, md, gmo, kBodyBytes, buffer.data(), length, &cc, &rc);
    bench::Check("MQGET", cc, rc);
    return;
  }
  const MQMD asked = *md;
  const auto until = bench::Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
  for (;;) {
    *md = asked;
    MQGET(hconn, hobj, md, gmo, kBodyBytes, buffer.data(), length, &cc, &rc);
    if (rc != MQRC_NO_MSG_AVAILABLE || bench::Clock::now() >= until) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  bench::Check("MQGET", cc, rc);
}

std::string RequestQueue(int pair) { return "BENCH.REQUEST." + std::to_string(pair); }
std::string ReplyQueue(int pair) { return "BENCH.REPLY." + std::to_string(pair); }

long Requester(Gets gets, int pair, bench::Clock::time_point until) {
  bench::Connection conn;
  const MQHOBJ requests = conn.Open(RequestQueue(pair), MQOO_OUTPUT);
  const MQHOBJ replies = conn.Open(ReplyQueue(pair), MQOO_INPUT_EXCLUSIVE);
  std::string body(kBodyBytes, 'q');
  std::string buffer(kBodyBytes, '\0');
  const std::string reply_queue = ReplyQueue(pair);
  long round_trips = 0;
  MQLONG cc, rc;
  while (bench::Clock::now() < until) {
    MQMD md = {MQMD_DEFAULT};
    md.MsgType = MQMT_REQUEST;
    md.Persistence = MQPER_NOT_PERSISTENT;
    bench::SetName(md.ReplyToQ, sizeof md.ReplyToQ, reply_queue);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID;
    MQPUT(conn.hconn(), requests, &md, &pmo, kBodyBytes, body.data(), &cc, &rc);
    bench::Check("MQPUT", cc, rc);

    MQMD reply = {MQMD_DEFAULT};
    std::memcpy(reply.CorrelId, md.MsgId, sizeof reply.CorrelId);
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
    MQLONG length = 0;
    Get(gets, conn.hconn(), replies, &reply, &gmo, buffer, &length);
    ++round_trips;
  }
  // A datagram tells the responder that no more requests come.
  MQMD end = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  pmo.Options = MQPMO_NO_SYNCPOINT;
  MQPUT(conn.hconn(), requests, &end, &pmo, 0, nullptr, &cc, &rc);
  bench::Check("MQPUT", cc, rc);
  return round_trips;
}

long Responder(Gets gets, int pair) {
  bench::Connection conn;
  const MQHOBJ requests = conn.Open(RequestQueue(pair), MQOO_INPUT_EXCLUSIVE);
  const MQHOBJ replies = conn.Open(ReplyQueue(pair), MQOO_OUTPUT);
  std::string buffer(kBodyBytes, '\0');
  MQLONG cc, rc;
  for (;;) {
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    MQLONG length = 0;
    Get(gets, conn.hconn(), requests, &md, &gmo, buffer, &length);
    if (md.MsgType != MQMT_REQUEST) return 0;
    MQMD reply = {MQMD_DEFAULT};
    reply.MsgType = MQMT_REPLY;
    reply.Persistence = MQPER_NOT_PERSISTENT;
    std::memcpy(reply.CorrelId, md.MsgId, sizeof reply.CorrelId);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID;
    MQPUT(conn.hconn(), replies, &reply, &pmo, length, buffer.data(), &cc, &rc);
    bench::Check("MQPUT", cc, rc);
  }
}

// Round trips per second of `pairs` pairs together.
double Pairs(Gets gets, int pairs, double seconds) {
  return bench::RunWorkers(2 * pairs, seconds, [gets](int index, bench::Clock::time_point until) {
    return index % 2 == 0 ? Requester(gets, index / 2, until) : Responder(gets, index / 2);
  });
}

// Round trips per second of `pairs` pairs of processes that send kBodyBytes to each other
// through two pipes, the requester ending the exchange with a message that starts "E".
double PipePairs(int pairs, double seconds) {
  std::vector<std::array<int, 4>> pipes(pairs);  // request read, write; reply read, write
  for (std::array<int, 4>& p : pipes) {
    if (pipe(&p[0]) != 0 || pipe(&p[2]) != 0) return -1;
  }
  const auto exchange = [&](int index, bench::Clock::time_point until) -> long {
    const std::array<int, 4>& p = pipes[index / 2];
    const bool requester = index % 2 == 0;
    const int in = requester ? p[2] : p[0];
    const int out = requester ? p[1] : p[3];
    std::string buffer(kBodyBytes, 'q');
    const auto full = [&](auto call, int fd) {
      for (MQLONG done = 0; done < kBodyBytes;) {
        const ssize_t n = call(fd, buffer.data() + done, kBodyBytes - done);
        if (n <= 0) return false;
        done += static_cast<MQLONG>(n);
      }
      return true;
    };
    long round_trips = 0;
    if (!requester) {
      while (full(read, in) && buffer[0] != 'E' && full(write, out)) {
      }
      return 0;
    }
    bool ok = true;
    while (ok && bench::Clock::now() < until) {
      ok = full(write, out) && full(read, in);
      round_trips += ok ? 1 : 0;
    }
    buffer[0] = 'E';
    return ok && full(write, out) ? round_trips : -1;
  };
  const double rate = bench::RunWorkers(2 * pairs, seconds, exchange);
  for (std::array<int, 4>& p : pipes) {
    for (int fd : p) close(fd);
  }
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  if (seconds <= 0 || argc > 2) {
    std::fprintf(stderr, "usage: request_reply [seconds]\n");
    return 2;
  }
  try {
    bench::ScratchQueueManager qm;
    for (int pair = 0; pair < 4; ++pair) {
      qm.DefineQueue(RequestQueue(pair));
      qm.DefineQueue(ReplyQueue(pair));
    }
    const double one = Pairs(Gets::kWaiting, 1, seconds);
    const double four = Pairs(Gets::kWaiting, 4, seconds);
    const double one_polled = Pairs(Gets::kPolling, 1, seconds);
    const double four_polled = Pairs(Gets::kPolling, 4, seconds);
    const double one_pipe = PipePairs(1, seconds);
    const double four_pipe = PipePairs(4, seconds);
    if (std::min({one, four, one_polled, four_polled, one_pipe, four_pipe}) <= 0) return 1;
    std::printf("%-28s %10s %10s\n", "round trips/s per pair", "one pair", "four pairs");
    std::printf("%-28s %10.0f %10.0f\n", "qmlite, waiting gets", one, four / 4);
    std::printf("%-28s %10.0f %10.0f\n", "qmlite, gets polling 10 ms", one_polled, four_polled / 4);
    std::printf("%-28s %10.0f %10.0f\n", "pipes between processes", one_pipe, four_pipe / 4);
    std::printf("waiting / polling: %.1f and %.1f; waiting / pipes: %.3f and %.3f\n",
                one / one_polled, four / four_polled, one / one_pipe, four / four_pipe);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
