// One open queue manager, for an MQI connection or an administration session: its store,
// its shared state and its error log, and the one place where its queues change: puts,
// the ends of units of work, opens and closes of handles and changes of attributes all go
// through here, and so do the counts that IBM MQ reports for a queue (CURDEPTH, IPPROCS,
// OPPROCS, UNCOM) and the trigger messages these events cause (triggers.h).
#pragma once

#include <cmqc.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/attributes.h"
#include "queue/messages.h"
#include "queue/objects.h"
#include "queue/triggers.h"
#include "queue/units_of_work.h"
#include "shared/shared_state.h"
#include "store/space_reserve.h"
#include "store/store.h"

namespace qmlite {

struct PutRequest {
  std::int64_t qid = 0;
  // The message as it is to be stored, but for Priority and Persistence, which may still
  // ask for the queue's defaults, and CodedCharSetId, which may still say MQCCSI_Q_MGR.
  MQMD md{};
  const void* body = nullptr;
  std::size_t length = 0;
  std::int32_t backout_count = 0;
};

struct QueueStatus {
  std::int64_t curdepth = 0;
  OpenCounts open;
  std::int64_t uncommitted = 0;  // puts and gets of open units of work
};

class QueueManager {
 public:
  // Opens queue manager `name` of `home`, which must exist. Throws StoreError, also when
  // the home or one of the queue manager's folders is not safe (home.h).
  QueueManager(const std::string& home, const std::string& name);
  ~QueueManager();
  QueueManager(const QueueManager&) = delete;
  QueueManager& operator=(const QueueManager&) = delete;

  const std::string& home() const { return home_; }
  const std::string& name() const { return name_; }
  const std::string& lock_dir() const { return lock_dir_; }
  const std::string& error_log_dir() const { return error_log_dir_; }
  Database& db() { return *db_; }
  SharedState& shared() { return *shared_; }
  // The slots whose claims reads of the store have left out since it was last cleared.
  std::vector<int>& skipped_slots() { return filter_.skipped; }
  // Whether `qmlite stop` ended it (until `qmlite start`).
  bool Stopped();
  void SetStopped(bool stopped);

  // Puts one message on queue request.qid: committed, or inside `uow` when given.
  // Returns MQRC_NONE or the warning MQRC_PRIORITY_EXCEEDS_MAXIMUM; throws MqiFailure
  // for a refusal (queue deleted, put inhibited, message too long, queue full, unit of
  // work full) and StoreError.
  MQLONG Put(const PutRequest& request, UnitOfWork* uow);
  // Both end the unit of work, then put the trigger messages its puts caused: all of
  // them after a commit, those of FIRST and DEPTH after a back out.
  void Commit(UnitOfWork& uow);
  void BackOut(UnitOfWork& uow);
  // A handle of mode `mode` on queue `qid` was just recorded: the first one open for
  // input on an initiation queue triggers the queues it serves that meet the conditions.
  void HandleOpened(std::int64_t qid, const std::string& name, std::int32_t mode);
  // A handle of `slot` with mode `mode` on queue `qid` was closed.
  void HandleClosed(int slot, std::int64_t qid, std::int32_t mode);
  // Changes queue `qid`'s attributes by `change` in one write transaction, refusing
  // (MqiFailure MQRC_Q_DELETED) when the queue is gone; `change` may throw to refuse.
  // Triggering switched on or its criteria changed, or gets (or, on an initiation queue,
  // puts) allowed again, trigger the queues that meet the conditions.
  void ChangeQueue(std::int64_t qid, const std::function<void(QueueAttributes&)>& change);
  // MQOPEN of model queue `model`: creates the dynamic queue its DEFTYPE says, named by
  // `dynamic_name` (a name, or a prefix ending in '*' that a unique string replaces), and
  // returns it; a temporary one belongs to connection `owner` (its lock id). Throws
  // MqiFailure: MQRC_DYNAMIC_Q_NAME_ERROR for a name that is not valid,
  // MQRC_OBJECT_ALREADY_EXISTS for a queue of that name, MQRC_UNKNOWN_OBJECT_NAME when
  // the model is gone.
  QueueRow CreateDynamicQueue(const std::string& model, const std::string& dynamic_name,
                              const std::string& owner);
  // Deletes temporary dynamic queue `qid` with its messages, whoever else has it open:
  // its creating handle closes it, or its connection ends.
  void DeleteTemporaryQueue(std::int64_t qid);
  // MQCO_DELETE (MQCO_DELETE_PURGE with `purge`) of dynamic queue `qid` by a handle of
  // `slot` with mode `mode`: deletes it unless messages are on it (committed ones are
  // taken with `purge`), a unit of work has some, or another handle has it open; then
  // false, which MQCLOSE gives as MQRC_Q_NOT_EMPTY.
  bool DeleteDynamicQueueIfUnused(std::int64_t qid, bool purge, int slot, std::int32_t mode);
  // Writes the FIRST trigger messages that TRIGINT held back and that have fallen due;
  // looks at most every few tenths of a second. Waiting gets call it.
  void WriteDueTriggers();

  // Deletes an expired message of queue `qid`, found by a get of `slot` (or, with slot
  // -1, by administration), unless a claim holds it.
  void DiscardExpired(int slot, std::int64_t qid, const Candidate& message);

  // IBM MQ's counts: CURDEPTH counts committed messages and uncommitted puts, less the
  // messages got in open units of work.
  std::int64_t CurrentDepth(std::int64_t qid);
  QueueStatus Status(std::int64_t qid);

  int SweepDeadConnections(int own_slot);

  // Runs `write`, one that makes room on the disk (a commit, a back out, a sweep, a get
  // outside syncpoint); when it fails for a full disk, gives the store's reserve up
  // (space_reserve.h), saying so in the error log, and runs it once more.
  template <typename Write>
  auto MakingRoom(Write&& write) -> decltype(write()) {
    try {
      return write();
    } catch (const StoreError& error) {
      if ((error.code() & 0xFF) != SQLITE_FULL || !GiveUpReserve(error)) throw;
    }
    return write();
  }

 private:
  std::string home_;
  std::string name_;
  std::string lock_dir_;
  std::string error_log_dir_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<SharedState> shared_;
  ClaimFilter filter_;
  std::chrono::steady_clock::time_point next_due_check_{};
  SpaceReserve reserve_;
  bool reserve_kept_ = false;
  std::chrono::steady_clock::time_point next_reserve_try_{};

  bool GiveUpReserve(const StoreError& error);
  // Makes the reserve again when it was given up and the disk has room, trying at most
  // once a second.
  void KeepReserve();

  // Writes the trigger messages `decide` returns, in one write transaction of its own;
  // a failure is written to the error log, never thrown: the event that caused them has
  // happened already.
  void WriteTriggers(const std::function<std::vector<TriggerMessage>()>& decide);
};

}  // namespace qmlite
