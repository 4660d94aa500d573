// The HTTP post over libcurl. Implementation notes: the easy handle is kept for the run,
// its options of the run set once, so its connection cache keeps the connection to the
// listener open for the next post. Each post sets all that is its own (URL, body, header
// list) and clears what the callbacks gather; libcurl carries no other state from one
// transfer to the next here, as no cookie engine and no authentication beyond the URL's
// Basic credentials are asked for. The header lists are built once per content type and
// the response buffer is reused, so a post allocates nothing of its own on the success
// path with INFO off, but for the JSON reader's reading of a bulk post's answer.
// The body goes to libcurl as POSTFIELDS, so a small request leaves in one send, headers
// and body together; a body in pieces goes through the read callback, with the same
// Content-Length. libcurl sends a request again when a reused connection dies before
// any answer (it retries on a new connection), after a redirect (not followed here), in a
// multi-pass authentication (not asked for: only Basic, which goes with the first
// request) and after a 417 answer to "Expect: 100-continue". The request-start callback
// lets the first request of a post through, and a repeat only after a 417, which comes
// before the body is sent; any other repeat is refused before it is sent, a failed post,
// so a listener that stored a request and then dropped the connection never receives it
// twice.
#include "delivery/http_client.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "base/log.h"
#include "delivery/bulk_answer.h"
#include "delivery/http_text.h"
#include "startup/listener_url.h"

namespace vantrel {
namespace {

// Which way a failure of the post goes; see RaiseHttpError.
enum class HttpFailure { kRequest, kClient };

// The one place that composes and raises the HTTP error. A request failure (kRequest) is
// the post's own: a URL refused by CheckURL or by libcurl, no connection, a failed TLS
// handshake or certificate check, a broken or lost response, an answer outside 200-299.
// It writes ERROR "Posting to '%s' failed.\n%s" with the redacted `fullURL` and the
// description, and throws PostFailed, which the pump turns into TidyUp("HTTP Failure").
// Everything else (kClient) is the client itself failing: libcurl that cannot start, no
// memory, an option it refuses, a callback that failed, a status it cannot report. That
// throws HttpClientError and writes no line, for the get loop's catch-all. A `rc` other
// than CURLE_OK adds libcurl's text for it after ": ".
[[noreturn]] void RaiseHttpError(HttpFailure kind, const std::string& fullURL,
                                 std::string description, CURLcode rc = CURLE_OK) {
  if (rc != CURLE_OK) description += std::string(": ") + curl_easy_strerror(rc);
  if (kind == HttpFailure::kClient) throw HttpClientError(description);
  LogError("Posting to '" + RedactURL(fullURL) + "' failed.\n" + description);
  throw PostFailed(description);
}

// libcurl wants curl_global_init before any other call, once per process.
void GlobalInit() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) {
    RaiseHttpError(HttpFailure::kClient, "", "Cannot initialise the HTTP client (curl_global_init)",
                   result);
  }
}

// The results of curl_easy_perform that say the client itself broke, not that the
// request failed. Everything else (the URL, the connection, TLS, the response) is a
// failed request.
HttpFailure FailureOf(CURLcode rc) {
  switch (rc) {
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_FUNCTION_NOT_FOUND:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_RECURSIVE_API_CALL:
    case CURLE_AGAIN:
      return HttpFailure::kClient;
    default:
      return HttpFailure::kRequest;
  }
}

// libcurl's detailed text of a transfer's first failure, without its line end.
std::string ErrorDetail(const char* errorBuffer) {
  std::string detail = errorBuffer;
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
  return detail;
}

// What a failed curl_easy_perform says: libcurl's detailed text first, its generic text
// for `rc` after it unless the detail holds it already.
std::string DescribeTransferFailure(CURLcode rc, const char* errorBuffer) {
  std::string generic = curl_easy_strerror(rc);
  const std::string detail = ErrorDetail(errorBuffer);
  if (detail.empty()) return generic;
  return detail.find(generic) != std::string::npos ? detail : detail + " (" + generic + ")";
}

template <typename T>
void SetOption(CURL* easy, CURLoption option, T value, const char* name) {
  CURLcode rc = curl_easy_setopt(easy, option, value);
  if (rc != CURLE_OK) {
    RaiseHttpError(HttpFailure::kClient, "",
                   std::string("Cannot set ") + name + " on the HTTP client", rc);
  }
}

}  // namespace

