// The MQDLH of cmqc.h filled in: only 4-byte integers and character arrays, so the
// structure's bytes are IBM's layout as they stand.
#include "queue/dead_letter.h"

#include <cstring>

#include "base/fields.h"
#include "queue/context.h"

namespace qmlite {

static_assert(sizeof(MQDLH) == MQDLH_LENGTH_1, "MQDLH has no padding");

std::string DeadLetterHeader(MQLONG reason, const std::string& dest_q, const std::string& dest_qmgr,
                             const MQMD& original) {
  MQMD now = {MQMD_DEFAULT};
  FillOriginContext(now);
  MQDLH dlh = {MQDLH_DEFAULT};
  dlh.Reason = reason;
  SetField(dlh.DestQName, sizeof dlh.DestQName, dest_q);
  SetField(dlh.DestQMgrName, sizeof dlh.DestQMgrName, dest_qmgr);
  dlh.Encoding = original.Encoding;
  dlh.CodedCharSetId = original.CodedCharSetId;
  std::memcpy(dlh.Format, original.Format, sizeof dlh.Format);
  dlh.PutApplType = now.PutApplType;
  std::memcpy(dlh.PutApplName, now.PutApplName, sizeof dlh.PutApplName);
  std::memcpy(dlh.PutDate, now.PutDate, sizeof dlh.PutDate);
  std::memcpy(dlh.PutTime, now.PutTime, sizeof dlh.PutTime);
  return std::string(reinterpret_cast<const char*>(&dlh), sizeof dlh);
}

MQMD DeadLetterDescriptor(const MQMD& original) {
  MQMD md = original;
  std::memcpy(md.Format, MQFMT_DEAD_LETTER_HEADER, MQ_FORMAT_LENGTH);
  return md;
}

}  // namespace qmlite
