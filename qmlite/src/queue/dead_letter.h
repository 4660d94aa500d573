// The dead-letter header (MQDLH of cmqc.h, MQDLH_LENGTH_1 bytes) that goes in front of
// a message put on the dead-letter queue, and the feedback codes a trigger monitor puts in
// its Reason. Written by the queue manager for a trigger message its initiation queue
// cannot take, and by the trigger monitor for one it cannot use.
#pragma once

#include <cmqc.h>

#include <cstddef>
#include <string>

namespace qmlite {

// MQFB_ values that occur only in a dead-letter header's Reason.
inline constexpr MQLONG kFeedbackApplCannotBeStarted = 265;
inline constexpr MQLONG kFeedbackTriggerMessageError = 266;
inline constexpr MQLONG kFeedbackApplTypeError = 267;

// The header for `original` (the descriptor of the message as it was meant for `dest_q`
// of `dest_qmgr`), refused for `reason` (an MQFB_ or MQRC_ value): the original Format,
// CodedCharSetId and Encoding describe the data after it; the put application, date and
// time are this program's, now.
std::string DeadLetterHeader(MQLONG reason, const std::string& dest_q, const std::string& dest_qmgr,
                             const MQMD& original);

// The descriptor of the dead-letter message: the original's, but for Format, which names
// the header, and Encoding and CodedCharSetId, which describe it (the same as the data's).
MQMD DeadLetterDescriptor(const MQMD& original);

}  // namespace qmlite
