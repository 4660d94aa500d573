// JSONtoElasticBulk: the shapes a bulk message may take and the body they give.
// The whole body goes through one JsonWriter, so it is built in a single buffer.
#include "delivery/elastic_bulk.h"

#include "delivery/json_writer.h"

namespace vantrel {

namespace {

constexpr const char* kIdName = "orvexUniqueId";

void WriteAction(JsonWriter& writer, const JsonValue& id) {
  writer.Raw("{\"index\": {\"_id\": ");
  writer.Write(id);
  writer.Raw("}}\n");
}

void AppendRecord(JsonWriter& writer, const JsonValue& record, const JsonValue& id) {
  WriteAction(writer, id);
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

BulkRecords::BulkRecords(const JsonValue& jsonMsg) : doc_(&jsonMsg.document()) {
  if (!jsonMsg.IsObject()) {
    throw BulkShapeError(std::string("Bulk message is ") + JsonKindName(jsonMsg.kind()) +
                         ", not an object");
  }
  const std::optional<JsonValue> records = jsonMsg.Find("evrecords");
  if (!records) {
    if (!jsonMsg.Find(kIdName)) {
      throw BulkShapeError(
          "Bulk message has neither an \"evrecords\" nor an \"orvexUniqueId\" member");
    }
    first_ = jsonMsg.index();
    end_ = doc_->SubtreeEnd(first_);
    count_ = 1;
    return;
  }
  switch (records->kind()) {
    case JsonKind::kArray:
      break;
    case JsonKind::kObject:
      if (records->ContainerEmpty()) return;
      throw BulkShapeError("Bulk message's \"evrecords\" is a non-empty object, not an array");
    case JsonKind::kString:
      if (records->StringEmpty()) return;
      throw BulkShapeError("Bulk message's \"evrecords\" is a non-empty string, not an array");
    default:
      throw BulkShapeError(std::string("Bulk message's \"evrecords\" is ") +
                           JsonKindName(records->kind()) + ", not an array");
  }
  // The elements of an array follow one another on the tape.
  first_ = records->index() + 1;
  end_ = doc_->SubtreeEnd(records->index()) - 1;
  for (std::uint32_t at = first_; at != end_; at = Following(at), ++count_) {
    const JsonValue record = Record(at);
    if (!record.IsObject()) {
      throw BulkShapeError("Element " + std::to_string(count_) + " of \"evrecords\" is " +
                           JsonKindName(record.kind()) + ", not an object");
    }
    if (!record.Find(kIdName)) {
      throw BulkShapeError("Element " + std::to_string(count_) +
                           " of \"evrecords\" has no \"orvexUniqueId\" member");
    }
  }
}

JsonValue BulkRecords::Id(std::uint32_t at) const { return *Record(at).Find(kIdName); }

std::size_t AppendElasticBulk(const JsonValue& jsonMsg, std::string& body) {
  const BulkRecords records(jsonMsg);
  if (records.count() == 0) return 0;
  JsonWriter writer(body, SizeHint(jsonMsg));
  for (std::uint32_t at = records.first(); at != records.end(); at = records.Following(at)) {
    AppendRecord(writer, records.Record(at), records.Id(at));
  }
  return records.count();
}

bool BulkPieces::Next(std::string& piece) {
  piece.clear();
  JsonWriter writer(piece, kBodyPieceBytes);
  while (writer.size() < kBodyPieceBytes) {
    if (!walk_) {
      if (at_ == records_.end()) break;
      WriteAction(writer, records_.Id(at_));
      walk_.emplace(records_.Record(at_));
    }
    if (!writer.Write(*walk_, kBodyPieceBytes)) break;
    writer.Raw("\n");
    walk_.reset();
    at_ = records_.Following(at_);
  }
  writer.Finish();
  return !piece.empty();
}

void BulkPieces::Rewind() {
  at_ = records_.first();
  walk_.reset();
}

std::string JSONtoElasticBulk(const JsonValue& jsonMsg) {
  std::string body;
  if (AppendElasticBulk(jsonMsg, body) == 0) body = "\n";
  return body;
}

}  // namespace vantrel
