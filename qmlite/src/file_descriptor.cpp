// Opening, closing and reading through owned descriptors.
#include "file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qmlite {

FileDescriptor FileDescriptor::Open(const std::string& path, int flags, int mode) {
  return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC, mode));
}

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
