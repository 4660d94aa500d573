// A move-only owner of a file descriptor: closed when the owner goes, or when it is given
// another one, so no path (an exception included) leaves a descriptor open. On Windows
// the descriptor is the C runtime's over a file handle opened by CreateFileW.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/windows_handle.h"
#endif

namespace qmlite {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  // open(2) with O_CLOEXEC and O_NOFOLLOW added, so that a link planted where qmlite
  // keeps a file is never followed; an invalid descriptor (errno set) when it fails. On
  // Windows the file is opened uninherited, shared for reading, writing and deletion (so
  // that a lock file can be removed while its owner holds it), in binary mode, and
  // refused (ELOOP) when the name is a link; O_APPEND opens it for appending only, so
  // that each write lands whole at the end; a file it creates is the current user's
  // alone (file_system.h), whatever `mode` says.
  static FileDescriptor Open(const std::string& path, int flags, int mode = 0);

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes what is held and holds `fd` instead.
  void Reset(int fd = -1);
#ifdef _WIN32
  // The file handle under the descriptor, which stays the descriptor's.
  HANDLE handle() const;
#endif

 private:
  int fd_ = -1;
};

// The whole content of the file at `path`; `ok` tells whether it could be read.
std::string ReadWholeFile(const std::string& path, bool* ok);

}  // namespace qmlite
