// MQSC reading: line joining, tokenising of KEYWORD(value) words and WHERE filters,
// command structure.
#include "mqsc_parser.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace qmlite {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Commas separate words just as blanks do, so "QLOCAL(A),MAXDEPTH(5)" splits into the same two
// words as "QLOCAL(A) MAXDEPTH(5)".
bool IsSeparator(char c) { return IsBlank(c) || c == ','; }

std::string Upper(std::string text) {
  // The character is cast to unsigned char before toupper, because passing a negative char value
  // other than EOF is undefined behaviour.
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

// Reads a quoted string from text[pos], which is its opening quote, to its closing one;
// '' stands for a quote. Returns the string and moves pos past it; nullopt when the
// text ends first.
std::optional<std::string> ReadQuoted(const std::string& text, std::size_t& pos) {
  std::string value;
  // The scan starts one past the opening quote. A doubled quote adds one quote and skips its
  // second half, so the text 'O''K' yields O'K and leaves pos one past the final quote.
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] != '\'') {
      value += text[pos];
      continue;
    }
    if (pos + 1 < text.size() && text[pos + 1] == '\'') {
      value += '\'';
      ++pos;
      continue;
    }
    ++pos;
    return value;
  }
  // When the text ends first, pos is left at text.size(), which is where callers report the error.
  return std::nullopt;
}

// Splits a command into its words, each a keyword with an optional parenthesised value.
// WHERE keeps its value as written, for the filter to be read from it.
class Tokenizer {
 public:
  explicit Tokenizer(const std::string& text) : text_(text) {}

  // Each pass skips separators and then ends at ';', rejects stray punctuation, or reads one word.
  // Error positions are pos_ + 1: the length of the text up to and including the offending
  // character, which is the segment end that MqscError's `at` holds.
  std::vector<MqscAttribute> Run() {
    std::vector<MqscAttribute> words;
    while (true) {
      SkipSeparators();
      if (pos_ >= text_.size()) break;
      const char c = text_[pos_];
      if (c == ';') {
        ++pos_;
        SkipSeparators();
        // After ';' only blanks and commas may follow, so "DISPLAY QMGR; X" is an error at the X.
        if (pos_ < text_.size()) throw MqscError("unexpected text after ';'", pos_ + 1);
        break;
      }
      if (c == '(') throw MqscError("a value in parentheses must follow a keyword", pos_ + 1);
      if (c == ')') throw MqscError("unbalanced ')'", pos_ + 1);
      if (c == '\'') throw MqscError("quoted text must be inside KEYWORD('...')", pos_ + 1);
      words.push_back(ReadWord());
    }
    return words;
  }

