// Model and dynamic queues: MQOPEN of a model queue creates the dynamic queue its DEFTYPE
// says, named by IBM's rules and returned in the MQOD; a temporary one takes no persistent
// messages and is deleted when its creating handle closes it, when its connection ends and
// when its process dies; a permanent one stays until MQCO_DELETE or MQCO_DELETE_PURGE.
#include <cctype>
#include <string>
#include <vector>

#include "child_process.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

// Each test gets QM1 with two models, one making temporary dynamic queues and one making permanent
// ones, and a connection in hconn_ that TearDown releases.
class DynamicQueueTest : public QmliteTest {
 protected:
  void SetUp() override {
    QmliteTest::SetUp();
    qmlite::Admin admin(home_, "QM1");
    qmlite::QueueAttributes model;
    model.deftype = MQQDT_TEMPORARY_DYNAMIC;
    admin.DefineModel("APP.REPLY.MODEL", model, false);
    model.deftype = MQQDT_PERMANENT_DYNAMIC;
    admin.DefineModel("APP.KEEP.MODEL", model, false);
    hconn_ = Connect();
  }
  void TearDown() override {
    // A test that disconnects hconn_ itself must reconnect or leave it unusable, so TearDown does
    // not disconnect it twice.
    if (hconn_ != MQHC_UNUSABLE_HCONN) Disconnect(hconn_);
    QmliteTest::TearDown();
  }

  // Opens `model` with `dynamic_name`; the name created comes back in `name`.
  Result OpenModel(MQHCONN h, const std::string& model, const std::string& dynamic_name,
                   MQHOBJ* hobj, std::string* name = nullptr,
                   MQLONG options = MQOO_INPUT_EXCLUSIVE) {
    MQOD od = Descriptor(model);
    // Zeroing the field first ends a shorter name with a NUL; a name of 48 characters fills the
    // field with no terminator.
    std::memset(od.DynamicQName, 0, sizeof od.DynamicQName);
    std::memcpy(od.DynamicQName, dynamic_name.data(), dynamic_name.size());
    Result r;
    MQOPEN(h, &od, options, hobj, &r.cc, &r.rc);
    if (name) {
      *name = std::string(od.ObjectName, sizeof od.ObjectName);
      name->erase(name->find_last_not_of(' ') + 1);
    }
    if (r.cc == MQCC_OK) {
      // Only the first three characters are compared, since the rest of the field is padding.
      EXPECT_EQ(std::string(od.ObjectQMgrName, 3), "QM1") << "the local queue manager";
    }
    return r;
  }

  bool Exists(const std::string& queue) {
    return qmlite::Admin(home_, "QM1").FindQueue(queue).has_value();
  }

  MQHCONN hconn_ = MQHC_UNUSABLE_HCONN;
};

TEST_F(DynamicQueueTest, ATemporaryQueueIsNamedUsedAndDeletedByItsCreatingHandle) {
  MQHOBJ replies = MQHO_UNUSABLE_HOBJ;
  std::string name;
  ASSERT_OK(OpenModel(hconn_, "APP.REPLY.MODEL", "APP.REPLIES.*", &replies, &name));
  // "APP.REPLIES.*" keeps its 12-character prefix, and the '*' becomes 16 hex digits, 28
  // characters in all.
  ASSERT_EQ(name.size(), std::string("APP.REPLIES.").size() + 16) << name;
  EXPECT_EQ(name.compare(0, 12, "APP.REPLIES."), 0) << name;
  for (char c : name.substr(12)) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << name;
  ASSERT_TRUE(Exists(name));
  EXPECT_EQ(qmlite::Admin(home_, "QM1").FindQueue(name)->deftype, MQQDT_TEMPORARY_DYNAMIC);

  // Another connection replies to it by name, as a responder does.
  MQHCONN responder = Connect();
  MQHOBJ out = Open(responder, name, MQOO_OUTPUT | MQOO_INQUIRE);
  EXPECT_EQ(InqInt(responder, out, MQIA_DEFINITION_TYPE), MQQDT_TEMPORARY_DYNAMIC);
  ASSERT_OK(Put(responder, out, "reply"));
  MQMD persistent = {MQMD_DEFAULT};
  persistent.Persistence = MQPER_PERSISTENT;
  // A temporary dynamic queue refuses persistent messages, but the non-persistent one above was
  // accepted.
  EXPECT_MQ(Put(responder, out, "kept?", 0, &persistent), MQCC_FAILED, MQRC_PERSISTENT_NOT_ALLOWED);
  Got got = Get(hconn_, replies, MQGMO_WAIT, 1000);
  ASSERT_OK(got.result);
  EXPECT_EQ(got.body, "reply");

  // A second open of the queue by name is no creator: only the first handle deletes it.
  MQHOBJ second = Open(hconn_, name, MQOO_OUTPUT);
  Result r;
  MQCLOSE(hconn_, &second, MQCO_DELETE, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_OPTION_NOT_VALID_FOR_TYPE);
  MQCLOSE(hconn_, &second, MQCO_NONE, &r.cc, &r.rc);
  ASSERT_OK(r);
  // The message put here is still unread when the creating handle closes, and the queue is deleted
  // anyway.
  ASSERT_OK(Put(responder, out, "unread"));
  MQCLOSE(hconn_, &replies, MQCO_NONE, &r.cc, &r.rc);
  ASSERT_OK(r);
  EXPECT_FALSE(Exists(name)) << "closed by its creator, with a message on it";
  EXPECT_MQ(Put(responder, out, "late"), MQCC_FAILED, MQRC_Q_DELETED);

  // A queue defined later is never the old one under a handle still open on it.
  qmlite::Admin(home_, "QM1").DefineQueue("LATER", qmlite::QueueAttributes(), false);
  EXPECT_MQ(Put(responder, out, "late"), MQCC_FAILED, MQRC_Q_DELETED);
  EXPECT_EQ(Depth("LATER"), 0);
  Disconnect(responder);
}

