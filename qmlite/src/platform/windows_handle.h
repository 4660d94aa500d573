// A move-only owner of a Windows kernel handle that is not a file (a mutex, a file mapping,
// a token, a process): closed when the owner goes, or when it is given another one. Below
// the file-system calls, which need it for the user's token, and the descriptors.
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace qmlite {

class WindowsHandle {
 public:
  WindowsHandle() = default;
  explicit WindowsHandle(HANDLE handle) : handle_(handle) {}
  ~WindowsHandle() { Reset(); }
  WindowsHandle(WindowsHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  WindowsHandle& operator=(WindowsHandle&& other) noexcept {
    if (this != &other) {
      Reset(other.handle_);
      other.handle_ = nullptr;
    }
    return *this;
  }
  WindowsHandle(const WindowsHandle&) = delete;
  WindowsHandle& operator=(const WindowsHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE handle = nullptr) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace qmlite
#endif
