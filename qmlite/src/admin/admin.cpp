// The administration interface: queue managers in the home, object definitions, status
// and committed messages, over the same store and shared state the MQI uses.
#include "admin/admin.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "base/fields.h"
#include "platform/auth.h"
#include "platform/error_log.h"
#include "platform/file_system.h"
#include "platform/program_name.h"
#include "queue/context.h"
#include "queue/messages.h"
#include "queue/queue_manager.h"
#include "shared/liveness.h"

namespace qmlite {
namespace {

// The CCSID a new queue manager is created with; PutMessage later substitutes whatever CCSID the
// queue manager has stored when a descriptor asks for MQCCSI_Q_MGR.
constexpr int kDefaultCcsid = 1208;

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// Refuses names that are empty, longer than MQ_OBJECT_NAME_LENGTH, or hold any byte up to and
// including the blank, or DEL. For example "Q1" passes, while "MY Q" and a 49-character name are
// refused. The message names the kind passed in ("queue", "model queue", "process").
void CheckObjectName(const std::string& name, const char* kind) {
  if (name.empty()) throw AdminError(std::string(kind) + " name must not be empty");
  if (name.size() > MQ_OBJECT_NAME_LENGTH) {
    throw AdminError(std::string(kind) + " name " + Quoted(name) + " is longer than 48 characters");
  }
  for (char c : name) {
    // The cast makes bytes from 0x80 upward compare as large values rather than negative ones, so
    // they pass instead of being taken as control characters.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
      throw AdminError(std::string(kind) + " name " + Quoted(name) +
                       " contains a blank or control character");
    }
  }
}

// RecordProblem returns an empty string for a valid record; any other text is thrown as it stands,
// ready to show to a user.
template <typename Record>
void CheckRecord(const AttributeTable<Record>& table, const Record& record) {
  const std::string problem = RecordProblem(table, record);
  if (!problem.empty()) throw AdminError(problem);
}

// Not recursive: only the folder's plain entries are removed, and every entry starting with '.' is
// skipped (which also skips "." and "..") before the folder itself is removed.
void RemoveFolder(const std::string& path) {
  for (const std::string& name : FolderEntries(path)) {
    if (name[0] != '.') RemoveFile(path + "/" + name);
  }
  RemoveEmptyFolder(path);
}

// Removes every file and folder of queue manager `name`.
void RemoveQueueManagerFiles(const std::string& home, const std::string& name) {
  const std::string path = DatabasePath(home, name);
  // The store is an SQLite file, so its write-ahead log and shared-memory companions are removed
  // with it.
  for (const char* suffix : {"", "-wal", "-shm"}) RemoveFile(path + suffix);
  RemoveFile(SharedStatePath(home, name));
  RemoveFile(ReservePath(home, name));
  RemoveFolder(LockDirectory(home, name));
  RemoveFolder(ErrorLogDirectory(home, name));
}

// Runs `f`, turning a store failure into an AdminError that starts with `what`, and
// writing its cause to the queue manager's error log.
template <typename F>
auto Guarded(const std::string& log_dir, const std::string& what, F&& f) -> decltype(f()) {
  // Only StoreError is translated. An AdminError thrown inside `f`, such as NoSuch or a refusal,
  // passes through unchanged, and so does any other exception. The return type follows `f`, so the
  // same wrapper serves both readers and writers.
  try {
    return f();
  } catch (const StoreError& e) {
    // The cause is logged before the throw, so it is kept even when the caller shows only the
    // message.
    WriteErrorLog(log_dir, what + ": " + e.what());
    throw AdminError(what + ": " + e.what(), ReasonForStoreError(e));
  }
}

}  // namespace

