// The fault walk. Each path is a run whose MQI calls are known one by one; together the
// paths hold every call the program makes. A failure is injected at each call and at
// each of its occurrences in turn (QMLITE_FAIL=CALL:2009@N), and every such run must end
// with status 1, the failure's ERROR line and an exit message, and lose nothing: each
// message is on the input queue, on the backout queue, or was answered 200 in that run.
// A clean run then drains the queue. One occurrence more than the path has must change
// nothing, which pins the count. Also: a failed post followed by a failing MQBACK,
// MQCLOSE or MQDISC inside TidyUp.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

constexpr char kReason[] = "MQRC_CONNECTION_BROKEN (2009)";

struct Message {
  std::string body;  // written out by the program exactly as it is, when it is valid
  int backout_count = 0;
};

// One MQI call on a path: how often the path makes it, the first line of the ERROR record
// its failure writes, and the exit message of the run, by occurrence (the last one
// stands for the rest).
struct Call {
  std::string name;
  int occurrences;
  std::string failed;
  std::vector<std::string> exits;
};

struct Path {
  std::string name;
  std::string mqsc;               // run on QM1 before the messages are put
  std::vector<Message> messages;  // in queue order
  std::vector<std::string> flags;
  std::string repair;  // MQSC after a faulted run, so that a clean run can drain
  int status;          // of the run without a fault
  std::string exit;    // its exit message; empty for none
  std::vector<Call> calls;
};

// What one run did, and what the queues held after it.
struct Outcome {
  ProcessResult run;
  std::vector<std::string> lines;  // the log, time stamps removed; no exit message
  std::string exit;                // the last line of standard error after the log
  std::vector<std::string> posted;
  std::vector<std::string> in;
  std::vector<std::string> backout;
};

std::vector<std::string> Bodies(const std::vector<BrowsedMessage>& messages) {
  std::vector<std::string> bodies;
  for (const BrowsedMessage& m : messages) bodies.push_back(m.body);
  return bodies;
}

void Prepare(QmliteHome& home, const Path& path) {
  home.CreateQueueManager("QM1");
  home.Tool({"mqsc", "QM1"}, path.mqsc);
  for (const Message& m : path.messages) home.Put("QM1", "IN", {m.body}, m.backout_count);
}

// Runs the program once on `home` with `fail` as QMLITE_FAIL (none when empty) and an
// exit message expected when `with_exit`.
Outcome RunPath(QmliteHome& home, const Path& path, const std::string& fail, bool with_exit) {
  HttpListener listener;  // answers 200 to every request
  std::vector<std::string> args = {"-m", "QM1", "-q", "IN", "-w", "0"};
  args.insert(args.end(), path.flags.begin(), path.flags.end());
  args.insert(args.end(), {"-u", listener.Url("/")});
  std::map<std::string, std::optional<std::string>> env;
  if (!fail.empty()) env["QMLITE_FAIL"] = fail;
  Outcome o;
  o.run = RunVantrel(home, args, env, std::chrono::seconds(30));
  listener.Stop();
  o.lines = LogLines(o.run.err);
  if (with_exit && !o.lines.empty()) {
    o.exit = o.lines.back();
    o.lines.pop_back();
  }
  for (const HttpRequest& r : listener.Requests()) o.posted.push_back(r.body);
  o.in = Bodies(home.Browse("QM1", "IN"));
  o.backout = Bodies(home.Browse("QM1", "IN.BO"));
  return o;
}

// Every message of the path is on one of the queues, once, or was answered 200 in one of
// `runs`; the queues hold nothing else.
void ExpectNothingLost(const Path& path, const Outcome& last,
                       const std::vector<const Outcome*>& runs) {
  std::map<std::string, int> on_queues;
  for (const std::string& body : last.in) ++on_queues[body];
  for (const std::string& body : last.backout) ++on_queues[body];
  for (const Message& m : path.messages) {
    SCOPED_TRACE("message " + m.body);
    const int held = on_queues[m.body];
    EXPECT_LE(held, 1) << "on the queues more than once";
    bool posted = false;
    for (const Outcome* run : runs) {
      posted = posted || std::count(run->posted.begin(), run->posted.end(), m.body) > 0;
    }
    EXPECT_TRUE(held == 1 || posted) << "neither on a queue nor posted: lost";
    on_queues.erase(m.body);
  }
  EXPECT_TRUE(on_queues.empty()) << "the queues hold a message that was never put";
}

