// The HTTP post against a real listener on 127.0.0.1: outcomes and their log lines at
// each log threshold, the request on the wire, connection reuse, URL checks, redaction
// and certificate verification.
#include "delivery/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/http_listener.h"

namespace vantrel {
namespace {

using test::HttpListener;
using test::HttpRequest;
using test::HttpResponse;

std::string TempDir() {
  static const std::string dir = [] {
    std::string pattern = "/tmp/vantrel-http-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return dir;
}

std::string LogPath() { return TempDir() + "/post.log"; }

// Posts to 127.0.0.1 in every test of this file must not go through a proxy that the
// environment of the shell names. Removes the folder after a run that passed; a failing
// run keeps it and says where.
class TestEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }
  void TearDown() override {
    if (testing::UnitTest::GetInstance()->Passed()) {
      std::error_code ignored;
      std::filesystem::remove_all(TempDir(), ignored);
    } else {
      std::fprintf(stderr, "HTTP post test files kept in %s\n", TempDir().c_str());
    }
  }
};
testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new TestEnvironment);

// Every record written to the log file since `offset`, time stamps removed.
std::vector<std::string> RecordsSince(std::streamoff offset) {
  std::ifstream in(LogPath(), std::ios::binary);
  in.seekg(offset);
  std::stringstream text;
  text << in.rdbuf();
  static const std::regex stamp(R"(^\d\d/\d\d/\d{4}  \d\d:\d\d:\d\d: )");
  std::vector<std::string> records;
  std::string line;
  while (std::getline(text, line)) {
    std::smatch m;
    if (std::regex_search(line, m, stamp)) {
      records.push_back(m.suffix());
    } else if (!records.empty()) {
      records.back() += "\n" + line;
    }
  }
  return records;
}

std::streamoff LogSize() {
  std::ifstream in(LogPath(), std::ios::binary | std::ios::ate);
  return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// A loopback port with nothing listening: bound, then released.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

enum class Outcome { kAccepted, kPostFailed };

struct Line {
  LogLevel level;
  std::string text;  // a trailing "..." matches any rest
};

bool Matches(const std::string& actual, const std::string& expected) {
  const std::string ellipsis = "...";
  if (expected.size() >= 3 && expected.compare(expected.size() - 3, 3, ellipsis) == 0) {
    return actual.compare(0, expected.size() - 3, expected, 0, expected.size() - 3) == 0;
  }
  return actual == expected;
}

class HttpPostTest : public testing::Test {
 protected:
  // Runs one post at `threshold`; returns the records it wrote.
  std::vector<std::string> PostAt(LogLevel threshold, const std::string& type,
                                  const std::string& body, const std::string& url, Outcome* outcome,
                                  std::string* failure = nullptr) {
    ConfigureLog(threshold, LogPath());
    std::streamoff mark = LogSize();
    *outcome = Outcome::kAccepted;
    try {
      client_.Post(type, body, url);
    } catch (const PostFailed& e) {
      *outcome = Outcome::kPostFailed;
      if (failure != nullptr) *failure = e.what();
    }
    return RecordsSince(mark);
  }

  // Posts at each threshold and expects exactly the lines whose level passes it.
  void ExpectLines(const std::function<void()>& script, const std::string& url,
                   Outcome expected_outcome, const std::vector<Line>& lines,
                   const std::string& type = "application/json",
                   const std::string& body = R"({"n": 1})") {
    for (LogLevel threshold : {LogLevel::kInfo, LogLevel::kWarning, LogLevel::kError}) {
      SCOPED_TRACE("threshold " + std::to_string(static_cast<int>(threshold)));
      script();
      Outcome outcome;
      std::vector<std::string> got = PostAt(threshold, type, body, url, &outcome);
      EXPECT_EQ(outcome, expected_outcome);
      std::vector<std::string> want;
      for (const Line& l : lines) {
        if (l.level <= threshold) want.push_back(l.text);
      }
      ASSERT_EQ(got.size(), want.size()) << testing::PrintToString(got);
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(Matches(got[i], want[i])) << "got:  " << got[i] << "\nwant: " << want[i];
      }
    }
  }

  HttpListener listener_;
  HttpClient client_;
};

