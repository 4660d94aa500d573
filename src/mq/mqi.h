// A thin layer over the C MQI: one function per call the program makes. Structures start
// from IBM's *_DEFAULT initialisers; every call that does not complete with MQCC_OK
// raises the MQ error (mq/mq_error.h), except the get's warnings described below.
#pragma once

#include <cmqc.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mq/message_buffer.h"

namespace vantrel {

// A queue or queue-manager name that cannot be placed in a 48-character MQI name field:
// longer than 48 bytes, or holding bytes outside ASCII.
class NameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// MQCONNX to `QMName` (passed unchanged, also when empty). With a non-empty `user` the
// user id and `password` go in an MQCSP. Throws NameError for a name MQ cannot hold.
MQHCONN Connect(const std::string& QMName, const std::string& user, const std::string& password);

// MQOPEN of the queue `name` with `options`. Throws NameError for a name MQ cannot hold.
MQHOBJ Open(MQHCONN qmgr, const std::string& name, MQLONG options);

// MQINQ of one character attribute of `length` bytes: returned as MQ gives it, blank
// padded.
std::string InquireText(MQHCONN qmgr, MQHOBJ queue, MQLONG selector, MQLONG length);

// MQINQ of one integer attribute.
MQLONG InquireNumber(MQHCONN qmgr, MQHOBJ queue, MQLONG selector);

// MQGET of the whole next message into `message`, whatever its length. The get writes
// into `message`'s buffer, which grows when MQ answers MQRC_TRUNCATED_MSG_FAILED and is
// kept from one get to the next. The retry after a truncation goes out with `md` as it
// was before the first try (MQ rewrites `md` even then). After a failed get `md` is as
// it was and `message` is empty.
// A get that returns the message but completes with MQCC_WARNING (for example
// MQRC_NOT_CONVERTED: the body as it was put) yields the message and the warning's
// description; a get that returns no message raises the MQ error.
std::optional<std::string> Get(MQHCONN qmgr, MQHOBJ queue, MQMD& md, MQGMO& gmo,
                               MessageBuffer& message);

// MQPUT1 of `body` to the queue `name` with `md` and `pmo`.
void PutOne(MQHCONN qmgr, const std::string& name, MQMD& md, MQPMO& pmo, std::string_view body);

// MQSET of one integer attribute.
void SetNumber(MQHCONN qmgr, MQHOBJ queue, MQLONG selector, MQLONG value);

void Commit(MQHCONN qmgr);                // MQCMIT
void Backout(MQHCONN qmgr);               // MQBACK
void Close(MQHCONN qmgr, MQHOBJ& queue);  // MQCLOSE, no close options
void Disconnect(MQHCONN& qmgr);           // MQDISC

}  // namespace vantrel
