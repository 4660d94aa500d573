// Benchmark of the whole road: N messages of about 600 bytes on a qmlite queue, drained by
// `vantrel -b -w 0` into a local nginx that answers 200, against two bare loops over one
// reused libcurl handle: one posting the same bulk bodies from memory, one getting them
// from the same kind of qmlite queue with the program's get options (committing every 50)
// and posting each. Over HTTP and HTTPS; certificates are always verified (the
// benchmark's own CA, never verification off).
//
// Then, over HTTP, one bulk request per batch: `vantrel -b -B -c 50` against `vantrel -b
// -c 50`, on nginx and on a listener that charges a fixed cost per request (1 ms), as an
// Elasticsearch cluster does.
//
// Usage: pipeline_bench [--messages N] [--runs N] [--bare-only] [--http-only | --https-only]
//                       [--bytes N] [--consumers N] [--persistent] [--keep] [--batch-only]
// With --runs N every loop runs N times in turn, and the medians close the output.
// --bytes N makes every message a JSON document of N bytes (fewer messages by default, so
// that a run moves about 200 MB). --consumers N drains the queue with N vantrel processes
// at once, against N bare libcurl loops and N bare MQI loops running at once (threads),
// with as many nginx workers. --persistent makes the queue DEFPSIST(YES), so every
// message is persistent and every commit waits for the disk. --batch-only runs the batch
// comparison alone.
#include <arpa/inet.h>
#include <cmqc.h>
#include <cmqstrc.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Options {
  long messages = 20000;
  bool messages_given = false;
  int runs = 1;
  bool bare_only = false;
  bool http = true;
  bool https = true;
  bool keep = false;
  long bytes = 600;  // of each message
  int consumers = 1;
  bool persistent = false;
  bool batch_only = false;
};

pid_t g_nginx_pid = 0;  // stopped on every way out, Die() included

void StopNginx() {
  if (g_nginx_pid <= 0) return;
  kill(g_nginx_pid, SIGTERM);
  for (int i = 0; i < 100 && kill(g_nginx_pid, 0) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  g_nginx_pid = 0;
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "pipeline_bench: %s\n", what.c_str());
  StopNginx();
  std::exit(1);
}

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// `name` on PATH or in the system folders nginx lives in; dies naming what is missing.
std::string FindProgram(const std::string& name, const std::string& hint) {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/local/sbin";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && IsExecutable(dir + "/" + name)) return dir + "/" + name;
  }
  Die("needs the program '" + name + "' (" + hint + ")");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) Die("cannot write " + path);
}

// Starts `argv` with `env` added, stdin from `in` (or /dev/null), stdout and stderr to
// `out`; returns its pid.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& in, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The entries given replace inherited ones of the same name (getenv takes the first).
  std::vector<std::string> envs(env);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool given = false;
    for (const std::string& g : env) given = given || g.compare(0, name.size(), name) == 0;
    if (!given) envs.push_back(entry);
  }
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : envs) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) Die("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

// The exit status of child `pid` (128+signal when killed), once it has ended.
int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// Runs `argv` as Start() does and returns its exit status.
int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::string& in, const std::string& out) {
  return Wait(Start(argv, env, in, out));
}

void MustRun(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& in, const std::string& out) {
  int status = Run(argv, env, in, out);
  if (status != 0) {
    Die("'" + argv[0] + " " + (argv.size() > 1 ? argv[1] : "") + " ...' ended with status " +
        std::to_string(status) + "; its output:\n" + ReadFile(out));
  }
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    Die(std::string("cannot find a free port: ") + std::strerror(errno));
  }
  close(fd);
  return ntohs(addr.sin_port);
}

