// An open queue manager and the operations that change its queues.
#include "queue/queue_manager.h"

#include <atomic>
#include <cstdio>

#include "base/errors.h"
#include "platform/error_log.h"
#include "platform/home.h"

namespace qmlite {
namespace {

// unclaimed(seq) in SQL: true unless an open unit of work (or a get in progress) holds
// the message. Not deterministic: claims come and go while a statement runs.
void Unclaimed(sqlite3_context* context, int, sqlite3_value** args) {
  auto* filter = static_cast<ClaimFilter*>(sqlite3_user_data(context));
  int owner = -1;
  const bool claimed = filter->shared->IsClaimed(sqlite3_value_int64(args[0]), &owner);
  if (claimed && (filter->skipped.empty() || filter->skipped.back() != owner)) {
    filter->skipped.push_back(owner);
  }
  sqlite3_result_int(context, claimed ? 0 : 1);
}

constexpr const char* kStateKey = "state";
constexpr const char* kStopped = "stopped";

constexpr auto kDueCheckInterval = std::chrono::milliseconds(200);

// Whether a change of attributes from `before` to `after` may have made the trigger
// conditions hold without a put: triggering switched on, its criteria changed while it
// is on, or gets allowed again.
bool ConditionsMayNowHold(const QueueAttributes& before, const QueueAttributes& after) {
  if (!TriggeringOn(after)) return false;
  return !TriggeringOn(before) || before.trigtype != after.trigtype ||
         before.trigmpri != after.trigmpri || before.trigdpth != after.trigdpth ||
         (before.inhibit_get == MQQA_GET_INHIBITED && after.inhibit_get != MQQA_GET_INHIBITED);
}

bool ForInput(std::int32_t mode) { return (mode & (kInputShared | kInputExclusive)) != 0; }

// Trigger messages that the conditions, as they hold now, call for on every queue that
// initiation queue `initq` serves.
void DecideForServed(Database& db, SharedState& shared, const std::string& initq,
                     std::vector<TriggerMessage>& out) {
  for (const QueueRow& served : QueuesServedBy(db, initq)) {
    if (!TriggeringOn(served.attrs)) continue;
    if (auto m = DecideTrigger(db, shared, served, {TriggerCause::kConditionsMet})) {
      out.push_back(std::move(*m));
    }
  }
}

}  // namespace

QueueManager::QueueManager(const std::string& home, const std::string& name)
    : home_(home),
      name_(name),
      lock_dir_(LockDirectory(home, name)),
      error_log_dir_(ErrorLogDirectory(home, name)),
      reserve_(ReservePath(home, name)) {
  const std::string problem = QueueManagerFolderProblem(home, name);
  if (!problem.empty()) throw StoreError(problem, SQLITE_CANTOPEN);
  db_ = std::make_unique<Database>(DatabasePath(home, name), false);
  shared_ = std::make_unique<SharedState>(SharedStatePath(home, name), lock_dir_, error_log_dir_,
                                          Stopped());
  filter_.shared = shared_.get();
  db_->SetCommitSync([this] { shared_->SyncCommitted([this] { db_->SyncLog(); }); });
  if (sqlite3_create_function_v2(db_->handle(), "unclaimed", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                 &filter_, &Unclaimed, nullptr, nullptr, nullptr) != SQLITE_OK) {
    db_->Fail("cannot register unclaimed()");
  }
  reserve_kept_ = reserve_.Keep();
}

QueueManager::~QueueManager() = default;

bool QueueManager::GiveUpReserve(const StoreError& error) {
  if (!reserve_.Release()) return false;
  reserve_kept_ = false;
  // The log the failed write could not grow is copied back first, into the room given up
  // (the file grows by what the log holds), so that the write starts the log again.
  db_->CopyLogBack();
  WriteErrorLog(error_log_dir_, std::string("the disk is full (") + error.what() +
                                    "): the reserve '" + reserve_.path() +
                                    "' was given up, so that the queue can be drained");
  return true;
}

void QueueManager::KeepReserve() {
  const auto now = std::chrono::steady_clock::now();
  if (reserve_kept_ || now < next_reserve_try_) return;
  next_reserve_try_ = now + std::chrono::seconds(1);
  reserve_kept_ = reserve_.Keep();
}

bool QueueManager::Stopped() { return db_->Meta(kStateKey) == std::string(kStopped); }

void QueueManager::SetStopped(bool stopped) {
  db_->SetDurable(true);
  WriteTransaction tx(*db_);
  db_->SetMeta(kStateKey, stopped ? kStopped : "running");
  tx.Commit();
  shared_->SetQuiescing(stopped);
}

MQLONG QueueManager::Put(const PutRequest& r, UnitOfWork* uow) {
  MQMD md = r.md;
  if (md.Priority < MQPRI_PRIORITY_AS_Q_DEF) throw MqiFailure{MQRC_PRIORITY_ERROR};
  if (md.Persistence != MQPER_NOT_PERSISTENT && md.Persistence != MQPER_PERSISTENT &&
      md.Persistence != MQPER_PERSISTENCE_AS_Q_DEF) {
    throw MqiFailure{MQRC_PERSISTENCE_ERROR};
  }
  // Expiry must be positive or unlimited; 0 is refused too.
  if (md.Expiry != MQEI_UNLIMITED && md.Expiry <= 0) throw MqiFailure{MQRC_EXPIRY_ERROR};
  if (r.length > static_cast<std::size_t>(kQueueManagerMaxMsgLength)) {
    throw MqiFailure{MQRC_MSG_TOO_BIG_FOR_Q_MGR};
  }
  if (uow && uow->Size(*shared_) >= kMaxUncommittedMessages) {
    throw MqiFailure{MQRC_SYNCPOINT_LIMIT_REACHED};
  }
  WriteTransaction tx(*db_);
  const std::optional<QueueRow> queue = LoadQueue(*db_, r.qid);
  if (!queue) throw MqiFailure{MQRC_Q_DELETED};
  const QueueAttributes& a = queue->attrs;
  // Marks of a unit of work are written without waiting for the disk: MQCMIT's durable
  // commit hardens them, and a crash before it must back them out anyway. Outside a unit
  // of work, as for commits, only a persistent message waits for the disk: IBM MQ forces
  // no log for the others. (The commit sync makes this a choice made at the commit.)
  const bool persistent =
      md.Persistence == MQPER_PERSISTENT ||
      (md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF && a.defpsist == MQPER_PERSISTENT);
  db_->SetDurable(uow == nullptr && persistent);
  if (md.CodedCharSetId == MQCCSI_Q_MGR) md.CodedCharSetId = LoadQueueManager(*db_).ccsid;
  if (a.inhibit_put == MQQA_PUT_INHIBITED) throw MqiFailure{MQRC_PUT_INHIBITED};
  // A temporary dynamic queue does not outlive its creator: no persistent messages.
  if (persistent && a.deftype == MQQDT_TEMPORARY_DYNAMIC) {
    throw MqiFailure{MQRC_PERSISTENT_NOT_ALLOWED};
  }
  if (r.length > static_cast<std::size_t>(a.maxmsgl)) throw MqiFailure{MQRC_MSG_TOO_BIG_FOR_Q};
  // CURDEPTH as IBM MQ counts it decides whether the queue is full: an uncommitted put
  // takes a place and an uncommitted get frees one. (That the comparison is made on this
  // count is derived from IBM's technote, not stated by IBM: expected.)
  if (queue->depth - shared_->GotOn(r.qid) >= a.maxdepth) throw MqiFailure{MQRC_Q_FULL};
  MQLONG reason = MQRC_NONE;
  if (md.Priority == MQPRI_PRIORITY_AS_Q_DEF) {
    md.Priority = a.defprty;
  } else if (md.Priority > kMaxPriority) {
    md.Priority = kMaxPriority;
    reason = MQRC_PRIORITY_EXCEEDS_MAXIMUM;
  }
  if (md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF) md.Persistence = a.defpsist;
  NewMessage message;
  message.qid = r.qid;
  message.md = md;
  message.body = r.body;
  message.length = r.length;
  message.backout_count = r.backout_count;
  message.rank = RankFor(a, md.Priority);
  message.put_ms = WallClockMs();
  if (uow) message.uow = uow->id;
  InsertMessage(*db_, message);
  std::optional<TriggerMessage> trigger;
  if (TriggeringOn(a)) {
    trigger = DecideTrigger(*db_, *shared_, *queue, {TriggerCause::kPut, message.rank});
    // Outside a unit of work the trigger message is there as soon as the message is.
    if (trigger && !uow) WriteTrigger(*db_, *shared_, name_, error_log_dir_, *trigger);
  }
  tx.Commit();
  if (trigger) {
    shared_->NoteChange();  // its initiation queue changed too
  } else if (!uow) {
    shared_->NoteChange(r.qid);
  }
  if (uow) {
    ++uow->puts;
    if (md.Persistence == MQPER_PERSISTENT) uow->persistent = true;
    if (trigger) uow->triggers.push_back(*trigger);
  }
  return reason;
}

void QueueManager::Commit(UnitOfWork& uow) {
  MakingRoom([&] { CommitUnitOfWork(*db_, *shared_, uow); });
  KeepReserve();
  std::vector<TriggerMessage> pending = std::move(uow.triggers);
  uow.triggers.clear();
  if (!pending.empty()) WriteTriggers([&] { return pending; });
}

void QueueManager::BackOut(UnitOfWork& uow) {
  MakingRoom([&] { BackOutUnitOfWork(*db_, *shared_, uow); });
  // FIRST and DEPTH trigger messages are delivered although their put was backed out:
  // another unit of work may have put to the queue meanwhile and caused none.
  std::vector<TriggerMessage> pending;
  for (TriggerMessage& m : uow.triggers) {
    if (m.trigtype != MQTT_EVERY) pending.push_back(std::move(m));
  }
  uow.triggers.clear();
  if (!pending.empty()) WriteTriggers([&] { return pending; });
}

void QueueManager::HandleOpened(std::int64_t qid, const std::string& name, std::int32_t mode) {
  if (!ForInput(mode) || shared_->Counts(qid).input != 1) return;
  // A read first: most queues opened for input are no initiation queue.
  bool serves = false;
  try {
    for (const QueueRow& served : QueuesServedBy(*db_, name)) serves |= TriggeringOn(served.attrs);
  } catch (const StoreError& e) {
    WriteErrorLog(error_log_dir_, "cannot read the queues that '" + name + "' serves: " + e.what());
  }
  if (!serves) return;
  WriteTriggers([&] {
    std::vector<TriggerMessage> out;
    DecideForServed(*db_, *shared_, name, out);
    return out;
  });
}

void QueueManager::HandleClosed(int slot, std::int64_t qid, std::int32_t mode) {
  shared_->UnregisterHandle(slot, qid, mode);
  if (!ForInput(mode) || shared_->Counts(qid).input > 0) return;
  try {
    const std::optional<QueueRow> queue = LoadQueue(*db_, qid);
    if (!queue || !TriggeringOn(queue->attrs) || queue->attrs.trigtype == MQTT_EVERY) return;
  } catch (const StoreError& e) {
    WriteErrorLog(error_log_dir_,
                  std::string("cannot read a closed queue's triggering: ") + e.what());
    return;
  }
  WriteTriggers([&] {
    std::vector<TriggerMessage> out;
    if (const std::optional<QueueRow> queue = LoadQueue(*db_, qid)) {
      if (auto m = DecideTrigger(*db_, *shared_, *queue, {TriggerCause::kLastInputClosed})) {
        out.push_back(std::move(*m));
      }
    }
    return out;
  });
}

namespace {

// The name IBM MQ's rules make of DynamicQName: a full name as given, or the characters
// before a final '*' (in the first 33 places, nothing but blanks after it) followed by
// 16 characters that make it unique; nullopt when the name breaks those rules.
std::optional<std::string> DynamicNameStem(const std::string& given, bool* generated) {
  const std::size_t star = given.find('*');
  *generated = star != std::string::npos;
  const std::string stem = *generated ? given.substr(0, star) : given;
  if (*generated && (star != given.size() - 1 || star >= 33)) return std::nullopt;
  if (!*generated && !IsValidObjectName(stem)) return std::nullopt;
  if (*generated && !stem.empty() && !IsValidObjectName(stem)) return std::nullopt;
  return stem;
}

// 16 upper-case hexadecimal characters from the time and a count, as IBM MQ's generated
// names look.
std::string UniqueSuffix() {
  static std::atomic<std::uint32_t> count{0};
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(micros / 1000000),
                static_cast<unsigned>((micros % 1000000) * 4096 + (count.fetch_add(1) & 0xFFF)));
  return text;
}

}  // namespace

