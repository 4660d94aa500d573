// Elasticsearch's answers to a bulk request, as the end-to-end tests have the listener
// give them (after the examples and item failures of Elastic's Bulk API reference): items
// created or refused, whole answers, the error objects of the usual refusals, and the
// description of a post that such an answer fails.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel::test {

// One item of an answer: a document created, or refused with `status`, `type` and `reason`.
inline std::string Created(const std::string& id) {
  return R"({"index":{"_index":"events","_id":")" + id +
         R"(","_version":1,"result":"created","_shards":{"total":2,"successful":1,"failed":0},)"
         R"("_seq_no":0,"_primary_term":1,"status":201}})";
}
inline std::string Refused(const std::string& id, int status, const std::string& error) {
  return R"({"index":{"_index":"events","_id":")" + id + R"(","status":)" + std::to_string(status) +
         R"(,"error":)" + error + "}}";
}
inline std::string BulkAnswer(bool errors, const std::vector<std::string>& items) {
  std::string text =
      R"({"took":3,"errors":)" + std::string(errors ? "true" : "false") + R"(,"items":[)";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ",") + items[i];
  return text + "]}";
}

inline const std::string kMapping =
    R"({"type":"document_parsing_exception","reason":"[1:32] failed to parse field [n] of type )"
    R"([long] in document with id 'a1'. Preview of field's value: 'x'","caused_by":{"type":)"
    R"("illegal_argument_exception","reason":"For input string: \"x\""}})";
inline const std::string kMappingText =
    "document_parsing_exception: [1:32] failed to parse field [n] of type [long] in document "
    "with id 'a1'. Preview of field's value: 'x'";
inline const std::string kConflict =
    R"({"type":"version_conflict_engine_exception","reason":"[a1]: version conflict, current )"
    R"(version [2] is different than the one provided [1]","index_uuid":"aAsFqTI0Tc2W0LCWgPNrOA",)"
    R"("shard":"0","index":"events"})";
inline const std::string kRejected =
    R"({"type":"es_rejected_execution_exception","reason":"rejected execution of coordinating )"
    R"(operation [coordinating_and_primary_bytes=0, replica_bytes=0, all_bytes=0, )"
    R"(coordinating_operation_bytes=112, max_coordinating_and_primary_bytes=107374182]"})";
inline const std::string kUnavailable =
    R"({"type":"unavailable_shards_exception","reason":"[events][0] primary shard is not active )"
    R"(Timeout: [1m], request: [BulkShardRequest [[events][0]] containing [1] requests]"})";

// The description of a post failed by its items: `failed` of `items` refused, the first
// being item `item` (counted from 1) with `id`, `status` and the text of its error.
inline std::string FirstRefused(int failed, int items, int item, const std::string& id, int status,
                                const std::string& error) {
  return "The listener refused " + std::to_string(failed) + " of " + std::to_string(items) +
         " bulk items; the first is item " + std::to_string(item) + " (index _id \"" + id +
         "\"): " + std::to_string(status) + " " + error;
}

}  // namespace vantrel::test
