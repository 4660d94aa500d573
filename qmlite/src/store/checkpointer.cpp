// The checkpoint thread and its connection.
#include "store/checkpointer.h"

#include <sqlite3.h>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace qmlite {
namespace {

// Held by a checkpoint thread while it is inside SQLite, and by fork() around the copy
// of the process, so that a child never inherits SQLite's mutexes held by a thread it
// does not have.
std::mutex& ForkGuard() {
  static std::mutex* guard = [] {
    auto* made = new std::mutex;  // never destroyed: a thread may still checkpoint at exit
#ifndef _WIN32
    pthread_atfork([] { ForkGuard().lock(); }, [] { ForkGuard().unlock(); },
                   [] { ForkGuard().unlock(); });
#endif
    return made;
  }();
  return *guard;
}

// The thread's own connection to the file, in WAL mode (a connection learns the mode only
// from a first read, and checkpoints nothing before it); nullptr when it cannot open.
sqlite3* Open(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace

Checkpointer::Checkpointer(const std::string& path) : path_(path) { ForkGuard(); }

Checkpointer::~Checkpointer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void Checkpointer::Committed(int frames) {
  const int at = log_at_checkpoint_.load(std::memory_order_relaxed);
  // A log shorter than at the last checkpoint has started again from its beginning.
  const int fresh = frames < at ? frames : frames - at;
  if (fresh < kFramesDue) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (due_) return;
    due_ = true;
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        due_ = false;  // no thread now: a later commit tries again
        return;
      }
    }
  }
  wake_.notify_one();
}

void Checkpointer::Run() {
  sqlite3* db = nullptr;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return due_ || stopping_; });
      if (stopping_) break;
    }
    {
      std::lock_guard<std::mutex> no_fork(ForkGuard());
      if (!db) db = Open(path_);
      int log = 0;
      int copied = 0;
      // A failure (a full disk, say) leaves the frames in the log, which stays correct;
      // the next commit that finds enough new frames tries again.
      if (db &&
          sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) ==
              SQLITE_OK &&
          log >= 0) {
        log_at_checkpoint_.store(log, std::memory_order_relaxed);
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    due_ = false;
  }
  std::lock_guard<std::mutex> no_fork(ForkGuard());
  sqlite3_close(db);
}

}  // namespace qmlite
