// Formats DISPLAY output: one line per object of space-separated ATTR(value) tokens in
// MQSC style (empty values as "( )", switches such as TRIGGER/NOTRIGGER as bare words),
// the name and TYPE first and the other attributes in alphabetical order of their
// keyword, as runmqsc does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "admin/admin.h"
#include "mqsc_attributes.h"

namespace qmlite {

// `curdepth` is shown when present and selected (ALL or CURDEPTH). Throws MqscError when
// the selection names a keyword the object does not have.
std::string FormatQueue(const std::string& name, const QueueAttributes& attrs,
                        std::optional<std::int64_t> curdepth, const DisplaySelection& selection);
std::string FormatProcess(const std::string& name, const ProcessAttributes& attrs,
                          const DisplaySelection& selection);
std::string FormatQueueManager(const std::string& name, const QueueManagerAttributes& attrs,
                               const DisplaySelection& selection);
// DISPLAY QSTATUS TYPE(QUEUE): CURDEPTH, IPPROCS, OPPROCS and UNCOM (NO, or the number
// of uncommitted puts and gets).
std::string FormatQueueStatus(const std::string& name, const QueueStatusInfo& status,
                              const DisplaySelection& selection);

}  // namespace qmlite
