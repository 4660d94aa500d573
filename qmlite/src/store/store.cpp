// SQLite plumbing, the queue-manager schema and the upgrade of older files.
#include "store/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "base/attributes.h"
#include "platform/error_log.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"

namespace qmlite {
namespace {

// Messages: state 0 = committed, 2 = put inside the unit of work of `uow` (not yet
// visible). A message got inside a unit of work stays state 0 here: what hides it is the
// getter's claim in the shared state (shared_state.h), and only MQCMIT deletes it.
// `rank` is 9 less the priority the message was queued at, so that delivery order is
// (rank, seq) ascending; `put_ms` is the wall-clock time of the put, for expiry.
// `depth` of a queue counts its rows of both states; only the inserts and deletes of
// queue/messages.cpp move it. A temporary dynamic queue's `owner` is the lock id of the
// connection that created it, which it does not outlive. Model queues are definitions
// only: their attribute columns are those of `queues`.
//
// The columns a get reads come before the body, so that reading them never walks a long
// body's overflow pages. A body of more than kInlineBodyBytes is kept in `bodies` (the
// row's `body` is then NULL), so that changing a row (its state at a commit, its backout
// count at a back out) never rewrites a large body, and a scan never reads one; the
// trigger deletes it with its row.
constexpr const char* kMessageColumns = R"SQL(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  qid INTEGER NOT NULL,
  state INTEGER NOT NULL,
  rank INTEGER NOT NULL DEFAULT 9,
  put_ms INTEGER NOT NULL DEFAULT 0,
  backout INTEGER NOT NULL DEFAULT 0,
  uow TEXT,
  msgid BLOB NOT NULL,
  correlid BLOB NOT NULL,
  md BLOB NOT NULL,
  body_length INTEGER NOT NULL,
  body BLOB)SQL";

std::string Schema() {
  return std::string(R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS queues(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  depth INTEGER NOT NULL DEFAULT 0,
  owner TEXT);
CREATE TABLE IF NOT EXISTS models(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS processes(name TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS messages()SQL") +
         kMessageColumns + R"SQL();
CREATE INDEX IF NOT EXISTS messages_in_order ON messages(qid, state, rank, seq);
CREATE INDEX IF NOT EXISTS messages_by_uow ON messages(uow, state) WHERE uow IS NOT NULL;
CREATE TABLE IF NOT EXISTS bodies(seq INTEGER PRIMARY KEY, body BLOB NOT NULL);
CREATE TRIGGER IF NOT EXISTS bodies_go_with_messages AFTER DELETE ON messages
  WHEN old.body IS NULL BEGIN DELETE FROM bodies WHERE seq=old.seq; END;
CREATE TABLE IF NOT EXISTS trigger_state(
  qid INTEGER PRIMARY KEY,
  last_ms INTEGER NOT NULL,
  due_ms INTEGER,
  arrived INTEGER NOT NULL);
)SQL";
}

// The layout written by this code; files without it are older and are upgraded.
constexpr const char* kSchemaVersion = "3";
// The layout before the columns a get reads were moved ahead of the body.
constexpr const char* kSecondLayout = "2";

constexpr auto kBusyTimeout = std::chrono::seconds(30);

// Waits for a lock another connection holds, for up to kBusyTimeout. SQLite's own busy
// timeout sleeps a millisecond and more at the first retry; a commit of another
// connection holds the write lock for much less, so the first retries come after tens
// of microseconds, and only a long wait backs off to milliseconds.
int WaitWhileBusy(void* started_at, int attempt) {
  using Clock = std::chrono::steady_clock;
  auto& start = *static_cast<Clock::time_point*>(started_at);
  if (attempt == 0) start = Clock::now();
  if (Clock::now() - start >= kBusyTimeout) return 0;
  const auto pause = attempt < 50    ? std::chrono::microseconds(20)
                     : attempt < 250 ? std::chrono::microseconds(200)
                                     : std::chrono::microseconds(2000);
  std::this_thread::sleep_for(pause);
  return 1;
}

// SQLite's own log (recoveries of a WAL file, corruption found, I/O errors) goes to the
// error log of the queue manager the current call is about.
void LogFromSqlite(void*, int code, const char* message) {
  switch (code & 0xFF) {
    case SQLITE_NOTICE:
    case SQLITE_WARNING:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
      ErrorLogScope::Write(std::string("SQLite: ") + message);
      break;
    default:
      break;
  }
}

void ConfigureSqliteOnce() {
  static std::once_flag once;
  // Only possible before SQLite's first use in the process; when too late, SQLite's
  // notices are not logged, but every failure still is, by the call that meets it.
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_LOG, &LogFromSqlite, nullptr); });
}