QueueRow QueueManager::CreateDynamicQueue(const std::string& model, const std::string& dynamic_name,
                                          const std::string& owner) {
  bool generated = false;
  const std::optional<std::string> stem = DynamicNameStem(dynamic_name, &generated);
  if (!stem) throw MqiFailure{MQRC_DYNAMIC_Q_NAME_ERROR};
  db_->SetDurable(true);
  WriteTransaction tx(*db_);
  std::optional<QueueAttributes> attrs = LoadModel(*db_, model);
  if (!attrs) throw MqiFailure{MQRC_UNKNOWN_OBJECT_NAME};
  const bool temporary = attrs->deftype == MQQDT_TEMPORARY_DYNAMIC;
  std::string name = *stem;
  for (int attempt = 0;; ++attempt) {
    if (generated) name = *stem + UniqueSuffix();
    if (!LoadQueue(*db_, name) && !LoadModel(*db_, name)) break;
    if (!generated || attempt == 100) throw MqiFailure{MQRC_OBJECT_ALREADY_EXISTS};
  }
  InsertQueue(*db_, name, *attrs, temporary ? owner : "");
  std::optional<QueueRow> row = LoadQueue(*db_, name);
  tx.Commit();
  return *row;
}

void QueueManager::DeleteTemporaryQueue(std::int64_t qid) {
  db_->SetDurable(false);  // lost in a crash, it is deleted at the next sweep
  WriteTransaction tx(*db_);
  shared_->DeleteUnclaimed([&] {
    DeleteQueueRow(*db_, qid);
    tx.Commit();
  });
}

