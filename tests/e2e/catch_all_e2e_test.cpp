// End-to-end runs of the errors that reach the get loop's catch-all: a body that is not
// ASCII text, a bulk message of the wrong shape, a document nested too deeply. Each ends
// the run with its description alone, as the ERROR line and as the exit message; the
// message is backed out with its batch, never posted and never moved, also when the
// input queue has a backout queue. Also: what -p shows with and without -v.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_lines.h"

namespace vantrel::test {
namespace {

// Posted as {"n": 1}, with a space after the colon, as the Received lines show, so the body is
// re-serialized before posting.
const std::string kBody = R"({"n":1})";
// BOTHRESH 3 keeps a message backed out at count 1 off the backout queue. BackoutQueueHolds(0)
// therefore shows that the catch-all does not route it.
const std::string kBackoutQueue = "ALTER QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(3)";

TEST(CatchAllE2E, ABodyThatIsNotAsciiIsBackedOutNeverMoved) {
  // café in UTF-8. The 12 bytes {"name":"caf come before 0xC3, the first byte that is not ASCII,
  // which gives offset 12; only that byte is named.
  const std::string body = "{\"name\":\"caf\xC3\xA9\"}";
  const std::string fault = "Message is not ASCII text: byte 0xC3 at offset 12";
  struct Row {
    const char* name;
    bool bulk;
    bool backoutQueue;
  };
  // Each pairing of JSON or bulk mode with a backout queue or without one; all four expect the
  // same outcome.
  const Row rows[] = {{"JSON, no backout queue", false, false},
                      {"JSON, backout queue", false, true},
                      {"bulk, no backout queue", true, false},
                      {"bulk, backout queue", true, true}};
  for (const Row& row : rows) {
    Scenario s(row.name);
    // Leaves(2, {1, 1}): the valid message posted before this one is backed out with it, and both
    // are at count 1.
    s.Messages({kBody, body}).Ends(1, fault).Leaves(2, {1, 1});
    std::vector<std::string> flags;
    // The bulk case swaps in other messages. The numeric id stays a number, "_id": 1 without
    // quotes, in the action line.
    if (row.bulk) {
      // The valid message before it needs an orvexUniqueId to be posted in bulk form.
      s.Messages({R"({"orvexUniqueId":1})", body});
      flags.push_back("-b");
      // With the bare {base} URL the bulk endpoint is {base}/_bulk.
      s.Url("{base}");
    }
    if (row.backoutQueue) s.Mqsc({"DEFINE QLOCAL(IN.BO)", kBackoutQueue}).BackoutQueueHolds(0);
    s.Run(Args(flags));
    // Read after any swap, so the Got line matches the first message actually put.
    const std::string first = s.bodies.front();
    s.Log(Lines({Start(0, row.backoutQueue ? "IN.BO" : "", row.backoutQueue ? 3 : 0),
                 {Got(first.size()), "Message is valid JSON",
                  row.bulk ? "Posting application/x-ndjson message to '{base}/_bulk'"
                           : "Posting application/json message to '{base}/'",
                  "Response: ''", Got(body.size()), fault},
                 TidyUpLines()}));
    // The valid message is still recorded as posted, although its unit of work is backed out.
    s.Received({row.bulk ? ExpectedPost{"/_bulk", "application/x-ndjson",
                                        "{\"index\": {\"_id\": 1}}\n{\"orvexUniqueId\": 1}\n"}
                         : ExpectedPost{"/", "application/json", R"({"n": 1})"}});
    RunScenario(s);
  }
}

// Each wrong shape passes the JSON check and fails only in the bulk form, so its fault follows the
// "Message is valid JSON" line. Element indexes count from 0.
TEST(CatchAllE2E, BulkShapeErrorsFollowTheValidJsonLine) {
  struct Row {
    std::string body;
    std::string fault;
  };
  const std::vector<Row> rows = {
      {R"([{"orvexUniqueId":"a"}])", "Bulk message is an array, not an object"},
      {R"("abc")", "Bulk message is a string, not an object"},
      {R"({"n":1})", R"(Bulk message has neither an "evrecords" nor an "orvexUniqueId" member)"},
      {R"({"evrecords":5})", R"(Bulk message's "evrecords" is a number, not an array)"},
      {R"({"evrecords":null})", R"(Bulk message's "evrecords" is null, not an array)"},
      {R"({"evrecords":{"a":1}})",
       R"(Bulk message's "evrecords" is a non-empty object, not an array)"},
      {R"({"evrecords":"ab"})",
       R"(Bulk message's "evrecords" is a non-empty string, not an array)"},
      {R"({"evrecords":[{"orvexUniqueId":"a"},7]})",
       R"(Element 1 of "evrecords" is a number, not an object)"},
      {R"({"evrecords":[{"x":1}]})", R"(Element 0 of "evrecords" has no "orvexUniqueId" member)"},
  };
  // Each is not moved despite the backout queue, and nothing is posted.
  for (const Row& row : rows) {
    RunScenario(Scenario(row.body)
                    .Mqsc({"DEFINE QLOCAL(IN.BO)", kBackoutQueue})
                    .Messages({row.body})
                    .Run(Args({"-b"}))
                    .Ends(1, row.fault)
                    .Log(Lines({Start(0, "IN.BO", 3),
                                {Got(row.body.size()), "Message is valid JSON", row.fault},
                                TidyUpLines()}))
                    .Leaves(1, {1})
                    .BackoutQueueHolds(0)
                    .Received({}));
  }
  // With -p the decoded value is shown before the catch-all line.
  RunScenario(Scenario("-b -p with a bare string")
                  .Messages({R"("abc")"})
                  .Run(Args({"-b", "-p"}))
                  .Ends(1, "Bulk message is a string, not an object")
                  .Log(Lines({Start(),
                              {Got(5), "Message is valid JSON", R"(Message: '"abc"')",
                               "Bulk message is a string, not an object"},
                              TidyUpLines()}))
                  .Leaves(1, {1})
                  .Received({}));
}

// 10001 opening brackets: the one at char 10000 is the first past the 10000-level limit. The
// catch-all reports it rather than the invalid-JSON path, so it is backed out, not moved, and no
// "Message is valid JSON" line comes before the fault.
TEST(CatchAllE2E, ADocumentNestedTooDeeplyIsNotInvalidJson) {
  const std::string deep = std::string(10001, '[') + std::string(10001, ']');
  const std::string fault =
      "JSON message nests arrays and objects deeper than 10000 levels (at char 10000)";
  RunScenario(Scenario("10001 levels")
                  .Mqsc({"DEFINE QLOCAL(IN.BO)", kBackoutQueue})
                  .Messages({deep})
                  .Run(Args())
                  .Ends(1, fault)
                  .Log(Lines({Start(0, "IN.BO", 3), {Got(deep.size()), fault}, TidyUpLines()}))
                  .Leaves(1, {1})
                  .BackoutQueueHolds(0)
                  .Received({}));
}

// With -p alone and Quiet, the invalid body is logged with its decode error and moved, while the
// valid message is posted without being shown. With -v the decoded value {"n": 1} appears too.
TEST(CatchAllE2E, PrintmsgShowsInvalidBodiesEvenWithoutVerbose) {
  const std::string invalid = R"({"n":})";
  const std::string decodeError = "JSON Decode Error: Expecting value: line 1 column 6 (char 5)";
  const std::vector<Scenario> scenarios = {
      Scenario("-p without -v: the invalid body appears, the valid value does not")
          .Quiet()
          .Mqsc({"DEFINE QLOCAL(IN.BO)", kBackoutQueue})
          .Messages({kBody, invalid})
          .Run(Args({"-p"}))
          .Log({"Invalid JSON message from queue 'IN'.", "Message: '" + invalid + "'", decodeError})
          .Leaves(0)
          .BackoutQueueHolds(1)
          .Received({{"/", "application/json", R"({"n": 1})"}}),
      Scenario("-p with -v: both appear")
          .Mqsc({"DEFINE QLOCAL(IN.BO)", kBackoutQueue})
          .Messages({kBody, invalid})
          .Run(Args({"-p"}))
          .Log(Lines({Start(0, "IN.BO", 3),
                      {Got(kBody.size()), "Message is valid JSON", R"(Message: '{"n": 1}')",
                       "Posting application/json message to '{base}/'", "Response: ''",
                       Got(invalid.size()), "Invalid JSON message from queue 'IN'.",
                       "Message: '" + invalid + "'", decodeError,
                       "Invalid message put to backout queue 'IN.BO'",
                       Commit(2, kBody.size() + invalid.size()), kNoMore},
                      TidyUpLines()}))
          .Leaves(0)
          .BackoutQueueHolds(1),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

}  // namespace
}  // namespace vantrel::test
