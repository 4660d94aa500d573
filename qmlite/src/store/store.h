// qmlite's SQLite store: RAII around the database and its statements, the schema of a
// queue manager's file (its object tables made from the attribute tables), and the
// pragmas that make it crash-safe (WAL, synchronous commits) and safe with several
// processes (busy timeout, immediate write transactions). Checkpoints of the log run in
// the background (checkpointer.h), never inside a commit.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/errors.h"
#include "store/checkpointer.h"

namespace qmlite {

class Statement;

// Message bodies up to this size are kept in their message's row; larger ones in a table
// of their own, read only when a get returns them.
inline constexpr std::int64_t kInlineBodyBytes = 64 << 10;

class Database {
 public:
  // Opens an existing queue-manager file (create=false), bringing a file of an older
  // qmlite up to date, or creates it with mode 0600 and its schema (create=true).
  // Throws StoreError naming the file.
  Database(const std::string& path, bool create);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() { return db_; }
  const std::string& path() const { return path_; }
  void Exec(const char* sql);
  // Whether commits wait for the disk: on for anything that must survive a crash.
  void SetDurable(bool durable);
  // From now on a commit that waits for the disk is written without a sync and then
  // waits in `sync`, which makes the log durable up to it: the owner of the store sets
  // it so that commits waiting at the same time share one sync (group commit). Without
  // it each such commit syncs the log itself, inside its transaction.
  void SetCommitSync(std::function<void()> sync);
  // Syncs the write-ahead log, and with it every commit written to it so far, by this
  // connection or any other. Throws StoreError when the system reports a failure.
  void SyncLog();
  // Copies what it can of the write-ahead log back into the file now (a PASSIVE
  // checkpoint), so that the next write can start the log again from its beginning;
  // quiet when it cannot.
  void CopyLogBack();
  std::int64_t Changes() { return sqlite3_changes64(db_); }
  // SQLite's count of changes to the file, as of the read transaction this connection
  // has open: it moves with every commit, of this connection or any other in any
  // process, that the transaction sees. Only meaningful inside a read transaction.
  std::uint32_t DataVersion();

  std::optional<std::string> Meta(const std::string& key);
  void SetMeta(const std::string& key, const std::string& value);

  // Throws the StoreError for the connection's last failure, `what` first.
  [[noreturn]] void Fail(const std::string& what);

 private:
  friend class Statement;
  friend class ReadTransaction;
  friend class WriteTransaction;
  // Prepared statements by the address of their SQL text, reused so a get or put does not
  // re-parse its SQL nor compare or copy the text to find it. The SQL is a literal or a
  // string that lives as long as the program; a different text at an address seen before
  // is prepared anew.
  sqlite3_stmt* Prepare(const char* sql);
  void CreateSchema();
  void Upgrade();
  // Moves the messages of a file of the second layout into the current one.
  void RebuildMessages();
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
  std::vector<sqlite3_stmt*> replaced_;               // finalized with the database: still in use
  std::chrono::steady_clock::time_point busy_since_;  // of the wait for a lock, if any
  std::string path_;
  Checkpointer checkpointer_;
  sqlite3* db_ = nullptr;
  bool durable_ = true;
  std::function<void()> commit_sync_;
};

// A write transaction taken at once (BEGIN IMMEDIATE), rolled back unless committed, so
// that two processes never interleave a read and the write that depends on it. With a
// commit sync set (Database::SetCommitSync), a durable commit is seen by other
// connections as soon as it is written and Commit() returns once it is on the disk; if
// that sync fails, Commit() throws with the transaction committed but maybe not durable,
// as a failing disk leaves any outcome uncertain.
class WriteTransaction {
 public:
  explicit WriteTransaction(Database& db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void Commit();

 private:
  Database& db_;
  bool done_ = false;
};

// A read transaction (BEGIN, then the first read), so that the reads of one call share a
// single snapshot and a single taking of SQLite's locks; ended by End() or the owner's
// end. A write needs it ended first.
class ReadTransaction {
 public:
  explicit ReadTransaction(Database& db);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  void End();

 private:
  Database& db_;
  bool open_ = true;
};

class Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, const std::string& text);
  Statement& BindBlob(int index, const void* data, std::size_t size);
  Statement& BindNull(int index);
  // Advances to the next row; false when there is none.
  bool Step();
  void Run() { Step(); }
  // Ends the statement (and the read it holds) and clears its bindings.
  void Reset();

  std::int64_t Int(int column);
  std::string Text(int column);
  std::string Blob(int column);
  const void* BlobData(int column);
  std::size_t Bytes(int column);
  bool IsNull(int column);

 private:
  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace qmlite