bool QueueManager::DeleteDynamicQueueIfUnused(std::int64_t qid, bool purge, int slot,
                                              std::int32_t mode) {
  db_->SetDurable(true);
  WriteTransaction tx(*db_);
  const std::optional<QueueRow> queue = LoadQueue(*db_, qid);
  if (!queue) return true;  // deleted already
  if (purge ? UncommittedPuts(*db_, qid) > 0 : queue->depth > 0) return false;
  return shared_->DeleteIfUnused(
      qid,
      [&] {
        DeleteQueueRow(*db_, qid);
        tx.Commit();
      },
      slot, mode);
}

void QueueManager::WriteDueTriggers() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_due_check_) return;
  next_due_check_ = now + kDueCheckInterval;
  try {
    if (DueTriggers(*db_, WallClockMs()).empty()) return;  // a read: the common case
  } catch (const StoreError& e) {
    WriteErrorLog(error_log_dir_, std::string("cannot read held-back triggers: ") + e.what());
    return;
  }
  WriteTriggers([&] {
    std::vector<TriggerMessage> out;
    for (std::int64_t qid : DueTriggers(*db_, WallClockMs())) {
      const std::optional<QueueRow> queue = LoadQueue(*db_, qid);
      if (!queue) continue;
      if (auto m = DecideTrigger(*db_, *shared_, *queue, {TriggerCause::kIntervalPassed})) {
        out.push_back(std::move(*m));
      }
    }
    return out;
  });
}

