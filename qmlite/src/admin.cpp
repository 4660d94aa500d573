// The administration interface: queue managers in the home, queue and process
// definitions, and committed messages, over the same store the MQI uses.
#include "admin.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "auth.h"
#include "context.h"
#include "home.h"
#include "queue_store.h"
#include "store.h"

namespace qmlite {
namespace {

// Written as the "ccsid" meta value of each new queue manager; PutMessage falls back to the same
// number, as the string "1208", when that meta value is absent.
constexpr int kDefaultCcsid = 1208;

// Any successful stat counts, so a directory of that name also counts as existing; a stat that
// fails for any reason is taken as absence.
bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// Runs before any transaction is opened, so rejected attributes never reach the store. The length
// limits compare byte counts from size(), not characters, and TRIGDPTH of 0 is rejected while
// MAXDEPTH of 0 is allowed.
void CheckQueueAttributes(const QueueAttributes& a) {
  if (a.maxdepth < 0) throw AdminError("MAXDEPTH must not be negative");
  if (a.maxmsgl < 0) throw AdminError("MAXMSGL must not be negative");
  if (a.bothresh < 0) throw AdminError("BOTHRESH must not be negative");
  if (a.trigdpth < 1) throw AdminError("TRIGDPTH must be at least 1");
  if (a.trigtype < MQTT_NONE || a.trigtype > MQTT_DEPTH) throw AdminError("TRIGTYPE is not valid");
  auto limit = [](const std::string& value, std::size_t n, const char* what) {
    if (value.size() > n) {
      throw AdminError(std::string(what) + " is longer than " + std::to_string(n) + " characters");
    }
  };
  limit(a.descr, MQ_Q_DESC_LENGTH, "DESCR");
  limit(a.boqname, MQ_Q_NAME_LENGTH, "BOQNAME");
  limit(a.trigdata, MQ_TRIGGER_DATA_LENGTH, "TRIGDATA");
  limit(a.initq, MQ_Q_NAME_LENGTH, "INITQ");
  limit(a.process, MQ_PROCESS_NAME_LENGTH, "PROCESS");
}

void CheckProcessAttributes(const ProcessAttributes& p) {
  auto limit = [](const std::string& value, std::size_t n, const char* what) {
    if (value.size() > n) {
      throw AdminError(std::string(what) + " is longer than " + std::to_string(n) + " characters");
    }
  };
  limit(p.descr, MQ_PROCESS_DESC_LENGTH, "DESCR");
  limit(p.applicid, MQ_PROCESS_APPL_ID_LENGTH, "APPLICID");
  limit(p.userdata, MQ_PROCESS_USER_DATA_LENGTH, "USERDATA");
  limit(p.envrdata, MQ_PROCESS_ENV_DATA_LENGTH, "ENVRDATA");
}

// Every byte up to and including the space, and DEL, is refused, so "MY Q" fails while bytes above
// 0x7f pass. The length test uses MQ_OBJECT_NAME_LENGTH although the message text says 48.
void CheckObjectName(const std::string& name, const char* kind) {
  if (name.empty()) throw AdminError(std::string(kind) + " name must not be empty");
  if (name.size() > MQ_OBJECT_NAME_LENGTH) {
    throw AdminError(std::string(kind) + " name " + Quoted(name) + " is longer than 48 characters");
  }
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
      throw AdminError(std::string(kind) + " name " + Quoted(name) +
                       " contains a blank or control character");
    }
  }
}

}  // namespace

// Credentials come as a pair or not at all, and only the salted hash, its salt and iteration count
// are stored. The meta rows go in one transaction; on a StoreError the half-made database file is
// unlinked before rethrowing. The lock directory is made afterwards, and an existing one is
// accepted. The default is recorded last.
void CreateQueueManager(const std::string& home, const std::string& name, bool make_default,
                        const std::optional<std::string>& user,
                        const std::optional<std::string>& password) {
  std::string problem = QueueManagerNameProblem(name);
  if (!problem.empty()) throw AdminError(problem);
  if (user.has_value() != password.has_value()) {
    throw AdminError("a user id needs a password, and a password needs a user id");
  }
  if (user && user->empty()) throw AdminError("the user id must not be empty");
  std::string path = DatabasePath(home, name);
  if (Exists(path)) throw AdminError("queue manager " + Quoted(name) + " already exists");
  try {
    Database db(path, true);
    WriteTransaction tx(db);
    db.SetMeta("name", name);
    db.SetMeta("ccsid", std::to_string(kDefaultCcsid));
    if (user) {
      PasswordHash hash = HashPassword(*password);
      db.SetMeta("auth_user", *user);
      db.SetMeta("auth_salt", hash.salt_hex);
      db.SetMeta("auth_iterations", std::to_string(hash.iterations));
      db.SetMeta("auth_key", hash.key_hex);
    }
    tx.Commit();
  } catch (const StoreError& e) {
    unlink(path.c_str());
    throw AdminError("cannot create queue manager " + Quoted(name) + ": " + e.what());
  }
  std::string locks = LockDirectory(home, name);
  if (mkdir(locks.c_str(), 0700) != 0 && errno != EEXIST) {
    throw AdminError("cannot create '" + locks + "': " + std::strerror(errno));
  }
  if (make_default) RecordDefault(home, name);
}

