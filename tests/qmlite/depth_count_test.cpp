// The stored count behind CURDEPTH against the message rows themselves: after every step of
// a seeded random mix of puts, gets, commits, back outs, expiries, kills of a connected
// process, trigger messages and CLEAR, each queue's stored depth is the number of its rows,
// and once every unit of work has ended CURDEPTH is that number too.
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "platform/home.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

// One step of a connection, as a line that a child process can be told too:
// "put QUEUE sp|now [expiring]", "get QUEUE sp|now", "commit" or "back". Each step opens
// and closes its queue, so that CLEAR finds the queues closed between steps. Returns the
// reason code.
MQLONG Act(MQHCONN h, const std::string& line) {
  std::istringstream words(line);
  std::string verb, queue, when, expiring;
  words >> verb >> queue >> when >> expiring;
  MQLONG cc = MQCC_OK, rc = MQRC_NONE;
  if (verb == "commit") {
    MQCMIT(h, &cc, &rc);
    return rc;
  }
  if (verb == "back") {
    MQBACK(h, &cc, &rc);
    return rc;
  }
  MQOD od = QmliteTest::Descriptor(queue);
  MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
  MQOPEN(h, &od, verb == "put" ? MQOO_OUTPUT : MQOO_INPUT_SHARED, &hobj, &cc, &rc);
  if (cc != MQCC_OK) return rc;
  MQMD md = {MQMD_DEFAULT};
  char body[64] = "m";
  if (verb == "put") {
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = when == "sp" ? MQPMO_SYNCPOINT : MQPMO_NO_SYNCPOINT;
    if (expiring == "expiring") md.Expiry = 1;  // a tenth of a second
    MQPUT(h, hobj, &md, &pmo, 1, body, &cc, &rc);
  } else {
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_NO_WAIT | (when == "sp" ? MQGMO_SYNCPOINT : MQGMO_NO_SYNCPOINT) |
                  MQGMO_ACCEPT_TRUNCATED_MSG;
    MQLONG length = 0;
    MQGET(h, hobj, &md, &gmo, sizeof body, body, &length, &cc, &rc);
  }
  MQLONG close_cc, close_rc;
  MQCLOSE(h, &hobj, MQCO_NONE, &close_cc, &close_rc);
  return rc;
}

// A process that does the steps it is told, each answered with its reason, until it is
// killed or told nothing.
const ChildBody kActWhenTold("act-when-told", [](MQHCONN h, Child& self) {
  self.Say("ready");
  for (std::string line = self.Hear(); !line.empty(); line = self.Hear()) {
    self.Say(std::to_string(Act(h, line)));
  }
  return 0;
});

class DepthCountTest : public QmliteTest {
 protected:
  void SetUp() override {
    QmliteTest::SetUp();
    // Q2's puts write trigger messages to INIT, which takes two; the rest go to the
    // dead-letter queue. Q1 and Q2 come from the fixture.
    qmlite::Admin admin(home_, "QM1");
    qmlite::QueueAttributes init;
    init.maxdepth = 2;
    admin.DefineQueue("INIT", init, false);
    admin.DefineQueue("DLQ", qmlite::QueueAttributes(), false);
    admin.DefineProcess("P", qmlite::ProcessAttributes(), false);
    admin.AlterQueue("Q2", [](qmlite::QueueAttributes& triggered) {
      triggered.trigger = MQTC_ON;
      triggered.trigtype = MQTT_EVERY;
      triggered.initq = "INIT";
      triggered.process = "P";
    });
    admin.AlterQueueManager([](qmlite::QueueManagerAttributes& qmgr) { qmgr.deadq = "DLQ"; });
    ASSERT_EQ(sqlite3_open_v2(qmlite::DatabasePath(home_, "QM1").c_str(), &store_,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(store_, 30000);
  }
  void TearDown() override {
    sqlite3_close(store_);
    QmliteTest::TearDown();
  }

  // "QUEUE stored=N rows=M" for every queue whose stored depth is not its number of rows.
  std::string Mismatches() {
    std::string found;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(store_,
                                 "SELECT name, depth, (SELECT count(*) FROM messages m"
                                 " WHERE m.qid=q.id) FROM queues q ORDER BY name",
                                 -1, &st, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(store_);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (sqlite3_column_int64(st, 1) != sqlite3_column_int64(st, 2)) {
        found += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) +
                 " stored=" + std::to_string(sqlite3_column_int64(st, 1)) +
                 " rows=" + std::to_string(sqlite3_column_int64(st, 2)) + " ";
      }
    }
    EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(store_);
    sqlite3_finalize(st);
    return found;
  }

  std::int64_t Rows(const std::string& queue) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(store_,
                       "SELECT count(*) FROM messages m JOIN queues q ON m.qid=q.id"
                       " WHERE q.name=?",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, queue.c_str(), -1, SQLITE_TRANSIENT);
    const std::int64_t rows = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return rows;
  }

