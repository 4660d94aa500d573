// Queue-manager operations on the store shared by the MQI and the admin interface:
// queue and process rows, inserting messages, and ending units of work (commit, back
// out, and backing out the work of connections whose process has died).
#pragma once

#include <cmqc.h>

#include <cstdint>
#include <optional>
#include <string>

#include "admin.h"
#include "store.h"

namespace qmlite {

// Message states in the store.
constexpr int kAvailable = 0;
constexpr int kGotInUow = 1;
constexpr int kPutInUow = 2;

struct QueueRow {
  std::int64_t id = 0;
  std::string name;
  QueueAttributes attrs;
  std::int32_t trigmpri = 0;
  std::int64_t depth = 0;  // available plus uncommitted puts
};

std::optional<QueueRow> LoadQueue(Database& db, const std::string& name);
std::optional<QueueRow> LoadQueue(Database& db, std::int64_t id);
std::optional<ProcessAttributes> LoadProcess(Database& db, const std::string& name);

// Inserts one message (state kAvailable with uow "", or kPutInUow with the owner's id)
// and counts it in the queue's depth. Call inside a WriteTransaction.
void InsertMessage(Database& db, std::int64_t qid, const MQMD& md, const std::string& body,
                   std::int32_t backout_count, int state, const std::string& uow);

// Call inside a WriteTransaction.
void CommitUnitOfWork(Database& db, const std::string& uow);
void BackOutUnitOfWork(Database& db, const std::string& uow);

// Backs out the unit of work of every connection whose liveness lock in `lock_dir` is
// free (its process has ended), and removes stale lock files. A live connection's work
// is never touched. Returns the number of units of work backed out.
int SweepDeadConnections(Database& db, const std::string& lock_dir, const std::string& own_id);

// Holds an exclusive flock on a fresh lock file in `lock_dir` for as long as the
// connection lives; the OS drops it when the process dies.
class LivenessLock {
 public:
  explicit LivenessLock(const std::string& lock_dir);
  ~LivenessLock();
  LivenessLock(const LivenessLock&) = delete;
  LivenessLock& operator=(const LivenessLock&) = delete;
  const std::string& id() const { return id_; }

 private:
  std::string path_;
  std::string id_;
  int fd_ = -1;
};

// True when any connection's liveness lock in `lock_dir` is held.
bool AnyConnectionAlive(const std::string& lock_dir);

std::string RandomHex(int bytes);

}  // namespace qmlite