// The order of steps matters. All arguments and the folder are checked before anything is written.
// The store is then filled in one write transaction, the lock folder is made, and the queue
// manager is opened once. The default is recorded last, so a creation that fails part way never
// becomes the default.
void CreateQueueManager(const std::string& home, const std::string& name, bool make_default,
                        const std::optional<std::string>& user,
                        const std::optional<std::string>& password) {
  std::string problem = QueueManagerNameProblem(name);
  if (!problem.empty()) throw AdminError(problem);
  // Exactly one of the two given is refused; neither given means connections need no credentials.
  // An empty user id is refused below, but an empty password is not.
  if (user.has_value() != password.has_value()) {
    throw AdminError("a user id needs a password, and a password needs a user id");
  }
  if (user && user->empty()) throw AdminError("the user id must not be empty");
  problem = QueueManagerFolderProblem(home, name);
  if (!problem.empty()) throw AdminError(problem);
  std::string path = DatabasePath(home, name);
  // Existence is judged by the database file alone.
  if (PathExists(path)) throw AdminError("queue manager " + Quoted(name) + " already exists");
  try {
    Database db(path, true);
    WriteTransaction tx(db);
    db.SetMeta("name", name);
    QueueManagerAttributes attrs;
    attrs.ccsid = kDefaultCcsid;
    SaveQueueManager(db, attrs);
    // Every new queue manager starts with this one local queue, with the default attributes of
    // QueueAttributes.
    InsertQueue(db, kDefaultInitiationQueue, QueueAttributes());
    if (user) {
      // Only the salt, the iteration count and the derived key are stored, as hex text in the
      // store's meta entries, so a connection's password can be checked again by deriving the key
      // from the same salt and iteration count.
      PasswordHash hash = HashPassword(*password);
      db.SetMeta("auth_user", *user);
      db.SetMeta("auth_salt", hash.salt_hex);
      db.SetMeta("auth_iterations", std::to_string(hash.iterations));
      db.SetMeta("auth_key", hash.key_hex);
    }
    tx.Commit();
  } catch (const StoreError& e) {
    // Only the main database file exists at this point, so only that file is removed.
    RemoveFile(path);
    throw AdminError("cannot create queue manager " + Quoted(name) + ": " + e.what());
  }
  std::string locks = LockDirectory(home, name);
  // errno is read straight after the failing call. EEXIST is tolerated, so a lock folder left
  // behind from earlier is reused.
  if (!MakePrivateFolder(locks) && errno != EEXIST) {
    throw AdminError("cannot create '" + locks + "': " + std::strerror(errno));
  }
  try {
    // Opened once, so that the shared file and the store's reserve take their disk space
    // now: a queue manager that could be made can always take a connection and be drained.
    QueueManager opened(home, name);
  } catch (const StoreError& e) {
    // Opening may already have made the shared-state and reserve files, so everything belonging to
    // the name is removed, not just the store.
    RemoveQueueManagerFiles(home, name);
    throw AdminError("cannot create queue manager " + Quoted(name) + ": " + e.what());
  }
  if (make_default) RecordDefault(home, name);
}

void DeleteQueueManager(const std::string& home, const std::string& name) {
  std::string path = DatabasePath(home, name);
  if (!PathExists(path)) throw AdminError("queue manager " + Quoted(name) + " does not exist");
  std::string locks = LockDirectory(home, name);
  // Connections are judged through the lock folder. A queue manager with any live connection is
  // left untouched.
  if (AnyConnectionAlive(locks)) {
    throw AdminError("queue manager " + Quoted(name) + " is in use by a running program");
  }
  RemoveQueueManagerFiles(home, name);
  auto recorded = RecordedDefault(home);
  // A default that named the deleted queue manager is cleared, so no later default lookup names
  // it.
  if (recorded && *recorded == name) RecordDefault(home, std::nullopt);
}

std::vector<QueueManagerInfo> ListQueueManagers(const std::string& home) {
  auto recorded = RecordedDefault(home);
  std::vector<QueueManagerInfo> out;
  for (const auto& name : QueueManagerNames(home)) {
    // The fields are set in order name, is_default, stopped; stopped starts false and is only set
    // below.
    QueueManagerInfo info{name, recorded && *recorded == name, false};
    try {
      Database db(DatabasePath(home, name), false);
      // Only a stored "state" meta value of exactly "stopped" counts as stopped. A store that
      // cannot be opened is listed as not stopped.
      info.stopped = db.Meta("state") == std::string("stopped");
    } catch (const StoreError&) {
      // Listed all the same; what is wrong with it shows when it is used.
    }
    out.push_back(info);
  }
  return out;
}

