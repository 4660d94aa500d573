// Units of work: what a connection has got (claims in the shared state) and put (rows of
// its own in the store) since its last syncpoint, how MQCMIT and MQBACK end them, and how
// the unit of work of a connection whose process died is backed out by whoever finds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "queue/triggers.h"
#include "shared/shared_state.h"
#include "store/store.h"

namespace qmlite {

struct UnitOfWork {
  int slot = -1;            // the connection's slot, which holds its claims
  std::string id;           // its lock id, which marks its puts in the store
  std::int64_t puts = 0;    // messages put under syncpoint
  bool persistent = false;  // it holds a persistent message: the commit waits for the disk
  // Trigger messages its puts caused, put on their initiation queues when it ends.
  std::vector<TriggerMessage> triggers;

  std::int64_t Size(const SharedState& shared) const {
    return puts + static_cast<std::int64_t>(shared.ClaimCount(slot));
  }
};

// Deletes the messages got and makes the messages put visible, in one transaction that
// waits for the disk only when the unit of work holds a persistent message: as with IBM
// MQ, non-persistent messages need no log force, and a commit lost in a crash brings its
// gets back, never loses a message. Throws StoreError, leaving the unit of work open,
// when the store refuses, and when a message got is no longer in the store: what the
// store holds, not the shared file, decides that a message is committed once.
void CommitUnitOfWork(Database& db, SharedState& shared, UnitOfWork& uow);

// Returns the messages got to the queue with their backout counts raised and drops the
// messages put.
void BackOutUnitOfWork(Database& db, SharedState& shared, UnitOfWork& uow);

// Backs out the unit of work of every connection whose process has ended (its lock is
// free, or its lock file gone), frees its slot and removes its lock file; the work of a
// connection whose lock is held is never touched. Returns the number of connections swept.
int SweepDeadConnections(Database& db, SharedState& shared, const std::string& lock_dir,
                         int own_slot);

}  // namespace qmlite