 private:
  void SkipSeparators() {
    while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
  }
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  MqscAttribute ReadWord() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSeparator(text_[pos_]) && text_[pos_] != '(' &&
           text_[pos_] != ')' && text_[pos_] != '\'' && text_[pos_] != ';') {
      ++pos_;
    }
    // The word's end starts out where a bare keyword stops; it is moved past the ')' when a value
    // follows.
    MqscAttribute word{Upper(text_.substr(start, pos_ - start)), std::nullopt, pos_};
    // Blanks may stand between a keyword and its '(' as in "MAXDEPTH (5)", so the search for '('
    // runs ahead without moving pos_ unless one is found.
    std::size_t look = pos_;
    while (look < text_.size() && IsBlank(text_[look])) ++look;
    if (look < text_.size() && text_[look] == '(') {
      pos_ = look + 1;
      // WHERE's value is kept raw so that ReadFilter can split out the operator and a quoted value
      // itself. Every other value is read and checked by ReadValue.
      word.value = word.keyword == "WHERE" ? ReadRaw() : ReadValue(word.keyword);
      word.end = pos_;
    } else if (pos_ < text_.size() && text_[pos_] == '\'') {
      throw MqscError("quoted text must be inside KEYWORD('...'), after " + word.keyword, pos_ + 1);
    }
    return word;
  }

  // Reads from just after '(' up to and including the matching ')'.
  std::string ReadValue(const std::string& keyword) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '\'') {
      std::optional<std::string> value = ReadQuoted(text_, pos_);
      if (!value) throw MqscError("unclosed quote in the value of " + keyword, text_.size());
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ')') {
        throw MqscError("expected ')' after the quoted value of " + keyword,
                        std::min(pos_ + 1, text_.size()));
      }
      ++pos_;
      return *value;
    }
    // An unquoted value ends at the first ')', so it cannot nest parentheses; a '(' left inside it
    // is rejected below.
    const std::size_t close = text_.find(')', pos_);
    if (close == std::string::npos) {
      throw MqscError("missing ')' after " + keyword + "(", text_.size());
    }
    const std::string value = TrimBlanks(text_.substr(pos_, close - pos_));
    pos_ = close + 1;
    // The value is trimmed before the check, so "MAXDEPTH( 5 )" passes. "DESCR(my queue)" fails
    // and the message suggests DESCR('my queue'), with the error placed just past the ')'.
    if (std::any_of(value.begin(), value.end(),
                    [](char c) { return IsBlank(c) || c == '(' || c == '\'' || c == ','; })) {
      throw MqscError("the value of " + keyword +
                          " holds blanks or special characters: put it in quotes, as in " +
                          keyword + "('" + value + "')",
                      pos_);
    }
    // Only unquoted values are folded to upper case; a quoted value keeps its case.
    return Upper(value);
  }

  // Reads from just after '(' to the ')' that closes it outside quotes; returns what is
  // between them as written.
  std::string ReadRaw() {
    const std::size_t start = pos_;
    // A quoted string is skipped as a whole, so a ')' inside it does not close the WHERE:
    // WHERE(DESCR EQ 'a)b') reads up to the last ')'.
    while (pos_ < text_.size() && text_[pos_] != ')') {
      if (text_[pos_] == '\'') {
        if (!ReadQuoted(text_, pos_)) throw MqscError("unclosed quote in WHERE", text_.size());
        continue;
      }
      ++pos_;
    }
    if (pos_ >= text_.size()) throw MqscError("missing ')' after WHERE(", text_.size());
    // The returned text lies between '(' and ')', and the post-increment moves pos_ past the ')'.
    return text_.substr(start, pos_++ - start);
  }

  // Only a reference to the text is held, so the string must outlive the Tokenizer.
  // ParseMqscCommand builds and runs one within a single expression.
  const std::string& text_;
  std::size_t pos_ = 0;
};

struct NamedOperator {
  const char* name;
  MqscOperator op;
};
constexpr NamedOperator kOperators[] = {
    {"LT", MqscOperator::kLt}, {"GT", MqscOperator::kGt}, {"EQ", MqscOperator::kEq},
    {"NE", MqscOperator::kNe}, {"LE", MqscOperator::kLe}, {"GE", MqscOperator::kGe},
    {"LK", MqscOperator::kLk}, {"NL", MqscOperator::kNl},
};

