// Payload building: the two request forms, a JSON document or an Elastic bulk body.
#include "delivery/payload.h"

#include "delivery/elastic_bulk.h"
#include "delivery/json_writer.h"

namespace vantrel {

Payload BuildPayload(const JsonValue& value, bool bulk, const std::string& url) {
  Payload payload;
  payload.bulk = bulk;
  if (bulk) {
    payload.postdata = JSONtoElasticBulk(value);
    payload.contentType = "application/x-ndjson";
    payload.FullURL = BulkURL(url);
  } else {
    WriteJson(value, payload.postdata);
    payload.contentType = "application/json";
    payload.FullURL = url;
  }
  return payload;
}

std::string BulkURL(const std::string& url) {
  // The path ends at the first '?' or '#' after the authority, which runs from "://" to
  // the first '/', '?' or '#' (a user name or password holds none of them unencoded).
  const std::size_t scheme = url.find("://");
  const std::size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
  std::size_t pathEnd = url.find_first_of("/?#", authority);
  if (pathEnd != std::string::npos) pathEnd = url.find_first_of("?#", pathEnd);
  if (pathEnd == std::string::npos) return url + "/_bulk";
  return url.substr(0, pathEnd) + "/_bulk" + url.substr(pathEnd);
}

}  // namespace vantrel
