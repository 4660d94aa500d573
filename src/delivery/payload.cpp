// Payload building: the two request forms, a JSON document or an Elastic bulk body.
#include "delivery/payload.h"

#include "delivery/elastic_bulk.h"
#include "delivery/json_writer.h"

namespace vantrel {

namespace {

// Whether the body of `value` is to come in pieces: only for a whole large document,
// where holding the body beside its message and its tape would add about its size again.
bool Piecewise(const JsonValue& value) {
  return value.index() == 0 && value.document().text().size() >= kPiecewiseMessageBytes;
}

}  // namespace

Payload BuildPayload(const JsonValue& value, bool bulk, const std::string& url) {
  Payload payload;
  payload.bulk = bulk;
  if (bulk) {
    payload.contentType = "application/x-ndjson";
    payload.FullURL = BulkURL(url);
    if (Piecewise(value)) {
      const BulkRecords records(value);
      if (records.count() > 0) payload.pieces = std::make_shared<BulkPieces>(records);
    }
    if (!payload.pieces) payload.postdata = JSONtoElasticBulk(value);
  } else {
    payload.contentType = "application/json";
    payload.FullURL = url;
    if (Piecewise(value)) {
      payload.pieces = std::make_shared<JsonPieces>(value);
    } else {
      WriteJson(value, payload.postdata);
    }
  }
  if (payload.pieces) payload.length = BodyLength(*payload.pieces);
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
