// What the connections of one queue manager share in memory, as IBM MQ keeps it in the
// queue manager's memory: a slot per connection with the messages its open unit of work
// has got (its claims) and the queues it has open, and whether the queue manager is
// quiescing. A message claimed by one connection is hidden from every other; the store
// learns of a get only when MQCMIT deletes the message, so a get costs a read of the
// store and a claim here.
//
// The file's life: it is set up (sized, given all its disk space, its header written with
// a new generation) only while no other process has it open (shared_memory.h) and no
// connection of the queue manager is alive (liveness.h): when it is new, emptied, of
// another layout, from before the machine last started, or damaged. Otherwise such a file
// is refused, with the reason, for as long as programs use the queue manager. A set-up
// keeps the slots of the dead connections that pass the checks, so that the sweep backs
// their work out as it would have; the rest of their work (puts) is backed out by the
// sweep of units of work without a slot.
//
// Implementation notes: every change is made under one robust process-shared mutex and
// published by a single store (a record is written before the count that covers it), so
// a process killed at any point leaves each slot readable; the slot of a dead process is
// emptied by whoever sweeps it (units_of_work.h), after the store has been put right. The
// one thing a process that dies holding the mutex can leave undone is the move of the
// arrivals after a deletion without claims: the next locker moves them. A slot's tenure
// counts its owners, so that a connection whose slot was swept (its lock file gone, it was
// taken for dead) learns it at its next use of the slot. Every count read from the file is
// bounded by its layout, so that a damaged file is never read outside the mapping; a
// connection that finds its file gone, set up anew or damaged (CheckFile), or its slot
// swept, has lost its shared state, and from then on every call of it fails with
// MQRC_CONNECTION_BROKEN.
// Each queue has two counters (shared by the queues of one bucket): its arrivals move
// whenever a message may have become available on it (a commit of puts, a back out, a
// dead connection swept) or the queue changed, and its removals whenever a claim goes
// with the message it held (a commit of gets, a get outside syncpoint, a discard), the
// message's number then written to the bucket's ring of removed messages. So a reader
// can tell with one load whether what it last read of a queue may be behind, and a
// claim whether the message it takes went since the read; what a connection's own
// commits remove leaves its read of the queue standing. With the arrivals a wait word of
// the queue's (one for each of a few groups of queues) moves, which wakes the gets
// waiting on that queue.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/shared_memory.h"

namespace qmlite {

enum class ClaimKind : std::int32_t {
  kGot = 1,         // got under syncpoint in the open unit of work
  kTransient = 2,   // held for the length of one call (a get outside syncpoint, a discard)
  kCommitting = 3,  // got, and its deletion is being committed
};

struct ClaimInfo {
  std::int64_t seq;
  std::int64_t qid;
  ClaimKind kind;
  // The message's backout count when it was got: a back out raises only a count that is
  // still this, so a back out that reached the store before its maker died is not
  // repeated by the sweep of its slot.
  std::int32_t backout;
};

// How a handle uses its queue. Every handle on a queue is recorded; IPPROCS and OPPROCS
// count those that get and those that put.
enum HandleMode : std::int32_t {
  kInputShared = 1,
  kInputExclusive = 2,
  kOutput = 4,
  kBrowse = 8,
  kInquire = 16,
  kSet = 32,
};

struct OpenCounts {
  std::int64_t input = 0;   // IPPROCS
  std::int64_t output = 0;  // OPPROCS
};

struct SlotOwner {
  int slot;
  std::string lock_id;
};

// One open handle on a queue and its connection, as DISPLAY QSTATUS TYPE(HANDLE) shows it.
struct HandleInfo {
  SlotOwner owner;
  std::int32_t pid;
  std::int32_t mode;  // HandleMode bits
  bool got;           // the connection holds messages got in its open unit of work
};

// The counters of a queue that a read of it was made under (SharedState::StampOf).
struct QueueStamp {
  std::uint64_t arrivals = 0;
  std::uint64_t removals = 0;
};

struct SharedHeader;
struct SharedSlot;
class SharedState;

// Records which connections' claims a read of the store left out, so that a get can
// tell whether one of them belongs to a process that has died.
struct ClaimFilter {
  const SharedState* shared = nullptr;
  std::vector<int> skipped;  // slots, in the order met
};

class SharedState {
 public:
  static constexpr int kSlots = 256;
  static constexpr int kHandlesPerSlot = 256;