// WHERE(keyword operator value): the value is a word (folded to upper case) or a quoted
// string.
MqscFilter ReadFilter(const MqscAttribute& where) {
  const std::string& raw = *where.value;
  // Every filter error is placed at the end of the whole WHERE(...) word, so the segment that is
  // echoed shows all of the filter.
  const auto fail = [&](const std::string& what) -> MqscError {
    return MqscError(what + ", as in WHERE(CURDEPTH GT 0)", where.end);
  };
  std::size_t pos = 0;
  // word skips leading blanks, then takes characters up to a blank or a quote, folded to upper
  // case. It returns an empty string at the end of the text.
  const auto word = [&] {
    while (pos < raw.size() && IsBlank(raw[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < raw.size() && !IsBlank(raw[pos]) && raw[pos] != '\'') ++pos;
    return Upper(raw.substr(start, pos - start));
  };
  MqscFilter filter;
  filter.end = where.end;
  filter.keyword = word();
  const std::string op = word();
  // For example, WHERE(CURDEPTH) gives the keyword CURDEPTH and an empty operator, so it is
  // rejected here.
  if (filter.keyword.empty() || op.empty()) {
    throw fail("WHERE needs a keyword, an operator and a value");
  }
  const NamedOperator* found = nullptr;
  for (const NamedOperator& o : kOperators) {
    if (op == o.name) found = &o;
  }
  if (!found) throw fail("WHERE's operator is one of LT, GT, EQ, NE, LE, GE, LK and NL");
  filter.op = found->op;
  while (pos < raw.size() && IsBlank(raw[pos])) ++pos;
  // A quoted value keeps its case and may hold blanks, as in WHERE(DESCR EQ 'My Queue').
  if (pos < raw.size() && raw[pos] == '\'') {
    std::optional<std::string> quoted = ReadQuoted(raw, pos);
    if (!quoted) throw fail("unclosed quote in WHERE");
    filter.value = *quoted;
  } else {
    filter.value = word();
    if (filter.value.empty()) throw fail("WHERE needs a value after its operator");
  }
  // Anything left after the value is rejected, as in WHERE(CURDEPTH GT 0 1).
  if (!TrimBlanks(raw.substr(pos)).empty()) throw fail("WHERE takes one value");
  return filter;
}

struct NamedVerb {
  const char* name;
  const char* synonym;  // "" when IBM defines none
  MqscVerb verb;
};
// EXIT and QUIT end the input as END does.
constexpr NamedVerb kVerbs[] = {
    {"DEFINE", "DEF", MqscVerb::kDefine},
    {"ALTER", "ALT", MqscVerb::kAlter},
    {"DELETE", "", MqscVerb::kDelete},
    {"CLEAR", "", MqscVerb::kClear},
    {"DISPLAY", "DIS", MqscVerb::kDisplay},
    {"PING", "", MqscVerb::kPing},
    {"END", "", MqscVerb::kEnd},
    {"EXIT", "", MqscVerb::kEnd},
    {"QUIT", "", MqscVerb::kEnd},
};

struct NamedObject {
  const char* name;
  const char* synonym;  // IBM's, "" when none
  const char* other;    // a second one, "" when none
  MqscObject object;
};
// IBM's list of synonyms gives PROC for PROCESS, its command pages PRO.
constexpr NamedObject kObjects[] = {
    {"QLOCAL", "QL", "", MqscObject::kQlocal},   {"QMODEL", "QM", "", MqscObject::kQmodel},
    {"QUEUE", "Q", "", MqscObject::kQueue},      {"PROCESS", "PRO", "PROC", MqscObject::kProcess},
    {"QMGR", "", "", MqscObject::kQmgr},         {"QSTATUS", "QS", "", MqscObject::kQstatus},
    {"QMSTATUS", "", "", MqscObject::kQmstatus},
};

bool Named(const std::string& word, const char* name, const char* synonym) {
  // An empty synonym means there is none, so only a non-empty synonym is compared.
  return word == name || (*synonym != '\0' && word == synonym);
}

// The objects each verb takes.
bool Takes(MqscVerb verb, MqscObject object) {
  // DEFINE and DELETE take QLOCAL, QMODEL and PROCESS, and ALTER adds QMGR. CLEAR takes only
  // QLOCAL, PING only QMGR, and DISPLAY every object except kNone. END takes no object.
  switch (verb) {
    case MqscVerb::kDefine:
    case MqscVerb::kDelete:
      return object == MqscObject::kQlocal || object == MqscObject::kQmodel ||
             object == MqscObject::kProcess;
    case MqscVerb::kAlter:
      return object == MqscObject::kQlocal || object == MqscObject::kQmodel ||
             object == MqscObject::kProcess || object == MqscObject::kQmgr;
    case MqscVerb::kClear:
      return object == MqscObject::kQlocal;
    case MqscVerb::kDisplay:
      return object != MqscObject::kNone;
    case MqscVerb::kPing:
      return object == MqscObject::kQmgr;
    case MqscVerb::kEnd:
      break;
  }
  return false;
}

bool HasName(MqscObject object) {
  // QMGR and QMSTATUS carry no name, because they refer to the queue manager named on the command
  // line.
  return object != MqscObject::kQmgr && object != MqscObject::kQmstatus;
}

}  // namespace

// The first entry for a verb wins, so kEnd is named "END" rather than EXIT or QUIT.
const char* VerbName(MqscVerb verb) {
  for (const NamedVerb& v : kVerbs) {
    if (v.verb == verb) return v.name;
  }
  return "?";
}

// kNone has no entry in the table, so its name is "".
const char* ObjectName(MqscObject object) {
  for (const NamedObject& o : kObjects) {
    if (o.object == object) return o.name;
  }
  return "";
}

std::vector<std::string> VerbNames() {
  std::vector<std::string> names;
  for (const NamedVerb& v : kVerbs) {
    // EXIT and QUIT are left out so that the end verb is listed once. The sorted result is ALTER,
    // CLEAR, DEFINE, DELETE, DISPLAY, END, PING.
    if (v.verb != MqscVerb::kEnd || std::string(v.name) == "END") names.push_back(v.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsGenericName(const std::string& name) { return !name.empty() && name.back() == '*'; }

bool MatchesName(const std::string& pattern, const std::string& name) {
  if (!IsGenericName(pattern)) return pattern == name;
  // The first size-1 characters of the name are compared with the pattern minus its '*'. "APP.*"
  // takes in "APP.IN" and "APP." but not "AP", and "*" takes in every name.
  return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
}

namespace {

// The name in OBJECT(name): a full object name, or for DISPLAY a generic one.
std::string ObjectNameOf(MqscVerb verb, MqscObject object, const MqscAttribute& word) {
  const std::string kind = ObjectName(object);
  if (!word.value || word.value->empty()) {
    throw MqscError(
        std::string(VerbName(verb)) + " " + kind + " needs a name, as in " + kind + "(NAME)",
        word.end);
  }
  const std::string& name = *word.value;
  // Only DISPLAY treats a trailing '*' as generic; for any other verb the '*' stays part of the
  // name that is checked.
  const bool generic = verb == MqscVerb::kDisplay && IsGenericName(name);
  const std::string checked = generic ? name.substr(0, name.size() - 1) : name;
  // The length check counts the '*' as well, so a 48-character prefix plus '*' (49 characters) is
  // refused.
  if (name.size() > kMaxObjectNameLength) {
    throw MqscError(kind + " name '" + name + "' is " + std::to_string(name.size()) +
                        " characters long; at most " + std::to_string(kMaxObjectNameLength) +
                        " are allowed",
                    word.end);
  }
  // A bare "*" leaves an empty prefix, which skips the character check.
  if (!(generic && checked.empty()) && !IsValidObjectName(checked)) {
    throw MqscError(kind + " name '" + name + "' is not valid: use letters, digits and . / _ %" +
                        (verb == MqscVerb::kDisplay ? " (or a trailing * in DISPLAY)" : ""),
                    word.end);
  }
  return name;
}

}  // namespace

MqscCommand ParseMqscCommand(const std::string& text) {
  // A NUL is reported at its own offset before tokenising begins.
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) throw MqscError("the command holds a NUL character", nul);
  std::vector<MqscAttribute> words = Tokenizer(text).Run();
  if (words.empty()) throw MqscError("empty command", text.size());

  MqscCommand command;
  command.length = text.size();
  const MqscAttribute& verb = words[0];
  const NamedVerb* found_verb = nullptr;
  // Names and synonyms are all distinct, so at most one entry matches; "DIS" finds DISPLAY, for
  // example.
  for (const NamedVerb& v : kVerbs) {
    if (Named(verb.keyword, v.name, v.synonym)) found_verb = &v;
  }
  // A first word with a value, such as DEFINE(X), is treated as an unknown command, so its output
  // also lists the valid commands.
  if (found_verb == nullptr || verb.value) {
    throw MqscUnknownCommand("unknown command '" + verb.keyword + "'", verb.end);
  }
  command.verb = found_verb->verb;
  if (command.verb == MqscVerb::kEnd) {
    // END, EXIT and QUIT allow only an optional ';', which the tokenizer has already consumed.
    if (words.size() > 1) throw MqscError("END takes nothing after it", words[1].end);
    return command;
  }

  if (words.size() < 2) {
    throw MqscError(std::string(found_verb->name) + " needs an object, as in " + found_verb->name +
                        (command.verb == MqscVerb::kPing ? " QMGR" : " QLOCAL(name)"),
                    verb.end);
  }
  const MqscAttribute& object = words[1];
  const NamedObject* found_object = nullptr;
  for (const NamedObject& o : kObjects) {
    // Each object is matched on its name, its synonym and its other synonym, so PRO and PROC both
    // give PROCESS.
    if (Named(object.keyword, o.name, o.synonym) || Named(object.keyword, o.name, o.other)) {
      found_object = &o;
    }
  }
  // An object the verb does not take is refused here as well, as in CLEAR QMODEL(X).
  if (found_object == nullptr || !Takes(command.verb, found_object->object)) {
    throw MqscError(std::string(found_verb->name) + " does not take '" + object.keyword + "'",
                    object.end);
  }
  command.object = found_object->object;
  if (HasName(command.object)) {
    command.name = ObjectNameOf(command.verb, command.object, object);
  } else if (object.value) {
    throw MqscError(std::string(found_object->name) +
                        " takes no name: it is the queue manager named on the command line",
                    object.end);
  }

  // Duplicates are found by the upper-cased keyword, so "maxdepth(1) MAXDEPTH(2)" is refused. A
  // second WHERE is refused too.
  std::set<std::string> seen;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const MqscAttribute& word = words[i];
    if (!seen.insert(word.keyword).second) {
      throw MqscError("attribute " + word.keyword + " is given more than once", word.end);
    }
    // A bare WHERE with no value does not count as a filter; it stays among the attributes.
    if (word.keyword == "WHERE" && word.value) {
      // For example, DISPLAY QMGR WHERE(...) is refused, because QMGR has no name to filter.
      if (command.verb != MqscVerb::kDisplay || !HasName(command.object)) {
        throw MqscError("WHERE filters the queues, processes or statuses a DISPLAY shows",
                        word.end);
      }
      command.where = ReadFilter(word);
      continue;
    }
    command.attributes.push_back(word);
  }
  return command;
}

std::optional<MqscLineJoiner::Statement> MqscLineJoiner::AddLine(const std::string& raw) {
  ++line_number_;
  std::string line = raw;
  // A trailing '\r' is dropped so that files with CRLF line ends read the same as LF ones.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::size_t first = line.find_first_not_of(" \t");
  // Comment and blank lines are skipped even in the middle of a continuation. They leave the
  // pending text and line numbers unchanged, apart from the count.
  if (first == std::string::npos || line[first] == '*') return std::nullopt;

  // After '-' the next line is taken from column one, keeping its leading blanks. After '+', or at
  // the start of a command, it is taken from its first non-blank.
  std::size_t begin = (continuing_ && !skip_leading_blanks_) ? 0 : first;
  if (!continuing_) first_line_ = line_number_;
  std::size_t end = line.find_last_not_of(" \t") + 1;
  const char last = line[end - 1];
  const bool continues = last == '+' || last == '-';
  // The '+' or '-' itself is dropped. "DEFINE QLOCAL(A) +" followed by "  MAXDEPTH(5)" becomes
  // "DEFINE QLOCAL(A) MAXDEPTH(5)", where the blank before '+' is kept.
  if (continues) --end;
  pending_.append(line, begin, end > begin ? end - begin : 0);
  if (continues) {
    continuing_ = true;
    skip_leading_blanks_ = last == '+';
    return std::nullopt;
  }
  // A completed statement carries the number of the line its command started on, not the line that
  // ended it.
  Statement done{pending_, first_line_};
  pending_.clear();
  continuing_ = false;
  return done;
}

std::optional<MqscLineJoiner::Statement> MqscLineJoiner::Unfinished() const {
  // The pending text is returned without being cleared; this is meant for the end of input.
  if (!continuing_) return std::nullopt;
  return Statement{pending_, first_line_};
}

}  // namespace qmlite
