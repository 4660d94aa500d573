// The memory connections share, across processes: what one process writes in the shared
// file another sees, and a process that dies holding the shared mutex leaves it to the
// next locker, told that its owner died, rather than locked for ever.
#include "shared/shared_memory.h"

#include <cstdlib>

#include "child_process.h"
#include "qmlite_fixture.h"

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
  return std::make_unique<qmlite::SharedFile>(path, 4096, 4096, [](void* base) {
    auto* record = static_cast<Record*>(base);
    if (record->ready == kReady) return;
    qmlite::ProcessMutex::Initialize(&record->mutex);
    record->ready = kReady;
  });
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

}  // namespace
}  // namespace qmlite_test
