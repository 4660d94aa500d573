// MQINQ and MQSET: object attributes by selector. Character attributes are returned
// concatenated, each blank padded to its MQI length.
#include <cstring>
#include <vector>

#include "connection.h"
#include "fields.h"
#include "get_ahead.h"

namespace qmlite {
namespace {

// Upper bound that CheckSelectors puts on SelectorCount: counts from 0 to 256 pass, and 257 or a
// negative count fails with MQRC_SELECTOR_COUNT_ERROR.
constexpr MQLONG kMaxSelectors = 256;
// Fixed value that IntValue returns for MQIA_COMMAND_LEVEL.
constexpr MQLONG kCommandLevel = 940;
// Reported for MQIA_MAX_MSG_LENGTH only when the object is neither a queue nor a process; a queue
// reports its own maxmsgl instead.
constexpr MQLONG kQueueManagerMaxMsgLength = 104857600;

// Pairs a character selector with the width of its field in the caller's character buffer.
struct CharAttr {
  MQLONG selector;
  std::size_t length;
};

// Character selectors that Inquire recognises. A selector in the MQCA range but absent here gets
// length 0 from CharLength, which gives MQRC_SELECTOR_ERROR rather than
// MQRC_SELECTOR_NOT_FOR_TYPE.
constexpr CharAttr kCharAttrs[] = {
    {MQCA_Q_NAME, MQ_Q_NAME_LENGTH},          {MQCA_Q_DESC, MQ_Q_DESC_LENGTH},
    {MQCA_BACKOUT_REQ_Q_NAME, MQ_Q_NAME_LENGTH}, {MQCA_TRIGGER_DATA, MQ_TRIGGER_DATA_LENGTH},
    {MQCA_PROCESS_NAME, MQ_PROCESS_NAME_LENGTH}, {MQCA_INITIATION_Q_NAME, MQ_Q_NAME_LENGTH},
    {MQCA_PROCESS_DESC, MQ_PROCESS_DESC_LENGTH}, {MQCA_APPL_ID, MQ_PROCESS_APPL_ID_LENGTH},
    {MQCA_USER_DATA, MQ_PROCESS_USER_DATA_LENGTH}, {MQCA_ENV_DATA, MQ_PROCESS_ENV_DATA_LENGTH},
    {MQCA_Q_MGR_NAME, MQ_Q_MGR_NAME_LENGTH},  {MQCA_DEAD_LETTER_Q_NAME, MQ_Q_NAME_LENGTH},
};

// Integer selectors that Inquire recognises. One in the MQIA range but missing here fails with
// MQRC_SELECTOR_ERROR, while one listed but not applicable to the object fails with
// MQRC_SELECTOR_NOT_FOR_TYPE.
constexpr MQLONG kIntAttrs[] = {
    MQIA_BACKOUT_THRESHOLD, MQIA_TRIGGER_CONTROL,   MQIA_CURRENT_Q_DEPTH,
    MQIA_MAX_Q_DEPTH,       MQIA_MAX_MSG_LENGTH,    MQIA_TRIGGER_TYPE,
    MQIA_TRIGGER_DEPTH,     MQIA_TRIGGER_MSG_PRIORITY, MQIA_INHIBIT_GET,
    MQIA_INHIBIT_PUT,       MQIA_Q_TYPE,            MQIA_DEFINITION_TYPE,
    MQIA_SHAREABILITY,      MQIA_MSG_DELIVERY_SEQUENCE, MQIA_DEF_PERSISTENCE,
    MQIA_DEF_PRIORITY,      MQIA_HARDEN_GET_BACKOUT, MQIA_USAGE,
    MQIA_APPL_TYPE,         MQIA_CODED_CHAR_SET_ID, MQIA_PLATFORM,
    MQIA_MAX_PRIORITY,      MQIA_SYNCPOINT,         MQIA_COMMAND_LEVEL,
};

// These range tests only sort a selector into integer or character; whether it is supported is
// decided by KnownInt and CharLength.
bool IsIntSelector(MQLONG s) { return s >= MQIA_FIRST && s <= MQIA_LAST; }
bool IsCharSelector(MQLONG s) { return s >= MQCA_FIRST && s <= MQCA_LAST; }

// Linear search of kCharAttrs, where 0 stands for an unknown selector.
std::size_t CharLength(MQLONG selector) {
  for (const auto& a : kCharAttrs) {
    if (a.selector == selector) return a.length;
  }
  return 0;
}

bool KnownInt(MQLONG selector) {
  for (MQLONG s : kIntAttrs) {
    if (s == selector) return true;
  }
  return false;
}

// The object's current attributes, read from the store for each call.
struct Snapshot {
  MQLONG type;
  std::string name;
  // Filled only for MQOT_Q objects, with a depth that Load has already adjusted.
  std::optional<QueueRow> queue;
  // Filled only for MQOT_PROCESS objects. When neither optional is filled, IntValue and CharValue
  // answer queue-manager selectors.
  std::optional<ProcessAttributes> process;
  std::string qmname;
  MQLONG ccsid;
};

// Reads from the store on every Inquire, so nothing is cached between calls.
Snapshot Load(Connection& conn, const ObjectHandle& obj) {
  Snapshot s{obj.type, obj.name, std::nullopt, std::nullopt, conn.qmname, conn.ccsid};
  if (obj.type == MQOT_Q) {
    s.queue = LoadQueue(*conn.db, obj.qid);
    // A queue row that has gone fails with MQRC_Q_DELETED, whereas a missing process fails with
    // MQRC_OBJECT_CHANGED.
    if (!s.queue) throw MqiFailure{MQRC_Q_DELETED};
    // Subtracts PendingGets for this connection and queue from the stored depth; for example, a
    // stored depth of 10 with 3 pending reports 7.
    s.queue->depth -= PendingGets(conn, obj.qid);
  } else if (obj.type == MQOT_PROCESS) {
    s.process = LoadProcess(*conn.db, obj.name);
    if (!s.process) throw MqiFailure{MQRC_OBJECT_CHANGED};
  }
  return s;
}

// The integer attribute, or nullopt when the selector does not apply to the object.
std::optional<MQLONG> IntValue(const Snapshot& s, MQLONG selector) {
  // Selectors outside this switch, including queue-manager ones such as MQIA_CODED_CHAR_SET_ID,
  // give nullopt for a queue and so MQRC_SELECTOR_NOT_FOR_TYPE.
  if (s.queue) {
    const QueueAttributes& a = s.queue->attrs;
    switch (selector) {
      case MQIA_BACKOUT_THRESHOLD: return a.bothresh;
      case MQIA_TRIGGER_CONTROL: return a.trigger ? MQTC_ON : MQTC_OFF;
      case MQIA_CURRENT_Q_DEPTH: return static_cast<MQLONG>(s.queue->depth);
      case MQIA_MAX_Q_DEPTH: return a.maxdepth;
      case MQIA_MAX_MSG_LENGTH: return a.maxmsgl;
      case MQIA_TRIGGER_TYPE: return a.trigtype;
      case MQIA_TRIGGER_DEPTH: return a.trigdpth;
      case MQIA_TRIGGER_MSG_PRIORITY: return s.queue->trigmpri;
      case MQIA_INHIBIT_GET: return a.get_enabled ? MQQA_GET_ALLOWED : MQQA_GET_INHIBITED;
      case MQIA_INHIBIT_PUT: return a.put_enabled ? MQQA_PUT_ALLOWED : MQQA_PUT_INHIBITED;
      // This case and those down to MQIA_USAGE return fixed values that are not read from the row.
      case MQIA_Q_TYPE: return MQQT_LOCAL;
      case MQIA_DEFINITION_TYPE: return MQQDT_PREDEFINED;
      case MQIA_SHAREABILITY: return MQQA_SHAREABLE;
      case MQIA_MSG_DELIVERY_SEQUENCE: return MQMDS_FIFO;
      case MQIA_DEF_PERSISTENCE: return MQPER_NOT_PERSISTENT;
      case MQIA_DEF_PRIORITY: return 0;
      case MQIA_HARDEN_GET_BACKOUT: return MQQA_BACKOUT_HARDENED;
      case MQIA_USAGE: return MQUS_NORMAL;
      default: return std::nullopt;
    }
  }
  if (s.process) {
    if (selector == MQIA_APPL_TYPE) return s.process->appltype;
    return std::nullopt;
  }
  // Reached only for an object that is neither a queue nor a process.
  switch (selector) {
    case MQIA_CODED_CHAR_SET_ID: return s.ccsid;
    case MQIA_MAX_MSG_LENGTH: return kQueueManagerMaxMsgLength;
    case MQIA_PLATFORM: return MQPL_NATIVE;
    case MQIA_MAX_PRIORITY: return 9;
    case MQIA_SYNCPOINT: return MQSP_AVAILABLE;
    case MQIA_COMMAND_LEVEL: return kCommandLevel;
    default: return std::nullopt;
  }
}

std::optional<std::string> CharValue(const Snapshot& s, MQLONG selector) {
  if (s.queue) {
    const QueueAttributes& a = s.queue->attrs;
    switch (selector) {
      case MQCA_Q_NAME: return s.queue->name;
      case MQCA_Q_DESC: return a.descr;
      case MQCA_BACKOUT_REQ_Q_NAME: return a.boqname;
      case MQCA_TRIGGER_DATA: return a.trigdata;
      case MQCA_PROCESS_NAME: return a.process;
      case MQCA_INITIATION_Q_NAME: return a.initq;
      default: return std::nullopt;
    }
  }
  if (s.process) {
    switch (selector) {
      // For a process this is the handle's own name, whereas for a queue MQCA_PROCESS_NAME is the
      // process attribute the queue refers to.
      case MQCA_PROCESS_NAME: return s.name;
      case MQCA_PROCESS_DESC: return s.process->descr;
      case MQCA_APPL_ID: return s.process->applicid;
      case MQCA_USER_DATA: return s.process->userdata;
      case MQCA_ENV_DATA: return s.process->envrdata;
      default: return std::nullopt;
    }
  }
  switch (selector) {
    case MQCA_Q_MGR_NAME: return s.qmname;
    // An empty value, which SetField writes out as a field that is blank from end to end.
    case MQCA_DEAD_LETTER_Q_NAME: return std::string();
    default: return std::nullopt;
  }
}

// A count of zero is valid, and the selectors pointer may then be null.
void CheckSelectors(MQLONG count, const MQLONG* selectors) {
  if (count < 0 || count > kMaxSelectors) throw MqiFailure{MQRC_SELECTOR_COUNT_ERROR};
  if (count > 0 && !selectors) throw MqiFailure{MQRC_SELECTOR_ERROR};
}

MQLONG Inquire(MQHCONN hconn, MQHOBJ hobj, MQLONG count, const MQLONG* selectors,
               MQLONG int_count, MQLONG* ints, MQLONG char_length, char* chars) {
  ConnectionRef conn(hconn);
  ObjectHandle& obj = conn->Object(hobj);
  // The open option is checked first, so this reason wins even when other arguments are also bad.
  if (!(obj.options & MQOO_INQUIRE)) throw MqiFailure{MQRC_NOT_OPEN_FOR_INQUIRE};
  CheckSelectors(count, selectors);
  if (int_count < 0) throw MqiFailure{MQRC_INT_ATTR_COUNT_ERROR};
  if (char_length < 0) throw MqiFailure{MQRC_CHAR_ATTR_LENGTH_ERROR};
  if (int_count > 0 && !ints) throw MqiFailure{MQRC_INT_ATTRS_ARRAY_ERROR};
  if (char_length > 0 && !chars) throw MqiFailure{MQRC_CHAR_ATTRS_ERROR};
  // Loaded before the selectors are validated, because whether a selector applies depends on the
  // object's type.
  Snapshot snap = Load(*conn, obj);
  // Every selector is checked before anything is written.
  for (MQLONG i = 0; i < count; ++i) {
    MQLONG s = selectors[i];
    if (IsIntSelector(s)) {
      if (!KnownInt(s)) throw MqiFailure{MQRC_SELECTOR_ERROR};
      if (!IntValue(snap, s)) throw MqiFailure{MQRC_SELECTOR_NOT_FOR_TYPE};
    } else if (IsCharSelector(s)) {
      if (CharLength(s) == 0) throw MqiFailure{MQRC_SELECTOR_ERROR};
      if (!CharValue(snap, s)) throw MqiFailure{MQRC_SELECTOR_NOT_FOR_TYPE};
    } else {
      throw MqiFailure{MQRC_SELECTOR_ERROR};
    }
  }
  MQLONG int_index = 0;
  std::size_t char_offset = 0;
  bool ints_short = false, chars_short = false;
  for (MQLONG i = 0; i < count; ++i) {
    MQLONG s = selectors[i];
    if (IsIntSelector(s)) {
      // Integers fill ints in selector order until int_count is reached, and any that remain are
      // dropped.
      if (int_index < int_count) {
        ints[int_index++] = *IntValue(snap, s);
      } else {
        ints_short = true;
      }
    } else {
      std::size_t length = CharLength(s);
      // Once one character value fails to fit, all later ones are skipped as well. For example,
      // with MQCA_Q_NAME (48) and then MQCA_Q_DESC (64) and char_length 48, the name fills offsets
      // 0 to 47, but 48 + 64 = 112 exceeds 48, so the description is not written.
      if (!chars_short && char_offset + length <= static_cast<std::size_t>(char_length)) {
        SetField(chars + char_offset, length, *CharValue(snap, s));
        char_offset += length;
      } else {
        chars_short = true;
      }
    }
  }
  // When both buffers are short, the integer reason is the one returned.
  if (ints_short) return MQRC_INT_ATTR_COUNT_TOO_SMALL;
  if (chars_short) return MQRC_CHAR_ATTRS_TOO_SHORT;
  return MQRC_NONE;
}

MQLONG Set(MQHCONN hconn, MQHOBJ hobj, MQLONG count, const MQLONG* selectors, MQLONG int_count,
           const MQLONG* ints, MQLONG char_length, const char* chars) {
  ConnectionRef conn(hconn);
  ObjectHandle& obj = conn->Object(hobj);
  // Unlike Inquire, nothing here tests the object's type; the update is keyed on obj.qid.
  if (!(obj.options & MQOO_SET)) throw MqiFailure{MQRC_NOT_OPEN_FOR_SET};
  CheckSelectors(count, selectors);
  if (int_count < 0) throw MqiFailure{MQRC_INT_ATTR_COUNT_ERROR};
  if (char_length < 0) throw MqiFailure{MQRC_CHAR_ATTR_LENGTH_ERROR};
  MQLONG int_needed = 0;
  std::size_t char_needed = 0;
  for (MQLONG i = 0; i < count; ++i) {
    MQLONG s = selectors[i];
    if (IsIntSelector(s)) {
      ++int_needed;
    } else if (s == MQCA_TRIGGER_DATA) {
      char_needed += MQ_TRIGGER_DATA_LENGTH;
    } else if (!IsCharSelector(s)) {
      throw MqiFailure{MQRC_SELECTOR_ERROR};
    }
  }
  // Extra integer slots or character bytes beyond what the selectors need are accepted and
  // ignored.
  if (int_count < int_needed) throw MqiFailure{MQRC_INT_ATTR_COUNT_ERROR};
  if (int_needed > 0 && !ints) throw MqiFailure{MQRC_INT_ATTRS_ARRAY_ERROR};
  // The cast is well defined because char_length was already checked to be non-negative.
  if (static_cast<std::size_t>(char_length) < char_needed) {
    throw MqiFailure{MQRC_CHAR_ATTR_LENGTH_ERROR};
  }
  if (char_needed > 0 && !chars) throw MqiFailure{MQRC_CHAR_ATTRS_ERROR};

  Database& db = *conn->db;
  db.SetDurable(true);
  // Opened only after every argument check, so argument errors never start a transaction.
  WriteTransaction tx(db);
  auto queue = LoadQueue(db, obj.qid);
  if (!queue) throw MqiFailure{MQRC_Q_DELETED};
  // Changes go into this copy, and the database is written once, only after every selector and
  // value has passed.
  QueueRow row = *queue;
  MQLONG int_index = 0;
  std::size_t char_offset = 0;
  // All values are checked before the row is written: there is no partial completion.
  for (MQLONG i = 0; i < count; ++i) {
    MQLONG s = selectors[i];
    if (IsIntSelector(s)) {
      // int_index counts integer selectors only, so ints[k] pairs with the k-th integer selector;
      // for example, {MQCA_TRIGGER_DATA, MQIA_TRIGGER_DEPTH} takes the depth from ints[0]. If a
      // selector repeats, the last value wins.
      MQLONG v = ints[int_index++];
      switch (s) {
        case MQIA_INHIBIT_GET:
          if (v != MQQA_GET_ALLOWED && v != MQQA_GET_INHIBITED) throw MqiFailure{MQRC_INHIBIT_VALUE_ERROR};
          row.attrs.get_enabled = v == MQQA_GET_ALLOWED;
          break;
        case MQIA_INHIBIT_PUT:
          if (v != MQQA_PUT_ALLOWED && v != MQQA_PUT_INHIBITED) throw MqiFailure{MQRC_INHIBIT_VALUE_ERROR};
          row.attrs.put_enabled = v == MQQA_PUT_ALLOWED;
          break;
        case MQIA_TRIGGER_CONTROL:
          if (v != MQTC_OFF && v != MQTC_ON) throw MqiFailure{MQRC_TRIGGER_CONTROL_ERROR};
          row.attrs.trigger = v == MQTC_ON;
          break;
        case MQIA_TRIGGER_TYPE:
          // Accepts MQTT_NONE through MQTT_DEPTH inclusive.
          if (v < MQTT_NONE || v > MQTT_DEPTH) throw MqiFailure{MQRC_TRIGGER_TYPE_ERROR};
          row.attrs.trigtype = v;
          break;
        case MQIA_TRIGGER_DEPTH:
          // Zero or a negative value fails, so a trigger depth is always at least 1.
          if (v < 1) throw MqiFailure{MQRC_TRIGGER_DEPTH_ERROR};
          row.attrs.trigdpth = v;
          break;
        case MQIA_TRIGGER_MSG_PRIORITY:
          // Same 0 to 9 range as the MQIA_MAX_PRIORITY value reported by IntValue.
          if (v < 0 || v > 9) throw MqiFailure{MQRC_TRIGGER_MSG_PRIORITY_ERR};
          row.trigmpri = v;
          break;
        // Integer selectors other than these six, including readable ones such as
        // MQIA_MAX_Q_DEPTH, fail with MQRC_SELECTOR_ERROR.
        default:
          throw MqiFailure{MQRC_SELECTOR_ERROR};
      }
    } else if (s == MQCA_TRIGGER_DATA) {
      // Each trigger-data selector uses the next MQ_TRIGGER_DATA_LENGTH bytes of chars, in
      // selector order.
      row.attrs.trigdata = FieldText(chars + char_offset, MQ_TRIGGER_DATA_LENGTH);
      char_offset += MQ_TRIGGER_DATA_LENGTH;
    } else {
      throw MqiFailure{MQRC_SELECTOR_ERROR};
    }
  }
  // Writes all seven settable columns from row, unchanged ones included, for the id of the row
  // loaded inside this transaction.
  Statement update(db,
                   "UPDATE queues SET get_enabled=?, put_enabled=?, trigger=?, trigtype=?, "
                   "trigdpth=?, trigmpri=?, trigdata=? WHERE id=?");
  update.Bind(1, row.attrs.get_enabled ? 1 : 0).Bind(2, row.attrs.put_enabled ? 1 : 0);
  update.Bind(3, row.attrs.trigger ? 1 : 0).Bind(4, row.attrs.trigtype).Bind(5, row.attrs.trigdpth);
  update.Bind(6, row.trigmpri).Bind(7, row.attrs.trigdata).Bind(8, row.id).Run();
  // Reached only after the update has run; any throw before this point leaves tx uncommitted.
  tx.Commit();
  return MQRC_NONE;
}

}  // namespace
}  // namespace qmlite

using namespace qmlite;

extern "C" {

// Inquire returns MQRC_NONE or one of the two too-short reasons, and throws MqiFailure for errors;
// RunCall gets both the lambda and the caller's result pointers.
void MQENTRY MQINQ(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG pSelectors,
                   MQLONG IntAttrCount, PMQLONG pIntAttrs, MQLONG CharAttrLength,
                   PMQCHAR pCharAttrs, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQINQ", pCompCode, pReason, [&] {
    return Inquire(Hconn, Hobj, SelectorCount, pSelectors, IntAttrCount, pIntAttrs,
                   CharAttrLength, pCharAttrs);
  });
}

// Set returns only MQRC_NONE; every rejection is thrown as an MqiFailure.
void MQENTRY MQSET(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG pSelectors,
                   MQLONG IntAttrCount, PMQLONG pIntAttrs, MQLONG CharAttrLength,
                   PMQCHAR pCharAttrs, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQSET", pCompCode, pReason, [&] {
    return Set(Hconn, Hobj, SelectorCount, pSelectors, IntAttrCount, pIntAttrs, CharAttrLength,
               pCharAttrs);
  });
}

}  // extern "C"
