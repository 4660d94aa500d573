// MQINQ and MQSET: object attributes by selector, as the attribute tables describe them.
// Character attributes are returned concatenated, each blank padded to its MQI length.
#include <cstring>
#include <vector>

#include "base/fields.h"
#include "mqi/connection.h"

namespace qmlite {
namespace {

// Selector counts above this, or below zero, are refused by CheckSelectors with
// MQRC_SELECTOR_COUNT_ERROR.
constexpr MQLONG kMaxSelectors = 256;

// The value of one attribute: a number, or a text and its MQI length.
struct Value {
  // FromTable, Number and Text each set either number or text, never both; Inquire uses which one
  // is set to choose the output array.
  std::optional<MQLONG> number;
  std::optional<std::string> text;
  // Used only for text: the width the value takes in the caller's character buffer, whatever the
  // text's own size.
  std::size_t length = 0;
};

// Finds the table row for the selector and reads the field it points to from the record. Nullopt
// when the table has no such row, which Get passes on as "selector not for this type".
template <typename Record>
std::optional<Value> FromTable(const AttributeTable<Record>& table, const Record& record,
                               MQLONG selector) {
  const Attribute<Record>* a = FindSelector(table, selector);
  if (!a) return std::nullopt;
  Value v;
  if (a->is_text()) {
    v.text = record.*a->text;
    v.length = a->length;
  } else {
    v.number = record.*a->number;
  }
  return v;
}

Value Number(MQLONG n) { return Value{n, std::nullopt, 0}; }
Value Text(const std::string& text, std::size_t length) {
  return Value{std::nullopt, text, length};
}

// The object's attributes, read afresh for each call, so that a change by any connection
// or by the tool shows at the next MQINQ.
class Snapshot {
 public:
  // The object is reloaded on each call. A queue gone since the open fails with MQRC_Q_DELETED,
  // and a process gone fails with MQRC_OBJECT_CHANGED. Any other handle type reads the queue
  // manager's attributes. Throwing here ends Inquire before anything is written.
  Snapshot(Connection& conn, const ObjectHandle& obj) : conn_(conn), obj_(obj) {
    Database& db = conn.qm->db();
    if (obj.type == MQOT_Q) {
      queue_ = LoadQueue(db, obj.qid);
      if (!queue_) throw MqiFailure{MQRC_Q_DELETED};
    } else if (obj.type == MQOT_PROCESS) {
      process_ = LoadProcess(db, obj.name);
      if (!process_) throw MqiFailure{MQRC_OBJECT_CHANGED};
    } else {
      qmgr_ = LoadQueueManager(db);
    }
  }

  // The value for `selector`, or nullopt when the selector does not apply to the object.
  std::optional<Value> Get(MQLONG selector) {
    // The name, depth, open counts, type and usage of a queue are answered here rather than from
    // the table. Depth and counts come from the live status; type and usage are constants.
    if (queue_) {
      switch (selector) {
        case MQCA_Q_NAME:
          return Text(queue_->name, MQ_Q_NAME_LENGTH);
        case MQIA_CURRENT_Q_DEPTH:
          return Number(static_cast<MQLONG>(Status().curdepth));
        case MQIA_OPEN_INPUT_COUNT:
          return Number(static_cast<MQLONG>(Status().open.input));
        case MQIA_OPEN_OUTPUT_COUNT:
          return Number(static_cast<MQLONG>(Status().open.output));
        case MQIA_Q_TYPE:
          return Number(MQQT_LOCAL);
        case MQIA_USAGE:
          return Number(MQUS_NORMAL);
        default:
          return FromTable(QueueAttributeTable(), queue_->attrs, selector);
      }
    }
    if (process_) {
      if (selector == MQCA_PROCESS_NAME) return Text(obj_.name, MQ_PROCESS_NAME_LENGTH);
      return FromTable(ProcessAttributeTable(), *process_, selector);
    }
    // The queue manager name is the connection's, not a table field.
    if (selector == MQCA_Q_MGR_NAME) return Text(conn_.qmname(), MQ_Q_MGR_NAME_LENGTH);
    return FromTable(QueueManagerAttributeTable(), qmgr_, selector);
  }

 private:
  // Counted once per call, and only when asked for.
  const QueueStatus& Status() {
    // One status lookup serves depth and both open counts when several are asked for in one call.
    if (!status_) status_ = conn_.qm->Status(obj_.qid);
    return *status_;
  }

