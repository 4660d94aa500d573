// Soak: sequence-numbered messages are drained by vantrel runs that a listener failing at
// random (500s, resets, silent closes, slow answers) and SIGKILLs at random instants keep
// cutting short. After every run the queues are browsed, so each message's fate is traced
// run by run: committed only in a run that posted it, moved only as poison, duplicates
// only from runs that ended with the message's batch open.
// Short form by default; VANTREL_SOAK_LONG=1 (or VANTREL_SOAK_MESSAGES=N) for a long one,
// VANTREL_SOAK_SEED=S to replay the fault script.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

#include "reliability/reliability_util.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

constexpr int kCmitMsgs = 5;
// Low enough that runs of bad luck move messages as poison (so the move is exercised
// under kills too), high enough that most messages get through.
constexpr int kBoThresh = 2;

struct Snapshot {
  std::map<long, int> input;    // seq -> backout count
  std::map<long, int> backout;  // seq -> backout count
};

Snapshot Take(QmliteHome& home) {
  Snapshot s;
  for (const BrowsedMessage& m : home.Browse("QM", "IN")) s.input[SeqOf(m.body)] = m.backout_count;
  for (const BrowsedMessage& m : home.Browse("QM", "BO"))
    s.backout[SeqOf(m.body)] = m.backout_count;
  return s;
}

// Draws the listener's answers and the kill instants from one seeded generator.
class FaultScript {
 public:
  explicit FaultScript(unsigned long seed) : rng_(seed) {}

  // The answer for the next post; `fault` tells whether it fails the post.
  HttpResponse Next(bool* fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    int roll = Uniform(0, 99);
    HttpResponse r;
    *fault = true;
    if (roll < 5) {
      r.status = 500;
      r.reason = "Internal Server Error";
      r.body = "{\"error\":\"injected\"}";
    } else if (roll < 8) {
      r.action = HttpResponse::Action::kReset;
    } else if (roll < 10) {
      r.action = HttpResponse::Action::kCloseSilently;
    } else if (roll < 12) {
      r.status = 503;
      r.reason = "Service Unavailable";
      r.delay = std::chrono::milliseconds(Uniform(50, 400));
    } else if (roll < 20) {
      *fault = false;  // slow but successful
      r.delay = std::chrono::milliseconds(Uniform(20, 300));
      r.body = "{\"result\":\"created\"}";
    } else {
      *fault = false;
      r.status = roll < 25 ? 201 : 200;
      r.body = "{\"result\":\"created\"}";
      r.close_after = roll >= 95;
    }
    return r;
  }

  // How long the next run may last before it is killed; a long time means no kill.
  std::chrono::milliseconds KillAfter() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Uniform(0, 99) < 60) return std::chrono::milliseconds(Uniform(5, 500));
    return std::chrono::minutes(2);
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::mutex mutex_;
  std::mt19937_64 rng_;
};

std::string Seqs(const std::set<long>& seqs) {
  std::ostringstream out;
  for (long s : seqs) out << ' ' << s;
  return out.str();
}