// Refuses while any connection in the lock directory is alive. The database and its -wal and -shm
// companions are unlinked with errors ignored, so absent companions do not matter.
void DeleteQueueManager(const std::string& home, const std::string& name) {
  std::string path = DatabasePath(home, name);
  if (!Exists(path)) throw AdminError("queue manager " + Quoted(name) + " does not exist");
  std::string locks = LockDirectory(home, name);
  if (AnyConnectionAlive(locks)) {
    throw AdminError("queue manager " + Quoted(name) + " is in use by a running program");
  }
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  // Only entries not starting with '.' are removed, so rmdir below fails silently if any dot-file
  // remains.
  if (std::unique_ptr<DIR, DirCloser> dir{opendir(locks.c_str())}) {
    while (dirent* entry = readdir(dir.get())) {
      if (entry->d_name[0] != '.') unlink((locks + "/" + entry->d_name).c_str());
    }
  }
  rmdir(locks.c_str());
  auto recorded = RecordedDefault(home);
  // The default record is cleared only when it names this queue manager.
  if (recorded && *recorded == name) RecordDefault(home, std::nullopt);
}

std::vector<QueueManagerInfo> ListQueueManagers(const std::string& home) {
  auto recorded = RecordedDefault(home);
  std::vector<QueueManagerInfo> out;
  for (const auto& name : QueueManagerNames(home)) {
    // Marks each name with whether it equals the recorded default; with no recorded default every
    // flag is false.
    out.push_back({name, recorded && *recorded == name});
  }
  return out;
}

struct Admin::Impl {
  std::string qmname;
  std::string lock_dir;
  std::unique_ptr<Database> db;
};

// A malformed name is reported as "does not exist", the same as a missing database file, so
// callers see one message for both cases.
Admin::Admin(const std::string& home, const std::string& qmname) : impl_(new Impl) {
  std::string path = DatabasePath(home, qmname);
  if (!QueueManagerNameProblem(qmname).empty() || !Exists(path)) {
    throw AdminError("queue manager " + Quoted(qmname) + " does not exist");
  }
  impl_->qmname = qmname;
  impl_->lock_dir = LockDirectory(home, qmname);
  try {
    impl_->db = std::make_unique<Database>(path, false);
    // Administration touches the queue manager too: work of dead programs is backed out
    // first, so depths and browses show what is really committed.
    SweepDeadConnections(*impl_->db, impl_->lock_dir, "");
  } catch (const StoreError& e) {
    throw AdminError("cannot open queue manager " + Quoted(qmname) + ": " + e.what());
  }
}

Admin::~Admin() = default;

namespace {

// Rewrites a StoreError into an AdminError prefixed with `what`; the return type is whatever the
// lambda returns.
template <typename F>
auto Guarded(const std::string& what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const StoreError& e) {
    throw AdminError(what + ": " + e.what());
  }
}

// Throws AdminError rather than returning a sentinel, so callers also use it as a pure existence
// check, as AlterQueue does.
std::int64_t QueueId(Database& db, const std::string& name) {
  auto row = LoadQueue(db, name);
  if (!row) throw AdminError("queue " + Quoted(name) + " does not exist");
  return row->id;
}

// The column lists are ordered so that one Bind sequence serves both statements: the name is
// parameter 14, in the VALUES of the INSERT and in the WHERE of the UPDATE. Booleans are stored as
// 1 or 0, and neither statement writes the depth column.
void WriteQueue(Database& db, const std::string& name, const QueueAttributes& a, bool insert) {
  const char* sql = insert
      ? "INSERT INTO queues(descr, boqname, bothresh, trigger, trigtype, trigdpth, trigdata, initq,"
        " process, get_enabled, put_enabled, maxdepth, maxmsgl, name)"
        " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      : "UPDATE queues SET descr=?, boqname=?, bothresh=?, trigger=?, trigtype=?, trigdpth=?,"
        " trigdata=?, initq=?, process=?, get_enabled=?, put_enabled=?, maxdepth=?, maxmsgl=?"
        " WHERE name=?";
  Statement st(db, sql);
  st.Bind(1, a.descr).Bind(2, a.boqname).Bind(3, a.bothresh).Bind(4, a.trigger ? 1 : 0);
  st.Bind(5, a.trigtype).Bind(6, a.trigdpth).Bind(7, a.trigdata).Bind(8, a.initq);
  st.Bind(9, a.process).Bind(10, a.get_enabled ? 1 : 0).Bind(11, a.put_enabled ? 1 : 0);
  st.Bind(12, a.maxdepth).Bind(13, a.maxmsgl).Bind(14, name).Run();
}

