// Payload building: the two request forms, a JSON document or an Elastic bulk body.
#include "delivery/payload.h"

#include "delivery/elastic_bulk.h"
#include "delivery/json_writer.h"

namespace vantrel {

Payload BuildPayload(const JsonValue& value, bool bulk, const std::string& url) {
  Payload payload;
  if (bulk) {
    payload.postdata = JSONtoElasticBulk(value);
    payload.contentType = "application/x-ndjson";
    payload.FullURL = url + "/_bulk";
  } else {
    WriteJson(value, payload.postdata);
    payload.contentType = "application/json";
    payload.FullURL = url;
  }
  return payload;
}

}  // namespace vantrel