TEST_F(DynamicQueueTest, DynamicQueueNamesFollowIbmsRules) {
  struct Case {
    const char* dynamic_name;
    MQLONG cc;
    MQLONG rc;
  };
  const std::vector<Case> cases = {
      {"MY.OWN.NAME", MQCC_OK, MQRC_NONE},
      {"MY.OWN.NAME", MQCC_FAILED, MQRC_OBJECT_ALREADY_EXISTS},  // while the first is open
      {"APP.REPLY.MODEL", MQCC_FAILED, MQRC_OBJECT_ALREADY_EXISTS},
      {"*", MQCC_OK, MQRC_NONE},
      {"", MQCC_FAILED, MQRC_DYNAMIC_Q_NAME_ERROR},
      {"A*B", MQCC_FAILED, MQRC_DYNAMIC_Q_NAME_ERROR},
      {"A**", MQCC_FAILED, MQRC_DYNAMIC_Q_NAME_ERROR},
      {"BAD NAME*", MQCC_FAILED, MQRC_DYNAMIC_Q_NAME_ERROR},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF*", MQCC_OK, MQRC_NONE},  // '*' 33rd
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG*", MQCC_FAILED, MQRC_DYNAMIC_Q_NAME_ERROR},
  };
  // The handles stay open until the end, so the second "MY.OWN.NAME" finds the first still there.
  std::vector<MQHOBJ> open;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dynamic_name);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    std::string name;
    EXPECT_MQ(OpenModel(hconn_, "APP.REPLY.MODEL", c.dynamic_name, &hobj, &name), c.cc, c.rc);
    if (c.cc == MQCC_OK) {
      // A generated name never exceeds the 48-character queue-name limit.
      EXPECT_LE(name.size(), 48u);
      EXPECT_TRUE(Exists(name)) << name;
      open.push_back(hobj);
    }
  }
  MQHOBJ none = MQHO_UNUSABLE_HOBJ;
  EXPECT_MQ(OpenModel(hconn_, "NO.SUCH.MODEL", "X.*", &none), MQCC_FAILED,
            MQRC_UNKNOWN_OBJECT_NAME);
  MQOD od = Descriptor("APP.REPLY.MODEL");
  MQMD md = {MQMD_DEFAULT};
  MQPMO pmo = {MQPMO_DEFAULT};
  char body[] = "x";
  Result r;
  // MQPUT1 does not accept a model queue.
  MQPUT1(hconn_, &od, &md, &pmo, 1, body, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_Q_TYPE_ERROR);  // only MQOPEN takes a model queue
}

// Creates a temporary queue, says its name, and dies.
const ChildBody kCreateThenCrash("create-then-crash", [](MQHCONN h, Child& self) {
  MQOD od = QmliteTest::Descriptor("APP.REPLY.MODEL");
  // Seven bytes copy "DEAD.*" together with its NUL terminator.
  std::memcpy(od.DynamicQName, "DEAD.*", 7);
  MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
  MQLONG cc, rc;
  MQOPEN(h, &od, MQOO_INPUT_EXCLUSIVE, &hobj, &cc, &rc);
  if (cc != MQCC_OK) return 1;
  std::string name(od.ObjectName, sizeof od.ObjectName);
  // Only the part before the first blank padding is sent to the parent.
  self.Say(name.substr(0, name.find(' ')));
  // Waiting for the parent's message keeps the queue alive until the parent has seen it exist.
  self.Hear();
  Child::Crash();
});

