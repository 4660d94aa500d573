// Shared file mappings, robust process-shared mutexes and wait words: mmap, a robust
// pthread mutex and a futex on POSIX; on Windows a file mapping, a named mutex and a named
// semaphore.
#include "shared/shared_memory.h"

#include <fcntl.h>

#include <cerrno>

#include "base/errors.h"

#ifdef _WIN32
#include <winioctl.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/file_system.h"
#include "shared/liveness.h"
#else
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#endif

namespace qmlite {
namespace {

// Opens the file at `path`, or creates it (only the user's, file_system.h) when there is
// none: never through a link, and never a file someone else put there meanwhile.
FileDescriptor OpenOrCreate(const std::string& path) {
  for (;;) {
    FileDescriptor file = FileDescriptor::Open(path, O_RDWR);
    if (file.valid() || errno != ENOENT) return file;
    file = FileDescriptor::Open(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (file.valid() || errno != EEXIST) return file;
  }
}

}  // namespace

#ifdef _WIN32

namespace {

// The set-up lock is a byte far beyond the end of the file: Windows locks bar reads and
// writes of the bytes they cover, and no one reads or writes there.
constexpr DWORD kSetUpLockOffsetHigh = 0x40000000;

bool SetUpLock(HANDLE file, bool lock) {
  OVERLAPPED at{};
  at.OffsetHigh = kSetUpLockOffsetHigh;
  return lock ? LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != 0
              : UnlockFileEx(file, 0, 1, 0, &at) != 0;
}

// Writes zeros over [offset, offset + length): in a sparse file that is what gives the
// range its disk space.
void WriteZeros(HANDLE file, const std::string& path, std::size_t offset, std::size_t length) {
  static const std::vector<char> zeros(64 * 1024, 0);
  while (length > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min(length, zeros.size()));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD written = 0;
    if (!WriteFile(file, zeros.data(), chunk, &written, &at) || written != chunk) {
      throw SystemError("cannot allocate space in '" + path + "'",
                        ErrnoFromWindows(GetLastError()));
    }
    offset += chunk;
    length -= chunk;
  }
}

}  // namespace

SharedFile::SharedFile(const std::string& path, std::size_t size, std::size_t allocated,
                       const std::function<void(void* base)>& prepare)
    : path_(path), size_(size) {
  file_ = OpenOrCreate(path);
  if (!file_.valid()) throw SystemError("cannot open '" + path + "'", errno);
  const HANDLE file = file_.handle();
  if (!SetUpLock(file, true)) {
    throw SystemError("cannot lock '" + path + "'", ErrnoFromWindows(GetLastError()));
  }
  LARGE_INTEGER current{};
  if (!GetFileSizeEx(file, &current)) {
    throw SystemError("cannot read '" + path + "'", ErrnoFromWindows(GetLastError()));
  }
  if (static_cast<std::size_t>(current.QuadPart) < size) {
    // Sparse, so that only the pages given by Allocate take disk space; where the file
    // system has no sparse files the whole size is allocated here, which is as safe.
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
      throw SystemError("cannot size '" + path + "'", ErrnoFromWindows(GetLastError()));
    }
    // Only a file no one has mapped yet is short, so nobody's data is overwritten.
    WriteZeros(file, path, 0, allocated);
  }
  const auto size64 = static_cast<std::uint64_t>(size);
  mapping_.Reset(CreateFileMappingW(file, nullptr, PAGE_READWRITE, static_cast<DWORD>(size64 >> 32),
                                    static_cast<DWORD>(size64 & 0xFFFFFFFFu), nullptr));
  if (!mapping_.valid()) {
    throw SystemError("cannot map '" + path + "'", ErrnoFromWindows(GetLastError()));
  }
  base_ = MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, size);
  if (!base_) throw SystemError("cannot map '" + path + "'", ErrnoFromWindows(GetLastError()));
  try {
    prepare(base_);
  } catch (...) {
    UnmapViewOfFile(base_);
    SetUpLock(file, false);
    throw;
  }
  SetUpLock(file, false);
}

SharedFile::~SharedFile() {
  if (base_) UnmapViewOfFile(base_);
}

void SharedFile::Allocate(std::size_t offset, std::size_t length) {
  WriteZeros(file_.handle(), path_, offset, length);
}

