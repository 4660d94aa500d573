// End-to-end runs of the post: the bodies and targets of both forms, the listener's
// answers (2xx goes on, every other status fails the post, a kept connection that dies
// before the answer fails it without a second request), requests the client cannot
// make, the back out of the open batch after a failed post, credentials in the URL and
// the reuse of one connection for the posts of a run. (URLs refused at start-up, header
// and CA files: listener_access_e2e_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_lines.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

const std::string kBody = R"({"n":1})";  // posted as {"n": 1}
const std::string kPosted = R"({"n": 1})";
const std::string kJson = "application/json";
const std::string kNdjson = "application/x-ndjson";

std::vector<std::string> Checked(const std::string& body) {
  return {Got(body.size()), "Message is valid JSON"};
}

TEST(DeliveryE2E, BodiesAndTargets) {
  const std::string event = R"({"orvexUniqueId": "a1", "n": 2})";
  const std::string records =
      R"({"orvexUniqueId":"outer","other":0,"evrecords":[{"orvexUniqueId":1,"a":"x"},)"
      R"({"orvexUniqueId":"b2"}]})";
  const std::string messy = R"({ "b" : 1.50 ,"a":[ ] })";
  const std::string unicode =
      R"(["caf\u00e9", "a\/b", "1E2", 1E2, 123456789012345678901234567890])";
  const std::vector<Scenario> scenarios = {
      Scenario("the road of one message with -b")
          .Messages({event})
          .Run(Args({"-b"}))
          .Url("{base}")
          .Answers({Answer(200, "OK", R"({"took":1,"errors":false})")})
          .Log(
              Lines({Start(),
                     Checked(event),
                     {"Posting application/x-ndjson message to '{base}/_bulk'",
                      R"(Response: '{"took":1,"errors":false}')", Commit(1, event.size()), kNoMore},
                     TidyUpLines()}))
          .Received({{"/_bulk", kNdjson,
                      "{\"index\": {\"_id\": \"a1\"}}\n{\"orvexUniqueId\": \"a1\", \"n\": 2}\n"}}),
      Scenario("-b with a URL that ends in a slash: a double slash before _bulk")
          .Messages({event})
          .Run(Args({"-b"}))
          .Url("{base}/es/")
          .Log(Lines({Start(),
                      Checked(event),
                      {"Posting application/x-ndjson message to '{base}/es//_bulk'", "Response: ''",
                       Commit(1, event.size()), kNoMore},
                      TidyUpLines()}))
          .Received({{"/es//_bulk", kNdjson,
                      "{\"index\": {\"_id\": \"a1\"}}\n{\"orvexUniqueId\": \"a1\", \"n\": 2}\n"}}),
      Scenario("-b with two evrecords: four lines, members beside evrecords not posted")
          .Messages({records})
          .Run(Args({"-b"}))
          .Url("{base}")
          .Log(Lines({Start(),
                      Checked(records),
                      {"Posting application/x-ndjson message to '{base}/_bulk'", "Response: ''",
                       Commit(1, records.size()), kNoMore},
                      TidyUpLines()}))
          .Received({{"/_bulk", kNdjson,
                      "{\"index\": {\"_id\": 1}}\n{\"orvexUniqueId\": 1, \"a\": \"x\"}\n"
                      "{\"index\": {\"_id\": \"b2\"}}\n{\"orvexUniqueId\": \"b2\"}\n"}}),
      Scenario("-b with an empty evrecords: a body of one line feed is posted")
          .Messages({R"({"evrecords":[]})"})
          .Run(Args({"-b"}))
          .Url("{base}")
          .Log(Lines({Start(),
                      Checked(R"({"evrecords":[]})"),
                      {"Posting application/x-ndjson message to '{base}/_bulk'", "Response: ''",
                       Commit(1, 16), kNoMore},
                      TidyUpLines()}))
          .Received({{"/_bulk", kNdjson, "\n"}}),
      Scenario("without -b the value is written out again, not posted as got")
          .Messages({messy, unicode})
          .Run(Args())
          .Log(Lines({Start(),
                      Delivered(messy),
                      Delivered(unicode),
                      {Commit(2, messy.size() + unicode.size()), kNoMore},
                      TidyUpLines()}))
          .Received({{"/", kJson, R"({"b": 1.5, "a": []})"},
                     {"/", kJson,
                      R"(["caf\u00e9", "a/b", "1E2", 100.0, 123456789012345678901234567890])"}}),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

TEST(DeliveryE2E, TheListenersAnswer) {
  const std::vector<std::string> failed =
      PostFailed("{base}/", "HTTP status 500 Internal Server Error");
  HttpResponse moved = Answer(301, "Moved Permanently");
  moved.headers = {{"Location", "/elsewhere"}};
  HttpResponse noPhrase = Answer(503, "");
  HttpResponse hangUp;
  hangUp.action = HttpResponse::Action::kCloseSilently;
  HttpResponse reset;
  reset.action = HttpResponse::Action::kReset;
  const std::string notSentAgain =
      "The connection was lost before the listener answered; the request is not sent again";
  const std::vector<Scenario> scenarios = {
      Scenario("200 with a body: the body is logged, the run goes on")
          .Messages({kBody})
          .Run(Args())
          .Answers({Answer(200, "OK", R"({"acknowledged":true})")})
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'",
                       R"(Response: '{"acknowledged":true}')", Commit(1, 7), kNoMore},
                      TidyUpLines()}))
          .Received({{"/", kJson, kPosted}}),
      Scenario("201 is a success")
          .Messages({kBody})
          .Run(Args())
          .Answers({Answer(201, "Created", "made")})
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'", "Response: 'made'",
                       Commit(1, 7), kNoMore},
                      TidyUpLines()})),
      Scenario("a success body that is not UTF-8 is logged with replacement characters")
          .Messages({kBody})
          .Run(Args())
          .Answers({Answer(200, "OK", "ok\xFF\xC3")})
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'",
                       "Response: 'ok\xEF\xBF\xBD\xEF\xBF\xBD'", Commit(1, 7), kNoMore},
                      TidyUpLines()})),
      Scenario("301 fails the post: the redirect is not followed")
          .Messages({kBody})
          .Run(Args())
          .Answers({moved})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'",
                       "Status: Moved Permanently Response: ''"},
                      PostFailed("{base}/", "HTTP status 301 Moved Permanently"),
                      TidyUpLines()}))
          .Leaves(1, {1})
          .Received({{"/", kJson, kPosted}}),
      Scenario("400 with a body")
          .Messages({kBody})
          .Run(Args())
          .Answers({Answer(400, "Bad Request", R"({"error":"mapper_parsing_exception"})")})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'",
                       R"(Status: Bad Request Response: '{"error":"mapper_parsing_exception"}')"},
                      PostFailed("{base}/", "HTTP status 400 Bad Request"),
                      TidyUpLines()}))
          .Leaves(1, {1}),
      Scenario("500")
          .Messages({kBody})
          .Run(Args())
          .Answers({Answer(500, "Internal Server Error", "down")})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'",
                       "Status: Internal Server Error Response: 'down'"},
                      failed,
                      TidyUpLines()}))
          .Leaves(1, {1}),
      Scenario("a status line without a reason phrase: the standard phrase is shown")
          .Messages({kBody})
          .Run(Args())
          .Answers({noPhrase})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'",
                       "Status: Service Unavailable Response: ''"},
                      PostFailed("{base}/", "HTTP status 503 Service Unavailable"),
                      TidyUpLines()}))
          .Leaves(1, {1}),
      Scenario("the listener hangs up without an answer")
          .Messages({kBody})
          .Run(Args())
          .Answers({hangUp})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'"},
                      PostFailed("{base}/", "{re}.*Empty reply from server.*"),
                      TidyUpLines()}))
          .Leaves(1, {1}),
      // The listener may have stored the second message before it dropped the kept
      // connection: it must not receive it twice.
      Scenario("the listener reads the second post on the kept connection and hangs up")
          .Messages({kBody, kBody, kBody})
          .Run(Args())
          .Answers({Answer(200, "OK"), hangUp})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Delivered(kBody),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'"},
                      PostFailed("{base}/", notSentAgain),
                      TidyUpLines()}))
          .Leaves(3, {1, 1, 0})
          .Received({{"/", kJson, kPosted}, {"/", kJson, kPosted}}),
      Scenario("the listener reads the second post on the kept connection and resets it")
          .Messages({kBody, kBody, kBody})
          .Run(Args())
          .Answers({Answer(200, "OK"), reset})
          .Ends(1, "HTTP Failure")
          .Log(Lines(
              {Start(),
               Delivered(kBody),
               Checked(kBody),
               {"Posting application/json message to '{base}/'"},
               PostFailed("{base}/", notSentAgain + " (Recv failure: Connection reset by peer)"),
               TidyUpLines()}))
          .Leaves(3, {1, 1, 0})
          .Received({{"/", kJson, kPosted}, {"/", kJson, kPosted}}),
      Scenario("a failed post backs out the open batch, posted messages included")
          .Messages({kBody, kBody, kBody, kBody})
          .Run(Args())
          .Answers({Answer(200, "OK"), Answer(200, "OK"), Answer(500, "Internal Server Error")})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Delivered(kBody),
                      Delivered(kBody),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'",
                       "Status: Internal Server Error Response: ''"},
                      failed,
                      TidyUpLines()}))
          .Leaves(4, {1, 1, 1, 0})
          .Received({{"/", kJson, kPosted}, {"/", kJson, kPosted}, {"/", kJson, kPosted}}),
      Scenario("a failed post backs out only what is uncommitted")
          .Messages({kBody, kBody, kBody, kBody})
          .Run(Args({"-c", "2"}))
          .Answers({Answer(200, "OK"), Answer(200, "OK"), Answer(200, "OK"),
                    Answer(500, "Internal Server Error")})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Delivered(kBody),
                      Delivered(kBody),
                      {Commit(2, 14)},
                      Delivered(kBody),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'",
                       "Status: Internal Server Error Response: ''"},
                      failed,
                      TidyUpLines()}))
          .Leaves(2, {1, 1}),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