HttpResponse Answer(int status, std::string reason, std::string body) {
  HttpResponse r;
  r.status = status;
  r.reason = std::move(reason);
  r.body = std::move(body);
  return r;
}

TEST_F(HttpPostTest, StatusDecidesWhetherTheRunGoesOn) {
  struct Case {
    const char* name;
    HttpResponse response;
    Outcome outcome;
    std::vector<Line> lines;  // after the "Posting" line
  };
  HttpResponse moved = Answer(301, "Moved Permanently", "moved");
  moved.headers.push_back({"Location", "/elsewhere"});
  // A raw answer is followed by the listener's close, which it announces: the client
  // must not send the next post on a connection that is about to close.
  HttpResponse no_phrase;
  no_phrase.action = HttpResponse::Action::kRaw;
  no_phrase.raw = "HTTP/1.1 404 \r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone";
  HttpResponse after_continue;
  after_continue.action = HttpResponse::Action::kRaw;
  after_continue.raw =
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 422 Not Quite\r\nContent-Length: 2\r\n"
      "Connection: close\r\n\r\nno";
  const Case cases[] = {
      {"200",
       Answer(200, "OK", R"({"acknowledged":true})"),
       Outcome::kAccepted,
       {{LogLevel::kInfo, R"(Response: '{"acknowledged":true}')"}}},
      {"201",
       Answer(201, "Created", "made"),
       Outcome::kAccepted,
       {{LogLevel::kInfo, "Response: 'made'"}}},
      {"204 empty",
       Answer(204, "No Content", ""),
       Outcome::kAccepted,
       {{LogLevel::kInfo, "Response: ''"}}},
      // Not followed, so the listener never took the message: a failed post.
      {"301",
       moved,
       Outcome::kPostFailed,
       {{LogLevel::kWarning, "Status: Moved Permanently Response: 'moved'"},
        {LogLevel::kError,
         "Posting to '" + listener_.Url("/in") + "' failed.\nHTTP status 301 Moved Permanently"}}},
      {"400 with body",
       Answer(400, "Bad Request", R"({"error":"mapper_parsing_exception"})"),
       Outcome::kPostFailed,
       {{LogLevel::kWarning,
         R"(Status: Bad Request Response: '{"error":"mapper_parsing_exception"}')"},
        {LogLevel::kError,
         "Posting to '" + listener_.Url("/in") + "' failed.\nHTTP status 400 Bad Request"}}},
      // The phrase comes from the status line, not from a table.
      {"500 own phrase",
       Answer(500, "Disk On Fire", "oops"),
       Outcome::kPostFailed,
       {{LogLevel::kWarning, "Status: Disk On Fire Response: 'oops'"},
        {LogLevel::kError,
         "Posting to '" + listener_.Url("/in") + "' failed.\nHTTP status 500 Disk On Fire"}}},
      {"404 without phrase",
       no_phrase,
       Outcome::kPostFailed,
       {{LogLevel::kWarning, "Status: Not Found Response: 'gone'"},
        {LogLevel::kError,
         "Posting to '" + listener_.Url("/in") + "' failed.\nHTTP status 404 Not Found"}}},
      {"final status after 100",
       after_continue,
       Outcome::kPostFailed,
       {{LogLevel::kWarning, "Status: Not Quite Response: 'no'"},
        {LogLevel::kError,
         "Posting to '" + listener_.Url("/in") + "' failed.\nHTTP status 422 Not Quite"}}},
      {"599 unknown, no phrase",
       Answer(599, "", "x"),
       Outcome::kPostFailed,
       {{LogLevel::kWarning, "Status: 599 Response: 'x'"},
        {LogLevel::kError, "Posting to '" + listener_.Url("/in") + "' failed.\nHTTP status 599"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Line> lines = {
        {LogLevel::kInfo, "Posting application/json message to '" + listener_.Url("/in") + "'"}};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    ExpectLines([&] { listener_.Enqueue(c.response); }, listener_.Url("/in"), c.outcome, lines);
  }
}

TEST_F(HttpPostTest, RequestFailuresAreFailedPosts) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/in";
  const std::string no_scheme = "127.0.0.1:" + std::to_string(listener_.port()) + "/in";
  const std::string ftp = "ftp://127.0.0.1:" + std::to_string(listener_.port()) + "/in";
  HttpResponse silent;
  silent.action = HttpResponse::Action::kCloseSilently;
  HttpResponse reset;
  reset.action = HttpResponse::Action::kReset;
  HttpResponse garbage;
  garbage.action = HttpResponse::Action::kRaw;
  garbage.raw = "this is not HTTP\r\n\r\n";
  HttpResponse truncated;
  truncated.action = HttpResponse::Action::kRaw;
  truncated.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort";
  struct Case {
    const char* name;
    std::string url;
    HttpResponse response;
    bool reaches_listener;
    std::string description;  // "..." ends a prefix
  };
  const Case cases[] = {
      {"connection refused", refused, {}, false, "Failed to connect to 127.0.0.1 port ..."},
      {"no scheme", no_scheme, {}, false, "URL rejected: it has no scheme (http:// or https://)"},
      {"ftp scheme", ftp, {}, false, "URL rejected: the scheme 'ftp' is not http or https"},
      {"host as scheme",
       "localhost:" + std::to_string(listener_.port()) + "/in",
       {},
       false,
       "URL rejected: it has no scheme (http:// or https://)"},
      {"not a URL", "http://", {}, false, "URL rejected: ..."},
      {"closed without answer", listener_.Url("/in"), silent, true, "Empty reply from server..."},
      {"reset", listener_.Url("/in"), reset, true, "Recv failure: Connection reset by peer..."},
      {"not HTTP", listener_.Url("/in"), garbage, true, "..."},
      {"body cut short", listener_.Url("/in"), truncated, true, "transfer closed with ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = listener_.Requests().size();
    // Every request of the case (one per threshold) gets the same answer.
    listener_.SetHandler([&c](const HttpRequest&) { return c.response; });
    ExpectLines([] {}, c.url, Outcome::kPostFailed,
                {{LogLevel::kInfo, "Posting application/json message to '" + c.url + "'"},
                 {LogLevel::kError, "Posting to '" + c.url + "' failed.\n" + c.description}});
    listener_.SetHandler(nullptr);
    EXPECT_EQ(listener_.Requests().size() > before, c.reaches_listener);
  }
}

// A listener that reads a request on a kept connection and then closes or resets it
// without answering may have stored it: libcurl's retry on a new connection would post
// the message twice. The post fails instead, and the request was sent once.
TEST_F(HttpPostTest, AKeptConnectionThatDiesBeforeTheAnswerIsAFailedPost) {
  HttpResponse silent;
  silent.action = HttpResponse::Action::kCloseSilently;
  HttpResponse reset;
  reset.action = HttpResponse::Action::kReset;
  const std::string url = listener_.Url("/in");
  for (const HttpResponse& death : {silent, reset}) {
    SCOPED_TRACE(death.action == HttpResponse::Action::kReset ? "reset" : "closed");
    const std::size_t before = listener_.Requests().size();
    Outcome outcome;
    PostAt(LogLevel::kInfo, "application/json", "{\"n\": 1}", url, &outcome);
    EXPECT_EQ(outcome, Outcome::kAccepted);
    listener_.Enqueue(death);
    std::string failure;
    std::vector<std::string> lines =
        PostAt(LogLevel::kInfo, "application/json", "{\"n\": 2}", url, &outcome, &failure);
    EXPECT_EQ(outcome, Outcome::kPostFailed);
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "Posting to '" + url + "' failed.\n" + failure);
    const std::vector<HttpRequest> got = listener_.Requests();
    ASSERT_EQ(got.size(), before + 2);
    EXPECT_EQ(got[before + 1].body, "{\"n\": 2}");
    EXPECT_EQ(got[before + 1].connection, got[before].connection);  // it was kept
  }
  // The next post opens a new connection and goes through.
  EXPECT_NO_THROW(client_.Post("application/json", "{}", url));
}

// A body large enough for "Expect: 100-continue" that the listener refuses with 417: the
// body never left, so libcurl's one repeat without the expectation is the only request
// that carries it, and the post goes through.
TEST_F(HttpPostTest, AnExpectationRefusedWith417IsAskedOnceMoreWithoutIt) {
  listener_.RefuseExpectations();
  const std::string body(2 * 1024 * 1024, 'x');
  const std::size_t before = listener_.Requests().size();
  EXPECT_NO_THROW(client_.Post("application/json", body, listener_.Url("/in")));
  const std::vector<HttpRequest> got = listener_.Requests();
  ASSERT_EQ(got.size(), before + 2);
  EXPECT_FALSE(got[before].HeaderValues("Expect").empty());
  EXPECT_EQ(got[before].body, "");
  EXPECT_TRUE(got[before + 1].HeaderValues("Expect").empty());
  EXPECT_EQ(got[before + 1].body, body);
}

// A body handed out in pieces of `size` bytes.
class SplitPieces : public BodyPieces {
 public:
  SplitPieces(std::string text, std::size_t size) : text_(std::move(text)), size_(size) {}
  bool Next(std::string& piece) override {
    piece = text_.substr(std::min(at_, text_.size()), size_);
    at_ += piece.size();
    return !piece.empty();
  }
  void Rewind() override { at_ = 0; }

 private:
  std::string text_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A body in pieces is the same request as the body whole, Content-Length included, and
// after a 417 the repeat carries all of it again; posts whole and in pieces alternate on
// the one handle.
TEST_F(HttpPostTest, ABodyInPiecesIsTheSameRequest) {
  ASSERT_NO_THROW(client_.Post("application/json", "{\"whole\": 1}", listener_.Url("/in")));
  std::string body(3 * 1024 * 1024 + 17, 'p');
  for (std::size_t i = 0; i < body.size(); i += 4093) body[i] = static_cast<char>('a' + i % 26);
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "expectation refused" : "accepted");
    if (refuse) listener_.RefuseExpectations();
    SplitPieces pieces(body, 100000);
    const std::size_t before = listener_.Requests().size();
    ASSERT_NO_THROW(client_.Post("application/json", pieces, body.size(), listener_.Url("/in")));
    const std::vector<HttpRequest> got = listener_.Requests();
    ASSERT_EQ(got.size(), before + (refuse ? 2 : 1));
    const HttpRequest& req = got.back();
    EXPECT_EQ(req.body, body);
    EXPECT_EQ(req.HeaderValues("Content-Length"),
              std::vector<std::string>{std::to_string(body.size())});
    EXPECT_TRUE(req.HeaderValues("Transfer-Encoding").empty());
    EXPECT_EQ(req.HeaderValues("Content-type"), std::vector<std::string>{"application/json"});
  }
  ASSERT_NO_THROW(client_.Post("application/json", "{\"whole\": 2}", listener_.Url("/in")));
  const std::vector<HttpRequest> got = listener_.Requests();
  EXPECT_EQ(got.front().body, "{\"whole\": 1}");
  EXPECT_EQ(got.back().body, "{\"whole\": 2}");
}

TEST_F(HttpPostTest, FailureCarriesTheDescription) {
  listener_.Enqueue(Answer(400, "Bad Request", "no"));
  Outcome outcome;
  std::string failure;
  PostAt(LogLevel::kInfo, "application/json", "{}", listener_.Url("/"), &outcome, &failure);
  EXPECT_EQ(outcome, Outcome::kPostFailed);
  EXPECT_EQ(failure, "HTTP status 400 Bad Request");
}

TEST_F(HttpPostTest, RequestHasOneContentTypeAndTheExactBody) {
  // About the size of a message; also a body above 1 KiB and one of 2 MiB, where
  // libcurl decides on its own whether to send "Expect: 100-continue".
  std::string small = R"({"index": {"_id": "a1"}})"
                      "\n"
                      R"({"orvexUniqueId": "a1", "n": 2})"
                      "\n";
  std::string medium(600, 'x');
  std::string large(2 << 20, 'y');
  large[12345] = '\0';  // the length is passed, so a zero byte does not cut the body
  struct Case {
    std::string type;
    std::string body;
    std::string path;
  };
  const Case cases[] = {
      {"application/x-ndjson", small, "/idx/_bulk"},
      {"application/json", medium, "/in"},
      {"application/json", large, "/in//_bulk"},
      {"application/json", "", "/empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.body.size()));
    std::size_t before = listener_.Requests().size();
    ConfigureLog(LogLevel::kWarning, LogPath());
    ASSERT_NO_THROW(client_.Post(c.type, c.body, listener_.Url(c.path)));
    std::vector<HttpRequest> got = listener_.Requests();
    ASSERT_EQ(got.size(), before + 1);
    const HttpRequest& req = got.back();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, c.path);
    EXPECT_EQ(req.body, c.body);
    std::vector<std::string> names;
    for (const auto& [name, value] : req.headers) {
      if (name == "Content-type") {
        EXPECT_EQ(value, c.type);
      }
      names.push_back(name);
    }
    EXPECT_EQ(req.HeaderValues("Content-Type").size(), 1u) << testing::PrintToString(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "Content-type"), names.end());
    EXPECT_EQ(req.HeaderValues("Content-Length"),
              std::vector<std::string>{std::to_string(c.body.size())});
    EXPECT_TRUE(req.HeaderValues("Transfer-Encoding").empty());
    EXPECT_TRUE(req.HeaderValues("Authorization").empty());
    EXPECT_TRUE(req.HeaderValues("Cookie").empty());
  }
}