Admin::Admin(const std::string& home, const std::string& qmname) {
  std::string path = DatabasePath(home, qmname);
  // A malformed name is reported the same way as a missing one, with MQRC_Q_MGR_NAME_ERROR, so a
  // bad name is never used to build further paths.
  if (!QueueManagerNameProblem(qmname).empty() || !PathExists(path)) {
    throw AdminError("queue manager " + Quoted(qmname) + " does not exist", MQRC_Q_MGR_NAME_ERROR);
  }
  const std::string log_dir = ErrorLogDirectory(home, qmname);
  Guarded(log_dir, "cannot open queue manager " + Quoted(qmname), [&] {
    qm_ = std::make_unique<QueueManager>(home, qmname);
    // Administration touches the queue manager too: work of dead programs is backed out
    // first, so depths and browses show what is really there.
    qm_->SweepDeadConnections(-1);
  });
}

Admin::~Admin() = default;

const std::string& Admin::Name() const { return qm_->name(); }

namespace {

// Returned rather than thrown, so callers write `throw NoSuch(...)`. Since it is an AdminError,
// Guarded passes it through with its MQRC_UNKNOWN_OBJECT_NAME reason intact.
AdminError NoSuch(const char* kind, const std::string& name) {
  return AdminError(std::string(kind) + " " + Quoted(name) + " does not exist",
                    MQRC_UNKNOWN_OBJECT_NAME);
}

// Unlike FindQueue, which gives nullopt, a missing queue is an error here; QueueId and the methods
// built on it rely on that.
QueueRow QueueNamed(Database& db, const std::string& name) {
  std::optional<QueueRow> row = LoadQueue(db, name);
  if (!row) throw NoSuch("queue", name);
  return *row;
}

std::int64_t QueueId(Database& db, const std::string& name) { return QueueNamed(db, name).id; }

// The text IBM MQ's refusal of a put means, for a queue named `queue`.
std::string PutRefusal(MQLONG reason, const std::string& queue, std::size_t length,
                       const std::optional<QueueAttributes>& attrs) {
  // Maps the reason of a failed put to user text. For example, MQRC_Q_FULL on a queue with attrs
  // maxdepth 5000 gives "queue 'Q1' is full (MAXDEPTH(5000))". Both too-big reasons quote the
  // queue's MAXMSGL when its attributes are known, and otherwise kQueueManagerMaxMsgLength.
  switch (reason) {
    case MQRC_Q_DELETED:
      return "queue " + Quoted(queue) + " does not exist";
    case MQRC_PUT_INHIBITED:
      return "queue " + Quoted(queue) + " is PUT(DISABLED)";
    case MQRC_MSG_TOO_BIG_FOR_Q:
    case MQRC_MSG_TOO_BIG_FOR_Q_MGR:
      return "message of " + std::to_string(length) + " bytes is longer than MAXMSGL(" +
             std::to_string(attrs ? attrs->maxmsgl : kQueueManagerMaxMsgLength) + ") of queue " +
             Quoted(queue);
    case MQRC_Q_FULL:
      return "queue " + Quoted(queue) + " is full (MAXDEPTH(" +
             std::to_string(attrs ? attrs->maxdepth : 0) + "))";
    case MQRC_PRIORITY_ERROR:
      return "the priority must be from 0 to 9";
    case MQRC_EXPIRY_ERROR:
      return "the expiry must be a positive number of tenths of a second";
    default:
      // Any reason not listed above is shown by its number.
      return "cannot put to queue " + Quoted(queue) + ": reason " + std::to_string(reason);
  }
}

}  // namespace