  sqlite3* store_ = nullptr;
};

TEST_F(DepthCountTest, TheStoredCountIsTheRowsAfterAnyMixOfCalls) {
  const char* const kQueues[] = {"Q1", "Q2", "INIT", "DLQ"};
  std::mt19937 random(20240525);  // a fixed seed: a failure replays
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

  // The trigger monitor's side: INIT open for input, so that Q2's puts trigger.
  MQHCONN monitor = Connect();
  MQHOBJ monitor_initq = Open(monitor, "INIT", MQOO_INPUT_SHARED);
  MQHCONN in_process[2] = {Connect(), Connect()};
  auto child = std::make_unique<Child>(kActWhenTold);
  ASSERT_EQ(child->Hear(), "ready");
  int kills = 0, clears = 0, pauses = 0;
  bool dead_lettered = false;  // a trigger message went to the dead-letter queue

  for (int step = 0; step < 300; ++step) {
    const int actor = pick(3);  // 2 is the child
    const int what = pick(100);
    std::string line;
    if (what < 30) {
      line = std::string("put ") + kQueues[pick(2)] + (pick(2) ? " sp" : " now") +
             (pick(4) == 0 ? " expiring" : "");
    } else if (what < 62) {
      line = std::string("get ") + kQueues[pick(4)] + (pick(3) ? " sp" : " now");
    } else if (what < 76) {
      line = "commit";
    } else if (what < 88) {
      line = "back";
    }
    std::string done;
    if (!line.empty() && actor < 2) {
      done = line + " by " + std::to_string(actor) + ": " + MQRC_STR(Act(in_process[actor], line));
    } else if (!line.empty()) {
      child->Tell(line);
      done = line + " by the child: " + child->Hear();
    } else if (what < 92) {
      // The child dies with its unit of work open; whoever meets it next backs it out.
      child->Kill();
      child->Wait();
      child = std::make_unique<Child>(kActWhenTold);
      ASSERT_EQ(child->Hear(), "ready");
      done = "kill";
      ++kills;
    } else if (what < 96) {
      const std::string queue = kQueues[pick(4)];
      try {
        qmlite::Admin(home_, "QM1").ClearQueue(queue);
        ++clears;
        done = "clear " + queue;
      } catch (const qmlite::AdminError& e) {
        done = "clear " + queue + " refused: " + e.what();  // in use, as IBM MQ refuses
      }
    } else if (what < 98 && pauses < 4) {
      // Long enough for the expiring messages put so far to run out.
      std::this_thread::sleep_for(std::chrono::milliseconds(110));
      done = "pause";
      ++pauses;
    } else {
      // A browse through the administration interface discards expired messages too.
      const std::string queue = kQueues[pick(4)];
      qmlite::Admin(home_, "QM1").Browse(queue);
      done = "browse " + queue;
    }
    const std::string mismatches = Mismatches();
    ASSERT_EQ(mismatches, "") << "after step " << step << ", " << done;
    dead_lettered |= Rows("DLQ") > 0;
  }
  // The mix of this seed reaches every path that moves the count.
  EXPECT_GT(kills, 0);
  EXPECT_GT(clears, 0);
  EXPECT_GT(pauses, 0);
  EXPECT_TRUE(dead_lettered);

  child->Kill();
  child->Wait();
  for (MQHCONN& h : in_process) {
    ASSERT_OK(Back(h));
    Disconnect(h);
  }
  Close(monitor, monitor_initq);
  Disconnect(monitor);
  for (const char* queue : kQueues) {
    SCOPED_TRACE(queue);
    qmlite::Admin admin(home_, "QM1");
    admin.Browse(queue);  // sweeps the killed child's unit of work, discards expired ones
    EXPECT_EQ(admin.CurrentDepth(queue), Rows(queue)) << "no unit of work is left open";
  }
  EXPECT_EQ(Mismatches(), "");
}

}  // namespace
}  // namespace qmlite_test
