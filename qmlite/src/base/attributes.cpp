// The attribute tables of queues (local and model), processes and the queue manager, and
// the checks of values against them.
#include "base/attributes.h"

#include <algorithm>
#include <cctype>

namespace qmlite {
namespace {

using Kind = AttributeKind;
// The upper bound for counts and intervals, and also the default of TRIGINT.
constexpr std::int32_t kMaxCount = 999999999;
// Checked by TextProblem as the length limit of the queue manager's DESCR.
constexpr std::size_t kQueueManagerDescLength = 64;

// WordFor returns the first word listed for a value. ValueOf matches words exactly and is
// case-sensitive. For a switch, FindAttribute accepts any of these words as the keyword.
constexpr AttributeWord kTriggerWords[] = {{"TRIGGER", MQTC_ON}, {"NOTRIGGER", MQTC_OFF}};
// qmlite keeps every backout count in the store whatever HARDENBO says; MQINQ and DISPLAY
// report the attribute as it was set, as IBM MQ does.
constexpr AttributeWord kHardenWords[] = {{"HARDENBO", MQQA_BACKOUT_HARDENED},
                                          {"NOHARDENBO", MQQA_BACKOUT_NOT_HARDENED}};
constexpr AttributeWord kTrigTypeWords[] = {
    {"NONE", MQTT_NONE}, {"FIRST", MQTT_FIRST}, {"EVERY", MQTT_EVERY}, {"DEPTH", MQTT_DEPTH}};
constexpr AttributeWord kGetWords[] = {{"ENABLED", MQQA_GET_ALLOWED},
                                       {"DISABLED", MQQA_GET_INHIBITED}};
constexpr AttributeWord kPutWords[] = {{"ENABLED", MQQA_PUT_ALLOWED},
                                       {"DISABLED", MQQA_PUT_INHIBITED}};
constexpr AttributeWord kDeliveryWords[] = {{"PRIORITY", MQMDS_PRIORITY}, {"FIFO", MQMDS_FIFO}};
constexpr AttributeWord kPersistenceWords[] = {{"NO", MQPER_NOT_PERSISTENT},
                                               {"YES", MQPER_PERSISTENT}};
constexpr AttributeWord kShareWords[] = {{"SHARE", MQQA_SHAREABLE},
                                         {"NOSHARE", MQQA_NOT_SHAREABLE}};
constexpr AttributeWord kOpenOptionWords[] = {{"SHARED", MQOO_INPUT_SHARED},
                                              {"EXCL", MQOO_INPUT_EXCLUSIVE}};
constexpr AttributeWord kDefinitionWords[] = {{"PREDEFINED", MQQDT_PREDEFINED},
                                              {"PERMDYN", MQQDT_PERMANENT_DYNAMIC},
                                              {"TEMPDYN", MQQDT_TEMPORARY_DYNAMIC}};
// DEF stands for the platform's default type, which DISPLAY names by its own word.
constexpr AttributeWord kApplTypeWords[] = {
    {"UNIX", MQAT_UNIX}, {"WINDOWSNT", MQAT_WINDOWS_NT}, {"DEF", MQAT_DEFAULT}};
// These one-word tables give PLATFORM and SYNCPT one legal value each. NumberProblem refuses any
// other value, because their rows have numbers_too false.
constexpr AttributeWord kPlatformWords[] = {{"UNIX", MQPL_UNIX}};
constexpr AttributeWord kSyncpointWords[] = {{"SYNCPT", MQSP_AVAILABLE}};

// Gives the array's length at compile time, so a QMLITE_WORDS row's count always matches its
// table.
template <std::size_t N>
constexpr std::size_t Count(const AttributeWord (&)[N]) {
  return N;
}

using Q = QueueAttributes;
using P = ProcessAttributes;
using M = QueueManagerAttributes;

// What MQSET may do with an attribute: not set it, or set it and refuse a value that does
// not fit with the given reason.
struct SetRule {
  // False means MQSET must refuse the attribute.
  bool settable;
  // Meaningful only when settable. TRIGDATA uses MQRC_NONE here.
  MQLONG bad_value_reason;
};
// The rule for attributes MQSET may not change: not settable, reason 0.
constexpr SetRule kNotSet{false, 0};
constexpr SetRule Set(MQLONG bad_value_reason) { return {true, bad_value_reason}; }

// Rows: keyword, kind, selector, length, low, high, words, count, numbers too, column,
// number member, text member, default number, default text, and the MQSET rule.
#define QMLITE_TEXT(R, keyword, kind, selector, length, column, member, rule)                     \
  {                                                                                               \
    keyword, kind, selector, length, 0, 0, nullptr, 0, false, column, nullptr, &R::member, 0, "", \
        rule.settable, rule.bad_value_reason                                                      \
  }
// Number rows always have kind kNumber, no words, and a number member. Their default_text "" is
// never read, because is_text() is false.
#define QMLITE_NUMBER(R, keyword, selector, low, high, column, member, value, rule)        \
  {                                                                                        \
    keyword, Kind::kNumber, selector, 0, low, high, nullptr, 0, false, column, &R::member, \
        nullptr, value, "", rule.settable, rule.bad_value_reason                           \
  }
// Word rows have low and high both 0 and numbers_too false, so only the listed values pass
// NumberProblem.
#define QMLITE_WORDS(R, keyword, kind, selector, words, column, member, value, rule)           \
  {                                                                                            \
    keyword, kind, selector, 0, 0, 0, words, Count(words), false, column, &R::member, nullptr, \
        value, "", rule.settable, rule.bad_value_reason                                        \
  }

// Row order matters. RecordProblem reports the first row that fails, and FindAttribute and
// FindSelector return the first match. GET and PUT share the words ENABLED and DISABLED without
// clashing, because FindAttribute matches words only for switches. There is one row for each
// QueueAttributes member, so the constructor sets them all.
const Attribute<Q> kQueueRows[] = {
    QMLITE_TEXT(Q, "DESCR", Kind::kText, MQCA_Q_DESC, MQ_Q_DESC_LENGTH, "descr", descr, kNotSet),
    QMLITE_TEXT(Q, "BOQNAME", Kind::kName, MQCA_BACKOUT_REQ_Q_NAME, MQ_Q_NAME_LENGTH, "boqname",
                boqname, kNotSet),
    QMLITE_NUMBER(Q, "BOTHRESH", MQIA_BACKOUT_THRESHOLD, 0, kMaxCount, "bothresh", bothresh, 0,
                  kNotSet),
    QMLITE_WORDS(Q, "HARDENBO", Kind::kSwitch, MQIA_HARDEN_GET_BACKOUT, kHardenWords, "hardenbo",
                 hardenbo, MQQA_BACKOUT_NOT_HARDENED, kNotSet),
    QMLITE_WORDS(Q, "TRIGGER", Kind::kSwitch, MQIA_TRIGGER_CONTROL, kTriggerWords, "trigger",
                 trigger, MQTC_OFF, Set(MQRC_TRIGGER_CONTROL_ERROR)),
    QMLITE_WORDS(Q, "TRIGTYPE", Kind::kChoice, MQIA_TRIGGER_TYPE, kTrigTypeWords, "trigtype",
                 trigtype, MQTT_FIRST, Set(MQRC_TRIGGER_TYPE_ERROR)),
    QMLITE_NUMBER(Q, "TRIGDPTH", MQIA_TRIGGER_DEPTH, 1, kMaxCount, "trigdpth", trigdpth, 1,
                  Set(MQRC_TRIGGER_DEPTH_ERROR)),
    QMLITE_NUMBER(Q, "TRIGMPRI", MQIA_TRIGGER_MSG_PRIORITY, 0, kMaxPriority, "trigmpri", trigmpri,
                  0, Set(MQRC_TRIGGER_MSG_PRIORITY_ERR)),
    QMLITE_TEXT(Q, "TRIGDATA", Kind::kText, MQCA_TRIGGER_DATA, MQ_TRIGGER_DATA_LENGTH, "trigdata",
                trigdata, Set(MQRC_NONE)),
    QMLITE_TEXT(Q, "INITQ", Kind::kName, MQCA_INITIATION_Q_NAME, MQ_Q_NAME_LENGTH, "initq", initq,
                kNotSet),
    QMLITE_TEXT(Q, "PROCESS", Kind::kName, MQCA_PROCESS_NAME, MQ_PROCESS_NAME_LENGTH, "process",
                process, kNotSet),
    QMLITE_WORDS(Q, "GET", Kind::kChoice, MQIA_INHIBIT_GET, kGetWords, "inhibit_get", inhibit_get,
                 MQQA_GET_ALLOWED, Set(MQRC_INHIBIT_VALUE_ERROR)),
    QMLITE_WORDS(Q, "PUT", Kind::kChoice, MQIA_INHIBIT_PUT, kPutWords, "inhibit_put", inhibit_put,
                 MQQA_PUT_ALLOWED, Set(MQRC_INHIBIT_VALUE_ERROR)),
    QMLITE_NUMBER(Q, "MAXDEPTH", MQIA_MAX_Q_DEPTH, 0, kMaxCount, "maxdepth", maxdepth, 5000,
                  kNotSet),
    QMLITE_NUMBER(Q, "MAXMSGL", MQIA_MAX_MSG_LENGTH, 0, kQueueManagerMaxMsgLength, "maxmsgl",
                  maxmsgl, 4194304, kNotSet),
    QMLITE_WORDS(Q, "MSGDLVSQ", Kind::kChoice, MQIA_MSG_DELIVERY_SEQUENCE, kDeliveryWords,
                 "msgdlvsq", msgdlvsq, MQMDS_PRIORITY, kNotSet),
    // 0 as IBM's DEFINE default is expected, not confirmed (IBM's technote output shows it).
    QMLITE_NUMBER(Q, "DEFPRTY", MQIA_DEF_PRIORITY, 0, kMaxPriority, "defprty", defprty, 0, kNotSet),
    QMLITE_WORDS(Q, "DEFPSIST", Kind::kChoice, MQIA_DEF_PERSISTENCE, kPersistenceWords, "defpsist",
                 defpsist, MQPER_NOT_PERSISTENT, kNotSet),
    QMLITE_WORDS(Q, "SHARE", Kind::kSwitch, MQIA_SHAREABILITY, kShareWords, "shareability",
                 shareability, MQQA_SHAREABLE, kNotSet),
    QMLITE_WORDS(Q, "DEFSOPT", Kind::kChoice, MQIA_DEF_INPUT_OPEN_OPTION, kOpenOptionWords,
                 "defsopt", defsopt, MQOO_INPUT_SHARED, kNotSet),
    QMLITE_WORDS(Q, "DEFTYPE", Kind::kChoice, MQIA_DEFINITION_TYPE, kDefinitionWords, "deftype",
                 deftype, MQQDT_PREDEFINED, kNotSet),
};

// APPLTYPE is written out because it needs numbers_too with the range 0 to kMaxCount. Any value in
// that range passes, even with no word: 7 is accepted, while -1 gives "APPLTYPE has no value -1".
const Attribute<P> kProcessRows[] = {
    QMLITE_TEXT(P, "DESCR", Kind::kText, MQCA_PROCESS_DESC, MQ_PROCESS_DESC_LENGTH, "descr", descr,
                kNotSet),
    QMLITE_TEXT(P, "APPLICID", Kind::kText, MQCA_APPL_ID, MQ_PROCESS_APPL_ID_LENGTH, "applicid",
                applicid, kNotSet),
    QMLITE_TEXT(P, "USERDATA", Kind::kText, MQCA_USER_DATA, MQ_PROCESS_USER_DATA_LENGTH, "userdata",
                userdata, kNotSet),
    QMLITE_TEXT(P, "ENVRDATA", Kind::kText, MQCA_ENV_DATA, MQ_PROCESS_ENV_DATA_LENGTH, "envrdata",
                envrdata, kNotSet),
    {"APPLTYPE", Kind::kChoice, MQIA_APPL_TYPE, 0, 0, kMaxCount, kApplTypeWords,
     Count(kApplTypeWords), true, "appltype", &P::appltype, nullptr, MQAT_DEFAULT, "", false, 0},
};

// Rows with a null column are fixed: alterable() is false and the default is their only value.
// Only DESCR, DEADQ, TRIGINT and CCSID have columns.
const Attribute<M> kQueueManagerRows[] = {
    QMLITE_TEXT(M, "DESCR", Kind::kText, 0, kQueueManagerDescLength, "descr", descr, kNotSet),
    QMLITE_TEXT(M, "DEADQ", Kind::kName, MQCA_DEAD_LETTER_Q_NAME, MQ_Q_NAME_LENGTH, "deadq", deadq,
                kNotSet),
    QMLITE_NUMBER(M, "TRIGINT", MQIA_TRIGGER_INTERVAL, 0, kMaxCount, "trigint", trigint, kMaxCount,
                  kNotSet),
    QMLITE_NUMBER(M, "CCSID", MQIA_CODED_CHAR_SET_ID, 1, 65535, "ccsid", ccsid, 1208, kNotSet),
    QMLITE_NUMBER(M, "MAXUMSGS", MQIA_MAX_UNCOMMITTED_MSGS, 0, kMaxCount, nullptr, maxumsgs,
                  kMaxUncommittedMessages, kNotSet),
    QMLITE_NUMBER(M, "MAXPRTY", MQIA_MAX_PRIORITY, 0, kMaxPriority, nullptr, maxprty, kMaxPriority,
                  kNotSet),
    QMLITE_NUMBER(M, "MAXMSGL", MQIA_MAX_MSG_LENGTH, 0, kQueueManagerMaxMsgLength, nullptr, maxmsgl,
                  kQueueManagerMaxMsgLength, kNotSet),
    QMLITE_WORDS(M, "PLATFORM", Kind::kChoice, MQIA_PLATFORM, kPlatformWords, nullptr, platform,
                 MQPL_UNIX, kNotSet),
    QMLITE_NUMBER(M, "CMDLEVEL", MQIA_COMMAND_LEVEL, 0, kMaxCount, nullptr, cmdlevel, 940, kNotSet),
    QMLITE_WORDS(M, "SYNCPT", Kind::kSwitch, MQIA_SYNCPOINT, kSyncpointWords, nullptr, syncpoint,
                 MQSP_AVAILABLE, kNotSet),
};

#undef QMLITE_TEXT
#undef QMLITE_NUMBER
#undef QMLITE_WORDS

// N is deduced from the array, so the table's size always follows its rows.
template <typename Record, std::size_t N>
AttributeTable<Record> TableOf(const Attribute<Record> (&rows)[N]) {
  return {rows, N};
}

// Picks the member through is_text() and writes that row's default. A record member with no row
// would keep whatever its own construction left, which for an int32_t is no set value.
template <typename Record>
void ApplyDefaults(const AttributeTable<Record>& table, Record& record) {
  for (const Attribute<Record>& a : table) {
    if (a.is_text()) {
      record.*a.text = a.default_text;
    } else {
      record.*a.number = a.default_number;
    }
  }
}

// The cast to unsigned char keeps std::isalnum defined for characters with the high bit set.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/' || c == '_' ||
         c == '%';
}

}  // namespace