std::optional<QueueAttributes> Admin::FindQueue(const std::string& name) {
  return Guarded(qm_->error_log_dir(), "cannot read queue " + Quoted(name),
                 [&]() -> std::optional<QueueAttributes> {
                   // An absent queue gives nullopt, not an error.
                   auto row = LoadQueue(qm_->db(), name);
                   if (!row) return std::nullopt;
                   return row->attrs;
                 });
}

std::vector<std::string> Admin::QueueNames() {
  // Qualified with qmlite:: because, inside a member, the bare name would find Admin::QueueNames
  // itself. The same holds for ModelNames, DeleteModel, ProcessNames and QueueStatus below.
  return Guarded(qm_->error_log_dir(), "cannot list queues",
                 [&] { return qmlite::QueueNames(qm_->db()); });
}

void Admin::DefineQueue(const std::string& name, const QueueAttributes& attrs, bool replace) {
  // The name and attributes are checked before the store is touched, so an invalid definition
  // never opens a transaction.
  CheckObjectName(name, "queue");
  CheckRecord(QueueAttributeTable(), attrs);
  if (attrs.deftype != MQQDT_PREDEFINED) {
    throw AdminError("DEFTYPE is an attribute of model queues: a local queue is PREDEFINED");
  }
  Guarded(qm_->error_log_dir(), "cannot define queue " + Quoted(name), [&] {
    Database& db = qm_->db();
    db.SetDurable(true);
    std::optional<QueueRow> existing;
    {
      WriteTransaction tx(db);
      if (LoadModel(db, name))
        throw AdminError("model queue " + Quoted(name) + " exists", MQRC_OBJECT_ALREADY_EXISTS);
      existing = LoadQueue(db, name);
      if (existing && !replace) throw AdminError("queue " + Quoted(name) + " already exists");
      if (existing && existing->attrs.deftype != MQQDT_PREDEFINED) {
        throw AdminError("queue " + Quoted(name) + " is a dynamic queue");
      }
      // A new queue is inserted and committed inside this block. A replacement leaves the block
      // first and goes through ChangeQueue, the queue manager's attribute-change path.
      if (!existing) {
        InsertQueue(db, name, attrs);
        tx.Commit();
        return;
      }
    }
    // The whole definition is replaced, but only its attributes change, so the queue's messages
    // stay.
    qm_->ChangeQueue(existing->id, [&](QueueAttributes& a) { a = attrs; });
  });
}

void Admin::AlterQueue(const std::string& name, const std::function<void(QueueAttributes&)>& edit) {
  Guarded(qm_->error_log_dir(), "cannot alter queue " + Quoted(name), [&] {
    // The lookup throws NoSuch before any change is tried when the queue does not exist.
    const std::int64_t id = QueueId(qm_->db(), name);
    try {
      qm_->ChangeQueue(id, [&](QueueAttributes& a) {
        // DEFTYPE is saved before `edit` runs, so an edit that changes it is refused after
        // validation. For example, PREDEFINED becoming PERMDYN throws, and the queue is left as it
        // was.
        const std::int32_t deftype = a.deftype;
        edit(a);
        CheckRecord(QueueAttributeTable(), a);
        if (a.deftype != deftype) throw AdminError("the DEFTYPE of a local queue stays as it is");
      });
    } catch (const MqiFailure&) {
      // Any MqiFailure from ChangeQueue is reported as the queue not existing.
      throw NoSuch("queue", name);
    }
  });
}

std::optional<QueueAttributes> Admin::FindModel(const std::string& name) {
  return Guarded(qm_->error_log_dir(), "cannot read model queue " + Quoted(name),
                 [&] { return LoadModel(qm_->db(), name); });
}

std::vector<std::string> Admin::ModelNames() {
  return Guarded(qm_->error_log_dir(), "cannot list model queues",
                 [&] { return qmlite::ModelNames(qm_->db()); });
}

namespace {

// This is the reverse of DefineQueue's rule: a model must be TEMPDYN or PERMDYN, never PREDEFINED.
void CheckModel(const std::string& name, const QueueAttributes& attrs) {
  CheckRecord(QueueAttributeTable(), attrs);
  if (attrs.deftype == MQQDT_PREDEFINED) {
    throw AdminError("model queue " + Quoted(name) + " needs DEFTYPE(TEMPDYN) or DEFTYPE(PERMDYN)");
  }
}

}  // namespace