void HttpClient::EasyDeleter::operator()(CURL* easy) const { curl_easy_cleanup(easy); }
void HttpClient::SlistDeleter::operator()(curl_slist* list) const { curl_slist_free_all(list); }

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {
  GlobalInit();
  easy_.reset(curl_easy_init());
  if (!easy_) {
    RaiseHttpError(HttpFailure::kClient, "",
                   "Cannot create the HTTP client handle (curl_easy_init)");
  }
  errorBuffer_[0] = '\0';
  SetRunOptions();
}

HttpClient::~HttpClient() = default;

void HttpClient::SetRunOptions() {
  CURL* easy = easy_.get();
  SetOption(easy, CURLOPT_ERRORBUFFER, errorBuffer_, "CURLOPT_ERRORBUFFER");
  SetOption(easy, CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
  SetOption(easy, CURLOPT_POST, 1L, "CURLOPT_POST");
  SetOption(easy, CURLOPT_PREREQFUNCTION, &HttpClient::OnRequestStart, "CURLOPT_PREREQFUNCTION");
  SetOption(easy, CURLOPT_PREREQDATA, static_cast<void*>(this), "CURLOPT_PREREQDATA");
  if (!settings_.caFile.empty()) {
    // The file alone: libcurl would otherwise also trust the folder it was built with.
    SetOption(easy, CURLOPT_CAINFO, settings_.caFile.c_str(), "CURLOPT_CAINFO");
#ifndef _WIN32
    SetOption(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr), "CURLOPT_CAPATH");
#endif
  }
  SetOption(easy, CURLOPT_WRITEFUNCTION, &HttpClient::OnBody, "CURLOPT_WRITEFUNCTION");
  SetOption(easy, CURLOPT_WRITEDATA, static_cast<void*>(this), "CURLOPT_WRITEDATA");
  SetOption(easy, CURLOPT_HEADERFUNCTION, &HttpClient::OnHeader, "CURLOPT_HEADERFUNCTION");
  SetOption(easy, CURLOPT_HEADERDATA, static_cast<void*>(this), "CURLOPT_HEADERDATA");
  SetOption(easy, CURLOPT_READFUNCTION, &HttpClient::OnRead, "CURLOPT_READFUNCTION");
  SetOption(easy, CURLOPT_READDATA, static_cast<void*>(this), "CURLOPT_READDATA");
  SetOption(easy, CURLOPT_SEEKFUNCTION, &HttpClient::OnSeek, "CURLOPT_SEEKFUNCTION");
  SetOption(easy, CURLOPT_SEEKDATA, static_cast<void*>(this), "CURLOPT_SEEKDATA");
}

curl_slist* HttpClient::HeadersFor(const std::string& contentType) {
  for (const auto& [type, list] : headerLists_) {
    if (type == contentType) return list.get();
  }
  // "Content-type" spelled so; libcurl matches it without regard to case, so it adds no
  // Content-Type of its own.
  auto outOfMemory = [] {
    RaiseHttpError(HttpFailure::kClient, "", "Out of memory building the request headers");
  };
  std::string line = "Content-type: " + contentType;
  SlistPtr list(curl_slist_append(nullptr, line.c_str()));
  if (!list) outOfMemory();
  for (const std::string& header : settings_.headerLines) {
    if (curl_slist_append(list.get(), header.c_str()) == nullptr) outOfMemory();
  }
  headerLists_.emplace_back(contentType, std::move(list));
  return headerLists_.back().second.get();
}

void HttpClient::CheckURL(const std::string& fullURL) {
  if (!checkedURL_.empty() && fullURL == checkedURL_) return;  // same URL every post
  std::optional<std::string> fault;
  try {
    fault = ListenerURLFault(fullURL);
  } catch (const std::bad_alloc&) {
    RaiseHttpError(HttpFailure::kClient, "", "Out of memory checking the URL");
  }
  if (fault) RaiseHttpError(HttpFailure::kRequest, fullURL, "URL rejected: " + *fault);
  checkedURL_ = fullURL;
}

int HttpClient::OnRequestStart(void* self, char*, char*, int, int) {
  auto* client = static_cast<HttpClient*>(self);
  if (client->requestsStarted_++ == 0) return CURL_PREREQFUNC_OK;
  long status = 0;
  curl_easy_getinfo(client->easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status == 417) return CURL_PREREQFUNC_OK;  // the body never left; sent now, once
  client->repeatRefused_ = true;
  return CURL_PREREQFUNC_ABORT;
}

