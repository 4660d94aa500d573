// qmlite across processes: a second process gets what the first has not got, several
// getters never share a message, an attribute changed by another process and an
// exclusive open held by one count at once, a killed process's unit of work comes back
// with raised backout counts, committed work survives a crash and kills at random
// instants, and QMLITE_FAIL injects failures into chosen calls.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/error_log.h"
#include "platform/home.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

class ProcessTest : public QmliteTest {
 protected:
  void PutMany(int count) {
    MQHCONN h = Connect();
    MQHOBJ out = Open(h, "Q1", MQOO_OUTPUT);
    for (int i = 0; i < count; ++i)
      ASSERT_OK(Put(h, out, "m" + std::to_string(i), MQPMO_SYNCPOINT));
    ASSERT_OK(Commit(h));
    Disconnect(h);
  }
};

// The child's get under syncpoint hides m0 alone: while its unit of work is open this
// process gets m1, and after the child commits, m2 is all that is left.
const ChildBody kGetOneThenCommit("get-one-then-commit", [](MQHCONN h, Child& self) {
  MQHOBJ q;
  std::string body = "failed";
  if (Child::OpenQ1(h, MQOO_INPUT_AS_Q_DEF, &q) == MQRC_NONE) {
    Child::GetUnderSyncpoint(h, q, &body);
  }
  self.Say(body);
  self.Hear();
  MQLONG cc, rc;
  MQCMIT(h, &cc, &rc);
  return cc == MQCC_OK ? 0 : 1;
});

TEST_F(ProcessTest, ASecondProcessGetsWhatTheFirstHasNotGot) {
  PutMany(3);
  Child child(kGetOneThenCommit);
  EXPECT_EQ(child.Hear(), "m0");
  MQHCONN h = Connect();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_AS_Q_DEF);
  Got got = Get(h, in, MQGMO_SYNCPOINT);
  ASSERT_OK(got.result);
  EXPECT_EQ(got.body, "m1") << "committed messages wait while another process holds one";
  child.Tell("commit");
  EXPECT_EQ(child.Wait(), 0);
  ASSERT_OK(Commit(h));
  EXPECT_EQ(Get(h, in, MQGMO_SYNCPOINT).body, "m2");
  ASSERT_OK(Commit(h));
  Disconnect(h);
  EXPECT_EQ(Depth("Q1"), 0);
}

// A change made from another process shows at the child's very next get, in the middle
// of its unit of work.
const ChildBody kGetWhileTold("get-while-told", [](MQHCONN h, Child& self) {
  MQHOBJ q;
  if (Child::OpenQ1(h, MQOO_INPUT_AS_Q_DEF, &q) != MQRC_NONE) return 1;
  do {
    self.Say(std::to_string(Child::GetUnderSyncpoint(h, q, nullptr)));
  } while (self.Hear() == "again");
  MQLONG cc, rc;
  MQBACK(h, &cc, &rc);
  return 0;
});

TEST_F(ProcessTest, AnAttributeChangedByAnotherProcessTakesEffectAtTheNextGet) {
  PutMany(3);
  Child child(kGetWhileTold);
  EXPECT_EQ(child.Hear(), std::to_string(MQRC_NONE));
  AlterQueue("Q1", [](qmlite::QueueAttributes& a) { a.inhibit_get = MQQA_GET_INHIBITED; });
  child.Tell("again");
  EXPECT_EQ(child.Hear(), std::to_string(MQRC_GET_INHIBITED));
  AlterQueue("Q1", [](qmlite::QueueAttributes& a) { a.inhibit_get = MQQA_GET_ALLOWED; });
  child.Tell("again");
  EXPECT_EQ(child.Hear(), std::to_string(MQRC_NONE));
  child.Tell("stop");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(Depth("Q1"), 3);
}

// An exclusive input open of another process refuses this one's (MQRC_OBJECT_IN_USE)
// until that process ends, however it ends.
const ChildBody kOpenExclusive("open-exclusive", [](MQHCONN h, Child& self) {
  MQHOBJ q;
  self.Say(std::to_string(Child::OpenQ1(h, MQOO_INPUT_EXCLUSIVE, &q)));
  self.Hear();
  return 0;
});

