// The HTTP post: one libcurl easy handle for the run, so its connection carries over from
// one post to the next. The options of the run are set on it once; each post sets only its
// URL, body and headers, which replace the last post's.
// Outcomes are logged here; a failed post is raised as PostFailed for the pump to turn
// into TidyUp("HTTP Failure"). A bulk post's 2xx answer is judged by its items as well.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "delivery/body_pieces.h"
#include "delivery/payload.h"
#include "startup/run_options.h"

namespace vantrel {

// A failed post: a status outside 200-299, or a request the client reports as failed
// (refused URL, no connection, TLS handshake or certificate, broken response). The
// ERROR line "Posting to '%s' failed." has already been written when this is thrown;
// what() is the client's description of the failure.
class PostFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Any other libcurl failure (initialisation, out of memory, a refused option): not a
// failed request, so no "Posting ... failed" line; it goes to the pump's catch-all.
class HttpClientError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most of a response body that a post keeps, to show in its log line.
constexpr std::size_t kMaxLoggedResponse = std::size_t{16} * 1024 * 1024;

// What every post of a run sends beyond its body and its Content-type, and whom it trusts.
struct HttpSettings {
  std::vector<std::string> headerLines;  // "Name: value", as start-up checked them
  std::string caFile;                    // PEM CAs in place of the system's; empty: the system's
};

// How a 2xx answer is judged: by its status alone, or, for a bulk post, by its items too
// (delivery/bulk_answer.h).
enum class AnswerRule { kStatus, kBulkItems };

class HttpClient {
 public:
  // Initialises libcurl for the process on first use, then creates the easy handle.
  // The process must ignore SIGPIPE (main does), so that a listener that hangs up is a
  // failed request. Throws HttpClientError.
  explicit HttpClient(HttpSettings settings = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // POSTs `postdata` to `fullURL` with the header "Content-type: <contentType>" and the
  // header lines of the settings. Returns when the listener answered 200-299 and, with
  // kBulkItems, the answer reports no failed item. Throws PostFailed (after the WARNING
  // and ERROR lines) or HttpClientError, as described above; a bulk answer with failed
  // items fails as if its status were the highest status of those items. No time-out: a
  // listener that never answers holds the call. The request is sent at most once: a
  // connection that dies before the answer fails the post (see the implementation
  // notes). At most kMaxLoggedResponse bytes of the answer are kept, for the log and the
  // bulk items; the rest is read and dropped.
  // `subject` names what the INFO line "Posting <contentType> <subject> to '<url>'" posts.
  void Post(const std::string& contentType, const std::string& postdata, const std::string& fullURL,
            AnswerRule rule = AnswerRule::kStatus, const std::string& subject = "message");
  // The same post with a body of `length` bytes made by `pieces` while it is sent: the
  // request is the same, its Content-Length header included.
  void Post(const std::string& contentType, BodyPieces& pieces, std::size_t length,
            const std::string& fullURL, AnswerRule rule = AnswerRule::kStatus,
            const std::string& subject = "message");

 private:
  struct EasyDeleter {
    void operator()(CURL* easy) const;
  };
  struct SlistDeleter {
    void operator()(curl_slist* list) const;
  };
  using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

  static int OnRequestStart(void* self, char* primaryIp, char* localIp, int primaryPort,
                            int localPort);
  static std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* self);
  static int OnSeek(void* self, curl_off_t offset, int origin);
  // The post of the body in `postdata`, or from `pieces_` when that is set.
  void Perform(const std::string& contentType, const std::string* postdata, std::size_t length,
               const std::string& fullURL, AnswerRule rule, const std::string& subject);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

  // The options every post of the run shares: callbacks, the error buffer, the CA file.
  void SetRunOptions();
  curl_slist* HeadersFor(const std::string& contentType);
  void CheckURL(const std::string& fullURL);
  std::string ResponseText() const;
  // The reason phrase of the last status line, else the standard one for `status`.
  std::string StatusPhrase(long status) const;
  // The WARNING line with `phrase` (or `status` when it has none) and the failed post.
  [[noreturn]] void FailWithStatus(const std::string& fullURL, long status,
                                   const std::string& phrase, const std::string& description);

  HttpSettings settings_;
  std::unique_ptr<CURL, EasyDeleter> easy_;
  std::vector<std::pair<std::string, SlistPtr>> headerLists_;  // one per content type
  std::string checkedURL_;                                     // the last URL that passed CheckURL

  int requestsStarted_ = 0;        // by libcurl, for the post under way
  bool repeatRefused_ = false;     // a repeat of the request was stopped before it left
  std::string body_;               // the answer's first bytes; reused between posts
  std::uint64_t bodyDropped_ = 0;  // bytes of the answer beyond kMaxLoggedResponse
  std::string reason_;             // reason phrase of the last status line
  bool atBlockStart_ = true;
  BodyPieces* pieces_ = nullptr;  // the body of the post under way, when it comes in pieces
  std::string piece_;             // the piece being sent, from pieceAt_ on
  std::size_t pieceAt_ = 0;
  std::exception_ptr callbackError_;
  const char* callbackFailure_ = "";  // what the callback that failed was doing
  char errorBuffer_[CURL_ERROR_SIZE];
};

// Posts one payload with the run's one client, created on first use with the header
// lines and CA file of `options` (a run's options never change) and kept until the
// process ends, so every post of the run can reuse the connection. A bulk payload's
// answer is judged by its items.
void HttpPost(const Payload& payload, const RunOptions& options);

}  // namespace vantrel