void Admin::DefineModel(const std::string& name, const QueueAttributes& attrs, bool replace) {
  CheckObjectName(name, "model queue");
  CheckModel(name, attrs);
  Guarded(qm_->error_log_dir(), "cannot define model queue " + Quoted(name), [&] {
    Database& db = qm_->db();
    db.SetDurable(true);
    WriteTransaction tx(db);
    // Because of the shared name space, a local queue of the same name blocks the model. With
    // `replace`, an existing model is overwritten by SaveModel.
    if (LoadQueue(db, name))
      throw AdminError("local queue " + Quoted(name) + " exists", MQRC_OBJECT_ALREADY_EXISTS);
    if (LoadModel(db, name) && !replace) {
      throw AdminError("model queue " + Quoted(name) + " already exists",
                       MQRC_OBJECT_ALREADY_EXISTS);
    }
    SaveModel(db, name, attrs);
    tx.Commit();
  });
}

void Admin::AlterModel(const std::string& name, const std::function<void(QueueAttributes&)>& edit) {
  Guarded(qm_->error_log_dir(), "cannot alter model queue " + Quoted(name), [&] {
    Database& db = qm_->db();
    db.SetDurable(true);
    WriteTransaction tx(db);
    // `edit` works on a loaded copy, which is checked and saved in the same transaction; nothing
    // is committed when `edit` or the check throws.
    std::optional<QueueAttributes> attrs = LoadModel(db, name);
    if (!attrs) {
      throw AdminError("model queue " + Quoted(name) + " does not exist", MQRC_UNKNOWN_OBJECT_NAME);
    }
    edit(*attrs);
    CheckModel(name, *attrs);
    SaveModel(db, name, *attrs);
    tx.Commit();
  });
}

void Admin::DeleteModel(const std::string& name) {
  Guarded(qm_->error_log_dir(), "cannot delete model queue " + Quoted(name), [&] {
    Database& db = qm_->db();
    db.SetDurable(true);
    WriteTransaction tx(db);
    // The free function reports through its result whether a model of that name was there to
    // delete.
    if (!qmlite::DeleteModel(db, name)) {
      throw AdminError("model queue " + Quoted(name) + " does not exist", MQRC_UNKNOWN_OBJECT_NAME);
    }
    tx.Commit();
  });
}

namespace {

// Runs `remove` on queue `name` (inside a write transaction it commits) unless IBM MQ
// refuses CLEAR and DELETE: while the queue has uncommitted messages, which an open unit
// of work could still back out, or while a program has it open; and, with
// `refuse_messages`, while it holds any message.
void RemoveIfUnused(QueueManager& qm, const std::string& name, const std::string& what,
                    bool refuse_messages,
                    const std::function<void(std::int64_t qid, WriteTransaction& tx)>& remove) {
  Guarded(qm.error_log_dir(), "cannot " + what + " queue " + Quoted(name), [&] {
    Database& db = qm.db();
    db.SetDurable(true);
    WriteTransaction tx(db);
    const QueueRow queue = QueueNamed(db, name);
    // Uncommitted puts are counted from the store, and gets in open units of work from the shared
    // state. Either one above zero refuses, and this is checked before depth, so a queue with both
    // is reported for its open units of work.
    if (UncommittedPuts(db, queue.id) + qm.shared().GotOn(queue.id) > 0) {
      throw AdminError("queue " + Quoted(name) + " has messages put or got in open units of work",
                       MQRC_Q_NOT_EMPTY);
    }
    // Depth counts committed messages only; with `refuse_messages` a depth of 1 is enough to
    // refuse.
    if (refuse_messages && queue.depth > 0) {
      throw AdminError("queue " + Quoted(name) + " is not empty", MQRC_Q_NOT_EMPTY);
    }
    // `remove` runs, and its commit happens, only when the shared state finds no handle open on
    // the queue. When a handle is open the transaction is never committed.
    if (!qm.shared().DeleteIfUnused(queue.id, [&] { remove(queue.id, tx); })) {
      throw AdminError("queue " + Quoted(name) + " is in use: a program has it open",
                       MQRC_OBJECT_IN_USE);
    }
  });
}

}  // namespace