TEST_F(ProcessTest, AnExclusiveOpenOfAnotherProcessHoldsUntilItEnds) {
  Child child(kOpenExclusive);
  ASSERT_EQ(child.Hear(), std::to_string(MQRC_NONE));
  MQHCONN h = Connect();
  Result r;
  Open(h, "Q1", MQOO_INPUT_SHARED, &r);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_OBJECT_IN_USE);
  MQHOBJ watch = Open(h, "Q1", MQOO_INQUIRE | MQOO_OUTPUT);
  EXPECT_EQ(InqInt(h, watch, MQIA_OPEN_INPUT_COUNT), 1);
  child.Kill();
  child.Wait();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_EXCLUSIVE, &r);
  EXPECT_MQ(r, MQCC_OK, MQRC_NONE);
  EXPECT_EQ(InqInt(h, watch, MQIA_OPEN_INPUT_COUNT), 1) << "the dead process's handle is gone";
  (void)in;
  Disconnect(h);
}

// Gets under syncpoint until the queue is empty, commits every few messages, and says
// the bodies it committed, one a line, after each commit.
const ChildBody kDrainInBatches("drain-in-batches", [](MQHCONN h, Child& self) {
  MQLONG cc, rc;
  MQHOBJ q;
  if (Child::OpenQ1(h, MQOO_INPUT_SHARED, &q) != MQRC_NONE) return 11;
  std::vector<std::string> pending;
  const auto commit = [&] {
    MQCMIT(h, &cc, &rc);
    if (cc != MQCC_OK) return false;
    for (const std::string& body : pending) self.Say(body);
    pending.clear();
    return true;
  };
  for (int n = 0;; ++n) {
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_SYNCPOINT | MQGMO_WAIT;
    gmo.WaitInterval = 200;
    char buffer[64];
    MQLONG length = 0;
    MQGET(h, q, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
    if (rc == MQRC_NO_MSG_AVAILABLE) break;
    if (cc != MQCC_OK) return 12;
    pending.emplace_back(buffer, static_cast<std::size_t>(length));
    if (n % 7 == 6 && !commit()) return 13;
  }
  if (!commit()) return 15;
  MQDISC(&h, &cc, &rc);
  return 0;
});

TEST_F(ProcessTest, ConcurrentGettersNeverReceiveTheSameMessage) {
  constexpr int kMessages = 300;
  constexpr int kChildren = 4;
  PutMany(kMessages);
  std::vector<std::unique_ptr<Child>> children;
  for (int c = 0; c < kChildren; ++c) children.push_back(std::make_unique<Child>(kDrainInBatches));
  std::multiset<std::string> received;
  for (auto& child : children) {
    for (std::string body; !(body = child->Hear()).empty();) received.insert(body);
    EXPECT_EQ(child->Wait(), 0) << "11 open, 12 get, 13 and 15 commit";
  }
  EXPECT_EQ(received.size(), static_cast<std::size_t>(kMessages));
  std::set<std::string> unique(received.begin(), received.end());
  EXPECT_EQ(unique.size(), received.size()) << "a message was delivered twice";
  for (int i = 0; i < kMessages; ++i) EXPECT_EQ(unique.count("m" + std::to_string(i)), 1u);
  EXPECT_EQ(Depth("Q1"), 0);
}

// A child connects, gets m0 and m1 of m0..m2 under syncpoint, puts one message under
// syncpoint and waits to be killed. While it lives, m2 alone is free to others and
// CURDEPTH counts its put and leaves out its gets; after its death its unit of work is
// backed out: m0 and m1 come back with their counts raised, the put is gone.
TEST_F(ProcessTest, KilledProcessUnitOfWorkIsBackedOutWithRaisedBackoutCounts) {
  PutMany(3);
  Child child(kHoldAUnitOfWork);
  ASSERT_EQ(child.Hear(), "ready");
  // While the process lives its work is untouched, even by a connection that sweeps.
  MQHCONN h = Connect();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_SHARED);
  Got got = Get(h, in, MQGMO_SYNCPOINT);
  EXPECT_EQ(got.body, "m2") << "m0 and m1 stay held by the live process";
  ASSERT_OK(Back(h));
  EXPECT_EQ(Depth("Q1"), 2) << "three committed, two got, one put";
  child.Kill();
  ASSERT_EQ(child.Wait(), Child::kKilled);
  // The next gets sweep the dead unit of work and see it back, in its place.
  std::vector<std::pair<std::string, MQLONG>> seen;
  for (int i = 0; i < 3; ++i) {
    got = Get(h, in, MQGMO_SYNCPOINT | MQGMO_WAIT, 2000);
    ASSERT_OK(got.result);
    seen.emplace_back(got.body, got.md.BackoutCount);
  }
  EXPECT_MQ(Get(h, in).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  ASSERT_OK(Commit(h));
  std::vector<std::pair<std::string, MQLONG>> want = {{"m0", 1}, {"m1", 1}, {"m2", 1}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(Depth("Q1"), 0);
  Disconnect(h);
}

// The lock files in the queue manager's lock folder, by name.
std::vector<std::string> LockFiles(const std::string& home) {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(qmlite::LockDirectory(home, "QM1"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A killed process whose lock file a tidy-up then removed is as dead as one whose lock is
// free: its unit of work is backed out, counts raised once, and its messages come back.
TEST_F(ProcessTest, ADeadProcessWhoseLockFileIsGoneIsBackedOut) {
  PutMany(3);
  Child child(kHoldAUnitOfWork);
  ASSERT_EQ(child.Hear(), "ready");
  child.Kill();
  ASSERT_EQ(child.Wait(), Child::kKilled);
  for (const std::string& name : LockFiles(home_)) {
    std::filesystem::remove(qmlite::LockDirectory(home_, "QM1") + "/" + name);
  }
  {
    qmlite::Admin admin(home_, "QM1");
    const qmlite::QueueStatusInfo status = admin.QueueStatus("Q1");
    EXPECT_EQ(status.curdepth, 3) << "the dead unit of work's gets are back";
    EXPECT_EQ(status.uncommitted, 0) << "and its put is gone";
    EXPECT_EQ(status.ipprocs, 0);
  }
  MQHCONN h = Connect();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_EXCLUSIVE);
  std::string seen;
  for (Got got; (got = Get(h, in, MQGMO_SYNCPOINT)).result.cc == MQCC_OK;) {
    seen += got.body + ":" + std::to_string(got.md.BackoutCount) + " ";
  }
  EXPECT_EQ(seen, "m0:1 m1:1 m2:0 ");
  ASSERT_OK(Commit(h));
  EXPECT_EQ(LockFiles(home_).size(), 1u) << "only the live connection's";
  Disconnect(h);
}

// A live connection whose lock file is removed puts it back at its next call, and keeps
// its unit of work; one that another connection swept first (taking it for dead) has had
// its unit of work backed out, and its calls fail with MQRC_CONNECTION_BROKEN, so that
// the message it had got is never committed twice. (On Windows a removed file that is
// held open stays, its deletion pending, until its holder closes it: a live connection
// is never taken for dead there.)
TEST_F(ProcessTest, ALiveConnectionWhoseLockFileIsRemovedNoticesIt) {
#ifdef _WIN32
  for (const bool swept_first : {false}) {
#else
  for (const bool swept_first : {false, true}) {
#endif
    SCOPED_TRACE(swept_first ? "swept before its next call" : "its next call first");
    PutMany(2);
    MQHCONN a = Connect();
    MQHOBJ a_in = Open(a, "Q1", MQOO_INPUT_SHARED | MQOO_INQUIRE);
    ASSERT_EQ(Get(a, a_in, MQGMO_SYNCPOINT).body, "m0");
    const std::vector<std::string> locks = LockFiles(home_);
    ASSERT_EQ(locks.size(), 1u);
    std::filesystem::remove(qmlite::LockDirectory(home_, "QM1") + "/" + locks[0]);
    if (!swept_first) {
      EXPECT_EQ(InqInt(a, a_in, MQIA_OPEN_INPUT_COUNT), 1);
      EXPECT_EQ(LockFiles(home_), locks) << "made again under its name";
    }
    MQHCONN b = Connect();  // sweeps what is dead
    MQHOBJ b_in = Open(b, "Q1", MQOO_INPUT_SHARED);
    Got got = Get(b, b_in, MQGMO_SYNCPOINT);
    ASSERT_OK(got.result);
    if (swept_first) {
      EXPECT_EQ(got.body, "m0");
      EXPECT_EQ(got.md.BackoutCount, 1);
      EXPECT_MQ(Get(a, a_in, MQGMO_SYNCPOINT).result, MQCC_FAILED, MQRC_CONNECTION_BROKEN);
      EXPECT_MQ(Commit(a), MQCC_FAILED, MQRC_CONNECTION_BROKEN);
      EXPECT_NE(qmlite::LastErrorLogLine(qmlite::ErrorLogDirectory(home_, "QM1"))
                    .find("MQRC_CONNECTION_BROKEN"),
                std::string::npos);
    } else {
      EXPECT_EQ(got.body, "m1") << "m0 stays the live connection's";
      ASSERT_OK(Commit(a));
    }
    ASSERT_OK(Commit(b));
    Disconnect(a);
    EXPECT_EQ(a, MQHC_UNUSABLE_HCONN);
    Disconnect(b);
    EXPECT_EQ(Depth("Q1"), swept_first ? 1 : 0);
    qmlite::Admin(home_, "QM1").ClearQueue("Q1");
  }
}

const ChildBody kCommitThenCrash("commit-then-crash", [](MQHCONN h, Child&) {
  MQLONG cc, rc;
  MQOD od = QmliteTest::Descriptor("Q1");
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  pmo.Options = MQPMO_SYNCPOINT;
  char body[] = "durable";
  MQPUT1(h, &od, &md, &pmo, sizeof body - 1, body, &cc, &rc);
  MQCMIT(h, &cc, &rc);
  if (cc != MQCC_OK) return 1;
  Child::Crash();
});

TEST_F(ProcessTest, CommittedWorkSurvivesAProcessCrash) {
  Child child(kCommitThenCrash);
  ASSERT_EQ(child.Wait(), Child::kKilled);
  qmlite::Admin admin(home_, "QM1");
  auto messages = admin.Browse("Q1");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].body, "durable");
}

// Gets Q1's messages under syncpoint, saying "G <body>" after each get and "C" after each
// MQCMIT, one every seven gets, and "E" once Q1 is empty; then waits to be killed.
const ChildBody kGetAndCommitUntilKilled("get-and-commit-until-killed", [](MQHCONN h, Child& self) {
  MQHOBJ q;
  if (Child::OpenQ1(h, MQOO_INPUT_AS_Q_DEF, &q) != MQRC_NONE) return 1;
  std::string body;
  for (int got = 1; Child::GetUnderSyncpoint(h, q, &body) == MQRC_NONE; ++got) {
    self.Say("G " + body);
    if (got % 7 != 0) continue;
    MQLONG cc, rc;
    MQCMIT(h, &cc, &rc);
    if (cc != MQCC_OK) return 1;
    self.Say("C");
  }
  self.Say("E");
  self.Hear();
  return 0;
});

// A getter killed at random instants, inside its MQCMITs and the deletions behind them
// among others, loses nothing and repeats nothing: each time, the gets whose commit
// returned are gone for good, the open unit of work comes back whole with each backout
// count raised once (or, killed as its commit took effect, is gone whole), the get the
// kill may have cut short is raised once at most, and no other message is touched.
TEST_F(ProcessTest, AGetterKilledAtRandomInstantsLosesAndRepeatsNothing) {
  constexpr int kMessages = 1500;
  PutMany(kMessages);
  std::vector<std::string> order;         // Q1's messages in delivery order
  std::map<std::string, MQLONG> backout;  // of each message Q1 still holds
  for (int i = 0; i < kMessages; ++i) {
    order.push_back("m" + std::to_string(i));
    backout[order.back()] = 0;
  }
  std::mt19937 random(27);
  for (int round = 0; round < 16 && !backout.empty(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> remaining;
    for (const std::string& body : order) {
      if (backout.count(body)) remaining.push_back(body);
    }
    std::vector<std::string> committed, open;
    bool emptied = false;
    const auto take = [&](const std::string& line) {
      if (line == "C") {
        committed.insert(committed.end(), open.begin(), open.end());
        open.clear();
      } else if (line == "E") {
        emptied = true;
      } else {
        ASSERT_EQ(line.substr(0, 2), "G ");
        open.push_back(line.substr(2));
      }
    };
    {
      Child child(kGetAndCommitUntilKilled);
      // Killed after its first commit, which starts what later ones find ready.
      while (committed.empty() && !emptied) take(child.Hear());
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random)));
      child.Kill();
      ASSERT_EQ(child.Wait(), Child::kKilled);
      for (std::string line; !(line = child.Hear()).empty();) take(line);
    }
    // The child got the messages in delivery order, backed out ones in their places.
    std::vector<std::string> reported = committed;
    reported.insert(reported.end(), open.begin(), open.end());
    ASSERT_LE(reported.size(), remaining.size());
    ASSERT_TRUE(std::equal(reported.begin(), reported.end(), remaining.begin()));
    const std::string cut_short =
        emptied || reported.size() == remaining.size() ? "" : remaining[reported.size()];

    MQHCONN h = Connect();  // sweeps the dead connection
    Disconnect(h);
    std::map<std::string, MQLONG> left;
    for (const qmlite::StoredMessage& m : qmlite::Admin(home_, "QM1").Browse("Q1")) {
      ASSERT_TRUE(left.emplace(m.body, m.md.BackoutCount).second) << m.body << " twice";
    }
    EXPECT_EQ(Depth("Q1"), static_cast<std::int64_t>(left.size()));
    for (const std::string& body : committed) EXPECT_EQ(left.count(body), 0u) << body;
    // A unit of work of seven gets may have been committed as the kill came.
    const bool open_committed = !open.empty() && !left.count(open.front());
    if (open_committed) {
      EXPECT_EQ(open.size(), 7u);
    }
    for (const std::string& body : open) {
      if (open_committed) {
        EXPECT_EQ(left.count(body), 0u) << body;
      } else {
        ASSERT_EQ(left.count(body), 1u) << body;
        EXPECT_EQ(left[body], backout[body] + 1) << body;
      }
    }
    for (const auto& [body, count] : left) {
      if (body == cut_short) {
        EXPECT_TRUE(count == backout[body] || (!open_committed && count == backout[body] + 1))
            << body;
      } else if (std::find(open.begin(), open.end(), body) == open.end()) {
        ASSERT_EQ(backout.count(body), 1u) << body << " came back";
        EXPECT_EQ(count, backout[body]) << body;
      }
    }
    EXPECT_EQ(left.size(), remaining.size() - committed.size() - (open_committed ? open.size() : 0))
        << "nothing else is lost";
    backout = left;
  }
}

TEST_F(ProcessTest, InjectedFaultsFailTheChosenCallsWithoutEffect) {
  MQHCONN h = Connect();
  MQHOBJ out = Open(h, "Q1", MQOO_OUTPUT);
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_AS_Q_DEF | MQOO_SET);
  for (int i = 0; i < 4; ++i) ASSERT_OK(Put(h, out, "f" + std::to_string(i)));

  SetEnv("QMLITE_FAIL", "MQGET:2009@3,MQCMIT:2009,MQSET:2040");
  EXPECT_MQ(Get(h, in, MQGMO_SYNCPOINT).result, MQCC_OK, MQRC_NONE);
  EXPECT_MQ(Get(h, in, MQGMO_SYNCPOINT).result, MQCC_OK, MQRC_NONE);
  EXPECT_MQ(Get(h, in, MQGMO_SYNCPOINT).result, MQCC_FAILED, MQRC_CONNECTION_BROKEN);
  EXPECT_EQ(Get(h, in, MQGMO_SYNCPOINT).body, "f2") << "the failed get took nothing";
  EXPECT_MQ(Commit(h), MQCC_FAILED, MQRC_CONNECTION_BROKEN);
  EXPECT_MQ(Commit(h), MQCC_FAILED, MQRC_CONNECTION_BROKEN);
  MQLONG selector = MQIA_TRIGGER_CONTROL, value = MQTC_ON, cc, rc;
  MQSET(h, in, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
  EXPECT_EQ(rc, MQRC_NOT_OPEN_FOR_SET);
  UnsetEnv("QMLITE_FAIL");
  ASSERT_OK(Back(h));
  EXPECT_EQ(Depth("Q1"), 4) << "nothing was committed";

  SetEnv("QMLITE_FAIL", "MQCONNX:2059,bogus,MQOPEN:notanumber");
  MQCNO cno = {MQCNO_DEFAULT};
  char qm[] = "QM1";
  MQHCONN h2 = MQHC_UNUSABLE_HCONN;
  MQCONNX(qm, &cno, &h2, &cc, &rc);
  EXPECT_EQ(rc, MQRC_Q_MGR_NOT_AVAILABLE);
  Open(h, "Q1", MQOO_OUTPUT);  // malformed entries are ignored
  UnsetEnv("QMLITE_FAIL");
  Disconnect(h);
}

}  // namespace
}  // namespace qmlite_test
