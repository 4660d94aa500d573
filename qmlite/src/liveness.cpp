// Lock files of live connections (flock).
#include "liveness.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/rand.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "errors.h"

namespace qmlite {

// Two hex digits per byte, high nibble first, so 16 bytes give a 32-character id.
std::string RandomHex(int bytes) {
  std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
  if (RAND_bytes(raw.data(), bytes) != 1) throw StoreError("no random bytes", 0);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Each try uses a fresh random name, so O_EXCL fails only on a collision, which is retried. Any
// other open error ends the tries. When all ten fail, the throw carries the last errno, or EEXIST
// if none was recorded.
LivenessLock::LivenessLock(const std::string& lock_dir) {
  if (mkdir(lock_dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw SystemError("cannot create '" + lock_dir + "'", errno);
  }
  int error = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    id_ = RandomHex(16);
    path_ = lock_dir + "/" + id_;
    file_ = FileDescriptor::Open(path_, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (!file_.valid()) {
      error = errno;
      if (error != EEXIST) break;
      continue;
    }
    if (flock(file_.get(), LOCK_EX) == 0) {
      // A sweeper may have removed the file between open and flock; then start again.
      struct stat held {};
      struct stat named {};
      if (fstat(file_.get(), &held) == 0 && stat(path_.c_str(), &named) == 0 &&
          held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
        return;
      }
    }
    // Closing drops the flock, and the next try starts under a new name.
    file_.Reset();
  }
  throw SystemError("cannot create a lock file in '" + lock_dir + "'", error ? error : EEXIST);
}

// The file is unlinked while still locked; the lock goes only when file_ closes afterwards.
LivenessLock::~LivenessLock() {
  if (file_.valid()) unlink(path_.c_str());
}

// An empty descriptor means the file no longer exists. A locked one means no one held it. nullopt
// means it is held, or could not be opened for another reason.
std::optional<FileDescriptor> TakeOverIfGone(const std::string& lock_dir, const std::string& id) {
  FileDescriptor file = FileDescriptor::Open(lock_dir + "/" + id, O_RDWR);
  if (!file.valid()) {
    if (errno == ENOENT) return FileDescriptor();
    return std::nullopt;
  }
  if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return file;
}

void RemoveLockFile(const std::string& lock_dir, const std::string& id) {
  unlink((lock_dir + "/" + id).c_str());
}

// Only ESRCH counts as gone. EPERM means the process exists, and a pid of 0 or less is never gone,
// since kill would then aim at a process group.
bool ProcessIsGone(int pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

bool AnyConnectionAlive(const std::string& lock_dir) {
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, DirCloser> dir(opendir(lock_dir.c_str()));
  if (!dir) return false;
  while (dirent* entry = readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    // A file that cannot be taken over counts as alive. One taken over is unlocked again as its
    // descriptor goes out of scope.
    if (!TakeOverIfGone(lock_dir, entry->d_name)) return true;
  }
  return false;
}

}  // namespace qmlite