void Admin::DeleteQueue(const std::string& name, bool purge) {
  // `purge` inverts to `refuse_messages`. For example, DeleteQueue("Q1", false) on a queue of
  // depth 3 throws MQRC_Q_NOT_EMPTY, while passing true deletes the queue row and its messages.
  RemoveIfUnused(*qm_, name, "delete", !purge, [&](std::int64_t id, WriteTransaction& tx) {
    DeleteQueueRow(qm_->db(), id);
    tx.Commit();
  });
}

void Admin::ClearQueue(const std::string& name) {
  // Messages are never a reason to refuse a clear. Only committed messages are removed, and the
  // earlier check already refuses any uncommitted ones.
  RemoveIfUnused(*qm_, name, "clear", false, [&](std::int64_t id, WriteTransaction& tx) {
    DeleteCommittedMessages(qm_->db(), id);
    tx.Commit();
  });
}

// This reads the whole status and keeps only the depth.
std::int64_t Admin::CurrentDepth(const std::string& name) { return QueueStatus(name).curdepth; }

QueueStatusInfo Admin::QueueStatus(const std::string& name) {
  return Guarded(qm_->error_log_dir(), "cannot read queue " + Quoted(name), [&] {
    // The status type is qualified because the member QueueStatus hides it. The input and output
    // open counts become IPPROCS and OPPROCS.
    const qmlite::QueueStatus status = qm_->Status(QueueId(qm_->db(), name));
    return QueueStatusInfo{status.curdepth, status.open.input, status.open.output,
                           status.uncommitted};
  });
}

std::vector<HandleStatus> Admin::QueueHandles(const std::string& name) {
  return Guarded(qm_->error_log_dir(), "cannot read queue " + Quoted(name), [&] {
    const std::int64_t id = QueueId(qm_->db(), name);
    // The units of work with puts are read once and matched against each handle's owner below.
    const std::vector<std::string> putting = UnitsOfWorkWithPuts(qm_->db());
    std::vector<HandleStatus> handles;
    for (const HandleInfo& h : qm_->shared().HandlesOn(id)) {
      HandleStatus status;
      status.pid = h.pid;
      status.appltag = ProgramNameOf(h.pid);
      // If both input bits are set, shared wins, because it is tested second.
      if (h.mode & kInputExclusive) status.input = HandleStatus::Input::kExclusive;
      if (h.mode & kInputShared) status.input = HandleStatus::Input::kShared;
      status.output = (h.mode & kOutput) != 0;
      status.browse = (h.mode & kBrowse) != 0;
      status.inquire = (h.mode & kInquire) != 0;
      status.set = (h.mode & kSet) != 0;
      // A handle counts as in a unit of work if it has got messages, or if its owner's lock id
      // appears among the units of work with uncommitted puts.
      status.unit_of_work =
          h.got || std::find(putting.begin(), putting.end(), h.owner.lock_id) != putting.end();
      handles.push_back(std::move(status));
    }
    return handles;
  });
}

std::optional<ProcessAttributes> Admin::FindProcess(const std::string& name) {
  return Guarded(qm_->error_log_dir(), "cannot read process " + Quoted(name),
                 [&] { return LoadProcess(qm_->db(), name); });
}

std::vector<std::string> Admin::ProcessNames() {
  return Guarded(qm_->error_log_dir(), "cannot list processes",
                 [&] { return qmlite::ProcessNames(qm_->db()); });
}

