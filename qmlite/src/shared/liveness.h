// Whether a connection's process is alive: each connection holds an exclusive lock (flock
// on POSIX, LockFileEx on Windows) on a lock file of its own in the queue manager's lock
// folder for as long as it lives, and the system drops the lock when the process dies,
// however it dies (on Windows within a moment of its end, as its handles are closed). A
// lock file that is gone (a tidy-up of a temporary folder removed it) tells the same as a
// free lock: its connection is dead, unless it lives and puts the file back, which a live
// connection does at its next call.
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
  // Makes the lock file anew under the same name, and locks it, when it was removed; does
  // nothing while it is in place. Returns whether it did. Throws StoreError when it
  // cannot.
  bool KeepInPlace();
  // Lets the lock go but leaves the file, so that the connection looks dead to others and
  // is swept like one that died.
  void Abandon() { file_.Reset(); }

 private:
  // Creates and locks the file at path_; false when another process holds one there.
  bool Create(int* error);

  std::string path_;
  std::string id_;
  FileDescriptor file_;
};

// The lock of connection `id`, taken over when its process is gone, or made and locked
// when its lock file is gone: the descriptor holds the lock, so that one sweeper at a time
// puts the dead connection's work right (and a live connection that comes to put its file
// back learns that it was taken for dead). nullopt while the connection lives.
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
