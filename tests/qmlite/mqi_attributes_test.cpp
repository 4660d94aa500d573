// MQINQ and MQSET through the C API: values of the queue, process and queue-manager
// attributes, blank padding and concatenation, and the rules of MQSET.
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

// SetUp defines APP.INPUT with each attribute set explicitly, points the queue manager at a
// dead-letter queue with a trigger interval, defines the process the queue names, and connects
// last; each test reads these values back through MQINQ or changes them through MQSET on hconn_.
class AttributesTest : public QmliteTest {
 protected:
  void SetUp() override {
    QmliteTest::SetUp();
    qmlite::Admin admin(home_, "QM1");
    qmlite::QueueAttributes attrs;
    attrs.descr = "input queue";
    attrs.boqname = "APP.BACKOUT";
    attrs.bothresh = 3;
    attrs.trigger = MQTC_ON;
    attrs.trigtype = MQTT_DEPTH;
    attrs.trigdpth = 5;
    // A 24-character value in a 64-byte attribute, so inquiry must return it padded with 40
    // blanks.
    attrs.trigdata = "-u http://127.0.0.1:9200";
    attrs.initq = "APP.INITQ";
    attrs.process = "APP.PROCESS";
    attrs.maxdepth = 100;
    attrs.maxmsgl = 2048;
    attrs.msgdlvsq = MQMDS_FIFO;
    attrs.defprty = 4;
    attrs.shareability = MQQA_NOT_SHAREABLE;
    attrs.defsopt = MQOO_INPUT_EXCLUSIVE;
    attrs.defpsist = MQPER_PERSISTENT;
    attrs.trigmpri = 2;
    admin.DefineQueue("APP.INPUT", attrs, false);
    admin.AlterQueueManager([](qmlite::QueueManagerAttributes& qm) {
      qm.deadq = "APP.DLQ";
      qm.trigint = 60000;
    });
    qmlite::ProcessAttributes process;
    process.descr = "consumer";
    process.applicid = "/opt/app/bin/consumer --flag";
    process.userdata = "-b -m 50";
    process.envrdata = "&";
    admin.DefineProcess("APP.PROCESS", process, false);
    // The connection comes after all definitions, so the objects exist when the tests open them.
    hconn_ = Connect();
  }
  void TearDown() override {
    Disconnect(hconn_);
    QmliteTest::TearDown();
  }
  // The name is copied at most sizeof-1 bytes, so the final byte of ObjectName keeps its default.
  // Failures are returned through r only if a Result is passed; otherwise the caller sees only the
  // handle.
  MQHOBJ OpenObject(MQLONG type, const char* name, MQLONG options, Result* r = nullptr) {
    MQOD od = {MQOD_DEFAULT};
    od.ObjectType = type;
    std::strncpy(od.ObjectName, name, sizeof od.ObjectName - 1);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    Result local;
    MQOPEN(hconn_, &od, options, &hobj, &local.cc, &local.rc);
    if (r) *r = local;
    return hobj;
  }
  // Asks for one integer attribute with no character buffer; -99 is left in place if MQINQ writes
  // nothing, which makes a missed write visible in the comparison.
  MQLONG InqInt(MQHOBJ hobj, MQLONG selector) {
    MQLONG value = -99;
    Result r;
    MQINQ(hconn_, hobj, 1, &selector, 1, &value, 0, nullptr, &r.cc, &r.rc);
    EXPECT_EQ(r.cc, MQCC_OK) << r;
    return value;
  }
  // The buffer starts as length NUL bytes and the whole of it is returned, so a match requires
  // blank padding through the full attribute length.
  std::string InqChar(MQHOBJ hobj, MQLONG selector, std::size_t length) {
    std::string value(length, '\0');
    Result r;
    MQINQ(hconn_, hobj, 1, &selector, 0, nullptr, static_cast<MQLONG>(length), value.data(), &r.cc,
          &r.rc);
    EXPECT_EQ(r.cc, MQCC_OK) << r;
    return value;
  }
  // s must not be longer than n; the result is s followed by blanks up to n characters.
  static std::string Pad(const std::string& s, std::size_t n) {
    return s + std::string(n - s.size(), ' ');
  }

