// The administration interface: queue managers in a home, definitions with MQSC's
// rules (REPLACE, must exist), and messages put with a given backout count.
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

using AdminTest = QmliteTest;

TEST_F(AdminTest, QueueManagersAreCreatedListedAndDeleted) {
  EXPECT_THROW(qmlite::CreateQueueManager(home_, "QM1", false, std::nullopt, std::nullopt),
               qmlite::AdminError);
  EXPECT_THROW(qmlite::CreateQueueManager(home_, "", false, std::nullopt, std::nullopt),
               qmlite::AdminError);
  EXPECT_THROW(
      qmlite::CreateQueueManager(home_, std::string(49, 'Q'), false, std::nullopt, std::nullopt),
      qmlite::AdminError);
  EXPECT_THROW(qmlite::CreateQueueManager(home_, "U", false, std::string("user"), std::nullopt),
               qmlite::AdminError);
  qmlite::CreateQueueManager(home_, "QM2", true, std::nullopt, std::nullopt);
  auto list = qmlite::ListQueueManagers(home_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "QM1");
  EXPECT_FALSE(list[0].is_default);
  EXPECT_TRUE(list[1].is_default);

  MQHCONN h = Connect("QM2");
  EXPECT_THROW(qmlite::DeleteQueueManager(home_, "QM2"), qmlite::AdminError) << "in use";
  Disconnect(h);
  qmlite::DeleteQueueManager(home_, "QM2");
  EXPECT_EQ(qmlite::ListQueueManagers(home_).size(), 1u);
  EXPECT_THROW(qmlite::DeleteQueueManager(home_, "QM2"), qmlite::AdminError);
  EXPECT_THROW(qmlite::Admin(home_, "QM2"), qmlite::AdminError);
}

TEST_F(AdminTest, DefinitionsFollowReplaceAndExistenceRules) {
  qmlite::Admin admin(home_, "QM1");
  qmlite::QueueAttributes attrs;
  attrs.descr = "first";
  EXPECT_THROW(admin.DefineQueue("Q1", attrs, false), qmlite::AdminError);
  EXPECT_THROW(admin.AlterQueue("NOPE", [](qmlite::QueueAttributes&) {}), qmlite::AdminError);
  EXPECT_THROW(admin.DeleteQueue("NOPE"), qmlite::AdminError);
  attrs.trigdata = std::string(65, 'x');
  EXPECT_THROW(admin.DefineQueue("Q3", attrs, false), qmlite::AdminError) << "TRIGDATA > 64";
  attrs.trigdata.clear();

  MQHCONN h = Connect();
  MQHOBJ out = Open(h, "Q1", MQOO_OUTPUT);
  ASSERT_OK(Put(h, out, "kept"));
  admin.DefineQueue("Q1", attrs, true);
  EXPECT_EQ(admin.FindQueue("Q1")->descr, "first");
  EXPECT_EQ(admin.CurrentDepth("Q1"), 1) << "REPLACE keeps the messages";
  EXPECT_EQ(admin.QueueNames(),
            (std::vector<std::string>{"Q1", "Q2", "SYSTEM.DEFAULT.INITIATION.QUEUE"}));
  // Refused, as IBM MQ refuses them, while a program has the queue open or has
  // uncommitted messages on it.
  EXPECT_THROW(admin.ClearQueue("Q1"), qmlite::AdminError) << "open for output";
  ASSERT_OK(Close(h, out));
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_AS_Q_DEF);
  ASSERT_OK(Get(h, in, MQGMO_SYNCPOINT).result);
  ASSERT_OK(Close(h, in));
  EXPECT_THROW(admin.ClearQueue("Q1"), qmlite::AdminError) << "an uncommitted get";
  EXPECT_THROW(admin.DeleteQueue("Q1"), qmlite::AdminError) << "an uncommitted get";
  ASSERT_OK(Back(h));
  MQOD od = Descriptor("Q2");
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  pmo.Options = MQPMO_SYNCPOINT;
  char body[] = "pending";
  Result put;
  MQPUT1(h, &od, &md, &pmo, 7, body, &put.cc, &put.rc);
  ASSERT_OK(put);
  EXPECT_THROW(admin.DeleteQueue("Q2"), qmlite::AdminError) << "an uncommitted put";
  ASSERT_OK(Back(h));
  admin.ClearQueue("Q1");
  EXPECT_EQ(admin.CurrentDepth("Q1"), 0);
  admin.DeleteQueue("Q2");
  EXPECT_FALSE(admin.FindQueue("Q2"));
  Result r;
  Open(h, "Q2", MQOO_OUTPUT, &r);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME);

  qmlite::ProcessAttributes process;
  process.applicid = "/bin/true";
  admin.DefineProcess("P1", process, false);
  EXPECT_THROW(admin.DefineProcess("P1", process, false), qmlite::AdminError);
  EXPECT_THROW(admin.AlterProcess("P2", [](qmlite::ProcessAttributes&) {}), qmlite::AdminError);
  admin.AlterProcess("P1", [](qmlite::ProcessAttributes& p) { p.envrdata = "&"; });
  EXPECT_EQ(admin.FindProcess("P1")->envrdata, "&");
  EXPECT_EQ(admin.FindProcess("P1")->applicid, "/bin/true") << "the rest stays";
  EXPECT_THROW(
      admin.AlterProcess("P1", [](qmlite::ProcessAttributes& p) { p.applicid.assign(257, 'x'); }),
      qmlite::AdminError)
      << "an edit is checked as a definition is";
  EXPECT_EQ(admin.FindProcess("P1")->applicid, "/bin/true");
  Disconnect(h);
}

TEST_F(AdminTest, PutMessageStoresBackoutCountSeenByMqget) {
  qmlite::Admin admin(home_, "QM1");
  MQMD md = {MQMD_DEFAULT};
  std::memcpy(md.Format, MQFMT_STRING, 8);
  md.CodedCharSetId = 819;
  admin.PutMessage("Q1", md, "poison", 4);
  auto browsed = admin.Browse("Q1");
  ASSERT_EQ(browsed.size(), 1u);
  EXPECT_EQ(browsed[0].md.BackoutCount, 4);
  EXPECT_EQ(browsed[0].md.CodedCharSetId, 819);
  EXPECT_EQ(std::memcmp(browsed[0].md.Format, MQFMT_STRING, 8), 0);
  EXPECT_EQ(browsed[0].md.PutApplType, MQAT_DEFAULT);

  MQHCONN h = Connect();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_AS_Q_DEF);
  Got got = Get(h, in, MQGMO_SYNCPOINT);
  ASSERT_OK(got.result);
  EXPECT_EQ(got.body, "poison");
  EXPECT_EQ(got.md.BackoutCount, 4);
  ASSERT_OK(Back(h));
  EXPECT_EQ(admin.Browse("Q1")[0].md.BackoutCount, 5);
  Disconnect(h);
}

}  // namespace
}  // namespace qmlite_test
