// The routing of a message that is ASCII text but not valid JSON: to the backout queue
// inside the unit of work when the input queue names one, else the trigger switch and
// the end of the run. Each case runs set-up and one get in a forked child, which ends
// by TidyUp; the parent checks the exit and the queues.
#include "pump/deliver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "mq/connection.h"
#include "mq/mqi.h"
#include "mq/run_state.h"
#include "pump/commit_counts.h"
#include "support/qmlite_home.h"

namespace vantrel {
namespace {

// In the child: set-up on QM1/IN, one get under syncpoint, the routing, and (when the
// routing returns) the commit and a normal end.
void GetAndRoute() {
  ConfigureLog(LogLevel::kInfo, "");
  StartUpResult startup;
  startup.QMName = "QM1";
  startup.QName = "IN";
  SetUp(startup);
  RunState& state = State();
  MQGMO gmo = {MQGMO_DEFAULT};
  gmo.Options = MQGMO_SYNCPOINT;
  Get(*state.qmgr, *state.queue, state.md, gmo, state.message);
  CommitCounts counts;
  counts.update(static_cast<std::int64_t>(state.message.size()));
  RouteInvalidMessage();
  CommitWork(counts);
  TidyUp(std::nullopt);
}

class RouteInvalidMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    home_.CreateQueueManager("QM1");
    ::setenv("QMLITE_HOME", home_.path().c_str(), 1);
    ::unsetenv("QMLITE_FAIL");
  }
  test::QmliteHome home_;
};

TEST_F(RouteInvalidMessageTest, ToTheBackoutQueueWhenTheQueueNamesOne) {
  home_.Mqsc("QM1", "DEFINE QLOCAL(IN) BOQNAME(IN.BO) TRIGGER");
  home_.Mqsc("QM1", "DEFINE QLOCAL(IN.BO)");
  home_.Put("QM1", "IN", {"not json"});
  EXPECT_EXIT(GetAndRoute(), ::testing::ExitedWithCode(0),
              "Invalid message put to backout queue 'IN.BO'");
  EXPECT_EQ(home_.Depth("QM1", "IN"), 0);
  std::vector<test::BrowsedMessage> moved = home_.Browse("QM1", "IN.BO");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].body, "not json");
  EXPECT_TRUE(test::HasWord(home_.Mqsc("QM1", "DISPLAY QLOCAL(IN) ALL"), "TRIGGER"));
}

TEST_F(RouteInvalidMessageTest, TriggerOffAndEndWithoutABackoutQueue) {
  home_.Mqsc("QM1", "DEFINE QLOCAL(IN) TRIGGER");
  home_.Put("QM1", "IN", {"not json"});
  EXPECT_EXIT(GetAndRoute(), ::testing::ExitedWithCode(1),
              "Turning off triggering for input queue 'IN'\\.(.|\n)*"
              "Issue Backout for queue manager 'QM1'(.|\n)*Invalid Message Found\n$");
  std::vector<test::BrowsedMessage> left = home_.Browse("QM1", "IN");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].backout_count, 1);
  EXPECT_TRUE(test::HasWord(home_.Mqsc("QM1", "DISPLAY QLOCAL(IN) ALL"), "NOTRIGGER"));
}

}  // namespace
}  // namespace vantrel