// INSERT OR REPLACE serves both define and alter, so every attribute of an existing process is
// overwritten, not merged.
void WriteProcess(Database& db, const std::string& name, const ProcessAttributes& p) {
  Statement st(db,
               "INSERT OR REPLACE INTO processes(name, descr, applicid, userdata, envrdata,"
               " appltype) VALUES(?, ?, ?, ?, ?, ?)");
  st.Bind(1, name).Bind(2, p.descr).Bind(3, p.applicid).Bind(4, p.userdata);
  st.Bind(5, p.envrdata).Bind(6, p.appltype).Run();
}

}  // namespace

// A missing queue yields nullopt here rather than an AdminError.
std::optional<QueueAttributes> Admin::FindQueue(const std::string& name) {
  return Guarded("cannot read queue " + Quoted(name), [&]() -> std::optional<QueueAttributes> {
    auto row = LoadQueue(*impl_->db, name);
    if (!row) return std::nullopt;
    return row->attrs;
  });
}

std::vector<std::string> Admin::QueueNames() {
  return Guarded("cannot list queues", [&] {
    std::vector<std::string> names;
    Statement st(*impl_->db, "SELECT name FROM queues ORDER BY name");
    while (st.Step()) names.push_back(st.Text(0));
    return names;
  });
}

// The existence check and the write happen inside one write transaction. With replace set, an
// existing queue is updated in place, so its messages and stored depth stay.
void Admin::DefineQueue(const std::string& name, const QueueAttributes& attrs, bool replace) {
  CheckObjectName(name, "queue");
  CheckQueueAttributes(attrs);
  Guarded("cannot define queue " + Quoted(name), [&] {
    WriteTransaction tx(*impl_->db);
    bool exists = LoadQueue(*impl_->db, name).has_value();
    if (exists && !replace) throw AdminError("queue " + Quoted(name) + " already exists");
    WriteQueue(*impl_->db, name, attrs, !exists);
    tx.Commit();
  });
}

// QueueId is called only to throw when the queue is missing; its result is discarded.
void Admin::AlterQueue(const std::string& name, const QueueAttributes& attrs) {
  CheckQueueAttributes(attrs);
  Guarded("cannot alter queue " + Quoted(name), [&] {
    WriteTransaction tx(*impl_->db);
    QueueId(*impl_->db, name);
    WriteQueue(*impl_->db, name, attrs, false);
    tx.Commit();
  });
}

// Every message row of the queue goes, whatever its state, before the queue row itself, all in one
// transaction.
void Admin::DeleteQueue(const std::string& name) {
  Guarded("cannot delete queue " + Quoted(name), [&] {
    WriteTransaction tx(*impl_->db);
    std::int64_t id = QueueId(*impl_->db, name);
    Statement messages(*impl_->db, "DELETE FROM messages WHERE qid=?");
    messages.Bind(1, id).Run();
    Statement queue(*impl_->db, "DELETE FROM queues WHERE id=?");
    queue.Bind(1, id).Run();
    tx.Commit();
  });
}

// Only rows with state 0 that also meet QMLITE_UNRESERVED are deleted. Changes() must be read
// right after that DELETE, and it is subtracted from the stored depth: depth 5 with 3 rows removed
// leaves 2.
void Admin::ClearQueue(const std::string& name) {
  Guarded("cannot clear queue " + Quoted(name), [&] {
    WriteTransaction tx(*impl_->db);
    std::int64_t id = QueueId(*impl_->db, name);
    Statement messages(*impl_->db,
                       "DELETE FROM messages WHERE qid=? AND state=0 AND " QMLITE_UNRESERVED);
    messages.Bind(1, id).Run();
    std::int64_t removed = impl_->db->Changes();
    Statement depth(*impl_->db, "UPDATE queues SET depth=depth-? WHERE id=?");
    depth.Bind(1, removed).Bind(2, id).Run();
    tx.Commit();
  });
}

// Counts rows in states 0 and 1 instead of reading the stored depth column.
std::int64_t Admin::CurrentDepth(const std::string& name) {
  return Guarded("cannot read queue " + Quoted(name), [&] {
    std::int64_t id = QueueId(*impl_->db, name);
    Statement st(*impl_->db, "SELECT count(*) FROM messages WHERE qid=? AND state IN (0, 1)");
    st.Bind(1, id);
    st.Step();
    return st.Int(0);
  });
}

