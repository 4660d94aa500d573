// JSONtoElasticBulk: turns a decoded message into an Elastic bulk body, an index
// action line naming the record's "orvexUniqueId" before each record, one record per
// element of "evrecords" or the whole message as the one record.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "delivery/json_value.h"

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

}  // namespace vantrel