TEST_F(DynamicQueueTest, TemporaryQueuesEndWithTheirConnection) {
  MQHCONN other = Connect();
  MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
  std::string name;
  ASSERT_OK(OpenModel(other, "APP.REPLY.MODEL", "GONE.AT.DISC.*", &hobj, &name));
  ASSERT_TRUE(Exists(name));
  // Ending the connection closes the creating handle, which deletes the queue.
  ASSERT_OK(Disconnect(other));
  EXPECT_FALSE(Exists(name)) << "MQDISC closes the handle that created it";

  Child child(kCreateThenCrash);
  const std::string dead = child.Hear();
  ASSERT_TRUE(Exists(dead)) << dead;
  child.Tell("die");
  // The child crashes without MQDISC, so only the sweep on the next connect can remove its queue.
  ASSERT_EQ(child.Wait(), Child::kKilled);
  MQHCONN next = Connect();  // a connect sweeps dead connections
  EXPECT_FALSE(Exists(dead)) << "the queue of a process that died goes with it";
  Disconnect(next);
}

TEST_F(DynamicQueueTest, APermanentQueueStaysUntilAnEmptyOrPurgingDeleteClose) {
  MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
  std::string name;
  ASSERT_OK(OpenModel(hconn_, "APP.KEEP.MODEL", "KEEP.*", &hobj, &name,
                      MQOO_INPUT_AS_Q_DEF | MQOO_OUTPUT));
  // The message is put with no options, so the queue is not empty when deletion is tried below.
  ASSERT_OK(Put(hconn_, hobj, "kept", 0));
  Result r;
  MQCLOSE(hconn_, &hobj, MQCO_NONE, &r.cc, &r.rc);
  ASSERT_OK(r);
  // Reconnecting proves that the permanent queue outlives the connection that created it.
  ASSERT_OK(Disconnect(hconn_));
  hconn_ = Connect();
  ASSERT_TRUE(Exists(name)) << "a permanent queue outlives its connection";
  EXPECT_EQ(qmlite::Admin(home_, "QM1").FindQueue(name)->deftype, MQQDT_PERMANENT_DYNAMIC);

  hobj = Open(hconn_, name, MQOO_INPUT_AS_Q_DEF);
  MQHCONN other = Connect();
  MQHOBJ other_handle = Open(other, name, MQOO_OUTPUT);
  // MQCO_DELETE refuses a queue that still holds a message.
  MQCLOSE(hconn_, &hobj, MQCO_DELETE, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_Q_NOT_EMPTY);
  MQCLOSE(hconn_, &hobj, MQCO_DELETE_PURGE, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_Q_NOT_EMPTY);  // another handle has it open
  MQCLOSE(other, &other_handle, MQCO_NONE, &r.cc, &r.rc);
  ASSERT_OK(r);
  Disconnect(other);
  // With no other handle open, MQCO_DELETE_PURGE removes the queue together with its message and
  // sets the handle to MQHO_UNUSABLE_HOBJ.
  MQCLOSE(hconn_, &hobj, MQCO_DELETE_PURGE, &r.cc, &r.rc);
  ASSERT_OK(r);
  EXPECT_EQ(hobj, MQHO_UNUSABLE_HOBJ);
  EXPECT_FALSE(Exists(name));

  MQHOBJ q1 = Open(hconn_, "Q1", MQOO_INPUT_AS_Q_DEF);
  MQCLOSE(hconn_, &q1, MQCO_DELETE, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_OPTION_NOT_VALID_FOR_TYPE);  // a predefined queue
}

TEST_F(DynamicQueueTest, ModelAndLocalQueuesShareOneNameSpace) {
  qmlite::Admin admin(home_, "QM1");
  qmlite::QueueAttributes model;
  model.deftype = MQQDT_TEMPORARY_DYNAMIC;
  // A model may not take the name of a local queue, nor a local queue that of a model, even with
  // the last argument set to true.
  EXPECT_THROW(admin.DefineModel("Q1", model, true), qmlite::AdminError);
  EXPECT_THROW(admin.DefineQueue("APP.REPLY.MODEL", qmlite::QueueAttributes(), true),
               qmlite::AdminError);
  // A local queue may not have a dynamic DEFTYPE, nor a model the predefined one.
  EXPECT_THROW(admin.DefineQueue("Q3", model, false), qmlite::AdminError) << "DEFTYPE is a model's";
  model.deftype = MQQDT_PREDEFINED;
  EXPECT_THROW(admin.DefineModel("M3", model, false), qmlite::AdminError);
  // ModelNames lists the two models from SetUp in name order.
  EXPECT_EQ(admin.ModelNames(), (std::vector<std::string>{"APP.KEEP.MODEL", "APP.REPLY.MODEL"}));
  admin.AlterModel("APP.KEEP.MODEL", [](qmlite::QueueAttributes& a) { a.maxdepth = 7; });
  EXPECT_EQ(admin.FindModel("APP.KEEP.MODEL")->maxdepth, 7);
  admin.DeleteModel("APP.KEEP.MODEL");
  EXPECT_FALSE(admin.FindModel("APP.KEEP.MODEL"));
}

}  // namespace
}  // namespace qmlite_test
