// End-to-end runs of the bulk item rule: Elasticsearch's bulk answers (written after the
// examples and item failures of Elastic's Bulk API reference) through the listener, with
// what each run leaves on the input and backout queues; a document that the cluster keeps
// refusing, moved as poison once its backout count passes BOTHRESH while the others are
// committed; and the bulk endpoint of a URL with a query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_lines.h"
#include "e2e/elastic_answers.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

// Its orvexUniqueId, a1, becomes the _id of the index action line under -b.
const std::string kEvent = R"({"orvexUniqueId": "a1", "n": 2})";
// One message with three records. Under -b each record becomes an item of the same bulk request,
// as the three-item answers below show.
const std::string kRecords =
    R"({"evrecords": [{"orvexUniqueId": "r1"}, {"orvexUniqueId": "r2"}, {"orvexUniqueId": "r3"}]})";
// -b appends /_bulk to the path of the URL given as {base}/events.
const std::string kPosting = "Posting application/x-ndjson message to '{base}/events/_bulk'";

// The lines of a bulk post of `body` refused by `answer`, shown with `status`, failing with
// `description`.
std::vector<std::string> RefusedPost(const std::string& body, const std::string& answer,
                                     const std::string& status, const std::string& description) {
  // The Status line shows the reason phrase of a refused item, not the 200 OK of the HTTP answer.
  // With a 400 and a 429 item, as in the mixed scenario, it is Too Many Requests.
  return {Got(body.size()),
          "Message is valid JSON",
          kPosting,
          "Status: " + status + " Response: '" + answer + "'",
          "Posting to '{base}/events/_bulk' failed.",
          description};
}