  // Maps the file at `path`, setting it up (see above) when it must be and may be, and
  // writing to the error log in `error_log_dir` why, unless the file was empty;
  // `quiescing` is the queue manager's recorded state, for a set-up. Throws StoreError
  // with MQRC_Q_MGR_NOT_AVAILABLE, saying why, when the file cannot be used as it is and
  // may not be set up anew.
  SharedState(const std::string& path, const std::string& lock_dir,
              const std::string& error_log_dir, bool quiescing);
  ~SharedState();
  SharedState(const SharedState&) = delete;
  SharedState& operator=(const SharedState&) = delete;

  // A free slot for the connection of process `pid` whose lock file is `lock_id`; -1 when
  // all are taken. The slot is this object's own from then on: the calls below that take
  // a slot's index work on it only while it is, and throw once it is not (see Lose).
  int AcquireSlot(const std::string& lock_id, std::int32_t pid);
  // At every call of a connection, before anything else touches the mapping: throws (see
  // Lose) when the file is no longer in its place, whole, with the generation it had when
  // mapped, or has been found damaged.
  void CheckFile();
  // Throws (see Lose) when this object's slot was swept, or when that was seen before.
  void CheckOwnSlot();
  // Whether the connection of this object has lost its shared state.
  bool lost() const { return !lost_.empty(); }
  // The process of the connection in `slot`.
  std::int32_t PidOf(int slot) const;
  // Empties the slot (claims and handles) and frees it, if `owner` still has it.
  void FreeSlot(const SlotOwner& owner);
  // Slots in use or being swept.
  std::vector<SlotOwner> SlotsInUse(int except_slot);
  // Starts the sweep of `owner`'s slot, whose connection is dead: its owner can no longer
  // use it, and its claims stay until FreeSlot. Returns the claims; nullopt when the slot
  // has another owner by now.
  std::optional<std::vector<ClaimInfo>> BeginSweep(const SlotOwner& owner);

  // Whether any connection holds `seq`, and which (`owner`, when given): a hint, read
  // without the mutex, for skipping messages while reading the store.
  bool IsClaimed(std::int64_t seq, int* owner = nullptr) const;
  // kGone: the message was removed since the read; kStale: claimed, but the message may
  // have changed since the read (arrivals moved, or more removals than the ring keeps),
  // to be read again under the claim.
  enum class ClaimResult { kClaimed, kStale, kTaken, kGone, kFull };
  // Claims message `seq` of queue `qid` (whose backout count is `backout`), found by a
  // read made under `read`, for `slot` unless another claim holds it.
  ClaimResult Claim(int slot, std::int64_t seq, std::int64_t qid, std::int32_t backout,
                    ClaimKind kind, const QueueStamp& read);
  // Corrects the backout count recorded with the slot's last claim.
  void SetLastClaimBackout(int slot, std::int32_t backout);
  // Ends the slot's last claim (one held for the length of a call): `removed` when its
  // message was deleted, else the message is available again.
  void EndLastClaim(int slot, bool removed);
  // Claims of kind kGot turn into kCommitting before the deleting commit, and back when it
  // fails; ReleaseClaims then drops them all: `removed` after a commit deleted their
  // messages, else (a back out) the messages are available again.
  void MarkCommitting(int slot, bool committing);
  void ReleaseClaims(int slot, bool removed);
  std::vector<ClaimInfo> ClaimsOf(int slot);
  std::size_t ClaimCount(int slot) const;
  // Messages of the queue got in open units of work (claims of kind kGot), all slots.
  std::int64_t GotOn(std::int64_t qid);

  // Records a handle of `slot` on queue `qid`, unless the sharing rules forbid it: an
  // exclusive input handle excludes every other input handle. Returns the slots holding
  // the conflicting handles (empty when recorded); throws MqiFailure
  // (MQRC_HANDLE_NOT_AVAILABLE) when the slot has no room left.
  std::vector<int> RegisterHandle(int slot, std::int64_t qid, std::int32_t mode);
  void UnregisterHandle(int slot, std::int64_t qid, std::int32_t mode);
  OpenCounts Counts(std::int64_t qid);
  // Every handle open on queue `qid`, slot by slot.
  std::vector<HandleInfo> HandlesOn(std::int64_t qid);

