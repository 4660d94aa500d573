// MQSC attribute keywords, checked and converted by the attribute tables.
#include "mqsc_attributes.h"

#include <algorithm>
#include <cctype>

namespace qmlite {
namespace {

// A keyword given bare, without parentheses, is rejected at the position where the attribute ends.
const std::string& NeedValue(const MqscAttribute& attr) {
  if (!attr.value) {
    throw MqscError(attr.keyword + " needs a value, as in " + attr.keyword + "(...)", attr.end);
  }
  return *attr.value;
}

void NeedNoValue(const MqscAttribute& attr) {
  if (attr.value) throw MqscError(attr.keyword + " takes no value", attr.end);
}

std::string Text(const MqscAttribute& attr, std::size_t max_length) {
  const std::string& value = NeedValue(attr);
  // The length is the byte count of the value as written.
  if (value.size() > max_length) {
    throw MqscError("the value of " + attr.keyword + " is " + std::to_string(value.size()) +
                        " characters long; at most " + std::to_string(max_length) + " are allowed",
                    attr.end);
  }
  return value;
}

std::string Name(const MqscAttribute& attr, std::size_t max_length) {
  std::string value = Text(attr, max_length);
  // An empty value skips the name check and is returned as it is.
  if (!value.empty() && !IsValidObjectName(value)) {
    throw MqscError("the value of " + attr.keyword + " is not a valid object name: '" + value + "'",
                    attr.end);
  }
  return value;
}

std::int32_t Number(const MqscAttribute& attr, std::int32_t low, std::int32_t high) {
  const std::string& value = NeedValue(attr);
  // Only 1 to 10 decimal digits are accepted, so a sign, blanks or an empty value fail; ten digits
  // always fit in long long, so stoll cannot overflow, e.g. "9999999999" is parsed and then
  // rejected by `high`.
  const bool digits =
      !value.empty() && value.size() <= 10 && std::all_of(value.begin(), value.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      });
  const long long number = digits ? std::stoll(value) : -1;
  if (!digits || number < low || number > high) {
    throw MqscError("the value of " + attr.keyword + " must be a whole number from " +
                        std::to_string(low) + " to " + std::to_string(high) + ", not '" + value +
                        "'",
                    attr.end);
  }
  return static_cast<std::int32_t>(number);
}

// "A, B or C" (", or a number" when numbers are taken too).
std::string WordList(const AttributeWord* words, std::size_t count, bool numbers_too) {
  std::string list;
  // `last` is the index that gets " or " before it; with numbers_too no index reaches it, and the
  // suffix " or a number" takes that role: A,B,C give "A, B or C" or "A, B, C or a number".
  const std::size_t last = numbers_too ? count : count - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += i == last ? " or " : ", ";
    list += words[i].word;
  }
  return numbers_too ? list + " or a number" : list;
}

template <typename Record>
std::int32_t Choice(const MqscAttribute& attr, const Attribute<Record>& a) {
  const std::string& value = NeedValue(attr);
  // A known word wins; a number is tried only when the value begins with a digit, so any other
  // value reports the list of words.
  if (std::optional<std::int32_t> v = ValueOf(a.words, a.word_count, value)) return *v;
  if (a.numbers_too && !value.empty() && std::isdigit(static_cast<unsigned char>(value[0]))) {
    return Number(attr, a.low, a.high);
  }
  throw MqscError(attr.keyword + " must be " + WordList(a.words, a.word_count, a.numbers_too) +
                      ", not '" + value + "'",
                  attr.end);
}

// These keywords are options, which Apply passes over and ReadOptions handles.
bool IsOption(const std::string& keyword) {
  return keyword == "REPLACE" || keyword == "NOREPLACE" || keyword == "LIKE" ||
         keyword == "PURGE" || keyword == "NOPURGE";
}

const MqscAttribute* Find(const MqscCommand& command, const char* keyword) {
  for (const MqscAttribute& attr : command.attributes) {
    if (attr.keyword == keyword) return &attr;
  }
  return nullptr;
}

void CheckNotBoth(const MqscCommand& command, const char* a, const char* b) {
  const MqscAttribute* first = Find(command, a);
  const MqscAttribute* second = Find(command, b);
  if (first && second) {
    // The error points at whichever of the two keywords comes later in the command.
    throw MqscError(std::string(a) + " and " + b + " cannot be given together",
                    std::max(first->end, second->end));
  }
}

