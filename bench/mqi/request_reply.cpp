// Request/reply round trips through qmlite, as a requester and a responder written for IBM
// MQ exchange them: the requester puts a 2 KB non-persistent request naming its reply
// queue and waits for the reply whose CorrelId is the request's MsgId; the responder
// waits for requests and answers each. Prints round trips per second for one pair, and
// per pair and in all with four pairs running at once, each pair on queues of its own.
// Usage: request_reply [seconds]
#include <cstdlib>

#include "bench_support.h"

namespace {

constexpr MQLONG kBodyBytes = 2048;
constexpr MQLONG kReplyWaitMs = 10000;

std::string RequestQueue(int pair) { return "BENCH.REQUEST." + std::to_string(pair); }
std::string ReplyQueue(int pair) { return "BENCH.REPLY." + std::to_string(pair); }

long Requester(int pair, bench::Clock::time_point until) {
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
    gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
    gmo.WaitInterval = kReplyWaitMs;
    MQLONG length = 0;
    MQGET(conn.hconn(), replies, &reply, &gmo, kBodyBytes, buffer.data(), &length, &cc, &rc);
    bench::Check("MQGET", cc, rc);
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

long Responder(int pair) {
  bench::Connection conn;
  const MQHOBJ requests = conn.Open(RequestQueue(pair), MQOO_INPUT_EXCLUSIVE);
  const MQHOBJ replies = conn.Open(ReplyQueue(pair), MQOO_OUTPUT);
  std::string buffer(kBodyBytes, '\0');
  MQLONG cc, rc;
  for (;;) {
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
    gmo.WaitInterval = kReplyWaitMs;
    MQLONG length = 0;
    MQGET(conn.hconn(), requests, &md, &gmo, kBodyBytes, buffer.data(), &length, &cc, &rc);
    bench::Check("MQGET", cc, rc);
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
double Pairs(int pairs, double seconds) {
  return bench::RunWorkers(2 * pairs, seconds, [](int index, bench::Clock::time_point until) {
    return index % 2 == 0 ? Requester(index / 2, until) : Responder(index / 2);
  });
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
    const double one = Pairs(1, seconds);
    const double four = Pairs(4, seconds);
    if (one < 0 || four < 0) return 1;
    std::printf("one pair:   %8.0f round trips/s\n", one);
    std::printf("four pairs: %8.0f round trips/s per pair, %8.0f in all\n", four / 4, four);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