TEST_F(HttpPostTest, OneConnectionServesEveryPost) {
  ConfigureLog(LogLevel::kWarning, LogPath());
  constexpr int kPosts = 20;
  for (int i = 0; i < kPosts; ++i) {
    // Alternating content types: the second type's header must not stay for the next post.
    std::string type = i % 2 == 0 ? "application/json" : "application/x-ndjson";
    ASSERT_NO_THROW(client_.Post(type, "{\"i\": " + std::to_string(i) + "}", listener_.Url("/")));
  }
  std::vector<HttpRequest> got = listener_.Requests();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kPosts));
  for (int i = 0; i < kPosts; ++i) {
    EXPECT_EQ(got[i].connection, 1);
    EXPECT_EQ(got[i].HeaderValues("Content-type"),
              std::vector<std::string>{i % 2 == 0 ? "application/json" : "application/x-ndjson"});
  }
  EXPECT_EQ(listener_.ConnectionCount(), 1);
}

TEST_F(HttpPostTest, ListenerThatClosesGetsANewConnection) {
  ConfigureLog(LogLevel::kWarning, LogPath());
  HttpResponse closing;
  closing.close_after = true;
  listener_.Enqueue(closing);
  ASSERT_NO_THROW(client_.Post("application/json", "1", listener_.Url("/")));
  ASSERT_NO_THROW(client_.Post("application/json", "2", listener_.Url("/")));
  ASSERT_NO_THROW(client_.Post("application/json", "3", listener_.Url("/")));
  EXPECT_EQ(listener_.ConnectionCount(), 2);
  // A failed post does not spoil the handle for a later one.
  listener_.Enqueue(Answer(503, "Service Unavailable", ""));
  EXPECT_THROW(client_.Post("application/json", "4", listener_.Url("/")), PostFailed);
  EXPECT_NO_THROW(client_.Post("application/json", "5", listener_.Url("/")));
  EXPECT_EQ(listener_.Requests().size(), 5u);
}

