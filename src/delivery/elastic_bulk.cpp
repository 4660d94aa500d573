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

}  // namespace

std::string JSONtoElasticBulk(const JsonValue& jsonMsg) {
  if (!jsonMsg.IsObject()) {
    throw BulkShapeError(std::string("Bulk message is ") + JsonKindName(jsonMsg.kind()) +
                         ", not an object");
  }
  std::string body;
  const std::size_t in = jsonMsg.index() == 0 ? jsonMsg.document().text().size() : 0;
  JsonWriter writer(body, in + in / 4);
  const std::optional<JsonValue> records = jsonMsg.Find("evrecords");
  if (!records) {
    const std::optional<JsonValue> id = jsonMsg.Find(kIdName);
    if (!id) {
      throw BulkShapeError(
          "Bulk message has neither an \"evrecords\" nor an \"orvexUniqueId\" member");
    }
    AppendRecord(writer, jsonMsg, *id);
    writer.Finish();
    return body;
  }
  switch (records->kind()) {
    case JsonKind::kArray:
      break;
    case JsonKind::kObject:
      if (records->ContainerEmpty()) break;
      throw BulkShapeError("Bulk message's \"evrecords\" is a non-empty object, not an array");
    case JsonKind::kString:
      if (records->StringEmpty()) break;
      throw BulkShapeError("Bulk message's \"evrecords\" is a non-empty string, not an array");
    default:
      throw BulkShapeError(std::string("Bulk message's \"evrecords\" is ") +
                           JsonKindName(records->kind()) + ", not an array");
  }
  const std::vector<JsonValue> elements =
      records->IsArray() ? records->Elements() : std::vector<JsonValue>();
  if (elements.empty()) {
    writer.Raw("\n");
    writer.Finish();
    return body;
  }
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
    AppendRecord(writer, record, *id);
  }
  writer.Finish();
  return body;
}

}  // namespace vantrel
