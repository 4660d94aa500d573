// A small HTTP/1.1 server for the tests: runs on its own thread on 127.0.0.1 (ephemeral
// port), answers each request from a script, and records what it received. An optional
// HTTPS mode serves a self-signed certificate made at test time, for the tests of
// certificate verification.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::test {

// One request as the listener read it. Header names keep the case the client sent.
struct HttpRequest {
  std::string method;
  std::string target;  // the request target of the request line, e.g. "/path?q"
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;    // after de-chunking, when the client sent chunks
  int connection = 0;  // 1 for the first connection the listener accepted, and so on

  // Values of every header named `name` (compared without regard to case), in order.
  std::vector<std::string> HeaderValues(const std::string& name) const;
};

// What the listener does with one request.
struct HttpResponse {
  enum class Action {
    kAnswer,         // send the status line, headers and body
    kCloseSilently,  // read the request, then close the connection without a byte
    kReset,          // read the request, then reset the connection (RST)
    kRaw,            // send `raw` as it is, then close the connection
  };
  int status = 200;
  std::string reason = "OK";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Length
  std::chrono::milliseconds delay{0};  // before answering; cut short by Stop()
  Action action = Action::kAnswer;
  std::string raw;
  bool close_after = false;  // answer with "Connection: close" and close
};

// Paths of a self-signed certificate and its key (PEM), for CN and subjectAltName
// "localhost" and IP 127.0.0.1, valid for a day. Made with the OpenSSL API.
struct SelfSignedCertificate {
  std::string cert_file;
  std::string key_file;
};
SelfSignedCertificate MakeSelfSignedCertificate(const std::string& dir);

// A private certificate authority (its certificate in `ca_file`, PEM) and, in the form the
// listener takes, a certificate it signed for "localhost" and 127.0.0.1, valid for a day.
struct PrivateCa {
  std::string ca_file;
  SelfSignedCertificate listener;
};
PrivateCa MakePrivateCa(const std::string& dir);

class HttpListener {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Starts listening on 127.0.0.1 at an ephemeral port. With a certificate, speaks HTTPS.
  HttpListener();
  explicit HttpListener(const SelfSignedCertificate& tls);
  ~HttpListener();  // Stop()
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path` (or https:// in HTTPS mode).
  std::string Url(const std::string& path = "/") const;

  // Responses for the next requests, in order; when the queue is empty the handler
  // answers (by default 200 OK with an empty body).
  void Enqueue(HttpResponse response);
  void SetHandler(Handler handler);
  // From now on answers a request that asks "Expect: 100-continue" with 417 before its
  // body, as a listener that does not take the expectation; the request is recorded
  // without a body.
  void RefuseExpectations();

  std::vector<HttpRequest> Requests() const;
  int ConnectionCount() const;  // TCP connections accepted so far

  // Waits until `n` requests have been read, or `timeout` has passed; true if reached.
  bool WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;

  // Stops accepting, cuts open connections and joins every thread. Idempotent.
  void Stop();

 private:
  struct Tls;
  void AcceptLoop();
  void Serve(int fd, int connection);
  HttpResponse NextResponse(const HttpRequest& request);

  int listen_fd_ = -1;
  int port_ = 0;
  std::unique_ptr<Tls> tls_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> refuse_expectations_{false};
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
  std::deque<HttpResponse> script_;
  Handler handler_;
  std::vector<HttpRequest> requests_;
  int connections_ = 0;
};

}  // namespace vantrel::test
