// DISPLAY tokens of QLOCAL, QMODEL, PROCESS, QMGR, QSTATUS and QMSTATUS, their selection, the
// WHERE test and the two-column layout.
#include "mqsc_display.h"

#include <algorithm>
#include <cctype>

namespace qmlite {
namespace {

using Kind = DisplayToken::Kind;

// runmqsc's layout: three blanks, then columns 40 characters wide.
constexpr const char* kIndent = "   ";
constexpr std::size_t kColumnWidth = 40;

std::string Shown(const std::string& value) {
  // A value that is empty or all blanks is shown as one blank, which gives "DESCR( )"; otherwise
  // trailing blanks are dropped, e.g. "ABC  " gives "ABC".
  const std::size_t end = value.find_last_not_of(' ');
  return end == std::string::npos ? std::string(" ") : value.substr(0, end + 1);
}

DisplayToken MakeToken(const std::string& keyword, std::string text, Kind kind) {
  DisplayToken t;
  t.keyword = keyword;
  t.text = std::move(text);
  t.kind = kind;
  return t;
}

DisplayToken TextToken(const std::string& keyword, const std::string& value) {
  DisplayToken t = MakeToken(keyword, keyword + "(" + Shown(value) + ")", Kind::kText);
  const std::size_t end = value.find_last_not_of(' ');
  // `value` keeps the trimmed text, with empty for a blank field, for WHERE to compare, while
  // `text` is what gets printed.
  t.value = end == std::string::npos ? std::string() : value.substr(0, end + 1);
  return t;
}

DisplayToken NumberToken(const std::string& keyword, std::int64_t value) {
  DisplayToken t = MakeToken(keyword, keyword + "(" + std::to_string(value) + ")", Kind::kNumber);
  t.number = value;
  return t;
}

DisplayToken WordToken(const std::string& keyword, const std::string& word) {
  DisplayToken t = MakeToken(keyword, keyword + "(" + word + ")", Kind::kWord);
  t.value = word;
  return t;
}

DisplayToken YesNo(const std::string& keyword, bool yes) {
  return WordToken(keyword, yes ? "YES" : "NO");
}

// The tokens of every attribute in `table`, as `record` holds them.
template <typename Record>
std::vector<DisplayToken> TableTokens(const AttributeTable<Record>& table, const Record& record) {
  std::vector<DisplayToken> tokens;
  for (const Attribute<Record>& a : table) {
    // Text and name attributes become text tokens; numeric fields become switch, word or number
    // tokens by their kind.
    if (a.is_text()) {
      tokens.push_back(TextToken(a.keyword, record.*a.text));
      continue;
    }
    const std::int32_t value = record.*a.number;
    // WordFor may find no word for the stored number; the number is then printed in decimal
    // instead.
    const char* word = WordFor(a.words, a.word_count, value);
    if (a.kind == AttributeKind::kSwitch) {
      // A switch prints only its current word, e.g. "NOTRIGGER", and lists all its words so that
      // asking for any of them selects the token.
      DisplayToken t = MakeToken(a.keyword, word ? word : std::to_string(value), Kind::kSwitch);
      for (std::size_t i = 0; i < a.word_count; ++i) t.other_words.push_back(a.words[i].word);
      tokens.push_back(t);
    } else if (a.kind == AttributeKind::kChoice) {
      tokens.push_back(WordToken(a.keyword, word ? word : std::to_string(value)));
    } else {
      tokens.push_back(NumberToken(a.keyword, value));
    }
  }
  return tokens;
}

bool Answers(const DisplayToken& token, const std::string& asked) {
  return token.keyword == asked || std::find(token.other_words.begin(), token.other_words.end(),
                                             asked) != token.other_words.end();
}

const DisplayToken* Find(const std::vector<DisplayToken>& tokens, const std::string& asked) {
  for (const DisplayToken& t : tokens) {
    // The first token that answers is returned.
    if (Answers(t, asked)) return &t;
  }
  return nullptr;
}

// The filter's token, checked: its kind of value must take the operator and the value.
const DisplayToken& FilterToken(const DisplayObject& object, const MqscFilter& filter) {
  // Only the body is searched, so the name and TYPE in the head cannot be tested by WHERE.
  const DisplayToken* token = Find(object.body, filter.keyword);
  const auto fail = [&](const std::string& what) { return MqscError(what, filter.end); };
  if (!token) throw fail("WHERE cannot test " + filter.keyword + " here");
  const bool generic_op = filter.op == MqscOperator::kLk || filter.op == MqscOperator::kNl;
  const bool equality_op = filter.op == MqscOperator::kEq || filter.op == MqscOperator::kNe;
  switch (token->kind) {
    case Kind::kSwitch:
      throw fail("WHERE cannot test " + filter.keyword + ", which takes no value");
    case Kind::kWord:
      if (!equality_op) throw fail("WHERE tests " + filter.keyword + " with EQ or NE only");
      break;
    case Kind::kNumber: {
      const std::string& v = filter.value;
      // The value allows one leading '-', then digits, with at most 18 characters so that stoll in
      // Matches cannot overflow; a lone "-" is rejected, and v[0] is read only after the emptiness
      // test.
      const bool digits =
          !v.empty() && v.size() <= 18 &&
          std::all_of(v.begin() + (v[0] == '-' ? 1 : 0), v.end(),
                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
          v != "-";
      // The operator is checked before the digits, so LK on a number reports the operator, not the
      // value.
      if (generic_op)
        throw fail("WHERE tests " + filter.keyword + " with LT, GT, EQ, NE, LE or GE");
      if (!digits) throw fail("WHERE compares " + filter.keyword + " with a whole number");
      break;
    }
    // Text tokens take every operator.
    case Kind::kText:
      break;
  }
  return *token;
}

template <typename T>
bool Compare(MqscOperator op, const T& a, const T& b) {
  switch (op) {
    case MqscOperator::kLt:
      return a < b;
    case MqscOperator::kGt:
      return a > b;
    case MqscOperator::kEq:
      return a == b;
    case MqscOperator::kNe:
      return a != b;
    case MqscOperator::kLe:
      return a <= b;
    case MqscOperator::kGe:
      return a >= b;
    case MqscOperator::kLk:
    case MqscOperator::kNl:
      // LK and NL give false here; Matches handles them before it reaches Compare.
      break;
  }
  return false;
}

DisplayObject Named(const char* keyword, const std::string& name, std::vector<DisplayToken> body) {
  // The head starts with the name under the object's keyword, e.g. QUEUE(name).
  return {{TextToken(keyword, name)}, std::move(body)};
}

}  // namespace

DisplayObject QueueDisplay(const std::string& name, const QueueAttributes& attrs,
                           const QueueStatusInfo& status) {
  std::vector<DisplayToken> body = TableTokens(QueueAttributeTable(), attrs);
  // Status tokens are appended after the table tokens; SelectedTexts sorts them in among the
  // others.
  body.push_back(NumberToken("CURDEPTH", status.curdepth));
  body.push_back(NumberToken("IPPROCS", status.ipprocs));
  body.push_back(NumberToken("OPPROCS", status.opprocs));
  DisplayObject object = Named("QUEUE", name, std::move(body));
  object.head.push_back(WordToken("TYPE", "QLOCAL"));
  return object;
}

DisplayObject ModelDisplay(const std::string& name, const QueueAttributes& attrs) {
  DisplayObject object = Named("QUEUE", name, TableTokens(QueueAttributeTable(), attrs));
  object.head.push_back(WordToken("TYPE", "QMODEL"));
  return object;
}

DisplayObject ProcessDisplay(const std::string& name, const ProcessAttributes& attrs) {
  return Named("PROCESS", name, TableTokens(ProcessAttributeTable(), attrs));
}

DisplayObject QueueManagerDisplay(const std::string& name, const QueueManagerAttributes& attrs) {
  return Named("QMNAME", name, TableTokens(QueueManagerAttributeTable(), attrs));
}

DisplayObject QueueStatusDisplay(const std::string& name, const QueueStatusInfo& status) {
  DisplayObject object =
      Named("QUEUE", name,
            {NumberToken("CURDEPTH", status.curdepth), NumberToken("IPPROCS", status.ipprocs),
             NumberToken("OPPROCS", status.opprocs),
             WordToken("UNCOM", status.uncommitted == 0 ? std::string("NO")
                                                        : std::to_string(status.uncommitted))});
  object.head.push_back(WordToken("TYPE", "QUEUE"));
  return object;
}

DisplayObject HandleDisplay(const std::string& name, const HandleStatus& handle) {
  // Shared input is shown as SHARED, exclusive as EXCL, and any other state as NO.
  const char* input = handle.input == HandleStatus::Input::kShared      ? "SHARED"
                      : handle.input == HandleStatus::Input::kExclusive ? "EXCL"
                                                                        : "NO";
  DisplayObject object = Named(
      "QUEUE", name,
      {TextToken("APPLTAG", handle.appltag), WordToken("APPLTYPE", "USER"),
       YesNo("BROWSE", handle.browse), WordToken("INPUT", input), YesNo("INQUIRE", handle.inquire),
       YesNo("OUTPUT", handle.output), NumberToken("PID", handle.pid), YesNo("SET", handle.set),
       WordToken("UOWSTATE", handle.unit_of_work ? "ACTIVE" : "NONE")});
  object.head.push_back(WordToken("TYPE", "HANDLE"));
  return object;
}

DisplayObject QueueManagerStatusDisplay(const std::string& name, bool stopped, int connections) {
  DisplayObject object = Named("QMNAME", name, {NumberToken("CONNS", connections)});
  object.head.push_back(WordToken("STATUS", stopped ? "QUIESCING" : "RUNNING"));
  return object;
}

std::vector<std::string> SelectedTexts(const DisplayObject& object,
                                       const DisplaySelection& selection) {
  // Each asked keyword is resolved against the head first and then the body; an unknown one throws
  // at ends[i], or at 0 when `ends` is shorter.
  std::vector<const DisplayToken*> named;
  for (std::size_t i = 0; i < selection.keywords.size(); ++i) {
    const std::string& asked = selection.keywords[i];
    const DisplayToken* token = Find(object.head, asked);
    if (!token) token = Find(object.body, asked);
    if (!token) {
      throw MqscError("unknown attribute " + asked + " for this DISPLAY",
                      i < selection.ends.size() ? selection.ends[i] : 0);
    }
    named.push_back(token);
  }
  std::vector<const DisplayToken*> body;
  for (const DisplayToken& t : object.body) body.push_back(&t);
  // The body is sorted by printed text, not by keyword, so a switch sorts by its current word,
  // e.g. NOTRIGGER under N.
  std::sort(body.begin(), body.end(),
            [](const DisplayToken* a, const DisplayToken* b) { return a->text < b->text; });
  std::vector<std::string> texts;
  // The head is printed whatever the selection; naming a head keyword only checks that it exists,
  // because just body tokens are matched below.
  for (const DisplayToken& t : object.head) texts.push_back(t.text);
  for (const DisplayToken* t : body) {
    // A body token is printed when ALL was given or when it was among the named tokens.
    if (selection.all || std::find(named.begin(), named.end(), t) != named.end()) {
      texts.push_back(t->text);
    }
  }
  return texts;
}

void CheckFilter(const DisplayObject& sample, const MqscFilter& filter) {
  // The same checks that Matches makes run once on a sample, so a bad WHERE fails before any
  // object is tested.
  FilterToken(sample, filter);
}

bool Matches(const DisplayObject& object, const MqscFilter& filter) {
  const DisplayToken& token = FilterToken(object, filter);
  if (token.kind == Kind::kNumber) {
    // FilterToken has already allowed only digits with an optional sign and at most 18 characters,
    // so stoll here succeeds.
    return Compare(filter.op, token.number, static_cast<std::int64_t>(std::stoll(filter.value)));
  }
  if (filter.op == MqscOperator::kLk || filter.op == MqscOperator::kNl) {
    // MatchesName is given the filter value as the pattern; NL negates its result.
    const bool like = MatchesName(filter.value, token.value);
    return filter.op == MqscOperator::kLk ? like : !like;
  }
  // Every other text or word test is a byte-wise std::string comparison of the trimmed value.
  return Compare(filter.op, token.value, filter.value);
}

std::string Columns(const std::vector<std::string>& texts) {
  std::string lines;
  std::string left;  // a token waiting for a second one beside it
  bool waiting = false;
  for (const std::string& text : texts) {
    // A text of 40 characters or more gets a line of its own, and first it flushes any waiting
    // left token onto its own line.
    if (text.size() >= kColumnWidth) {  // too wide for a column: a line of its own
      if (waiting) lines += kIndent + left + "\n";
      lines += kIndent + text + "\n";
      waiting = false;
    } else if (waiting) {
      // The left token is padded to 40 characters, so the right one starts 43 characters in; e.g.
      // "CURDEPTH(0)", 11 characters, gets 29 blanks.
      lines += kIndent + left + std::string(kColumnWidth - left.size(), ' ') + text + "\n";
      waiting = false;
    } else {
      left = text;
      waiting = true;
    }
  }
  // With an odd count, the last token stands alone on its line.
  if (waiting) lines += kIndent + left + "\n";
  return lines;
}

}  // namespace qmlite
