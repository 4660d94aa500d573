// The file-system calls qmlite makes, by path (UTF-8 on both platforms, as SQLite takes
// it): folders and files only the current user can reach (mode 0700 on POSIX, a protected
// ACL that grants the user alone full control on Windows), tests, listing, removal and
// renaming, and whether a folder is safe to keep files in. Each is the system's call on
// POSIX; on Windows the wide-character call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qmlite {

// Creates the folder, only the current user allowed in. False with errno set when it
// cannot (EEXIST when something exists there already).
bool MakePrivateFolder(const std::string& path);
// Why the folder at `path` is not one qmlite may keep its files in, or "" when it is: a
// folder (a link to one only when `follow`) of the current user that no one else may
// write into. On Windows: owned by the user, its ACL granting write access to no one but
// the user, SYSTEM and the Administrators.
std::string FolderProblem(const std::string& path, bool follow);
bool PathExists(const std::string& path);
bool IsRegularFile(const std::string& path);
bool IsFolder(const std::string& path);
// The file's size in bytes; -1 when it cannot be read.
std::int64_t FileSize(const std::string& path);
// The names in the folder other than "." and ".."; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& path);
// Each is false with errno set when it fails.
bool RemoveFile(const std::string& path);
bool RemoveEmptyFolder(const std::string& path);
// Renames `from` to `to`, replacing a file already there.
bool RenameReplacing(const std::string& from, const std::string& to);
// Writes what is written to the descriptor through to the disk.
bool SyncFile(int fd);

#ifdef _WIN32
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// The errno value closest to a Windows error code, for messages and the store's classes.
int ErrnoFromWindows(DWORD error);

// Security attributes for a new file or folder: a protected ACL (nothing inherited from
// the folder above) granting the current user, and only that user, full control, passed
// on to what is created inside a folder. Built once; null when it cannot be built.
SECURITY_ATTRIBUTES* PrivateSecurity();
#endif

}  // namespace qmlite
