// Character conversion for MQGMO_CONVERT of MQFMT_STRING messages between the CCSIDs
// qmlite knows: 819 (ISO 8859-1), 1208 (UTF-8), and EBCDIC 37 and 500 for the characters
// they share with ASCII (printable ASCII, HT, LF, CR, NUL) plus a few Latin-1 signs.
#pragma once

#include <string>

namespace qmlite {

enum class Conversion {
  kDone,
  kUnknownSource,   // MQRC_SOURCE_CCSID_ERROR
  kUnknownTarget,   // MQRC_TARGET_CCSID_ERROR
  kNotConvertible,  // MQRC_NOT_CONVERTED: invalid input or a character the target lacks
};

bool IsKnownCcsid(int ccsid);
// Converts `in` from `from` to `to` into `out`; `out` is only meaningful on kDone.
Conversion ConvertText(const std::string& in, int from, int to, std::string& out);

}  // namespace qmlite
