// The command a trigger start hands to /bin/sh: APPLICID and ENVRDATA as command text,
// the MQTMC2 as "$1", which no text inside it can escape.
#include "trigger_launch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qmlite {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TriggerLaunch, BuildsTheCommandFromApplicIdAndEnvrData) {
  const struct {
    std::string applicid;
    std::string envrdata;
    std::string script;
  } cases[] = {
      {"/bin/app", "", "/bin/app \"$1\""},
      {"/bin/app   ", "  -v &   ", "/bin/app \"$1\"   -v &"},
      {"'/opt/my app/run' -x", ">app.log 2>&1 &", "'/opt/my app/run' -x \"$1\" >app.log 2>&1 &"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.applicid + " | " + c.envrdata);
    const TriggerCommand command = BuildTriggerCommand(c.applicid, c.envrdata, "TMC    2x");
    EXPECT_EQ(command.script, c.script);
    EXPECT_EQ(command.trigger_message, "TMC    2x");
  }
  EXPECT_EQ(BuildTriggerCommand("/bin/app", "&", "TMC").shown, "/bin/app \"TMC\" &");
  for (const std::string applicid : {"", "   ", " \t "}) {
    EXPECT_THROW(BuildTriggerCommand(applicid, "", "TMC"), LaunchError);
  }
}

// What queue users may write into TRIGDATA and USERDATA reaches the program byte for
// byte, while the administrator's ENVRDATA is read by the shell (a redirection works).
TEST(TriggerLaunch, PassesTheTriggerMessageLiterallyAndLetsTheShellReadEnvrData) {
  char pattern[] = "/tmp/qmlite_launch_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string hostile = "TMC    2 x; touch " + dir + "/pwned1 $(touch " + dir +
                              "/pwned2) `touch " + dir + "/pwned3` \"q\" 'q' \\ $HOME   ";
  const TriggerCommand command =
      BuildTriggerCommand("printf '%s|%s' ", "extra >'" + dir + "/out'", hostile);
  const std::optional<int> status = WaitForExit(StartTriggerCommand(command));
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(ReadText(dir + "/out"), hostile + "|extra");
  for (const char* name : {"pwned1", "pwned2", "pwned3"}) {
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + name)) << name;
  }
  std::filesystem::remove_all(dir);
}

TEST(TriggerLaunch, ReportsTheStatusAndWhatTheShellCouldNotRun) {
  const struct {
    std::string applicid;
    int status;
    bool could_not_run;
  } cases[] = {
      {"exit 7 #", 7, false},
      {"kill -TERM $$ #", 128 + 15, false},
      {"/nonexistent/qmlite-no-such-program", 127, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.applicid);
    const std::optional<int> status =
        WaitForExit(StartTriggerCommand(BuildTriggerCommand(c.applicid, "2>/dev/null", "TMC")));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(CouldNotRun(*status), c.could_not_run);
  }
}

}  // namespace
}  // namespace qmlite
