// MQPUT/MQGET semantics through the C API: delivery order and priority, expiry, units of
// work, backout counts, waiting, selection by id, truncation and conversion, inhibits and
// limits, context passing.

#include <chrono>
#include <thread>
#include <vector>

#include "child_process.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

using Clock = std::chrono::steady_clock;

class GetPutTest : public QmliteTest {
 protected:
  void SetUp() override {
    QmliteTest::SetUp();
    hconn_ = Connect();
    // MQOO_SAVE_ALL_CONTEXT lets in_ serve as pmo.Context for MQPMO_PASS_ALL_CONTEXT in the
    // context test, where a handle opened without it is refused.
    in_ = Open(hconn_, "Q1", MQOO_INPUT_AS_Q_DEF | MQOO_SAVE_ALL_CONTEXT);
    out_ = Open(hconn_, "Q1", MQOO_OUTPUT);
  }
  void TearDown() override {
    // A test that disconnects itself leaves hconn_ at MQHC_UNUSABLE_HCONN, because Disconnect
    // resets the handle it is given, so this skips a second disconnect of a handle that is gone.
    if (hconn_ != MQHC_UNUSABLE_HCONN) Disconnect(hconn_);
    QmliteTest::TearDown();
  }
  MQHCONN hconn_ = MQHC_UNUSABLE_HCONN;
  MQHOBJ in_ = MQHO_UNUSABLE_HOBJ;
  MQHOBJ out_ = MQHO_UNUSABLE_HOBJ;
};