  MQHCONN hconn_ = MQHC_UNUSABLE_HCONN;
};

// The queue is also opened for output, which is why the open output count below is 1 and the input
// count is 0.
TEST_F(AttributesTest, QueueAttributesAreReported) {
  MQHOBJ q = OpenObject(MQOT_Q, "APP.INPUT", MQOO_INQUIRE | MQOO_OUTPUT);
  ASSERT_OK(Put(hconn_, q, "one"));
  // The syncpoint put still counts in CURRENT_Q_DEPTH (2) while uncommitted; after Back at the end
  // only the first message remains, giving 1.
  ASSERT_OK(Put(hconn_, q, "two", MQPMO_SYNCPOINT));
  struct IntCase {
    MQLONG selector;
    MQLONG value;
  } ints[] = {
      {MQIA_BACKOUT_THRESHOLD, 3},
      {MQIA_TRIGGER_CONTROL, MQTC_ON},
      {MQIA_CURRENT_Q_DEPTH, 2},
      {MQIA_MAX_Q_DEPTH, 100},
      {MQIA_MAX_MSG_LENGTH, 2048},
      {MQIA_TRIGGER_TYPE, MQTT_DEPTH},
      {MQIA_TRIGGER_DEPTH, 5},
      {MQIA_INHIBIT_GET, MQQA_GET_ALLOWED},
      {MQIA_Q_TYPE, MQQT_LOCAL},
      {MQIA_MSG_DELIVERY_SEQUENCE, MQMDS_FIFO},
      {MQIA_DEF_PRIORITY, 4},
      {MQIA_SHAREABILITY, MQQA_NOT_SHAREABLE},
      {MQIA_DEF_INPUT_OPEN_OPTION, MQOO_INPUT_EXCLUSIVE},
      {MQIA_DEF_PERSISTENCE, MQPER_PERSISTENT},
      {MQIA_TRIGGER_MSG_PRIORITY, 2},
      {MQIA_OPEN_INPUT_COUNT, 0},
      {MQIA_OPEN_OUTPUT_COUNT, 1},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(InqInt(q, c.selector), c.value);
  }
  struct CharCase {
    MQLONG selector;
    std::size_t length;
    std::string value;
  } chars[] = {
      {MQCA_BACKOUT_REQ_Q_NAME, 48, "APP.BACKOUT"},
      {MQCA_TRIGGER_DATA, 64, "-u http://127.0.0.1:9200"},
      {MQCA_PROCESS_NAME, 48, "APP.PROCESS"},
      {MQCA_INITIATION_Q_NAME, 48, "APP.INITQ"},
      {MQCA_Q_NAME, 48, "APP.INPUT"},
      {MQCA_Q_DESC, 64, "input queue"},
  };
  for (const auto& c : chars) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(InqChar(q, c.selector, c.length), Pad(c.value, c.length));
  }
  ASSERT_OK(Back(hconn_));
  EXPECT_EQ(InqInt(q, MQIA_CURRENT_Q_DEPTH), 1);
}

