// Opening, closing and reading through owned descriptors: open(2) on POSIX; on Windows
// CreateFileW, whose handle the C runtime then wraps in a descriptor.
#include "platform/file_descriptor.h"

#include <fcntl.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>

#include "platform/file_system.h"
#else
#include <unistd.h>
#endif

namespace qmlite {

#ifdef _WIN32

FileDescriptor FileDescriptor::Open(const std::string& path, int flags, int /*mode*/) {
  const int access_mode = flags & (O_RDONLY | O_WRONLY | O_RDWR);
  DWORD access = access_mode == O_RDONLY   ? GENERIC_READ
                 : access_mode == O_WRONLY ? GENERIC_WRITE
                                           : GENERIC_READ | GENERIC_WRITE;
  // Without FILE_WRITE_DATA every write goes to the end of the file, in one piece, even
  // when several processes append at once.
  if (flags & O_APPEND) access = (access & ~GENERIC_WRITE) | FILE_APPEND_DATA;
  DWORD disposition = OPEN_EXISTING;
  if ((flags & O_CREAT) && (flags & O_EXCL)) {
    disposition = CREATE_NEW;
  } else if ((flags & O_CREAT) && (flags & O_TRUNC)) {
    disposition = CREATE_ALWAYS;
  } else if (flags & O_CREAT) {
    disposition = OPEN_ALWAYS;
  } else if (flags & O_TRUNC) {
    disposition = TRUNCATE_EXISTING;
  }
  // The link itself is opened, if the name is one, so that it can be refused.
  HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              (flags & O_CREAT) ? PrivateSecurity() : nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromWindows(GetLastError());
    return FileDescriptor();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(handle);
    errno = ELOOP;
    return FileDescriptor();
  }
  const int fd = _open_osfhandle(
      reinterpret_cast<intptr_t>(handle),
      _O_BINARY | (access_mode == O_RDONLY ? _O_RDONLY : 0) | (flags & O_APPEND ? _O_APPEND : 0));
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return FileDescriptor(fd);
}

HANDLE FileDescriptor::handle() const { return reinterpret_cast<HANDLE>(_get_osfhandle(fd_)); }

#else

FileDescriptor FileDescriptor::Open(const std::string& path, int flags, int mode) {
  return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode));
}

#endif

void FileDescriptor::Reset(int fd) {
  if (fd_ >= 0) {
    const int saved = errno;  // so a caller can still report why an open or read failed
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

std::string ReadWholeFile(const std::string& path, bool* ok) {
  FileDescriptor file = FileDescriptor::Open(path, O_RDONLY);
  std::string text;
  *ok = file.valid();
  if (!*ok) return text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(file.get(), buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  *ok = n == 0;
  return text;
}

}  // namespace qmlite
