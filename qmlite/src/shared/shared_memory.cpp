// Shared file mappings, robust process-shared mutexes and wait words: mmap, flock, a
// robust pthread mutex and a futex on POSIX; on Windows a file mapping, LockFileEx, a named
// mutex and a named semaphore.
#include "shared/shared_memory.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errors.h"

#ifdef _WIN32
#include <winioctl.h>

#include <climits>
#include <map>
#include <mutex>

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

// The lock is on a byte far beyond the end of the file: Windows locks bar reads and
// writes of the bytes they cover, and no one reads or writes there.
constexpr DWORD kLockOffsetHigh = 0x40000000;

bool LockByte(HANDLE file, DWORD flags) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

bool UnlockByte(HANDLE file) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return UnlockFileEx(file, 0, 1, 0, &at) != 0;
}

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw SystemError(what + " '" + path + "'", ErrnoFromWindows(GetLastError()));
}

}  // namespace

SharedFile::SharedFile(const std::string& path, std::size_t size) : path_(path), size_(size) {
  file_ = OpenOrCreate(path);
  if (!file_.valid()) throw SystemError("cannot open '" + path + "'", errno);
  const HANDLE file = file_.handle();
  alone_ = LockByte(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY);
  if (!alone_ && !LockByte(file, 0)) Fail("cannot lock", path);
  LARGE_INTEGER current{};
  if (!GetFileSizeEx(file, &current)) Fail("cannot read", path);
  empty_ = current.QuadPart == 0;
  if (static_cast<std::size_t>(current.QuadPart) >= size) Map();
}

SharedFile::~SharedFile() {
  if (base_) UnmapViewOfFile(base_);
}

void SharedFile::Map() {
  const auto size64 = static_cast<std::uint64_t>(size_);
  mapping_.Reset(CreateFileMappingW(file_.handle(), nullptr, PAGE_READWRITE,
                                    static_cast<DWORD>(size64 >> 32),
                                    static_cast<DWORD>(size64 & 0xFFFFFFFFu), nullptr));
  if (!mapping_.valid()) Fail("cannot map", path_);
  base_ = MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, size_);
  if (!base_) Fail("cannot map", path_);
}

void SharedFile::Extend() {
  if (base_) {
    UnmapViewOfFile(base_);
    base_ = nullptr;
    mapping_.Reset();
  }
  const HANDLE file = file_.handle();
  // Not sparse (a file of an older qmlite was): NTFS gives a file that is not sparse all
  // its clusters when its end is set.
  FILE_SET_SPARSE_BUFFER dense{FALSE};
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, &dense, sizeof dense, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size_);
  if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    Fail("cannot allocate space in", path_);
  }
  Map();
}

void SharedFile::Share() {
  if (!alone_) return;
  const HANDLE file = file_.handle();
  // Windows cannot turn one lock into the other: the shared one is taken first, so that
  // the file is never unlocked.
  if (!LockByte(file, 0) || !UnlockByte(file)) Fail("cannot lock", path_);
  alone_ = false;
}

bool SharedFile::InPlace() const {
  FILE_STANDARD_INFO info{};
  // A mapped file cannot be cut short on Windows; a removed one waits, its deletion
  // pending, until its last handle closes.
  return !GetFileInformationByHandleEx(file_.handle(), FileStandardInfo, &info, sizeof info) ||
         (!info.DeletePending && info.EndOfFile.QuadPart >= static_cast<LONGLONG>(size_));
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

constexpr char kNamePrefix[] = "Global\\qmlite-";

// A name no earlier set-up used: an object of one, still held open by a process that has
// not noticed, is never mistaken for this one's. Global, so that the connections of every
// session of the machine (a service's among them) meet on it.
template <std::size_t N>
void FreshName(char (&name)[N]) {
  const std::string fresh = kNamePrefix + RandomHex(16);
  std::memset(name, 0, N);
  std::memcpy(name, fresh.data(), std::min(fresh.size(), N - 1));
}

// Whether `name`, as found in a file that may be damaged, is one FreshName wrote.
template <std::size_t N>
bool IsFreshName(const char (&name)[N]) {
  return strnlen(name, N) < N && std::strncmp(name, kNamePrefix, sizeof kNamePrefix - 1) == 0;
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

bool ProcessMutex::Sound() const { return IsFreshName(name_); }

void ProcessMutex::Unlock() { ReleaseMutex(MutexNamed(name_)); }

void WaitWord::Initialize(WaitWord* at) {
  at->value_.store(0);
  at->sleepers_.store(0);
  FreshName(at->name_);
  // Opened here for the same reason as the mutex: it lasts while some process holds it.
  SemaphoreNamed(at->name_);
}

bool WaitWord::Sound() const { return IsFreshName(name_); }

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

SharedFile::SharedFile(const std::string& path, std::size_t size) : path_(path), size_(size) {
  file_ = OpenOrCreate(path);
  if (!file_.valid()) throw SystemError("cannot open '" + path + "'", errno);
  alone_ = flock(file_.get(), LOCK_EX | LOCK_NB) == 0;
  if (!alone_ && flock(file_.get(), LOCK_SH) != 0) {
    throw SystemError("cannot lock '" + path + "'", errno);
  }
  struct stat st {};
  if (fstat(file_.get(), &st) != 0) throw SystemError("cannot read '" + path + "'", errno);
  if (!S_ISREG(st.st_mode)) throw StoreError("'" + path + "' is not a file", SQLITE_CANTOPEN);
  empty_ = st.st_size == 0;
  if (static_cast<std::size_t>(st.st_size) >= size) Map();
}

SharedFile::~SharedFile() {
  if (base_) munmap(base_, size_);
}

void SharedFile::Map() {
  void* map = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, file_.get(), 0);
  if (map == MAP_FAILED) throw SystemError("cannot map '" + path_ + "'", errno);
  base_ = map;
}

void SharedFile::Extend() {
  if (ftruncate(file_.get(), static_cast<off_t>(size_)) != 0) {
    throw SystemError("cannot size '" + path_ + "'", errno);
  }
  const int rc = posix_fallocate(file_.get(), 0, static_cast<off_t>(size_));
  if (rc != 0) throw SystemError("cannot allocate space in '" + path_ + "'", rc);
  if (!base_) Map();
}

void SharedFile::Share() {
  if (!alone_) return;
  if (flock(file_.get(), LOCK_SH) != 0) throw SystemError("cannot lock '" + path_ + "'", errno);
  alone_ = false;
}

bool SharedFile::InPlace() const {
  struct stat st {};
  return fstat(file_.get(), &st) != 0 ||
         (st.st_nlink > 0 && static_cast<std::size_t>(st.st_size) >= size_);
}

void ProcessMutex::Initialize(ProcessMutex* at) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&at->mutex_, &attr);
  pthread_mutexattr_destroy(&attr);
}

bool ProcessMutex::Sound() const { return true; }

bool ProcessMutex::Lock() {
  const int rc = pthread_mutex_lock(&mutex_);
  if (rc == 0) return false;
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&mutex_);
    return true;
  }
  throw SystemError("cannot lock the shared mutex", rc);
}

void ProcessMutex::Unlock() { pthread_mutex_unlock(&mutex_); }

void WaitWord::Initialize(WaitWord* at) {
  at->value_.store(0);
  at->sleepers_.store(0);
}

bool WaitWord::Sound() const { return true; }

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
