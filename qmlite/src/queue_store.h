// Queue-manager operations on the store shared by the MQI and the admin interface:
// queue and process rows, inserting messages, and ending units of work (commit, back
// out, and backing out the work of connections whose process has died).
#pragma once

#include <cmqc.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "admin.h"
#include "store.h"

namespace qmlite {

// Message states in the store.
constexpr int kAvailable = 0;
constexpr int kGotInUow = 1;
constexpr int kPutInUow = 2;

// SQL condition on `messages`: the message is not reserved by any unit of work. Every
// query for available messages but a unit of work's own must add it.
#define QMLITE_UNRESERVED "NOT EXISTS (SELECT 1 FROM reservations r WHERE r.seq=messages.seq)"

struct QueueRow {
  std::int64_t id = 0;
  std::string name;
  QueueAttributes attrs;
  std::int32_t trigmpri = 0;
  std::int64_t depth = 0;  // available plus uncommitted puts
};

// A message a get may take. Its body is loaded only when it was small enough to come
// with the row or had to be converted; otherwise it stays in the store until it is
// copied straight into the caller's buffer, so a large message is held once.
struct Candidate {
  std::int64_t seq = 0;
  MQMD md{};
  std::int64_t length = 0;          // of the stored body
  std::optional<std::string> body;  // the stored body, once loaded
};

// The descriptor stored in column `md_column` of the current row, with the backout
// count of `backout_column` (the count is kept apart, as backing out raises it).
MQMD ReadDescriptor(Statement& st, int md_column, int backout_column);

std::optional<QueueRow> LoadQueue(Database& db, const std::string& name);
std::optional<QueueRow> LoadQueue(Database& db, std::int64_t id);
std::optional<ProcessAttributes> LoadProcess(Database& db, const std::string& name);

// Inserts one message (state kAvailable with uow "", or kPutInUow with the owner's id)
// and counts it in the queue's depth. Call inside a WriteTransaction.
void InsertMessage(Database& db, std::int64_t qid, const MQMD& md, const std::string& body,
                   std::int32_t backout_count, int state, const std::string& uow);

// Copies `count` bytes of message `seq`'s stored body into `out`.
void ReadStoredBody(Database& db, std::int64_t seq, void* out, std::int64_t count);

// Reserves for `uow` the oldest available messages of queue `qid`: at most `max_count`,
// and no more once `max_bytes` of bodies are reached (but always the first). Bodies up
// to `inline_body_limit` bytes come loaded. Returns them in queue order. Call inside a
// WriteTransaction. A reserved message stays available and counted in the depth.
std::vector<Candidate> ReserveMessages(Database& db, std::int64_t qid, const std::string& uow,
                                       int max_count, std::int64_t max_bytes,
                                       std::int64_t inline_body_limit);

// A reserved message that a get handed out, with the backout count it had then. A
// backout raises the count, so a record left over from before one never matches the
// message again, even once it is reserved anew.
struct HandedOutRecord {
  std::int64_t seq;
  std::int64_t backout;
  std::int64_t qid;
};

// Turns `uow`'s reservation of a handed-out message into a get held by `uow`: the
// message leaves the queue's depth. Call inside a WriteTransaction.
void MarkGot(Database& db, const std::string& uow, const HandedOutRecord& got);
// The same at commit: the message is deleted, and true returned; the caller lowers the
// depth (LowerDepth), once per queue for a whole commit.
bool DeleteGot(Database& db, const std::string& uow, const HandedOutRecord& got);
void LowerDepth(Database& db, std::int64_t qid, std::int64_t count);

// Makes reserved messages available again, untouched: one, or all of `uow`'s.
// Call inside a WriteTransaction.
void ReleaseReserved(Database& db, const std::string& uow, std::int64_t seq);
void ReleaseAllReserved(Database& db, const std::string& uow);

// Call inside a WriteTransaction. Reserved messages are not part of either.
void CommitUnitOfWork(Database& db, const std::string& uow);
void BackOutUnitOfWork(Database& db, const std::string& uow);

// Backs out the unit of work of every connection whose liveness lock in `lock_dir` is
// free (its process has ended), and removes stale lock files. A live connection's work
// is never touched. Reserved messages that the dead connection had handed out (as its
// lock file records) count as got; the others return untouched. Returns the number of
// units of work backed out.
int SweepDeadConnections(Database& db, const std::string& lock_dir, const std::string& own_id);

// Holds an exclusive flock on a fresh lock file in `lock_dir` for as long as the
// connection lives; the OS drops it when the process dies. The file also records which
// reserved messages the connection has handed out in its open unit of work, so that a
// sweep after its death raises the backout count of exactly those: a store into a shared
// mapping of the file per get, which outlives the process.
class LivenessLock {
 public:
  explicit LivenessLock(const std::string& lock_dir);
  ~LivenessLock();
  LivenessLock(const LivenessLock&) = delete;
  LivenessLock& operator=(const LivenessLock&) = delete;
  const std::string& id() const { return id_; }

  void RecordHandedOut(const HandedOutRecord& got);  // throws StoreError
  void ForgetHandedOut();  // once the unit of work has ended in the store

 private:
  std::string path_;
  std::string id_;
  int fd_ = -1;
  HandedOutRecord* records_ = nullptr;  // the mapped file
  std::int64_t capacity_ = 0;
  std::int64_t recorded_ = 0;
};

// True when any connection's liveness lock in `lock_dir` is held.
bool AnyConnectionAlive(const std::string& lock_dir);

std::string RandomHex(int bytes);

}  // namespace qmlite