// A missing process yields nullopt here, unlike AlterProcess, which throws.
std::optional<ProcessAttributes> Admin::FindProcess(const std::string& name) {
  return Guarded("cannot read process " + Quoted(name), [&] { return LoadProcess(*impl_->db, name); });
}

// The duplicate check and the replacing write share one transaction; with replace set an existing
// process is overwritten wholesale.
void Admin::DefineProcess(const std::string& name, const ProcessAttributes& attrs, bool replace) {
  CheckObjectName(name, "process");
  CheckProcessAttributes(attrs);
  Guarded("cannot define process " + Quoted(name), [&] {
    WriteTransaction tx(*impl_->db);
    if (LoadProcess(*impl_->db, name) && !replace) {
      throw AdminError("process " + Quoted(name) + " already exists");
    }
    WriteProcess(*impl_->db, name, attrs);
    tx.Commit();
  });
}

// Requires the process to exist; then all its attributes are replaced by `attrs`.
void Admin::AlterProcess(const std::string& name, const ProcessAttributes& attrs) {
  CheckProcessAttributes(attrs);
  Guarded("cannot alter process " + Quoted(name), [&] {
    WriteTransaction tx(*impl_->db);
    if (!LoadProcess(*impl_->db, name)) throw AdminError("process " + Quoted(name) + " does not exist");
    WriteProcess(*impl_->db, name, attrs);
    tx.Commit();
  });
}

// Returns rows in states 0 and 1 in seq order. ReadDescriptor takes the descriptor from column 0
// and the backout count from column 2.
std::vector<StoredMessage> Admin::Browse(const std::string& queue) {
  return Guarded("cannot browse queue " + Quoted(queue), [&] {
    std::int64_t id = QueueId(*impl_->db, queue);
    std::vector<StoredMessage> out;
    Statement st(*impl_->db,
                 "SELECT md, body, backout FROM messages WHERE qid=? AND state IN (0, 1)"
                 " ORDER BY seq");
    st.Bind(1, id);
    while (st.Step()) {
      out.push_back(StoredMessage{ReadDescriptor(st, 0, 2), st.Blob(1)});
    }
    return out;
  });
}

// The descriptor is normalised before the transaction opens: it is stored as version 2, and each
// "as queue manager" or "as queue definition" value is replaced by a concrete one. Context fields
// are filled, and the given backout count is stored.
void Admin::PutMessage(const std::string& queue, const MQMD& md, const std::string& body,
                       std::int32_t backout_count) {
  if (backout_count < 0) throw AdminError("the backout count must not be negative");
  Guarded("cannot put to queue " + Quoted(queue), [&] {
    MQMD stored = md;
    stored.Version = MQMD_VERSION_2;
    if (stored.CodedCharSetId == MQCCSI_Q_MGR) {
      // A missing meta value falls back to 1208, the same number CreateQueueManager writes.
      stored.CodedCharSetId = std::atoi(impl_->db->Meta("ccsid").value_or("1208").c_str());
    }
    if (stored.Priority == MQPRI_PRIORITY_AS_Q_DEF) stored.Priority = 0;
    if (stored.Persistence == MQPER_PERSISTENCE_AS_Q_DEF) stored.Persistence = MQPER_NOT_PERSISTENT;
    // An MsgId made only of zero bytes is replaced by a generated one; any other MsgId is kept as
    // given.
    bool no_id = true;
    for (unsigned char b : stored.MsgId) no_id = no_id && b == 0;
    if (no_id) GenerateMsgId(stored.MsgId);
    FillIdentityContext(stored);
    FillOriginContext(stored);
    stored.BackoutCount = backout_count;
    // The queue is checked inside the same transaction as the insert: it must exist, be
    // put-enabled, take a body no longer than MAXMSGL, and have its stored depth below MAXDEPTH.
    // With MAXDEPTH(5000), a depth of 4999 is accepted and 5000 is refused; MAXDEPTH(0) refuses
    // every put.
    WriteTransaction tx(*impl_->db);
    auto row = LoadQueue(*impl_->db, queue);
    if (!row) throw AdminError("queue " + Quoted(queue) + " does not exist");
    if (!row->attrs.put_enabled) throw AdminError("queue " + Quoted(queue) + " is PUT(DISABLED)");
    if (body.size() > static_cast<std::size_t>(row->attrs.maxmsgl)) {
      throw AdminError("message of " + std::to_string(body.size()) + " bytes is longer than MAXMSGL(" +
                       std::to_string(row->attrs.maxmsgl) + ") of queue " + Quoted(queue));
    }
    if (row->depth >= row->attrs.maxdepth) {
      throw AdminError("queue " + Quoted(queue) + " is full (MAXDEPTH(" +
                       std::to_string(row->attrs.maxdepth) + "))");
    }
    InsertMessage(*impl_->db, row->id, stored, body, backout_count, kAvailable, "");
    tx.Commit();
  });
}

}  // namespace qmlite
