// Payload building: from a decoded message and the options `bulk` and `url`, what the
// HTTP post sends: the content type, the body and the target URL.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "delivery/body_pieces.h"
#include "delivery/json_value.h"

namespace vantrel {

struct Payload {
  std::string contentType;  // the value of the one header the post sets, "Content-type"
  std::string postdata;     // ASCII text
  std::string FullURL;
  bool bulk = false;                // an Elastic bulk body, whose answer is judged by its items
  std::string subject = "message";  // what the "Posting" line says is posted
  // When set, the body instead of `postdata`, of `length` bytes; it refers to the
  // decoded message, which must outlive the post.
  std::shared_ptr<BodyPieces> pieces{};
  std::size_t length = 0;
};

// Without `bulk`: "application/json", the value written out (no final line feed), and
// `url` as it is. With `bulk`: "application/x-ndjson", JSONtoElasticBulk of the value,
// and BulkURL(url). The body of a document of kPiecewiseMessageBytes or more comes in
// pieces, the same text. Throws what JSONtoElasticBulk throws.
Payload BuildPayload(const JsonValue& value, bool bulk, const std::string& url);

// The bulk endpoint of `url`: "/_bulk" at the end of its path, before a "?query" or a
// "#fragment" (http://es:9200/events?pipeline=p gives http://es:9200/events/_bulk?pipeline=p).
// A URL with neither gets "/_bulk" appended as it is, after a final slash too.
std::string BulkURL(const std::string& url);

}  // namespace vantrel
