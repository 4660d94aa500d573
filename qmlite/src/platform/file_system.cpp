// File-system calls by path: POSIX calls, and on Windows their wide-character
// counterparts with paths turned from UTF-8, and the private ACL of what qmlite creates.
#include "platform/file_system.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <aclapi.h>
#include <io.h>
#include <sddl.h>

#include "platform/windows_handle.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qmlite {
namespace {

// The end of every refusal of a folder: what qmlite asks of one.
std::string Unsafe(const std::string& path, const std::string& what) {
  // Every refusal built by this helper ends with the same sentence about what qmlite asks of a
  // folder, after the reason given in `what`.
  return "folder '" + path + "' " + what +
         "; qmlite keeps its files only in a folder of yours that no one else may write into";
}

}  // namespace

#ifdef _WIN32

// The conversion runs in two passes. The first call, with no buffer, returns the needed length n.
// The second fills a string of exactly n wide characters. An explicit length is passed, so no
// terminating NUL is counted or copied. Empty text returns at once.
std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// This is the same two-pass conversion as WideFromUtf8, in the other direction.
std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

// Each code not listed becomes EIO. ERROR_INVALID_NAME is reported as ENOENT, the same as a
// missing path.
int ErrnoFromWindows(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

namespace {

// Fails with errno from GetLastError().
bool Failed() {
  // The result is always false. Callers write `call != 0 || Failed()`, so success gives true and
  // failure gives false with errno set.
  errno = ErrnoFromWindows(GetLastError());
  return false;
}

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, data) != 0;
}

struct LocalFreer {
  void operator()(void* p) const { LocalFree(p); }
};

// The current user's TOKEN_USER, whose User.Sid is the user's SID; empty when the token
// cannot be read.
std::vector<unsigned char> CurrentUser() {
  HANDLE opened = nullptr;
  // An empty vector means the token could not be opened or read. Callers such as FolderProblem and
  // CurrentUserSid check for that before using UserSid.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return {};
  const WindowsHandle token(opened);
  DWORD size = 0;
  // This first call only asks for the size. Then `size` holds the byte count, or stays 0 when even
  // that fails.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return {};
  }
  return buffer;
}

PSID UserSid(std::vector<unsigned char>& user) {
  // The user buffer must not be empty. The SID returned points into it, so the SID is valid only
  // while that vector lives.
  return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

// The current user's SID in string form, "" when the token cannot be read.
std::wstring CurrentUserSid() {
  std::vector<unsigned char> user = CurrentUser();
  wchar_t* text = nullptr;
  // The string that ConvertSidToStringSidW allocates is freed with LocalFree after it is copied.
  if (user.empty() || !ConvertSidToStringSidW(UserSid(user), &text)) return std::wstring();
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// SYSTEM and the Administrators may change any folder anyway.
bool IsTrusted(PSID sid) {
  return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

}  // namespace

SECURITY_ATTRIBUTES* PrivateSecurity() {
  struct Attributes {
    std::unique_ptr<void, LocalFreer> descriptor;
    SECURITY_ATTRIBUTES attributes{};
  };
  // The static local is initialised once by the lambda. A failure is kept too: once the descriptor
  // cannot be built, every later call returns null. The descriptor is owned by `descriptor` and
  // lives until the program ends.
  static Attributes built = [] {
    Attributes made;
    const std::wstring sid = CurrentUserSid();
    // P: protected, nothing inherited; OICI: files and folders created inside inherit it.
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sid.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                           sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
      return made;
    }
    made.descriptor.reset(descriptor);
    made.attributes.nLength = sizeof made.attributes;
    made.attributes.lpSecurityDescriptor = descriptor;
    made.attributes.bInheritHandle = FALSE;
    return made;
  }();
  return built.descriptor ? &built.attributes : nullptr;
}

bool MakePrivateFolder(const std::string& path) {
  SECURITY_ATTRIBUTES* security = PrivateSecurity();
  // Without the private descriptor, creation is refused with EACCES. The folder is never created
  // with whatever ACL it would inherit.
  if (!security) {
    errno = EACCES;
    return false;
  }
  return CreateDirectoryW(WideFromUtf8(path).c_str(), security) != 0 || Failed();
}

std::string FolderProblem(const std::string& path, bool follow) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // GetFileAttributesW reports the reparse-point attribute of the name itself. That is how a link
  // is seen here when `follow` is false.
  if (attributes == INVALID_FILE_ATTRIBUTES) return "cannot read folder '" + path + "'";
  if (!follow && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Unsafe(path, "is a link");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "'" + path + "' is not a folder";
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                            &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "cannot read the ACL of folder '" + path + "'";
  }
  // `owner` and `dacl` point into `descriptor`. `held` frees it when the function returns, so they
  // are used only before then.
  const std::unique_ptr<void, LocalFreer> held(descriptor);
  std::vector<unsigned char> user = CurrentUser();
  if (user.empty()) return "cannot read the current user's token";
  // A missing owner is refused. SYSTEM or the Administrators count as acceptable owners, like the
  // user.
  if (!owner || !(EqualSid(owner, UserSid(user)) || IsTrusted(owner))) {
    return Unsafe(path, "is owned by another user");
  }
  // A null DACL grants everyone full access, so it is treated as writable by others.
  if (!dacl) return Unsafe(path, "is writable by others than its owner (it has no ACL)");
  // Any one of these bits in an allow entry counts as the power to write into, or take over, the
  // folder.
  constexpr ACCESS_MASK kWrite = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                 DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  // Only allow entries are examined. Deny entries, other entry types and entries GetAce cannot
  // read are skipped. So the folder is refused only for an explicit grant of write access to
  // another SID.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // An inherit-only entry is for what is created inside, which qmlite makes private.
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
        (allowed->Header.AceFlags & INHERIT_ONLY_ACE) || !(allowed->Mask & kWrite)) {
      continue;
    }
    // The SID of an ACCESS_ALLOWED_ACE is stored inline, beginning at SidStart.
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (!EqualSid(sid, UserSid(user)) && !IsTrusted(sid)) {
      return Unsafe(path, "is writable by others than its owner");
    }
  }
  return "";
}

