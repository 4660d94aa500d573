// BulkBatch: the records of a unit of work's messages in one bulk body.
#include "delivery/bulk_batch.h"

#include <utility>

#include "delivery/elastic_bulk.h"

namespace vantrel {

void BulkBatch::Add(const JsonValue& message) {
  // If AppendElasticBulk throws, this line and the next never run, so neither count moves; a
  // message with an empty "evrecords" still counts as a message, with 0 records.
  records_ += static_cast<std::int64_t>(AppendElasticBulk(message, body_));
  ++messages_;
}

Payload BulkBatch::Take(const std::string& url) {
  Payload payload;
  payload.contentType = "application/x-ndjson";
  payload.postdata = std::move(body_);
  payload.FullURL = BulkURL(url);
  payload.bulk = true;
  payload.subject = "batch of " + DescribeBatch(messages_, records_);
  // A moved-from string is left valid but unspecified, so clearing is what guarantees the next
  // unit of work starts with an empty body.
  body_.clear();
  messages_ = 0;
  records_ = 0;
  return payload;
}

std::string DescribeBatch(std::int64_t messages, std::int64_t records) {
  // For example, (1, 2) gives "1 message with 2 records".
  return std::to_string(messages) + (messages == 1 ? " message" : " messages") + " with " +
         std::to_string(records) + (records == 1 ? " record" : " records");
}

}  // namespace vantrel
