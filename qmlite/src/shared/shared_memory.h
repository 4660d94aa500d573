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

class SharedFile {
 public:
  // Opens or creates (mode 0600) the file at `path`, sizes it to `size` bytes of which
  // only the first `allocated` get disk blocks, and maps it. `prepare` runs with the
  // mapping while this process holds the file's exclusive lock, so that only one process
  // at a time can set it up. Throws StoreError naming the file.
  SharedFile(const std::string& path, std::size_t size, std::size_t allocated,
             const std::function<void(void* base)>& prepare);
  ~SharedFile();
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  void* base() const { return base_; }
  const std::string& path() const { return path_; }
  // Gives [offset, offset + length) disk blocks, so that a store there never faults on a
  // full disk; throws StoreError (SQLITE_FULL for a full disk) when it cannot.
  void Allocate(std::size_t offset, std::size_t length);

 private:
  std::string path_;
  FileDescriptor file_;
#ifdef _WIN32
  WindowsHandle mapping_;
#endif
  void* base_ = nullptr;
  std::size_t size_ = 0;
};

class ProcessMutex {
 public:
  // Sets up a mutex in shared memory that `at` points to (zeroed or stale).
  static void Initialize(ProcessMutex* at);
  // Returns true when the previous owner died holding the mutex: what it guards may be
  // half changed, and the caller must cope. The thread that locks unlocks. Throws
  // StoreError on Windows when the named mutex cannot be opened or waited for.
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
