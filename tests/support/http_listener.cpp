// The test HTTP listener: an accept thread plus one thread per connection, plain TCP or
// TLS through OpenSSL. Every blocking call wakes at least every 200 ms to look at the
// stop flag, so Stop() always returns promptly and no test waits on a dead peer.
#include "support/http_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vantrel::test {
namespace {

// Serve stops reading a head once the buffer passes this size and drops the connection if no blank
// line has arrived by then.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;
// Measured from the last byte received, not from the connection's start.
constexpr auto kIdleLimit = std::chrono::seconds(60);  // a silent client is dropped

// Characters go through unsigned char because std::tolower is undefined for negative values other
// than EOF.
bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Trims only spaces and tabs; an all-blank string gives "".
std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Takes the oldest entry of OpenSSL's error queue; "no detail" when the queue is empty.
std::string OpenSslError(const std::string& what) {
  unsigned long code = ERR_get_error();
  char text[256] = "no detail";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  return what + ": " + text;
}

// Binds the free function at compile time, so each unique_ptr below holds only the pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

// `write` follows the PEM_write convention of 1 for success. The file is closed before that result
// is checked, so a failed write does not leave it open.
void WritePem(const std::string& path, const std::function<int(std::FILE*)>& write) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  int ok = write(f);
  std::fclose(f);
  if (ok != 1) throw std::runtime_error(OpenSslError("cannot write " + path));
}

// The connection's byte stream, plain or TLS. Reads return >0 bytes, 0 at end of
// stream, -1 for "nothing yet, try again", and throw nothing.
class Stream {
 public:
  // The Stream owns the SSL object (freed here) but not `fd`; Serve closes the descriptor
  // afterwards.
  Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~Stream() {
    if (ssl_ != nullptr) SSL_free(ssl_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Poll is skipped when OpenSSL already holds decrypted bytes, since the socket would not show
  // them as readable. A 200 ms poll timeout or EINTR gives -1, and any other poll failure is
  // treated as end of stream. The receive timeout set in AcceptLoop turns a stalled recv into
  // EAGAIN, which is also -1.
  long Read(char* buf, std::size_t n) {
    if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
      pollfd p{fd_, POLLIN, 0};
      int r = poll(&p, 1, 200);
      if (r == 0) return -1;
      if (r < 0) return errno == EINTR ? -1 : 0;
    }
    if (ssl_ == nullptr) {
      ssize_t got = recv(fd_, buf, n, 0);
      if (got < 0) return (errno == EAGAIN || errno == EINTR) ? -1 : 0;
      return static_cast<long>(got);
    }
    int got = SSL_read(ssl_, buf, static_cast<int>(n));
    if (got > 0) return got;
    int err = SSL_get_error(ssl_, got);
    // Any other SSL error, a clean close_notify included, ends the stream.
    return (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) ? -1 : 0;
  }

  // Loops over partial writes. MSG_NOSIGNAL keeps a hang-up from raising SIGPIPE, and the 5-second
  // send timeout from AcceptLoop makes a stuck send fail with EAGAIN, which returns false.
  bool WriteAll(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      if (ssl_ == nullptr) {
        ssize_t put = send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (put < 0) {
          if (errno == EINTR) continue;
          return false;
        }
        done += static_cast<std::size_t>(put);
      } else {
        int put = SSL_write(ssl_, data.data() + done, static_cast<int>(data.size() - done));
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
      }
    }
    return true;
  }

 private:
  int fd_;
  SSL* ssl_;
};

// Parses a chunked body from `buf` starting at `pos`. Returns true with the body and the
// end position when complete; false when more bytes are needed. Throws on bad syntax.
bool ParseChunked(const std::string& buf, std::size_t pos, std::string* body, std::size_t* end) {
  body->clear();
  for (;;) {
    std::size_t eol = buf.find("\r\n", pos);
    if (eol == std::string::npos) return false;
    std::string size_text = buf.substr(pos, eol - pos);
    std::size_t semi = size_text.find(';');
    if (semi != std::string::npos) size_text.resize(semi);
    std::size_t size = std::stoul(Trim(size_text), nullptr, 16);
    pos = eol + 2;
    if (size == 0) {
      // Trailers, then an empty line.
      for (;;) {
        std::size_t tl = buf.find("\r\n", pos);
        if (tl == std::string::npos) return false;
        bool empty = tl == pos;
        pos = tl + 2;
        if (empty) {
          *end = pos;
          return true;
        }
      }
    }
    // The chunk's data and the two bytes after it must both be buffered; those two bytes are
    // skipped without being checked.
    if (buf.size() < pos + size + 2) return false;
    body->append(buf, pos, size);
    pos += size + 2;
  }
}