bool PortAnswers(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// nginx with its own configuration, pid file and logs in the benchmark's folder; stopped
// by the pid in that file when this object goes.
class Nginx {
 public:
  Nginx(const std::string& program, const std::string& dir, int http_port, int https_port,
        const std::string& cert, const std::string& key, int workers)
      : dir_(dir) {
    std::string conf =
        "worker_processes " + std::to_string(workers) + ";\npid " + dir +
        "/nginx.pid;\nerror_log " + dir +
        "/nginx-error.log;\nevents { worker_connections 256; }\nhttp {\n"
        "  access_log " +
        dir +
        "/access.log combined buffer=256k flush=100ms;\n"
        "  client_body_temp_path " +
        dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n  fastcgi_temp_path " + dir +
        "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n  scgi_temp_path " + dir +
        "/scgi;\n"
        "  keepalive_requests 100000000;\n  keepalive_timeout 300s;\n"
        "  client_body_buffer_size 64k;\n  client_max_body_size 0;\n"
        "  server { listen 127.0.0.1:" +
        std::to_string(http_port) + "; location / { return 200 '{\"errors\":false}'; } }\n";
    if (https_port != 0) {
      conf += "  server { listen 127.0.0.1:" + std::to_string(https_port) +
              " ssl http2; ssl_certificate " + cert + "; ssl_certificate_key " + key +
              "; location / { return 200 '{\"errors\":false}'; } }\n";
    }
    conf += "}\n";
    WriteFile(dir + "/nginx.conf", conf);
    MustRun({program, "-c", dir + "/nginx.conf", "-p", dir, "-e", dir + "/nginx-error.log"}, {}, "",
            dir + "/nginx-start.out");
    for (int i = 0; i < 100 && (g_nginx_pid == 0 || !PortAnswers(http_port)); ++i) {
      std::string text = ReadFile(dir + "/nginx.pid");
      if (!text.empty()) g_nginx_pid = std::atoi(text.c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (g_nginx_pid == 0 || !PortAnswers(http_port)) {
      Die("nginx did not start; its error log:\n" + ReadFile(dir + "/nginx-error.log"));
    }
  }
  ~Nginx() { StopNginx(); }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  // Requests logged so far (the access log is flushed every 100 ms).
  long Requests() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ifstream in(dir_ + "/access.log");
    long n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
  }

 private:
  std::string dir_;
};

// A listener that charges a fixed cost per request, as an Elasticsearch cluster does
// whatever the request holds: it answers every POST 200 {"errors":false} once `cost` has
// passed, over kept connections, one thread a connection.
class CostlyListener {
 public:
  explicit CostlyListener(std::chrono::microseconds cost) : cost_(cost) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_fd_, 64) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      Die(std::string("costly listener: ") + std::strerror(errno));
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~CostlyListener() {
    stop_ = true;
    acceptor_.join();
    close(listen_fd_);
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : connections_) shutdown(fd, SHUT_RDWR);
    for (std::thread& t : workers_) t.join();
    for (int fd : connections_) close(fd);
  }
  CostlyListener(const CostlyListener&) = delete;
  CostlyListener& operator=(const CostlyListener&) = delete;

  int port() const { return port_; }
  long Requests() const { return requests_; }

 private:
  void Accept() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.push_back(fd);
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Requests one after the other on connection `fd` until the client or the destructor
  // ends it.
  void Serve(int fd) {
    static const std::string kAnswer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 16\r\n\r\n"
        "{\"errors\":false}";
    std::string in;
    char chunk[64 * 1024];
    for (;;) {
      std::size_t head_end;
      while ((head_end = in.find("\r\n\r\n")) == std::string::npos) {
        if (!Read(fd, chunk, sizeof chunk, in)) return;
      }
      std::string head = in.substr(0, head_end);
      std::transform(head.begin(), head.end(), head.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      const std::size_t field = head.find("\r\ncontent-length:");
      const std::size_t length =
          field == std::string::npos ? 0 : std::strtoul(head.c_str() + field + 17, nullptr, 10);
      if (head.find("100-continue") != std::string::npos &&
          !Write(fd, "HTTP/1.1 100 Continue\r\n\r\n")) {
        return;
      }
      while (in.size() < head_end + 4 + length) {
        if (!Read(fd, chunk, sizeof chunk, in)) return;
      }
      in.erase(0, head_end + 4 + length);
      std::this_thread::sleep_for(cost_);
      ++requests_;
      if (!Write(fd, kAnswer)) return;
    }
  }

  static bool Read(int fd, char* chunk, std::size_t size, std::string& in) {
    const ssize_t n = recv(fd, chunk, size, 0);
    if (n <= 0) return false;
    in.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  static bool Write(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  const std::chrono::microseconds cost_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long> requests_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> connections_;
};

// `bytes` bytes of JSON each (at least about 300), written exactly as vantrel writes JSON
// (", " and ": "), so the bulk body is the action line, the message as it is, and line
// feeds.
std::vector<std::string> MakeMessages(long n, long bytes) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "bench-%08ld", i);
    std::string m = std::string("{\"orvexUniqueId\": \"") + id +
                    "\", \"eventType\": \"order.created\", \"timestamp\": "
                    "\"2024-05-01T12:00:00.000Z\", \"source\": \"pipeline-bench\", "
                    "\"sequence\": " +
                    std::to_string(i) + ", \"payload\": {\"customer\": \"C-" +
                    std::to_string(i % 977) +
                    "\", \"amountCents\": " + std::to_string(1000 + i % 50000) +
                    ", \"currency\": \"EUR\", \"paid\": true, \"items\": [{\"sku\": \"A-1\", "
                    "\"qty\": 2}, {\"sku\": \"B-7\", \"qty\": 1}], \"note\": \"";
    const std::string tail = "\"}}";
    const std::size_t size = static_cast<std::size_t>(bytes);
    m.reserve(size);
    while (m.size() + tail.size() < size) m += static_cast<char>('a' + (m.size() % 26));
    out.push_back(m + tail);
  }
  return out;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string BulkBody(const std::string& message) {
  std::size_t start = message.find("\": \"") + 4;  // the value of orvexUniqueId
  std::string id = message.substr(start, message.find('"', start) - start);
  return "{\"index\": {\"_id\": \"" + id + "\"}}\n" + message + "\n";
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

struct BareResult {
  double rate;  // messages per second
  long connects;
};

// Posts bulk bodies over one libcurl handle set up once, as vantrel does.
class Poster {
 public:
  Poster(const std::string& url, const std::string& ca_file) : url_(url) {
    easy_ = curl_easy_init();
    if (easy_ == nullptr) Die("curl_easy_init failed");
    headers_ = curl_slist_append(nullptr, "Content-type: application/x-ndjson");
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    if (!ca_file.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, ca_file.c_str());
  }
  ~Poster() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(easy_);
  }
  Poster(const Poster&) = delete;
  Poster& operator=(const Poster&) = delete;

  void Post(const std::string& body, const char* loop) {
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.data());
    CURLcode rc = curl_easy_perform(easy_);
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    long new_connections = 0;  // of this transfer
    curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &new_connections);
    connects_ += new_connections;
    if (rc != CURLE_OK || status != 200) {
      Die(std::string(loop) + ": post to " + url_ +
          " failed: " + (rc != CURLE_OK ? error_ : "status " + std::to_string(status)));
    }
  }
  long connects() const { return connects_; }

 private:
  std::string url_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  char error_[CURL_ERROR_SIZE] = "";
  long connects_ = 0;
};

