// Whether a connection's process is alive: each connection holds an exclusive lock (flock
// on POSIX, LockFileEx on Windows) on a lock file of its own in the queue manager's lock
// folder for as long as it lives, and the system drops the lock when the process dies,
// however it dies (on Windows within a moment of its end, as its handles are closed).
#pragma once

#include <optional>
#include <string>

#include "platform/file_descriptor.h"

namespace qmlite {

class LivenessLock {
 public:
  // Creates a fresh lock file in `lock_dir` (made when missing) and locks it. Throws
  // StoreError naming the folder.
  explicit LivenessLock(const std::string& lock_dir);
  ~LivenessLock();  // removes the file
  LivenessLock(const LivenessLock&) = delete;
  LivenessLock& operator=(const LivenessLock&) = delete;
  const std::string& id() const { return id_; }
  // Lets the lock go but leaves the file, so that the connection looks dead to others and
  // is swept like one that died.
  void Abandon() { file_.Reset(); }

 private:
  std::string path_;
  std::string id_;
  FileDescriptor file_;
};

// The lock of connection `id`, taken over when its process is gone: the descriptor holds
// the lock (invalid when the file is gone already), so that one sweeper at a time puts
// the dead connection's work right. nullopt while the process lives.
std::optional<FileDescriptor> TakeOverIfGone(const std::string& lock_dir, const std::string& id);

// Removes connection `id`'s lock file; call while holding its taken-over lock.
void RemoveLockFile(const std::string& lock_dir, const std::string& id);

// True when any connection's lock in `lock_dir` is held.
bool AnyConnectionAlive(const std::string& lock_dir);

// True when no process has id `pid` here (on Windows also when it has ended but lives on
// as an object). A pid of another pid namespace tells nothing, so this is only a cheap
// hint, which the lock then decides.
bool ProcessIsGone(int pid);

// `bytes` random bytes in lower-case hex.
std::string RandomHex(int bytes);

}  // namespace qmlite