TEST_F(AttributesTest, MixedSelectorsAreConcatenatedInOrderAndLimitsWarn) {
  MQHOBJ q = OpenObject(MQOT_Q, "APP.INPUT", MQOO_INQUIRE);
  MQLONG selectors[] = {MQCA_INITIATION_Q_NAME, MQIA_BACKOUT_THRESHOLD, MQCA_BACKOUT_REQ_Q_NAME,
                        MQIA_TRIGGER_DEPTH};
  MQLONG ints[2] = {};
  char chars[100];
  std::memset(chars, '#', sizeof chars);
  Result r;
  // Four selectors, two integer and two character: the integers fill ints in selector order, and
  // the two 48-byte names fill 48 + 48 = 96 characters, also in selector order.
  MQINQ(hconn_, q, 4, selectors, 2, ints, 96, chars, &r.cc, &r.rc);
  ASSERT_OK(r);
  EXPECT_EQ(std::string(chars, 96), Pad("APP.INITQ", 48) + Pad("APP.BACKOUT", 48));
  // The buffer holds 100 '#' bytes, so the last 4 show whether MQINQ wrote past the 96 it was
  // given.
  EXPECT_EQ(std::string(chars + 96, 4), "####") << "bytes past the attributes untouched";
  EXPECT_EQ(ints[0], 3);
  EXPECT_EQ(ints[1], 5);
  std::memset(chars, '#', sizeof chars);
  // Only one integer slot for two integer selectors gives a warning, yet the character attributes
  // are still returned.
  MQINQ(hconn_, q, 4, selectors, 1, ints, 60, chars, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_WARNING, MQRC_INT_ATTR_COUNT_TOO_SMALL);
  EXPECT_EQ(std::string(chars, 48), Pad("APP.INITQ", 48));
  // 60 characters cannot hold 96, which is a warning rather than a failure.
  MQINQ(hconn_, q, 4, selectors, 2, ints, 60, chars, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_WARNING, MQRC_CHAR_ATTRS_TOO_SHORT);
  // APPL_TYPE is a process attribute, so asking a queue for it fails, which is distinct from the
  // unknown selector below.
  MQLONG bad[] = {MQIA_APPL_TYPE};
  MQINQ(hconn_, q, 1, bad, 1, ints, 0, nullptr, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_SELECTOR_NOT_FOR_TYPE);
  MQLONG unknown[] = {1999};
  MQINQ(hconn_, q, 1, unknown, 1, ints, 0, nullptr, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_SELECTOR_ERROR);
  MQHOBJ no_inquire = OpenObject(MQOT_Q, "APP.INPUT", MQOO_OUTPUT);
  MQINQ(hconn_, no_inquire, 1, selectors + 1, 1, ints, 0, nullptr, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_NOT_OPEN_FOR_INQUIRE);
}

TEST_F(AttributesTest, ProcessAndQueueManagerAttributesAreReported) {
  MQHOBJ p = OpenObject(MQOT_PROCESS, "APP.PROCESS", MQOO_INQUIRE);
  EXPECT_EQ(InqChar(p, MQCA_APPL_ID, 256), Pad("/opt/app/bin/consumer --flag", 256));
  EXPECT_EQ(InqChar(p, MQCA_USER_DATA, 128), Pad("-b -m 50", 128));
  EXPECT_EQ(InqChar(p, MQCA_ENV_DATA, 128), Pad("&", 128));
  EXPECT_EQ(InqChar(p, MQCA_PROCESS_DESC, 64), Pad("consumer", 64));
  EXPECT_EQ(InqInt(p, MQIA_APPL_TYPE), MQAT_DEFAULT);
  Result r;
  OpenObject(MQOT_PROCESS, "NO.SUCH.PROCESS", MQOO_INQUIRE, &r);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME);
  // Process objects take no MQOO_SET, and the open fails as a whole.
  OpenObject(MQOT_PROCESS, "APP.PROCESS", MQOO_INQUIRE | MQOO_SET, &r);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_OPTION_NOT_VALID_FOR_TYPE);
  // An empty name with MQOT_Q_MGR opens the queue manager connected to.
  MQHOBJ qm = OpenObject(MQOT_Q_MGR, "", MQOO_INQUIRE);
  EXPECT_EQ(InqChar(qm, MQCA_Q_MGR_NAME, 48), Pad("QM1", 48));
  EXPECT_EQ(InqInt(qm, MQIA_CODED_CHAR_SET_ID), 1208);
  EXPECT_EQ(InqChar(qm, MQCA_DEAD_LETTER_Q_NAME, 48), Pad("APP.DLQ", 48));
  EXPECT_EQ(InqInt(qm, MQIA_TRIGGER_INTERVAL), 60000);
  // Neither value is set in SetUp, so these are the queue manager's own values.
  EXPECT_EQ(InqInt(qm, MQIA_MAX_UNCOMMITTED_MSGS), 10000);
  EXPECT_EQ(InqInt(qm, MQIA_MAX_PRIORITY), 9);
}