  // For deletions that take no claims (administration): `remove` runs while no other
  // connection can claim, so that it may delete what IsClaimed() reports unclaimed; the
  // caller holds the store's write lock and commits inside `remove`. DeleteIfUnused runs
  // it only when no handle has queue `qid` open and nothing on it is claimed, and says
  // whether it did.
  void DeleteUnclaimed(const std::function<void()>& remove);
  // A handle of `own_slot` with `own_mode` on the queue (the one being closed) does not
  // count as a use.
  bool DeleteIfUnused(std::int64_t qid, const std::function<void()>& remove, int own_slot = -1,
                      std::int32_t own_mode = 0);

  bool quiescing() const;
  void SetQuiescing(bool quiescing);
  // The counters of queue `qid` now, arrivals read first: a read of the store made after
  // this sees every arrival and removal counted.
  QueueStamp StampOf(std::int64_t qid) const;
  // Whether a message may have become available on queue `qid`, or the queue changed,
  // since `read`.
  bool ArrivalsSince(std::int64_t qid, const QueueStamp& read) const;
  // After a commit that may have made messages available or changed anything, on any
  // queue or on queue `qid`: moves their arrivals and wakes the gets that wait on them.
  void NoteChange();
  void NoteChange(std::int64_t qid);

  // A waiting get reads ChangesOn() of its queue before it looks, and, finding nothing,
  // sleeps in WaitForChange() until a change that may have made a message available on
  // that queue (or on one sharing its wait word) or anything a get looks at, such as
  // quiescing, or until `timeout`. It may wake early.
  std::uint32_t ChangesOn(std::int64_t qid) const;
  void WaitForChange(std::int64_t qid, std::uint32_t seen, std::chrono::milliseconds timeout);

  // Group commit, for a commit just written to the log: returns once a sync of the log
  // that began after that write has completed. A commit that finds a completed sync
  // covering it returns at once; any other runs `sync` itself, alongside the syncs of
  // the other writers, which the file system joins into one flush of the disk.
  void SyncCommitted(const std::function<void()>& sync);

 private:
  class HeldMutex;

  SharedHeader& header() const;
  SharedSlot& slot(int index) const;
  // Why the file's content cannot be used as it is, "" when it can.
  std::string Problem(const std::string& boot) const;
  std::string SlotProblem(const SharedSlot& s) const;
  // Writes the header anew, keeping the slots that pass the checks.
  void SetUp(const std::string& boot, bool quiescing);
  // `count`, read from the file, when it is within `limit`; else `limit`, and the damage
  // is noted for CheckFile.
  std::uint32_t Bounded(std::uint32_t count, std::uint32_t limit, const char* what) const;
  // The slot's lock id, "" (and the damage noted) when it is not one qmlite makes.
  std::string LockIdOf(int index, const SharedSlot& s) const;
  WaitWord& WordOf(std::int64_t qid) const;
  // Wake the gets waiting on queue `qid`, or on any queue; call without the mutex held.
  void Wake(std::int64_t qid);
  void WakeAll();
  // Slot `index`, which must be this object's own and still be it; else Lose.
  SharedSlot& Own(int index);
  // The first time: remembers `why` and throws StoreError with MQRC_CONNECTION_BROKEN,
  // which the call reports and logs; after that, MqiFailure with the same reason.
  [[noreturn]] void Lose(const std::string& why);
  // Calls f(index, slot) for every slot in use.
  template <typename F>
  void EachSlotInUse(F&& f) const;
  // Under the mutex.
  OpenCounts CountsHeld(std::int64_t qid) const;
  // A handle of `own_slot` with `own_mode` (one, the handle being closed) is not counted.
  bool AnyHandleOn(std::int64_t qid, int own_slot, std::int32_t own_mode) const;
  bool AnyClaimOn(std::int64_t qid) const;
  // Under the mutex, before the count that covers the claim is lowered: the claim on
  // message `seq` of queue `qid` goes, with its message removed, or (`removed` false)
  // leaving it available again, whose wake-up the caller owes once unlocked.
  void NoteClaimGone(std::int64_t seq, std::int64_t qid, bool removed);
  void MoveAllArrivals();

  std::unique_ptr<SharedFile> file_;
  std::string lock_dir_;
  std::string error_log_dir_;
  std::uint64_t generation_ = 0;
  int own_slot_ = -1;
  std::uint64_t own_tenure_ = 0;
  std::string lost_;
  mutable std::string damage_;
};

}  // namespace qmlite