void QueueManager::WriteTriggers(const std::function<std::vector<TriggerMessage>()>& decide) {
  try {
    db_->SetDurable(true);
    bool written = false;
    {
      WriteTransaction tx(*db_);
      for (const TriggerMessage& m : decide()) {
        WriteTrigger(*db_, *shared_, name_, error_log_dir_, m);
        written = true;
      }
      tx.Commit();
    }
    if (written) shared_->NoteChange();
  } catch (const StoreError& e) {
    WriteErrorLog(error_log_dir_, std::string("cannot write trigger messages: ") + e.what());
  }
}

void QueueManager::ChangeQueue(std::int64_t qid,
                               const std::function<void(QueueAttributes&)>& change) {
  db_->SetDurable(true);
  WriteTransaction tx(*db_);
  std::optional<QueueRow> queue = LoadQueue(*db_, qid);
  if (!queue) throw MqiFailure{MQRC_Q_DELETED};
  const QueueAttributes before = queue->attrs;
  change(queue->attrs);
  UpdateQueue(*db_, qid, queue->attrs);
  std::vector<TriggerMessage> triggers;
  if (ConditionsMayNowHold(before, queue->attrs)) {
    if (auto m = DecideTrigger(*db_, *shared_, *queue, {TriggerCause::kConditionsMet})) {
      triggers.push_back(std::move(*m));
    }
  }
  if (before.inhibit_put == MQQA_PUT_INHIBITED && queue->attrs.inhibit_put != MQQA_PUT_INHIBITED) {
    DecideForServed(*db_, *shared_, queue->name, triggers);  // as an initiation queue
  }
  for (const TriggerMessage& m : triggers) WriteTrigger(*db_, *shared_, name_, error_log_dir_, m);
  tx.Commit();
  shared_->NoteChange();
}

