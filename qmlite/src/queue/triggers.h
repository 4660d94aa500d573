// When the queue manager writes a trigger message, and writing it: IBM MQ's conditions
// for FIRST, EVERY and DEPTH, the MQTM filled from the queue and its process definition
// at that moment, and its put to the initiation queue (or, when that queue cannot take
// it, to the dead-letter queue). Each function runs inside the caller's write
// transaction; the caller moves the change epoch after its commit.
//
// Implementation notes: a trigger message is written only while a trigger monitor has
// the initiation queue open for input; when one opens it, every queue it serves that
// meets the conditions is triggered, so nothing that arrived meanwhile is left. The
// table trigger_state keeps, per application queue, when its last trigger message was
// written (for TRIGINT), when a FIRST trigger held back by TRIGINT falls due, and
// whether a message arrived while a program had the queue open for input.
#pragma once

#include <cmqc.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "queue/objects.h"
#include "shared/shared_state.h"
#include "store/store.h"

namespace qmlite {

enum class TriggerCause {
  kPut,              // a message arrived on the queue
  kLastInputClosed,  // the last handle that had the queue open for input was closed
  kConditionsMet,    // the conditions may have come to hold without a put: triggering
                     // switched on or its criteria changed, gets or the initiation
                     // queue's puts allowed again, a trigger monitor opened the initq
  kIntervalPassed,   // a FIRST trigger held back by TRIGINT has fallen due
};

// A trigger message decided on: put at once or, when a put inside a unit of work caused
// it, when that unit of work ends.
struct TriggerMessage {
  std::string initq;
  MQLONG trigtype = MQTT_NONE;
  MQTM tm{};
};

struct TriggerEvent {
  TriggerCause cause = TriggerCause::kPut;
  std::int64_t rank = 0;  // kPut: the delivery rank the message was queued at
};

// Whether a queue's attributes switch triggering on: TRIGGER, and a TRIGTYPE other than
// NONE. The one rule for every event; whether one writes a trigger message is
// DecideTrigger's.
bool TriggeringOn(const QueueAttributes& queue);

// Whether `event` on application queue `queue` (as it is in the store now, with the
// message of a put counted) writes a trigger message. When it does, records it (the time,
// for TRIGINT, and DEPTH's switch to NOTRIGGER) and returns it.
std::optional<TriggerMessage> DecideTrigger(Database& db, SharedState& shared,
                                            const QueueRow& queue, const TriggerEvent& event);

// Puts `message` on its initiation queue; when that queue is gone, put-inhibited, full or
// takes no message that long, on the queue manager's dead-letter queue behind a
// dead-letter header; when that fails too, writes why to the error log in `log_dir`.
void WriteTrigger(Database& db, SharedState& shared, const std::string& qmname,
                  const std::string& log_dir, const TriggerMessage& message);

// The queues that name `initq` as their initiation queue.
std::vector<QueueRow> QueuesServedBy(Database& db, const std::string& initq);
// Queues whose FIRST trigger, held back by TRIGINT, is due at `now_ms`.
std::vector<std::int64_t> DueTriggers(Database& db, std::int64_t now_ms);

}  // namespace qmlite
