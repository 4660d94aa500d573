// The administration interface: queue managers in a home, definitions with MQSC's
// rules (REPLACE, must exist), refusals classed by IBM MQ's reasons, the handles open on
// a queue, and messages put with a given backout count.
#include <unistd.h>

#include "platform/program_name.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

using AdminTest = QmliteTest;

// The reason of the AdminError that `f` throws; -1 when it throws none.
template <typename F>
MQLONG Refusal(F&& f) {
  // f runs inside the try, so only an AdminError is caught and turned into its reason; any other
  // exception passes on to the test.
  try {
    f();
  } catch (const qmlite::AdminError& e) {
    return e.reason();
  }
  // Reached only when f returned normally, so -1 means the call was accepted.
  return -1;
}

TEST_F(AdminTest, QueueManagersAreCreatedListedAndDeleted) {
  // QM1 already exists in the fixture's home, so defining it again is refused, as are an empty
  // name and one of 49 characters below.
  EXPECT_THROW(qmlite::CreateQueueManager(home_, "QM1", false, std::nullopt, std::nullopt),
               qmlite::AdminError);
  EXPECT_THROW(qmlite::CreateQueueManager(home_, "", false, std::nullopt, std::nullopt),
               qmlite::AdminError);
  EXPECT_THROW(
      qmlite::CreateQueueManager(home_, std::string(49, 'Q'), false, std::nullopt, std::nullopt),
      qmlite::AdminError);
  EXPECT_THROW(qmlite::CreateQueueManager(home_, "U", false, std::string("user"), std::nullopt),
               qmlite::AdminError);
  // The true makes QM2 the default, which the list below shows: QM1 first and not the default, QM2
  // second and the default.
  qmlite::CreateQueueManager(home_, "QM2", true, std::nullopt, std::nullopt);
  auto list = qmlite::ListQueueManagers(home_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "QM1");
  EXPECT_FALSE(list[0].is_default);
  EXPECT_TRUE(list[1].is_default);

  MQHCONN h = Connect("QM2");
  // An open connection to QM2 keeps it from being deleted; once disconnected, the delete goes
  // through.
  EXPECT_THROW(qmlite::DeleteQueueManager(home_, "QM2"), qmlite::AdminError) << "in use";
  Disconnect(h);
  qmlite::DeleteQueueManager(home_, "QM2");
  EXPECT_EQ(qmlite::ListQueueManagers(home_).size(), 1u);
  // A second delete, and an Admin opened on the deleted name, are both refused; the latter with
  // MQRC_Q_MGR_NAME_ERROR.
  EXPECT_THROW(qmlite::DeleteQueueManager(home_, "QM2"), qmlite::AdminError);
  EXPECT_EQ(Refusal([&] { qmlite::Admin(home_, "QM2"); }), MQRC_Q_MGR_NAME_ERROR);
}

