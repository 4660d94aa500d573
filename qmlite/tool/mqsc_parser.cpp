// MQSC reading: line joining, tokenising of KEYWORD(value) words, command structure.
#include "mqsc_parser.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace qmlite {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsSeparator(char c) { return IsBlank(c) || c == ','; }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string TrimBlanks(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Splits a command into its words, each a keyword with an optional parenthesised value.
class Tokenizer {
 public:
  explicit Tokenizer(const std::string& text) : text_(text) {}

  std::vector<MqscAttribute> Run() {
    std::vector<MqscAttribute> words;
    while (true) {
      SkipSeparators();
      if (pos_ >= text_.size()) break;
      const char c = text_[pos_];
      if (c == ';') {
        ++pos_;
        SkipSeparators();
        if (pos_ < text_.size()) throw MqscError("unexpected text after ';'");
        break;
      }
      if (c == '(') throw MqscError("a value in parentheses must follow a keyword");
      if (c == ')') throw MqscError("unbalanced ')'");
      if (c == '\'') throw MqscError("quoted text must be inside KEYWORD('...')");
      words.push_back(ReadWord());
    }
    return words;
  }

 private:
  void SkipSeparators() {
    while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
  }

  MqscAttribute ReadWord() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSeparator(text_[pos_]) && text_[pos_] != '(' &&
           text_[pos_] != ')' && text_[pos_] != '\'' && text_[pos_] != ';') {
      ++pos_;
    }
    MqscAttribute word{Upper(text_.substr(start, pos_ - start)), std::nullopt};
    std::size_t look = pos_;
    while (look < text_.size() && IsBlank(text_[look])) ++look;
    if (look < text_.size() && text_[look] == '(') {
      pos_ = look + 1;
      word.value = ReadValue(word.keyword);
    } else if (pos_ < text_.size() && text_[pos_] == '\'') {
      throw MqscError("quoted text must be inside KEYWORD('...'), after " + word.keyword);
    }
    return word;
  }

  // Reads from just after '(' up to and including the matching ')'.
  std::string ReadValue(const std::string& keyword) {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    std::string value;
    if (pos_ < text_.size() && text_[pos_] == '\'') {
      ++pos_;
      bool closed = false;
      while (pos_ < text_.size()) {
        if (text_[pos_] == '\'') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            value += '\'';
            pos_ += 2;
            continue;
          }
          closed = true;
          ++pos_;
          break;
        }
        value += text_[pos_++];
      }
      if (!closed) throw MqscError("unclosed quote in the value of " + keyword);
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      if (pos_ >= text_.size() || text_[pos_] != ')') {
        throw MqscError("expected ')' after the quoted value of " + keyword);
      }
      ++pos_;
      return value;
    }
    const std::size_t close = text_.find(')', pos_);
    if (close == std::string::npos) throw MqscError("missing ')' after " + keyword + "(");
    value = TrimBlanks(text_.substr(pos_, close - pos_));
    pos_ = close + 1;
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return IsBlank(c) || c == '(' || c == '\'' || c == ','; })) {
      throw MqscError("the value of " + keyword +
                      " holds blanks or special characters: "
                      "put it in quotes, as in " +
                      keyword + "('" + value + "')");
    }
    return Upper(value);
  }

  const std::string& text_;
  std::size_t pos_ = 0;
};

struct NamedVerb {
  const char* name;
  const char* abbreviation;
  MqscVerb verb;
};
constexpr NamedVerb kVerbs[] = {
    {"DEFINE", "DEF", MqscVerb::kDefine},    {"ALTER", "ALT", MqscVerb::kAlter},
    {"DELETE", "DELETE", MqscVerb::kDelete}, {"CLEAR", "CLEAR", MqscVerb::kClear},
    {"DISPLAY", "DIS", MqscVerb::kDisplay},
};

struct NamedObject {
  const char* name;
  const char* abbreviation;
  MqscObject object;
};
constexpr NamedObject kObjects[] = {
    {"QLOCAL", "QL", MqscObject::kQlocal},
    {"PROCESS", "PRO", MqscObject::kProcess},
    {"QMGR", "QMGR", MqscObject::kQmgr},
    {"QSTATUS", "QS", MqscObject::kQstatus},
};

}  // namespace

const char* VerbName(MqscVerb verb) {
  for (const NamedVerb& v : kVerbs) {
    if (v.verb == verb) return v.name;
  }
  return "?";
}

const char* ObjectName(MqscObject object) {
  for (const NamedObject& o : kObjects) {
    if (o.object == object) return o.name;
  }
  return "?";
}

