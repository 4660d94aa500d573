// The reading of a 2xx answer to a bulk request. Elasticsearch answers 200 even when it
// refused documents: the body says "errors": true, and each refused item carries an
// "error" object and its own status. Such an answer is a failed post; this says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// A bulk answer that reports failed items.
struct BulkRefusal {
  long status = 0;          // the highest status of the failed items; 0 when none gives one
  std::string description;  // names the first failed item, its error's type and reason
};

// Reads `answer`, the kept start of a 2xx answer, of which `dropped` more bytes were read
// and not kept. A refusal when the answer is a JSON object whose "errors" is true, or
// which has no "errors" member but items with an "error" (an answer narrowed by
// filter_path); nothing when it is not JSON, not an object, or "errors" is false. An
// answer cut short (`dropped` above 0) cannot show its items: unless its members before
// "items" show "errors": false it is a refusal, so that no refused document is taken for
// indexed. Bytes above 127 (UTF-8 inside strings) are read as '?'.
std::optional<BulkRefusal> ReadBulkAnswer(std::string_view answer, std::uint64_t dropped);

}  // namespace vantrel
