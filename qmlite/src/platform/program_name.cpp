// The two halves of ProgramName and ProgramNameOf.
#include "platform/program_name.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/file_system.h"
#include "platform/windows_handle.h"
#else
#include <errno.h>

#include <fstream>
#endif

namespace qmlite {

#ifdef _WIN32

namespace {

// The file name of an executable's path, without its folder and its ".exe".
std::string ShortName(const std::wstring& path) {
  std::wstring file = path.substr(path.find_last_of(L"\\\\/") + 1);
  if (file.size() > 4 && _wcsicmp(file.c_str() + file.size() - 4, L".exe") == 0) {
    file.resize(file.size() - 4);
  }
  return Utf8FromWide(file);
}

}  // namespace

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
    return ShortName(path);
  }();
  return name;
}

std::string ProgramNameOf(std::int32_t pid) {
  const WindowsHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process.valid()) return "";
  std::wstring path(32768, L'\0');
  DWORD n = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &n)) return "";
  path.resize(n);
  return ShortName(path);
}

#else

std::string ProgramName() {
  return program_invocation_short_name ? program_invocation_short_name : "";
}

std::string ProgramNameOf(std::int32_t pid) {
  // argv[0] is the first string of the command line, as program_invocation_short_name
  // takes it.
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string argv0;
  if (!std::getline(cmdline, argv0, '\0')) return "";
  return argv0.substr(argv0.find_last_of('/') + 1);
}

#endif

}  // namespace qmlite
