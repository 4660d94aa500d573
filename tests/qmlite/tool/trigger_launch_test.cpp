// The argument vector of `qmlite trigger` and the background '&' of ENVRDATA.
#include "trigger_launch.h"

#include <gtest/gtest.h>

namespace qmlite {
namespace {

TEST(TriggerLaunch, BuildsArgumentsFromTheProcessWords) {
  const std::string tmc = "TMC    2 x; touch /tmp/pwned $(id) `id` \"q\" 'q'";
  const struct {
    std::string applicid;
    std::string envrdata;
    std::vector<std::string> argv;
    bool background;
  } cases[] = {
      {"/bin/app", "", {"/bin/app", tmc}, false},
      {"  '/opt/my app/run' -x \"a b\"  ",
       "--e1 'two words'",
       {"/opt/my app/run", "-x", "a b", tmc, "--e1", "two words"},
       false},
      {"/bin/app", "&", {"/bin/app", tmc}, true},
      {"/bin/app", "  -v &  ", {"/bin/app", tmc, "-v"}, true},
      {"/bin/app", "-v&", {"/bin/app", tmc, "-v"}, true},
      {"/bin/app", "-v \\&", {"/bin/app", tmc, "-v", "&"}, false},
      {"/bin/app", "-v \\\\&", {"/bin/app", tmc, "-v", "\\"}, true},
      {"/bin/app", "'a&'", {"/bin/app", tmc, "a&"}, false},
      {"/bin/app", "a & b", {"/bin/app", tmc, "a", "&", "b"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.applicid + " | " + c.envrdata);
    const LaunchPlan plan = PlanTriggerLaunch(c.applicid, c.envrdata, tmc);
    EXPECT_EQ(plan.argv, c.argv);
    EXPECT_EQ(plan.background, c.background);
  }
}

TEST(TriggerLaunch, RefusesApplicIdWithoutAProgramAndBadQuoting) {
  for (const auto& [applicid, envrdata] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"   ", ""}, {"''", ""}, {"'/bin/app", ""}, {"/bin/app", "\"open"}}) {
    SCOPED_TRACE(applicid + " | " + envrdata);
    EXPECT_THROW(PlanTriggerLaunch(applicid, envrdata, "TMC"), LaunchError);
  }
}

TEST(TriggerLaunch, StartsWithoutAShellAndReportsStatus) {
  EXPECT_EQ(WaitForExit(StartProgram({"sh", "-c", "exit 7"})), 7);
  EXPECT_EQ(WaitForExit(StartProgram({"sh", "-c", "kill -TERM $$"})), 128 + 15);
  EXPECT_THROW(StartProgram({"/nonexistent/qmlite-no-such-program"}), LaunchError);
}

}  // namespace
}  // namespace qmlite
