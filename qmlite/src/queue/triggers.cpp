// Trigger conditions, the MQTM, and its put to the initiation or dead-letter queue.
#include "queue/triggers.h"

#include <cstring>

#include "base/fields.h"
#include "platform/error_log.h"
#include "queue/context.h"
#include "queue/dead_letter.h"
#include "queue/messages.h"

namespace qmlite {
namespace {

struct TriggerState {
  std::int64_t last_ms = 0;  // 0: never triggered
  std::int64_t due_ms = 0;   // 0: nothing held back
  bool arrived = false;
  bool operator==(const TriggerState& o) const {
    return last_ms == o.last_ms && due_ms == o.due_ms && arrived == o.arrived;
  }
};

TriggerState LoadState(Database& db, std::int64_t qid) {
  Statement st(db, "SELECT last_ms, due_ms, arrived FROM trigger_state WHERE qid=?");
  st.Bind(1, qid);
  TriggerState state;
  if (!st.Step()) return state;
  state.last_ms = st.Int(0);
  if (!st.IsNull(1)) state.due_ms = st.Int(1);
  state.arrived = st.Int(2) != 0;
  return state;
}

void SaveState(Database& db, std::int64_t qid, const TriggerState& state) {
  Statement st(db,
               "INSERT OR REPLACE INTO trigger_state(qid, last_ms, due_ms, arrived) "
               "VALUES(?, ?, ?, ?)");
  st.Bind(1, qid).Bind(2, state.last_ms);
  if (state.due_ms != 0) {
    st.Bind(3, state.due_ms);
  } else {
    st.BindNull(3);
  }
  st.Bind(4, static_cast<std::int64_t>(state.arrived ? 1 : 0)).Run();
}

// The messages that count for the queue's TRIGMPRI, as CURDEPTH counts them: committed
// and uncommitted puts, less what open units of work have got. The rank stands for the
// priority (on a FIFO queue, the queue's default priority of the moment of the put).
std::int64_t CountedMessages(Database& db, SharedState& shared, const QueueRow& queue) {
  if (queue.attrs.trigmpri == 0) {
    Statement st(db, "SELECT depth FROM queues WHERE id=?");
    st.Bind(1, queue.id);
    return (st.Step() ? st.Int(0) : 0) - shared.GotOn(queue.id);
  }
  Statement st(db,
               "SELECT count(*) FROM messages WHERE qid=? AND state IN (0, 2) AND rank<=? "
               "AND unclaimed(seq)");
  st.Bind(1, queue.id).Bind(2, static_cast<std::int64_t>(kMaxPriority - queue.attrs.trigmpri));
  return st.Step() ? st.Int(0) : 0;
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The trigger message for `queue`, when its process and initiation queue let it be
// written: the process exists, and the initiation queue exists, allows gets and puts,
// and a trigger monitor has it open for input.
std::optional<TriggerMessage> Prepare(Database& db, SharedState& shared, const QueueRow& queue) {
  const QueueAttributes& a = queue.attrs;
  if (Blank(a.process) || Blank(a.initq)) return std::nullopt;
  const std::optional<ProcessAttributes> process = LoadProcess(db, a.process);
  if (!process) return std::nullopt;
  const std::optional<QueueRow> initq = LoadQueue(db, a.initq);
  if (!initq || initq->attrs.inhibit_get == MQQA_GET_INHIBITED ||
      initq->attrs.inhibit_put == MQQA_PUT_INHIBITED) {
    return std::nullopt;
  }
  if (shared.Counts(initq->id).input == 0) return std::nullopt;
  TriggerMessage message;
  message.initq = initq->name;
  message.trigtype = a.trigtype;
  MQTM& tm = message.tm;
  std::memcpy(tm.StrucId, MQTM_STRUC_ID, sizeof tm.StrucId);
  tm.Version = MQTM_VERSION_1;
  SetField(tm.QName, sizeof tm.QName, queue.name);
  SetField(tm.ProcessName, sizeof tm.ProcessName, a.process);
  SetField(tm.TriggerData, sizeof tm.TriggerData, a.trigdata);
  tm.ApplType = process->appltype;
  SetField(tm.ApplId, sizeof tm.ApplId, process->applicid);
  SetField(tm.EnvData, sizeof tm.EnvData, process->envrdata);
  SetField(tm.UserData, sizeof tm.UserData, process->userdata);
  return message;
}

// Whether the trigger type's own condition holds for `event`, given `counted` messages,
// on a queue no program has open for input unless it is EVERY; may hold a FIRST trigger
// back by TRIGINT in `state`.
bool TypeCondition(const QueueAttributes& a, const TriggerEvent& event, std::int64_t counted,
                   std::int64_t trigint, std::int64_t now, TriggerState& state) {
  const bool interval_passed = state.last_ms == 0 || now - state.last_ms >= trigint;
  switch (a.trigtype) {
    case MQTT_EVERY:
      return event.cause == TriggerCause::kPut ||
             (event.cause == TriggerCause::kConditionsMet && counted >= 1);
    case MQTT_DEPTH:
      return event.cause != TriggerCause::kIntervalPassed && counted >= a.trigdpth;
    case MQTT_FIRST:
      if (counted < 1) return false;
      switch (event.cause) {
        case TriggerCause::kPut:
          // A message on an empty queue, or, for a queue whose program ended before it
          // took all, at most one more trigger message per TRIGINT.
          return counted == 1 || interval_passed;
        case TriggerCause::kLastInputClosed:
          // Messages put while the program had the queue open were never its to see:
          // start it again now. Messages it saw and left (a failed run that backed out)
          // start it again once per TRIGINT, so a program that keeps failing is not
          // restarted in a loop, yet is started again while they wait.
          if (state.arrived || interval_passed) return true;
          state.due_ms = state.last_ms + trigint;
          return false;
        case TriggerCause::kConditionsMet:
        case TriggerCause::kIntervalPassed:
          return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

bool TriggeringOn(const QueueAttributes& a) {
  return a.trigger == MQTC_ON && a.trigtype != MQTT_NONE;
}

std::optional<TriggerMessage> DecideTrigger(Database& db, SharedState& shared,
                                            const QueueRow& queue, const TriggerEvent& event) {
  const QueueAttributes& a = queue.attrs;
  const TriggerState before = LoadState(db, queue.id);
  TriggerState state = before;
  // A held-back trigger is dealt with once, whatever has become of the queue since.
  if (event.cause == TriggerCause::kIntervalPassed) state.due_ms = 0;
  // A message below TRIGMPRI does not count.
  const bool eligible =
      TriggeringOn(a) && a.inhibit_get != MQQA_GET_INHIBITED &&
      !(event.cause == TriggerCause::kPut && event.rank > kMaxPriority - a.trigmpri);
  const std::int64_t now = WallClockMs();
  std::optional<TriggerMessage> message;
  if (eligible) {
    if (a.trigtype != MQTT_EVERY && shared.Counts(queue.id).input > 0) {
      // FIRST and DEPTH wait while a program has the queue open for input; a message that
      // arrives meanwhile is noted for its close.
      if (event.cause == TriggerCause::kPut) state.arrived = true;
    } else if (TypeCondition(a, event, CountedMessages(db, shared, queue),
                             LoadQueueManager(db).trigint, now, state)) {
      message = Prepare(db, shared, queue);
    }
  }
  if (message) {
    state = TriggerState{now, 0, false};
    if (a.trigtype == MQTT_DEPTH) {
      QueueAttributes off = a;
      off.trigger = MQTC_OFF;
      UpdateQueue(db, queue.id, off);
    }
  }
  if (!(state == before)) SaveState(db, queue.id, state);
  return message;
}

void WriteTrigger(Database& db, SharedState& shared, const std::string& qmname,
                  const std::string& log_dir, const TriggerMessage& message) {
  const QueueManagerAttributes qmgr = LoadQueueManager(db);
  MQMD md = {MQMD_DEFAULT};
  md.Version = MQMD_VERSION_2;
  md.MsgType = MQMT_DATAGRAM;
  md.Persistence = MQPER_NOT_PERSISTENT;
  md.CodedCharSetId = qmgr.ccsid;
  std::memcpy(md.Format, MQFMT_TRIGGER, MQ_FORMAT_LENGTH);
  GenerateMsgId(md.MsgId);
  FillIdentityContext(md);
  FillOriginContext(md);
  std::string body(reinterpret_cast<const char*>(&message.tm), sizeof message.tm);

  // Why `row` cannot take `length` bytes now, or MQRC_NONE.
  const auto refusal = [&](const std::optional<QueueRow>& row, std::size_t length) -> MQLONG {
    if (!row) return MQRC_UNKNOWN_OBJECT_NAME;
    if (row->attrs.inhibit_put == MQQA_PUT_INHIBITED) return MQRC_PUT_INHIBITED;
    if (length > static_cast<std::size_t>(row->attrs.maxmsgl)) return MQRC_MSG_TOO_BIG_FOR_Q;
    if (row->depth - shared.GotOn(row->id) >= row->attrs.maxdepth) return MQRC_Q_FULL;
    return MQRC_NONE;
  };
  const auto insert = [&](const QueueRow& row, MQMD descriptor, const std::string& data) {
    descriptor.Priority = row.attrs.defprty;
    NewMessage m;
    m.qid = row.id;
    m.md = descriptor;
    m.body = data.data();
    m.length = data.size();
    m.rank = RankFor(row.attrs, descriptor.Priority);
    m.put_ms = WallClockMs();
    InsertMessage(db, m);
  };

  const std::optional<QueueRow> initq = LoadQueue(db, message.initq);
  const MQLONG reason = refusal(initq, body.size());
  if (reason == MQRC_NONE) {
    insert(*initq, md, body);
    return;
  }
  const std::string dead = DeadLetterHeader(reason, message.initq, qmname, md) + body;
  std::optional<QueueRow> dlq;
  if (!Blank(qmgr.deadq)) dlq = LoadQueue(db, qmgr.deadq);
  const MQLONG dlq_reason =
      Blank(qmgr.deadq) ? MQRC_UNKNOWN_OBJECT_NAME : refusal(dlq, dead.size());
  if (dlq_reason == MQRC_NONE) {
    insert(*dlq, DeadLetterDescriptor(md), dead);
    return;
  }
  WriteErrorLog(
      log_dir, "trigger message for queue '" + FieldText(message.tm.QName, 48) +
                   "' discarded: initiation queue '" + message.initq + "' refused it with reason " +
                   std::to_string(reason) +
                   (Blank(qmgr.deadq) ? std::string(", and no DEADQ is set")
                                      : ", and dead-letter queue '" + qmgr.deadq +
                                            "' with reason " + std::to_string(dlq_reason)));
}

std::vector<QueueRow> QueuesServedBy(Database& db, const std::string& initq) {
  std::vector<QueueRow> rows;
  std::vector<std::int64_t> ids;
  {
    Statement st(db, "SELECT id FROM queues WHERE initq=?");
    st.Bind(1, initq);
    while (st.Step()) ids.push_back(st.Int(0));
  }
  for (std::int64_t id : ids) {
    if (std::optional<QueueRow> row = LoadQueue(db, id)) rows.push_back(std::move(*row));
  }
  return rows;
}

std::vector<std::int64_t> DueTriggers(Database& db, std::int64_t now_ms) {
  Statement st(db, "SELECT qid FROM trigger_state WHERE due_ms IS NOT NULL AND due_ms<=?");
  st.Bind(1, now_ms);
  std::vector<std::int64_t> ids;
  while (st.Step()) ids.push_back(st.Int(0));
  return ids;
}

}  // namespace qmlite