TEST(Soak, NothingLostUnderRandomFaultsAndKills) {
  const long messages =
      EnvNumber("VANTREL_SOAK_MESSAGES", EnvNumber("VANTREL_SOAK_LONG", 0) != 0 ? 5000 : 600);
  const unsigned long seed = SeedFrom("VANTREL_SOAK_SEED");
  const long max_rounds = 100 + messages * 2;

  QmliteHome home;
  home.CreateQueueManager("QM");
  home.Mqsc("QM", "DEFINE QLOCAL(BO)");
  home.Mqsc("QM", "DEFINE QLOCAL(IN) BOQNAME(BO) BOTHRESH(" + std::to_string(kBoThresh) + ")");
  std::string lines;
  for (long seq = 0; seq < messages; ++seq) lines += SeqBody(seq) + "\n";
  home.Tool({"put", "QM", "IN"}, lines);
  ASSERT_EQ(home.Depth("QM", "IN"), messages);

  FaultScript script(seed);
  Snapshot before = Take(home);
  std::map<long, int> deliveries;  // seq -> 2xx answers
  std::set<long> committed;
  long faults = 0, kills = 0, duplicates = 0, rounds = 0, moved = 0;

  while (!before.input.empty()) {
    ASSERT_LT(rounds, max_rounds) << "queue not drained; seed " << seed;
    ++rounds;
    SCOPED_TRACE("round " + std::to_string(rounds) + ", seed " + std::to_string(seed));
    // A listener per run: whatever it records belongs to this run alone, even a request a
    // killed run left in the listen queue.
    std::mutex mutex;
    std::vector<long> delivered_now;
    long faults_now = 0;
    auto listener = std::make_unique<HttpListener>();
    listener->SetHandler([&](const HttpRequest& request) {
      bool fault = false;
      HttpResponse r = script.Next(&fault);
      std::lock_guard<std::mutex> lock(mutex);
      if (fault) {
        ++faults_now;
      } else {
        delivered_now.push_back(SeqOf(request.body));
      }
      return r;
    });
    const auto kill_after = script.KillAfter();
    ProcessResult run = RunVantrel(home,
                                   {"-m", "QM", "-q", "IN", "-u", listener->Url("/soak"), "-w", "0",
                                    "-c", std::to_string(kCmitMsgs)},
                                   {}, kill_after);
    listener->Stop();
    const bool killed = run.timed_out;
    if (killed) {
      ++kills;
    } else {
      ASSERT_TRUE(run.exited) << run.Describe();
      ASSERT_TRUE(run.exit_status == 0 || ExitMessage(run.err) == "HTTP Failure") << run.Describe();
    }
    const bool clean = !killed && run.exit_status == 0;
    faults += faults_now + (killed ? 1 : 0);

    Snapshot after = Take(home);
    std::set<long> delivered(delivered_now.begin(), delivered_now.end());
    ASSERT_EQ(delivered.size(), delivered_now.size()) << "a message posted twice in one run";
    std::set<long> aborted;  // posted, and still on the input queue afterwards
    for (long seq : delivered) {
      ASSERT_TRUE(before.input.count(seq)) << "posted " << seq << ", which was not on the queue";
      deliveries[seq]++;
      if (after.input.count(seq)) aborted.insert(seq);
    }
    for (const auto& [seq, count] : after.input) {
      ASSERT_TRUE(before.input.count(seq)) << "message " << seq << " came back to the queue";
      int raised = count - before.input.at(seq);
      if (aborted.count(seq)) {
        EXPECT_EQ(raised, 1) << "posted and backed out, backout count of " << seq;
      } else {
        EXPECT_TRUE(raised == 0 || raised == 1)
            << "backout count of " << seq << " raised by " << raised;
      }
    }
    for (const auto& [seq, count] : after.backout) {
      if (before.backout.count(seq)) continue;
      ++moved;
      ASSERT_TRUE(before.input.count(seq) && !after.input.count(seq)) << "moved " << seq;
      EXPECT_FALSE(delivered.count(seq)) << "message " << seq << " both posted and moved in a run";
      // Moved as poison only once its backout count had passed the threshold.
      EXPECT_GT(before.input.at(seq), kBoThresh) << "message " << seq << " moved too early";
      (void)count;
    }
    for (const auto& [seq, count] : before.input) {
      if (after.input.count(seq) || (after.backout.count(seq) && !before.backout.count(seq)))
        continue;
      EXPECT_TRUE(delivered.count(seq)) << "message " << seq << " committed without a 2xx post";
      committed.insert(seq);
    }
    if (clean) {
      EXPECT_TRUE(aborted.empty())
          << "a run that ended well left posted messages:" << Seqs(aborted);
    }
    EXPECT_LE(static_cast<long>(aborted.size()), kCmitMsgs)
        << "more posted messages backed out than one batch holds:" << Seqs(aborted);
    duplicates += static_cast<long>(aborted.size());
    before = std::move(after);
    if (HasFailure()) break;
  }

  // Every message is accounted for: delivered (and committed) or on the backout queue.
  EXPECT_EQ(home.Depth("QM", "IN"), 0);
  long total_deliveries = 0;
  for (long seq = 0; seq < messages; ++seq) {
    const bool on_bo = before.backout.count(seq) != 0;
    EXPECT_TRUE(committed.count(seq) || on_bo) << "message " << seq << " lost; seed " << seed;
    EXPECT_FALSE(committed.count(seq) && on_bo) << "message " << seq << " both committed and moved";
    total_deliveries += deliveries[seq];
  }
  EXPECT_EQ(static_cast<long>(before.backout.size()), moved);
  // Each delivery beyond the one that was committed came from a run cut short after it.
  EXPECT_EQ(total_deliveries, static_cast<long>(committed.size()) + duplicates);

  std::printf(
      "soak: seed %lu, %ld messages, %ld runs, %ld faults (%ld kills, %ld listener), "
      "%ld deliveries, %ld duplicates (%.1f per 1000 faults), %ld moved as poison\n",
      seed, messages, rounds, faults, kills, faults - kills, total_deliveries, duplicates,
      faults > 0 ? 1000.0 * static_cast<double>(duplicates) / static_cast<double>(faults) : 0.0,
      moved);
}

}  // namespace
}  // namespace vantrel::test
