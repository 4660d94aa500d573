// The qmlite home and where each queue manager lives in it: one SQLite file per queue
// manager, a lock folder holding one lock file per live connection, the file of state
// its connections share, its error log folder, the reserve of room on the disk for its
// store, and a file naming the default queue manager. Names are escaped so that no name
// can leave the home.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qmlite {

// Escapes every byte outside [A-Za-z0-9._] as %XX (upper-case hex); a leading '.' is
// escaped too, so the result is never "", ".", ".." or a hidden file, and holds no '/'.
std::string EscapeName(const std::string& name);
// The inverse of EscapeName; nullopt when `escaped` is not a valid escaping.
std::optional<std::string> UnescapeName(const std::string& escaped);

// Why a queue-manager name is unacceptable, or "" when it is fine (1 to 48 bytes,
// printable, no blank at either end).
std::string QueueManagerNameProblem(const std::string& name);

std::string DatabasePath(const std::string& home, const std::string& qmname);
std::string LockDirectory(const std::string& home, const std::string& qmname);
std::string SharedStatePath(const std::string& home, const std::string& qmname);
std::string ErrorLogDirectory(const std::string& home, const std::string& qmname);
std::string ReservePath(const std::string& home, const std::string& qmname);
std::string DefaultFilePath(const std::string& home);

// Why the home, or a folder of queue manager `qmname` in it (its locks, its error log),
// is not safe to keep its files in (FolderProblem in file_system.h), or "" when all are.
// A folder not made yet is fine: it is made private.
std::string QueueManagerFolderProblem(const std::string& home, const std::string& qmname);

// Names of the queue managers that have a database file in `home`, sorted.
std::vector<std::string> QueueManagerNames(const std::string& home);
// The queue manager recorded as default, if any (it may no longer exist).
std::optional<std::string> RecordedDefault(const std::string& home);
void RecordDefault(const std::string& home, const std::optional<std::string>& qmname);

// The qmlite home: `override_dir` when not empty, else $QMLITE_HOME, else $HOME/.qmlite
// (%LOCALAPPDATA%\qmlite on Windows). Created for the current user alone (file_system.h)
// when missing; throws AdminError when it cannot be, or when it is a folder another user
// owns or may write into.
std::string ResolveHome(const std::string& override_dir);

}  // namespace qmlite