TEST_F(HttpPostTest, ResponseBytesThatAreNotUTF8AreReplaced) {
  const std::string r = "\xEF\xBF\xBD";
  const std::string url = listener_.Url("/");
  ExpectLines([&] { listener_.Enqueue(Answer(200, "OK", "ok \xFF\xC3\xA9\x80!")); }, url,
              Outcome::kAccepted,
              {{LogLevel::kInfo, "Posting application/json message to '" + url + "'"},
               {LogLevel::kInfo, "Response: 'ok " + r + "\xC3\xA9" + r + "!'"}});
  ExpectLines([&] { listener_.Enqueue(Answer(400, "Bad \xFF", "\xFE")); }, url,
              Outcome::kPostFailed,
              {{LogLevel::kInfo, "Posting application/json message to '" + url + "'"},
               {LogLevel::kWarning, "Status: Bad " + r + " Response: '" + r + "'"},
               {LogLevel::kError, "Posting to '" + url + "' failed.\nHTTP status 400 Bad " + r}});
}

// An answer is read whole, whatever its length, but only its first 16 MiB are kept for
// the log line; its status alone decides the outcome.
TEST_F(HttpPostTest, ALongAnswerIsLoggedInPart) {
  struct Case {
    int status;
    std::size_t length;
    Outcome outcome;
    std::string shown_end;  // what follows the kept bytes inside the quotes
  };
  const Case cases[] = {
      {200, kMaxLoggedResponse, Outcome::kAccepted, ""},
      {200, kMaxLoggedResponse + 10, Outcome::kAccepted, " ... (10 more bytes)"},
      {503, kMaxLoggedResponse + 1, Outcome::kPostFailed, " ... (1 more bytes)"},
  };
  const std::string kept(kMaxLoggedResponse, 'r');
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.length));
    listener_.Enqueue(Answer(c.status, c.status == 200 ? "OK" : "Service Unavailable",
                             std::string(c.length, 'r')));
    Outcome outcome;
    std::vector<std::string> lines =
        PostAt(LogLevel::kInfo, "application/json", "{}", listener_.Url("/"), &outcome);
    EXPECT_EQ(outcome, c.outcome);
    ASSERT_GE(lines.size(), 2u);
    const std::string prefix =
        c.status == 200 ? "Response: '" : "Status: Service Unavailable Response: '";
    EXPECT_TRUE(lines[1] == prefix + kept + c.shown_end + "'")
        << lines[1].size() << " characters, ending in ..." << lines[1].substr(lines[1].size() - 40);
  }
}

