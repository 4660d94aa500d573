// Units of work as IBM MQ keeps them: a get under syncpoint hides exactly the message it
// returns until MQCMIT deletes it or MQBACK returns it, every other message stays
// available to every connection, CURDEPTH and MAXDEPTH count as IBM MQ counts, and an
// attribute changed elsewhere takes effect at the next call. (Across processes and after
// a kill: mqi_process_test.cpp.)
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/error_log.h"
#include "platform/home.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

using UnitOfWorkTest = QmliteTest;

// Connection A gets m0 under syncpoint; B's browse sees m1 first (m0 alone is hidden);
// then A ends its unit of work each way, and a drain shows what is left, in order.
TEST_F(UnitOfWorkTest, AGetHidesOnlyItsOwnMessageUntilItsUnitOfWorkEnds) {
  struct Case {
    const char* how;
    std::string left;  // bodies and backout counts a drain gets afterwards
  };
  const Case cases[] = {
      {"MQCMIT", "m1:0 m2:0"},
      {"MQBACK", "m0:1 m1:0 m2:0"},  // back in its place, its count raised
      {"MQCLOSE", "m1:0 m2:0"},      // closing the handle leaves the unit of work open
      {"MQDISC", "m1:0 m2:0"},       // disconnecting commits it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    PutCommitted("Q1", {"m0", "m1", "m2"});
    MQHCONN a = Connect();
    MQHOBJ a_in = Open(a, "Q1", MQOO_INPUT_SHARED);
    Got got = Get(a, a_in, MQGMO_SYNCPOINT);
    ASSERT_OK(got.result);
    EXPECT_EQ(got.body, "m0");

    MQHCONN b = Connect();
    MQHOBJ b_browse = Open(b, "Q1", MQOO_BROWSE | MQOO_INQUIRE);
    EXPECT_EQ(Get(b, b_browse, MQGMO_BROWSE_FIRST).body, "m1");
    EXPECT_EQ(InqInt(b, b_browse, MQIA_CURRENT_Q_DEPTH), 2) << "the get counts for everyone";

    const std::string how = c.how;
    if (how == "MQCMIT") ASSERT_OK(Commit(a));
    if (how == "MQBACK") ASSERT_OK(Back(a));
    if (how == "MQCLOSE") ASSERT_OK(Close(a, a_in));
    if (how == "MQDISC") ASSERT_OK(Disconnect(a));
    EXPECT_EQ(Get(b, b_browse, MQGMO_BROWSE_FIRST).body, c.left.substr(0, 2));

    MQHOBJ b_in = Open(b, "Q1", MQOO_INPUT_SHARED);
    std::string left;
    while ((got = Get(b, b_in, MQGMO_SYNCPOINT)).result.cc == MQCC_OK) {
      left += (left.empty() ? "" : " ") + got.body + ":" + std::to_string(got.md.BackoutCount);
    }
    EXPECT_MQ(got.result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(left, c.left);
    ASSERT_OK(Commit(b));
    Disconnect(b);
    if (how != "MQDISC") Disconnect(a);
    EXPECT_EQ(Depth("Q1"), 0);
  }
}

// What the store holds decides: when a message got in the unit of work was committed by
// another program meanwhile (one whose shared state could not show this one's claim), the
// commit backs out instead, so that no message is committed twice.
TEST_F(UnitOfWorkTest, ACommitBacksOutWhenAMessageItGotWasCommittedElsewhere) {
  PutCommitted("Q1", {"m0", "m1"});
  MQHCONN h = Connect();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_SHARED);
  ASSERT_EQ(Get(h, in, MQGMO_SYNCPOINT).body, "m0");
  ASSERT_EQ(Get(h, in, MQGMO_SYNCPOINT).body, "m1");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(qmlite::DatabasePath(home_, "QM1").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         "BEGIN; DELETE FROM messages WHERE body = CAST('m0' AS BLOB);"
                         " UPDATE queues SET depth = depth - 1 WHERE name = 'Q1'; COMMIT",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  EXPECT_MQ(Commit(h), MQCC_WARNING, MQRC_BACKED_OUT);
  EXPECT_NE(qmlite::LastErrorLogLine(qmlite::ErrorLogDirectory(home_, "QM1"))
                .find("committed by another program"),
            std::string::npos);
  Got got = Get(h, in, MQGMO_SYNCPOINT);
  EXPECT_EQ(got.body, "m1");
  EXPECT_EQ(got.md.BackoutCount, 1) << "backed out, not committed";
  ASSERT_OK(Commit(h));
  EXPECT_EQ(Depth("Q1"), 0);
  Disconnect(h);
}

// Two connections getting by turns: each gets the oldest message the other has not got,
// and one's back out puts its message back ahead of the rest for both.
TEST_F(UnitOfWorkTest, ConnectionsTakeTurnsInDeliveryOrder) {
  PutCommitted("Q1", {"m0", "m1", "m2", "m3", "m4"});
  MQHCONN a = Connect(), b = Connect();
  MQHOBJ a_in = Open(a, "Q1", MQOO_INPUT_SHARED), b_in = Open(b, "Q1", MQOO_INPUT_SHARED);
  EXPECT_EQ(Get(a, a_in, MQGMO_SYNCPOINT).body, "m0");
  EXPECT_EQ(Get(b, b_in, MQGMO_SYNCPOINT).body, "m1");
  EXPECT_EQ(Get(a, a_in, MQGMO_SYNCPOINT).body, "m2");
  ASSERT_OK(Back(b));
  EXPECT_EQ(Get(a, a_in, MQGMO_SYNCPOINT).body, "m1") << "backed out, m1 is first again";
  ASSERT_OK(Commit(a));
  Got got = Get(b, b_in, MQGMO_SYNCPOINT);
  EXPECT_EQ(got.body, "m3");
  EXPECT_EQ(got.md.BackoutCount, 0);
  EXPECT_EQ(Get(b, b_in, MQGMO_SYNCPOINT).body, "m4");
  ASSERT_OK(Commit(b));
  EXPECT_EQ(Depth("Q1"), 0);
  Disconnect(a);
  Disconnect(b);
}

// What another connection (or A itself) does between two of A's gets is seen by A's
// next get: a message of higher priority made available comes first, and a message got
// elsewhere is never returned again, however A read the queue before.
TEST_F(UnitOfWorkTest, TheNextGetSeesWhatHappenedSinceTheLastOne) {
  struct Handles {
    MQHCONN a, b;
    MQHOBJ a_out, b_out, b_in;
  };
  struct Case {
    const char* what;
    std::function<void(Handles&)> meanwhile;
    const char* next;  // what A's next get returns, after m0: body:backout count
  };
  const auto put_high = [this](MQHCONN h, MQHOBJ out, MQLONG options) {
    MQMD md = {MQMD_DEFAULT};
    std::memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    md.Priority = 5;
    ASSERT_OK(Put(h, out, "high", options, &md));
  };
  const Case cases[] = {
      {"B puts a higher priority outside syncpoint",
       [&](Handles& h) { put_high(h.b, h.b_out, MQPMO_NO_SYNCPOINT); }, "high:0"},
      {"B puts a higher priority and commits",
       [&](Handles& h) {
         put_high(h.b, h.b_out, MQPMO_SYNCPOINT);
         ASSERT_OK(Commit(h.b));
       },
       "high:0"},
      {"A puts a higher priority outside syncpoint",
       [&](Handles& h) { put_high(h.a, h.a_out, MQPMO_NO_SYNCPOINT); }, "high:0"},
      {"B gets m1 outside syncpoint",
       [this](Handles& h) { EXPECT_EQ(Get(h.b, h.b_in, MQGMO_NO_SYNCPOINT).body, "m1"); }, "m2:0"},
      {"B gets m1 and commits",
       [this](Handles& h) {
         EXPECT_EQ(Get(h.b, h.b_in, MQGMO_SYNCPOINT).body, "m1");
         ASSERT_OK(Commit(h.b));
       },
       "m2:0"},
      {"B gets m1 and backs out",
       [this](Handles& h) {
         EXPECT_EQ(Get(h.b, h.b_in, MQGMO_SYNCPOINT).body, "m1");
         ASSERT_OK(Back(h.b));
       },
       "m1:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutCommitted("Q1", {"m0", "m1", "m2", "m3"});
    Handles h{Connect(), Connect(), 0, 0, 0};
    MQHOBJ a_in = Open(h.a, "Q1", MQOO_INPUT_SHARED);
    h.a_out = Open(h.a, "Q1", MQOO_OUTPUT);
    h.b_out = Open(h.b, "Q1", MQOO_OUTPUT);
    h.b_in = Open(h.b, "Q1", MQOO_INPUT_SHARED);
    EXPECT_EQ(Get(h.a, a_in, MQGMO_SYNCPOINT).body, "m0");
    c.meanwhile(h);
    const Got next = Get(h.a, a_in, MQGMO_SYNCPOINT);
    EXPECT_EQ(next.body + ":" + std::to_string(next.md.BackoutCount), c.next);
    while (Get(h.a, a_in, MQGMO_NO_SYNCPOINT).result.cc == MQCC_OK) {
    }
    ASSERT_OK(Commit(h.a));
    Disconnect(h.a);
    Disconnect(h.b);
    ASSERT_EQ(Depth("Q1"), 0);
  }
}

// A's get reads the messages after m0 ahead; B then takes some of them, fewer or more
// than the queue manager recalls as removed one by one: A's next get returns the first
// message B left, never one B took.
TEST_F(UnitOfWorkTest, AGetPassesOverWhatWasTakenSinceItsRead) {
  for (const int taken : {10, 300}) {
    SCOPED_TRACE(std::to_string(taken) + " taken by B");
    std::vector<std::string> bodies;
    for (int i = 0; i < 400; ++i) bodies.push_back("m" + std::to_string(i));
    PutCommitted("Q1", bodies);
    MQHCONN a = Connect(), b = Connect();
    MQHOBJ a_in = Open(a, "Q1", MQOO_INPUT_SHARED), b_in = Open(b, "Q1", MQOO_INPUT_SHARED);
    EXPECT_EQ(Get(a, a_in, MQGMO_SYNCPOINT).body, "m0");
    for (int i = 1; i <= taken; ++i) {
      ASSERT_EQ(Get(b, b_in, i % 2 ? MQGMO_NO_SYNCPOINT : MQGMO_SYNCPOINT).body,
                "m" + std::to_string(i));
      if (i % 50 == 0) ASSERT_OK(Commit(b));
    }
    ASSERT_OK(Commit(b));
    EXPECT_EQ(Get(a, a_in, MQGMO_SYNCPOINT).body, "m" + std::to_string(taken + 1));
    ASSERT_OK(Back(a));
    while (Get(a, a_in, MQGMO_NO_SYNCPOINT).result.cc == MQCC_OK) {
    }
    Disconnect(a);
    Disconnect(b);
    ASSERT_EQ(Depth("Q1"), 0);
  }
}

// CURDEPTH goes up with every put, committed or not, and down with every get, committed
// or not; UNCOM counts the puts and gets of open units of work. Every reader agrees: MQINQ
// of another connection, the status `DISPLAY QSTATUS` shows and `qmlite depth`.
TEST_F(UnitOfWorkTest, CurrentDepthCountsUncommittedPutsAndLeavesOutUncommittedGets) {
  PutCommitted("Q1", {"c0", "c1", "c2"});
  MQHCONN a = Connect(), b = Connect(), watcher = Connect();
  MQHOBJ a_in = Open(a, "Q1", MQOO_INPUT_SHARED | MQOO_OUTPUT);
  MQHOBJ b_out = Open(b, "Q1", MQOO_OUTPUT);
  MQHOBJ watch = Open(watcher, "Q1", MQOO_INQUIRE);
  struct Step {
    const char* what;
    std::function<Result()> act;
    std::int64_t curdepth;
    std::int64_t uncommitted;
  };
  const Step steps[] = {
      {"start",
       [] {
         return Result{MQCC_OK, MQRC_NONE};
       },
       3, 0},
      {"A gets", [&] { return Get(a, a_in, MQGMO_SYNCPOINT).result; }, 2, 1},
      {"A backs out", [&] { return Back(a); }, 3, 0},
      {"A puts", [&] { return Put(a, a_in, "p", MQPMO_SYNCPOINT); }, 4, 1},
      {"A commits", [&] { return Commit(a); }, 4, 0},
      {"A gets", [&] { return Get(a, a_in, MQGMO_SYNCPOINT).result; }, 3, 1},
      {"A gets", [&] { return Get(a, a_in, MQGMO_SYNCPOINT).result; }, 2, 2},
      {"B puts", [&] { return Put(b, b_out, "q", MQPMO_SYNCPOINT); }, 3, 3},
      {"B backs out", [&] { return Back(b); }, 2, 2},
      {"A commits", [&] { return Commit(a); }, 2, 0},
      {"A gets outside syncpoint", [&] { return Get(a, a_in, MQGMO_NO_SYNCPOINT).result; }, 1, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_OK(step.act());
    EXPECT_EQ(InqInt(watcher, watch, MQIA_CURRENT_Q_DEPTH), step.curdepth);
    qmlite::Admin admin(home_, "QM1");
    const qmlite::QueueStatusInfo status = admin.QueueStatus("Q1");
    EXPECT_EQ(status.curdepth, step.curdepth);
    EXPECT_EQ(status.uncommitted, step.uncommitted);
    EXPECT_EQ(admin.CurrentDepth("Q1"), step.curdepth);
  }
  Disconnect(a);
  Disconnect(b);
  Disconnect(watcher);
}

// MAXDEPTH is tested on CURDEPTH: an uncommitted put takes a place, an uncommitted get
// frees one, and a back out that takes the depth past MAXDEPTH is not refused.
TEST_F(UnitOfWorkTest, MaxDepthCountsPlacesAsCurrentDepthDoes) {
  AlterQueue("Q1", [](qmlite::QueueAttributes& a) { a.maxdepth = 2; });
  MQHCONN h = Connect(), other = Connect();
  MQHOBJ q = Open(h, "Q1", MQOO_INPUT_SHARED | MQOO_OUTPUT | MQOO_INQUIRE);
  MQHOBJ other_out = Open(other, "Q1", MQOO_OUTPUT);
  ASSERT_OK(Put(h, q, "a"));
  ASSERT_OK(Put(other, other_out, "b", MQPMO_SYNCPOINT));
  // The uncommitted put takes a place, the uncommitted get frees one.
  EXPECT_MQ(Put(h, q, "c"), MQCC_FAILED, MQRC_Q_FULL);
  ASSERT_OK(Get(h, q, MQGMO_SYNCPOINT).result);
  ASSERT_OK(Put(h, q, "c"));
  ASSERT_OK(Back(h));
  EXPECT_EQ(InqInt(h, q, MQIA_CURRENT_Q_DEPTH), 3);
  EXPECT_MQ(Put(h, q, "d"), MQCC_FAILED, MQRC_Q_FULL);
  ASSERT_OK(Commit(other));
  EXPECT_EQ(Depth("Q1"), 3);
  Disconnect(h);
  Disconnect(other);
}

// A change made by the tool (another connection) while a program has a unit of work open
// shows at the program's very next call, a waiting get included.
TEST_F(UnitOfWorkTest, AnAttributeChangedElsewhereTakesEffectAtTheNextCall) {
  PutCommitted("Q1", {"m0", "m1", "m2"});
  MQHCONN h = Connect();
  MQHOBJ q = Open(h, "Q1", MQOO_INPUT_SHARED | MQOO_OUTPUT | MQOO_INQUIRE);
  ASSERT_OK(Get(h, q, MQGMO_SYNCPOINT).result);
  AlterQueue("Q1", [](qmlite::QueueAttributes& a) { a.bothresh = 7; });
  EXPECT_EQ(InqInt(h, q, MQIA_BACKOUT_THRESHOLD), 7);
  AlterQueue("Q1", [](qmlite::QueueAttributes& a) { a.inhibit_get = MQQA_GET_INHIBITED; });
  EXPECT_MQ(Get(h, q, MQGMO_SYNCPOINT).result, MQCC_FAILED, MQRC_GET_INHIBITED);
  AlterQueue("Q1", [](qmlite::QueueAttributes& a) { a.inhibit_put = MQQA_PUT_INHIBITED; });
  EXPECT_MQ(Put(h, q, "x"), MQCC_FAILED, MQRC_PUT_INHIBITED);
  AlterQueue("Q1", [](qmlite::QueueAttributes& a) {
    a.inhibit_get = MQQA_GET_ALLOWED;
    a.inhibit_put = MQQA_PUT_ALLOWED;
  });
  EXPECT_EQ(Get(h, q, MQGMO_SYNCPOINT).body, "m1");
  ASSERT_OK(Commit(h));

  // Inhibited while a get waits on an empty queue: the wait ends at once with 2016.
  MQHOBJ empty = Open(h, "Q2", MQOO_INPUT_SHARED);
  std::thread change([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    AlterQueue("Q2", [](qmlite::QueueAttributes& a) { a.inhibit_get = MQQA_GET_INHIBITED; });
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_MQ(Get(h, empty, MQGMO_WAIT, 10000).result, MQCC_FAILED, MQRC_GET_INHIBITED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  change.join();
  Disconnect(h);
}

// Every body arrives whole, whether it came with the row that found it or is copied from
// the store, and a too-small buffer leaves the message first in line.
TEST_F(UnitOfWorkTest, LargeAndTruncatedMessagesComeWhole) {
  std::string large(200 * 1024, 'x');
  for (std::size_t i = 0; i < large.size(); i += 997) large[i] = static_cast<char>('a' + i % 26);
  PutCommitted("Q1", {"first", large, "last"});
  MQHCONN h = Connect();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_SHARED);
  ASSERT_EQ(Get(h, in, MQGMO_SYNCPOINT).body, "first");
  Got got = Get(h, in, MQGMO_SYNCPOINT, 0, 1024);
  EXPECT_MQ(got.result, MQCC_WARNING, MQRC_TRUNCATED_MSG_FAILED);
  EXPECT_EQ(got.data_length, static_cast<MQLONG>(large.size()));
  EXPECT_EQ(got.body, large.substr(0, 1024));
  got = Get(h, in, MQGMO_SYNCPOINT, 0, got.data_length);
  ASSERT_OK(got.result);
  EXPECT_TRUE(got.body == large) << "the large body differs";
  ASSERT_EQ(Get(h, in, MQGMO_SYNCPOINT).body, "last");
  ASSERT_OK(Back(h));
  // Backed out, all three come back in order with their counts raised.
  for (const std::string& want : {std::string("first"), large, std::string("last")}) {
    got = Get(h, in, MQGMO_SYNCPOINT, 0, static_cast<MQLONG>(large.size()));
    ASSERT_OK(got.result);
    EXPECT_TRUE(got.body == want);
    EXPECT_EQ(got.md.BackoutCount, 1);
  }
  ASSERT_OK(Commit(h));
  EXPECT_EQ(Depth("Q1"), 0);
  Disconnect(h);
}

}  // namespace
}  // namespace qmlite_test
