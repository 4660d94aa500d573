// The reserve file: made with its blocks allocated (posix_fallocate, or on Windows a file
// that is not sparse sized with SetEndOfFile), removed to give them back.
#include "store/space_reserve.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace qmlite {
namespace {

// Gives the open file `file` kBytes of disk space.
bool Allocate(const FileDescriptor& file) {
#ifdef _WIN32
  LARGE_INTEGER end{};
  end.QuadPart = SpaceReserve::kBytes;
  return SetFilePointerEx(file.handle(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.handle());
#else
  return posix_fallocate(file.get(), 0, SpaceReserve::kBytes) == 0;
#endif
}

}  // namespace

bool SpaceReserve::Keep() {
  if (FileSize(path_) == kBytes) return true;
  RemoveFile(path_);  // a part left by a make that failed
  FileDescriptor file = FileDescriptor::Open(path_, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (file.valid() && Allocate(file)) return true;
  file.Reset();
  RemoveFile(path_);
  return false;
}

bool SpaceReserve::Release() { return RemoveFile(path_); }

}  // namespace qmlite
