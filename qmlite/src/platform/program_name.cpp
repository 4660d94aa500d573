// The two halves of ProgramName.
#include "platform/program_name.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/file_system.h"
#else
#include <errno.h>
#endif

namespace qmlite {

#ifdef _WIN32

std::string ProgramName() {
  static const std::string name = [] {
    std::wstring path(MAX_PATH, L'\0');
    DWORD n;
    while ((n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
               path.size() &&
           path.size() < 32768) {
      path.resize(path.size() * 2);
    }
    path.resize(n);
    std::wstring file = path.substr(path.find_last_of(L"\\\\/") + 1);
    if (file.size() > 4 && _wcsicmp(file.c_str() + file.size() - 4, L".exe") == 0) {
      file.resize(file.size() - 4);
    }
    return Utf8FromWide(file);
  }();
  return name;
}

#else

std::string ProgramName() {
  return program_invocation_short_name ? program_invocation_short_name : "";
}

#endif

}  // namespace qmlite
