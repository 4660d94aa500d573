// End-to-end runs of -B, one bulk request per batch: the batch bounds of -c and -C close
// the request too, every record of the batch's messages goes into it, the commit follows
// its success and one refused item sends the whole batch back; poison and invalid
// messages are routed inside the same unit of work and the rest posted together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "e2e/e2e_lines.h"
#include "e2e/elastic_answers.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

// Messages e0, e1, ... of 23 bytes each, whose bulk lines take 49 bytes.
std::vector<std::string> Events(int count) {
  std::vector<std::string> bodies;
  for (int i = 0; i < count; ++i) {
    bodies.push_back(R"({"orvexUniqueId": "e)" + std::to_string(i) + R"("})");
  }
  return bodies;
}

std::string BulkLines(const std::vector<std::string>& bodies) {
  std::string lines;
  for (const std::string& body : bodies) {
    lines += R"({"index": {"_id": ")" + body.substr(19, body.size() - 21) + "\"}}\n" + body + "\n";
  }
  return lines;
}

std::vector<std::string> Slice(const std::vector<std::string>& all, std::size_t from,
                               std::size_t count) {
  return {all.begin() + static_cast<std::ptrdiff_t>(from),
          all.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// The lines of messages got and found valid, whose records wait for the batch's request.
std::vector<std::string> Gathered(const std::vector<std::string>& bodies) {
  std::vector<std::string> lines;
  for (const std::string& body : bodies) {
    lines.push_back(Got(body.size()));
    lines.push_back("Message is valid JSON");
  }
  return lines;
}

std::string PostingBatch(const std::string& what) {
  return "Posting application/x-ndjson batch of " + what + " to '{base}/events/_bulk'";
}

// A batch of `bodies`, one record each, posted and committed.
std::vector<std::string> BatchPosted(const std::vector<std::string>& bodies) {
  std::size_t bytes = 0;
  for (const std::string& body : bodies) bytes += body.size();
  const std::string count = std::to_string(bodies.size());
  return Lines({Gathered(bodies),
                {PostingBatch(count + " messages with " + count + " records"), "Response: ''",
                 Commit(static_cast<int>(bodies.size()), bytes)}});
}

ExpectedPost BatchRequest(const std::vector<std::string>& bodies) {
  return {"/events/_bulk", "application/x-ndjson", BulkLines(bodies)};
}

TEST(BulkBatchE2E, OneRequestPerBatch) {
  const std::vector<std::string> ten = Events(10);
  const std::vector<std::string> six = Events(6);
  const std::vector<std::string> five = Events(5);
  const std::string twoRecords =
      R"({"orvexUniqueId": "x", "evrecords": [{"orvexUniqueId": "r1"}, {"orvexUniqueId": "r2"}]})";
  const std::string noRecords = R"({"evrecords": []})";
  const std::string refusedOne = BulkAnswer(
      true,
      {Created("e0"), Created("e1"), Refused("e2", 429, kRejected), Created("e3"), Created("e4")});
  const std::vector<Scenario> scenarios = {
      Scenario("ten messages with -c 5: two requests of five records, each committed")
          .Messages(ten)
          .Run(Args({"-b", "-B", "-c", "5"}))
          .Url("{base}/events")
          .Log(Lines({Start(),
                      BatchPosted(Slice(ten, 0, 5)),
                      BatchPosted(Slice(ten, 5, 5)),
                      {kNoMore},
                      TidyUpLines()}))
          .Received({BatchRequest(Slice(ten, 0, 5)), BatchRequest(Slice(ten, 5, 5))})
          .Leaves(0),
      // The messages reach 100 bytes with the fifth, the request body (49 bytes a
      // message) with the third.
      Scenario("-C closes the batch when its request body reaches the bound")
          .Messages(six)
          .Run(Args({"-b", "-B", "-C", "100"}))
          .Url("{base}/events")
          .Log(Lines({Start(),
                      BatchPosted(Slice(six, 0, 3)),
                      BatchPosted(Slice(six, 3, 3)),
                      {kNoMore},
                      TidyUpLines()}))
          .Received({BatchRequest(Slice(six, 0, 3)), BatchRequest(Slice(six, 3, 3))})
          .Leaves(0),
      Scenario("every record of every message goes into the one request")
          .Messages({twoRecords, five[0], noRecords})
          .Run(Args({"-b", "-B"}))
          .Url("{base}/events")
          .Log(Lines({Start(),
                      Gathered({twoRecords, five[0], noRecords}),
                      {PostingBatch("3 messages with 3 records"), "Response: ''",
                       Commit(3, twoRecords.size() + five[0].size() + noRecords.size()), kNoMore},
                      TidyUpLines()}))
          .Received({{"/events/_bulk", "application/x-ndjson",
                      "{\"index\": {\"_id\": \"r1\"}}\n{\"orvexUniqueId\": \"r1\"}\n"
                      "{\"index\": {\"_id\": \"r2\"}}\n{\"orvexUniqueId\": \"r2\"}\n" +
                          BulkLines({five[0]})}})
          .Leaves(0),
      // Elasticsearch refuses a bulk request without actions, so none is sent.
      Scenario("a batch without records is committed without a request")
          .Messages({noRecords})
          .Run(Args({"-b", "-B"}))
          .Url("{base}/events")
          .Log(Lines({Start(),
                      Gathered({noRecords}),
                      {"Nothing to post for a batch of 1 message with 0 records",
                       Commit(1, noRecords.size()), kNoMore},
                      TidyUpLines()}))
          .Received({})
          .Leaves(0),
      Scenario("one refused item sends the whole batch back")
          .Messages(five)
          .Run(Args({"-b", "-B", "-c", "5"}))
          .Url("{base}/events")
          .Answers({Answer(200, "OK", refusedOne)})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Gathered(five),
                      {PostingBatch("5 messages with 5 records"),
                       "Status: Too Many Requests Response: '" + refusedOne + "'"},
                      PostFailed("{base}/events/_bulk",
                                 FirstRefused(1, 5, 3, "e2", 429,
                                              "es_rejected_execution_exception: rejected "
                                              "execution of coordinating operation "
                                              "[coordinating_and_primary_bytes=0, "
                                              "replica_bytes=0, all_bytes=0, "
                                              "coordinating_operation_bytes=112, "
                                              "max_coordinating_and_primary_bytes=107374182]")),
                      TidyUpLines()}))
          .Received({BatchRequest(five)})
          .Leaves(5, {1, 1, 1, 1, 1}),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

// A batch of a good message, a poison one (backout count above BOTHRESH), one that is not
// JSON and another good one: the two bad ones go to the backout queue in the unit of
// work, the good ones in one request, and all four are committed together.
TEST(BulkBatchE2E, RoutedMessagesStayOutOfTheRequest) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(2)");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN.BO)");
  const std::vector<std::string> good = Events(2);
  const std::string poison = R"({"orvexUniqueId": "p"})";
  const std::string invalid = "{not json";
  home.Put("QM1", "IN", {good[0]});
  home.Put("QM1", "IN", {poison}, 3);
  home.Put("QM1", "IN", {invalid, good[1]});
  HttpListener listener;
  ProcessResult result = RunVantrel(home, Args({"-v", "-b", "-B", "-u", listener.Url("/events")}));
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_EQ(home.Depth("QM1", "IN"), 0);
  std::vector<std::string> moved;
  for (const BrowsedMessage& m : home.Browse("QM1", "IN.BO")) moved.push_back(m.body);
  EXPECT_EQ(moved, (std::vector<std::string>{poison, invalid}));
  const std::vector<HttpRequest> requests = listener.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, BulkLines(good));
  const std::vector<std::string> log = LogLines(result.err);
  const std::string posting =
      "Posting application/x-ndjson batch of 2 messages with 2 records to '" +
      listener.Url("/events/_bulk") + "'";
  EXPECT_EQ(std::count(log.begin(), log.end(), posting), 1) << result.Describe();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       Commit(4, good[0].size() * 2 + poison.size() + invalid.size())),
            1)
      << result.Describe();
}

}  // namespace
}  // namespace vantrel::test