bool HasRecord(const std::vector<std::string>& lines, const std::string& first,
               const std::string& second) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == first && lines[i + 1] == second) return true;
  }
  return false;
}

// One faulted run, then the repair and a clean run that drains the queue.
void WalkOne(const Path& path, const Call& call, int occurrence) {
  const std::string fail = call.name + ":2009@" + std::to_string(occurrence);
  SCOPED_TRACE(path.name + ", " + fail);
  QmliteHome home;
  Prepare(home, path);
  const Outcome faulted = RunPath(home, path, fail, true);
  SCOPED_TRACE(faulted.run.Describe());
  ASSERT_TRUE(faulted.run.exited);
  EXPECT_EQ(faulted.run.exit_status, 1);
  EXPECT_TRUE(HasRecord(faulted.lines, call.failed, call.name + ": " + kReason));
  const std::size_t exit_index =
      std::min(call.exits.size(), static_cast<std::size_t>(occurrence)) - 1;
  EXPECT_EQ(faulted.exit, call.exits[exit_index]);
  ExpectNothingLost(path, faulted, {&faulted});

  if (!path.repair.empty()) home.Tool({"mqsc", "QM1"}, path.repair);
  const Outcome drained = RunPath(home, path, "", false);
  SCOPED_TRACE("clean run: " + drained.run.Describe());
  EXPECT_TRUE(drained.run.exited && drained.run.exit_status == 0);
  EXPECT_TRUE(drained.in.empty());
  ExpectNothingLost(path, drained, {&faulted, &drained});
}

// The paths. The first ends where a full backout queue refuses an invalid message and the
// trigger switch follows; the second ends normally, after commits at the limit and when
// the queue runs dry. Both make every other call; only the first switches triggering
// off, and only the second commits a queue run dry and makes the waiting get that ends a
// run.
std::vector<Path> Paths() {
  const std::string put_failed = "Putting to backout queue 'IN.BO' failed.";
  const std::string get_failed = "Getting from queue 'IN' failed.";
  const std::vector<Message> messages = {{R"({"seq": 1})", 0},
                                         {R"({"seq": 2, "poison": true})", 2},
                                         {R"({"seq": 3})", 0},
                                         {R"({"seq": 4, "invalid": )", 0},
                                         {R"({"seq": 5})", 0}};
  auto common = [&](const std::string& exit) {
    return std::vector<Call>{
        {"MQCONNX", 1, "Connecting to queue manager 'QM1' failed.", {"Connection Failed"}},
        {"MQOPEN", 1, "Opening queue 'IN' failed.", {"Queue Open Failed"}},
        {"MQINQ", 2, "Inquiring queue 'IN' failed.", {"Queue Inquire Failed"}},
        {"MQBACK", 1, "Backing out on queue manager 'QM1' failed.", {exit}},
        {"MQCLOSE", 1, "Closing queue 'IN' failed.", {exit}},
        {"MQDISC", 1, "Disconnecting from queue manager 'QM1' failed.", {exit}},
    };
  };
  Path full;
  full.name = "to the trigger switch";
  full.mqsc =
      "DEFINE QLOCAL(IN.BO) MAXDEPTH(1)\n"
      "DEFINE QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(1) TRIGGER\n";
  // seq 1 posted; seq 2 moved; commit; seq 3 posted; seq 4 refused by the full backout
  // queue, so the trigger switch and the end.
  full.messages = {messages[0], messages[1], messages[2], messages[3]};
  full.flags = {"-c", "2"};
  full.repair = "ALTER QLOCAL(IN.BO) MAXDEPTH(5000)\n";
  full.status = 1;
  full.exit = "Invalid Message Found";
  full.calls = common(full.exit);
  full.calls.insert(
      full.calls.end(),
      {{"MQGET", 4, get_failed, {"Getting Failed"}},
       {"MQPUT1", 2, put_failed, {"Poison Message Found", "Invalid Message Found"}},
       {"MQCMIT", 1, "Commit failed.", {"Commit Failed"}},
       {"MQSET", 1, "Turning off triggering on queue 'IN' failed.", {"Invalid Message Found"}}});

  Path normal;
  normal.name = "to a normal end";
  normal.mqsc =
      "DEFINE QLOCAL(IN.BO)\n"
      "DEFINE QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(1) TRIGGER\n";
  // seq 1 posted; seq 2 moved; commit; seq 3 posted; seq 4 moved; commit; seq 5 posted;
  // the queue is dry: commit; the waiting get finds nothing; TidyUp.
  normal.messages = messages;
  normal.flags = {"-c", "2"};
  normal.status = 0;
  normal.calls = common("Tidy Up Failed");
  normal.calls.insert(normal.calls.end(),
                      {{"MQGET", 7, get_failed, {"Getting Failed"}},
                       {"MQPUT1", 2, put_failed, {"Poison Message Found", "Invalid Message Found"}},
                       {"MQCMIT", 3, "Commit failed.", {"Commit Failed"}}});
  return {full, normal};
}

