// DISPLAY lines of QLOCAL, PROCESS, QMGR and QSTATUS.
#include "mqsc_display.h"

#include <algorithm>
#include <vector>

namespace qmlite {
namespace {

struct Token {
  std::string keyword;  // what DISPLAY selects it by
  std::string text;     // what DISPLAY prints
  bool hidden = false;  // shown only with ALL or when asked for by name
};

std::string Value(const std::string& value) {
  const std::size_t end = value.find_last_not_of(' ');
  return end == std::string::npos ? std::string(" ") : value.substr(0, end + 1);
}

Token Attr(const std::string& keyword, const std::string& value) {
  return {keyword, keyword + "(" + Value(value) + ")"};
}

Token Attr(const std::string& keyword, std::int64_t value) {
  return {keyword, keyword + "(" + std::to_string(value) + ")"};
}

// The tokens of every attribute in `table`, as `record` holds them.
template <typename Record>
std::vector<Token> TableTokens(const AttributeTable<Record>& table, const Record& record) {
  std::vector<Token> tokens;
  for (const Attribute<Record>& a : table) {
    if (a.is_text()) {
      tokens.push_back(Attr(a.keyword, record.*a.text));
      continue;
    }
    const std::int32_t value = record.*a.number;
    const char* word = WordFor(a.words, a.word_count, value);
    if (a.kind == AttributeKind::kSwitch) {
      tokens.push_back({a.keyword, word ? word : std::to_string(value)});
    } else if (word) {
      tokens.push_back(Attr(a.keyword, std::string(word)));
    } else {
      tokens.push_back(Attr(a.keyword, value));
    }
  }
  return tokens;
}

// Switches are selected by any of their words (NOTRIGGER as well as TRIGGER).
template <typename Record>
std::string SelectedKeyword(const AttributeTable<Record>* table, const std::string& keyword) {
  if (!table) return keyword;
  const Attribute<Record>* a = FindAttribute(*table, keyword);
  return a ? a->keyword : keyword;
}

template <typename Record>
std::string Join(const std::vector<Token>& head, std::vector<Token> body,
                 const DisplaySelection& selection, const std::string& object,
                 const AttributeTable<Record>* table) {
  std::vector<std::string> wanted;
  for (const std::string& asked : selection.keywords) {
    const std::string keyword = SelectedKeyword(table, asked);
    auto is = [&](const Token& t) { return t.keyword == keyword; };
    if (std::none_of(head.begin(), head.end(), is) && std::none_of(body.begin(), body.end(), is)) {
      throw MqscError("unknown attribute " + asked + " for DISPLAY " + object);
    }
    wanted.push_back(keyword);
  }
  std::sort(body.begin(), body.end(),
            [](const Token& a, const Token& b) { return a.text < b.text; });
  std::string line;
  auto add = [&line](const std::string& text) {
    if (!line.empty()) line += ' ';
    line += text;
  };
  for (const Token& t : head) add(t.text);
  for (const Token& t : body) {
    const bool named = std::find(wanted.begin(), wanted.end(), t.keyword) != wanted.end();
    if (selection.all || named || (selection.keywords.empty() && !t.hidden)) add(t.text);
  }
  return line;
}

}  // namespace

std::string FormatQueue(const std::string& name, const QueueAttributes& attrs,
                        std::optional<std::int64_t> curdepth, const DisplaySelection& selection) {
  std::vector<Token> body = TableTokens(QueueAttributeTable(), attrs);
  DisplaySelection shown = selection;
  if (curdepth) {
    Token depth = Attr("CURDEPTH", *curdepth);
    depth.hidden = true;
    body.push_back(depth);
  } else {
    // A depth the caller has not counted is not shown, even when asked for.
    shown.keywords.erase(std::remove(shown.keywords.begin(), shown.keywords.end(), "CURDEPTH"),
                         shown.keywords.end());
  }
  return Join({Attr("QUEUE", name), {"TYPE", "TYPE(QLOCAL)"}}, body, shown, "QLOCAL",
              &QueueAttributeTable());
}

std::string FormatProcess(const std::string& name, const ProcessAttributes& attrs,
                          const DisplaySelection& selection) {
  return Join({Attr("PROCESS", name)}, TableTokens(ProcessAttributeTable(), attrs), selection,
              "PROCESS", &ProcessAttributeTable());
}

std::string FormatQueueManager(const std::string& name, const QueueManagerAttributes& attrs,
                               const DisplaySelection& selection) {
  return Join({Attr("QMNAME", name)}, TableTokens(QueueManagerAttributeTable(), attrs), selection,
              "QMGR", &QueueManagerAttributeTable());
}

std::string FormatQueueStatus(const std::string& name, const QueueStatusInfo& status,
                              const DisplaySelection& selection) {
  const std::vector<Token> body = {
      Attr("CURDEPTH", status.curdepth), Attr("IPPROCS", status.ipprocs),
      Attr("OPPROCS", status.opprocs),
      Attr("UNCOM",
           status.uncommitted == 0 ? std::string("NO") : std::to_string(status.uncommitted))};
  return Join<QueueAttributes>({Attr("QUEUE", name), {"TYPE", "TYPE(QUEUE)"}}, body, selection,
                               "QSTATUS", nullptr);
}

}  // namespace qmlite