TEST_F(AdminTest, DefinitionsFollowReplaceAndExistenceRules) {
  qmlite::Admin admin(home_, "QM1");
  qmlite::QueueAttributes attrs;
  attrs.descr = "first";
  // Q1 already exists, so a define without REPLACE is refused.
  EXPECT_THROW(admin.DefineQueue("Q1", attrs, false), qmlite::AdminError);
  EXPECT_EQ(Refusal([&] { admin.AlterQueue("NOPE", [](qmlite::QueueAttributes&) {}); }),
            MQRC_UNKNOWN_OBJECT_NAME);
  EXPECT_EQ(Refusal([&] { admin.DeleteQueue("NOPE", true); }), MQRC_UNKNOWN_OBJECT_NAME);
  attrs.trigdata = std::string(65, 'x');
  EXPECT_THROW(admin.DefineQueue("Q3", attrs, false), qmlite::AdminError) << "TRIGDATA > 64";
  // Cleared so the later REPLACE of Q1 passes the TRIGDATA check.
  attrs.trigdata.clear();

  MQHCONN h = Connect();
  MQHOBJ out = Open(h, "Q1", MQOO_OUTPUT);
  ASSERT_OK(Put(h, out, "kept"));
  // REPLACE on an existing queue takes the new attributes (descr becomes "first") but keeps the
  // message put just before.
  admin.DefineQueue("Q1", attrs, true);
  EXPECT_EQ(admin.FindQueue("Q1")->descr, "first");
  EXPECT_EQ(admin.CurrentDepth("Q1"), 1) << "REPLACE keeps the messages";
  // Q3 is absent: the refused define of it left nothing behind.
  EXPECT_EQ(admin.QueueNames(),
            (std::vector<std::string>{"Q1", "Q2", "SYSTEM.DEFAULT.INITIATION.QUEUE"}));
  // Refused, as IBM MQ refuses them, while a program has the queue open, whatever for, or
  // has uncommitted messages on it; a delete without PURGE, while it holds messages.
  EXPECT_EQ(Refusal([&] { admin.ClearQueue("Q1"); }), MQRC_OBJECT_IN_USE) << "open for output";
  ASSERT_OK(Close(h, out));
  // Even a handle open only for inquire blocks a delete with PURGE.
  MQHOBJ inquiring = Open(h, "Q1", MQOO_INQUIRE);
  EXPECT_EQ(Refusal([&] { admin.DeleteQueue("Q1", true); }), MQRC_OBJECT_IN_USE) << "inquire";
  ASSERT_OK(Close(h, inquiring));
  // With no handle open, Q1 still holds "kept", so a delete without PURGE is refused.
  EXPECT_EQ(Refusal([&] { admin.DeleteQueue("Q1", false); }), MQRC_Q_NOT_EMPTY) << "no PURGE";
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_AS_Q_DEF);
  ASSERT_OK(Get(h, in, MQGMO_SYNCPOINT).result);
  // The handle is closed, yet the uncommitted get still counts, so clear and delete both give
  // MQRC_Q_NOT_EMPTY.
  ASSERT_OK(Close(h, in));
  EXPECT_EQ(Refusal([&] { admin.ClearQueue("Q1"); }), MQRC_Q_NOT_EMPTY) << "an uncommitted get";
  EXPECT_EQ(Refusal([&] { admin.DeleteQueue("Q1", true); }), MQRC_Q_NOT_EMPTY)
      << "an uncommitted get";
  // Backing out returns the message to Q1, ending that unit of work.
  ASSERT_OK(Back(h));
  MQOD od = Descriptor("Q2");
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  pmo.Options = MQPMO_SYNCPOINT;
  char body[] = "pending";
  Result put;
  // MQPUT1 opens, puts and closes in one call, so no handle stays on Q2; only the uncommitted put
  // blocks its delete.
  MQPUT1(h, &od, &md, &pmo, 7, body, &put.cc, &put.rc);
  ASSERT_OK(put);
  EXPECT_EQ(Refusal([&] { admin.DeleteQueue("Q2", true); }), MQRC_Q_NOT_EMPTY)
      << "an uncommitted put";
  ASSERT_OK(Back(h));
  // After the backout, Q1 has no open handle and no pending work, so clearing it removes "kept".
  admin.ClearQueue("Q1");
  EXPECT_EQ(admin.CurrentDepth("Q1"), 0);
  // Q2 is empty once the put was backed out, so a delete without PURGE succeeds.
  admin.DeleteQueue("Q2", false);
  EXPECT_FALSE(admin.FindQueue("Q2"));
  Result r;
  Open(h, "Q2", MQOO_OUTPUT, &r);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME);

  qmlite::ProcessAttributes process;
  process.applicid = "/bin/true";
  admin.DefineProcess("P1", process, false);
  EXPECT_THROW(admin.DefineProcess("P1", process, false), qmlite::AdminError);
  EXPECT_THROW(admin.AlterProcess("P2", [](qmlite::ProcessAttributes&) {}), qmlite::AdminError);
  // The alter callback edits the stored attributes in place; fields it does not touch keep their
  // values.
  admin.AlterProcess("P1", [](qmlite::ProcessAttributes& p) { p.envrdata = "&"; });
  EXPECT_EQ(admin.FindProcess("P1")->envrdata, "&");
  EXPECT_EQ(admin.FindProcess("P1")->applicid, "/bin/true") << "the rest stays";
  EXPECT_THROW(
      admin.AlterProcess("P1", [](qmlite::ProcessAttributes& p) { p.applicid.assign(257, 'x'); }),
      qmlite::AdminError)
      << "an edit is checked as a definition is";
  // The refused edit left the process as it was, so an alter is applied only once it passes the
  // checks.
  EXPECT_EQ(admin.FindProcess("P1")->applicid, "/bin/true");
  admin.DefineProcess("P0", process, false);
  // P0 sorts before P1 though it was defined after.
  EXPECT_EQ(admin.ProcessNames(), (std::vector<std::string>{"P0", "P1"}));
  admin.DeleteProcess("P0");
  EXPECT_EQ(Refusal([&] { admin.DeleteProcess("P0"); }), MQRC_UNKNOWN_OBJECT_NAME);
  EXPECT_EQ(admin.ProcessNames(), (std::vector<std::string>{"P1"}));
  Disconnect(h);
}

