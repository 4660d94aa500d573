// MQDLH bytes at IBM's offsets: only 4-byte integers and character arrays, so no padding.
#include "queue/dead_letter.h"

#include <cstring>

#include "base/fields.h"
#include "queue/context.h"

namespace qmlite {
namespace {

void PutLong(std::string& out, std::size_t offset, MQLONG value) {
  std::memcpy(&out[offset], &value, sizeof value);
}

void PutText(std::string& out, std::size_t offset, std::size_t width, const std::string& text) {
  SetField(&out[offset], width, text);
}

}  // namespace

std::string DeadLetterHeader(MQLONG reason, const std::string& dest_q, const std::string& dest_qmgr,
                             const MQMD& original) {
  MQMD now = {MQMD_DEFAULT};
  FillOriginContext(now);
  std::string out(kDeadLetterHeaderLength, ' ');
  PutText(out, 0, 4, kDeadLetterStrucId);
  PutLong(out, 4, kDeadLetterVersion);
  PutLong(out, 8, reason);
  PutText(out, 12, MQ_Q_NAME_LENGTH, dest_q);
  PutText(out, 60, MQ_Q_MGR_NAME_LENGTH, dest_qmgr);
  PutLong(out, 108, original.Encoding);
  PutLong(out, 112, original.CodedCharSetId);
  std::memcpy(&out[116], original.Format, MQ_FORMAT_LENGTH);
  PutLong(out, 124, now.PutApplType);
  std::memcpy(&out[128], now.PutApplName, sizeof now.PutApplName);
  std::memcpy(&out[156], now.PutDate, sizeof now.PutDate);
  std::memcpy(&out[164], now.PutTime, sizeof now.PutTime);
  return out;
}

MQMD DeadLetterDescriptor(const MQMD& original) {
  MQMD md = original;
  std::memcpy(md.Format, MQFMT_DEAD_LETTER_HEADER, MQ_FORMAT_LENGTH);
  return md;
}

}  // namespace qmlite