// A bulk answer is judged from the same kept 16 MiB: one longer than that is read to its
// end, and its members before the items decide.
TEST_F(HttpPostTest, ALongBulkAnswerIsJudgedByWhatComesBeforeItsItems) {
  ConfigureLog(LogLevel::kWarning, LogPath());
  const std::string item = R"({"index":{"_id":"a","status":201}},)";
  std::string items;
  while (items.size() < kMaxLoggedResponse) items += item;
  for (const bool errors : {false, true}) {
    SCOPED_TRACE(errors ? "errors" : "no errors");
    const std::string answer = std::string(R"({"took":1,"errors":)") + (errors ? "true" : "false") +
                               R"(,"items":[)" + items + R"({"index":{"_id":"z","status":201}}]})";
    listener_.Enqueue(Answer(200, "OK", answer));
    if (errors) {
      EXPECT_THROW(client_.Post("application/x-ndjson", "\n", listener_.Url("/_bulk"),
                                AnswerRule::kBulkItems),
                   PostFailed);
    } else {
      EXPECT_NO_THROW(client_.Post("application/x-ndjson", "\n", listener_.Url("/_bulk"),
                                   AnswerRule::kBulkItems));
    }
  }
}

TEST_F(HttpPostTest, CredentialsInTheURLReachTheListenerButNotTheLog) {
  const std::string port = std::to_string(listener_.port());
  const std::string url = "http://alice:s3cr3t-pw@127.0.0.1:" + port + "/in";
  const std::string shown = "http://alice:***@127.0.0.1:" + port + "/in";
  ExpectLines(
      [&] { listener_.Enqueue(Answer(400, "Bad Request", "no")); }, url, Outcome::kPostFailed,
      {{LogLevel::kInfo, "Posting application/json message to '" + shown + "'"},
       {LogLevel::kWarning, "Status: Bad Request Response: 'no'"},
       {LogLevel::kError, "Posting to '" + shown + "' failed.\nHTTP status 400 Bad Request"}});
  // libcurl's default: user and password of the URL go out as Basic authentication.
  std::vector<HttpRequest> got = listener_.Requests();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().HeaderValues("Authorization"),
            std::vector<std::string>{"Basic YWxpY2U6czNjcjN0LXB3"});  // alice:s3cr3t-pw
  EXPECT_EQ(got.back().target, "/in");

  // Failing before any answer as well.
  const std::string refused =
      "http://alice:s3cr3t-pw@127.0.0.1:" + std::to_string(ClosedPort()) + "/in";
  Outcome outcome;
  std::vector<std::string> lines =
      PostAt(LogLevel::kInfo, "application/json", "{}", refused, &outcome);
  EXPECT_EQ(outcome, Outcome::kPostFailed);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("s3cr3t"), std::string::npos) << l;
    EXPECT_NE(l.find("alice:***@"), std::string::npos) << l;
  }
}

