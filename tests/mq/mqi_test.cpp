// The MQ layer against a qmlite queue manager, in process: whole-message gets of every
// length through the growing buffer, a selected message, a get that fails, and a get
// that completes with a conversion warning.
#include "mq/mqi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mq/mq_error.h"
#include "support/qmlite_home.h"

namespace vantrel {
namespace {

class MqiTest : public ::testing::Test {
 protected:
  // Each test gets its own qmlite home with QM1 and queue IN. QMLITE_HOME has to point at that
  // home before Open connects, because the layer runs in this process. QMLITE_FAIL is cleared so
  // that no injected failure left in the environment reaches these tests.
  void SetUp() override {
    home_.CreateQueueManager("QM1");
    // MAXMSGL of 4194304 bytes leaves room for the 3 MiB + 7 byte message of the first test.
    home_.Mqsc("QM1", "DEFINE QLOCAL(IN) MAXMSGL(4194304)");
    ::setenv("QMLITE_HOME", home_.path().c_str(), 1);
    ::unsetenv("QMLITE_FAIL");
  }
  void TearDown() override {
    // The queue is closed before its connection is dropped. Both handles start unusable, so a test
    // that never called Open, or failed before it, releases nothing here.
    if (queue_ != MQHO_UNUSABLE_HOBJ) Close(qmgr_, queue_);
    if (qmgr_ != MQHC_UNUSABLE_HCONN) Disconnect(qmgr_);
  }
  void Open() {
    qmgr_ = Connect("QM1", "", "");
    queue_ = vantrel::Open(qmgr_, "IN", MQOO_INPUT_AS_Q_DEF | MQOO_INQUIRE | MQOO_SAVE_ALL_CONTEXT);
  }
  static MQGMO NoWait(MQLONG extra = 0) {
    // No MQGMO_WAIT flag is set, so a get on an empty queue fails at once with 2033 rather than
    // waiting. Under syncpoint every get stays in the unit of work until Commit or Backout.
    // `extra` is ORed in, for example MQGMO_CONVERT.
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING | extra;
    return gmo;
  }
  // A body of `length` bytes that differs at every position modulo 251.
  static std::string Pattern(std::size_t length) {
    std::string body(length, '\0');
    // The byte at position i is i % 251, so a chunk copied to the wrong offset shows up. For
    // example, byte 65536 must be 25, since 65536 = 251 × 261 + 25.
    for (std::size_t i = 0; i < length; ++i) body[i] = static_cast<char>(i % 251);
    return body;
  }

  test::QmliteHome home_;
  MQHCONN qmgr_ = MQHC_UNUSABLE_HCONN;
  MQHOBJ queue_ = MQHO_UNUSABLE_HOBJ;
};

TEST_F(MqiTest, GetsEveryMessageWholeWhateverItsLength) {
  // The lengths cover empty, one byte, the three lengths around 65536, and one past 3 MiB. A
  // 5-byte message comes after the largest, so a size left over from a bigger get would fail the
  // check.
  const std::vector<std::size_t> lengths = {0, 1, 65535, 65536, 65537, 3 * 1024 * 1024 + 7, 5};
  std::vector<std::string> bodies;
  for (std::size_t length : lengths) bodies.push_back(Pattern(length));
  home_.Put("QM1", "IN", bodies);
  Open();

  MQMD md = {MQMD_DEFAULT};
  MQGMO gmo = NoWait();
  MessageBuffer message;
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.size());
    // A get writes the got message's ids into md. Ids left in place would make the next get match
    // only that message, so both are set back to none before each get.
    std::memcpy(md.MsgId, MQMI_NONE, sizeof md.MsgId);
    std::memcpy(md.CorrelId, MQCI_NONE, sizeof md.CorrelId);
    // nullopt means the get completed with no warning.
    EXPECT_EQ(Get(qmgr_, queue_, md, gmo, message), std::nullopt);
    EXPECT_EQ(message.size(), body.size());
    EXPECT_TRUE(message.view() == body);
  }
  // All seven gets were under syncpoint, so only the commit removes them from the queue.
  Commit(qmgr_);
  EXPECT_EQ(home_.Depth("QM1", "IN"), 0);
}

