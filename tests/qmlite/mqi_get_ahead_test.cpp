// Gets under syncpoint take a run of messages ahead: what another connection sees of
// them, when they are given back, and that the messages handed out from the run are the
// stored ones, large or truncated. (A killed process's run: mqi_process_test.cpp.)
#include <string>

#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

class GetAheadTest : public QmliteTest {
 protected:
  void PutBodies(const std::vector<std::string>& bodies) {
    MQHCONN h = Connect();
    MQHOBJ out = Open(h, "Q1", MQOO_OUTPUT);
    for (const std::string& body : bodies) ASSERT_OK(Put(h, out, body, MQPMO_SYNCPOINT));
    ASSERT_OK(Commit(h));
    Disconnect(h);
  }

  MQLONG InqDepth(MQHCONN h, MQHOBJ hobj) {
    MQLONG selector = MQIA_CURRENT_Q_DEPTH, value = -1;
    Result r;
    MQINQ(h, hobj, 1, &selector, 1, &value, 0, nullptr, &r.cc, &r.rc);
    EXPECT_EQ(r.cc, MQCC_OK) << r;
    return value;
  }
};

// Connection A gets m0 and so takes m1 and m2 ahead; B sees none of them until A gives
// them back, each way it can.
TEST_F(GetAheadTest, MessagesTakenAheadAreHiddenFromOthersUntilGivenBack) {
  struct Case {
    const char* how;
    std::string b_gets;  // "" for none
    MQLONG b_count;
  };
  const Case cases[] = {
      {"MQCMIT keeps the run", "", 0},
      {"MQCLOSE", "m1", 0},       // m0 stays in A's unit of work
      {"MQBACK", "m0", 1},        // all of it back, m0 with its count raised
      {"MQDISC", "m1", 0},        // m0 committed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    PutBodies({"m0", "m1", "m2"});
    MQHCONN a = Connect();
    MQHOBJ a_in = Open(a, "Q1", MQOO_INPUT_SHARED | MQOO_INQUIRE);
    Got got = Get(a, a_in, MQGMO_SYNCPOINT);
    ASSERT_OK(got.result);
    EXPECT_EQ(got.body, "m0");
    EXPECT_EQ(InqDepth(a, a_in), 2) << "its own get counts at once";

    MQHCONN b = Connect();
    MQHOBJ b_in = Open(b, "Q1", MQOO_INPUT_SHARED);
    EXPECT_MQ(Get(b, b_in, MQGMO_SYNCPOINT).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
    const std::string how = c.how;
    if (how.rfind("MQCMIT", 0) == 0) ASSERT_OK(Commit(a));
    if (how == "MQCLOSE") ASSERT_OK(Close(a, a_in));
    if (how == "MQBACK") ASSERT_OK(Back(a));
    if (how == "MQDISC") ASSERT_OK(Disconnect(a));
    got = Get(b, b_in, MQGMO_SYNCPOINT);
    if (c.b_gets.empty()) {
      EXPECT_MQ(got.result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
    } else {
      ASSERT_OK(got.result);
      EXPECT_EQ(got.body, c.b_gets);
      EXPECT_EQ(got.md.BackoutCount, c.b_count);
    }
    ASSERT_OK(Back(b));
    Disconnect(b);
    if (how != "MQDISC") Disconnect(a);  // commits what A still holds
    // Whatever is left, once all is given back, is got once, in order.
    MQHCONN d = Connect();
    MQHOBJ d_in = Open(d, "Q1", MQOO_INPUT_SHARED);
    std::string rest;
    while ((got = Get(d, d_in, MQGMO_SYNCPOINT)).result.cc == MQCC_OK) rest += got.body;
    EXPECT_MQ(got.result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(rest, how == "MQBACK" ? "m0m1m2" : "m1m2");
    ASSERT_OK(Commit(d));
    Disconnect(d);
    EXPECT_EQ(Depth("Q1"), 0);
  }
}

// Browsing, a selective get and a get outside syncpoint on the handle that took messages
// ahead all see those messages.
TEST_F(GetAheadTest, OtherGetsOnTheSameHandleSeeTheMessagesTakenAhead) {
  PutBodies({"m0", "m1", "m2", "m3"});
  MQHCONN h = Connect();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_SHARED | MQOO_BROWSE);
  ASSERT_EQ(Get(h, in, MQGMO_SYNCPOINT).body, "m0");
  Got browsed = Get(h, in, MQGMO_BROWSE_FIRST);
  ASSERT_OK(browsed.result);
  EXPECT_EQ(browsed.body, "m1");
  // Select m2 by its id.
  Got m2 = Get(h, in, MQGMO_BROWSE_NEXT);
  ASSERT_EQ(m2.body, "m2");
  MQMD select = {MQMD_DEFAULT};
  std::memcpy(select.MsgId, m2.md.MsgId, sizeof select.MsgId);
  Got got = Get(h, in, MQGMO_SYNCPOINT, 0, 4096, &select);
  ASSERT_OK(got.result);
  EXPECT_EQ(got.body, "m2");
  got = Get(h, in, MQGMO_NO_SYNCPOINT);
  ASSERT_OK(got.result);
  EXPECT_EQ(got.body, "m1");
  ASSERT_EQ(Get(h, in, MQGMO_SYNCPOINT).body, "m3");
  ASSERT_OK(Commit(h));
  EXPECT_EQ(Depth("Q1"), 0);
  Disconnect(h);
}

// A run mixing small messages with one larger than those that come with the run: every
// body arrives whole, and a too-small buffer leaves the message first in line.
TEST_F(GetAheadTest, LargeAndTruncatedMessagesComeWholeFromTheRun) {
  std::string large(200 * 1024, 'x');
  for (std::size_t i = 0; i < large.size(); i += 997) large[i] = static_cast<char>('a' + i % 26);
  PutBodies({"first", large, "last"});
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