// Each handle on a queue, with its connection's process, the program's name, how it uses
// the queue and whether its connection has a unit of work open.
TEST_F(AdminTest, QueueHandlesShowEveryHandleAndItsUnitOfWork) {
  qmlite::Admin admin(home_, "QM1");
  EXPECT_TRUE(admin.QueueHandles("Q1").empty());
  EXPECT_EQ(admin.Connections(), 0);
  MQHCONN h = Connect();
  MQHOBJ getter = Open(h, "Q1", MQOO_INPUT_EXCLUSIVE | MQOO_INQUIRE);
  // Opened second, this handle is handles[1] below, the getter handles[0].
  MQHOBJ putter = Open(h, "Q1", MQOO_OUTPUT | MQOO_SET | MQOO_BROWSE);
  EXPECT_EQ(admin.Connections(), 1);
  std::vector<qmlite::HandleStatus> handles = admin.QueueHandles("Q1");
  ASSERT_EQ(handles.size(), 2u);
  for (const qmlite::HandleStatus& handle : handles) {
    // Every handle belongs to this test's process and carries the program's name as its tag.
    EXPECT_EQ(handle.pid, getpid());
    EXPECT_EQ(handle.appltag, qmlite::ProgramName());
    EXPECT_FALSE(handle.unit_of_work);
  }
  EXPECT_EQ(handles[0].input, qmlite::HandleStatus::Input::kExclusive);
  EXPECT_TRUE(handles[0].inquire);
  EXPECT_FALSE(handles[0].output || handles[0].set || handles[0].browse);
  EXPECT_EQ(handles[1].input, qmlite::HandleStatus::Input::kNo);
  EXPECT_TRUE(handles[1].output && handles[1].set && handles[1].browse);
  EXPECT_FALSE(handles[1].inquire);

  // The unit of work belongs to the connection, so both handles show it after a put through only
  // one of them.
  ASSERT_OK(Put(h, putter, "pending", MQPMO_SYNCPOINT));
  for (const qmlite::HandleStatus& handle : admin.QueueHandles("Q1")) {
    EXPECT_TRUE(handle.unit_of_work) << "a put in a unit of work";
  }
  ASSERT_OK(Commit(h));
  ASSERT_OK(Get(h, getter, MQGMO_SYNCPOINT).result);
  // After the commit, a get under syncpoint opens a new unit of work, which the backout then ends.
  EXPECT_TRUE(admin.QueueHandles("Q1")[0].unit_of_work) << "a get in a unit of work";
  ASSERT_OK(Back(h));
  EXPECT_FALSE(admin.QueueHandles("Q1")[0].unit_of_work);
  ASSERT_OK(Close(h, putter));
  EXPECT_EQ(admin.QueueHandles("Q1").size(), 1u);
  Disconnect(h);
  // Disconnecting closes the getter's remaining handle.
  EXPECT_TRUE(admin.QueueHandles("Q1").empty());
}

TEST_F(AdminTest, PutMessageStoresBackoutCountSeenByMqget) {
  qmlite::Admin admin(home_, "QM1");
  MQMD md = {MQMD_DEFAULT};
  std::memcpy(md.Format, MQFMT_STRING, 8);
  md.CodedCharSetId = 819;
  // The message goes onto Q1 with a backout count of 4, without any connection.
  admin.PutMessage("Q1", md, "poison", 4);
  auto browsed = admin.Browse("Q1");
  ASSERT_EQ(browsed.size(), 1u);
  EXPECT_EQ(browsed[0].md.BackoutCount, 4);
  EXPECT_EQ(browsed[0].md.CodedCharSetId, 819);
  EXPECT_EQ(std::memcmp(browsed[0].md.Format, MQFMT_STRING, 8), 0);
  // PutMessage keeps the Format and CodedCharSetId given and sets PutApplType to MQAT_DEFAULT.
  EXPECT_EQ(browsed[0].md.PutApplType, MQAT_DEFAULT);

  MQHCONN h = Connect();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_AS_Q_DEF);
  Got got = Get(h, in, MQGMO_SYNCPOINT);
  ASSERT_OK(got.result);
  EXPECT_EQ(got.body, "poison");
  EXPECT_EQ(got.md.BackoutCount, 4);
  ASSERT_OK(Back(h));
  // Backing out the get raises the stored count from 4 to 5.
  EXPECT_EQ(admin.Browse("Q1")[0].md.BackoutCount, 5);
  Disconnect(h);
}

}  // namespace
}  // namespace qmlite_test
