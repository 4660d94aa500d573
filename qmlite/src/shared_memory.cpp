// Shared file mappings and robust process-shared mutexes (POSIX).
#include "shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors.h"

namespace qmlite {

// Opens or creates the file and holds an exclusive flock on it while it grows it to `size`, maps
// it, reserves `allocated` bytes of disk from offset 0 and runs `prepare` on the mapping. Another
// process in this constructor for the same file waits at the flock, so it never sees half-done
// preparation.
SharedFile::SharedFile(const std::string& path, std::size_t size, std::size_t allocated,
                       const std::function<void(void* base)>& prepare)
    : path_(path), size_(size) {
  file_ = FileDescriptor::Open(path, O_RDWR | O_CREAT, 0600);
  if (!file_.valid()) throw SystemError("cannot open '" + path + "'", errno);
  if (flock(file_.get(), LOCK_EX) != 0) throw SystemError("cannot lock '" + path + "'", errno);
  struct stat st {};
  if (fstat(file_.get(), &st) != 0) throw SystemError("cannot read '" + path + "'", errno);
  // Only grows: a larger file keeps its size, and bytes that ftruncate adds read as zero.
  if (static_cast<std::size_t>(st.st_size) < size &&
      ftruncate(file_.get(), static_cast<off_t>(size)) != 0) {
    throw SystemError("cannot size '" + path + "'", errno);
  }
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file_.get(), 0);
  if (map == MAP_FAILED) throw SystemError("cannot map '" + path + "'", errno);
  base_ = map;
  try {
    Allocate(0, allocated);
    prepare(base_);
  } catch (...) {
    // A throwing constructor runs no destructor, so the mapping is undone here.
    munmap(base_, size_);
    throw;
  }
  flock(file_.get(), LOCK_UN);
}

SharedFile::~SharedFile() {
  if (base_) munmap(base_, size_);
}

void SharedFile::Allocate(std::size_t offset, std::size_t length) {
  const int rc =
      posix_fallocate(file_.get(), static_cast<off_t>(offset), static_cast<off_t>(length));
  // posix_fallocate returns its error number rather than setting errno, so `rc` is the code passed
  // on.
  if (rc != 0) throw SystemError("cannot allocate space in '" + path_ + "'", rc);
}

void ProcessMutex::Initialize(ProcessMutex* at) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&at->mutex_, &attr);
  pthread_mutexattr_destroy(&attr);
}

// True when the last owner died holding the mutex: the data it guards may be half changed. Marking
// the mutex consistent keeps it usable for later lockers.
bool ProcessMutex::Lock() {
  const int rc = pthread_mutex_lock(&mutex_);
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&mutex_);
    return true;
  }
  return false;
}

void ProcessMutex::Unlock() { pthread_mutex_unlock(&mutex_); }

// Trailing newlines and spaces are trimmed. An unreadable file yields "".
std::string BootId() {
  bool ok = false;
  std::string id = ReadWholeFile("/proc/sys/kernel/random/boot_id", &ok);
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return ok ? id : std::string();
}

}  // namespace qmlite