TEST(HttpsPostTest, SelfSignedCertificateFailsVerification) {
  test::SelfSignedCertificate cert = test::MakeSelfSignedCertificate(TempDir());
  HttpListener listener(cert);
  HttpClient client;
  ConfigureLog(LogLevel::kInfo, LogPath());
  std::streamoff mark = LogSize();
  const std::string url = listener.Url("/in");
  EXPECT_THROW(client.Post("application/json", "{}", url), PostFailed);
  std::vector<std::string> lines = RecordsSince(mark);
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "Posting application/json message to '" + url + "'");
  EXPECT_TRUE(Matches(lines[1], "Posting to '" + url + "' failed.\nSSL certificate problem: ..."))
      << lines[1];
  EXPECT_TRUE(listener.Requests().empty());  // nothing was sent over the unverified channel
}

// The header lines of the settings go with every post, after the one Content-type.
TEST(HttpSettingsTest, HeaderLinesGoWithEveryPost) {
  HttpListener listener;
  HttpClient client(HttpSettings{{"Authorization: ApiKey a2V5", "X-Opaque-Id: r1"}, ""});
  ConfigureLog(LogLevel::kWarning, LogPath());
  client.Post("application/json", "{}", listener.Url("/"));
  client.Post("application/x-ndjson", "\n", listener.Url("/_bulk"));
  const std::vector<HttpRequest> got = listener.Requests();
  ASSERT_EQ(got.size(), 2u);
  for (const HttpRequest& request : got) {
    EXPECT_EQ(request.HeaderValues("Authorization"), std::vector<std::string>{"ApiKey a2V5"});
    EXPECT_EQ(request.HeaderValues("X-Opaque-Id"), std::vector<std::string>{"r1"});
    EXPECT_EQ(request.HeaderValues("Content-type").size(), 1u);
  }
}