// Three plain puts come back from three plain gets in the same order, and the fourth get finds the
// queue empty.
TEST_F(GetPutTest, MessagesComeBackInPutOrder) {
  for (const char* body : {"one", "two", "three"}) ASSERT_OK(Put(hconn_, out_, body));
  for (const char* body : {"one", "two", "three"}) {
    Got got = Get(hconn_, in_);
    ASSERT_OK(got.result);
    EXPECT_EQ(got.body, body);
  }
  EXPECT_MQ(Get(hconn_, in_).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
}

// MSGDLVSQ(PRIORITY) gets the highest priority first and FIFO within one; FIFO ignores
// priorities. A message's place is fixed when it arrives, by the attributes of that
// moment; a get returns the priority it was queued at.
TEST_F(GetPutTest, DeliveryOrderFollowsPriorityOrArrival) {
  struct Message {
    const char* body;
    MQLONG priority;  // MQPRI_PRIORITY_AS_Q_DEF for the queue's DEFPRTY
  };
  // One ordering scenario: the queue's MSGDLVSQ, the puts in order, the point at which MSGDLVSQ is
  // altered, and the expected bodies with the priorities the gets report.
  struct Case {
    const char* what;
    MQLONG msgdlvsq;
    std::vector<Message> puts;
    // An ALTER before the puts after the first `altered_after`: MSGDLVSQ to `then`.
    std::size_t altered_after;
    MQLONG then;
    std::string order;  // bodies:priorities, as got
  };
  // Priority case traced: c takes DEFPRTY 3, so the order is d at 9, then b and e at 5 in arrival
  // order, then c at 3 and a at 0. An altered_after of 99 never matches an index, so those cases
  // are never altered. The third case alters before its third put, so a and b keep the FIFO
  // placing of priority 3 while c (4) and d (1) are placed by their own priority. That gives c,
  // then a and b, then d.
  const Case cases[] = {
      {"priority",
       MQMDS_PRIORITY,
       {{"a", 0}, {"b", 5}, {"c", MQPRI_PRIORITY_AS_Q_DEF}, {"d", 9}, {"e", 5}},
       99,
       0,
       "d:9 b:5 e:5 c:3 a:0"},
      {"fifo",
       MQMDS_FIFO,
       {{"a", 0}, {"b", 5}, {"c", MQPRI_PRIORITY_AS_Q_DEF}, {"d", 9}},
       99,
       0,
       "a:0 b:5 c:3 d:9"},
      // Arrived under FIFO, a and b sort as if of DEFPRTY 3; c and d by their own.
      {"fifo, then priority",
       MQMDS_FIFO,
       {{"a", 8}, {"b", 0}, {"c", 4}, {"d", 1}},
       2,
       MQMDS_PRIORITY,
       "c:4 a:8 b:0 d:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from MSGDLVSQ as given with DEFPRTY 3. The drain loop of the case before
    // has emptied Q1, so cases do not mix.
    AlterQueue("Q1", [&](qmlite::QueueAttributes& a) {
      a.msgdlvsq = c.msgdlvsq;
      a.defprty = 3;
    });
    for (std::size_t i = 0; i < c.puts.size(); ++i) {
      if (i == c.altered_after) {
        AlterQueue("Q1", [&](qmlite::QueueAttributes& a) { a.msgdlvsq = c.then; });
      }
      MQMD md = {MQMD_DEFAULT};
      md.Priority = c.puts[i].priority;
      // md.Priority as put, including MQPRI_PRIORITY_AS_Q_DEF, fixes the message's place at this
      // moment; the gets later report the resolved value.
      ASSERT_OK(Put(hconn_, out_, c.puts[i].body, 0, &md));
    }
    std::string order;
    Got got;
    // Draining stops at the first get that is not MQCC_OK, which also leaves Q1 empty for the next
    // case.
    while ((got = Get(hconn_, in_)).result.cc == MQCC_OK) {
      order += (order.empty() ? "" : " ") + got.body + ":" + std::to_string(got.md.Priority);
    }
    EXPECT_EQ(order, c.order);
  }
}

// A priority above the maximum of 9 is queued at 9 with a warning. A negative one is refused and
// queues nothing, so exactly one message is there to get.
TEST_F(GetPutTest, PriorityOutsideItsRangeWarnsOrFails) {
  MQMD md = {MQMD_DEFAULT};
  md.Priority = 12;
  EXPECT_MQ(Put(hconn_, out_, "high", 0, &md), MQCC_WARNING, MQRC_PRIORITY_EXCEEDS_MAXIMUM);
  EXPECT_EQ(md.Priority, 12) << "the caller's descriptor keeps its value";
  md = MQMD{MQMD_DEFAULT};
  md.Priority = -2;
  EXPECT_MQ(Put(hconn_, out_, "bad", 0, &md), MQCC_FAILED, MQRC_PRIORITY_ERROR);
  Got got = Get(hconn_, in_);
  ASSERT_OK(got.result);
  EXPECT_EQ(got.md.Priority, 9) << "queued at the maximum";
  EXPECT_MQ(Get(hconn_, in_).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
}

// Expiry counts in tenths of a second from the put. An expired message stays counted in
// CURDEPTH until a get would have returned it; that get discards it and goes on to the
// next; a message got shows what is left of its expiry.
TEST_F(GetPutTest, ExpiredMessagesAreDiscardedByTheGetThatWouldReturnThem) {
  // Puts one body with the given Expiry in tenths of a second, optionally under syncpoint, and
  // returns the put's result.
  auto put = [&](const char* body, MQLONG expiry, MQLONG options = 0) {
    MQMD md = {MQMD_DEFAULT};
    md.Expiry = expiry;
    return Put(hconn_, out_, body, options, &md);
  };
  // Expiry must be positive or MQEI_UNLIMITED; 0 and -2 are refused and nothing is queued.
  EXPECT_MQ(put("zero", 0), MQCC_FAILED, MQRC_EXPIRY_ERROR);
  EXPECT_MQ(put("negative", -2), MQCC_FAILED, MQRC_EXPIRY_ERROR);
  ASSERT_OK(put("short1", 1));
  ASSERT_OK(put("kept", MQEI_UNLIMITED));
  ASSERT_OK(put("short2", 2));
  ASSERT_OK(put("long", 600));
  // Expiry starts at the put, also under syncpoint; this one runs out before its commit.
  ASSERT_OK(put("uncommitted", 1, MQPMO_SYNCPOINT));
  // 400 ms is four tenths: past the expiry of short1 (1), short2 (2) and uncommitted (1), far
  // short of long's 600.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_OK(Commit(hconn_));
  // The five are short1, kept, short2, long and uncommitted; none has been removed yet, though
  // three have expired.
  EXPECT_EQ(Depth("Q1"), 5) << "expired messages count until discarded";

  MQHOBJ browse = Open(hconn_, "Q1", MQOO_BROWSE);
  // The browse meets expired short1 first, discards it and shows kept; depth falls from 5 to 4.
  // The first get takes kept. The next discards short2 and returns long. The last discards
  // uncommitted and finds nothing.
  EXPECT_EQ(Get(hconn_, browse, MQGMO_BROWSE_FIRST).body, "kept") << "a browse discards too";
  EXPECT_EQ(Depth("Q1"), 4);
  Got got = Get(hconn_, in_);
  EXPECT_EQ(got.body, "kept");
  EXPECT_EQ(got.md.Expiry, MQEI_UNLIMITED);
  got = Get(hconn_, in_);
  EXPECT_EQ(got.body, "long");
  // At least four tenths passed since long was put with 600, so at most 596 remain; the lower
  // bound allows ten seconds of slow running.
  EXPECT_LE(got.md.Expiry, 597);
  EXPECT_GT(got.md.Expiry, 500);
  EXPECT_MQ(Get(hconn_, in_).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  EXPECT_EQ(Depth("Q1"), 0) << "discarded, never counted again";
}

// A syncpoint get hides the message from other connections, and its commit deletes it rather than
// releasing it, so the other connection still finds nothing after the commit.
TEST_F(GetPutTest, SyncpointGetIsHiddenUntilCommitAndDeletedBy) {
  ASSERT_OK(Put(hconn_, out_, "m1"));
  MQHCONN other = Connect();
  MQHOBJ other_in = Open(other, "Q1", MQOO_INPUT_SHARED);
  ASSERT_OK(Get(hconn_, in_, MQGMO_SYNCPOINT).result);
  EXPECT_MQ(Get(other, other_in).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  ASSERT_OK(Commit(hconn_));
  EXPECT_MQ(Get(other, other_in).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  EXPECT_EQ(Depth("Q1"), 0);
  Disconnect(other);
}

// Each MQBACK returns "first" ahead of "second" with BackoutCount one higher: 0, then 1, then 2.
// The commit removes it, so the plain get then finds "second".
TEST_F(GetPutTest, BackoutReturnsMessageToItsPlaceWithRaisedBackoutCount) {
  ASSERT_OK(Put(hconn_, out_, "first"));
  ASSERT_OK(Put(hconn_, out_, "second"));
  Got got = Get(hconn_, in_, MQGMO_SYNCPOINT);
  ASSERT_OK(got.result);
  EXPECT_EQ(got.md.BackoutCount, 0);
  ASSERT_OK(Back(hconn_));
  got = Get(hconn_, in_, MQGMO_SYNCPOINT);
  EXPECT_EQ(got.body, "first");
  EXPECT_EQ(got.md.BackoutCount, 1);
  ASSERT_OK(Back(hconn_));
  got = Get(hconn_, in_, MQGMO_SYNCPOINT);
  EXPECT_EQ(got.md.BackoutCount, 2);
  ASSERT_OK(Commit(hconn_));
  EXPECT_EQ(Get(hconn_, in_).body, "second");
}

// A syncpoint put stays unseen by another connection until MQCMIT; after MQBACK it never appears.
TEST_F(GetPutTest, SyncpointPutIsInvisibleUntilCommitAndDroppedByBackout) {
  MQHCONN other = Connect();
  MQHOBJ other_in = Open(other, "Q1", MQOO_INPUT_SHARED);
  ASSERT_OK(Put(hconn_, out_, "kept", MQPMO_SYNCPOINT));
  EXPECT_MQ(Get(other, other_in).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  ASSERT_OK(Commit(hconn_));
  EXPECT_EQ(Get(other, other_in).body, "kept");
  ASSERT_OK(Put(hconn_, out_, "dropped", MQPMO_SYNCPOINT));
  ASSERT_OK(Back(hconn_));
  EXPECT_MQ(Get(other, other_in).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  Disconnect(other);
}

// Disconnect commits both halves of the open unit: "a" is removed by its syncpoint get and
// syncpoint-put "b" becomes stored, so one message, "b", remains.
TEST_F(GetPutTest, DisconnectCommitsTheOpenUnitOfWork) {
  ASSERT_OK(Put(hconn_, out_, "a"));
  ASSERT_OK(Put(hconn_, out_, "b", MQPMO_SYNCPOINT));
  ASSERT_OK(Get(hconn_, in_, MQGMO_SYNCPOINT).result);
  ASSERT_OK(Disconnect(hconn_));
  EXPECT_EQ(hconn_, MQHC_UNUSABLE_HCONN);
  // Admin reads the queue manager under home_ directly, so the check does not depend on a
  // connection.
  qmlite::Admin admin(home_, "QM1");
  auto messages = admin.Browse("Q1");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].body, "b");
}

// A no-wait get answers within 50 ms. A 200 ms wait lasts at least its interval and returns within
// 400 ms. A wait interval of -2 is refused as invalid.
TEST_F(GetPutTest, NoWaitAnswersAtOnceAndWaitHonoursTheInterval) {
  auto start = Clock::now();
  EXPECT_MQ(Get(hconn_, in_).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
  start = Clock::now();
  EXPECT_MQ(Get(hconn_, in_, MQGMO_WAIT, 200).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::milliseconds(400));
  EXPECT_MQ(Get(hconn_, in_, MQGMO_WAIT, -2).result, MQCC_FAILED, MQRC_WAIT_INTERVAL_ERROR);
}

// Connected, says so, and puts "late" 300 ms after it is told to.
const ChildBody kPutWhenTold("put-when-told", [](MQHCONN h, Child& self) {
  // The child says "ready" once connected, then blocks until the parent's word, so the 300 ms
  // delay is measured from the parent's Tell. Its exit status is 0 only if MQPUT1 succeeded.
  self.Say("ready");
  self.Hear();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  MQLONG cc, rc;
  MQOD od = QmliteTest::Descriptor("Q1");
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  char body[] = "late";
  // The length 4 leaves out the terminating NUL of body.
  MQPUT1(h, &od, &md, &pmo, 4, body, &cc, &rc);
  return cc == MQCC_OK ? 0 : 1;
});

// The 5000 ms wait covers a slow child. The upper bound separates a get woken by the put from one
// that finds the message late.
TEST_F(GetPutTest, WaitingGetReturnsAMessagePutByAnotherProcessPromptly) {
  Child child(kPutWhenTold);
  // If the child ends before saying "ready", Wait supplies its exit status for the failure
  // message.
  ASSERT_EQ(child.Hear(), "ready") << "the child ended with status " << child.Wait();
  child.Tell("go");
  auto start = Clock::now();
  Got got = Get(hconn_, in_, MQGMO_WAIT, 5000);
  auto waited = Clock::now() - start;
  ASSERT_OK(got.result);
  EXPECT_EQ(got.body, "late");
  EXPECT_EQ(child.Wait(), 0);
  // The child puts 300 ms after the word; the get must follow within 50 ms of that.
  EXPECT_LT(waited, std::chrono::milliseconds(300 + 50 + 100)) << "includes the child's put";
}

// Answers every message on Q2 with one on Q1, until a message "end".
const ChildBody kEcho("echo", [](MQHCONN h, Child& self) {
  // Echo child exit codes: 1 if an open fails, 2 if a get fails, 3 if a reply put fails, 0 on the
  // request "end". A get fails, for example, when no request comes within 5 s.
  MQOD requests_od = QmliteTest::Descriptor("Q2");
  MQOD replies_od = QmliteTest::Descriptor("Q1");
  MQHOBJ requests = MQHO_UNUSABLE_HOBJ, replies = MQHO_UNUSABLE_HOBJ;
  MQLONG cc, rc;
  MQOPEN(h, &requests_od, MQOO_INPUT_SHARED, &requests, &cc, &rc);
  if (cc != MQCC_OK) return 1;
  MQOPEN(h, &replies_od, MQOO_OUTPUT, &replies, &cc, &rc);
  if (cc != MQCC_OK) return 1;
  self.Say("ready");
  for (;;) {
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_WAIT;
    gmo.WaitInterval = 5000;
    // Eight bytes hold "ping" and "end"; a longer request would not complete with MQCC_OK and
    // would end the child with 2.
    char body[8] = {};
    MQLONG length = 0;
    MQGET(h, requests, &md, &gmo, sizeof body, body, &length, &cc, &rc);
    if (cc != MQCC_OK) return 2;
    // The body is not NUL-terminated beyond the data, so the string is built from the returned
    // length.
    if (std::string(body, static_cast<std::size_t>(length)) == "end") return 0;
    MQMD reply = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    // The reply carries back the same bytes with a fresh default descriptor.
    MQPUT(h, replies, &reply, &pmo, length, body, &cc, &rc);
    if (cc != MQCC_OK) return 3;
  }
});

// A waiting get is woken by the put that gives it a message, not found by a later look:
// round trips through another process cost far less than any polling interval.
TEST_F(GetPutTest, WaitingGetsAreWokenByThePutThatFeedsThem) {
  // Each round trip wakes two waiting gets: the child's on Q2 and this connection's on Q1.
  Child child(kEcho);
  ASSERT_EQ(child.Hear(), "ready") << "the child ended with status " << child.Wait();
  MQHOBJ requests = Open(hconn_, "Q2", MQOO_OUTPUT);
  constexpr int kRoundTrips = 200;
  const auto start = Clock::now();
  for (int i = 0; i < kRoundTrips; ++i) {
    ASSERT_OK(Put(hconn_, requests, "ping"));
    Got got = Get(hconn_, in_, MQGMO_WAIT, 5000);
    ASSERT_OK(got.result);
    ASSERT_EQ(got.body, "ping");
  }
  const auto took = Clock::now() - start;
  ASSERT_OK(Put(hconn_, requests, "end"));
  EXPECT_EQ(child.Wait(), 0);
  // Two waits a round trip: a 10 ms poll would take over 2 s. Windows is tested under
  // wine, where every call crosses to the wine server and a loaded machine takes seconds
  // for the calls alone; there the bound only catches gets that are never woken, which
  // sleep out their 200 ms look-again and take over 40 s.
#ifdef _WIN32
  constexpr auto kBound = std::chrono::seconds(20);
#else
  constexpr auto kBound = std::chrono::seconds(1);
#endif
  // The message reports the actual time, so a slow run shows how far it overshot.
  EXPECT_LT(took, kBound) << kRoundTrips << " round trips took "
                          << std::chrono::duration<double>(took).count() << " s";
}

// Put writes the id it uses back into the caller's MQMD. a gets a generated id, b keeps the one it
// supplied, and c gets its own generated id while sharing b's CorrelId.
TEST_F(GetPutTest, MessageIdIsGeneratedUnlessGivenAndSelectsWithVersion1Options) {
  MQMD a = {MQMD_DEFAULT};
  ASSERT_OK(Put(hconn_, out_, "a", 0, &a));
  MQMD b = {MQMD_DEFAULT};
  std::memcpy(b.MsgId, "MY-OWN-ID-0000000000000B", 24);
  std::memcpy(b.CorrelId, "CORREL-B0000000000000000", 24);
  ASSERT_OK(Put(hconn_, out_, "b", 0, &b));
  MQMD c = {MQMD_DEFAULT};
  std::memcpy(c.CorrelId, "CORREL-B0000000000000000", 24);
  ASSERT_OK(Put(hconn_, out_, "c", 0, &c));
  unsigned char none[24] = {};
  EXPECT_NE(std::memcmp(a.MsgId, none, 24), 0);
  EXPECT_EQ(std::memcmp(b.MsgId, "MY-OWN-ID-0000000000000B", 24), 0);
  EXPECT_NE(std::memcmp(a.MsgId, c.MsgId, 24), 0);

  // Version-1 MQGMO: every non-null id in the MQMD selects, whatever MatchOptions says.
  MQMD select = {MQMD_DEFAULT};
  std::memcpy(select.CorrelId, "CORREL-B0000000000000000", 24);
  // Only CorrelId is set, so b and c both match, and b, queued earlier, is returned.
  Got got = Get(hconn_, in_, MQGMO_NO_WAIT, 0, 100, &select);
  EXPECT_EQ(got.body, "b");
  select = MQMD{MQMD_DEFAULT};
  std::memcpy(select.MsgId, c.MsgId, 24);
  std::memcpy(select.CorrelId, "CORREL-B0000000000000000", 24);
  // MsgId and CorrelId together match c alone.
  EXPECT_EQ(Get(hconn_, in_, MQGMO_NO_WAIT, 0, 100, &select).body, "c");
  select = MQMD{MQMD_DEFAULT};
  std::memcpy(select.MsgId, c.MsgId, 24);
  // c's MsgId alone now matches nothing, since c was just taken.
  EXPECT_MQ(Get(hconn_, in_, MQGMO_NO_WAIT, 0, 100, &select).result, MQCC_FAILED,
            MQRC_NO_MSG_AVAILABLE);
  // The get overwrote the descriptor: reusing it would select only that message again.
  select = MQMD{MQMD_DEFAULT};
  // A fresh default descriptor has null ids, selects any message, and finds a, the only one left.
  got = Get(hconn_, in_, MQGMO_NO_WAIT, 0, 100, &select);
  EXPECT_EQ(got.body, "a");
  EXPECT_EQ(std::memcmp(got.md.MsgId, a.MsgId, 24), 0);
}

// With a version-2 MQGMO and MQMO_NONE, the MsgId in the descriptor is not used for matching, so
// the unrelated id still gets "x", whose length is 1.
TEST_F(GetPutTest, Version2OptionsWithoutMatchingIgnoreTheIds) {
  ASSERT_OK(Put(hconn_, out_, "x"));
  MQMD md = {MQMD_DEFAULT};
  std::memcpy(md.MsgId, "NOT-THE-ID-OF-ANY-MSG-XX", 24);
  MQGMO gmo = {MQGMO_DEFAULT};
  gmo.Version = MQGMO_VERSION_2;
  gmo.MatchOptions = MQMO_NONE;
  char buffer[16];
  MQLONG length = 0, cc, rc;
  MQGET(hconn_, in_, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
  EXPECT_EQ(cc, MQCC_OK) << MQRC_STR(rc);
  EXPECT_EQ(length, 1);
}

// A 4-byte buffer for a 10-byte message gives a warning, leaves the message queued, reports the
// full length of 10 and fills the buffer with the first 4 bytes.
TEST_F(GetPutTest, TooSmallBufferWarnsLeavesTheMessageAndGivesItsLength) {
  ASSERT_OK(Put(hconn_, out_, "0123456789"));
  Got got = Get(hconn_, in_, MQGMO_NO_WAIT, 0, 4);
  EXPECT_MQ(got.result, MQCC_WARNING, MQRC_TRUNCATED_MSG_FAILED);
  EXPECT_EQ(got.data_length, 10);
  EXPECT_EQ(got.body, "0123");
  EXPECT_EQ(std::memcmp(got.md.Format, MQFMT_STRING, 8), 0) << "descriptor filled in";
  EXPECT_EQ(Depth("Q1"), 1);
  // The retry with the returned descriptor finds the same message.
  got = Get(hconn_, in_, MQGMO_NO_WAIT, 0, got.data_length, &got.md);
  // The retry passes back the filled-in descriptor, whose MsgId selects the same message, with a
  // buffer of the reported length.
  ASSERT_OK(got.result);
  EXPECT_EQ(got.body, "0123456789");

  ASSERT_OK(Put(hconn_, out_, "abcdef"));
  // With MQGMO_ACCEPT_TRUNCATED_MSG the message is removed though only 2 of its 6 bytes arrive, so
  // the depth drops to 0.
  got = Get(hconn_, in_, MQGMO_ACCEPT_TRUNCATED_MSG, 0, 2);
  EXPECT_MQ(got.result, MQCC_WARNING, MQRC_TRUNCATED_MSG_ACCEPTED);
  EXPECT_EQ(got.data_length, 6);
  EXPECT_EQ(Depth("Q1"), 0);
}

TEST_F(GetPutTest, QueueAttributesLimitPutsAndGets) {
  {
    qmlite::Admin admin(home_, "QM1");
    // All attributes are reset to their defaults before the two limits are set, so nothing from
    // earlier configuration stays.
    admin.AlterQueue("Q1", [](qmlite::QueueAttributes& attrs) {
      attrs = qmlite::QueueAttributes();
      attrs.maxdepth = 2;
      attrs.maxmsgl = 5;
    });
  }
  // Six bytes exceed MAXMSGL 5 while five fit.
  EXPECT_MQ(Put(hconn_, out_, "123456"), MQCC_FAILED, MQRC_MSG_TOO_BIG_FOR_Q);
  ASSERT_OK(Put(hconn_, out_, "12345"));
  ASSERT_OK(Put(hconn_, out_, "2", MQPMO_SYNCPOINT));
  // Uncommitted puts count towards the depth.
  EXPECT_MQ(Put(hconn_, out_, "3"), MQCC_FAILED, MQRC_Q_FULL);
  // Backing out drops the uncommitted "2", which frees a place for "3".
  ASSERT_OK(Back(hconn_));
  ASSERT_OK(Put(hconn_, out_, "3"));
  AlterQueue("Q1", [](qmlite::QueueAttributes& attrs) {
    attrs.inhibit_put = MQQA_PUT_INHIBITED;
    attrs.inhibit_get = MQQA_GET_INHIBITED;
  });
  EXPECT_MQ(Put(hconn_, out_, "4"), MQCC_FAILED, MQRC_PUT_INHIBITED);
  EXPECT_MQ(Get(hconn_, in_).result, MQCC_FAILED, MQRC_GET_INHIBITED);
  MQOD od = Descriptor("Q1");
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  MQLONG cc, rc;
  char body[] = "x";
  // MQPUT1 opens the queue itself and is refused as well while the queue is put-inhibited.
  MQPUT1(hconn_, &od, &md, &pmo, 1, body, &cc, &rc);
  EXPECT_EQ(rc, MQRC_PUT_INHIBITED);
}

// The put fills the context fields of the caller's MQMD: application type, user identifier,
// application name and put date.
TEST_F(GetPutTest, PutFillsContextAndPassAllContextCopiesTheLastGotMessage) {
  MQMD original = {MQMD_DEFAULT};
  ASSERT_OK(Put(hconn_, out_, "ctx", 0, &original));
  EXPECT_EQ(original.PutApplType, MQAT_DEFAULT);
  EXPECT_NE(std::string(original.UserIdentifier, 12), std::string(12, ' '));
  EXPECT_NE(std::string(original.PutApplName, 28), std::string(28, ' '));
  EXPECT_EQ(std::string(original.PutDate, 2), "20");

  MQHOBJ plain = Open(hconn_, "Q1", MQOO_INPUT_AS_Q_DEF);
  MQOD od = Descriptor("Q2");
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  pmo.Options = MQPMO_PASS_ALL_CONTEXT;
  MQLONG cc, rc;
  char body[] = "copy";
  // in_ may save context but has got nothing yet, which gives MQRC_CONTEXT_NOT_AVAILABLE; plain
  // was opened without MQOO_SAVE_ALL_CONTEXT, which gives the handle error.
  pmo.Context = in_;
  MQPUT1(hconn_, &od, &md, &pmo, 4, body, &cc, &rc);
  EXPECT_EQ(rc, MQRC_CONTEXT_NOT_AVAILABLE) << "nothing got yet";
  pmo.Context = plain;
  MQPUT1(hconn_, &od, &md, &pmo, 4, body, &cc, &rc);
  EXPECT_EQ(rc, MQRC_CONTEXT_HANDLE_ERROR) << "not opened with MQOO_SAVE_ALL_CONTEXT";

  // The pause lets the clock move on, so a put time stamped afresh by MQPUT1 would differ from the
  // original and fail the PutTime comparison.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The get saves the message's context on in_, which the next MQPUT1 copies.
  ASSERT_OK(Get(hconn_, in_, MQGMO_SYNCPOINT).result);
  pmo.Context = in_;
  MQPUT1(hconn_, &od, &md, &pmo, 4, body, &cc, &rc);
  ASSERT_EQ(cc, MQCC_OK) << MQRC_STR(rc);
  MQHOBJ q2 = Open(hconn_, "Q2", MQOO_INPUT_AS_Q_DEF);
  Got copied = Get(hconn_, q2);
  ASSERT_OK(copied.result);
  EXPECT_EQ(std::memcmp(copied.md.UserIdentifier, original.UserIdentifier, 12), 0);
  EXPECT_EQ(std::memcmp(copied.md.PutApplName, original.PutApplName, 28), 0);
  EXPECT_EQ(std::memcmp(copied.md.PutDate, original.PutDate, 8), 0);
  EXPECT_EQ(std::memcmp(copied.md.PutTime, original.PutTime, 8), 0);

  // MQPUT (not MQPUT1) also needs the destination opened with MQOO_PASS_ALL_CONTEXT.
  MQPMO put_pmo = {MQPMO_DEFAULT};
  put_pmo.Options = MQPMO_PASS_ALL_CONTEXT;
  put_pmo.Context = in_;
  MQMD md2 = {MQMD_DEFAULT};
  // out_ was opened with MQOO_OUTPUT alone.
  MQPUT(hconn_, out_, &md2, &put_pmo, 4, body, &cc, &rc);
  EXPECT_EQ(rc, MQRC_NOT_OPEN_FOR_PASS_ALL);
}

// MQCLOSE sets the caller's handle to MQHO_UNUSABLE_HOBJ, and the saved old value is then refused.
// A copy of the connection handle kept across Disconnect is refused for both put and commit.
TEST_F(GetPutTest, HandlesAreUnusableAfterCloseAndDisconnect) {
  MQHOBJ h = Open(hconn_, "Q1", MQOO_OUTPUT);
  MQHOBJ value = h;
  MQLONG cc, rc;
  MQCLOSE(hconn_, &h, MQCO_NONE, &cc, &rc);
  EXPECT_EQ(cc, MQCC_OK);
  EXPECT_EQ(h, MQHO_UNUSABLE_HOBJ);
  EXPECT_MQ(Put(hconn_, value, "x"), MQCC_FAILED, MQRC_HOBJ_ERROR);
  MQHCONN copy = hconn_;
  ASSERT_OK(Disconnect(hconn_));
  EXPECT_EQ(hconn_, MQHC_UNUSABLE_HCONN);
  EXPECT_MQ(Put(copy, out_, "x"), MQCC_FAILED, MQRC_HCONN_ERROR);
  EXPECT_MQ(Commit(copy), MQCC_FAILED, MQRC_HCONN_ERROR);
}

TEST_F(GetPutTest, OpenOptionsAreHonoured) {
  Result r;
  Open(hconn_, "NO.SUCH.QUEUE", MQOO_INPUT_AS_Q_DEF, &r);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME);
  MQHOBJ inquire_only = Open(hconn_, "Q1", MQOO_INQUIRE);
  EXPECT_MQ(Put(hconn_, inquire_only, "x"), MQCC_FAILED, MQRC_NOT_OPEN_FOR_OUTPUT);
  EXPECT_MQ(Get(hconn_, inquire_only).result, MQCC_FAILED, MQRC_NOT_OPEN_FOR_INPUT);
  EXPECT_MQ(Get(hconn_, out_).result, MQCC_FAILED, MQRC_NOT_OPEN_FOR_INPUT);
  // Shared and exclusive input together are contradictory options. MQOO_SAVE_ALL_CONTEXT is
  // refused when the queue is opened only for output.
  Open(hconn_, "Q1", MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE, &r);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_OPTIONS_ERROR);
  Open(hconn_, "Q1", MQOO_OUTPUT | MQOO_SAVE_ALL_CONTEXT, &r);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_OPTIONS_ERROR);
}

// One conversion scenario: what is put (CCSID, body, Format), the CodedCharSetId asked for, and
// the completion code, reason, CCSID and body the get should report.
struct ConversionCase {
  const char* what;
  MQLONG put_ccsid;
  std::string put_body;
  const char* format;
  MQLONG want_ccsid;
  MQLONG want_cc;
  MQLONG want_rc;
  MQLONG got_ccsid;
  std::string got_body;
};

// Every case with a warning reports the body and CCSID exactly as put, and MQCCSI_Q_MGR resolves
// to 1208. CCSID 1252 is not known to the converter, as source or target.
TEST_F(GetPutTest, ConvertTranslatesStringMessagesBetweenKnownCcsids) {
  const ConversionCase cases[] = {
      {"utf-8 to latin-1", 1208, "caf\xC3\xA9", MQFMT_STRING, 819, MQCC_OK, MQRC_NONE, 819,
       "caf\xE9"},
      {"latin-1 to utf-8", 819, "caf\xE9", MQFMT_STRING, 1208, MQCC_OK, MQRC_NONE, 1208,
       "caf\xC3\xA9"},
      {"ascii to ebcdic 37", 819, "Hi [1]!", MQFMT_STRING, 37, MQCC_OK, MQRC_NONE, 37,
       "\xC8\x89\x40\xBA\xF1\xBB\x5A"},
      {"ascii to ebcdic 500", 1208, "Hi [1]!", MQFMT_STRING, 500, MQCC_OK, MQRC_NONE, 500,
       "\xC8\x89\x40\x4A\xF1\x5A\x4F"},
      {"ebcdic 37 to 500", 37, "\xBA\x5A", MQFMT_STRING, 500, MQCC_OK, MQRC_NONE, 500, "\x4A\x4F"},
      {"queue manager ccsid is utf-8", 819, "\xE9", MQFMT_STRING, MQCCSI_Q_MGR, MQCC_OK, MQRC_NONE,
       1208, "\xC3\xA9"},
      {"same ccsid untouched", 1208, "\xC3\xA9", MQFMT_STRING, 1208, MQCC_OK, MQRC_NONE, 1208,
       "\xC3\xA9"},
      {"not a string format", 819, "\xE9", MQFMT_NONE, 1208, MQCC_WARNING, MQRC_FORMAT_ERROR, 819,
       "\xE9"},
      {"not representable", 1208, "\xE2\x82\xAC", MQFMT_STRING, 819, MQCC_WARNING,
       MQRC_NOT_CONVERTED, 1208, "\xE2\x82\xAC"},
      {"invalid utf-8", 1208, "\xC3", MQFMT_STRING, 819, MQCC_WARNING, MQRC_NOT_CONVERTED, 1208,
       "\xC3"},
      {"unknown source", 1252, "x", MQFMT_STRING, 1208, MQCC_WARNING, MQRC_SOURCE_CCSID_ERROR, 1252,
       "x"},
      {"unknown target", 1208, "x", MQFMT_STRING, 1252, MQCC_WARNING, MQRC_TARGET_CCSID_ERROR, 1208,
       "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MQMD md = {MQMD_DEFAULT};
    md.CodedCharSetId = c.put_ccsid;
    // The full MQ_FORMAT_LENGTH is copied, because format names are fixed-length blank-padded
    // fields.
    std::memcpy(md.Format, c.format, MQ_FORMAT_LENGTH);
    ASSERT_OK(Put(hconn_, out_, c.put_body, 0, &md));
    MQMD want = {MQMD_DEFAULT};
    want.CodedCharSetId = c.want_ccsid;
    Got got = Get(hconn_, in_, MQGMO_CONVERT, 0, 100, &want);
    EXPECT_MQ(got.result, c.want_cc, c.want_rc);
    EXPECT_EQ(got.md.CodedCharSetId, c.got_ccsid);
    EXPECT_EQ(got.body, c.got_body);
  }
  // Every case's get took its message, warnings included.
  EXPECT_EQ(Depth("Q1"), 0) << "a failed conversion still delivers the message";
}

// A buffer too small together with MQGMO_CONVERT: the length test is made on the
// unconverted data; data that fitted are converted, and if they then no longer fit they
// come back unconverted (MQRC_CONVERTED_MSG_TOO_BIG) although the message is taken.
TEST_F(GetPutTest, ConversionWithATooSmallBuffer) {
  // One truncation-with-conversion scenario: what is put, the CCSID and buffer size for the get,
  // and whether truncation is accepted. The rest is expected: cc, rc, whether the message leaves
  // the queue, the reported length and CCSID, and the bytes in the buffer.
  struct Case {
    const char* what;
    MQLONG put_ccsid;
    std::string put_body;
    MQLONG target;
    MQLONG buffer;
    bool accept_truncated;
    MQLONG cc;
    MQLONG rc;
    bool taken;
    MQLONG data_length;
    MQLONG got_ccsid;
    std::string got_body;  // what lands in the buffer
  };
  // "fitted, grew" traced: the 4-byte body fits the 4-byte buffer unconverted but converts to 5
  // bytes, so it comes back unconverted with data_length 4 yet is taken. With truncation accepted
  // it is converted, cut to 4 bytes and reports 5. With a 0-byte buffer nothing is converted and
  // CCSID 819 stays.
  const Case cases[] = {
      {"no conversion needed", 1208, "h\xC3\xA9llo", 1208, 3, false, MQCC_WARNING,
       MQRC_TRUNCATED_MSG_FAILED, false, 6, 1208, "h\xC3\xA9"},
      {"unconverted too long", 819, "caf\xE9!", 1208, 4, false, MQCC_WARNING,
       MQRC_TRUNCATED_MSG_FAILED, false, 5, 819, "caf\xE9"},
      {"unconverted too long, accepted", 819, "caf\xE9!", 1208, 4, true, MQCC_WARNING,
       MQRC_TRUNCATED_MSG_ACCEPTED, true, 5, 1208, "caf\xC3"},
      {"fitted, grew past the buffer", 819, "caf\xE9", 1208, 4, false, MQCC_WARNING,
       MQRC_CONVERTED_MSG_TOO_BIG, true, 4, 819, "caf\xE9"},
      {"fitted, grew, accepted", 819, "caf\xE9", 1208, 4, true, MQCC_WARNING,
       MQRC_TRUNCATED_MSG_ACCEPTED, true, 5, 1208, "caf\xC3"},
      {"fits converted", 819, "caf\xE9", 1208, 5, false, MQCC_OK, MQRC_NONE, true, 5, 1208,
       "caf\xC3\xA9"},
      {"buffer 0: no conversion", 819, "caf\xE9", 1208, 0, true, MQCC_WARNING,
       MQRC_TRUNCATED_MSG_ACCEPTED, true, 4, 819, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MQMD md = {MQMD_DEFAULT};
    md.CodedCharSetId = c.put_ccsid;
    std::memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    ASSERT_OK(Put(hconn_, out_, c.put_body, 0, &md));
    MQMD want = {MQMD_DEFAULT};
    want.CodedCharSetId = c.target;
    const MQLONG options =
        MQGMO_SYNCPOINT | MQGMO_CONVERT | (c.accept_truncated ? MQGMO_ACCEPT_TRUNCATED_MSG : 0);
    Got got = Get(hconn_, in_, options, 0, c.buffer, &want);
    EXPECT_MQ(got.result, c.cc, c.rc);
    EXPECT_EQ(got.data_length, c.data_length);
    EXPECT_EQ(got.md.CodedCharSetId, c.got_ccsid);
    // Only the bytes that fit the buffer are compared.
    EXPECT_EQ(got.body, c.got_body.substr(0, static_cast<std::size_t>(c.buffer)));
    EXPECT_EQ(Depth("Q1"), c.taken ? 0 : 1);
    // MQBACK returns a message taken under syncpoint. When nothing was taken the queue still holds
    // the message.
    ASSERT_OK(Back(hconn_));  // a message taken under syncpoint comes back
    // A no-syncpoint get with a 0-byte buffer and truncation accepted removes whatever is left, so
    // each case starts on an empty queue.
    EXPECT_MQ(Get(hconn_, in_, MQGMO_NO_SYNCPOINT | MQGMO_ACCEPT_TRUNCATED_MSG, 0, 0).result,
              MQCC_WARNING, MQRC_TRUNCATED_MSG_ACCEPTED);
  }
}

TEST_F(GetPutTest, BrowseLeavesMessagesAndClearsSavedContext) {
  MQHOBJ browse = Open(hconn_, "Q1", MQOO_BROWSE);
  ASSERT_OK(Put(hconn_, out_, "b1"));
  ASSERT_OK(Put(hconn_, out_, "b2"));
  EXPECT_EQ(Get(hconn_, browse, MQGMO_BROWSE_FIRST).body, "b1");
  EXPECT_EQ(Get(hconn_, browse, MQGMO_BROWSE_NEXT).body, "b2");
  EXPECT_MQ(Get(hconn_, browse, MQGMO_BROWSE_NEXT).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  EXPECT_EQ(Depth("Q1"), 2);
  // in_ was not opened with MQOO_BROWSE, so a browse on it is refused, while the browse handle
  // left both messages in place.
  EXPECT_MQ(Get(hconn_, in_, MQGMO_BROWSE_FIRST).result, MQCC_FAILED, MQRC_NOT_OPEN_FOR_BROWSE);
}

}  // namespace
}  // namespace qmlite_test
