// JSONtoElasticBulk: turns a decoded message into an Elastic bulk body, an index
// action line naming the record's "orvexUniqueId" before each record, one record per
// element of "evrecords" or the whole message as the one record; whole, or in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "delivery/body_pieces.h"
#include "delivery/json_value.h"
#include "delivery/json_writer.h"

namespace vantrel {

// A message whose shape has no bulk form; the text names what is wrong.
class BulkShapeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bulk body: for each record the line {"index": {"_id": <its "orvexUniqueId">}} and
// the line of the record, each ending in a line feed. An "evrecords" that is an empty
// array, object or string gives no records: the body is one line feed.
// Throws BulkShapeError when `jsonMsg` is not an object; when it has no "evrecords"
// and no "orvexUniqueId"; when "evrecords" is a number, boolean, null, or a non-empty
// string or object; when an element of "evrecords" is not an object or has no
// "orvexUniqueId".
std::string JSONtoElasticBulk(const JsonValue& jsonMsg);

// Appends the lines of `jsonMsg`'s records to `body` and returns how many records there
// were; an "evrecords" without records appends nothing. Throws as JSONtoElasticBulk does,
// and then leaves `body` as it was.
std::size_t AppendElasticBulk(const JsonValue& jsonMsg, std::string& body);

// The records of a bulk message, checked whole as JSONtoElasticBulk checks them (it
// throws what that throws) and then taken one by one, each at its place on the tape:
// from first() to end(), by Following().
class BulkRecords {
 public:
  explicit BulkRecords(const JsonValue& jsonMsg);
  std::size_t count() const { return count_; }
  std::uint32_t first() const { return first_; }
  std::uint32_t end() const { return end_; }
  std::uint32_t Following(std::uint32_t at) const { return doc_->SubtreeEnd(at); }
  JsonValue Record(std::uint32_t at) const { return JsonValue(doc_, at); }
  // The record's "orvexUniqueId".
  JsonValue Id(std::uint32_t at) const;

 private:
  const JsonDocument* doc_;
  std::uint32_t first_ = 0;
  std::uint32_t end_ = 0;
  std::size_t count_ = 0;
};

// The bulk body of a message with at least one record, as AppendElasticBulk writes it, in
// pieces. The message's document must outlive it.
class BulkPieces : public BodyPieces {
 public:
  explicit BulkPieces(BulkRecords records) : records_(records), at_(records.first()) {}
  bool Next(std::string& piece) override;
  void Rewind() override;

 private:
  BulkRecords records_;
  std::uint32_t at_;              // the record being written, or the next one
  std::optional<JsonWalk> walk_;  // through the record at `at_`, once its action line is out
};

}  // namespace vantrel
