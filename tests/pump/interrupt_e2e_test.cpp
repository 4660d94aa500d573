// What an interrupt leaves behind: SIGTERM or SIGINT while a batch is open ends the run
// by the signal (status 143 or 130 as a shell shows it), nothing of the batch is
// committed, and the queue manager's back out raises the backout counts of the
// messages got. The batch is held open by blocking the run on its own log: standard
// error goes to a pipe that is not read until the signal has been sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "mq/mqi.h"

#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

constexpr int kMessages = 1500;  // far more log lines than a pipe holds

// Puts `count` small JSON messages in one unit of work through the MQ layer (the tool
// commits each put on its own, which takes seconds for this many).
void PutMany(const QmliteHome& home, int count) {
  ::setenv("QMLITE_HOME", home.path().c_str(), 1);
  MQHCONN qmgr = Connect("QM1", "", "");
  for (int i = 0; i < count; ++i) {
    MQMD md = {MQMD_DEFAULT};
    std::memcpy(md.Format, MQFMT_STRING, sizeof md.Format);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_SYNCPOINT;
    PutOne(qmgr, "IN", md, pmo, "{\"n\":" + std::to_string(i) + "}");
  }
  Commit(qmgr);
  Disconnect(qmgr);
}

struct InterruptCase {
  const char* signal;
  int status;  // as `timeout --preserve-status` reports a child killed by the signal
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << "SIG" << c.signal; }

class InterruptE2E : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptE2E, NothingOfTheOpenBatchIsCommitted) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN) MAXDEPTH(10000)");
  PutMany(home, kMessages);
  ASSERT_EQ(home.Depth("QM1", "IN"), kMessages);

  const std::string log = home.File("run.log");
  ProcessSpec spec;
  spec.program = "bash";
  spec.argv = {"bash", "-c",
               "timeout --preserve-status -s \"$1\" 2 \"$2\" -m QM1 -q IN -u http://127.0.0.1:9/ "
               "-v -w 30 -c 1000000 2>&1 | { sleep 4; cat > \"$3\"; }; exit \"${PIPESTATUS[0]}\"",
               "bash", GetParam().signal, VANTREL_BINARY, log};
  spec.env = home.Env();
  spec.timeout = std::chrono::seconds(60);
  ProcessResult result = RunProcess(spec);
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, GetParam().status) << result.Describe();

  std::vector<std::string> logged = LogLines(ReadFileText(log));
  int got = 0;
  for (const std::string& line : logged) {
    EXPECT_EQ(line.find("Commit get of"), std::string::npos) << line;
    if (line.rfind("Message Retrieved from Queue 'IN'", 0) == 0) ++got;
  }
  EXPECT_GT(got, 0);
  EXPECT_LT(got, kMessages);

  // The dead connection's unit of work is backed out when the queue manager is next
  // used: every message is back, those that were got with their count raised once.
  std::vector<BrowsedMessage> left = home.Browse("QM1", "IN");
  ASSERT_EQ(static_cast<int>(left.size()), kMessages);
  int raised = 0;
  for (const BrowsedMessage& m : left) {
    EXPECT_LE(m.backout_count, 1);
    if (m.backout_count == 1) ++raised;
  }
  EXPECT_GE(raised, got);
  EXPECT_EQ(left.front().backout_count, 1);
  EXPECT_EQ(left.back().backout_count, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptE2E,
                         ::testing::Values(InterruptCase{"TERM", 143}, InterruptCase{"INT", 130}),
                         [](const auto& info) { return std::string(info.param.signal); });

TEST(InterruptWhileWaiting, AWaitingGetEndsByTheSignal) {
  QmliteHome home;
  home.CreateQueueManager("QM1");
  home.Mqsc("QM1", "DEFINE QLOCAL(IN)");
  ProcessSpec spec;
  spec.program = "timeout";
  spec.argv = {"timeout", "--preserve-status", "-s", "TERM", "1", VANTREL_BINARY,
               "-m", "QM1", "-q", "IN", "-u", "http://127.0.0.1:9/", "-w", "60"};
  spec.env = home.Env();
  spec.timeout = std::chrono::seconds(30);
  auto started = std::chrono::steady_clock::now();
  ProcessResult result = RunProcess(spec);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(result.exited) << result.Describe();
  EXPECT_EQ(result.exit_status, 143) << result.Describe();
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace vantrel::test