std::size_t HttpClient::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* client = static_cast<HttpClient*>(self);
  const std::size_t length = size * count;
  // An answer of any length is read to its end, so the post's outcome stays the
  // status's; only its first bytes are kept for the log line.
  const std::size_t room = kMaxLoggedResponse - std::min(kMaxLoggedResponse, client->body_.size());
  const std::size_t kept = std::min(length, room);
  try {
    client->body_.append(data, kept);
  } catch (...) {
    client->callbackError_ = std::current_exception();
    return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
  }
  client->bodyDropped_ += length - kept;
  return length;
}

std::string HttpClient::ResponseText() const {
  std::string text = ToValidUTF8(body_);
  if (bodyDropped_ > 0) text += " ... (" + std::to_string(bodyDropped_) + " more bytes)";
  return text;
}

std::size_t HttpClient::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* client = static_cast<HttpClient*>(self);
  std::size_t length = size * count;
  std::size_t end = length;
  while (end > 0 && (data[end - 1] == '\r' || data[end - 1] == '\n')) --end;
  if (end == 0) {
    client->atBlockStart_ = true;  // the next line starts another block (after a 1xx)
    return length;
  }
  // The first line of each block is a status line, "HTTP/1.1 200 OK"; libcurl writes
  // "HTTP/2 200 " for HTTP/2, which has no phrase. The last block wins.
  if (client->atBlockStart_ && end > 5 && std::memcmp(data, "HTTP/", 5) == 0) {
    try {
      client->reason_.clear();
      const char* sp = static_cast<const char*>(std::memchr(data, ' ', end));
      if (sp != nullptr) {
        std::size_t code = static_cast<std::size_t>(sp - data) + 1;
        std::size_t phrase = code + 4;  // three digits and a blank
        if (phrase < end && data[code + 3] == ' ') {
          while (end > phrase && (data[end - 1] == ' ' || data[end - 1] == '\t')) --end;
          client->reason_.assign(data + phrase, end - phrase);
        }
      }
    } catch (...) {
      client->callbackError_ = std::current_exception();
      return 0;
    }
  }
  client->atBlockStart_ = false;
  return length;
}

std::string HttpClient::StatusPhrase(long status) const {
  std::string reason = ToValidUTF8(reason_);
  return reason.empty() ? StandardReasonPhrase(status) : reason;
}

void HttpClient::FailWithStatus(const std::string& fullURL, long status, const std::string& phrase,
                                const std::string& description) {
  LogWarning("Status: " + (phrase.empty() ? std::to_string(status) : phrase) + " Response: '" +
             ResponseText() + "'");
  RaiseHttpError(HttpFailure::kRequest, fullURL, description);
}

std::size_t HttpClient::OnRead(char* buffer, std::size_t size, std::size_t count, void* self) {
  auto* client = static_cast<HttpClient*>(self);
  const std::size_t room = size * count;
  try {
    while (client->pieceAt_ == client->piece_.size()) {
      client->pieceAt_ = 0;
      if (!client->pieces_->Next(client->piece_)) return 0;  // the body is all sent
    }
  } catch (...) {
    client->callbackError_ = std::current_exception();
    client->callbackFailure_ = "Out of memory making the HTTP request body for '";
    return CURL_READFUNC_ABORT;
  }
  const std::size_t n = std::min(room, client->piece_.size() - client->pieceAt_);
  std::memcpy(buffer, client->piece_.data() + client->pieceAt_, n);
  client->pieceAt_ += n;
  return n;
}

// libcurl rewinds the body only to send it once more from its start (after a 417).
int HttpClient::OnSeek(void* self, curl_off_t offset, int origin) {
  auto* client = static_cast<HttpClient*>(self);
  if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  client->pieces_->Rewind();
  client->piece_.clear();
  client->pieceAt_ = 0;
  return CURL_SEEKFUNC_OK;
}

void HttpClient::Post(const std::string& contentType, const std::string& postdata,
                      const std::string& fullURL, AnswerRule rule, const std::string& subject) {
  pieces_ = nullptr;
  Perform(contentType, &postdata, postdata.size(), fullURL, rule, subject);
}

void HttpClient::Post(const std::string& contentType, BodyPieces& pieces, std::size_t length,
                      const std::string& fullURL, AnswerRule rule, const std::string& subject) {
  pieces_ = &pieces;
  pieces.Rewind();
  piece_.clear();
  pieceAt_ = 0;
  Perform(contentType, nullptr, length, fullURL, rule, subject);
}

