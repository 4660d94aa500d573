// Turns parsed MQSC attributes into qmlite's definitions of queues, processes and the
// queue manager, as their attribute tables describe them: each keyword is checked for
// its kind of value, range and length before anything is changed, so a bad command
// leaves the definition as it was.
#pragma once

#include <string>
#include <vector>

#include "admin/admin.h"
#include "mqsc_parser.h"

namespace qmlite {

// What a DEFINE, ALTER, DELETE or CLEAR says besides the definition itself.
struct MqscOptions {
  bool replace = false;  // DEFINE ... REPLACE
};

// Applies the attributes of a DEFINE or ALTER to `attrs` (on a copy: `attrs` is changed
// only when every attribute is valid). REPLACE/NOREPLACE are taken by DEFINE only.
// Throws MqscError for an unknown or fixed keyword, a missing or unexpected value, a bad
// number, a value too long or conflicting words (TRIGGER with NOTRIGGER).
MqscOptions ApplyQueueAttributes(const MqscCommand& command, QueueAttributes& attrs);
MqscOptions ApplyProcessAttributes(const MqscCommand& command, ProcessAttributes& attrs);
void ApplyQueueManagerAttributes(const MqscCommand& command, QueueManagerAttributes& attrs);

// Checks that DELETE and CLEAR carry no attributes.
void RequireNoAttributes(const MqscCommand& command);

// What DISPLAY shows: with `all`, every attribute and the hidden ones (CURDEPTH); with a
// list of keywords, those (the name and TYPE always come first); with neither, every
// attribute but the hidden ones.
struct DisplaySelection {
  bool all = false;
  std::vector<std::string> keywords;
};
DisplaySelection ParseDisplaySelection(const MqscCommand& command);

}  // namespace qmlite
