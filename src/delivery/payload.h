// Payload building: from a decoded message and the options `bulk` and `url`, what the
// HTTP post sends: the content type, the body and the target URL.
#pragma once

#include <string>

#include "delivery/json_value.h"

namespace vantrel {

struct Payload {
  std::string contentType;  // the value of the one header the post sets, "Content-type"
  std::string postdata;     // ASCII text
  std::string FullURL;
};

// Without `bulk`: "application/json", the value written out (no final line feed), and
// `url` as it is. With `bulk`: "application/x-ndjson", JSONtoElasticBulk of the value,
// and `url` followed directly by "/_bulk". Throws what JSONtoElasticBulk throws.
Payload BuildPayload(const JsonValue& value, bool bulk, const std::string& url);

}  // namespace vantrel