// A table that takes a column per attribute, and the SQL that lists its columns.
struct ObjectTable {
  const char* name;
  const char* info_sql;
};
constexpr ObjectTable kQueues{"queues", "PRAGMA table_info(queues)"};
constexpr ObjectTable kModels{"models", "PRAGMA table_info(models)"};
constexpr ObjectTable kProcesses{"processes", "PRAGMA table_info(processes)"};
constexpr ObjectTable kMessages{"messages", "PRAGMA table_info(messages)"};

std::set<std::string> Columns(Database& db, const ObjectTable& table) {
  std::set<std::string> names;
  Statement st(db, table.info_sql);
  while (st.Step()) names.insert(st.Text(1));
  return names;
}

bool HasTable(Database& db, const char* name) {
  Statement st(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
  st.Bind(1, std::string(name));
  return st.Step();
}

template <typename Record>
bool LacksColumns(Database& db, const ObjectTable& table, const AttributeTable<Record>& rows) {
  const std::set<std::string> have = Columns(db, table);
  for (const Attribute<Record>& a : rows) {
    if (a.alterable() && !have.count(a.column)) return true;
  }
  return false;
}

// Adds a column for every attribute the table lacks, with the attribute's default, so
// that a file made before an attribute existed takes it on.
template <typename Record>
void AddMissingColumns(Database& db, const ObjectTable& table, const AttributeTable<Record>& rows) {
  const std::set<std::string> have = Columns(db, table);
  for (const Attribute<Record>& a : rows) {
    if (!a.alterable() || have.count(a.column)) continue;
    std::string sql = std::string("ALTER TABLE ") + table.name + " ADD COLUMN " + a.column;
    sql += a.is_text()
               ? std::string(" TEXT NOT NULL DEFAULT ''")
               : std::string(" INTEGER NOT NULL DEFAULT ") + std::to_string(a.default_number);
    db.Exec(sql.c_str());
  }
}

// SQLite's word from the system in errno's terms: it gives errno on POSIX and
// GetLastError()'s code on Windows.
int SystemErrno(sqlite3* db) {
  const int system = sqlite3_system_errno(db);
#ifdef _WIN32
  return system != 0 ? ErrnoFromWindows(static_cast<DWORD>(system)) : 0;
#else
  return system;
#endif
}

// After every commit of the connection: the log's size goes to the checkpoint thread.
// Installing this hook also turns SQLite's automatic checkpoints off, which would
// otherwise copy the log back inside the commit that fills it.
int OnCommit(void* checkpointer, sqlite3*, const char*, int frames) {
  static_cast<Checkpointer*>(checkpointer)->Committed(frames);
  return SQLITE_OK;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Database::Database(const std::string& path, bool create) : path_(path), checkpointer_(path) {
  ConfigureSqliteOnce();
  if (create) {
    // Created here first so the file (and the WAL files SQLite derives from it) is 0600.
    // On Windows it is the user's alone; the WAL files there take the folder's ACL, which
    // is the user's alone in a home qmlite made.
    FileDescriptor file = FileDescriptor::Open(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (!file.valid()) throw SystemError("cannot create '" + path + "'", errno);
  }
  // A link in the file's place is refused, as every file qmlite opens.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
    const int system = db_ ? SystemErrno(db_) : 0;
    sqlite3_close(db_);
    db_ = nullptr;
    if (system != 0) throw SystemError("cannot open '" + path + "': " + message, system);
    throw StoreError("cannot open '" + path + "': " + message, code);
  }
  try {
    sqlite3_busy_handler(db_, &WaitWhileBusy, &busy_since_);
    sqlite3_extended_result_codes(db_, 1);
    Exec("PRAGMA journal_mode=WAL");
    sqlite3_wal_hook(db_, &OnCommit, &checkpointer_);
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA foreign_keys=OFF");
    // A small page cache: messages pass through once, so a larger one only costs fresh
    // memory for pages that are never read again.
    Exec("PRAGMA cache_size=-2048");
    // Debian's SQLite zeroes every deleted row and writes every freed page back; FAST
    // zeroes deleted rows on pages that are written anyway, so a commit that deletes a
    // batch of messages writes about a fifth fewer bytes. What is left of a consumed
    // message on a free page is overwritten when the page is reused by later puts.
    Exec("PRAGMA secure_delete=FAST");
    // Statement journals (kept while a many-row change runs in a transaction) stay in
    // memory rather than in temporary files.
    Exec("PRAGMA temp_store=MEMORY");
    if (create) {
      CreateSchema();
    } else {
      Upgrade();
    }
  } catch (...) {
    for (auto& entry : statements_) sqlite3_finalize(entry.second);
    for (sqlite3_stmt* stmt : replaced_) sqlite3_finalize(stmt);
    statements_.clear();
    replaced_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Database::~Database() {
  for (auto& entry : statements_) sqlite3_finalize(entry.second);
  for (sqlite3_stmt* stmt : replaced_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void Database::CreateSchema() {
  WriteTransaction tx(*this);
  Exec(Schema().c_str());
  AddMissingColumns(*this, kQueues, QueueAttributeTable());
  AddMissingColumns(*this, kModels, QueueAttributeTable());
  AddMissingColumns(*this, kProcesses, ProcessAttributeTable());
  SetMeta("schema", kSchemaVersion);
  tx.Commit();
}

void Database::Upgrade() {
  // A read first, so the common case (a file of this version) takes no write lock.
  if (Meta("schema") == std::string(kSchemaVersion) && HasTable(*this, "trigger_state") &&
      HasTable(*this, "models") && Columns(*this, kQueues).count("owner") &&
      !LacksColumns(*this, kQueues, QueueAttributeTable()) &&
      !LacksColumns(*this, kModels, QueueAttributeTable()) &&
      !LacksColumns(*this, kProcesses, ProcessAttributeTable())) {
    return;
  }
  WriteTransaction tx(*this);
  const std::optional<std::string> version = Meta("schema");
  if (version != std::string(kSchemaVersion) && version != std::string(kSecondLayout)) {
    // Files of the first layout: messages lack their rank and put time; a message got in
    // an open unit of work was a row of state 1 (its getter is gone by now: this code
    // cannot share a queue manager with the old), which is backed out; messages taken
    // ahead sat in a table of reservations; GET and PUT were kept as "enabled" flags.
    const std::set<std::string> message_columns = Columns(*this, kMessages);
    if (!message_columns.count("rank")) {
      Exec("ALTER TABLE messages ADD COLUMN rank INTEGER NOT NULL DEFAULT 9");
      Exec("ALTER TABLE messages ADD COLUMN put_ms INTEGER NOT NULL DEFAULT 0");
      Statement stamp(*this, "UPDATE messages SET put_ms=?");
      stamp.Bind(1, NowMs()).Run();
    }
    Exec("UPDATE messages SET state=0, uow=NULL, backout=backout+1 WHERE state=1");
    // That layout counted no state-1 row in the depth: each count is taken afresh from
    // the rows, as the message code keeps it from here on.
    Exec(
        "UPDATE queues SET depth = (SELECT count(*) FROM messages m"
        " WHERE m.qid=queues.id)");
    Exec("DROP TABLE IF EXISTS reservations");
    Exec("DROP INDEX IF EXISTS messages_by_queue");
    const std::set<std::string> queue_columns = Columns(*this, kQueues);
    AddMissingColumns(*this, kQueues, QueueAttributeTable());
    if (queue_columns.count("get_enabled") && !queue_columns.count("inhibit_get")) {
      Exec("UPDATE queues SET inhibit_get = 1 - get_enabled, inhibit_put = 1 - put_enabled");
    }
  }
  if (version != std::string(kSchemaVersion)) RebuildMessages();
  Exec(Schema().c_str());  // tables, indexes and triggers added since: model queues too
  if (!Columns(*this, kQueues).count("owner")) Exec("ALTER TABLE queues ADD COLUMN owner TEXT");
  AddMissingColumns(*this, kQueues, QueueAttributeTable());
  AddMissingColumns(*this, kModels, QueueAttributeTable());
  AddMissingColumns(*this, kProcesses, ProcessAttributeTable());
  SetMeta("schema", kSchemaVersion);
  tx.Commit();
}

void Database::RebuildMessages() {
  // SQLite cannot move columns: the rows go to a table of the new layout, which takes the
  // old one's name, and its sequence, so that no number of a message is given twice.
  std::optional<std::int64_t> sequence;
  {
    Statement st(*this, "SELECT seq FROM sqlite_sequence WHERE name='messages'");
    if (st.Step()) sequence = st.Int(0);
  }
  Exec(("CREATE TABLE messages_rebuilt(" + std::string(kMessageColumns) + ")").c_str());
  Exec("CREATE TABLE IF NOT EXISTS bodies(seq INTEGER PRIMARY KEY, body BLOB NOT NULL)");
  Statement copy(*this,
                 "INSERT INTO messages_rebuilt(seq, qid, state, rank, put_ms, backout, uow, msgid,"
                 " correlid, md, body_length, body) SELECT seq, qid, state, rank, put_ms, backout,"
                 " uow, msgid, correlid, md, length(body), CASE WHEN length(body) <= ?1 THEN body"
                 " END FROM messages");
  copy.Bind(1, kInlineBodyBytes).Run();
  copy.Reset();
  Statement apart(*this,
                  "INSERT INTO bodies(seq, body) SELECT seq, body FROM messages"
                  " WHERE length(body) > ?1");
  apart.Bind(1, kInlineBodyBytes).Run();
  apart.Reset();
  Exec("DROP TABLE messages");  // and its indexes
  Exec("ALTER TABLE messages_rebuilt RENAME TO messages");
  if (sequence) {
    Exec("DELETE FROM sqlite_sequence WHERE name='messages'");
    Statement keep(*this, "INSERT INTO sqlite_sequence(name, seq) VALUES('messages', ?)");
    keep.Bind(1, *sequence).Run();
  }
}

void Database::Fail(const std::string& what) {
  const int code = sqlite3_extended_errcode(db_);
  const int system = SystemErrno(db_);
  std::string message = what + " in '" + path_ + "': " + sqlite3_errmsg(db_);
  if (system != 0 && (code & 0xFF) != SQLITE_BUSY && (code & 0xFF) != SQLITE_CORRUPT &&
      (code & 0xFF) != SQLITE_NOTADB) {
    // The system's words say more than "disk I/O error", and ENOSPC inside an I/O error
    // is a full disk all the same.
    throw SystemError(message, system);
  }
  throw StoreError(message, code);
}

sqlite3_stmt* Database::Prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end() && std::strcmp(sqlite3_sql(it->second), sql) == 0) {
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    Fail("cannot prepare statement");
  }
  if (it != statements_.end()) {
    replaced_.push_back(it->second);
    it->second = stmt;
  } else {
    statements_.emplace(sql, stmt);
  }
  return stmt;
}

void Database::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    sqlite3_free(error);
    Fail("cannot run statement");
  }
}

void Database::SetDurable(bool durable) {
  if (durable == durable_) return;
  // With a commit sync the log is always written without a sync; durable_ then says
  // whether a commit waits for the sync that follows it.
  if (!commit_sync_) Exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  durable_ = durable;
}

void Database::SetCommitSync(std::function<void()> sync) {
  // NORMAL in WAL mode keeps the file consistent through a crash, and syncs the log at
  // every checkpoint before the database file takes its pages.
  Exec("PRAGMA synchronous=NORMAL");
  commit_sync_ = std::move(sync);
}

void Database::CopyLogBack() {
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void Database::SyncLog() {
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
      !log->pMethods) {
    return;  // no log open: nothing was written to one
  }
  if (log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK) {
#ifdef _WIN32
    const int error = ErrnoFromWindows(GetLastError());
#else
    const int error = errno;
#endif
    throw SystemError("cannot sync the log of '" + path_ + "'", error);
  }
}

std::uint32_t Database::DataVersion() {
  unsigned int version = 0;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version);
  return version;
}

std::optional<std::string> Database::Meta(const std::string& key) {
  Statement st(*this, "SELECT value FROM meta WHERE key=?");
  st.Bind(1, key);
  if (!st.Step()) return std::nullopt;
  return st.Text(0);
}

void Database::SetMeta(const std::string& key, const std::string& value) {
  Statement st(*this, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
  st.Bind(1, key).Bind(2, value).Run();
}

// Transactions begin and end by prepared statements: they run on every call, and
// sqlite3_exec would parse them each time.
WriteTransaction::WriteTransaction(Database& db) : db_(db) {
  Statement(db_, "BEGIN IMMEDIATE").Run();
}

WriteTransaction::~WriteTransaction() {
  if (done_) return;
  // A statement that fails may have ended the transaction already; then there is
  // nothing to roll back.
  if (!sqlite3_get_autocommit(db_.handle())) {
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void WriteTransaction::Commit() {
  Statement(db_, "COMMIT").Run();
  done_ = true;
  if (db_.durable_ && db_.commit_sync_) db_.commit_sync_();
}

ReadTransaction::ReadTransaction(Database& db) : db_(db) { Statement(db_, "BEGIN").Run(); }

ReadTransaction::~ReadTransaction() {
  // Preparing the COMMIT can fail (out of memory): a read has nothing to lose, and a
  // destructor must not throw.
  try {
    End();
  } catch (...) {
  }
}

void ReadTransaction::End() {
  if (!open_) return;
  open_ = false;
  // Ends a transaction that only read: nothing to lose, and nothing to report.
  sqlite3_stmt* commit = db_.Prepare("COMMIT");
  sqlite3_step(commit);
  sqlite3_reset(commit);
}

Statement::Statement(Database& db, const char* sql) : db_(db), stmt_(db.Prepare(sql)) {}

Statement::~Statement() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::Bind(int index, const std::string& text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, std::size_t size) {
  // A zero-length blob must still be a blob, not NULL.
  static const char kEmpty = 0;
  sqlite3_bind_blob(stmt_, index, size ? data : &kEmpty, static_cast<int>(size), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.Fail("database step failed");
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) { return sqlite3_column_int64(stmt_, column); }

std::string Statement::Text(int column) {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

std::string Statement::Blob(int column) {
  auto p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

const void* Statement::BlobData(int column) { return sqlite3_column_blob(stmt_, column); }

std::size_t Statement::Bytes(int column) {
  return static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
}

bool Statement::IsNull(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

}  // namespace qmlite
