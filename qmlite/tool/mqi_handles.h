// RAII around the MQI handles the tool's own MQI clients use (`qmlite get`, the trigger
// monitor): a connection and an open queue, and the text of a reason code, with the
// cause from the queue manager's error log when the store failed.
#pragma once

#include <cmqc.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace qmlite {

// An MQI call that failed; the text names the call, the object and the reason.
class MqiError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Credentials {
  std::string user;
  std::string password;
};

// "MQRC_NAME (2033)", and for a failure of the store the cause that the error log in
// `error_log_dir` gives.
std::string ReasonText(MQLONG reason, const std::string& error_log_dir);

class MqiConnection {
 public:
  // MQCONNX; throws MqiError. Reasons name the cause from `error_log_dir`.
  MqiConnection(const std::string& qmname, const std::optional<Credentials>& credentials,
                const std::string& error_log_dir);
  ~MqiConnection();
  MqiConnection(const MqiConnection&) = delete;
  MqiConnection& operator=(const MqiConnection&) = delete;
  MQHCONN handle() const { return hconn_; }
  std::string Reason(MQLONG reason) const { return ReasonText(reason, error_log_dir_); }

 private:
  MQHCONN hconn_ = MQHC_UNUSABLE_HCONN;
  std::string error_log_dir_;
};

class OpenQueue {
 public:
  // MQOPEN of `queue` with `options`; throws MqiError.
  OpenQueue(const MqiConnection& connection, const std::string& queue, MQLONG options);
  ~OpenQueue();
  OpenQueue(const OpenQueue&) = delete;
  OpenQueue& operator=(const OpenQueue&) = delete;
  MQHOBJ handle() const { return hobj_; }

 private:
  MQHCONN hconn_;
  MQHOBJ hobj_ = MQHO_UNUSABLE_HOBJ;
};

}  // namespace qmlite