// Posts every body from memory, with `loops` loops at once (threads), each posting every
// loops-th body over a handle of its own.
BareResult BareLoop(const std::vector<std::string>& bodies, const std::string& url,
                    const std::string& ca_file, int loops) {
  auto start = std::chrono::steady_clock::now();
  std::vector<long> connects(static_cast<std::size_t>(loops), 0);
  std::vector<std::thread> threads;
  for (int loop = 0; loop < loops; ++loop) {
    threads.emplace_back([&, loop] {
      Poster poster(url, ca_file);
      for (std::size_t i = static_cast<std::size_t>(loop); i < bodies.size();
           i += static_cast<std::size_t>(loops)) {
        poster.Post(bodies[i], "bare loop");
      }
      connects[static_cast<std::size_t>(loop)] = poster.connects();
    });
  }
  for (std::thread& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long all = 0;
  for (long c : connects) all += c;
  return {static_cast<double>(bodies.size()) / seconds, all};
}

void MustMq(const char* call, MQLONG cc, MQLONG rc) {
  if (cc == MQCC_FAILED) Die(std::string("bare MQI loop: ") + call + " failed: " + MQRC_STR(rc));
}

// Gets every message of queue IN of queue manager QM (in $QMLITE_HOME) as vantrel does:
// open options, MQGMO_WAIT | MQGMO_CONVERT | MQGMO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING with
// a wait of 0 and no wait while a batch is open, a commit every 50 and when the queue runs
// dry; and posts each message's bulk body. Counts the messages it got.
BareResult MqiLoop(const std::string& url, const std::string& ca_file, long* got) {
  auto start = std::chrono::steady_clock::now();
  char qm[MQ_Q_MGR_NAME_LENGTH] = "QM";
  MQHCONN hconn = MQHC_UNUSABLE_HCONN;
  MQLONG cc = MQCC_OK, rc = MQRC_NONE;
  MQCONN(qm, &hconn, &cc, &rc);
  MustMq("MQCONN", cc, rc);
  MQOD od = {MQOD_DEFAULT};
  std::strcpy(od.ObjectName, "IN");
  MQHOBJ queue = MQHO_UNUSABLE_HOBJ;
  MQOPEN(hconn, &od,
         MQOO_INQUIRE | MQOO_SET | MQOO_INPUT_AS_Q_DEF | MQOO_SAVE_ALL_CONTEXT |
             MQOO_FAIL_IF_QUIESCING,
         &queue, &cc, &rc);
  MustMq("MQOPEN", cc, rc);
  Poster poster(url, ca_file);
  MQMD md = {MQMD_DEFAULT};
  MQGMO gmo = {MQGMO_DEFAULT};
  gmo.Options = MQGMO_WAIT | MQGMO_CONVERT | MQGMO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING;
  gmo.WaitInterval = 0;
  std::string buffer(64 * 1024, '\0');
  long uncommitted = 0;
  *got = 0;
  for (;;) {
    if (uncommitted > 0) {
      gmo.Options &= ~MQGMO_WAIT;
    } else {
      gmo.Options |= MQGMO_WAIT;
    }
    MQLONG length = 0;
    MQGET(hconn, queue, &md, &gmo, static_cast<MQLONG>(buffer.size()), buffer.data(), &length, &cc,
          &rc);
    if (rc == MQRC_TRUNCATED_MSG_FAILED) {  // as vantrel does: a buffer the message's size
      buffer.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (rc == MQRC_NO_MSG_AVAILABLE) {
      if (uncommitted == 0) break;
      MQCMIT(hconn, &cc, &rc);
      MustMq("MQCMIT", cc, rc);
      uncommitted = 0;
      continue;
    }
    MustMq("MQGET", cc, rc);
    poster.Post(BulkBody(buffer.substr(0, static_cast<std::size_t>(length))), "bare MQI loop");
    ++*got;
    if (++uncommitted == 50) {
      MQCMIT(hconn, &cc, &rc);
      MustMq("MQCMIT", cc, rc);
      uncommitted = 0;
    }
    std::memcpy(md.MsgId, MQMI_NONE, sizeof md.MsgId);
    std::memcpy(md.CorrelId, MQCI_NONE, sizeof md.CorrelId);
  }
  MQCLOSE(hconn, &queue, MQCO_NONE, &cc, &rc);
  MQDISC(&hconn, &cc, &rc);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {static_cast<double>(*got) / seconds, poster.connects()};
}

// `loops` bare MQI loops draining the queue at once, each a thread with a connection of
// its own; the rate counts every message got, from their start to the end of the last.
BareResult MqiLoops(const std::string& url, const std::string& ca_file, int loops, long* got) {
  auto start = std::chrono::steady_clock::now();
  std::vector<long> each(static_cast<std::size_t>(loops), 0);
  std::vector<long> connects(static_cast<std::size_t>(loops), 0);
  std::vector<std::thread> threads;
  for (int loop = 0; loop < loops; ++loop) {
    threads.emplace_back([&, loop] {
      const auto i = static_cast<std::size_t>(loop);
      connects[i] = MqiLoop(url, ca_file, &each[i]).connects;
    });
  }
  for (std::thread& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *got = 0;
  long all = 0;
  for (int loop = 0; loop < loops; ++loop) {
    *got += each[static_cast<std::size_t>(loop)];
    all += connects[static_cast<std::size_t>(loop)];
  }
  return {static_cast<double>(*got) / seconds, all};
}

// A new queue manager QM in `home` with the queue IN that a run of `opt` fills. The
// default MAXDEPTH(5000) would refuse the puts of a larger run, the default
// MAXMSGL(4194304) larger messages.
void CreateQueue(const std::string& qmlite, const std::string& home, const Options& opt,
                 const std::string& out) {
  mkdir(home.c_str(), 0755);
  const std::vector<std::string> env = {"QMLITE_HOME=" + home};
  MustRun({qmlite, "--home", home, "create", "QM"}, env, "", out);
  MustRun({qmlite, "--home", home, "mqsc", "QM",
           "DEFINE QLOCAL(IN) MAXDEPTH(" + std::to_string(std::max(opt.messages, 5000L)) +
               ") MAXMSGL(" + std::to_string(std::max(opt.bytes, 4194304L)) + ")" +
               (opt.persistent ? " DEFPSIST(YES)" : "")},
          env, "", out);
}

// One listener of the batch comparison: its name, URL and count of requests so far.
struct BatchListener {
  std::string name;
  std::string url;
  std::function<long()> requests;
};

constexpr long kBatchMessages = 50;  // -c of the batch comparison

// Seconds that `vantrel -b -w 0 -c 50`, with -B when `batched`, takes to drain the
// messages of `messages_file` (`count` of them) from a new queue into `listener`, which
// must see one request a message, or one a batch. Dies when the run fails.
double DrainSeconds(const std::string& vantrel, const std::string& qmlite, const Options& opt,
                    const std::string& home, const std::string& messages_file, long count,
                    const BatchListener& listener, bool batched) {
  const std::vector<std::string> env = {"QMLITE_HOME=" + home};
  const std::string out = home + ".out";
  CreateQueue(qmlite, home, opt, out);
  MustRun({qmlite, "--home", home, "put", "QM", "IN"}, env, messages_file, out);
  std::vector<std::string> args = {vantrel, "-m", "QM",         "-q",
                                   "IN",    "-u", listener.url, "-b",
                                   "-w",    "0",  "-c",         std::to_string(kBatchMessages)};
  if (batched) args.push_back("-B");
  const long before = listener.requests();
  const auto start = std::chrono::steady_clock::now();
  MustRun(args, env, "", out);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long requests = listener.requests() - before;
  const long expected = batched ? (count + kBatchMessages - 1) / kBatchMessages : count;
  if (requests != expected) {
    Die(listener.name + ": vantrel" + (batched ? " -B" : "") + " made " + std::to_string(requests) +
        " requests, expected " + std::to_string(expected));
  }
  return seconds;
}

struct Phase {
  std::string name;
  std::string url;
  std::string ca_file;            // for the bare loop
  std::vector<std::string> wrap;  // what vantrel runs under (HTTPS: the private CA view)
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--messages" && i + 1 < argc) {
      opt.messages = std::atol(argv[++i]);
      opt.messages_given = true;
    } else if (a == "--bytes" && i + 1 < argc) {
      opt.bytes = std::atol(argv[++i]);
    } else if (a == "--consumers" && i + 1 < argc) {
      opt.consumers = std::atoi(argv[++i]);
    } else if (a == "--persistent") {
      opt.persistent = true;
    } else if (a == "--runs" && i + 1 < argc) {
      opt.runs = std::atoi(argv[++i]);
    } else if (a == "--bare-only") {
      opt.bare_only = true;
    } else if (a == "--http-only") {
      opt.https = false;
    } else if (a == "--https-only") {
      opt.http = false;
    } else if (a == "--keep") {
      opt.keep = true;
    } else if (a == "--batch-only") {
      opt.batch_only = true;
    } else {
      std::fprintf(stderr,
                   "usage: pipeline_bench [--messages N] [--runs N] [--bare-only] "
                   "[--http-only | --https-only] [--bytes N] [--consumers N] [--persistent] "
                   "[--keep] [--batch-only]\n");
      return 2;
    }
  }
  if (opt.messages <= 0) Die("--messages needs a positive count");
  if (opt.runs <= 0) Die("--runs needs a positive count");
  if (opt.bytes < 300) Die("--bytes needs 300 or more");
  if (opt.consumers <= 0) Die("--consumers needs a positive count");
  // Large messages: about 200 MB a run unless the count is given.
  if (!opt.messages_given) opt.messages = std::clamp(200000000L / opt.bytes, 20L, opt.messages);
  signal(SIGPIPE, SIG_IGN);

  const std::string nginx = FindProgram("nginx", "Debian package nginx-light");
  const std::string openssl = opt.https ? FindProgram("openssl", "Debian package openssl") : "";
  const std::string vantrel = VANTREL_PROGRAM;
  const std::string qmlite = QMLITE_PROGRAM;
  if (!opt.bare_only || opt.batch_only) {
    if (!IsExecutable(vantrel)) Die("needs " + vantrel + " (build the target vantrel)");
    if (!IsExecutable(qmlite)) Die("needs " + qmlite + " (build the target qmlite)");
  }

  char pattern[] = "/tmp/vantrel-pipeline-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) Die(std::string("mkdtemp: ") + std::strerror(errno));
  const std::string dir = pattern;
  chmod(dir.c_str(), 0755);  // nginx's workers may run as another user

  // The benchmark's own certificate, and a CA bundle of the system's authorities plus it:
  // the bare loop names it with CURLOPT_CAINFO; vantrel, which has no such option, sees it
  // in place of the system bundle through a private mount namespace (see below).
  std::string cert = dir + "/cert.pem", key = dir + "/key.pem", bundle = dir + "/ca-bundle.pem";
  if (opt.https) {
    MustRun({openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
             "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=localhost",
             "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"},
            {}, "", dir + "/openssl.out");
    WriteFile(bundle, ReadFile("/etc/ssl/certs/ca-certificates.crt") + ReadFile(cert));
  }

  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) Die("curl_global_init failed");
  const int http_port = FreePort();
  const int https_port = opt.https ? FreePort() : 0;
  auto server_owner =
      std::make_unique<Nginx>(nginx, dir, http_port, https_port, cert, key, opt.consumers);
  const Nginx& server = *server_owner;

  std::vector<std::string> messages = MakeMessages(opt.messages, opt.bytes);
  std::vector<std::string> bodies;
  bodies.reserve(messages.size());
  for (const auto& m : messages) bodies.push_back(BulkBody(m));
  {
    std::string lines;
    for (const auto& m : messages) lines += m + "\n";
    WriteFile(dir + "/messages.txt", lines);
  }
  std::printf(
      "pipeline_bench: %ld %smessages of %zu bytes (bulk bodies of %zu bytes), %d consumer(s), "
      "folder %s\n",
      opt.messages, opt.persistent ? "persistent " : "", messages[0].size(), bodies[0].size(),
      opt.consumers, dir.c_str());
  const int n = opt.consumers;
  // How the loops are named in the ratios: "bare libcurl loop", or "8 vantrel / 8 bare
  // libcurl loops" with several consumers.
  const std::string vantrels = n == 1 ? "vantrel" : std::to_string(n) + " vantrel";
  const auto loops = [n](const char* what) {
    return n == 1 ? std::string(what) + " loop" : std::to_string(n) + " " + what + " loops";
  };

  std::vector<Phase> phases;
  const std::string base = "http://127.0.0.1:" + std::to_string(http_port) + "/bench";
  const std::string tls_base = "https://127.0.0.1:" + std::to_string(https_port) + "/bench";
  if (opt.http) phases.push_back({"HTTP", base, "", {}});
  if (opt.https) {
    // libcurl here is built with a fixed CA file and reads neither CURL_CA_BUNDLE nor
    // SSL_CERT_FILE, so vantrel runs in a mount namespace where the system bundle path
    // shows the bundle above; verification stays on, with libcurl's default rules.
    std::string mount = FindProgram("unshare", "util-linux");
    std::vector<std::string> wrap = {
        mount,
        "-m",
        "/bin/sh",
        "-c",
        "mount --bind \"$0\" /etc/ssl/certs/ca-certificates.crt && exec \"$@\"",
        bundle};
    phases.push_back({"HTTPS", tls_base, bundle, wrap});
  }

  if (opt.batch_only) phases.clear();

  bool wrapped_ok = true;
  if (opt.https && !opt.bare_only && !opt.batch_only) {
    wrapped_ok = Run({phases.back().wrap[0], "-m", "/bin/sh", "-c",
                      "mount --bind \"$0\" /etc/ssl/certs/ca-certificates.crt", bundle},
                     {}, "", dir + "/unshare-check.out") == 0;
    if (!wrapped_ok) {
      std::printf(
          "HTTPS: vantrel half skipped: a private mount namespace is not available "
          "here (needs root or CAP_SYS_ADMIN): %s\n",
          ReadFile(dir + "/unshare-check.out").c_str());
    }
  }

  int failures = 0;
  // Rates of each loop per phase, one per run, for the medians.
  std::map<std::string, std::vector<double>> rates;
  std::map<std::string, std::vector<double>> ratios;
  for (int run = 1; run <= opt.runs; ++run) {
    if (opt.runs > 1) std::printf("run %d of %d\n", run, opt.runs);
    for (const Phase& phase : phases) {
      const char* name = phase.name.c_str();
      const std::string url = phase.url + "/_bulk";
      long before = server.Requests();
      BareResult result = BareLoop(bodies, url, phase.ca_file, n);
      const double bare = result.rate;
      long after = server.Requests();
      std::printf(
          "%-5s %s: %10.0f messages/s  (%.1f us per post, %ld requests, %ld connection(s))\n", name,
          loops("bare libcurl").c_str(), bare, 1e6 / bare * n, after - before, result.connects);
      rates[phase.name + " " + loops("bare libcurl")].push_back(bare);
      if (after - before != opt.messages) {
        std::printf("%-5s nginx logged %ld requests, expected %ld\n", name, after - before,
                    opt.messages);
        ++failures;
      }
      if (opt.bare_only || (!phase.wrap.empty() && !wrapped_ok)) continue;

      const std::string home = dir + "/qm-" + phase.name + "-" + std::to_string(run);
      const std::vector<std::string> env = {"QMLITE_HOME=" + home};
      const std::string out = dir + "/" + phase.name + "-tools.out";
      CreateQueue(qmlite, home, opt, out);
      MustRun({qmlite, "--home", home, "put", "QM", "IN"}, env, dir + "/messages.txt", out);

      std::vector<std::string> args = phase.wrap;
      for (const std::string& a :
           {vantrel, std::string("-m"), std::string("QM"), std::string("-q"), std::string("IN"),
            std::string("-u"), phase.url, std::string("-b"), std::string("-w"), std::string("0")}) {
        args.push_back(a);
      }
      before = server.Requests();
      auto start = std::chrono::steady_clock::now();
      std::vector<pid_t> started;
      for (int i = 0; i < n; ++i) {
        started.push_back(Start(args, env, "", dir + "/" + phase.name + "-vantrel.out"));
      }
      int status = 0;
      for (pid_t pid : started) status = std::max(status, Wait(pid));
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      after = server.Requests();
      if (status != 0) {
        std::printf("%-5s vantrel ended with status %d; its output:\n%s\n", name, status,
                    ReadFile(dir + "/" + phase.name + "-vantrel.out").c_str());
        ++failures;
        continue;
      }
      double rate = static_cast<double>(opt.messages) / seconds;
      std::printf("%-5s %s -b -w 0:   %10.0f messages/s  (%.2f s, %ld requests)\n", name,
                  vantrels.c_str(), rate, seconds, after - before);
      if (after - before != opt.messages) {
        std::printf("%-5s nginx logged %ld requests, expected %ld\n", name, after - before,
                    opt.messages);
        ++failures;
      }

      // The same messages again, for the bare MQI loops in this process.
      MustRun({qmlite, "--home", home, "put", "QM", "IN"}, env, dir + "/messages.txt", out);
      setenv("QMLITE_HOME", home.c_str(), 1);
      long got = 0;
      before = server.Requests();
      const BareResult mqi = MqiLoops(url, phase.ca_file, n, &got);
      after = server.Requests();
      std::printf("%-5s %s:     %10.0f messages/s  (%ld messages, %ld requests)\n", name,
                  loops("bare MQI").c_str(), mqi.rate, got, after - before);
      if (got != opt.messages || after - before != opt.messages) {
        std::printf("%-5s the bare MQI loops got %ld and posted %ld, expected %ld\n", name, got,
                    after - before, opt.messages);
        ++failures;
      }
      // The targets: 0.85 for one consumer of small messages, 0.4 for messages of 1 MB and
      // more, 0.7 for several consumers; none for persistent messages, which the disk's
      // syncs bound.
      const char* target = opt.persistent         ? ""
                           : n > 1                ? " (target 0.70 or more)"
                           : opt.bytes >= 1000000 ? " (target 0.40 or more)"
                                                  : " (target 0.85 or more)";
      const std::string libcurl_ratio = "ratio " + vantrels + " / " + loops("bare libcurl");
      const std::string mqi_ratio = "ratio " + vantrels + " / " + loops("bare MQI");
      std::printf("%-5s %s: %.2f%s\n", name, libcurl_ratio.c_str(), rate / bare, target);
      std::printf("%-5s %s: %.2f%s\n", name, mqi_ratio.c_str(), rate / mqi.rate,
                  opt.persistent ? "" : " (target 0.95 or more)");
      rates[phase.name + " " + vantrels + " -b -w 0"].push_back(rate);
      rates[phase.name + " " + loops("bare MQI")].push_back(mqi.rate);
      ratios[phase.name + " " + libcurl_ratio].push_back(rate / bare);
      ratios[phase.name + " " + mqi_ratio].push_back(rate / mqi.rate);
    }
  }
  // One bulk request per batch against one request per message, over HTTP: on nginx,
  // whose requests cost next to nothing, and on the listener that charges 1 ms each.
  if (opt.http && (!opt.bare_only || opt.batch_only)) {
    const long count = std::min(opt.messages, 5000L);
    const std::string batch_file = dir + "/batch-messages.txt";
    {
      std::string lines;
      for (long i = 0; i < count; ++i) lines += messages[static_cast<std::size_t>(i)] + "\n";
      WriteFile(batch_file, lines);
    }
    CostlyListener costly(std::chrono::milliseconds(1));
    const std::vector<BatchListener> listeners = {
        {"nginx", base, [&server] { return server.Requests(); }},
        {"1 ms a request", "http://127.0.0.1:" + std::to_string(costly.port()) + "/bench",
         [&costly] { return costly.Requests(); }},
    };
    std::printf("batches: %ld messages, vantrel -b -w 0 -c %ld with and without -B\n", count,
                kBatchMessages);
    for (int run = 1; run <= opt.runs; ++run) {
      for (const BatchListener& listener : listeners) {
        const std::string home = dir + "/qm-batch-" + std::to_string(&listener - listeners.data()) +
                                 "-" + std::to_string(run);
        const double single =
            DrainSeconds(vantrel, qmlite, opt, home + "-b", batch_file, count, listener, false);
        const double batched =
            DrainSeconds(vantrel, qmlite, opt, home + "-bB", batch_file, count, listener, true);
        const double single_rate = static_cast<double>(count) / single;
        const double batched_rate = static_cast<double>(count) / batched;
        const char* name = listener.name.c_str();
        std::printf("%-14s vantrel -b:    %10.0f messages/s  (%.2f s)\n", name, single_rate,
                    single);
        std::printf("%-14s vantrel -b -B: %10.0f messages/s  (%.2f s)\n", name, batched_rate,
                    batched);
        std::printf("%-14s ratio vantrel -b -B / vantrel -b: %.2f (target %s or more)\n", name,
                    batched_rate / single_rate, listener.name == "nginx" ? "1.5" : "5");
        rates["batch " + listener.name + " vantrel -b -c 50"].push_back(single_rate);
        rates["batch " + listener.name + " vantrel -b -B -c 50"].push_back(batched_rate);
        ratios["batch " + listener.name + " ratio vantrel -b -B / vantrel -b"].push_back(
            batched_rate / single_rate);
      }
    }
  }

  if (opt.runs > 1) {
    std::printf("medians of %d runs:\n", opt.runs);
    for (auto& [label, values] : rates) {
      std::printf("  %-48s %10.0f messages/s\n", label.c_str(), Median(values));
    }
    for (auto& [label, values] : ratios) {
      std::printf("  %-48s %10.2f\n", label.c_str(), Median(values));
    }
  }
  curl_global_cleanup();
  server_owner.reset();
  if (failures == 0 && !opt.keep) {
    MustRun({"/bin/rm", "-rf", dir}, {}, "", "/dev/null");
  } else {
    std::printf("pipeline_bench: kept %s\n", dir.c_str());
  }
  return failures == 0 ? 0 : 1;
}