// A certificate for `key`, valid for a day and named CN `cn`, signed with `issuer_key` by
// `issuer` (by itself when `issuer` is null). A CA certificate may sign certificates; any
// other is for "localhost" and 127.0.0.1.
X509Ptr MakeCertificate(EVP_PKEY* key, const char* cn, long serial, bool ca, X509* issuer,
                        EVP_PKEY* issuer_key) {
  // Version value 2 selects X.509 v3, which the extensions below need; validity runs from 60
  // seconds ago to a day ahead.
  X509Ptr cert(X509_new());
  if (!cert) throw std::runtime_error(OpenSslError("X509_new"));
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  // With no issuer the certificate names and signs itself: its issuer name is its own subject, and
  // the extension context uses it as signer.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, signer, cert.get(), nullptr, nullptr, 0);
  auto add = [&](int nid, const char* value) {
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    if (!ext || X509_add_ext(cert.get(), ext.get(), -1) != 1) {
      throw std::runtime_error(OpenSslError(std::string("extension ") + value));
    }
  };
  if (ca) {
    add(NID_basic_constraints, "critical,CA:TRUE");
    add(NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  }
  if (X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) == 0) {
    throw std::runtime_error(OpenSslError("X509_sign"));
  }
  return cert;
}

PKeyPtr MakeKey() {
  // An EC key on the P-256 curve.
  PKeyPtr key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error(OpenSslError("EVP_EC_gen"));
  return key;
}

// The names inside `dir` are fixed, so a second call on the same directory overwrites the first
// pair.
SelfSignedCertificate WriteListenerFiles(const std::string& dir, X509* cert, EVP_PKEY* key) {
  SelfSignedCertificate out{dir + "/listener-cert.pem", dir + "/listener-key.pem"};
  WritePem(out.cert_file, [&](std::FILE* f) { return PEM_write_X509(f, cert); });
  WritePem(out.key_file, [&](std::FILE* f) {
    return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
  return out;
}

}  // namespace

// Returns every value for `name`, matched without regard to case, in the order the headers
// arrived; empty if there is none.
std::vector<std::string> HttpRequest::HeaderValues(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [n, v] : headers) {
    if (EqualsNoCase(n, name)) values.push_back(v);
  }
  return values;
}

SelfSignedCertificate MakeSelfSignedCertificate(const std::string& dir) {
  PKeyPtr key = MakeKey();
  X509Ptr cert = MakeCertificate(key.get(), "localhost", 1, false, nullptr, nullptr);
  return WriteListenerFiles(dir, cert.get(), key.get());
}

// The CA (serial 1) signs a leaf (serial 2) for localhost. The leaf and its key become the
// listener files, and only the CA certificate goes to private-ca.pem, for clients to trust.
PrivateCa MakePrivateCa(const std::string& dir) {
  PKeyPtr ca_key = MakeKey();
  X509Ptr ca = MakeCertificate(ca_key.get(), "Vantrel Test CA", 1, true, nullptr, nullptr);
  PKeyPtr key = MakeKey();
  X509Ptr cert = MakeCertificate(key.get(), "localhost", 2, false, ca.get(), ca_key.get());
  PrivateCa out{dir + "/private-ca.pem", WriteListenerFiles(dir, cert.get(), key.get())};
  WritePem(out.ca_file, [&](std::FILE* f) { return PEM_write_X509(f, ca.get()); });
  return out;
}

struct HttpListener::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() {
    if (ctx != nullptr) SSL_CTX_free(ctx);
  }
};

// An empty certificate path means plain HTTP with no TLS context.
HttpListener::HttpListener() : HttpListener(SelfSignedCertificate{}) {}

HttpListener::HttpListener(const SelfSignedCertificate& tls) {
  // A client that hangs up must not kill the test process with SIGPIPE (SSL_write).
  std::signal(SIGPIPE, SIG_IGN);
  if (!tls.cert_file.empty()) {
    tls_ = std::make_unique<Tls>();
    tls_->ctx = SSL_CTX_new(TLS_server_method());
    if (tls_->ctx == nullptr ||
        SSL_CTX_use_certificate_file(tls_->ctx, tls.cert_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_->ctx, tls.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error(OpenSslError("listener TLS set-up"));
    }
  }
  // Port 0 on the loopback address lets the kernel choose a free port, which getsockname reads
  // back.
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listen_fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 64) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::string err = std::strerror(errno);
    // A constructor that throws runs no destructor, so the socket is closed here; tls_ is still
    // freed by its unique_ptr.
    close(listen_fd_);
    throw std::runtime_error("listener bind/listen: " + err);
  }
  port_ = ntohs(addr.sin_port);
  // The accept thread starts last, after listen_fd_ and port_ are set.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpListener::~HttpListener() { Stop(); }