void QueueManager::DiscardExpired(int slot, std::int64_t qid, const Candidate& message) {
  // Losing a discard in a crash costs nothing: the message is found expired again.
  db_->SetDurable(false);
  if (slot < 0) {
    // Administration holds no slot: it deletes while no claim can be taken.
    WriteTransaction tx(*db_);
    shared_->DeleteUnclaimed([&] {
      if (shared_->IsClaimed(message.seq)) return;
      DeleteMessage(*db_, message.seq);
      tx.Commit();
    });
    return;
  }
  // A message that went meanwhile is deleted by no one twice: the delete finds nothing.
  // What changed meanwhile does not matter: an expired message stays expired.
  const SharedState::ClaimResult claimed =
      shared_->Claim(slot, message.seq, qid, message.md.BackoutCount, ClaimKind::kTransient,
                     shared_->StampOf(qid));
  if (claimed != SharedState::ClaimResult::kClaimed &&
      claimed != SharedState::ClaimResult::kStale) {
    return;  // held by another connection's unit of work, or being discarded there
  }
  try {
    WriteTransaction tx(*db_);
    DeleteMessage(*db_, message.seq);
    tx.Commit();
  } catch (...) {
    shared_->EndLastClaim(slot, false);
    throw;
  }
  shared_->EndLastClaim(slot, true);
}

std::int64_t QueueManager::CurrentDepth(std::int64_t qid) { return Status(qid).curdepth; }

QueueStatus QueueManager::Status(std::int64_t qid) {
  // Under the write lock, no commit is half done: its gets either still count as got or
  // are deleted already.
  WriteTransaction tx(*db_);
  QueueStatus status;
  const std::optional<QueueRow> queue = LoadQueue(*db_, qid);
  if (!queue) throw MqiFailure{MQRC_Q_DELETED};
  const std::int64_t got = shared_->GotOn(qid);
  status.curdepth = queue->depth - got;
  status.uncommitted = UncommittedPuts(*db_, qid) + got;
  status.open = shared_->Counts(qid);
  return status;
}

int QueueManager::SweepDeadConnections(int own_slot) {
  return MakingRoom(
      [&] { return qmlite::SweepDeadConnections(*db_, *shared_, lock_dir_, own_slot); });
}

}  // namespace qmlite
