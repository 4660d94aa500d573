// The failures of qmlite's layers, at the bottom of the library so that every layer can
// raise them: a refusal of the administration interface, a failure of the store (SQLite
// or a file of the home), and an MQI call's failure with its reason code.
#pragma once

#include <cmqc.h>

#include <stdexcept>
#include <string>

namespace qmlite {

// A refusal of the administration interface; the message is ready to show to a user
// (for example "queue manager 'QM1' does not exist"). `reason` classes it by the reason
// code IBM MQ's commands give for the same refusal (MQRC_OBJECT_IN_USE for a queue that a
// program has open, a store failure's reason), so that MQSC can answer with IBM's message;
// MQRC_NONE where none applies.
class AdminError : public std::runtime_error {
 public:
  explicit AdminError(const std::string& what, MQLONG reason = MQRC_NONE)
      : std::runtime_error(what), reason_(reason) {}
  MQLONG reason() const { return reason_; }

 private:
  MQLONG reason_;
};

// A failure of the store. The message names the file and gives SQLite's or the system's
// own words; `code` is an SQLite result code (extended codes allowed) that classes it.
// `reason`, when given, is the MQ reason the failure gives where its class would not say
// it (a connection whose shared state is gone: MQRC_CONNECTION_BROKEN).
class StoreError : public std::runtime_error {
 public:
  StoreError(const std::string& what, int code, MQLONG reason = MQRC_NONE)
      : std::runtime_error(what), code_(code), reason_(reason) {}
  int code() const { return code_; }
  MQLONG reason() const { return reason_; }

 private:
  int code_;
  MQLONG reason_;
};

// A StoreError for a failed system call: `what` followed by the text of `error_number`,
// classed as SQLite classes the same failure (ENOSPC as SQLITE_FULL, EACCES as
// SQLITE_CANTOPEN, ...).
StoreError SystemError(const std::string& what, int error_number);

// An MQI call that fails: MQCC_FAILED with `reason`.
struct MqiFailure {
  MQLONG reason;
};

// The reason IBM MQ gives for a failure of this kind: the error's own reason when it has
// one, else MQRC_STORAGE_MEDIUM_FULL for a full disk, MQRC_OBJECT_DAMAGED for a store that is not a
// database, MQRC_RESOURCE_PROBLEM for one that cannot be read or written (or is locked too long),
// MQRC_STORAGE_NOT_AVAILABLE for memory, MQRC_UNEXPECTED_ERROR otherwise.
MQLONG ReasonForStoreError(const StoreError& error);

}  // namespace qmlite