std::string HttpListener::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

// Scripted responses are served first in, first out, ahead of any handler.
void HttpListener::Enqueue(HttpResponse response) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back(std::move(response));
}

void HttpListener::RefuseExpectations() { refuse_expectations_ = true; }

void HttpListener::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<HttpRequest> HttpListener::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int HttpListener::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

// Counts every recorded request, including those refused with 417; false if `n` is not reached
// within `timeout`.
bool HttpListener::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

void HttpListener::Stop() {
  // exchange makes the second and later calls, such as the destructor's after an explicit Stop,
  // return at once.
  if (stopping_.exchange(true)) return;
  changed_.notify_all();
  // The acceptor is joined before workers_ is swapped out, so no thread can be added after the
  // swap.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Shutting down each open connection wakes workers blocked in poll, recv or SSL calls;
    // notify_all wakes any waiting out a response delay.
    for (int fd : open_fds_) shutdown(fd, SHUT_RDWR);
    workers.swap(workers_);
  }
  changed_.notify_all();
  for (std::thread& t : workers) t.join();
  // The listening socket is closed only after every thread that could use it has ended.
  if (listen_fd_ >= 0) close(listen_fd_);
  listen_fd_ = -1;
}

void HttpListener::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 100 ms poll bounds how long the loop takes to notice stopping_.
    if (poll(&p, 1, 100) <= 0) continue;
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    // A 200 ms receive timeout keeps reads and the TLS handshake returning often enough to check
    // the stop flag; sends give up after 5 seconds.
    timeval tv{0, 200 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    timeval send_tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_tv, sizeof send_tv);
    std::lock_guard<std::mutex> lock(mutex_);
    // Connection numbers start at 1 and are also the value of ConnectionCount.
    int connection = ++connections_;
    open_fds_.push_back(fd);
    workers_.emplace_back([this, fd, connection] { Serve(fd, connection); });
  }
}

HttpResponse HttpListener::NextResponse(const HttpRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!script_.empty()) {
      HttpResponse r = std::move(script_.front());
      script_.pop_front();
      return r;
    }
    // The handler is copied under the lock and called outside it, so it may call Enqueue, Requests
    // or SetHandler without deadlock. With no script and no handler, a default HttpResponse is
    // used.
    handler = handler_;
  }
  return handler ? handler(request) : HttpResponse{};
}

