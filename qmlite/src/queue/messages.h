// The messages of a queue manager in the store: putting one, finding the next one a get
// may take in delivery order (skipping those claimed by open units of work), reading its
// body, and the expiry arithmetic of a message's descriptor. The functions here that
// insert and delete message rows are the only code that moves a queue's stored count.
#pragma once

#include <cmqc.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace qmlite {

// A place in a queue's delivery order: messages are taken by (rank, seq) ascending, rank
// being 9 less the priority a message was queued at.
struct Position {
  std::int64_t rank = -1;
  std::int64_t seq = -1;  // (-1, -1) comes before every message
};

struct NewMessage {
  std::int64_t qid = 0;
  MQMD md{};  // as stored: version 2, BackoutCount 0
  const void* body = nullptr;
  std::size_t length = 0;
  std::int32_t backout_count = 0;
  std::int64_t rank = 0;
  std::int64_t put_ms = 0;
  std::string uow;  // "" for a committed put
};

// Inserts the message: committed, or put in unit of work `uow` (invisible until its
// commit), and counts it in the queue's stored depth. Call inside a WriteTransaction.
void InsertMessage(Database& db, const NewMessage& message);

// A message a get may take. Its body comes with it when it is kept in its row (up to
// kInlineBodyBytes); a larger one stays in the store until it is copied straight into
// the caller's buffer (ReadBody), so a large message is held once and read only when a
// get returns it.
struct Candidate {
  std::int64_t seq = 0;
  Position position;
  MQMD md{};                // as stored, with its backout count
  std::int64_t length = 0;  // of the stored body
  std::int64_t put_ms = 0;
  std::optional<std::string> body;  // the stored body, when it is kept in the row
};

// What a get looks for: the committed messages of queue `qid` after `after`, and of them
// only those with this MsgId and CorrelId when given.
struct Selection {
  std::int64_t qid = 0;
  Position after;
  std::optional<std::string> msg_id;
  std::optional<std::string> correl_id;
};

// Reads candidates in delivery order, leaving out every message that the SQL function
// unclaimed() (registered by the queue manager, queue_manager.h) reports as claimed. The
// rows come from one read of the store, which lasts until Next() returns nothing or End()
// is called; a body read in between (ReadBody) sees the same read.
class MessageScan {
 public:
  MessageScan(Database& db, const Selection& selection);
  std::optional<Candidate> Next();
  void End();

 private:
  Statement st_;
};

// Committed message `seq` as the store holds it now; nullopt when it is gone.
std::optional<Candidate> ReadCandidate(Database& db, std::int64_t seq);

// Copies the first `count` bytes of the body of message `seq`, one kept apart from its
// row (a candidate without a body), into `out`.
void ReadBody(Database& db, std::int64_t seq, void* out, std::int64_t count);

// Each delete takes the messages it removes off their queues' stored depths; call them
// inside a WriteTransaction.
// Deletes message `seq`; true when it was there.
bool DeleteMessage(Database& db, std::int64_t seq);
// Deletes the messages of `seqs` in one statement; returns how many were there.
std::int64_t DeleteMessages(Database& db, const std::vector<std::int64_t>& seqs);
// Deletes the committed messages of queue `qid`, as clearing it does.
void DeleteCommittedMessages(Database& db, std::int64_t qid);

// Raises the backout count of message `seq` from `was` (its count when got), as backing
// out its get does; a count that is no longer `was` has been raised already.
void RaiseBackoutCount(Database& db, std::int64_t seq, std::int32_t was);

// The puts of unit of work `uow`: made visible (commit; the depth counted them already),
// returning how many each queue received as (qid, count), or dropped (back out; taken off
// the depth).
std::vector<std::pair<std::int64_t, std::int64_t>> PublishPuts(Database& db,
                                                               const std::string& uow);
void DropPuts(Database& db, const std::string& uow);
// Units of work that have puts in the store.
std::vector<std::string> UnitsOfWorkWithPuts(Database& db);
// Uncommitted puts on queue `qid`, of all units of work.
std::int64_t UncommittedPuts(Database& db, std::int64_t qid);

// Milliseconds since the epoch, the clock expiry is measured by.
std::int64_t WallClockMs();
// The Expiry a get returns for a message put with `expiry` (tenths of a second, or
// MQEI_UNLIMITED) at `put_ms`: what is left of it at `now_ms`, at least 1; nullopt once
// it has run out.
std::optional<MQLONG> RemainingExpiry(MQLONG expiry, std::int64_t put_ms, std::int64_t now_ms);

}  // namespace qmlite
