// Payload building: from a decoded message and the options `bulk` and `url`, what the
// HTTP post sends: the headers, the body and the target URL.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "delivery/json_value.h"

namespace vantrel {

struct Payload {
  // Name and value; the single header "Content-type".
  std::vector<std::pair<std::string, std::string>> headers;
  std::string postdata;  // ASCII text
  std::string FullURL;
};

// Without `bulk`: "application/json", the value written out (no final line feed), and
// `url` as it is. With `bulk`: "application/x-ndjson", JSONtoElasticBulk of the value,
// and `url` followed directly by "/_bulk". Throws what JSONtoElasticBulk throws.
Payload BuildPayload(const JsonValue& value, bool bulk, const std::string& url);

}  // namespace vantrel
