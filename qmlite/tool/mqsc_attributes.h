// Turns parsed MQSC attributes into qmlite's definitions of queues, processes and the
// queue manager, as their attribute tables describe them: each keyword is checked for
// its kind of value, range and length before anything is changed, so a bad command
// leaves the definition as it was.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "mqsc_parser.h"

namespace qmlite {

// What a command says besides the definition itself, checked against its verb: REPLACE,
// NOREPLACE and LIKE belong to DEFINE, PURGE and NOPURGE to DELETE QLOCAL.
struct MqscOptions {
  bool replace = false;             // DEFINE ... REPLACE
  std::optional<std::string> like;  // DEFINE ... LIKE(name): the object to copy
  bool purge = false;               // DELETE QLOCAL ... PURGE
};
MqscOptions ReadOptions(const MqscCommand& command);

// Applies the attributes of a DEFINE or ALTER to `attrs` (on a copy: `attrs` is changed
// only when every attribute is valid), passing over the options. Throws MqscError for an
// unknown or fixed keyword, a missing or unexpected value, a bad number, a value too
// long or conflicting words (TRIGGER with NOTRIGGER). DEFTYPE is a QMODEL's only.
void ApplyQueueAttributes(const MqscCommand& command, QueueAttributes& attrs);
void ApplyProcessAttributes(const MqscCommand& command, ProcessAttributes& attrs);
void ApplyQueueManagerAttributes(const MqscCommand& command, QueueManagerAttributes& attrs);

// Checks that a command carries no attributes but its options (DELETE, CLEAR, PING).
void RequireNoAttributes(const MqscCommand& command);

// What DISPLAY shows: with `all`, every attribute; with a list of keywords, those (the
// name and TYPE always come first); with neither, the attributes runmqsc shows by
// default. `ends` holds where each keyword ends in the command, for a syntax error.
// `type`, DISPLAY QUEUE's and QSTATUS's TYPE(...), is taken out of the list.
struct DisplaySelection {
  bool all = false;
  std::vector<std::string> keywords;
  std::vector<std::size_t> ends;
  std::optional<MqscAttribute> type;
};
DisplaySelection ParseDisplaySelection(const MqscCommand& command);

}  // namespace qmlite