template <typename Record>
void Apply(const MqscCommand& command, const AttributeTable<Record>& table, const char* object,
           Record& record) {
  for (const Attribute<Record>& a : table) {
    // Each two-word switch, such as TRIGGER with NOTRIGGER, is checked for a conflict before any
    // value is applied.
    if (a.kind == AttributeKind::kSwitch && a.word_count == 2) {
      CheckNotBoth(command, a.words[0].word, a.words[1].word);
    }
  }
  // All changes go to a copy, and `record` is assigned only after every attribute passed, so any
  // throw leaves it unchanged.
  Record result = record;
  // A keyword given twice is applied twice, so the last value wins.
  for (const MqscAttribute& attr : command.attributes) {
    if (IsOption(attr.keyword)) continue;
    const Attribute<Record>* a = FindAttribute(table, attr.keyword);
    if (!a) throw MqscError("unknown attribute " + attr.keyword + " for " + object, attr.end);
    if (!a->alterable()) {
      throw MqscError(attr.keyword + " of " + object + " cannot be changed", attr.end);
    }
    switch (a->kind) {
      case AttributeKind::kNumber:
        result.*a->number = Number(attr, a->low, a->high);
        break;
      case AttributeKind::kText:
        result.*a->text = Text(attr, a->length);
        break;
      case AttributeKind::kName:
        result.*a->text = Name(attr, a->length);
        break;
      case AttributeKind::kChoice:
        result.*a->number = Choice(attr, *a);
        break;
      case AttributeKind::kSwitch:
        NeedNoValue(attr);
        // The keyword as written is looked up among the switch's words, and the number of that
        // word is stored.
        result.*a->number = *ValueOf(a->words, a->word_count, attr.keyword);
        break;
    }
  }
  record = result;
}

}  // namespace

MqscOptions ReadOptions(const MqscCommand& command) {
  // Conflicting pairs are rejected before any option is read.
  CheckNotBoth(command, "REPLACE", "NOREPLACE");
  CheckNotBoth(command, "PURGE", "NOPURGE");
  MqscOptions options;
  for (const MqscAttribute& attr : command.attributes) {
    if (!IsOption(attr.keyword)) continue;
    const bool purging = attr.keyword == "PURGE" || attr.keyword == "NOPURGE";
    const bool allowed =
        purging ? command.verb == MqscVerb::kDelete && command.object == MqscObject::kQlocal
                : command.verb == MqscVerb::kDefine;
    if (!allowed) {
      throw MqscError(
          attr.keyword + (purging ? " belongs to DELETE QLOCAL only" : " belongs to DEFINE only"),
          attr.end);
    }
    if (attr.keyword == "LIKE") {
      options.like = Name(attr, kMaxObjectNameLength);
      // LIKE() passes Name because it is empty, so it is rejected here.
      if (options.like->empty()) throw MqscError("LIKE needs an object name", attr.end);
      continue;
    }
    // NOREPLACE and NOPURGE only have to be bare; they leave the defaults false.
    NeedNoValue(attr);
    if (attr.keyword == "REPLACE") options.replace = true;
    if (attr.keyword == "PURGE") options.purge = true;
  }
  return options;
}

void ApplyQueueAttributes(const MqscCommand& command, QueueAttributes& attrs) {
  const bool model = command.object == MqscObject::kQmodel;
  for (const MqscAttribute& attr : command.attributes) {
    // DEFTYPE is pre-checked here for its object and for PREDEFINED; a DEFTYPE with no value
    // compares unequal here and is rejected by Apply's value check.
    if (attr.keyword != "DEFTYPE") continue;
    if (!model) {
      throw MqscError("DEFTYPE belongs to QMODEL only: a local queue is PREDEFINED", attr.end);
    }
    if (attr.value == "PREDEFINED") throw MqscError("a QMODEL is TEMPDYN or PERMDYN", attr.end);
  }
  Apply(command, QueueAttributeTable(), model ? "QMODEL" : "QLOCAL", attrs);
}

void ApplyProcessAttributes(const MqscCommand& command, ProcessAttributes& attrs) {
  Apply(command, ProcessAttributeTable(), "PROCESS", attrs);
}

void ApplyQueueManagerAttributes(const MqscCommand& command, QueueManagerAttributes& attrs) {
  Apply(command, QueueManagerAttributeTable(), "QMGR", attrs);
}

void RequireNoAttributes(const MqscCommand& command) {
  for (const MqscAttribute& attr : command.attributes) {
    if (IsOption(attr.keyword)) continue;
    // The first attribute that is not an option ends the command with an error.
    throw MqscError(std::string(VerbName(command.verb)) + " " + ObjectName(command.object) +
                        " takes no attribute " + attr.keyword,
                    attr.end);
  }
}

DisplaySelection ParseDisplaySelection(const MqscCommand& command) {
  DisplaySelection selection;
  for (const MqscAttribute& attr : command.attributes) {
    // TYPE(...) is taken as the type only for DISPLAY QUEUE and QSTATUS; elsewhere it falls
    // through and is rejected for having a value. A repeated TYPE keeps the last one.
    const bool typed =
        command.object == MqscObject::kQueue || command.object == MqscObject::kQstatus;
    if (typed && attr.keyword == "TYPE") {
      NeedValue(attr);
      selection.type = attr;
      continue;
    }
    NeedNoValue(attr);
    if (attr.keyword == "ALL") {
      selection.all = true;
    } else {
      // `keywords` and `ends` grow together, so ends[i] is where keywords[i] ends in the command.
      selection.keywords.push_back(attr.keyword);
      selection.ends.push_back(attr.end);
    }
  }
  return selection;
}

}  // namespace qmlite