TEST(BulkAnswerE2E, ElasticsearchAnswers) {
  // The first argument of BulkAnswer is the answer's errors flag, set here whenever an item is
  // refused.
  const std::string allOk = BulkAnswer(false, {Created("a1")});
  const std::string mapping = BulkAnswer(true, {Refused("a1", 400, kMapping)});
  const std::string conflict = BulkAnswer(true, {Refused("a1", 409, kConflict)});
  const std::string rejected = BulkAnswer(true, {Refused("a1", 429, kRejected)});
  const std::string unavailable = BulkAnswer(true, {Refused("a1", 503, kUnavailable)});
  // r1 created and r2, r3 refused: one created item does not save the request.
  const std::string mixed = BulkAnswer(
      true, {Created("r1"), Refused("r2", 400, kMapping), Refused("r3", 429, kRejected)});
  const std::string threeOk = BulkAnswer(false, {Created("r1"), Created("r2"), Created("r3")});
  // BOTHRESH 3 keeps a message backed out once, at count 1, on IN, so each refused scenario
  // expects BackoutQueueHolds(0).
  const std::vector<std::string> bo = {"DEFINE QLOCAL(IN.BO)",
                                       "ALTER QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(3)"};
  // Each single-item refusal comes inside a 200 OK answer, yet it ends the run with HTTP Failure
  // and exit 1, and the message stays on IN at backout count 1.
  auto refused = [&](const std::string& name, const std::string& answer, const std::string& status,
                     const std::string& description) {
    return Scenario(name)
        .Mqsc(bo)
        .Messages({kEvent})
        .Run(Args({"-b"}))
        .Url("{base}/events")
        .Answers({Answer(200, "OK", answer)})
        .Ends(1, "HTTP Failure")
        .Log(Lines({Start(0, "IN.BO", 3), RefusedPost(kEvent, answer, status, description),
                    TidyUpLines()}))
        .Leaves(1, {1})
        .BackoutQueueHolds(0);
  };
  // In the mixed scenario all three items of the first message are created, yet Leaves(2, {1, 1})
  // holds. That message was posted but not yet committed, so the failed request of the second
  // message backs both out. An answer that is not JSON, and an answer with errors when -b is not
  // given, both end in a commit.
  const std::vector<Scenario> scenarios = {
      Scenario("every item created: committed")
          .Mqsc(bo)
          .Messages({kEvent})
          .Run(Args({"-b"}))
          .Url("{base}/events")
          .Answers({Answer(200, "OK", allOk)})
          .Log(Lines({Start(0, "IN.BO", 3),
                      {Got(kEvent.size()), "Message is valid JSON", kPosting,
                       "Response: '" + allOk + "'", Commit(1, kEvent.size()), kNoMore},
                      TidyUpLines()}))
          .Leaves(0)
          .BackoutQueueHolds(0),
      refused("400 document_parsing_exception", mapping, "Bad Request",
              FirstRefused(1, 1, 1, "a1", 400, kMappingText)),
      refused("409 version_conflict_engine_exception", conflict, "Conflict",
              FirstRefused(1, 1, 1, "a1", 409,
                           "version_conflict_engine_exception: [a1]: version conflict, current "
                           "version [2] is different than the one provided [1]")),
      refused("429 es_rejected_execution_exception", rejected, "Too Many Requests",
              FirstRefused(1, 1, 1, "a1", 429,
                           "es_rejected_execution_exception: rejected execution of coordinating "
                           "operation [coordinating_and_primary_bytes=0, replica_bytes=0, "
                           "all_bytes=0, coordinating_operation_bytes=112, "
                           "max_coordinating_and_primary_bytes=107374182]")),
      refused("503 unavailable_shards_exception", unavailable, "Service Unavailable",
              FirstRefused(1, 1, 1, "a1", 503,
                           "unavailable_shards_exception: [events][0] primary shard is not active "
                           "Timeout: [1m], request: [BulkShardRequest [[events][0]] containing "
                           "[1] requests]")),
      // The records of one message are items of one request: one refused item fails them
      // all, and the batch goes back, the message posted before it included.
      Scenario("mixed items of one message's records, after a message that was indexed")
          .Mqsc(bo)
          .Messages({kRecords, kRecords})
          .Run(Args({"-b"}))
          .Url("{base}/events")
          .Answers({Answer(200, "OK", threeOk), Answer(200, "OK", mixed)})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(0, "IN.BO", 3),
                      {Got(kRecords.size()), "Message is valid JSON", kPosting,
                       "Response: '" + threeOk + "'"},
                      RefusedPost(kRecords, mixed, "Too Many Requests",
                                  FirstRefused(2, 3, 2, "r2", 400, kMappingText)),
                      TidyUpLines()}))
          .Leaves(2, {1, 1})
          .BackoutQueueHolds(0),
      Scenario("an answer that is not JSON is a success")
          .Mqsc(bo)
          .Messages({kEvent})
          .Run(Args({"-b"}))
          .Url("{base}/events")
          .Answers({Answer(200, "OK", "accepted")})
          .Log(Lines({Start(0, "IN.BO", 3),
                      {Got(kEvent.size()), "Message is valid JSON", kPosting,
                       "Response: 'accepted'", Commit(1, kEvent.size()), kNoMore},
                      TidyUpLines()}))
          .Leaves(0),
      Scenario("without -b an answer with errors is a success as before")
          .Mqsc(bo)
          .Messages({kEvent})
          .Run(Args())
          .Answers({Answer(200, "OK", mapping)})
          .Log(Lines({Start(0, "IN.BO", 3),
                      {Got(kEvent.size()), "Message is valid JSON",
                       "Posting application/json message to '{base}/'",
                       "Response: '" + mapping + "'", Commit(1, kEvent.size()), kNoMore},
                      TidyUpLines()}))
          .Leaves(0),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

