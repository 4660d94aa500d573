// A move-only owner of a POSIX file descriptor: closed when the owner goes, or when it is
// given another one, so no path (an exception included) leaves a descriptor open.
#pragma once

#include <string>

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

  // open(2) with O_CLOEXEC added; an invalid descriptor (errno set) when it fails.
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

 private:
  int fd_ = -1;
};

// The whole content of the file at `path`; `ok` tells whether it could be read.
std::string ReadWholeFile(const std::string& path, bool* ok);

}  // namespace qmlite
