// Classing store failures: system errors in SQLite's terms, and both as MQ reasons.
#include "base/errors.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace qmlite {

// Classes an errno as SQLite would, so ReasonForStoreError treats system and SQLite failures
// alike. For example, ENOSPC becomes SQLITE_FULL and then MQRC_STORAGE_MEDIUM_FULL. Any errno not
// listed becomes SQLITE_IOERR.
StoreError SystemError(const std::string& what, int error_number) {
  int code = SQLITE_IOERR;
  switch (error_number) {
    case ENOSPC:
#ifdef EDQUOT  // no quotas in the Windows C runtime's numbers
    case EDQUOT:
#endif
      code = SQLITE_FULL;
      break;
    case ENOMEM:
      code = SQLITE_NOMEM;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case ENOENT:
      code = SQLITE_CANTOPEN;
      break;
    default:
      break;
  }
  return StoreError(what + ": " + std::strerror(error_number), code);
}

// An explicit reason always wins.
MQLONG ReasonForStoreError(const StoreError& error) {
  if (error.reason() != MQRC_NONE) return error.reason();
  // Masking with 0xFF turns an extended code into its primary one, so SQLITE_IOERR_WRITE is
  // handled as SQLITE_IOERR.
  switch (error.code() & 0xFF) {
    case SQLITE_FULL:
      return MQRC_STORAGE_MEDIUM_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return MQRC_OBJECT_DAMAGED;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return MQRC_RESOURCE_PROBLEM;
    case SQLITE_NOMEM:
      return MQRC_STORAGE_NOT_AVAILABLE;
    default:
      return MQRC_UNEXPECTED_ERROR;
  }
}

}  // namespace qmlite