namespace {

// The name in OBJECT(name): a full object name, or for DISPLAY a generic one.
std::string ObjectNameOf(MqscVerb verb, const NamedVerb& named_verb, const NamedObject& named,
                         const MqscAttribute& object) {
  if (!object.value || object.value->empty()) {
    throw MqscError(std::string(named_verb.name) + " " + named.name + " needs a name, as in " +
                    named.name + "(NAME)");
  }
  const std::string& name = *object.value;
  const bool generic = verb == MqscVerb::kDisplay && name.back() == '*';
  const std::string checked = generic ? name.substr(0, name.size() - 1) : name;
  if (name.size() > kMaxObjectNameLength) {
    throw MqscError(std::string(named.name) + " name '" + name + "' is " +
                    std::to_string(name.size()) + " characters long; at most " +
                    std::to_string(kMaxObjectNameLength) + " are allowed");
  }
  if (!(generic && checked.empty()) && !IsValidObjectName(checked)) {
    throw MqscError(std::string(named.name) + " name '" + name +
                    "' is not valid: use letters, digits and . / _ %" +
                    (verb == MqscVerb::kDisplay ? " (or a trailing * in DISPLAY)" : ""));
  }
  return name;
}

}  // namespace

MqscCommand ParseMqscCommand(const std::string& text) {
  if (text.find('\0') != std::string::npos) throw MqscError("the command holds a NUL character");
  std::vector<MqscAttribute> words = Tokenizer(text).Run();
  if (words.empty()) throw MqscError("empty command");

  MqscCommand command;
  const MqscAttribute& verb = words[0];
  const NamedVerb* found_verb = nullptr;
  for (const NamedVerb& v : kVerbs) {
    if (verb.keyword == v.name || verb.keyword == v.abbreviation) found_verb = &v;
  }
  if (found_verb == nullptr || verb.value) {
    throw MqscError("unknown command '" + verb.keyword +
                    "' (qmlite knows DEFINE, ALTER, DELETE, CLEAR and DISPLAY)");
  }
  command.verb = found_verb->verb;

  if (words.size() < 2) {
    throw MqscError(std::string(found_verb->name) + " needs an object, as in " + found_verb->name +
                    " QLOCAL(name)");
  }
  const MqscAttribute& object = words[1];
  const NamedObject* found_object = nullptr;
  for (const NamedObject& o : kObjects) {
    if (object.keyword == o.name || object.keyword == o.abbreviation) found_object = &o;
  }
  if (found_object == nullptr) {
    throw MqscError("unknown object type '" + object.keyword + "' for " + found_verb->name +
                    " (qmlite knows QLOCAL, PROCESS, QMGR and QSTATUS)");
  }
  command.object = found_object->object;
  if (command.verb == MqscVerb::kClear && command.object != MqscObject::kQlocal) {
    throw MqscError("CLEAR works on QLOCAL only");
  }
  if (command.object == MqscObject::kQmgr) {
    if (command.verb != MqscVerb::kAlter && command.verb != MqscVerb::kDisplay) {
      throw MqscError("QMGR takes ALTER and DISPLAY only");
    }
    if (object.value) {
      throw MqscError("QMGR takes no name: it is the queue manager named on the command line");
    }
  } else {
    if (command.object == MqscObject::kQstatus && command.verb != MqscVerb::kDisplay) {
      throw MqscError("QSTATUS is shown by DISPLAY only");
    }
    command.name = ObjectNameOf(command.verb, *found_verb, *found_object, object);
  }

  std::set<std::string> seen;
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (words[i].keyword.empty()) throw MqscError("a value in parentheses must follow a keyword");
    if (!seen.insert(words[i].keyword).second) {
      throw MqscError("attribute " + words[i].keyword + " is given more than once");
    }
    command.attributes.push_back(words[i]);
  }
  return command;
}

std::optional<MqscLineJoiner::Statement> MqscLineJoiner::AddLine(const std::string& raw) {
  ++line_number_;
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '*') return std::nullopt;

  std::size_t begin = (continuing_ && !skip_leading_blanks_) ? 0 : first;
  if (!continuing_) first_line_ = line_number_;
  std::size_t end = line.find_last_not_of(" \t") + 1;
  const char last = line[end - 1];
  const bool continues = last == '+' || last == '-';
  if (continues) --end;
  pending_.append(line, begin, end > begin ? end - begin : 0);
  if (continues) {
    continuing_ = true;
    skip_leading_blanks_ = last == '+';
    return std::nullopt;
  }
  Statement done{pending_, first_line_};
  pending_.clear();
  continuing_ = false;
  return done;
}

std::optional<MqscLineJoiner::Statement> MqscLineJoiner::Unfinished() const {
  if (!continuing_) return std::nullopt;
  return Statement{pending_, first_line_};
}

}  // namespace qmlite