// The table is built on the first call and returned by reference from then on.
const AttributeTable<QueueAttributes>& QueueAttributeTable() {
  static const AttributeTable<QueueAttributes> table = TableOf(kQueueRows);
  return table;
}

const AttributeTable<ProcessAttributes>& ProcessAttributeTable() {
  static const AttributeTable<ProcessAttributes> table = TableOf(kProcessRows);
  return table;
}

const AttributeTable<QueueManagerAttributes>& QueueManagerAttributeTable() {
  static const AttributeTable<QueueManagerAttributes> table = TableOf(kQueueManagerRows);
  return table;
}

// Each constructor fills every member from its table, so new records start at the MQSC defaults,
// for example TRIGTYPE FIRST and MAXDEPTH 5000.
QueueAttributes::QueueAttributes() { ApplyDefaults(QueueAttributeTable(), *this); }
ProcessAttributes::ProcessAttributes() { ApplyDefaults(ProcessAttributeTable(), *this); }
QueueManagerAttributes::QueueManagerAttributes() {
  ApplyDefaults(QueueManagerAttributeTable(), *this);
}

// A linear search that returns the first match, or nullptr for an unknown value: MQTC_ON with
// kTriggerWords gives "TRIGGER".
const char* WordFor(const AttributeWord* words, std::size_t count, std::int32_t value) {
  for (std::size_t i = 0; i < count; ++i) {
    if (words[i].value == value) return words[i].word;
  }
  return nullptr;
}