TEST(FaultWalk, EveryCallOfEveryPathFailsWithoutLosingAMessage) {
  for (const Path& path : Paths()) {
    SCOPED_TRACE(path.name);
    {
      QmliteHome home;
      Prepare(home, path);
      const Outcome clean = RunPath(home, path, "", path.status != 0);
      ASSERT_TRUE(clean.run.exited) << clean.run.Describe();
      ASSERT_EQ(clean.run.exit_status, path.status) << clean.run.Describe();
      ASSERT_EQ(clean.exit, path.exit) << clean.run.Describe();
    }
    for (const Call& call : path.calls) {
      for (int occurrence = 1; occurrence <= call.occurrences; ++occurrence) {
        WalkOne(path, call, occurrence);
      }
      // One more than the path makes: nothing is injected, so the run is the clean one.
      const std::string fail = call.name + ":2009@" + std::to_string(call.occurrences + 1);
      SCOPED_TRACE(fail);
      QmliteHome home;
      Prepare(home, path);
      const Outcome beyond = RunPath(home, path, fail, path.status != 0);
      EXPECT_EQ(beyond.run.exit_status, path.status) << beyond.run.Describe();
      EXPECT_EQ(beyond.exit, path.exit) << beyond.run.Describe();
    }
  }
}

// A failed post ends the run through TidyUp("HTTP Failure"); a TidyUp step that then
// fails adds its own ERROR record and keeps that exit message, and the message that could
// not be posted stays on the queue.
TEST(FaultWalk, AFailedPostThenAFailingTidyUpStepLosesNothing) {
  struct Row {
    std::string call;
    std::string failed;
  };
  const std::vector<Row> rows = {
      {"MQBACK", "Backing out on queue manager 'QM1' failed."},
      {"MQCLOSE", "Closing queue 'IN' failed."},
      {"MQDISC", "Disconnecting from queue manager 'QM1' failed."},
  };
  Path path;
  path.name = "a post answered 500";
  path.mqsc = "DEFINE QLOCAL(IN.BO)\nDEFINE QLOCAL(IN) BOQNAME(IN.BO) BOTHRESH(1)\n";
  path.messages = {{R"({"seq": 1})", 0}, {R"({"seq": 2})", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    QmliteHome home;
    Prepare(home, path);
    HttpListener listener;
    HttpResponse refused;
    refused.status = 500;
    refused.reason = "Internal Server Error";
    listener.Enqueue(refused);
    ProcessResult run =
        RunVantrel(home, {"-m", "QM1", "-q", "IN", "-w", "0", "-u", listener.Url("/")},
                   {{"QMLITE_FAIL", row.call + ":2009"}});
    listener.Stop();
    SCOPED_TRACE(run.Describe());
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_status, 1);
    std::vector<std::string> lines = LogLines(run.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "HTTP Failure");
    EXPECT_TRUE(HasRecord(lines, "Posting to '" + listener.Url("/") + "' failed.",
                          "HTTP status 500 Internal Server Error"));
    EXPECT_TRUE(HasRecord(lines, row.failed, row.call + ": " + kReason));
    EXPECT_EQ(listener.Requests().size(), 1u);
    EXPECT_EQ(Bodies(home.Browse("QM1", "IN")),
              (std::vector<std::string>{path.messages[0].body, path.messages[1].body}));

    Outcome drained = RunPath(home, path, "", false);
    SCOPED_TRACE("clean run: " + drained.run.Describe());
    EXPECT_EQ(drained.run.exit_status, 0);
    EXPECT_TRUE(drained.in.empty());
    EXPECT_EQ(drained.posted,
              (std::vector<std::string>{path.messages[0].body, path.messages[1].body}));
  }
}

}  // namespace
}  // namespace vantrel::test
