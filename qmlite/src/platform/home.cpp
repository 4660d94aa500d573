// Home folder resolution and safe mapping of queue-manager names to file names.
#include "platform/home.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qmlite {
namespace {

// Every file of a queue manager is named home + "/" + EscapeName(name) + one of these suffixes, so
// queue managers never share a file.
constexpr char kDbSuffix[] = ".qm";
constexpr char kLockSuffix[] = ".locks";
constexpr char kSharedSuffix[] = ".shared";
constexpr char kErrorsSuffix[] = ".errors";
constexpr char kReserveSuffix[] = ".reserve";
constexpr char kDefaultFile[] = "default";

// Only ASCII letters, digits, '.' and '_' pass through. Everything else is escaped, including '%'
// itself, so an escaped name cannot be misread.
bool IsPlain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_';
}

// Only uppercase hex is accepted, matching what EscapeName writes. A lowercase digit gives -1, and
// UnescapeName then rejects the name.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void MakeDirectory(const std::string& path) {
  // A folder that already exists (EEXIST) is accepted. IsFolder then makes sure what is there is a
  // folder, following a link.
  if (!MakePrivateFolder(path) && errno != EEXIST) {
    throw AdminError("cannot create folder '" + path + "': " + std::strerror(errno));
  }
  if (!IsFolder(path)) throw AdminError("'" + path + "' is not a folder");
}

#ifdef _WIN32

// The environment in UTF-8, as the paths are kept ("" when unset).
std::string Environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? Utf8FromWide(value) : std::string();
}

// A drive's root ("C:\\") keeps its separator: "C:" alone is the drive's current folder.
bool EndsInSeparator(const std::string& path) {
  // For example, "C:\\" has size 3 and ends in '\\', but the character before it is ':', so it is
  // kept.
  return path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
         path[path.size() - 2] != ':';
}

// %LOCALAPPDATA%\qmlite: the user's own, not roaming with the profile.
std::string DefaultHome() {
  const std::string local = Environment(L"LOCALAPPDATA");
  if (local.empty()) {
    throw AdminError("cannot find the qmlite home: neither QMLITE_HOME nor LOCALAPPDATA is set");
  }
  return local + "\\qmlite";
}

std::string HomeFromEnvironment() { return Environment(L"QMLITE_HOME"); }

#else

// A single "/" has size 1, so the root is never stripped to "".
bool EndsInSeparator(const std::string& path) { return path.size() > 1 && path.back() == '/'; }

std::string DefaultHome() {
  const char* user_home = std::getenv("HOME");
  if (!user_home || !*user_home) {
    throw AdminError("cannot find the qmlite home: neither QMLITE_HOME nor HOME is set");
  }
  return std::string(user_home) + "/.qmlite";
}

std::string HomeFromEnvironment() {
  const char* env = std::getenv("QMLITE_HOME");
  return env ? env : "";
}

#endif

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// For example, "QM-1" becomes "QM%2D1". A leading '.' is escaped, so ".QM" becomes "%2EQM", and no
// name can turn into "." or "..". '.' and '_' are kept after the first position.
std::string EscapeName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (IsPlain(c) && !(i == 0 && c == '.')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> UnescapeName(const std::string& escaped) {
  std::string out;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c == '%') {
      // Two hex digits must follow the '%'. For "%4", i + 2 = 2 >= 2, so the name is rejected.
      if (i + 2 >= escaped.size()) return std::nullopt;
      int hi = HexValue(escaped[i + 1]);
      int lo = HexValue(escaped[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (IsPlain(static_cast<unsigned char>(c)) && !(i == 0 && c == '.')) {
      out += c;
    } else {
      return std::nullopt;
    }
  }
  // The round trip makes each name's file name unique. "%41" decodes to "A", but EscapeName("A")
  // is "A", not "%41", so it is rejected. An empty result is rejected too.
  if (out.empty() || EscapeName(out) != escaped) return std::nullopt;
  return out;
}

std::string QueueManagerNameProblem(const std::string& name) {
  if (name.empty()) return "a queue manager name must not be empty";
  // The 48 is counted in bytes, so a UTF-8 name may hold fewer than 48 characters.
  if (name.size() > 48) return "queue manager name '" + name + "' is longer than 48 characters";
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return "queue manager name '" + name + "' contains a control character";
    }
  }
  if (name.front() == ' ' || name.back() == ' ') {
    return "queue manager name '" + name + "' begins or ends with a blank";
  }
  return "";
}