namespace {

// Each process opens a queue manager's named mutex and semaphores once, by the names in
// the shared record, and keeps the handles for its life.
HANDLE Named(const char* name, const std::function<HANDLE(const std::wstring&)>& open) {
  static std::mutex guard;
  static std::map<std::string, WindowsHandle>* opened = new std::map<std::string, WindowsHandle>;
  std::lock_guard<std::mutex> lock(guard);
  WindowsHandle& handle = (*opened)[name];
  if (!handle.valid()) {
    handle.Reset(open(WideFromUtf8(name)));
    if (!handle.valid()) {
      throw SystemError(std::string("cannot open '") + name + "'",
                        ErrnoFromWindows(GetLastError()));
    }
  }
  return handle.get();
}

HANDLE MutexNamed(const char* name) {
  return Named(name,
               [](const std::wstring& wide) { return CreateMutexW(nullptr, FALSE, wide.c_str()); });
}

HANDLE SemaphoreNamed(const char* name) {
  return Named(name, [](const std::wstring& wide) {
    return CreateSemaphoreW(nullptr, 0, LONG_MAX, wide.c_str());
  });
}

// A name no earlier set-up used: an object of one, still held open by a process that has
// not noticed, is never mistaken for this one's. Global, so that the connections of every
// session of the machine (a service's among them) meet on it.
template <std::size_t N>
void FreshName(char (&name)[N]) {
  const std::string fresh = "Global\\qmlite-" + RandomHex(16);
  std::memset(name, 0, N);
  std::memcpy(name, fresh.data(), std::min(fresh.size(), N - 1));
}

}  // namespace

void ProcessMutex::Initialize(ProcessMutex* at) {
  FreshName(at->name_);
  // A named mutex lasts while some process has it open; opened here, by the process that
  // sets the record up, it cannot vanish with a process that dies holding it, and the next
  // locker learns that the owner died.
  MutexNamed(at->name_);
}

bool ProcessMutex::Lock() {
  switch (WaitForSingleObject(MutexNamed(name_), INFINITE)) {
    case WAIT_OBJECT_0:
      return false;
    case WAIT_ABANDONED:
      return true;
    default:
      throw SystemError(std::string("cannot lock the mutex '") + name_ + "'",
                        ErrnoFromWindows(GetLastError()));
  }
}

void ProcessMutex::Unlock() { ReleaseMutex(MutexNamed(name_)); }

void WaitWord::Initialize(WaitWord* at) {
  at->value_.store(0);
  at->sleepers_.store(0);
  FreshName(at->name_);
  // Opened here for the same reason as the mutex: it lasts while some process holds it.
  SemaphoreNamed(at->name_);
}

void WaitWord::Wait(std::uint32_t seen, std::chrono::milliseconds timeout) {
  sleepers_.fetch_add(1);
  // A count released for a sleeper that has timed out meanwhile wakes a later one early;
  // it then finds the value unchanged and sleeps again.
  if (value_.load() == seen) {
    WaitForSingleObject(SemaphoreNamed(name_), static_cast<DWORD>(timeout.count()));
  }
  sleepers_.fetch_sub(1);
}

void WaitWord::Bump() {
  value_.fetch_add(1);
  const std::uint32_t sleepers = sleepers_.load();
  if (sleepers > 0) ReleaseSemaphore(SemaphoreNamed(name_), static_cast<LONG>(sleepers), nullptr);
}

// Windows keeps no boot id; none is needed here. What a restart leaves in the file is
// put right without one: a named mutex does not outlive the machine's processes, so the
// mutex of the record is free after a restart, and every slot left in use belongs to a
// connection whose lock file nobody holds, which the sweep then backs out.
std::string BootId() { return std::string(); }

#else

SharedFile::SharedFile(const std::string& path, std::size_t size, std::size_t allocated,
                       const std::function<void(void* base)>& prepare)
    : path_(path), size_(size) {
  file_ = OpenOrCreate(path);
  if (!file_.valid()) throw SystemError("cannot open '" + path + "'", errno);
  if (flock(file_.get(), LOCK_EX) != 0) throw SystemError("cannot lock '" + path + "'", errno);
  struct stat st {};
  if (fstat(file_.get(), &st) != 0) throw SystemError("cannot read '" + path + "'", errno);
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

bool ProcessMutex::Lock() {
  const int rc = pthread_mutex_lock(&mutex_);
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&mutex_);
    return true;
  }
  return false;
}

void ProcessMutex::Unlock() { pthread_mutex_unlock(&mutex_); }

void WaitWord::Initialize(WaitWord* at) {
  at->value_.store(0);
  at->sleepers_.store(0);
}

// The futex is not private: the word is in memory that other processes map.
void WaitWord::Wait(std::uint32_t seen, std::chrono::milliseconds timeout) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t), "a futex word");
  sleepers_.fetch_add(1);
  struct timespec relative {};
  relative.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  relative.tv_nsec = static_cast<long>(timeout.count() % 1000) * 1000000L;
  // The kernel sleeps only while the word still holds `seen`; a signal or a move ends it.
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&value_), FUTEX_WAIT, seen, &relative,
          nullptr, 0);
  sleepers_.fetch_sub(1);
}

void WaitWord::Bump() {
  value_.fetch_add(1);
  if (sleepers_.load() > 0) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&value_), FUTEX_WAKE, INT_MAX, nullptr,
            nullptr, 0);
  }
}

std::string BootId() {
  bool ok = false;
  std::string id = ReadWholeFile("/proc/sys/kernel/random/boot_id", &ok);
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return ok ? id : std::string();
}

#endif

}  // namespace qmlite