TEST(DeliveryE2E, RequestsTheClientCannotMake) {
  // A port that was just in use and is now closed: nothing listens there.
  std::string closed;
  {
    HttpListener gone;
    closed = std::to_string(gone.port());
  }
  const std::string refusedURL = "http://127.0.0.1:" + closed + "/";
  const std::vector<Scenario> scenarios = {
      Scenario("connection refused")
          .Messages({kBody})
          .Run(Args())
          .Url(refusedURL)
          .Ends(1, "HTTP Failure")
          .Log(Lines(
              {Start(),
               Checked(kBody),
               {"Posting application/json message to '" + refusedURL + "'"},
               PostFailed(refusedURL, "{re}Failed to connect to 127\\.0\\.0\\.1 port " + closed +
                                          " after \\d+ ms: Couldn't connect to server"),
               TidyUpLines()}))
          .Leaves(1, {1}),
      Scenario("HTTPS with a self-signed certificate fails verification")
          .Messages({kBody})
          .Run(Args())
          .Https()
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to '{base}/'"},
                      PostFailed("{base}/",
                                 "{re}SSL certificate problem: self.signed certificate \\(.*\\)"),
                      TidyUpLines()}))
          .Leaves(1, {1})
          .Received({}),
      Scenario("the password of a URL is hidden in every line that shows the URL")
          .Messages({kBody})
          .Run(Args())
          .Url("http://app:s3cret@127.0.0.1:{port}/")
          .Answers({Answer(500, "Internal Server Error")})
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      Checked(kBody),
                      {"Posting application/json message to 'http://app:***@127.0.0.1:{port}/'",
                       "Status: Internal Server Error Response: ''"},
                      PostFailed("http://app:***@127.0.0.1:{port}/",
                                 "HTTP status 500 Internal Server Error"),
                      TidyUpLines()}))
          .Leaves(1, {1}),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