bool PathExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return Attributes(path, &data);
}

bool IsRegularFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return Attributes(path, &data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return Attributes(path, &data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Attributes(path, &data)) return -1;
  // The two 32-bit halves are combined. For example, high 1 and low 5 give 4,294,967,301.
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  struct SearchCloser {
    void operator()(HANDLE h) const { FindClose(h); }
  };
  // FindFirstFileW already returns the first entry in `found`, which is why the loop is do-while.
  // A folder that cannot be searched gives an empty list.
  HANDLE first = FindFirstFileW(WideFromUtf8(path + "/*").c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return names;
  const std::unique_ptr<void, SearchCloser> search(first);
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
  } while (FindNextFileW(search.get(), &found));
  return names;
}

bool RemoveFile(const std::string& path) {
  return DeleteFileW(WideFromUtf8(path).c_str()) != 0 || Failed();
}

bool RemoveEmptyFolder(const std::string& path) {
  return RemoveDirectoryW(WideFromUtf8(path).c_str()) != 0 || Failed();
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0 ||
         Failed();
}

bool SyncFile(int fd) {
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != 0 || Failed();
}

#else

// The mode is 0700. The umask can only take bits away, so no one but the owner gains access. On
// failure, errno is left as mkdir set it.
bool MakePrivateFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

std::string FolderProblem(const std::string& path, bool follow) {
  struct stat st {};
  // lstat is used when `follow` is false, so a link is seen as a link and refused by the next
  // check. stat judges the target instead.
  if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
    return "cannot read folder '" + path + "': " + std::strerror(errno);
  }
  if (S_ISLNK(st.st_mode)) return Unsafe(path, "is a link");
  if (!S_ISDIR(st.st_mode)) return "'" + path + "' is not a folder";
  // The folder must belong to the effective user id, and its group and other write bits must be
  // clear. Read and search bits are not checked.
  if (st.st_uid != geteuid()) return Unsafe(path, "is owned by another user");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return Unsafe(path, "is writable by others than its owner");
  return "";
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// Entries come in readdir's order, which is unspecified. QueueManagerNames sorts its result
// itself.
std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  const std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return names;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RemoveEmptyFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

bool RenameReplacing(const std::string& from, const std::string& to) {
  // On POSIX, rename replaces an existing `to` in one step, so a reader sees either the old file
  // or the new one.
  return rename(from.c_str(), to.c_str()) == 0;
}

bool SyncFile(int fd) { return fsync(fd) == 0; }

#endif

}  // namespace qmlite
