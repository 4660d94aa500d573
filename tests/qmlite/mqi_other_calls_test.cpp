// The calls beyond those of getting and putting: MQBEGIN (a unit of work with no other
// resource manager), MQSTAT (the outcome of asynchronous puts), and the calls and options
// qmlite does not provide, which fail as IBM MQ fails where a function is unavailable.
#include <functional>
#include <vector>

#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

// Each test gets its own connection. TearDown skips the disconnect when a test has already left
// hconn_ unusable.
class OtherCallsTest : public QmliteTest {
 protected:
  void SetUp() override {
    QmliteTest::SetUp();
    hconn_ = Connect();
  }
  void TearDown() override {
    if (hconn_ != MQHC_UNUSABLE_HCONN) Disconnect(hconn_);
    QmliteTest::TearDown();
  }
  MQHCONN hconn_ = MQHC_UNUSABLE_HCONN;
};

// The first MQBEGIN starts a unit of work and warns that nothing outside the queue manager takes
// part; a second one while it is open fails. The syncpoint put joins that unit, so MQBACK removes
// it.
TEST_F(OtherCallsTest, BeginStartsAUnitOfWorkThatCommitOrBackOutEnds) {
  Result r;
  MQBO bo = {MQBO_DEFAULT};
  MQBEGIN(hconn_, &bo, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_WARNING, MQRC_NO_EXTERNAL_PARTICIPANTS);
  MQBEGIN(hconn_, &bo, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_UOW_IN_PROGRESS);
  MQHOBJ q = Open(hconn_, "Q1", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF);
  ASSERT_OK(Put(hconn_, q, "in the unit", MQPMO_SYNCPOINT));
  MQBACK(hconn_, &r.cc, &r.rc);
  ASSERT_OK(r);
  EXPECT_MQ(Get(hconn_, q).result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);

  // A unit of work begun by a syncpoint put is in progress too; a null MQBO is allowed.
  ASSERT_OK(Put(hconn_, q, "local", MQPMO_SYNCPOINT));
  // A syncpoint put alone starts a unit of work, which blocks MQBEGIN until MQCMIT ends it; a null
  // MQBO is then accepted.
  MQBEGIN(hconn_, nullptr, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_UOW_IN_PROGRESS);
  MQCMIT(hconn_, &r.cc, &r.rc);
  ASSERT_OK(r);
  MQBEGIN(hconn_, nullptr, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_WARNING, MQRC_NO_EXTERNAL_PARTICIPANTS);

  bo.Options = 1;
  // The commit ends the unit begun just above, so the next MQBEGIN fails on the non-zero Options
  // rather than on a unit in progress.
  MQCMIT(hconn_, &r.cc, &r.rc);
  MQBEGIN(hconn_, &bo, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_OPTIONS_ERROR);
  std::memcpy(bo.StrucId, "XX  ", 4);
  // Options is still 1, but the bad StrucId is reported as MQRC_BO_ERROR.
  MQBEGIN(hconn_, &bo, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_BO_ERROR);
}

// Asynchronous puts complete at once here; MQSTAT reports them as IBM MQ does, with the
// first that failed, and forgets them.
TEST_F(OtherCallsTest, StatReportsTheAsynchronousPutsSinceTheLastStat) {
  // Two successful async puts and one refused async put are counted; the plain put is not. The
  // refused put's completion code, reason and queue name are the ones reported.
  MQHOBJ q = Open(hconn_, "Q1", MQOO_OUTPUT);
  ASSERT_OK(Put(hconn_, q, "one", MQPMO_ASYNC_RESPONSE));
  ASSERT_OK(Put(hconn_, q, "two", MQPMO_ASYNC_RESPONSE));
  ASSERT_OK(Put(hconn_, q, "not counted"));
  MQMD md = {MQMD_DEFAULT};
  md.Expiry = 0;  // refused with MQRC_EXPIRY_ERROR
  EXPECT_MQ(Put(hconn_, q, "bad", MQPMO_ASYNC_RESPONSE, &md), MQCC_FAILED, MQRC_EXPIRY_ERROR);
  MQSTS sts = {MQSTS_DEFAULT};
  Result r;
  MQSTAT(hconn_, MQSTAT_TYPE_ASYNC_ERROR, &sts, &r.cc, &r.rc);
  ASSERT_OK(r);
  EXPECT_EQ(sts.PutSuccessCount, 2);
  EXPECT_EQ(sts.PutFailureCount, 1);
  EXPECT_EQ(sts.PutWarningCount, 0);
  EXPECT_EQ(sts.CompCode, MQCC_FAILED);
  EXPECT_EQ(sts.Reason, MQRC_EXPIRY_ERROR);
  // The object name field is blank-padded, so the third character is a space.
  EXPECT_EQ(std::string(sts.ObjectName, 3), "Q1 ");

  // A second MQSTAT finds all counts at zero and no reason, because the first MQSTAT cleared them.
  MQSTS again = {MQSTS_DEFAULT};
  MQSTAT(hconn_, MQSTAT_TYPE_ASYNC_ERROR, &again, &r.cc, &r.rc);
  ASSERT_OK(r);
  EXPECT_EQ(again.PutSuccessCount + again.PutFailureCount, 0);
  EXPECT_EQ(again.Reason, MQRC_NONE);
  // Stat type 99 is refused, and so is a null MQSTS.
  MQSTAT(hconn_, 99, &again, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_STAT_TYPE_ERROR);
  MQSTAT(hconn_, MQSTAT_TYPE_ASYNC_ERROR, nullptr, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_STS_ERROR);
}

