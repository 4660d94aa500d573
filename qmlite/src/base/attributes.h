// The attributes of qmlite's objects (local and model queues, processes, the queue manager) as
// records, and one table per object type that describes each attribute once: its MQSC
// keyword, its MQI selector, its kind of value, length or range, default, and where the
// store keeps it. The MQSC parser and DISPLAY, MQINQ and MQSET, and the store are all
// driven by these tables, so a new attribute is one row.
#pragma once

#include <cmqc.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qmlite {

// Attribute values are MQI values: TRIGGER is MQTC_ON or MQTC_OFF, GET is
// MQQA_GET_ALLOWED or MQQA_GET_INHIBITED, and so on.
struct QueueAttributes {
  QueueAttributes();  // MQSC's defaults
  std::string descr;
  std::string boqname;
  std::int32_t bothresh;
  std::int32_t hardenbo;
  std::int32_t trigger;
  std::int32_t trigtype;
  std::int32_t trigdpth;
  std::int32_t trigmpri;
  std::string trigdata;
  std::string initq;
  std::string process;
  std::int32_t inhibit_get;
  std::int32_t inhibit_put;
  std::int32_t maxdepth;
  std::int32_t maxmsgl;
  std::int32_t msgdlvsq;
  std::int32_t defprty;
  std::int32_t defpsist;
  std::int32_t shareability;
  std::int32_t defsopt;
  // PREDEFINED for a queue defined by MQSC; a model queue's says what kind of dynamic
  // queue an MQOPEN of it creates (TEMPDYN or PERMDYN), which the created queue shows.
  std::int32_t deftype;
};

struct ProcessAttributes {
  ProcessAttributes();
  std::string descr;
  std::string applicid;
  std::string userdata;
  std::string envrdata;
  std::int32_t appltype;
};

struct QueueManagerAttributes {
  QueueManagerAttributes();
  std::string descr;
  std::string deadq;
  std::int32_t trigint;
  std::int32_t ccsid;
  // Fixed by qmlite; shown by DISPLAY QMGR and MQINQ, never changed.
  std::int32_t maxumsgs;
  std::int32_t maxprty;
  std::int32_t maxmsgl;
  std::int32_t platform;
  std::int32_t cmdlevel;
  std::int32_t syncpoint;
};

// The largest message qmlite takes, and the most uncommitted gets and puts one unit of
// work may hold (IBM MQ's MAXUMSGS default).
inline constexpr std::int32_t kQueueManagerMaxMsgLength = 104857600;
inline constexpr std::int32_t kMaxUncommittedMessages = 10000;
inline constexpr std::int32_t kMaxPriority = 9;

enum class AttributeKind {
  kNumber,  // KEYWORD(n), a whole number from `low` to `high`
  kText,    // KEYWORD('text'), at most `length` characters
  kName,    // KEYWORD(name), an object name (or blank)
  kChoice,  // KEYWORD(WORD), one of `words`
  kSwitch,  // a bare word, one of `words` (TRIGGER / NOTRIGGER)
};

// One word of a choice or a switch and the MQI value it stands for.
struct AttributeWord {
  const char* word;
  std::int32_t value;
};

template <typename Record>
struct Attribute {
  const char* keyword;  // MQSC; DISPLAY and ALTER select a switch by any of its words
  AttributeKind kind;
  MQLONG selector;     // MQIA_ or MQCA_ selector; 0 when the MQI has none
  std::size_t length;  // text and names: the MQI length
  std::int32_t low;    // numbers: the range
  std::int32_t high;
  const AttributeWord* words;  // choices and switches
  std::size_t word_count;
  bool numbers_too;    // a choice that also takes a number (APPLTYPE)
  const char* column;  // where the store keeps it; nullptr for a fixed value
  std::int32_t Record::*number;
  std::string Record::*text;
  std::int32_t default_number;
  const char* default_text;
  bool settable;            // by MQSET
  MQLONG bad_value_reason;  // MQSET's reason for a value that does not fit

  bool is_text() const { return text != nullptr; }
  bool alterable() const { return column != nullptr; }
};

template <typename Record>
struct AttributeTable {
  const Attribute<Record>* rows;
  std::size_t size;
  const Attribute<Record>* begin() const { return rows; }
  const Attribute<Record>* end() const { return rows + size; }
};

const AttributeTable<QueueAttributes>& QueueAttributeTable();
const AttributeTable<ProcessAttributes>& ProcessAttributeTable();
const AttributeTable<QueueManagerAttributes>& QueueManagerAttributeTable();

// The row for an MQSC keyword (any word of a switch), or for an MQI selector.
template <typename Record>
const Attribute<Record>* FindAttribute(const AttributeTable<Record>& table,
                                       const std::string& keyword) {
  for (const Attribute<Record>& a : table) {
    if (keyword == a.keyword) return &a;
    if (a.kind == AttributeKind::kSwitch) {
      for (std::size_t i = 0; i < a.word_count; ++i) {
        if (keyword == a.words[i].word) return &a;
      }
    }
  }
  return nullptr;
}

template <typename Record>
const Attribute<Record>* FindSelector(const AttributeTable<Record>& table, MQLONG selector) {
  for (const Attribute<Record>& a : table) {
    if (a.selector == selector) return &a;
  }
  return nullptr;
}

// The word of a choice or switch for `value`, or nullptr when it has none.
const char* WordFor(const AttributeWord* words, std::size_t count, std::int32_t value);
// The value of `word` among the words, or nullopt.
std::optional<std::int32_t> ValueOf(const AttributeWord* words, std::size_t count,
                                    const std::string& word);

// Why `value` does not fit the attribute (a number out of range, a word not among its
// choices, a text too long, a name that is not an object name), or "" when it fits.
std::string NumberProblem(const char* keyword, AttributeKind kind, std::int32_t low,
                          std::int32_t high, const AttributeWord* words, std::size_t word_count,
                          bool numbers_too, std::int32_t value);
std::string TextProblem(const char* keyword, AttributeKind kind, std::size_t length,
                        const std::string& value);

template <typename Record>
std::string ValueProblem(const Attribute<Record>& a, const Record& record) {
  if (a.is_text()) return TextProblem(a.keyword, a.kind, a.length, record.*a.text);
  return NumberProblem(a.keyword, a.kind, a.low, a.high, a.words, a.word_count, a.numbers_too,
                       record.*a.number);
}

// The first attribute of `record` whose value does not fit, as a message; "" when all do.
template <typename Record>
std::string RecordProblem(const AttributeTable<Record>& table, const Record& record) {
  for (const Attribute<Record>& a : table) {
    std::string problem = ValueProblem(a, record);
    if (!problem.empty()) return problem;
  }
  return "";
}

// True when `name` is a valid MQ object name: 1 to 48 of A-Z a-z 0-9 . / _ %.
bool IsValidObjectName(const std::string& name);

}  // namespace qmlite