  Connection& conn_;
  const ObjectHandle& obj_;
  std::optional<QueueRow> queue_;
  std::optional<ProcessAttributes> process_;
  QueueManagerAttributes qmgr_;
  std::optional<QueueStatus> status_;
};

// Whether any object type has the selector (else it is unknown: MQRC_SELECTOR_ERROR).
bool KnownSelector(MQLONG s) {
  // The selectors Get answers itself are listed here, so that they count as known although no
  // table holds them.
  switch (s) {
    case MQCA_Q_NAME:
    case MQCA_PROCESS_NAME:
    case MQCA_Q_MGR_NAME:
    case MQIA_CURRENT_Q_DEPTH:
    case MQIA_OPEN_INPUT_COUNT:
    case MQIA_OPEN_OUTPUT_COUNT:
    case MQIA_Q_TYPE:
    case MQIA_USAGE:
      return true;
    default:
      return FindSelector(QueueAttributeTable(), s) || FindSelector(ProcessAttributeTable(), s) ||
             FindSelector(QueueManagerAttributeTable(), s);
  }
}

bool IsIntSelector(MQLONG s) { return s >= MQIA_FIRST && s <= MQIA_LAST; }
bool IsCharSelector(MQLONG s) { return s >= MQCA_FIRST && s <= MQCA_LAST; }

// A count of zero with a null selector array is accepted.
void CheckSelectors(MQLONG count, const MQLONG* selectors) {
  if (count < 0 || count > kMaxSelectors) throw MqiFailure{MQRC_SELECTOR_COUNT_ERROR};
  if (count > 0 && !selectors) throw MqiFailure{MQRC_SELECTOR_ERROR};
}

MQLONG Inquire(MQHCONN hconn, MQHOBJ hobj, MQLONG count, const MQLONG* selectors, MQLONG int_count,
               MQLONG* ints, MQLONG char_length, char* chars) {
  ConnectionRef conn(hconn);
  ObjectHandle& obj = conn->Object(hobj);
  if (!(obj.options & MQOO_INQUIRE)) throw MqiFailure{MQRC_NOT_OPEN_FOR_INQUIRE};
  CheckSelectors(count, selectors);
  if (int_count < 0) throw MqiFailure{MQRC_INT_ATTR_COUNT_ERROR};
  if (char_length < 0) throw MqiFailure{MQRC_CHAR_ATTR_LENGTH_ERROR};
  if (int_count > 0 && !ints) throw MqiFailure{MQRC_INT_ATTRS_ARRAY_ERROR};
  if (char_length > 0 && !chars) throw MqiFailure{MQRC_CHAR_ATTRS_ERROR};
  Snapshot snapshot(*conn, obj);
  // Every selector is checked, and every value found, before anything is written.
  std::vector<Value> values;
  for (MQLONG i = 0; i < count; ++i) {
    const MQLONG s = selectors[i];
    // An out-of-range or unknown selector is MQRC_SELECTOR_ERROR. A known one that the object's
    // type lacks is MQRC_SELECTOR_NOT_FOR_TYPE.
    if (!(IsIntSelector(s) || IsCharSelector(s)) || !KnownSelector(s)) {
      throw MqiFailure{MQRC_SELECTOR_ERROR};
    }
    std::optional<Value> value = snapshot.Get(s);
    if (!value) throw MqiFailure{MQRC_SELECTOR_NOT_FOR_TYPE};
    values.push_back(std::move(*value));
  }
  MQLONG int_index = 0;
  std::size_t char_offset = 0;
  bool ints_short = false, chars_short = false;
  // Numbers fill ints in selector order, and texts are packed back to back in chars. For example,
  // two texts of width 48 with char_length 60 give a first text at offset 0 and a second that
  // needs 96 bytes. That sets chars_short, and no later text is written, so the packed texts never
  // leave a gap.
  for (const Value& v : values) {
    if (v.number) {
      if (int_index < int_count) {
        ints[int_index++] = *v.number;
      } else {
        ints_short = true;
      }
    } else if (!chars_short && char_offset + v.length <= static_cast<std::size_t>(char_length)) {
      SetField(chars + char_offset, v.length, *v.text);
      char_offset += v.length;
    } else {
      chars_short = true;
    }
  }
  // When both arrays were too small, the integer shortfall is the one reported.
  if (ints_short) return MQRC_INT_ATTR_COUNT_TOO_SMALL;
  if (chars_short) return MQRC_CHAR_ATTRS_TOO_SHORT;
  return MQRC_NONE;
}

// Only the queue attribute table is consulted. Any selector outside it, or one not marked
// settable, is MQRC_SELECTOR_ERROR.
MQLONG Set(MQHCONN hconn, MQHOBJ hobj, MQLONG count, const MQLONG* selectors, MQLONG int_count,
           const MQLONG* ints, MQLONG char_length, const char* chars) {
  ConnectionRef conn(hconn);
  ObjectHandle& obj = conn->Object(hobj);
  if (!(obj.options & MQOO_SET)) throw MqiFailure{MQRC_NOT_OPEN_FOR_SET};
  CheckSelectors(count, selectors);
  if (int_count < 0) throw MqiFailure{MQRC_INT_ATTR_COUNT_ERROR};
  if (char_length < 0) throw MqiFailure{MQRC_CHAR_ATTR_LENGTH_ERROR};
  const AttributeTable<QueueAttributes>& table = QueueAttributeTable();
  std::vector<const Attribute<QueueAttributes>*> rows;
  MQLONG int_needed = 0;
  std::size_t char_needed = 0;
  for (MQLONG i = 0; i < count; ++i) {
    const Attribute<QueueAttributes>* a = FindSelector(table, selectors[i]);
    if (!a || !a->settable) throw MqiFailure{MQRC_SELECTOR_ERROR};
    rows.push_back(a);
    if (a->is_text()) {
      char_needed += a->length;
    } else {
      ++int_needed;
    }
  }
  // The counts must cover what the selectors need; any surplus integers or characters are ignored.
  if (int_count < int_needed) throw MqiFailure{MQRC_INT_ATTR_COUNT_ERROR};
  if (int_needed > 0 && !ints) throw MqiFailure{MQRC_INT_ATTRS_ARRAY_ERROR};
  // The cast is sound because a negative char_length was already refused.
  if (static_cast<std::size_t>(char_length) < char_needed) {
    throw MqiFailure{MQRC_CHAR_ATTR_LENGTH_ERROR};
  }
  if (char_needed > 0 && !chars) throw MqiFailure{MQRC_CHAR_ATTRS_ERROR};
  // All values are checked before the row is written: there is no partial completion.
  conn->qm->ChangeQueue(obj.qid, [&](QueueAttributes& attrs) {
    MQLONG int_index = 0;
    std::size_t char_offset = 0;
    for (const Attribute<QueueAttributes>* a : rows) {
      if (a->is_text()) {
        // Texts are read in selector order, each exactly its attribute's width, so the caller's
        // layout matches Inquire's packing.
        attrs.*a->text = FieldText(chars + char_offset, a->length);
        char_offset += a->length;
        continue;
      }
      const MQLONG v = ints[int_index++];
      // An empty result from NumberProblem means the value is within the attribute's range or
      // words. Anything else fails with that attribute's own reason.
      if (!NumberProblem(a->keyword, a->kind, a->low, a->high, a->words, a->word_count,
                         a->numbers_too, v)
               .empty()) {
        throw MqiFailure{a->bad_value_reason};
      }
      attrs.*a->number = v;
    }
  });
  return MQRC_NONE;
}

}  // namespace
}  // namespace qmlite

using namespace qmlite;

extern "C" {

// Inquire's return value is the reason for a call that completes, including the two "too small"
// warnings. A thrown MqiFailure carries the reason when it fails.
void MQENTRY MQINQ(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG pSelectors,
                   MQLONG IntAttrCount, PMQLONG pIntAttrs, MQLONG CharAttrLength,
                   PMQCHAR pCharAttrs, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQINQ", pCompCode, pReason, [&] {
    return Inquire(Hconn, Hobj, SelectorCount, pSelectors, IntAttrCount, pIntAttrs, CharAttrLength,
                   pCharAttrs);
  });
}

void MQENTRY MQSET(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG pSelectors,
                   MQLONG IntAttrCount, PMQLONG pIntAttrs, MQLONG CharAttrLength,
                   PMQCHAR pCharAttrs, PMQLONG pCompCode, PMQLONG pReason) {
  // Like MQINQ, but it writes the attributes, and every check in Set precedes the change.
  RunCall("MQSET", pCompCode, pReason, [&] {
    return Set(Hconn, Hobj, SelectorCount, pSelectors, IntAttrCount, pIntAttrs, CharAttrLength,
               pCharAttrs);
  });
}

}  // extern "C"