// Publish/subscribe, message handles and properties, and asynchronous consume are not
// there: each call, each option that needs them, and opening a topic fail, never quietly.
TEST_F(OtherCallsTest, UnavailableFunctionsFailAsNotSupported) {
  // Each structure starts from its default, so every call fails for lack of the function rather
  // than a malformed argument.
  MQSD sd = {MQSD_DEFAULT};
  MQSRO sro = {MQSRO_DEFAULT};
  MQCMHO cmho = {MQCMHO_DEFAULT};
  MQDMHO dmho = {MQDMHO_DEFAULT};
  MQSMPO smpo = {MQSMPO_DEFAULT};
  MQIMPO impo = {MQIMPO_DEFAULT};
  MQDMPO dmpo = {MQDMPO_DEFAULT};
  MQBMHO bmho = {MQBMHO_DEFAULT};
  MQMHBO mhbo = {MQMHBO_DEFAULT};
  MQPD pd = {MQPD_DEFAULT};
  MQCBD cbd = {MQCBD_DEFAULT};
  MQCTLO ctlo = {MQCTLO_DEFAULT};
  MQMD md = {MQMD_DEFAULT};
  MQGMO gmo = {MQGMO_DEFAULT};
  MQCHARV name = {MQCHARV_DEFAULT};
  MQHOBJ hobj = MQHO_UNUSABLE_HOBJ, hsub = MQHO_UNUSABLE_HOBJ;
  MQHMSG hmsg = MQHM_NONE;
  MQLONG type = 0, length = 0;
  char buffer[16] = {};
  using Call = std::function<void(MQHCONN, Result&)>;
  const std::vector<std::pair<const char*, Call>> calls = {
      {"MQSUB", [&](MQHCONN h, Result& r) { MQSUB(h, &sd, &hobj, &hsub, &r.cc, &r.rc); }},
      {"MQSUBRQ",
       [&](MQHCONN h, Result& r) {
         MQSUBRQ(h, hsub, MQSR_ACTION_PUBLICATION, &sro, &r.cc, &r.rc);
       }},
      {"MQCRTMH", [&](MQHCONN h, Result& r) { MQCRTMH(h, &cmho, &hmsg, &r.cc, &r.rc); }},
      {"MQDLTMH", [&](MQHCONN h, Result& r) { MQDLTMH(h, &hmsg, &dmho, &r.cc, &r.rc); }},
      {"MQSETMP",
       [&](MQHCONN h, Result& r) {
         MQSETMP(h, hmsg, &smpo, &name, &pd, MQTYPE_STRING, 1, buffer, &r.cc, &r.rc);
       }},
      {"MQINQMP",
       [&](MQHCONN h, Result& r) {
         MQINQMP(h, hmsg, &impo, &name, &pd, &type, sizeof buffer, buffer, &length, &r.cc, &r.rc);
       }},
      {"MQDLTMP", [&](MQHCONN h, Result& r) { MQDLTMP(h, hmsg, &dmpo, &name, &r.cc, &r.rc); }},
      {"MQBUFMH",
       [&](MQHCONN h, Result& r) {
         MQBUFMH(h, hmsg, &bmho, &md, sizeof buffer, buffer, &length, &r.cc, &r.rc);
       }},
      {"MQMHBUF",
       [&](MQHCONN h, Result& r) {
         MQMHBUF(h, hmsg, &mhbo, &name, &md, sizeof buffer, buffer, &length, &r.cc, &r.rc);
       }},
      {"MQCB",
       [&](MQHCONN h, Result& r) {
         MQCB(h, MQOP_REGISTER, &cbd, MQHO_UNUSABLE_HOBJ, &md, &gmo, &r.cc, &r.rc);
       }},
      {"MQCTL", [&](MQHCONN h, Result& r) { MQCTL(h, MQOP_START, &ctlo, &r.cc, &r.rc); }},
  };
  // On the live connection each call fails as not supported; with MQHC_UNUSABLE_HCONN it fails on
  // the connection handle.
  for (const auto& [call, run] : calls) {
    SCOPED_TRACE(call);
    Result r;
    run(hconn_, r);
    EXPECT_MQ(r, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
    run(MQHC_UNUSABLE_HCONN, r);
    EXPECT_MQ(r, MQCC_FAILED, MQRC_HCONN_ERROR);
  }

  // Opening a topic fails, whether by MQOPEN or by the open inside MQPUT1.
  MQOD topic = Descriptor("SPORTS");
  topic.ObjectType = MQOT_TOPIC;
  Result r;
  MQOPEN(hconn_, &topic, MQOO_OUTPUT, &hobj, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
  MQPMO pmo = {MQPMO_DEFAULT};
  MQPUT1(hconn_, &topic, &md, &pmo, 1, buffer, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);

  MQHOBJ q = Open(hconn_, "Q1", MQOO_OUTPUT | MQOO_INPUT_AS_Q_DEF);
  ASSERT_OK(Put(hconn_, q, "kept"));
  // A get with properties in a handle, a version-4 get with a non-zero MsgHandle and a version-3
  // put with NewMsgHandle are each refused. None of them removes "kept".
  gmo.Options = MQGMO_PROPERTIES_IN_HANDLE;
  MQGET(hconn_, q, &md, &gmo, sizeof buffer, buffer, &length, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
  gmo.Options = MQGMO_NO_WAIT;
  gmo.Version = MQGMO_VERSION_4;
  gmo.MsgHandle = 1;
  MQGET(hconn_, q, &md, &gmo, sizeof buffer, buffer, &length, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
  pmo.Version = MQPMO_VERSION_3;
  pmo.NewMsgHandle = 1;
  MQPUT(hconn_, q, &md, &pmo, 1, buffer, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED);
  EXPECT_EQ(Get(hconn_, q).body, "kept") << "a refused get takes nothing";
}

}  // namespace
}  // namespace qmlite_test
