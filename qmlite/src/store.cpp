// SQLite plumbing and the queue-manager schema.
#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qmlite {
namespace {

// Messages: state 0 = committed and available, 1 = got inside the unit of work of `uow`
// (hidden from everyone else), 2 = put inside `uow` (not yet visible). `depth` of a queue
// counts states 0 and 2, as IBM MQ's CurrentQDepth does.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS queues(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  descr TEXT NOT NULL DEFAULT '',
  boqname TEXT NOT NULL DEFAULT '',
  bothresh INTEGER NOT NULL DEFAULT 0,
  trigger INTEGER NOT NULL DEFAULT 0,
  trigtype INTEGER NOT NULL DEFAULT 1,
  trigdpth INTEGER NOT NULL DEFAULT 1,
  trigmpri INTEGER NOT NULL DEFAULT 0,
  trigdata TEXT NOT NULL DEFAULT '',
  initq TEXT NOT NULL DEFAULT '',
  process TEXT NOT NULL DEFAULT '',
  get_enabled INTEGER NOT NULL DEFAULT 1,
  put_enabled INTEGER NOT NULL DEFAULT 1,
  maxdepth INTEGER NOT NULL DEFAULT 5000,
  maxmsgl INTEGER NOT NULL DEFAULT 4194304,
  depth INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS processes(
  name TEXT PRIMARY KEY,
  descr TEXT NOT NULL DEFAULT '',
  applicid TEXT NOT NULL DEFAULT '',
  userdata TEXT NOT NULL DEFAULT '',
  envrdata TEXT NOT NULL DEFAULT '',
  appltype INTEGER NOT NULL DEFAULT 6);
CREATE TABLE IF NOT EXISTS messages(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  qid INTEGER NOT NULL,
  state INTEGER NOT NULL,
  uow TEXT,
  msgid BLOB NOT NULL,
  correlid BLOB NOT NULL,
  backout INTEGER NOT NULL DEFAULT 0,
  md BLOB NOT NULL,
  body BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS messages_by_queue ON messages(qid, state, seq);
CREATE INDEX IF NOT EXISTS messages_by_uow ON messages(uow, state) WHERE uow IS NOT NULL;
)SQL";

// Messages a connection's unit of work has taken ahead of its gets. They stay available
// in `messages` (so a reservation writes a small row, not the message) and are hidden
// from every other get. The table holds a few runs at most, so it needs no index on
// `uow`. Made on every open, so stores made before it gain it.
constexpr const char* kReservationSchema =
    "CREATE TABLE IF NOT EXISTS reservations(seq INTEGER PRIMARY KEY, uow TEXT NOT NULL)";

constexpr int kBusyTimeoutMs = 30000;

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  int code = db ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
  throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"), code);
}

}  // namespace

Database::Database(const std::string& path, bool create) {
  if (create) {
    // Created here first so the file (and the WAL files SQLite derives from it) is 0600.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      throw StoreError("cannot create '" + path + "': " + std::strerror(errno), SQLITE_CANTOPEN);
    }
    close(fd);
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open '" + path + "': " + message, SQLITE_CANTOPEN);
  }
  try {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    Exec("PRAGMA journal_mode=WAL");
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
    if (create) Exec(kSchema);
    Exec(kReservationSchema);
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

Database::~Database() {
  for (auto& entry : statements_) sqlite3_finalize(entry.second);
  sqlite3_close(db_);
}

sqlite3_stmt* Database::Prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    Fail(db_, "cannot prepare statement");
  }
  statements_.emplace(sql, stmt);
  return stmt;
}

void Database::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw StoreError(message, sqlite3_extended_errcode(db_));
  }
}

void Database::SetDurable(bool durable) {
  if (durable == durable_) return;
  Exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  durable_ = durable;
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

WriteTransaction::WriteTransaction(Database& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction() {
  if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
  db_.Exec("COMMIT");
  done_ = true;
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
  Fail(db_.handle(), "database step failed");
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

bool Statement::IsNull(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

}  // namespace qmlite