// With a CA file, the listener a private CA signed is verified; a listener that signed its
// own certificate is refused all the same.
TEST(HttpSettingsTest, TheCaFileVerifiesTheListener) {
  test::PrivateCa ca = test::MakePrivateCa(TempDir());
  HttpListener signed_by_ca(ca.listener);
  HttpClient client(HttpSettings{{}, ca.ca_file});
  ConfigureLog(LogLevel::kWarning, LogPath());
  EXPECT_NO_THROW(client.Post("application/json", "{}", signed_by_ca.Url("/")));
  HttpListener self_signed(test::MakeSelfSignedCertificate(TempDir()));
  EXPECT_THROW(client.Post("application/json", "{}", self_signed.Url("/")), PostFailed);
  EXPECT_EQ(signed_by_ca.Requests().size(), 1u);
  EXPECT_TRUE(self_signed.Requests().empty());
}

TEST(HttpPostHangTest, ListenerThatNeverAnswersHoldsThePostUntilItGoes) {
  HttpListener listener;
  HttpResponse never;
  never.delay = std::chrono::minutes(10);
  listener.Enqueue(never);
  ConfigureLog(LogLevel::kWarning, LogPath());
  HttpClient client;
  std::future<bool> failed = std::async(std::launch::async, [&] {
    try {
      client.Post("application/json", "{}", listener.Url("/"));
    } catch (const PostFailed&) {
      return true;
    }
    return false;
  });
  struct StopFirst {  // on every way out, before the future waits for the post
    HttpListener& listener;
    ~StopFirst() { listener.Stop(); }
  } stop_first{listener};
  ASSERT_TRUE(listener.WaitForRequests(1, std::chrono::seconds(10)));
  // No time-out of the client's own: the post is still waiting.
  EXPECT_EQ(failed.wait_for(std::chrono::milliseconds(700)), std::future_status::timeout);
  listener.Stop();  // cuts the connection
  ASSERT_EQ(failed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(failed.get());
}

TEST(HttpPostFunctionTest, TheRunsOneClientReusesItsConnection) {
  HttpListener listener;
  ConfigureLog(LogLevel::kWarning, LogPath());
  Payload payload{"application/json", "{}", listener.Url("/")};
  for (int i = 0; i < 3; ++i) HttpPost(payload, RunOptions{});
  EXPECT_EQ(listener.Requests().size(), 3u);
  EXPECT_EQ(listener.ConnectionCount(), 1);
}

}  // namespace
}  // namespace vantrel
