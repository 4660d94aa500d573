// The scenario runner: a qmlite home and a local listener per scenario, one run of the
// binary, then the log, the exit and the queues compared with what the scenario says.
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <regex>

#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

// An expected log line counts as a pattern only when it starts with this prefix; the rest of the
// line is the regular expression.
const std::string kPattern = "{re}";

// Brackets each line so that leading or trailing blanks and empty lines stay visible in a failure
// message; for example, {"a", ""} gives "  [a]\n  []\n".
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  [" + line + "]\n";
  return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The next search starts at at + to.size(), after the inserted text. A replacement that itself
  // holds `from` is therefore not replaced again, and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string Lower(std::string text) {
  // Going through unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<std::string> PostedLines() {
  return {"Message is valid JSON", "Posting application/json message to '{base}/'", "Response: ''"};
}

std::vector<std::string> TidyUpLines() {
  // The two empty strings are two empty log lines expected after the disconnect line.
  return {"Issue Backout for queue manager 'QM1'", "Closing queue 'IN'",
          "Disconnect from queue manager 'QM1'", "", ""};
}

std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  // Parts are appended in argument order, and duplicates are kept.
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The order matters: IN is defined before the scenario's own MQSC so those commands can refer to
// it. Messages and files are in place before the binary starts.
void RunScenario(const Scenario& s) {
  SCOPED_TRACE(s.name);
  QmliteHome home;
  home.CreateQueueManager("QM1", s.user, s.password);
  home.Mqsc("QM1", "DEFINE QLOCAL(IN)");
  for (const std::string& command : s.mqsc) home.Mqsc("QM1", command);
  home.Put("QM1", "IN", s.bodies, s.backout_count, s.put_args);
  for (const Scenario::File& file : s.files) {
    WriteFileText(home.File(file.name), file.content, file.mode);
  }
  std::string ca_file;
  std::unique_ptr<HttpListener> listener;
  // private_ca is tested first because PrivateCa() also sets https; otherwise the self-signed
  // branch would take such a scenario.
  if (s.private_ca) {
    PrivateCa ca = MakePrivateCa(home.path());
    ca_file = ca.ca_file;
    listener = std::make_unique<HttpListener>(ca.listener);
  } else if (s.https) {
    listener = std::make_unique<HttpListener>(MakeSelfSignedCertificate(home.path()));
  } else {
    listener = std::make_unique<HttpListener>();
  }
  // The answers are queued before the run; once they are used up, the listener answers 200 with no
  // body.
  for (const HttpResponse& answer : s.answers) listener->Enqueue(answer);
  const std::string base = listener->Url("");
  const std::string port = std::to_string(listener->port());
  // Without a private CA, ca_file stays empty, so {ca} becomes an empty text.
  auto fill = [&](std::string text) {
    ReplaceAll(text, "{base}", base);
    ReplaceAll(text, "{port}", port);
    ReplaceAll(text, "{dir}", home.path());
    ReplaceAll(text, "{ca}", ca_file);
    return text;
  };

  std::vector<std::string> args;
  for (const std::string& arg : s.args) args.push_back(fill(arg));
  if (s.verbose) args.push_back("-v");
  // The -u flag and its URL always come last, after the scenario's words and -v.
  args.push_back("-u");
  args.push_back(fill(s.url));
  std::map<std::string, std::optional<std::string>> env;
  // QMLITE_FAIL is set only when the scenario names a fault; RunVantrel clears it otherwise.
  if (!s.fail.empty()) env["QMLITE_FAIL"] = s.fail;

  // The time covers the whole process, start-up included, so min_duration can only serve as a
  // lower bound.
  auto started = std::chrono::steady_clock::now();
  ProcessResult result = RunVantrel(home, args, env);
  auto took = std::chrono::steady_clock::now() - started;
  SCOPED_TRACE(result.Describe());

  // This stops the test when the process did not exit, for example when it was killed on timeout,
  // since its status and log would mean nothing.
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, s.status);
  EXPECT_GE(took, s.min_duration);

  std::vector<std::string> lines = LogLines(result.err);
  // The exit message is compared with the last line and removed, so the remaining lines line up
  // with s.lines.
  if (!s.exit_message.empty()) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), fill(s.exit_message));
    lines.pop_back();
  }
  std::size_t first = 0;
  // The three start-up lines are checked word for word and skipped.
  if (s.verbose) {
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Vantrel Version:1.0.0 by Osmarin Software");
    EXPECT_EQ(lines[1], "Build Date: Dec 12 2021");
    EXPECT_EQ(lines[2], "This application was run from the command line");
    first = 3;
  }
  std::vector<std::string> after(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
  std::vector<std::string> expected;
  for (const std::string& line : s.lines) expected.push_back(fill(line));
  // A line given as {re}<pattern> matches the whole logged line at its place; it is
  // replaced by that line so that a mismatch elsewhere shows a clean difference.
  for (std::size_t i = 0; i < expected.size() && i < after.size(); ++i) {
    // The prefix test is rfind at position 0. The regex is built from the filled text, so
    // placeholders inside a pattern are replaced first. A pattern that fails to match stays as
    // "{re}…" and shows up in the difference.
    if (expected[i].rfind(kPattern, 0) == 0 &&
        std::regex_match(after[i], std::regex(expected[i].substr(kPattern.size())))) {
      expected[i] = after[i];
    }
  }
  EXPECT_EQ(after, expected) << "log:\n" << Join(after) << "expected:\n" << Join(expected);
  // Nothing may go to standard output; every log line goes to standard error.
  EXPECT_EQ(result.out, "");

  EXPECT_EQ(home.Depth("QM1", "IN"), s.depth);
  if (!s.backout_counts.empty()) {
    std::vector<int> counts;
    for (const BrowsedMessage& m : home.Browse("QM1", "IN")) counts.push_back(m.backout_count);
    EXPECT_EQ(counts, s.backout_counts);
  }
  // A negative bo_depth, the default -1, skips this check.
  if (s.bo_depth >= 0) {
    EXPECT_EQ(home.Depth("QM1", "IN.BO"), s.bo_depth);
  }
  if (!s.trigger.empty()) {
    std::string display = home.Mqsc("QM1", "DISPLAY QLOCAL(IN) ALL");
    // HasWord matches whole words, so the word TRIGGER is not found inside NOTRIGGER.
    EXPECT_TRUE(HasWord(display, s.trigger)) << display;
  }
  // Hidden texts are searched in the raw outputs, time stamps and exit message included, not only
  // in the compared lines.
  for (const std::string& text : s.hidden) {
    EXPECT_EQ(result.err.find(text), std::string::npos) << text;
    EXPECT_EQ(result.out.find(text), std::string::npos) << text;
  }
  const std::vector<HttpRequest> requests = listener->Requests();
  for (const auto& [header, value] : s.request_headers) {
    for (const HttpRequest& request : requests) {
      // Each listed header must occur exactly once with this value on every request. With no
      // requests, the check passes.
      EXPECT_EQ(request.HeaderValues(header), std::vector<std::string>{value}) << header;
    }
  }
  if (s.check_received) {
    // ASSERT stops the test before the loop when the counts differ, so requests[i] and received[i]
    // both exist.
    ASSERT_EQ(requests.size(), s.received.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      SCOPED_TRACE("request " + std::to_string(i + 1));
      EXPECT_EQ(requests[i].method, "POST");
      EXPECT_EQ(requests[i].target, s.received[i].target);
      EXPECT_EQ(requests[i].HeaderValues("Content-type"),
                std::vector<std::string>{s.received[i].content_type});
      EXPECT_EQ(requests[i].body, s.received[i].body);
      // Any header named content-type in any case must be spelt exactly "Content-type".
      for (const auto& [name, value] : requests[i].headers) {
        if (Lower(name) == "content-type") {
          EXPECT_EQ(name, "Content-type") << value;
        }
      }
    }
  }
}

}  // namespace vantrel::test