void Admin::DefineProcess(const std::string& name, const ProcessAttributes& attrs, bool replace) {
  CheckObjectName(name, "process");
  CheckRecord(ProcessAttributeTable(), attrs);
  Guarded(qm_->error_log_dir(), "cannot define process " + Quoted(name), [&] {
    Database& db = qm_->db();
    db.SetDurable(true);
    WriteTransaction tx(db);
    // Without `replace`, an existing process is refused; with it, SaveProcess overwrites the whole
    // definition.
    if (LoadProcess(db, name) && !replace) {
      throw AdminError("process " + Quoted(name) + " already exists");
    }
    SaveProcess(db, name, attrs);
    tx.Commit();
  });
}

void Admin::AlterProcess(const std::string& name,
                         const std::function<void(ProcessAttributes&)>& edit) {
  Guarded(qm_->error_log_dir(), "cannot alter process " + Quoted(name), [&] {
    Database& db = qm_->db();
    db.SetDurable(true);
    WriteTransaction tx(db);
    // As with AlterModel, `edit` and the check act on a loaded copy, and a throw from either
    // leaves the stored process unchanged.
    std::optional<ProcessAttributes> attrs = LoadProcess(db, name);
    if (!attrs) throw NoSuch("process", name);
    edit(*attrs);
    CheckRecord(ProcessAttributeTable(), *attrs);
    SaveProcess(db, name, *attrs);
    tx.Commit();
  });
}

void Admin::DeleteProcess(const std::string& name) {
  Guarded(qm_->error_log_dir(), "cannot delete process " + Quoted(name), [&] {
    Database& db = qm_->db();
    db.SetDurable(true);
    WriteTransaction tx(db);
    // The existence check comes first so that a missing process gives NoSuch, not a silent
    // success.
    if (!LoadProcess(db, name)) throw NoSuch("process", name);
    DeleteProcessRow(db, name);
    tx.Commit();
  });
}

QueueManagerAttributes Admin::QueueManagerDefinition() {
  return Guarded(qm_->error_log_dir(), "cannot read queue manager " + Quoted(qm_->name()),
                 [&] { return LoadQueueManager(qm_->db()); });
}

void Admin::AlterQueueManager(const std::function<void(QueueManagerAttributes&)>& edit) {
  Guarded(qm_->error_log_dir(), "cannot alter queue manager " + Quoted(qm_->name()), [&] {
    Database& db = qm_->db();
    db.SetDurable(true);
    WriteTransaction tx(db);
    // The attributes are loaded, edited and checked inside one transaction.
    QueueManagerAttributes attrs = LoadQueueManager(db);
    edit(attrs);
    CheckRecord(QueueManagerAttributeTable(), attrs);
    SaveQueueManager(db, attrs);
    tx.Commit();
    // The shared state is told of the change only after the commit, so the change is noted only
    // once it is stored.
    qm_->shared().NoteChange();
  });
}

std::vector<StoredMessage> Admin::Browse(const std::string& queue) {
  return Guarded(qm_->error_log_dir(), "cannot browse queue " + Quoted(queue), [&] {
    Database& db = qm_->db();
    Selection selection;
    // An unknown queue throws NoSuch before any scan starts.
    selection.qid = QueueId(db, queue);
    std::vector<StoredMessage> out;
    std::vector<Candidate> expired;
    {
      qm_->skipped_slots().clear();
      MessageScan scan(db, selection);
      const std::int64_t now = WallClockMs();
      // Expired messages are only collected here. They are discarded after the scan's scope
      // closes, so the MessageScan is gone before DiscardExpired changes the store.
      while (std::optional<Candidate> c = scan.Next()) {
        const std::optional<MQLONG> remaining = RemainingExpiry(c->md.Expiry, c->put_ms, now);
        if (!remaining) {
          expired.push_back(std::move(*c));
          continue;
        }
        // Expiry is reported as the time remaining, as a get would see it, not as the value stored
        // at put time.
        c->md.Expiry = *remaining;
        // A candidate may arrive without its body. The body is then read into a buffer of the
        // message's length, made of zero bytes and overwritten by ReadBody.
        if (!c->body) {
          c->body.emplace(static_cast<std::size_t>(c->length), '\0');
          ReadBody(db, c->seq, c->body->data(), c->length);
        }
        out.push_back(StoredMessage{c->md, std::move(*c->body)});
      }
    }
    for (const Candidate& c : expired) qm_->DiscardExpired(-1, selection.qid, c);
    return out;
  });
}