void HttpListener::Serve(int fd, int connection) {
  SSL* ssl = nullptr;
  bool usable = true;
  if (tls_) {
    ssl = SSL_new(tls_->ctx);
    usable = ssl != nullptr && SSL_set_fd(ssl, fd) == 1;
    // The handshake retries while it wants more bytes, but gives up on any other error, on stop,
    // or after 10 seconds; the connection is then closed without serving.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (usable) {
      int r = SSL_accept(ssl);
      if (r == 1) break;
      int err = SSL_get_error(ssl, r);
      bool again = err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE;
      if (!again || stopping_ || std::chrono::steady_clock::now() > deadline) usable = false;
    }
  }
  auto linger_reset = false;
  {
    Stream stream(fd, ssl);
    std::string buf;
    char chunk[16384];
    auto last_activity = std::chrono::steady_clock::now();
    // Reads until `pred` holds for the buffer; false on end of stream, stop or idle limit.
    auto fill = [&](const std::function<bool()>& pred) {
      while (!pred()) {
        if (stopping_ || std::chrono::steady_clock::now() - last_activity > kIdleLimit) {
          return false;
        }
        long got = stream.Read(chunk, sizeof chunk);
        if (got == 0) return false;
        if (got > 0) {
          buf.append(chunk, static_cast<std::size_t>(got));
          last_activity = std::chrono::steady_clock::now();
        }
      }
      return true;
    };

    // Keep-alive loop: bytes past one request stay in `buf` and begin the next.
    while (usable && !stopping_) {
      std::size_t head_end = std::string::npos;
      if (!fill([&] {
            head_end = buf.find("\r\n\r\n");
            return head_end != std::string::npos || buf.size() > kMaxHeaderBytes;
          }) ||
          head_end == std::string::npos) {
        break;
      }
      HttpRequest req;
      req.connection = connection;
      std::string head = buf.substr(0, head_end);
      std::size_t line_end = head.find("\r\n");
      std::string request_line = head.substr(0, line_end);
      // Split at the first and last spaces; a line with only one space is malformed and drops the
      // connection.
      std::size_t s1 = request_line.find(' ');
      std::size_t s2 = request_line.rfind(' ');
      if (s1 == std::string::npos || s2 == s1) break;
      req.method = request_line.substr(0, s1);
      req.target = request_line.substr(s1 + 1, s2 - s1 - 1);
      req.version = request_line.substr(s2 + 1);
      // Header lines without a colon are skipped.
      std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
      while (pos < head.size()) {
        std::size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        std::string line = head.substr(pos, e - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
          req.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
        }
        pos = e + 2;
      }
      // Removes the head and the blank line ending it, leaving any body bytes.
      buf.erase(0, head_end + 4);

      std::vector<std::string> expect = req.HeaderValues("Expect");
      // Only the first Expect value is checked.
      if (!expect.empty() && EqualsNoCase(expect.front(), "100-continue")) {
        if (refuse_expectations_) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            // The refused request is recorded without a body, and its body is not read.
            requests_.push_back(req);
          }
          changed_.notify_all();
          if (!stream.WriteAll("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\n\r\n")) {
            break;
          }
          continue;  // the client sends the request again, body and all, or gives up
        }
        if (!stream.WriteAll("HTTP/1.1 100 Continue\r\n\r\n")) break;
      }
      std::vector<std::string> te = req.HeaderValues("Transfer-Encoding");
      std::vector<std::string> cl = req.HeaderValues("Content-Length");
      bool complete = true;
      try {
        // Chunked wins when the last Transfer-Encoding value is "chunked", otherwise the first
        // Content-Length is used; with neither the body stays empty.
        if (!te.empty() && EqualsNoCase(te.back(), "chunked")) {
          std::size_t end = 0;
          complete = fill([&] { return ParseChunked(buf, 0, &req.body, &end); });
          if (complete) buf.erase(0, end);
        } else if (!cl.empty()) {
          // A non-numeric length throws here and lands in the catch below.
          std::size_t length = std::stoul(cl.front());
          complete = fill([&] { return buf.size() >= length; });
          if (complete) {
            req.body = buf.substr(0, length);
            buf.erase(0, length);
          }
        }
      } catch (const std::exception&) {
        complete = false;  // a malformed length or chunk: drop the connection
      }
      if (!complete) break;

      bool client_closes = false;
      for (const std::string& v : req.HeaderValues("Connection")) {
        if (EqualsNoCase(v, "close")) client_closes = true;
      }
      // The response is chosen before the request is recorded, so a handler does not yet see this
      // request in Requests().
      HttpResponse resp = NextResponse(req);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req);
      }
      changed_.notify_all();
      if (resp.delay.count() > 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits out the delay unless Stop sets stopping_ first; other notifications recheck the
        // predicate and keep waiting.
        changed_.wait_for(lock, resp.delay, [&] { return stopping_.load(); });
      }
      if (stopping_) break;
      // Silent close writes nothing. Reset sets a zero linger below, so close sends a reset, and
      // skips the TLS close_notify. Raw writes `resp.raw` as is and then closes.
      if (resp.action == HttpResponse::Action::kCloseSilently) break;
      if (resp.action == HttpResponse::Action::kReset) {
        linger_reset = true;
        break;
      }
      if (resp.action == HttpResponse::Action::kRaw) {
        stream.WriteAll(resp.raw);
        break;
      }
      // Content-Length always comes from the body's size, even for HEAD, whose body is not sent.
      std::string out = "HTTP/1.1 " + std::to_string(resp.status) + " " + resp.reason + "\r\n";
      out += "Content-Length: " + std::to_string(resp.body.size()) + "\r\n";
      for (const auto& [n, v] : resp.headers) out += n + ": " + v + "\r\n";
      // The connection closes after this response if either the response or the client asks for
      // it.
      bool closing = resp.close_after || client_closes;
      if (closing) out += "Connection: close\r\n";
      out += "\r\n";
      if (req.method != "HEAD") out += resp.body;
      if (!stream.WriteAll(out) || closing) break;
    }
    if (ssl != nullptr && !linger_reset) SSL_shutdown(ssl);
  }  // frees the SSL object
  // The descriptor leaves open_fds_ and is closed under the lock, so Stop's shutdown loop never
  // touches a descriptor number that was already closed and reused.
  std::lock_guard<std::mutex> lock(mutex_);
  if (linger_reset) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  close(fd);
}

}  // namespace vantrel::test