// The comparison is exact, so "trigger" does not match "TRIGGER".
std::optional<std::int32_t> ValueOf(const AttributeWord* words, std::size_t count,
                                    const std::string& word) {
  for (std::size_t i = 0; i < count; ++i) {
    if (word == words[i].word) return words[i].value;
  }
  return std::nullopt;
}

// There are two paths. A kNumber value needs only the range: BOTHRESH -1 gives "BOTHRESH must be
// from 0 to 999999999, not -1". A choice or switch passes when the value has a word, or when
// numbers_too is set and it is in range: TRIGTYPE 7 gives "TRIGTYPE has no value 7".
std::string NumberProblem(const char* keyword, AttributeKind kind, std::int32_t low,
                          std::int32_t high, const AttributeWord* words, std::size_t word_count,
                          bool numbers_too, std::int32_t value) {
  // For word rows low and high are 0, so in_range matters there only with numbers_too.
  const bool in_range = value >= low && value <= high;
  if (kind == AttributeKind::kNumber) {
    if (in_range) return "";
    return std::string(keyword) + " must be from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not " + std::to_string(value);
  }
  if (WordFor(words, word_count, value) != nullptr || (numbers_too && in_range)) return "";
  return std::string(keyword) + " has no value " + std::to_string(value);
}

// The length is checked first, in bytes, so a 49-character INITQ gets the length message, not the
// name message. An empty name passes, standing for no object.
std::string TextProblem(const char* keyword, AttributeKind kind, std::size_t length,
                        const std::string& value) {
  if (value.size() > length) {
    return std::string(keyword) + " is longer than " + std::to_string(length) + " characters";
  }
  if (kind == AttributeKind::kName && !value.empty() && !IsValidObjectName(value)) {
    return std::string(keyword) + " is not a valid object name: '" + value + "'";
  }
  return "";
}

// Requires 1 to MQ_OBJECT_NAME_LENGTH characters, all accepted by IsNameChar. Unlike TextProblem,
// this rejects an empty name.
bool IsValidObjectName(const std::string& name) {
  return !name.empty() && name.size() <= MQ_OBJECT_NAME_LENGTH &&
         std::all_of(name.begin(), name.end(), IsNameChar);
}

}  // namespace qmlite
