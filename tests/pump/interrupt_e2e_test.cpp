// What an interrupt leaves behind: SIGTERM or SIGINT while a batch is open ends the run
// by the signal (status 143 or 130 as a shell shows it), nothing of the batch is
// committed, and the queue manager's back out raises the backout counts of the
// messages got. The batch is held open in the post of its third message, to a listener
// that delays its answer until the test has sent the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

constexpr int kMessages = 5;
constexpr int kAnswered = 2;  // the third post is held

struct InterruptCase {
  const char* name;
  int signal;
  int status;  // as a shell reports a child killed by the signal
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << "SIG" << c.name; }

class InterruptE2E : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptE2E, NothingOfTheOpenBatchIsCommitted) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN)");
  std::vector<std::string> bodies;
  for (int i = 0; i < kMessages; ++i) bodies.push_back("{\"n\": " + std::to_string(i) + "}");
  home.Put("QM1", "IN", bodies);

  HttpListener listener;
  for (int i = 0; i < kAnswered; ++i) listener.Enqueue(HttpResponse{});
  HttpResponse held;
  held.delay = std::chrono::seconds(60);  // cut short by Stop() at the end of the test
  listener.Enqueue(held);

  // The shell runs the program in the background so that its pid can be signalled; the
  // program gives SIGINT back its default action, which a background job inherits as
  // ignored.
  const std::string log = home.File("run.log");
  const std::string pidFile = home.File("vantrel.pid");
  ProcessSpec child;
  child.program = "bash";
  child.argv = {"bash",
                "-c",
                "\"$1\" -m QM1 -q IN -u \"$2\" -v -w 30 -c 1000000 2>\"$3\" & "
                "echo $! > \"$4.tmp\" && mv \"$4.tmp\" \"$4\"; wait $!",
                "bash",
                VANTREL_BINARY,
                listener.Url("/"),
                log,
                pidFile};
  child.env = home.Env({{"PATH", kSystemPath}});  // the script starts mv by name
  child.timeout = std::chrono::seconds(60);
  std::future<ProcessResult> run =
      std::async(std::launch::async, [&] { return RunProcess(child); });

  const bool held_post = listener.WaitForRequests(kAnswered + 1, std::chrono::seconds(30));
  pid_t pid = 0;
  for (int i = 0; i < 300 && pid == 0; ++i) {
    std::string text = ReadFileText(pidFile);
    if (!text.empty()) {
      pid = static_cast<pid_t>(std::stol(text));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_GT(pid, 0) << "no pid file " << pidFile;
  if (held_post) ::kill(pid, GetParam().signal);
  // Without the held post the run ended on its own or hangs until the runner's time-out.
  ProcessResult result = run.get();
  ASSERT_TRUE(held_post) << result.Describe() << ReadFileText(log);
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, GetParam().status) << result.Describe();

  int got = 0;
  int posting = 0;
  int answered = 0;
  for (const std::string& line : LogLines(ReadFileText(log))) {
    EXPECT_EQ(line.find("Commit get of"), std::string::npos) << line;
    if (line.rfind("Message Retrieved from Queue 'IN'", 0) == 0) ++got;
    if (line.rfind("Posting application/json message to", 0) == 0) ++posting;
    if (line.rfind("Response: ", 0) == 0) ++answered;
  }
  EXPECT_EQ(got, kAnswered + 1);
  EXPECT_EQ(posting, kAnswered + 1);
  EXPECT_EQ(answered, kAnswered);

  // The dead connection's unit of work is backed out when the queue manager is next
  // used: every message is back, the three that were got with their count raised once,
  // the two posted ones included.
  std::vector<BrowsedMessage> left = home.Browse("QM1", "IN");
  ASSERT_EQ(static_cast<int>(left.size()), kMessages);
  std::vector<int> counts;
  std::vector<std::string> order;
  for (const BrowsedMessage& m : left) {
    counts.push_back(m.backout_count);
    order.push_back(m.body);
  }
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 0, 0}));
  EXPECT_EQ(order, bodies);
  EXPECT_EQ(listener.Requests().size(), static_cast<std::size_t>(kAnswered + 1));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptE2E,
                         ::testing::Values(InterruptCase{"TERM", SIGTERM, 143},
                                           InterruptCase{"INT", SIGINT, 130}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterruptWhileWaiting, AWaitingGetEndsByTheSignal) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN)");
  ProcessSpec child;
  child.program = "timeout";
  child.argv = {
      "timeout", "--preserve-status",   "-s", "TERM", "1", VANTREL_BINARY, "-m", "QM1", "-q", "IN",
      "-u",      "http://127.0.0.1:9/", "-w", "60"};
  child.env = home.Env();
  child.timeout = std::chrono::seconds(30);
  auto started = std::chrono::steady_clock::now();
  ProcessResult result = RunProcess(child);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, 143) << result.Describe();
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace vantrel::test
