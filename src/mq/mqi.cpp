// The MQI calls of the program. Each builds its structures from IBM's defaults, sets
// only the fields it names, and hands the completion code to RaiseUnlessOk.
#include "mq/mqi.h"

#include <algorithm>
#include <cstddef>  // NULL in IBM's MQOD, MQPMO, MQCNO and MQCSP defaults
#include <cstring>
#include <vector>

#include "mq/mq_error.h"

namespace vantrel {
namespace {

// The first get makes the buffer at least this large, so that most messages need one
// call.
constexpr std::size_t kInitialGetBuffer = std::size_t{64} * 1024;

// MQ name fields are 48 characters, NUL-padded here; a name that fills all 48 needs no
// terminator. A longer name or one outside ASCII would name another object, so it is
// refused rather than cut.
void PlaceName(MQCHAR (&field)[48], const std::string& name, const char* what) {
  if (name.size() > sizeof field) {
    throw NameError(std::string("The ") + what + " name is longer than 48 characters");
  }
  for (unsigned char c : name) {
    if (c > 127) {
      throw NameError(std::string("The ") + what + " name holds characters outside ASCII");
    }
  }
  std::memset(field, 0, sizeof field);
  std::memcpy(field, name.data(), name.size());
}

}  // namespace

MQHCONN Connect(const std::string& QMName, const std::string& user, const std::string& password) {
  MQCHAR48 name;
  PlaceName(name, QMName, "queue manager");
  MQCNO cno = {MQCNO_DEFAULT};
  MQCSP csp = {MQCSP_DEFAULT};
  // MQCSP takes non-const pointers; these copies live until the call returns.
  std::vector<char> userId(user.begin(), user.end());
  std::vector<char> secret(password.begin(), password.end());
  if (!user.empty()) {
    csp.AuthenticationType = MQCSP_AUTH_USER_ID_AND_PWD;
    csp.CSPUserIdPtr = userId.data();
    csp.CSPUserIdLength = static_cast<MQLONG>(userId.size());
    csp.CSPPasswordPtr = secret.data();
    csp.CSPPasswordLength = static_cast<MQLONG>(secret.size());
    cno.SecurityParmsPtr = &csp;
    cno.Version = MQCNO_VERSION_5;  // the first version that carries SecurityParmsPtr
  }
  MQHCONN qmgr = MQHC_UNUSABLE_HCONN;
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  MQCONNX(name, &cno, &qmgr, &compCode, &reason);
  if (!secret.empty()) std::memset(secret.data(), 0, secret.size());
  RaiseUnlessOk("MQCONNX", compCode, reason);
  return qmgr;
}

MQHOBJ Open(MQHCONN qmgr, const std::string& name, MQLONG options) {
  MQOD od = {MQOD_DEFAULT};
  PlaceName(od.ObjectName, name, "queue");
  MQHOBJ queue = MQHO_UNUSABLE_HOBJ;
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  MQOPEN(qmgr, &od, options, &queue, &compCode, &reason);
  RaiseUnlessOk("MQOPEN", compCode, reason);
  return queue;
}

std::string InquireText(MQHCONN qmgr, MQHOBJ queue, MQLONG selector, MQLONG length) {
  std::vector<MQCHAR> text(static_cast<std::size_t>(length), ' ');
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  MQINQ(qmgr, queue, 1, &selector, 0, nullptr, length, text.data(), &compCode, &reason);
  RaiseUnlessOk("MQINQ", compCode, reason);
  return std::string(text.begin(), text.end());
}

MQLONG InquireNumber(MQHCONN qmgr, MQHOBJ queue, MQLONG selector) {
  MQLONG value = 0;
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  MQINQ(qmgr, queue, 1, &selector, 1, &value, 0, nullptr, &compCode, &reason);
  RaiseUnlessOk("MQINQ", compCode, reason);
  return value;
}

std::optional<std::string> Get(MQHCONN qmgr, MQHOBJ queue, MQMD& md, MQGMO& gmo,
                               MessageBuffer& message) {
  message.Reserve(kInitialGetBuffer);
  const MQMD before = md;  // the selection (MsgId, CorrelId) and conversion target
  for (;;) {
    MQLONG dataLength = 0;
    MQLONG compCode = MQCC_UNKNOWN;
    MQLONG reason = MQRC_NONE;
    MQGET(qmgr, queue, &md, &gmo, static_cast<MQLONG>(message.capacity()), message.data(),
          &dataLength, &compCode, &reason);
    if (compCode == MQCC_WARNING && reason == MQRC_TRUNCATED_MSG_FAILED) {
      // The message stayed on the queue; ask again for it whole, as the first try did.
      md = before;
      if (dataLength > 0 && static_cast<std::size_t>(dataLength) > message.capacity()) {
        message.Reserve(static_cast<std::size_t>(dataLength));
        continue;
      }
    }
    if ((compCode != MQCC_OK && compCode != MQCC_WARNING) || reason == MQRC_TRUNCATED_MSG_FAILED) {
      md = before;
      message.SetSize(0);
      RaiseUnlessOk("MQGET", compCode, reason);
    }
    message.SetSize(std::min(dataLength < 0 ? std::size_t{0} : static_cast<std::size_t>(dataLength),
                             message.capacity()));
    if (compCode == MQCC_WARNING) return DescribeReason("MQGET", reason);
    return std::nullopt;
  }
}

void PutOne(MQHCONN qmgr, const std::string& name, MQMD& md, MQPMO& pmo, std::string_view body) {
  MQOD od = {MQOD_DEFAULT};
  PlaceName(od.ObjectName, name, "queue");
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  // MQPUT1 only reads the buffer; the MQI declares it non-const.
  MQPUT1(qmgr, &od, &md, &pmo, static_cast<MQLONG>(body.size()), const_cast<char*>(body.data()),
         &compCode, &reason);
  RaiseUnlessOk("MQPUT1", compCode, reason);
}

void SetNumber(MQHCONN qmgr, MQHOBJ queue, MQLONG selector, MQLONG value) {
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  MQSET(qmgr, queue, 1, &selector, 1, &value, 0, nullptr, &compCode, &reason);
  RaiseUnlessOk("MQSET", compCode, reason);
}

void Commit(MQHCONN qmgr) {
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  MQCMIT(qmgr, &compCode, &reason);
  RaiseUnlessOk("MQCMIT", compCode, reason);
}

void Backout(MQHCONN qmgr) {
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  MQBACK(qmgr, &compCode, &reason);
  RaiseUnlessOk("MQBACK", compCode, reason);
}

void Close(MQHCONN qmgr, MQHOBJ& queue) {
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  MQCLOSE(qmgr, &queue, MQCO_NONE, &compCode, &reason);
  RaiseUnlessOk("MQCLOSE", compCode, reason);
}

void Disconnect(MQHCONN& qmgr) {
  MQLONG compCode = MQCC_UNKNOWN;
  MQLONG reason = MQRC_NONE;
  MQDISC(&qmgr, &compCode, &reason);
  RaiseUnlessOk("MQDISC", compCode, reason);
}

}  // namespace vantrel
