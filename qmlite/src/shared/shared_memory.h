// Memory shared between processes: a file mapped shared by every process that maps it
// (its content outlives each of them), and what to place in it: a robust process-shared
// mutex, which tells the next locker when its owner died holding it, and a counter that
// processes sleep on until it moves. On POSIX an mmap of the file, a robust pthread mutex
// and a futex; on Windows a file mapping, a named mutex and a named semaphore, whose
// random names are what the shared record holds.
#pragma once

#ifndef _WIN32
#include <pthread.h>
#endif

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_descriptor.h"

namespace qmlite {

// A file mapped shared, and the lock that says who may set it up: every process that has
// it mapped holds a shared lock on it for as long as it does, so that a process can set it
// up (size it, give it its disk space, write its first content) only while it has the file
// to itself.
class SharedFile {
 public:
  // Opens the file at `path`, or creates it (only the user's) when there is none, never
  // through a link; takes the lock alone when no other process has the file open, else
  // shared (waiting for a set-up under way); and maps it when it holds `size` bytes.
  // Throws StoreError naming the file.
  SharedFile(const std::string& path, std::size_t size);
  ~SharedFile();
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  const std::string& path() const { return path_; }
  // Whether no other process has the file open: only then may it be set up.
  bool alone() const { return alone_; }
  // Whether the file was empty when opened (new, or cut to nothing).
  bool empty() const { return empty_; }
  // The mapping; null when the file is shorter than `size`.
  void* base() const { return base_; }
  // Alone: sizes the file, gives all of it its disk space (so that a store there never
  // faults on a full disk) and maps it. Throws StoreError (SQLITE_FULL for a full disk).
  void Extend();
  // Lets the lock go from alone to shared, once the content is set up or found good.
  void Share();
  // Whether the file is still where it was opened, whole: false once it was removed,
  // replaced or cut short, after which its mapping must not be touched.
  bool InPlace() const;

 private:
  void Map();

  std::string path_;
  FileDescriptor file_;
#ifdef _WIN32
  WindowsHandle mapping_;
#endif
  void* base_ = nullptr;
  std::size_t size_ = 0;
  bool alone_ = false;
  bool empty_ = false;
};

class ProcessMutex {
 public:
  // Sets up a mutex in shared memory that `at` points to (zeroed or stale).
  static void Initialize(ProcessMutex* at);
  // Whether the mutex as found in a file that may be damaged can be locked: on Windows
  // its name must be one Initialize wrote; on POSIX its bytes are the system's, which
  // cannot be checked (Lock then fails, or waits, as the system decides).
  bool Sound() const;
  // Returns true when the previous owner died holding the mutex: what it guards may be
  // half changed, and the caller must cope. The thread that locks unlocks. Throws
  // StoreError when the mutex cannot be locked (on Windows, opened or waited for).
  bool Lock();
  void Unlock();

 private:
#ifdef _WIN32
  // Each process opens the mutex of this name once and keeps the handle for its life.
  char name_[64];
#else
  pthread_mutex_t mutex_;
#endif
};

// A counter in shared memory that processes can sleep on until it moves. A sleeper reads
// the value, checks what it waits for, and sleeps only while the value is still the one
// it read, so a move made after the read is never missed; a process that dies asleep
// costs the next movers a wasted wake-up each, nothing more.
class WaitWord {
 public:
  // Sets up a counter in shared memory that `at` points to (zeroed or stale). Throws
  // StoreError on Windows when the semaphore cannot be made.
  static void Initialize(WaitWord* at);
  // As ProcessMutex::Sound, for the semaphore's name on Windows.
  bool Sound() const;
  std::uint32_t value() const { return value_.load(); }
  // Returns once the value is no longer `seen`, or after `timeout`; it may return early.
  void Wait(std::uint32_t seen, std::chrono::milliseconds timeout);
  // Moves the value on and wakes every process asleep on it.
  void Bump();

 private:
  std::atomic<std::uint32_t> value_;
  std::atomic<std::uint32_t> sleepers_;
#ifdef _WIN32
  char name_[40];  // of the semaphore, released once for each sleeper
#endif
};

class ProcessLock {
 public:
  explicit ProcessLock(ProcessMutex& mutex) : mutex_(mutex) { owner_died_ = mutex_.Lock(); }
  ~ProcessLock() { mutex_.Unlock(); }
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
  bool owner_died() const { return owner_died_; }

 private:
  ProcessMutex& mutex_;
  bool owner_died_ = false;
};

// An identifier of the running system boot, so that shared memory kept in a file can
// tell that the processes which used it are gone since a restart; "" when unknown.
std::string BootId();

}  // namespace qmlite
