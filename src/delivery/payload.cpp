// Payload building: the two request forms, a JSON document or an Elastic bulk body.
#include "delivery/payload.h"

#include "delivery/elastic_bulk.h"
#include "delivery/json_writer.h"

namespace vantrel {

Payload BuildPayload(const JsonValue& value, bool bulk, const std::string& url) {
  Payload payload;
  if (bulk) {
    payload.postdata = JSONtoElasticBulk(value);
    payload.headers.emplace_back("Content-type", "application/x-ndjson");
    payload.FullURL = url + "/_bulk";
  } else {
    WriteJson(value, payload.postdata);
    payload.headers.emplace_back("Content-type", "application/json");
    payload.FullURL = url;
  }
  return payload;
}

}  // namespace vantrel
