// DISPLAY QLOCAL / DISPLAY PROCESS lines.
#include "mqsc_display.h"

#include <algorithm>
#include <vector>

namespace qmlite {
namespace {

struct Token {
  std::string keyword;  // what DISPLAY selects it by
  std::string text;     // what DISPLAY prints
};

std::string Value(const std::string& value) {
  const std::size_t end = value.find_last_not_of(' ');
  return end == std::string::npos ? std::string(" ") : value.substr(0, end + 1);
}

Token Attr(const char* keyword, const std::string& value) {
  return {keyword, std::string(keyword) + "(" + Value(value) + ")"};
}

Token Attr(const char* keyword, std::int64_t value) {
  return {keyword, std::string(keyword) + "(" + std::to_string(value) + ")"};
}

// `aliases` maps further selectable words to a token's keyword (NOTRIGGER to TRIGGER).
// `hidden` names a token shown only with ALL or when asked for by name (CURDEPTH).
std::string Join(const std::vector<Token>& head, const std::vector<Token>& body,
                 const DisplaySelection& selection, const char* object,
                 const std::vector<std::pair<std::string, std::string>>& aliases,
                 const std::string& hidden) {
  std::vector<std::string> wanted;
  for (std::string keyword : selection.keywords) {
    for (const auto& alias : aliases) {
      if (keyword == alias.first) keyword = alias.second;
    }
    auto is = [&](const Token& t) { return t.keyword == keyword; };
    if (std::none_of(head.begin(), head.end(), is) && std::none_of(body.begin(), body.end(), is) &&
        keyword != hidden) {
      throw MqscError("unknown attribute " + keyword + " for DISPLAY " + object);
    }
    wanted.push_back(keyword);
  }
  std::string line;
  auto add = [&line](const std::string& text) {
    if (!line.empty()) line += ' ';
    line += text;
  };
  for (const Token& t : head) add(t.text);
  for (const Token& t : body) {
    const bool named = std::find(wanted.begin(), wanted.end(), t.keyword) != wanted.end();
    const bool shown =
        selection.all || named || (selection.keywords.empty() && t.keyword != hidden);
    if (shown) add(t.text);
  }
  return line;
}

}  // namespace

std::string FormatQueue(const std::string& name, const QueueAttributes& attrs,
                        std::optional<std::int64_t> curdepth, const DisplaySelection& selection) {
  const std::vector<Token> head = {Attr("QUEUE", name), {"TYPE", "TYPE(QLOCAL)"}};
  std::vector<Token> body = {Attr("BOQNAME", attrs.boqname), Attr("BOTHRESH", attrs.bothresh)};
  if (curdepth) body.push_back(Attr("CURDEPTH", *curdepth));
  body.push_back(Attr("DESCR", attrs.descr));
  body.push_back({"GET", std::string("GET(") + (attrs.get_enabled ? "ENABLED" : "DISABLED") + ")"});
  body.push_back(Attr("INITQ", attrs.initq));
  body.push_back(Attr("MAXDEPTH", attrs.maxdepth));
  body.push_back(Attr("MAXMSGL", attrs.maxmsgl));
  if (!attrs.trigger) body.push_back({"TRIGGER", "NOTRIGGER"});
  body.push_back(Attr("PROCESS", attrs.process));
  body.push_back({"PUT", std::string("PUT(") + (attrs.put_enabled ? "ENABLED" : "DISABLED") + ")"});
  body.push_back(Attr("TRIGDATA", attrs.trigdata));
  body.push_back(Attr("TRIGDPTH", attrs.trigdpth));
  if (attrs.trigger) body.push_back({"TRIGGER", "TRIGGER"});
  body.push_back({"TRIGTYPE", "TRIGTYPE(" + TrigTypeName(attrs.trigtype) + ")"});
  return Join(head, body, selection, "QLOCAL", {{"NOTRIGGER", "TRIGGER"}}, "CURDEPTH");
}

std::string FormatProcess(const std::string& name, const ProcessAttributes& attrs,
                          const DisplaySelection& selection) {
  const std::vector<Token> head = {Attr("PROCESS", name)};
  const std::vector<Token> body = {
      Attr("APPLICID", attrs.applicid),
      {"APPLTYPE", "APPLTYPE(" + ApplTypeName(attrs.appltype) + ")"},
      Attr("DESCR", attrs.descr),
      Attr("ENVRDATA", attrs.envrdata),
      Attr("USERDATA", attrs.userdata),
  };
  return Join(head, body, selection, "PROCESS", {}, "");
}

}  // namespace qmlite