void Admin::PutMessage(const std::string& queue, const MQMD& md, const std::string& body,
                       std::int32_t backout_count) {
  // A negative backout count is refused before the store is touched.
  if (backout_count < 0) throw AdminError("the backout count must not be negative");
  Guarded(qm_->error_log_dir(), "cannot put to queue " + Quoted(queue), [&] {
    Database& db = qm_->db();
    const std::optional<QueueRow> row = LoadQueue(db, queue);
    if (!row) throw NoSuch("queue", queue);
    PutRequest request;
    request.qid = row->id;
    request.md = md;
    request.md.Version = MQMD_VERSION_2;
    // MQCCSI_Q_MGR is resolved to the CCSID stored for the queue manager, for example
    // kDefaultCcsid on a new one that has not been altered.
    if (request.md.CodedCharSetId == MQCCSI_Q_MGR) {
      request.md.CodedCharSetId = LoadQueueManager(db).ccsid;
    }
    // Only an all-zero MsgId is replaced with a generated one; any other id given in `md` is kept.
    if (AllZero(request.md.MsgId, sizeof request.md.MsgId)) GenerateMsgId(request.md.MsgId);
    FillIdentityContext(request.md);
    FillOriginContext(request.md);
    // The descriptor's own count is zeroed; the requested count travels separately in
    // `request.backout_count`, to be stored after the put.
    request.md.BackoutCount = 0;
    request.body = body.data();
    request.length = body.size();
    request.backout_count = backout_count;
    try {
      qm_->Put(request, nullptr);
    } catch (const MqiFailure& failure) {
      // The refusal text uses the attributes as loaded before the put, for example MAXDEPTH in a
      // queue-full message.
      throw AdminError(PutRefusal(failure.reason, queue, body.size(), row->attrs));
    }
  });
}

int Admin::Stop() {
  return Guarded(qm_->error_log_dir(), "cannot stop queue manager " + Quoted(qm_->name()), [&] {
    // The return value is the number of programs still connected when the stop is set; this method
    // does not wait for them.
    qm_->SetStopped(true);
    return static_cast<int>(qm_->shared().SlotsInUse(-1).size());
  });
}

void Admin::Start() {
  Guarded(qm_->error_log_dir(), "cannot start queue manager " + Quoted(qm_->name()),
          [&] { qm_->SetStopped(false); });
}

bool Admin::Stopped() {
  return Guarded(qm_->error_log_dir(), "cannot read queue manager " + Quoted(qm_->name()),
                 [&] { return qm_->Stopped(); });
}

// This counts the same connections as Stop's return value, read without Guarded.
int Admin::Connections() { return static_cast<int>(qm_->shared().SlotsInUse(-1).size()); }

void Admin::Backup(const std::string& file) {
  // An existing file is refused up front rather than overwritten.
  if (PathExists(file)) throw AdminError("'" + file + "' exists already; name a new file");
  Guarded(qm_->error_log_dir(), "cannot back up queue manager " + Quoted(qm_->name()), [&] {
    // Made like a queue manager's file; the backup then replaces every page of it.
    Database copy(file, true);
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", qm_->db().handle(), "main");
    if (!backup) copy.Fail("cannot start the backup");
    // With -1, SQLite's online backup copies every page in one step and returns SQLITE_DONE when
    // the copy is complete. The backup is always finished, which releases it, before the result is
    // checked.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
      // A partial copy is removed before the failure is raised, so no half-written backup remains
      // under the given name.
      RemoveFile(file);
      copy.Fail("cannot copy the store");
    }
  });
}

// This returns the error-log file in the same directory that Guarded writes causes to.
std::string Admin::ErrorLog() const { return ErrorLogFile(qm_->error_log_dir()); }

}  // namespace qmlite
