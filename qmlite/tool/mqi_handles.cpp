// MQCONNX/MQDISC and MQOPEN/MQCLOSE as owned handles, and reason texts.
#include "mqi_handles.h"

#include <cmqstrc.h>

#include <algorithm>
#include <cstring>

#include "platform/error_log.h"

namespace qmlite {

// Builds "NAME (code)" from MQRC_STR; when MQRC_STR has no name for the code, the text is only the
// number in parentheses, e.g. "(9999)".
std::string ReasonText(MQLONG reason, const std::string& error_log_dir) {
  const char* name = MQRC_STR(reason);
  std::string text = (name[0] != '\0' ? std::string(name) + " " : std::string()) + "(" +
                     std::to_string(reason) + ")";
  // Only these five reasons consult the error log; every other reason returns the name and number
  // alone.
  switch (reason) {
    case MQRC_OBJECT_DAMAGED:
    case MQRC_RESOURCE_PROBLEM:
    case MQRC_STORAGE_MEDIUM_FULL:
    case MQRC_STORAGE_NOT_AVAILABLE:
    case MQRC_UNEXPECTED_ERROR: {
      const std::string cause = LastErrorLogLine(error_log_dir);
      // An empty last error log line adds nothing, so the text stays "NAME (code)".
      if (!cause.empty())
        text += "; the error log " + ErrorLogFile(error_log_dir) + " says: " + cause;
      break;
    }
    default:
      break;
  }
  return text;
}

MqiConnection::MqiConnection(const std::string& qmname,
                             const std::optional<Credentials>& credentials,
                             const std::string& error_log_dir)
    : error_log_dir_(error_log_dir) {
  MQCHAR48 name;
  // The queue manager name is blank-padded to 48 characters, and a longer name is cut at 48.
  std::memset(name, ' ', sizeof name);
  std::memcpy(name, qmname.data(), std::min(qmname.size(), sizeof name));
  MQCNO cno = {MQCNO_DEFAULT};
  MQCSP csp = {MQCSP_DEFAULT};
  // The credentials are copied into locals so the MQCSP pointers refer to buffers that live until
  // MQCONNX returns; MQCNO is raised to version 5 so its SecurityParmsPtr is read.
  std::string user;
  std::string password;
  if (credentials) {
    user = credentials->user;
    password = credentials->password;
    csp.AuthenticationType = MQCSP_AUTH_USER_ID_AND_PWD;
    csp.CSPUserIdPtr = user.data();
    csp.CSPUserIdLength = static_cast<MQLONG>(user.size());
    csp.CSPPasswordPtr = password.data();
    csp.CSPPasswordLength = static_cast<MQLONG>(password.size());
    cno.Version = MQCNO_VERSION_5;
    cno.SecurityParmsPtr = &csp;
  }
  MQLONG cc = MQCC_OK;
  MQLONG rc = MQRC_NONE;
  MQCONNX(name, &cno, &hconn_, &cc, &rc);
  // The local password copy is overwritten after the call, whether it succeeded or not.
  std::fill(password.begin(), password.end(), '\0');
  if (cc == MQCC_FAILED) {
    std::string hint;
    // The hint is given only for a refused connection made without credentials.
    if (rc == MQRC_NOT_AUTHORIZED && !credentials) hint = "; give --user USER --password-stdin";
    throw MqiError("MQCONNX to queue manager '" + qmname + "' failed: " + Reason(rc) + hint);
  }
}

MqiConnection::~MqiConnection() {
  MQLONG cc = MQCC_OK;
  MQLONG rc = MQRC_NONE;
  // The disconnect's completion and reason codes are ignored.
  MQDISC(&hconn_, &cc, &rc);
}

OpenQueue::OpenQueue(const MqiConnection& connection, const std::string& queue, MQLONG options)
    : hconn_(connection.handle()) {
  MQOD od = {MQOD_DEFAULT};
  std::memset(od.ObjectName, ' ', sizeof od.ObjectName);
  std::memcpy(od.ObjectName, queue.data(), std::min(queue.size(), sizeof od.ObjectName));
  MQLONG cc = MQCC_OK;
  MQLONG rc = MQRC_NONE;
  MQOPEN(hconn_, &od, options, &hobj_, &cc, &rc);
  if (cc == MQCC_FAILED) {
    throw MqiError("MQOPEN of queue '" + queue + "' failed: " + connection.Reason(rc));
  }
}

OpenQueue::~OpenQueue() {
  MQLONG cc = MQCC_OK;
  MQLONG rc = MQRC_NONE;
  // A failing close is ignored.
  MQCLOSE(hconn_, &hobj_, MQCO_NONE, &cc, &rc);
}

}  // namespace qmlite