void HttpClient::Perform(const std::string& contentType, const std::string* postdata,
                         std::size_t length, const std::string& fullURL, AnswerRule rule,
                         const std::string& subject) {
  if (LogEnabled(LogLevel::kInfo)) {
    LogInfo("Posting " + contentType + " " + subject + " to '" + RedactURL(fullURL) + "'");
  }
  CheckURL(fullURL);
  curl_slist* headers = HeadersFor(contentType);

  CURL* easy = easy_.get();
  requestsStarted_ = 0;
  repeatRefused_ = false;
  body_.clear();
  bodyDropped_ = 0;
  reason_.clear();
  atBlockStart_ = true;
  callbackError_ = nullptr;
  callbackFailure_ = "Out of memory reading the HTTP response from '";
  errorBuffer_[0] = '\0';
  SetOption(easy, CURLOPT_URL, fullURL.c_str(), "CURLOPT_URL");
  // A body in pieces leaves POSTFIELDS null, which makes libcurl read it from OnRead.
  SetOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length),
            "CURLOPT_POSTFIELDSIZE_LARGE");
  SetOption(easy, CURLOPT_POSTFIELDS,
            postdata != nullptr ? postdata->data() : static_cast<const char*>(nullptr),
            "CURLOPT_POSTFIELDS");
  SetOption(easy, CURLOPT_HTTPHEADER, headers, "CURLOPT_HTTPHEADER");

  CURLcode rc = curl_easy_perform(easy);
  if (callbackError_) {
    RaiseHttpError(HttpFailure::kClient, fullURL, callbackFailure_ + RedactURL(fullURL) + "'");
  }
  if (rc != CURLE_OK) {
    if (repeatRefused_) {
      // libcurl wanted to send the request again (see the notes at the top); say why the
      // post failed, with the first failure libcurl noted (a reset connection, say),
      // rather than that a callback stopped it.
      std::string description =
          "The connection was lost before the listener answered; the request is not sent "
          "again";
      const std::string detail = ErrorDetail(errorBuffer_);
      if (!detail.empty() && detail.find("pre-request callback") == std::string::npos) {
        description += " (" + detail + ")";
      }
      RaiseHttpError(HttpFailure::kRequest, fullURL, description);
    }
    const HttpFailure kind = FailureOf(rc);
    const std::string description = DescribeTransferFailure(rc, errorBuffer_);
    RaiseHttpError(
        kind, fullURL,
        kind == HttpFailure::kClient ? "HTTP client error: " + description : description);
  }

  long status = 0;
  rc = curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (rc != CURLE_OK)
    RaiseHttpError(HttpFailure::kClient, fullURL, "Cannot read the HTTP status", rc);
  if (status >= 200 && status <= 299) {
    if (rule == AnswerRule::kBulkItems) {
      if (std::optional<BulkRefusal> refusal = ReadBulkAnswer(body_, bodyDropped_)) {
        // As if the listener had answered with the worst status of the refused items.
        if (refusal->status != 0) {
          FailWithStatus(fullURL, refusal->status, StandardReasonPhrase(refusal->status),
                         refusal->description);
        }
        FailWithStatus(fullURL, status, StatusPhrase(status), refusal->description);
      }
    }
    if (LogEnabled(LogLevel::kInfo)) LogInfo("Response: '" + ResponseText() + "'");
    return;
  }
  // 3xx as well: redirects are not followed, so the listener never took the message.
  const std::string reason = StatusPhrase(status);
  FailWithStatus(fullURL, status, reason,
                 "HTTP status " + std::to_string(status) + (reason.empty() ? "" : " " + reason));
}

void HttpPost(const Payload& payload, const RunOptions& options) {
  // The run's one handle, kept so its connection is reused.
  static HttpClient client(HttpSettings{options.headerLines, options.cafile.value_or("")});
  const AnswerRule rule = payload.bulk ? AnswerRule::kBulkItems : AnswerRule::kStatus;
  if (payload.pieces) {
    client.Post(payload.contentType, *payload.pieces, payload.length, payload.FullURL, rule,
                payload.subject);
  } else {
    client.Post(payload.contentType, payload.postdata, payload.FullURL, rule, payload.subject);
  }
}

}  // namespace vantrel
