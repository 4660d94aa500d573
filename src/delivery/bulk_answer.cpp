// The bulk answer is read with the program's own JSON reader. Elasticsearch writes its
// scalar members ("took", "errors", "ingest_took") before "items", which is why an answer
// cut short can still be judged by the members in front of its items.
#include "delivery/bulk_answer.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "delivery/json_check.h"
#include "delivery/json_writer.h"

namespace vantrel {
namespace {

// The reader takes ASCII only. A byte above 127 is valid JSON only inside a string, so
// making each one '?' keeps the structure; the copy is made only when there is one.
std::string_view AsAscii(std::string_view answer, std::string& copy) {
  auto high = [](char c) { return static_cast<unsigned char>(c) > 127; };
  if (std::none_of(answer.begin(), answer.end(), high)) return answer;
  copy.assign(answer);
  std::replace_if(copy.begin(), copy.end(), high, '?');
  return copy;
}

// A string value as UTF-8 text (a lone surrogate as U+FFFD); any other value as JSON.
std::string Text(const JsonValue& value) {
  if (!value.IsString()) return ToJson(value);
  std::string text;
  for (char32_t c : value.CodePoints()) {
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (c >> 18));
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

// The status of an item, when it gives a three-digit one.
long StatusOf(const JsonValue& result) {
  const std::optional<JsonValue> status = result.Find("status");
  if (!status || status->kind() != JsonKind::kInteger) return 0;
  const std::string_view digits = status->IntegerText();
  long code = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return code >= 100 && code <= 999 ? code : 0;
}

// "404 document_missing_exception: [_doc][5]: document missing" from an item's result.
std::string DescribeError(const JsonValue& error, long status) {
  std::string text = status != 0 ? std::to_string(status) + " " : "";
  if (!error.IsObject()) return text + Text(error);  // old clusters: a string
  const std::optional<JsonValue> type = error.Find("type");
  const std::optional<JsonValue> reason = error.Find("reason");
  if (type) text += Text(*type);
  if (type && reason) text += ": ";
  if (reason) text += Text(*reason);
  if (!type && !reason) text += ToJson(error);
  return text;
}

std::optional<BulkRefusal> JudgeItems(const JsonValue& root, bool flagged) {
  const std::optional<JsonValue> items = root.Find("items");
  const std::vector<JsonValue> all =
      items && items->IsArray() ? items->Elements() : std::vector<JsonValue>();
  BulkRefusal refusal;
  std::size_t failed = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Each item is {"<action>": {...result...}}.
    const std::vector<JsonValue> names = all[i].Names();
    if (names.size() != 1) continue;
    const JsonValue result = all[i].Elements().front();
    const std::optional<JsonValue> error = result.Find("error");
    if (!error) continue;
    const long status = StatusOf(result);
    refusal.status = std::max(refusal.status, status);
    if (failed++ > 0) continue;
    const std::optional<JsonValue> id = result.Find("_id");
    refusal.description = "the first is item " + std::to_string(i + 1) + " (" + Text(names[0]) +
                          (id ? " _id " + ToJson(*id) : "") + "): " + DescribeError(*error, status);
  }
  if (failed == 0) {
    if (!flagged) return std::nullopt;
    refusal.description = "The bulk answer says \"errors\": true but names no failed item";
    return refusal;
  }
  refusal.description = "The listener refused " + std::to_string(failed) + " of " +
                        std::to_string(all.size()) + " bulk items; " + refusal.description;
  return refusal;
}

// The members before "items" of an answer cut short, closed into an object of their own:
// whether they show "errors": false.
bool LeadShowsNoErrors(std::string_view text) {
  std::size_t end = text.find("\"items\"");
  if (end == std::string_view::npos) return false;
  std::string lead(text.substr(0, end));
  while (!lead.empty() && (lead.back() == ' ' || lead.back() == '\t' || lead.back() == '\n' ||
                           lead.back() == '\r' || lead.back() == ',')) {
    lead.pop_back();
  }
  lead += '}';
  try {
    const JsonCheckResult checked = CheckJson(std::string_view(lead));
    if (!checked.valid) return false;
    const std::optional<JsonValue> errors = checked.document.root().Find("errors");
    return errors && errors->kind() == JsonKind::kFalse;
  } catch (const JsonReaderError&) {
    return false;
  }
}

bool StartsAsObject(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

}  // namespace

std::optional<BulkRefusal> ReadBulkAnswer(std::string_view answer, std::uint64_t dropped) {
  std::string copy;
  const std::string_view text = AsAscii(answer, copy);
  if (dropped > 0) {
    if (!StartsAsObject(text) || LeadShowsNoErrors(text)) return std::nullopt;
    BulkRefusal refusal;
    refusal.description = "The bulk answer is longer than the " + std::to_string(answer.size()) +
                          " bytes kept of it (" + std::to_string(dropped) +
                          " more bytes), and the members before its items do not show "
                          "\"errors\": false, so its items cannot be checked";
    return refusal;
  }
  try {
    const JsonCheckResult checked = CheckJson(text);
    if (!checked.valid || !checked.document.root().IsObject()) return std::nullopt;
    const JsonValue root = checked.document.root();
    const std::optional<JsonValue> errors = root.Find("errors");
    if (errors && errors->kind() != JsonKind::kTrue) return std::nullopt;
    return JudgeItems(root, errors.has_value());
  } catch (const JsonReaderError&) {
    return std::nullopt;  // nested deeper than the reader takes: no answer of Elasticsearch
  }
}

}  // namespace vantrel
