// The reading of a bulk answer, case by case: which 2xx answers are failed posts, the
// status they fail with, how the first refused item is named, and answers cut short at
// the kept 16 MiB. The answers through a real post and run are in the end-to-end tests.
#include "delivery/bulk_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

constexpr long kSuccess = -1;  // no refusal

struct Case {
  const char* name;
  std::string answer;
  long status;              // of the refusal, or kSuccess
  std::string description;  // of the refusal
  std::uint64_t dropped = 0;
};

TEST(BulkAnswerTest, WhichAnswersAreRefusals) {
  const std::string ok =
      R"({"index":{"_index":"events","_id":"a1","_version":1,"result":"created","status":201}})";
  const std::string refusedA2 =
      R"({"index":{"_index":"events","_id":"a2","status":400,"error":{"type":"mapper_parsing_exception",)"
      R"("reason":"failed to parse field [n] of type [long]"}}})";
  const Case cases[] = {
      {"not JSON", "ok", kSuccess, ""},
      {"empty", "", kSuccess, ""},
      {"JSON that is not an object", R"([{"errors": true}])", kSuccess, ""},
      {"an object without errors or items", R"({"acknowledged":true})", kSuccess, ""},
      {"errors false", R"({"took":3,"errors":false,"items":[)" + ok + "]}", kSuccess, ""},
      {"errors false wins over an item with an error",
       R"({"errors":false,"items":[)" + refusedA2 + "]}", kSuccess, ""},
      {"errors that is not a boolean", R"({"errors":"yes","items":[)" + refusedA2 + "]}", kSuccess,
       ""},
      {"a delete of a missing document is no failure",
       R"({"errors":false,"items":[{"delete":{"_id":"2","result":"not_found","status":404}}]})",
       kSuccess, ""},
      {"errors true", R"({"took":3,"errors":true,"items":[)" + ok + "," + refusedA2 + "]}", 400,
       "The listener refused 1 of 2 bulk items; the first is item 2 (index _id \"a2\"): 400 "
       "mapper_parsing_exception: failed to parse field [n] of type [long]"},
      {"no errors member, as filter_path=items.*.error leaves it",
       R"({"items":[{"update":{"error":{"type":"document_missing_exception","reason":"[5]: document missing"}}}]})",
       0,
       "The listener refused 1 of 1 bulk items; the first is item 1 (update): "
       "document_missing_exception: [5]: document missing"},
      {"the highest status of the failed items",
       R"({"errors":true,"items":[{"index":{"_id":1,"status":409,"error":{"type":"v"}}},)"
       R"({"index":{"_id":2,"status":503,"error":{"type":"u"}}},)"
       R"({"index":{"_id":3,"status":429,"error":{"type":"r"}}}]})",
       503, "The listener refused 3 of 3 bulk items; the first is item 1 (index _id 1): 409 v"},
      {"an error that is a string, as older clusters give",
       R"({"errors":true,"items":[{"index":{"_id":"x","status":400,"error":"MapperParsingException[failed]"}}]})",
       400,
       "The listener refused 1 of 1 bulk items; the first is item 1 (index _id \"x\"): 400 "
       "MapperParsingException[failed]"},
      {"errors true without a failed item", R"({"errors":true,"items":[)" + ok + "]}", 0,
       "The bulk answer says \"errors\": true but names no failed item"},
      {"errors true without items", R"({"errors":true})", 0,
       "The bulk answer says \"errors\": true but names no failed item"},
      {"UTF-8 in a reason is read as '?', escapes are decoded",
       "{\"errors\":true,\"items\":[{\"index\":{\"status\":400,\"error\":{\"type\":\"t\","
       "\"reason\":\"caf\xC3\xA9 \\u00e9\"}}}]}",
       400,
       "The listener refused 1 of 1 bulk items; the first is item 1 (index): 400 t: caf?? "
       "\xC3\xA9"},
      // Cut short at the kept bytes: the members before "items" decide.
      {"cut short, errors false before the items",
       R"({"took":30,"errors":false,"items":[{"index":{"_id":"a1","status":201}},{"ind)", kSuccess,
       "", 100},
      {"cut short, errors true before the items",
       R"({"took":30,"errors":true,"items":[{"index":{"_id":"a1","st)", 0,
       "The bulk answer is longer than the 58 bytes kept of it (100 more bytes), and the "
       "members before its items do not show \"errors\": false, so its items cannot be checked",
       100},
      {"cut short before errors", R"({"took":30,"ite)", 0,
       "The bulk answer is longer than the 15 bytes kept of it (7 more bytes), and the members "
       "before its items do not show \"errors\": false, so its items cannot be checked",
       7},
      {"cut short, not an object", "<html>" + std::string(50, 'x'), kSuccess, "", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<BulkRefusal> refusal = ReadBulkAnswer(c.answer, c.dropped);
    if (c.status == kSuccess) {
      EXPECT_FALSE(refusal) << refusal->description;
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->status, c.status);
    EXPECT_EQ(refusal->description, c.description);
  }
}

}  // namespace
}  // namespace vantrel
