// BulkBatch: with -B, the records of every message delivered in the open unit of work,
// gathered into one Elastic bulk body that is posted once, just before the commit, so
// the commit follows the success of the request that holds all of them.
#pragma once

#include <cstdint>
#include <string>

#include "delivery/json_value.h"
#include "delivery/payload.h"

namespace vantrel {

class BulkBatch {
 public:
  // Appends the records of `message` as JSONtoElasticBulk writes them (a message without
  // records adds none). Throws BulkShapeError as it does, and the batch stays as it was.
  void Add(const JsonValue& message);

  std::int64_t messages() const { return messages_; }
  std::int64_t records() const { return records_; }
  // The size of the request body so far.
  std::int64_t bytes() const { return static_cast<std::int64_t>(body_.size()); }

  // The batch's bulk request to BulkURL(url), and an empty batch for the next unit of work.
  Payload Take(const std::string& url);

 private:
  std::string body_;
  std::int64_t messages_ = 0;
  std::int64_t records_ = 0;
};

// "5 messages with 7 records", "1 message with 1 record": a batch as log lines name it.
std::string DescribeBatch(std::int64_t messages, std::int64_t records);

}  // namespace vantrel
