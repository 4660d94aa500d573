// MQSC attribute keywords, checked and converted by the attribute tables.
#include "mqsc_attributes.h"

#include <algorithm>
#include <cctype>

namespace qmlite {
namespace {

const std::string& NeedValue(const MqscAttribute& attr) {
  if (!attr.value) {
    throw MqscError(attr.keyword + " needs a value, as in " + attr.keyword + "(...)");
  }
  return *attr.value;
}

void NeedNoValue(const MqscAttribute& attr) {
  if (attr.value) throw MqscError(attr.keyword + " takes no value");
}

std::string Text(const MqscAttribute& attr, std::size_t max_length) {
  const std::string& value = NeedValue(attr);
  if (value.size() > max_length) {
    throw MqscError("the value of " + attr.keyword + " is " + std::to_string(value.size()) +
                    " characters long; at most " + std::to_string(max_length) + " are allowed");
  }
  return value;
}

std::string Name(const MqscAttribute& attr, std::size_t max_length) {
  std::string value = Text(attr, max_length);
  if (!value.empty() && !IsValidObjectName(value)) {
    throw MqscError("the value of " + attr.keyword + " is not a valid object name: '" + value +
                    "'");
  }
  return value;
}

std::int32_t Number(const MqscAttribute& attr, std::int32_t low, std::int32_t high) {
  const std::string& value = NeedValue(attr);
  const bool digits =
      !value.empty() && value.size() <= 10 && std::all_of(value.begin(), value.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      });
  const long long number = digits ? std::stoll(value) : -1;
  if (!digits || number < low || number > high) {
    throw MqscError("the value of " + attr.keyword + " must be a whole number from " +
                    std::to_string(low) + " to " + std::to_string(high) + ", not '" + value + "'");
  }
  return static_cast<std::int32_t>(number);
}

// "A, B or C" (", or a number" when numbers are taken too).
std::string WordList(const AttributeWord* words, std::size_t count, bool numbers_too) {
  std::string list;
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
  if (std::optional<std::int32_t> v = ValueOf(a.words, a.word_count, value)) return *v;
  if (a.numbers_too && !value.empty() && std::isdigit(static_cast<unsigned char>(value[0]))) {
    return Number(attr, a.low, a.high);
  }
  throw MqscError(attr.keyword + " must be " + WordList(a.words, a.word_count, a.numbers_too) +
                  ", not '" + value + "'");
}

// DEFINE's REPLACE/NOREPLACE; false when `attr` is not one of them.
bool TakeReplace(const MqscCommand& command, const MqscAttribute& attr, MqscOptions& options) {
  if (attr.keyword != "REPLACE" && attr.keyword != "NOREPLACE") return false;
  if (command.verb != MqscVerb::kDefine) {
    throw MqscError(attr.keyword + " belongs to DEFINE only");
  }
  NeedNoValue(attr);
  options.replace = attr.keyword == "REPLACE";
  return true;
}

bool Has(const MqscCommand& command, const char* keyword) {
  return std::any_of(command.attributes.begin(), command.attributes.end(),
                     [&](const MqscAttribute& attr) { return attr.keyword == keyword; });
}

void CheckNotBoth(const MqscCommand& command, const char* a, const char* b) {
  if (Has(command, a) && Has(command, b)) {
    throw MqscError(std::string(a) + " and " + b + " cannot be given together");
  }
}

template <typename Record>
MqscOptions Apply(const MqscCommand& command, const AttributeTable<Record>& table,
                  const char* object, Record& record) {
  CheckNotBoth(command, "REPLACE", "NOREPLACE");
  for (const Attribute<Record>& a : table) {
    if (a.kind == AttributeKind::kSwitch && a.word_count == 2) {
      CheckNotBoth(command, a.words[0].word, a.words[1].word);
    }
  }
  Record result = record;
  MqscOptions options;
  for (const MqscAttribute& attr : command.attributes) {
    if (TakeReplace(command, attr, options)) continue;
    const Attribute<Record>* a = FindAttribute(table, attr.keyword);
    if (!a) throw MqscError("unknown attribute " + attr.keyword + " for " + object);
    if (!a->alterable()) throw MqscError(attr.keyword + " of " + object + " cannot be changed");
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
        result.*a->number = *ValueOf(a->words, a->word_count, attr.keyword);
        break;
    }
  }
  record = result;
  return options;
}

}  // namespace

MqscOptions ApplyQueueAttributes(const MqscCommand& command, QueueAttributes& attrs) {
  return Apply(command, QueueAttributeTable(), "QLOCAL", attrs);
}

MqscOptions ApplyProcessAttributes(const MqscCommand& command, ProcessAttributes& attrs) {
  return Apply(command, ProcessAttributeTable(), "PROCESS", attrs);
}

void ApplyQueueManagerAttributes(const MqscCommand& command, QueueManagerAttributes& attrs) {
  Apply(command, QueueManagerAttributeTable(), "QMGR", attrs);
}

void RequireNoAttributes(const MqscCommand& command) {
  if (!command.attributes.empty()) {
    throw MqscError(std::string(VerbName(command.verb)) + " " + ObjectName(command.object) +
                    " takes no attributes, but " + command.attributes.front().keyword +
                    " was given");
  }
}

DisplaySelection ParseDisplaySelection(const MqscCommand& command) {
  DisplaySelection selection;
  for (const MqscAttribute& attr : command.attributes) {
    NeedNoValue(attr);
    if (attr.keyword == "ALL") {
      selection.all = true;
    } else {
      selection.keywords.push_back(attr.keyword);
    }
  }
  return selection;
}

}  // namespace qmlite
