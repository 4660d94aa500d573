// End-to-end scenarios of a run against a qmlite queue manager: the queue set-up, the
// messages, the command line and fault injection of one run, and everything it must
// show: exit status, exit message, every log line, and the queues afterwards.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/http_listener.h"

namespace vantrel::test {

// One request the listener must have received, in order.
struct ExpectedPost {
  std::string target;        // request target, e.g. "/_bulk"
  std::string content_type;  // the one "Content-type" header's value
  std::string body;
};

struct Scenario {
  explicit Scenario(std::string name) : name(std::move(name)) {}

  // Chained setters, so that a table of scenarios reads as data.
  Scenario& Mqsc(std::vector<std::string> commands) {
    mqsc = std::move(commands);
    return *this;
  }
  Scenario& Messages(std::vector<std::string> messages, int count = 0) {
    bodies = std::move(messages);
    backout_count = count;
    return *this;
  }
  Scenario& PutWith(std::vector<std::string> words) {
    put_args = std::move(words);
    return *this;
  }
  Scenario& Run(std::vector<std::string> words) {
    args = std::move(words);
    return *this;
  }
  Scenario& Fail(std::string request) {
    fail = std::move(request);
    return *this;
  }
  Scenario& User(std::string id, std::string secret) {
    user = std::move(id);
    password = std::move(secret);
    return *this;
  }
  Scenario& Ends(int code, std::string message = "") {
    status = code;
    exit_message = std::move(message);
    return *this;
  }
  Scenario& Log(std::vector<std::string> expected) {
    lines = std::move(expected);
    return *this;
  }
  Scenario& Leaves(long count, std::vector<int> counts = {}) {
    depth = count;
    backout_counts = std::move(counts);
    return *this;
  }
  Scenario& BackoutQueueHolds(long count) {
    bo_depth = count;
    return *this;
  }
  Scenario& TriggerAfter(std::string word) {
    trigger = std::move(word);
    return *this;
  }
  Scenario& TakesAtLeast(std::chrono::milliseconds time) {
    min_duration = time;
    return *this;
  }
  Scenario& Answers(std::vector<HttpResponse> responses) {
    answers = std::move(responses);
    return *this;
  }
  Scenario& Url(std::string text) {
    url = std::move(text);
    return *this;
  }
  Scenario& Https() {
    https = true;
    return *this;
  }
  // HTTPS with a certificate signed by a private CA, whose file {ca} stands for.
  Scenario& PrivateCa() {
    https = true;
    private_ca = true;
    return *this;
  }
  // A file written into the home ({dir}) before the run, with the permissions `mode`.
  Scenario& WithFile(std::string file, std::string content, int mode = 0600) {
    files.push_back({std::move(file), std::move(content), mode});
    return *this;
  }
  Scenario& EveryRequestHas(std::string header, std::string value) {
    request_headers.emplace_back(std::move(header), std::move(value));
    return *this;
  }
  // A text that must appear nowhere in what the run wrote.
  Scenario& NeverShows(std::string text) {
    hidden.push_back(std::move(text));
    return *this;
  }
  Scenario& Quiet() {
    verbose = false;
    return *this;
  }
  Scenario& Received(std::vector<ExpectedPost> posts) {
    received = std::move(posts);
    check_received = true;
    return *this;
  }

  std::string name;
  // MQSC run on QM1 after "DEFINE QLOCAL(IN)".
  std::vector<std::string> mqsc;
  // Messages put to IN before the run, each with `backout_count`.
  std::vector<std::string> bodies;
  int backout_count = 0;
  std::vector<std::string> put_args;  // more words for `qmlite put`, e.g. --ccsid 37
  // The command line; the runner adds -v (unless quiet) and -u with `url`.
  std::vector<std::string> args;
  // The -u value. In `url`, in `args`, in the expected log lines and in the exit message,
  // {base} stands for the listener's "http://127.0.0.1:<port>" (https:// with Https()),
  // {port} for its port, {dir} for the home's folder and {ca} for the private CA's file.
  std::string url = "{base}/";
  bool verbose = true;
  bool https = false;       // the listener speaks TLS with a self-signed certificate
  bool private_ca = false;  // ... with one signed by a private CA instead
  struct File {
    std::string name;
    std::string content;
    int mode;
  };
  std::vector<File> files;
  std::vector<std::pair<std::string, std::string>> request_headers;  // on every request
  std::vector<std::string> hidden;
  std::vector<HttpResponse> answers;  // the listener's first answers; then 200 OK, no body
  std::string fail;                   // QMLITE_FAIL for the run; empty for none
  // QM1 is created with this user id and password when `user` is not empty.
  std::string user;
  std::string password;

  int status = 0;
  std::string exit_message;  // standard error's last line; empty: standard error holds
                             // log lines only
  // Every log line after the first three start-up lines (version, build date, how the
  // run was started; all lines when quiet), time stamps removed. A line "{re}<pattern>"
  // matches a logged line that the regular expression matches whole (for texts that
  // hold times, such as libcurl's connect failures).
  std::vector<std::string> lines;
  long depth = 0;                   // messages left on IN
  std::vector<int> backout_counts;  // their backout counts, in queue order, when given
  long bo_depth = -1;               // messages on IN.BO, when not negative
  std::string trigger;              // "TRIGGER" or "NOTRIGGER" on IN afterwards, when given
  std::chrono::milliseconds min_duration{0};
  std::vector<ExpectedPost> received;  // every request the listener got, when checked
  bool check_received = false;
};

// Runs one scenario in a fresh qmlite home and checks all of it with gtest assertions.
void RunScenario(const Scenario& scenario);

// The log lines of TidyUp's three steps on QM1 with IN open.
std::vector<std::string> TidyUpLines();

// The lines of one valid message posted as JSON to "{base}/" and answered 200 with no
// body.
std::vector<std::string> PostedLines();

// Joins line lists, for building expected logs.
std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts);

}  // namespace vantrel::test