std::string DatabasePath(const std::string& home, const std::string& qmname) {
  return home + "/" + EscapeName(qmname) + kDbSuffix;
}

std::string LockDirectory(const std::string& home, const std::string& qmname) {
  return home + "/" + EscapeName(qmname) + kLockSuffix;
}

std::string SharedStatePath(const std::string& home, const std::string& qmname) {
  return home + "/" + EscapeName(qmname) + kSharedSuffix;
}

std::string ErrorLogDirectory(const std::string& home, const std::string& qmname) {
  return home + "/" + EscapeName(qmname) + kErrorsSuffix;
}

std::string ReservePath(const std::string& home, const std::string& qmname) {
  return home + "/" + EscapeName(qmname) + kReserveSuffix;
}

std::string DefaultFilePath(const std::string& home) { return home + "/" + kDefaultFile; }

std::string QueueManagerFolderProblem(const std::string& home, const std::string& qmname) {
  std::string problem = FolderProblem(home, true);
  // The home may be a link, but these two folders may not. Each is checked only if it exists, and
  // only while no problem has been found, so the first problem is the one reported.
  for (const std::string& folder : {LockDirectory(home, qmname), ErrorLogDirectory(home, qmname)}) {
    if (problem.empty() && PathExists(folder)) problem = FolderProblem(folder, false);
  }
  return problem;
}

std::vector<std::string> QueueManagerNames(const std::string& home) {
  std::vector<std::string> names;
  for (const std::string& file : FolderEntries(home)) {
    if (!EndsWith(file, kDbSuffix)) continue;
    // Files with a ".qm" suffix whose stem is not a valid escaped name are skipped, so each listed
    // name maps back to its own database file.
    auto name = UnescapeName(file.substr(0, file.size() - std::strlen(kDbSuffix)));
    if (name) names.push_back(*name);
  }
  // The names are sorted by byte value, because FolderEntries returns them in no set order.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> RecordedDefault(const std::string& home) {
  bool ok = false;
  const std::string text = ReadWholeFile(DefaultFilePath(home), &ok);
  if (!ok) return std::nullopt;
  // The file must hold exactly the escaped name. A trailing newline, for example, makes the result
  // nullopt, just as an unreadable file does.
  return UnescapeName(text);
}

void RecordDefault(const std::string& home, const std::optional<std::string>& qmname) {
  std::string path = DefaultFilePath(home);
  if (!qmname) {
    // A failure to remove the file, including when it does not exist, is ignored.
    RemoveFile(path);
    return;
  }
  // Written beside and renamed, so a reader sees the old or the new name, never half;
  // made anew, so that nothing left there (a link, say) is written through.
  std::string temp = path + ".tmp";
  // A temp file left by an earlier failed write would make the O_EXCL open fail, so it is removed
  // first.
  RemoveFile(temp);
  FileDescriptor file = FileDescriptor::Open(temp, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!file.valid()) throw AdminError("cannot write '" + temp + "': " + std::strerror(errno));
  std::string text = EscapeName(*qmname);
  bool ok = write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The file is synced even after a short write, and `ok` stays false if either step failed.
  ok = SyncFile(file.get()) && ok;
  // The file is closed before the rename. Reset keeps errno, so the message below still reports
  // the cause.
  file.Reset();
  if (!ok || !RenameReplacing(temp, path)) {
    RemoveFile(temp);
    throw AdminError("cannot write '" + path + "': " + std::strerror(errno));
  }
}

std::string ResolveHome(const std::string& override_dir) {
  std::string home = override_dir;
  if (home.empty()) home = HomeFromEnvironment();
  if (home.empty()) home = DefaultHome();
  while (EndsInSeparator(home)) home.pop_back();
  // The home is created when it is missing, then checked with `follow` true. So a link to a folder
  // of the user's, which no one else may write into, is accepted as the home.
  MakeDirectory(home);
  const std::string problem = FolderProblem(home, true);
  if (!problem.empty()) throw AdminError(problem);
  return home;
}

}  // namespace qmlite