TEST_F(AttributesTest, SetNeedsSetOptionAndChangesTriggerControl) {
  MQHOBJ inquire = OpenObject(MQOT_Q, "APP.INPUT", MQOO_INQUIRE | MQOO_INPUT_AS_Q_DEF);
  MQLONG selector = MQIA_TRIGGER_CONTROL, off = MQTC_OFF;
  Result r;
  // The handle lacks MQOO_SET, so the call fails and trigger control stays ON.
  MQSET(hconn_, inquire, 1, &selector, 1, &off, 0, nullptr, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_NOT_OPEN_FOR_SET);
  EXPECT_EQ(InqInt(inquire, MQIA_TRIGGER_CONTROL), MQTC_ON);

  MQHOBJ set = OpenObject(MQOT_Q, "APP.INPUT", MQOO_SET);
  MQSET(hconn_, set, 1, &selector, 1, &off, 0, nullptr, &r.cc, &r.rc);
  ASSERT_OK(r);
  EXPECT_EQ(InqInt(inquire, MQIA_TRIGGER_CONTROL), MQTC_OFF);
  qmlite::Admin admin(home_, "QM1");
  // MQSET changes the stored definition, so a fresh Admin reads the new value.
  EXPECT_EQ(admin.FindQueue("APP.INPUT")->trigger, MQTC_OFF);

  struct Bad {
    MQLONG selector;
    MQLONG value;
    MQLONG rc;
  } bad[] = {
      {MQIA_TRIGGER_CONTROL, 7, MQRC_TRIGGER_CONTROL_ERROR},
      {MQIA_TRIGGER_TYPE, 9, MQRC_TRIGGER_TYPE_ERROR},
      {MQIA_TRIGGER_DEPTH, 0, MQRC_TRIGGER_DEPTH_ERROR},
      {MQIA_INHIBIT_GET, 3, MQRC_INHIBIT_VALUE_ERROR},
      {MQIA_BACKOUT_THRESHOLD, 1, MQRC_SELECTOR_ERROR},
  };
  // Each call pairs a valid change (trigger control ON) with one bad selector or value; the whole
  // call must fail and leave trigger control OFF. BACKOUT_THRESHOLD is not settable through MQSET,
  // hence SELECTOR_ERROR.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.selector);
    MQLONG selectors[] = {MQIA_TRIGGER_CONTROL, c.selector};
    MQLONG values[] = {MQTC_ON, c.value};
    MQSET(hconn_, set, 2, selectors, 2, values, 0, nullptr, &r.cc, &r.rc);
    EXPECT_MQ(r, MQCC_FAILED, c.rc);
    EXPECT_EQ(InqInt(inquire, MQIA_TRIGGER_CONTROL), MQTC_OFF) << "no partial completion";
  }
  MQLONG selectors[] = {MQIA_TRIGGER_CONTROL, MQCA_TRIGGER_DATA};
  MQLONG on = MQTC_ON;
  std::string data = Pad("new data", 64);
  // The two selectors need one integer and 64 characters: a count of 0 integers fails, 10
  // characters fails, and only 1 integer with 64 characters succeeds.
  MQSET(hconn_, set, 2, selectors, 0, &on, 64, data.data(), &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_INT_ATTR_COUNT_ERROR);
  MQSET(hconn_, set, 2, selectors, 1, &on, 10, data.data(), &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_CHAR_ATTR_LENGTH_ERROR);
  MQSET(hconn_, set, 2, selectors, 1, &on, 64, data.data(), &r.cc, &r.rc);
  ASSERT_OK(r);
  EXPECT_EQ(InqInt(inquire, MQIA_TRIGGER_CONTROL), MQTC_ON);
  EXPECT_EQ(InqChar(inquire, MQCA_TRIGGER_DATA, 64), data);
}

}  // namespace
}  // namespace qmlite_test
