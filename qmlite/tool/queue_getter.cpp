// MQI get loop with a growing buffer and a commit per message.
#include "queue_getter.h"

#include <cmqc.h>
#include <cmqstrc.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "error_log.h"
#include "home.h"

namespace qmlite {
namespace {

// Where the cause of a store failure is written, for the reason's text.
thread_local std::string t_error_log;

std::string Reason(MQLONG reason) {
  const char* name = MQRC_STR(reason);
  std::string text = (name[0] != '\0' ? std::string(name) + " " : std::string()) + "(" +
                     std::to_string(reason) + ")";
  switch (reason) {
    case MQRC_OBJECT_DAMAGED:
    case MQRC_RESOURCE_PROBLEM:
    case MQRC_STORAGE_MEDIUM_FULL:
    case MQRC_STORAGE_NOT_AVAILABLE:
    case MQRC_UNEXPECTED_ERROR: {
      const std::string cause = LastErrorLogLine(t_error_log);
      if (!cause.empty())
        text += "; the error log " + ErrorLogFile(t_error_log) + " says: " + cause;
      break;
    }
    default:
      break;
  }
  return text;
}

class Connection {
 public:
  Connection(const std::string& qmname, const std::optional<Credentials>& credentials) {
    MQCHAR48 name;
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, qmname.data(), std::min(qmname.size(), sizeof name));
    MQCNO cno = {MQCNO_DEFAULT};
    MQCSP csp = {MQCSP_DEFAULT};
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
    std::fill(password.begin(), password.end(), '\0');
    if (cc == MQCC_FAILED) {
      std::string hint;
      if (rc == MQRC_NOT_AUTHORIZED && !credentials) hint = "; give --user USER --password-stdin";
      throw MqiError("MQCONNX to queue manager '" + qmname + "' failed: " + Reason(rc) + hint);
    }
  }
  ~Connection() {
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQDISC(&hconn_, &cc, &rc);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  MQHCONN handle() const { return hconn_; }

 private:
  MQHCONN hconn_ = MQHC_UNUSABLE_HCONN;
};

class InputQueue {
 public:
  InputQueue(const Connection& connection, const std::string& queue) : hconn_(connection.handle()) {
    MQOD od = {MQOD_DEFAULT};
    std::memset(od.ObjectName, ' ', sizeof od.ObjectName);
    std::memcpy(od.ObjectName, queue.data(), std::min(queue.size(), sizeof od.ObjectName));
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQOPEN(hconn_, &od, MQOO_INPUT_AS_Q_DEF | MQOO_FAIL_IF_QUIESCING, &hobj_, &cc, &rc);
    if (cc == MQCC_FAILED) {
      throw MqiError("MQOPEN of queue '" + queue + "' failed: " + Reason(rc));
    }
  }
  ~InputQueue() {
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQCLOSE(hconn_, &hobj_, MQCO_NONE, &cc, &rc);
  }
  InputQueue(const InputQueue&) = delete;
  InputQueue& operator=(const InputQueue&) = delete;
  MQHOBJ handle() const { return hobj_; }

 private:
  MQHCONN hconn_;
  MQHOBJ hobj_ = MQHO_UNUSABLE_HOBJ;
};

}  // namespace

long GetAllMessages(const std::string& home, const std::string& qmname, const std::string& queue,
                    int wait_seconds, const std::optional<Credentials>& credentials,
                    std::ostream& out) {
  t_error_log = ErrorLogDirectory(home, qmname);
  Connection connection(qmname, credentials);
  InputQueue input(connection, queue);
  std::vector<char> buffer(64 * 1024);
  long count = 0;
  while (true) {
    MQMD md = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options =
        MQGMO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING | (wait_seconds > 0 ? MQGMO_WAIT : MQGMO_NO_WAIT);
    gmo.WaitInterval = wait_seconds > 0 ? wait_seconds * 1000 : 0;
    MQLONG length = 0;
    MQLONG cc = MQCC_OK;
    MQLONG rc = MQRC_NONE;
    MQGET(connection.handle(), input.handle(), &md, &gmo, static_cast<MQLONG>(buffer.size()),
          buffer.data(), &length, &cc, &rc);
    if (rc == MQRC_NO_MSG_AVAILABLE) break;
    if (rc == MQRC_TRUNCATED_MSG_FAILED) {
      // The message stays on the queue; take it again with room for all of it.
      if (length <= static_cast<MQLONG>(buffer.size())) {
        throw MqiError("MQGET from queue '" + queue + "' reported a truncated message of " +
                       std::to_string(length) + " bytes that fits its buffer");
      }
      buffer.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (cc != MQCC_OK) {
      throw MqiError("MQGET from queue '" + queue + "' failed: " + Reason(rc));
    }
    out.write(buffer.data(), length);
    out.put('\n');
    out.flush();
    if (!out) {
      MQBACK(connection.handle(), &cc, &rc);
      throw MqiError("cannot write the message from queue '" + queue +
                     "'; it was backed out onto the queue");
    }
    MQCMIT(connection.handle(), &cc, &rc);
    if (cc != MQCC_OK) {
      throw MqiError("MQCMIT after a get from queue '" + queue + "' failed: " + Reason(rc));
    }
    ++count;
  }
  return count;
}

}  // namespace qmlite