TEST_F(MqiTest, ASelectedLargeMessageArrivesWhole) {
  Open();
  // Three large messages with known message ids, put through the layer itself.
  std::vector<std::string> bodies = {Pattern(100000), std::string(150000, 'b'),
                                     std::string(120000, 'c')};
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    MQMD md = {MQMD_DEFAULT};
    // The message ids are filled with 'A', 'B' and 'C' bytes for the three bodies.
    std::memset(md.MsgId, 'A' + static_cast<int>(i), sizeof md.MsgId);
    MQPMO pmo = {MQPMO_DEFAULT};
    // These puts are outside syncpoint, so the get on the same connection can see them without a
    // commit first.
    pmo.Options = MQPMO_NO_SYNCPOINT;
    PutOne(qmgr_, "IN", md, pmo, bodies[i]);
  }
  MQMD md = {MQMD_DEFAULT};
  // An id of all 'B' bytes selects the 150000-byte message in the middle of the queue, passing
  // over the first one.
  std::memset(md.MsgId, 'B', sizeof md.MsgId);
  MQGMO gmo = NoWait();
  MessageBuffer message;
  ASSERT_EQ(Get(qmgr_, queue_, md, gmo, message), std::nullopt);
  EXPECT_TRUE(message.view() == bodies[1]) << message.size();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(md.MsgId), 24), std::string(24, 'B'));
  Commit(qmgr_);
  std::vector<test::BrowsedMessage> left = home_.Browse("QM1", "IN");
  // Only the selected message was removed; the other two stay in their put order.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].body, bodies[0]);
  EXPECT_EQ(left[1].body, bodies[2]);
}

TEST_F(MqiTest, AFailedGetLeavesTheDescriptorAsItWas) {
  home_.Put("QM1", "IN", {"first"});
  Open();
  MQMD md = {MQMD_DEFAULT};
  MQGMO gmo = NoWait();
  MessageBuffer message;
  // This first get takes the only message, so the queue is empty for the next get while the unit
  // of work is still open.
  ASSERT_EQ(Get(qmgr_, queue_, md, gmo, message), std::nullopt);
  MQMD reset = md;
  std::memcpy(reset.MsgId, MQMI_NONE, sizeof reset.MsgId);
  std::memcpy(reset.CorrelId, MQCI_NONE, sizeof reset.CorrelId);
  md = reset;
  try {
    // The layer reports the failed get by throwing MQError rather than returning.
    Get(qmgr_, queue_, md, gmo, message);
    ADD_FAILURE() << "a get from an empty queue returned";
  } catch (const MQError& e) {
    EXPECT_EQ(e.reason, MQRC_NO_MSG_AVAILABLE);
    EXPECT_EQ(e.compCode, MQCC_FAILED);
    EXPECT_STREQ(e.what(), "MQGET: MQRC_NO_MSG_AVAILABLE (2033)");
  }
  // The descriptor must be byte for byte what it was before the failed get, and the buffer must
  // report no message.
  EXPECT_EQ(std::memcmp(&md, &reset, sizeof md), 0);
  EXPECT_EQ(message.size(), 0u);
  // Backout returns "first" to the queue.
  Backout(qmgr_);
}

// A conversion warning returns the message as it was put; the layer yields it with the
// warning's description instead of raising, so that the poison test still sees it.
TEST_F(MqiTest, AWarningGetYieldsTheMessageAsPut) {
  const std::vector<std::string> bodies = {R"({"n":1})", std::string(70000, 'w')};
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.size());
    // Each body is put with character set 4711 and format MQSTR; the 0 is the backout count.
    home_.Put("QM1", "IN", {body}, 0, {"--ccsid", "4711", "--format", "MQSTR"});
  }
  Open();
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.size());
    MQMD md = {MQMD_DEFAULT};
    // The get asks for conversion. The message from 4711 comes back unconverted with warning 2111,
    // which the layer returns instead of throwing.
    MQGMO gmo = NoWait(MQGMO_CONVERT);
    MessageBuffer message;
    std::optional<std::string> warning = Get(qmgr_, queue_, md, gmo, message);
    EXPECT_EQ(warning, std::optional<std::string>("MQGET: MQRC_SOURCE_CCSID_ERROR (2111)"));
    EXPECT_TRUE(message.view() == body);
    // md keeps the character set the message was put with, not the one asked for.
    EXPECT_EQ(md.CodedCharSetId, 4711);
  }
  Commit(qmgr_);
  EXPECT_EQ(home_.Depth("QM1", "IN"), 0);
}

TEST_F(MqiTest, NamesMQCannotHoldAreRefused) {
  // A name of 49 bytes or one with non-ASCII bytes is refused with NameError before any MQ call,
  // for both the queue manager and the queue.
  EXPECT_THROW(Connect(std::string(49, 'Q'), "", ""), NameError);
  EXPECT_THROW(Connect("QM\xC3\xA9", "", ""), NameError);
  Open();
  EXPECT_THROW(vantrel::Open(qmgr_, std::string(49, 'Q'), MQOO_INQUIRE), NameError);
  EXPECT_THROW(vantrel::Open(qmgr_, "IN\x80", MQOO_INQUIRE), NameError);
  // 48 characters fill the field without a terminator and name that queue exactly.
  try {
    // Exactly 48 characters passes the layer's check, so the failure here comes from MQ itself as
    // an unknown object.
    vantrel::Open(qmgr_, std::string(48, 'Q'), MQOO_INQUIRE);
    ADD_FAILURE() << "opened a queue that does not exist";
  } catch (const MQError& e) {
    EXPECT_EQ(e.reason, MQRC_UNKNOWN_OBJECT_NAME);
  }
}

}  // namespace
}  // namespace vantrel
