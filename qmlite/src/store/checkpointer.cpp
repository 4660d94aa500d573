// The checkpoint thread and its connection.
#include "store/checkpointer.h"

#include <sqlite3.h>

#include <chrono>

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

using Clock = std::chrono::steady_clock;

// How a restart waits for the writer and the readers of the log to let it through: it
// tries again every 20 us up to kRestartWaitMs. SQLite's own timeout first waits a
// millisecond, and so loses every time to a writer that commits again and again.
int RetrySoon(void* started_at, int attempt) {
  auto& start = *static_cast<Clock::time_point*>(started_at);
  if (attempt == 0) start = Clock::now();
  if (Clock::now() - start >= std::chrono::milliseconds(Checkpointer::kRestartWaitMs)) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(20));
  return 1;
}

// The thread's own connection to the file, in WAL mode (a connection learns the mode only
// from a first read, and checkpoints nothing before it); nullptr when it cannot open.
sqlite3* Open(const std::string& path, Clock::time_point* busy_since) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_handler(db, &RetrySoon, busy_since);  // a passive checkpoint never waits
  return db;
}

// Runs a checkpoint of `mode`; the log's length in frames after it, or -1 when it failed.
// A failure (a full disk, or a restart that found the log busy) leaves the frames in the
// log, which stays correct; the next commit that finds enough new frames tries again.
int Checkpoint(sqlite3* db, int mode) {
  int log = 0;
  int copied = 0;
  if (sqlite3_wal_checkpoint_v2(db, "main", mode, &log, &copied) != SQLITE_OK) return -1;
  return log;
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
  Clock::time_point busy_since;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return due_ || stopping_; });
      if (stopping_) break;
    }
    {
      std::lock_guard<std::mutex> no_fork(ForkGuard());
      if (!db) db = Open(path_, &busy_since);
      int log = db ? Checkpoint(db, SQLITE_CHECKPOINT_PASSIVE) : -1;
      if (log >= kFramesToRestart) {
        const int restarted = Checkpoint(db, SQLITE_CHECKPOINT_RESTART);
        if (restarted >= 0) log = restarted;
      }
      if (log >= 0) log_at_checkpoint_.store(log, std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    due_ = false;
  }
  std::lock_guard<std::mutex> no_fork(ForkGuard());
  sqlite3_close(db);
}

}  // namespace qmlite
