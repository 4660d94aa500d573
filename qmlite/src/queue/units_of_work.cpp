// Commit, back out, and the sweep of dead connections' units of work.
#include "queue/units_of_work.h"

#include <set>

#include "queue/messages.h"
#include "shared/liveness.h"

namespace qmlite {
namespace {

// A dead connection's temporary dynamic queues go with it, as with its MQDISC.
void DeleteQueuesOf(Database& db, const std::string& owner) {
  for (std::int64_t qid : QueuesOwnedBy(db, owner)) DeleteQueueRow(db, qid);
}

}  // namespace

void CommitUnitOfWork(Database& db, SharedState& shared, UnitOfWork& uow) {
  const std::vector<ClaimInfo> claims = shared.ClaimsOf(uow.slot);
  if (claims.empty() && uow.puts == 0) return;
  db.SetDurable(uow.persistent);
  std::vector<std::pair<std::int64_t, std::int64_t>> published;  // (qid, count)
  {
    WriteTransaction tx(db);
    std::vector<std::int64_t> got;
    for (const ClaimInfo& c : claims) {
      if (c.kind == ClaimKind::kGot) got.push_back(c.seq);
    }
    // The store is the last word on what was got: a message no longer there was taken and
    // committed by a program that could not see this one's claim (the shared file was
    // lost and set up anew), so this unit of work must not commit it a second time.
    const std::int64_t deleted = DeleteMessages(db, got);
    if (deleted != static_cast<std::int64_t>(got.size())) {
      throw StoreError(std::to_string(static_cast<std::int64_t>(got.size()) - deleted) +
                           " of the messages got in this unit of work were committed by "
                           "another program meanwhile",
                       SQLITE_ABORT, MQRC_BACKED_OUT);
    }
    if (uow.puts > 0) published = PublishPuts(db, uow.id);
    // From here until the commit is done, the gets count as gone for CURDEPTH (its readers
    // hold the write lock, so they see either before or after) yet stay hidden from gets.
    shared.MarkCommitting(uow.slot, true);
    try {
      tx.Commit();
    } catch (...) {
      shared.MarkCommitting(uow.slot, false);
      throw;
    }
  }
  shared.ReleaseClaims(uow.slot, true);
  for (const auto& [qid, count] : published) shared.NoteChange(qid);
  uow.puts = 0;
  uow.persistent = false;
}

void BackOutUnitOfWork(Database& db, SharedState& shared, UnitOfWork& uow) {
  const std::vector<ClaimInfo> claims = shared.ClaimsOf(uow.slot);
  if (claims.empty() && uow.puts == 0) return;
  // The raised backout counts must survive a crash, as IBM MQ keeps them.
  db.SetDurable(true);
  WriteTransaction tx(db);
  for (const ClaimInfo& c : claims) {
    if (c.kind == ClaimKind::kGot) RaiseBackoutCount(db, c.seq, c.backout);
  }
  if (uow.puts > 0) DropPuts(db, uow.id);
  tx.Commit();
  shared.ReleaseClaims(uow.slot, false);
  uow.puts = 0;
  uow.persistent = false;
}

int SweepDeadConnections(Database& db, SharedState& shared, const std::string& lock_dir,
                         int own_slot) {
  int swept = 0;
  for (const SlotOwner& owner : shared.SlotsInUse(own_slot)) {
    // Held until the sweep of this owner is done, so that one sweeper at a time does it.
    std::optional<FileDescriptor> lock = TakeOverIfGone(lock_dir, owner.lock_id);
    if (!lock) continue;
    std::optional<std::vector<ClaimInfo>> claims = shared.BeginSweep(owner);
    if (!claims) continue;  // swept and taken by a new connection meanwhile
    db.SetDurable(true);
    WriteTransaction tx(db);
    std::set<std::int64_t> raised;
    for (const ClaimInfo& c : *claims) {
      // A transient claim was no get under syncpoint: its message goes back as it was.
      if (c.kind != ClaimKind::kTransient && raised.insert(c.seq).second) {
        RaiseBackoutCount(db, c.seq, c.backout);
      }
    }
    DropPuts(db, owner.lock_id);
    DeleteQueuesOf(db, owner.lock_id);
    tx.Commit();
    shared.FreeSlot(owner);
    RemoveLockFile(lock_dir, owner.lock_id);
    ++swept;
  }
  // Puts and temporary queues of connections that have no slot: their shared state was
  // lost with a restart.
  std::set<std::string> with_slot;
  for (const SlotOwner& owner : shared.SlotsInUse(-1)) with_slot.insert(owner.lock_id);
  std::set<std::string> slotless;
  for (const std::string& uow : UnitsOfWorkWithPuts(db)) slotless.insert(uow);
  for (const std::string& owner : QueueOwners(db)) slotless.insert(owner);
  for (const std::string& uow : slotless) {
    if (with_slot.count(uow)) continue;
    std::optional<FileDescriptor> lock = TakeOverIfGone(lock_dir, uow);
    if (!lock) continue;
    db.SetDurable(true);
    WriteTransaction tx(db);
    DropPuts(db, uow);
    DeleteQueuesOf(db, uow);
    tx.Commit();
    RemoveLockFile(lock_dir, uow);
    ++swept;
  }
  return swept;
}

}  // namespace qmlite
