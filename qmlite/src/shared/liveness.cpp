// Lock files of live connections: flock on POSIX; on Windows LockFileEx over the whole
// file, which the system also drops when the owning process ends.
#include "shared/liveness.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <cerrno>
#include <vector>

#include "base/errors.h"
#include "platform/file_system.h"
#include "platform/random_bytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qmlite {
namespace {

#ifdef _WIN32

bool LockWhole(const FileDescriptor& file, DWORD flags) {
  OVERLAPPED at{};  // from offset 0
  return LockFileEx(file.handle(), LOCKFILE_EXCLUSIVE_LOCK | flags, 0, MAXDWORD, MAXDWORD, &at) !=
         0;
}

bool Lock(const FileDescriptor& file) { return LockWhole(file, 0); }
bool TryLock(const FileDescriptor& file) { return LockWhole(file, LOCKFILE_FAIL_IMMEDIATELY); }

// Whether `path` still names the file `file` holds: volume and file index alike.
bool StillNamed(const FileDescriptor& file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION held{};
  BY_HANDLE_FILE_INFORMATION named{};
  // A file whose deletion is pending cannot be opened by name any more.
  const WindowsHandle by_name(CreateFileW(WideFromUtf8(path).c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return by_name.valid() && GetFileInformationByHandle(file.handle(), &held) &&
         GetFileInformationByHandle(by_name.get(), &named) &&
         held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow;
}

// Whether the file `file` holds has not been removed: Windows keeps a removed file that
// is still open, its deletion pending, until its last handle closes.
bool InPlace(const FileDescriptor& file) {
  FILE_STANDARD_INFO info{};
  return !GetFileInformationByHandleEx(file.handle(), FileStandardInfo, &info, sizeof info) ||
         (!info.DeletePending && info.NumberOfLinks > 0);
}

#else

bool Lock(const FileDescriptor& file) { return flock(file.get(), LOCK_EX) == 0; }
bool TryLock(const FileDescriptor& file) { return flock(file.get(), LOCK_EX | LOCK_NB) == 0; }

bool StillNamed(const FileDescriptor& file, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return fstat(file.get(), &held) == 0 && stat(path.c_str(), &named) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

bool InPlace(const FileDescriptor& file) {
  struct stat held {};
  return fstat(file.get(), &held) != 0 || held.st_nlink > 0;
}

#endif

}  // namespace

std::string RandomHex(int bytes) {
  std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
  if (!RandomBytes(raw.data(), raw.size())) throw StoreError("no random bytes", 0);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

LivenessLock::LivenessLock(const std::string& lock_dir) {
  if (!MakePrivateFolder(lock_dir) && errno != EEXIST) {
    throw SystemError("cannot create '" + lock_dir + "'", errno);
  }
  const std::string problem = FolderProblem(lock_dir, false);
  if (!problem.empty()) throw StoreError(problem, SQLITE_CANTOPEN);
  int error = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    id_ = RandomHex(16);
    path_ = lock_dir + "/" + id_;
    if (Create(&error)) return;
    if (error != EEXIST) break;
  }
  throw SystemError("cannot create a lock file in '" + lock_dir + "'", error ? error : EEXIST);
}

LivenessLock::~LivenessLock() {
  if (file_.valid()) RemoveFile(path_);
}

bool LivenessLock::Create(int* error) {
  file_ = FileDescriptor::Open(path_, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (!file_.valid()) {
    *error = errno;
    return false;
  }
  // A sweeper may have removed the file between open and lock.
  if (Lock(file_) && StillNamed(file_, path_)) return true;
  file_.Reset();
  *error = EEXIST;
  return false;
}

bool LivenessLock::KeepInPlace() {
  if (!file_.valid() || InPlace(file_)) return false;
  // Closed first: on Windows the name is free only once the removed file's last handle
  // has gone.
  file_.Reset();
  int error = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (Create(&error)) return true;
    if (error != EEXIST) break;
    // A sweeper made the file, having taken this connection for dead: once it is done
    // (it removes the file), or if it died, the name is this connection's again.
    FileDescriptor other = FileDescriptor::Open(path_, O_RDWR);
    if (other.valid() && Lock(other) && StillNamed(other, path_)) {
      file_ = std::move(other);
      return true;
    }
  }
  throw SystemError("cannot make the lock file '" + path_ + "' again", error ? error : EEXIST);
}

std::optional<FileDescriptor> TakeOverIfGone(const std::string& lock_dir, const std::string& id) {
  const std::string path = lock_dir + "/" + id;
  for (int attempt = 0; attempt < 10; ++attempt) {
    FileDescriptor file = FileDescriptor::Open(path, O_RDWR);
    if (!file.valid() && errno == ENOENT) {
      // Gone: the connection is dead, or lives and has yet to put its file back, which it
      // cannot do once this one is there.
      file = FileDescriptor::Open(path, O_RDWR | O_CREAT | O_EXCL, 0600);
      if (!file.valid() && errno == EEXIST) continue;  // put back meanwhile: look again
      // No lock folder either (a store restored from a backup): made, to hold the lock in.
      if (!file.valid() && errno == ENOENT && MakePrivateFolder(lock_dir)) continue;
    }
    if (!file.valid() || !TryLock(file)) return std::nullopt;
    // Another sweeper may have removed it between open and lock, done with it.
    if (StillNamed(file, path)) return file;
  }
  return std::nullopt;
}

void RemoveLockFile(const std::string& lock_dir, const std::string& id) {
  RemoveFile(lock_dir + "/" + id);
}

#ifdef _WIN32

bool ProcessIsGone(int pid) {
  if (pid <= 0) return false;
  const WindowsHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process.valid()) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  // A process that has ended lives on as an object while someone holds a handle to it.
  DWORD code = 0;
  return GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE;
}

#else

bool ProcessIsGone(int pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

#endif

bool AnyConnectionAlive(const std::string& lock_dir) {
  for (const std::string& name : FolderEntries(lock_dir)) {
    if (name[0] == '.') continue;
    FileDescriptor file = FileDescriptor::Open(lock_dir + "/" + name, O_RDWR);
    // Removed meanwhile: dead. Refused (on Windows, removed but still held open): alive.
    if (!file.valid() ? errno != ENOENT : !TryLock(file)) return true;
  }
  return false;
}

}  // namespace qmlite
