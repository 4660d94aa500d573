// The memory connections share, across processes: what one process writes in the shared
// file another sees, and a process that dies holding the shared mutex leaves it to the
// next locker, told that its owner died, rather than locked for ever; the queue manager's
// next locker then makes good what the dead one left undone.
#include "shared/shared_memory.h"

#include <sqlite3.h>

#include <cstdlib>

#include "child_process.h"
#include "platform/error_log.h"
#include "platform/home.h"
#include "qmlite_fixture.h"
#include "shared/shared_state.h"

namespace qmlite_test {
namespace {

constexpr std::uint64_t kReady = 0x4d55544558;

struct Record {
  std::uint64_t ready;
  qmlite::ProcessMutex mutex;
  int written;
};

std::unique_ptr<qmlite::SharedFile> MapRecord() {
  const std::string path = std::string(std::getenv("QMLITE_HOME")) + "/record.shared";
  auto file = std::make_unique<qmlite::SharedFile>(path, 4096);
  // The first to map it sets it up; a second waits for that, then maps it as it is.
  if (file->alone()) {
    file->Extend();
    auto* record = static_cast<Record*>(file->base());
    if (record->ready != kReady) {
      qmlite::ProcessMutex::Initialize(&record->mutex);
      record->ready = kReady;
    }
  }
  file->Share();
  return file;
}

// Locks the mutex, changes the record under it, and waits to be killed.
const ChildBody kDieHoldingTheMutex("die-holding-the-mutex", [](MQHCONN, Child& self) {
  auto file = MapRecord();
  auto* record = static_cast<Record*>(file->base());
  record->mutex.Lock();
  record->written = 42;
  self.Say("locked");
  self.Hear();  // until killed
  return 0;
});

using SharedMemoryTest = QmliteTest;

TEST_F(SharedMemoryTest, AMutexWhoseOwnerDiedPassesToTheNextLockerWithWordOfIt) {
  auto file = MapRecord();
  auto* record = static_cast<Record*>(file->base());
  Child child(kDieHoldingTheMutex);
  ASSERT_EQ(child.Hear(), "locked");
  EXPECT_EQ(record->written, 42) << "the child's change shows in this process's mapping";
  child.Kill();
  ASSERT_EQ(child.Wait(), Child::kKilled);
  EXPECT_TRUE(record->mutex.Lock()) << "the owner died holding it";
  record->mutex.Unlock();
  EXPECT_FALSE(record->mutex.Lock()) << "once taken over, it is an ordinary mutex again";
  record->mutex.Unlock();
}

// Deletes m1 without a claim, as administration does, holding the queue manager's shared
// mutex, and is killed there: before the epoch move that tells readers of the deletion.
const ChildBody kDieDeletingUnclaimed("die-deleting-unclaimed", [](MQHCONN, Child& self) {
  const std::string home = std::getenv("QMLITE_HOME");
  qmlite::SharedState shared(qmlite::SharedStatePath(home, "QM1"),
                             qmlite::LockDirectory(home, "QM1"),
                             qmlite::ErrorLogDirectory(home, "QM1"), false);
  shared.DeleteUnclaimed([&] {
    sqlite3* db = nullptr;
    sqlite3_open(qmlite::DatabasePath(home, "QM1").c_str(), &db);
    const int rc = sqlite3_exec(db,
                                "BEGIN; DELETE FROM messages WHERE body = CAST('m1' AS BLOB);"
                                " UPDATE queues SET depth = depth - 1 WHERE name = 'Q1'; COMMIT",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    self.Say(rc == SQLITE_OK ? "deleted" : "not deleted");
    self.Hear();  // until killed
  });
  return 0;
});

// A get read m1 ahead with m0; the child then deletes m1 and dies holding the mutex. The
// next locker moves the epoch on, so the get reads again instead of returning m1.
TEST_F(SharedMemoryTest, TheNextLockerMakesGoodWhatAProcessThatDiedHoldingTheMutexLeft) {
  PutCommitted("Q1", {"m0", "m1"});
  MQHCONN h = Connect();
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_SHARED);
  ASSERT_EQ(Get(h, in, MQGMO_SYNCPOINT).body, "m0");
  Child child(kDieDeletingUnclaimed);
  ASSERT_EQ(child.Hear(), "deleted");
  child.Kill();
  ASSERT_EQ(child.Wait(), Child::kKilled);
  Got got = Get(h, in, MQGMO_SYNCPOINT);
  EXPECT_EQ(got.body, "") << "m1, deleted meanwhile, was returned";
  EXPECT_MQ(got.result, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE);
  EXPECT_NE(qmlite::LastErrorLogLine(qmlite::ErrorLogDirectory(home_, "QM1"))
                .find("died holding the mutex"),
            std::string::npos);
  ASSERT_OK(Commit(h));
  Disconnect(h);
  EXPECT_EQ(Depth("Q1"), 0);
}

}  // namespace
}  // namespace qmlite_test