// Messages a, b and c, committed one by one (-c 1), against a cluster that refuses b's
// document every time: b ends three runs (its backout count 1, 2, then 3), a is indexed
// and committed in the first, and in the fourth b is moved as poison and c is indexed.
TEST(BulkAnswerE2E, ARefusedDocumentReachesTheBackoutQueueAfterBothresh) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  // With BOTHRESH 2, b is moved only when it is read at count 3, after three failed runs.
  home.Mqsc("QM1", "DEFINE QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(2)");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN.BO)");
  const std::vector<std::string> bodies = {R"({"orvexUniqueId":"a"})", R"({"orvexUniqueId":"b"})",
                                           R"({"orvexUniqueId":"c"})"};
  // a, b and c are put in this order in one call and read in that order.
  home.Put("QM1", "IN", bodies);
  HttpListener listener;
  // The handler refuses every request whose body holds b's _id and creates the single item of
  // every other request.
  listener.SetHandler([](const HttpRequest& request) {
    // The pattern has a space after the colon, as the index action line is written.
    const bool isB = request.body.find(R"("_id": "b")") != std::string::npos;
    return Answer(200, "OK",
                  isB ? BulkAnswer(true, {Refused("b", 400, kMapping)})
                      : BulkAnswer(false, {Created(request.body.substr(19, 1))}));
  });
  // -c 1 commits each message on its own, so a stays committed when b fails.
  const std::vector<std::string> args = Args({"-b", "-c", "1", "-u", listener.Url("/events")});
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ProcessResult result = RunVantrel(home, args);
    ASSERT_TRUE(result.exited) << result.Describe();
    EXPECT_EQ(result.exit_status, 1) << result.Describe();
    // The last log line of the run is the exit message.
    EXPECT_EQ(LogLines(result.err).back(), "HTTP Failure");
    const std::vector<BrowsedMessage> left = home.Browse("QM1", "IN");
    // a is gone after the first run; b and c remain, in order.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].body, bodies[1]);
    EXPECT_EQ(left[0].backout_count, run);
    EXPECT_EQ(left[1].body, bodies[2]);
    // c is never read in these runs: each run ends at b first.
    EXPECT_EQ(left[1].backout_count, 0);
    EXPECT_EQ(home.Depth("QM1", "IN.BO"), 0);
  }
  // b is read at count 3, above 2, and moved without a post. c is then posted and committed.
  ProcessResult fourth = RunVantrel(home, args);
  ASSERT_TRUE(fourth.exited) << fourth.Describe();
  EXPECT_EQ(fourth.exit_status, 0) << fourth.Describe();
  EXPECT_EQ(home.Depth("QM1", "IN"), 0);
  const std::vector<BrowsedMessage> moved = home.Browse("QM1", "IN.BO");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].body, bodies[1]);
  // a once, b in each of the three failed runs, c once.
  std::vector<std::string> ids;
  // substr(19, 1) takes the one-letter _id of each request.
  for (const HttpRequest& request : listener.Requests()) ids.push_back(request.body.substr(19, 1));
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "b", "b", "c"}));
}

// -b inserts /_bulk at the end of the path, ahead of any query or fragment. The fragment shows in
// the log but is not part of the request sent.
TEST(BulkAnswerE2E, TheBulkEndpointGoesBeforeTheQuery) {
  // The bulk form of kEvent: an index action whose _id is its orvexUniqueId, then the document,
  // each line ending in a newline.
  const std::string posted = "{\"index\": {\"_id\": \"a1\"}}\n" + kEvent + "\n";
  // Without -b the URL is posted to unchanged as application/json, even when it already names _doc
  // and has a query.
  const std::vector<Scenario> scenarios = {
      Scenario("a query: /_bulk at the end of the path")
          .Messages({kEvent})
          .Run(Args({"-b"}))
          .Url("{base}/events?pipeline=geoip&routing=r1")
          .Log(Lines({Start(),
                      {Got(kEvent.size()), "Message is valid JSON",
                       "Posting application/x-ndjson message to "
                       "'{base}/events/_bulk?pipeline=geoip&routing=r1'",
                       "Response: ''", Commit(1, kEvent.size()), kNoMore},
                      TidyUpLines()}))
          .Received({{"/events/_bulk?pipeline=geoip&routing=r1", "application/x-ndjson", posted}}),
      Scenario("a fragment is not sent")
          .Messages({kEvent})
          .Run(Args({"-b"}))
          .Url("{base}/events#part")
          .Log(Lines({Start(),
                      {Got(kEvent.size()), "Message is valid JSON",
                       "Posting application/x-ndjson message to '{base}/events/_bulk#part'",
                       "Response: ''", Commit(1, kEvent.size()), kNoMore},
                      TidyUpLines()}))
          .Received({{"/events/_bulk", "application/x-ndjson", posted}}),
      Scenario("without -b the URL is used as it is")
          .Messages({kEvent})
          .Run(Args())
          .Url("{base}/events/_doc?pipeline=geoip")
          .Log(Lines({Start(),
                      {Got(kEvent.size()), "Message is valid JSON",
                       "Posting application/json message to '{base}/events/_doc?pipeline=geoip'",
                       "Response: ''", Commit(1, kEvent.size()), kNoMore},
                      TidyUpLines()}))
          .Received({{"/events/_doc?pipeline=geoip", "application/json", kEvent}}),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

}  // namespace
}  // namespace vantrel::test