// The request itself uses the URL unchanged: libcurl sends the user and password of the
// URL as basic authentication.
TEST(DeliveryE2E, CredentialsOfTheUrlReachTheListener) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN)");
  home.Put("QM1", "IN", {kBody});
  HttpListener listener;
  const std::string url = "http://app:s3cret@127.0.0.1:" + std::to_string(listener.port()) + "/x";
  ProcessResult result = RunVantrel(home, Args({"-v", "-u", url}));
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Posting application/json message to 'http://app:***@127.0.0.1:"),
            std::string::npos)
      << result.err;
  std::vector<HttpRequest> requests = listener.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/x");
  EXPECT_EQ(requests[0].HeaderValues("Authorization"),
            std::vector<std::string>{"Basic YXBwOnMzY3JldA=="});  // app:s3cret
  EXPECT_EQ(home.Depth("QM1", "IN"), 0);
}

// One request per message, all on the connection of the first, with nothing carried over
// between them but the connection.
TEST(DeliveryE2E, ThePostsOfARunShareOneConnection) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN)");
  home.Put("QM1", "IN", {R"({"n":1})", R"({"n":2})", R"({"n":3})"});
  HttpListener listener;
  HttpResponse cookie = Answer(200, "OK");
  cookie.headers = {{"Set-Cookie", "session=abc; Path=/"}};
  listener.Enqueue(cookie);
  ProcessResult result = RunVantrel(home, Args({"-c", "2", "-u", listener.Url("/")}));
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, 0) << result.Describe();
  std::vector<HttpRequest> requests = listener.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i + 1));
    EXPECT_EQ(requests[i].connection, 1);
    EXPECT_EQ(requests[i].body, "{\"n\": " + std::to_string(i + 1) + "}");
    EXPECT_TRUE(requests[i].HeaderValues("Cookie").empty());
    EXPECT_TRUE(requests[i].HeaderValues("Authorization").empty());
  }
  EXPECT_EQ(listener.ConnectionCount(), 1);
}

}  // namespace
}  // namespace vantrel::test
