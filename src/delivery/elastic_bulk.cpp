// JSONtoElasticBulk: the shapes a bulk message may take and the body they give.
// The whole body goes through one JsonWriter, so it is built in a single buffer.
#include "delivery/elastic_bulk.h"

#include <vector>

#include "delivery/json_writer.h"

namespace vantrel {

namespace {

constexpr const char* kIdName = "orvexUniqueId";

void AppendRecord(JsonWriter& writer, const JsonValue& record, const JsonValue& id) {
  writer.Raw("{\"index\": {\"_id\": ");
  writer.Write(id);
  writer.Raw("}}\n");
  writer.Write(record);
  writer.Raw("\n");
}

// What the body of a whole message is likely to add: its text, a quarter more for the
// action lines and the blanks the writer puts after commas and colons.
std::size_t SizeHint(const JsonValue& jsonMsg) {
  const std::size_t in = jsonMsg.index() == 0 ? jsonMsg.document().text().size() : 0;
  return in + in / 4;
}

}  // namespace

std::size_t AppendElasticBulk(const JsonValue& jsonMsg, std::string& body) {
  if (!jsonMsg.IsObject()) {
    throw BulkShapeError(std::string("Bulk message is ") + JsonKindName(jsonMsg.kind()) +
                         ", not an object");
  }
  const std::optional<JsonValue> records = jsonMsg.Find("evrecords");
  if (!records) {
    const std::optional<JsonValue> id = jsonMsg.Find(kIdName);
    if (!id) {
      throw BulkShapeError(
          "Bulk message has neither an \"evrecords\" nor an \"orvexUniqueId\" member");
    }
    JsonWriter writer(body, SizeHint(jsonMsg));
    AppendRecord(writer, jsonMsg, *id);
    return 1;
  }
  switch (records->kind()) {
    case JsonKind::kArray:
      break;
    case JsonKind::kObject:
      if (records->ContainerEmpty()) return 0;
      throw BulkShapeError("Bulk message's \"evrecords\" is a non-empty object, not an array");
    case JsonKind::kString:
      if (records->StringEmpty()) return 0;
      throw BulkShapeError("Bulk message's \"evrecords\" is a non-empty string, not an array");
    default:
      throw BulkShapeError(std::string("Bulk message's \"evrecords\" is ") +
                           JsonKindName(records->kind()) + ", not an array");
  }
  const std::vector<JsonValue> elements = records->Elements();
  // Every element is checked before the first is written, so a refused message leaves
  // `body` as it was.
  std::vector<JsonValue> ids;
  ids.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const JsonValue& record = elements[i];
    if (!record.IsObject()) {
      throw BulkShapeError("Element " + std::to_string(i) + " of \"evrecords\" is " +
                           JsonKindName(record.kind()) + ", not an object");
    }
    const std::optional<JsonValue> id = record.Find(kIdName);
    if (!id) {
      throw BulkShapeError("Element " + std::to_string(i) +
                           " of \"evrecords\" has no \"orvexUniqueId\" member");
    }
    ids.push_back(*id);
  }
  if (elements.empty()) return 0;
  JsonWriter writer(body, SizeHint(jsonMsg));
  for (std::size_t i = 0; i < elements.size(); ++i) AppendRecord(writer, elements[i], ids[i]);
  return elements.size();
}

std::string JSONtoElasticBulk(const JsonValue& jsonMsg) {
  std::string body;
  if (AppendElasticBulk(jsonMsg, body) == 0) body = "\n";
  return body;
}

}  // namespace vantrel
