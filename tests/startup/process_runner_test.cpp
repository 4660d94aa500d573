// The shared process runner: status, streams, standard input, environment, working
// directory, time-out, signals and a program that cannot be started.
#include "support/process_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace vantrel::test {
namespace {

// Each script runs under /bin/sh -c with a 10-second limit, so a script that hangs ends in a
// timed-out result instead of stopping the test run.
ProcessSpec Shell(const std::string& script) {
  ProcessSpec request;
  request.argv = {"/bin/sh", "-c", script};
  request.timeout = std::chrono::seconds(10);
  return request;
}

TEST(ProcessRunnerTest, StatusAndStreams) {
  ProcessResult r = RunProcess(Shell("printf out; printf err >&2; exit 3"));
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
  EXPECT_FALSE(r.timed_out);
}

TEST(ProcessRunnerTest, StandardInputAndNoTerminal) {
  ProcessSpec request = Shell("cat; tty >&2 || true");
  // The 200000 bytes fill more than one pipe's worth. The runner must keep writing standard input
  // while it reads the output, or the child and the runner would both block. tty reports "not a
  // tty" because standard input is a pipe.
  request.stdin_text = std::string(200000, 'x');  // more than a pipe holds
  ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.out.size(), 200000u);
  EXPECT_NE(r.err.find("not a tty"), std::string::npos) << r.err;
  // Without stdin_text, the child reads /dev/null, so cat meets end of input at once and prints
  // nothing.
  r = RunProcess(Shell("cat"));  // no text: /dev/null
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "");
}

TEST(ProcessRunnerTest, EnvironmentAndDirectory) {
  TempDir dir("runner");
  ProcessSpec request = Shell("echo \"$ADDED-${HOME:-unset}\"; pwd");
  request.env["ADDED"] = "yes";
  // A nullopt entry removes the variable, and ${HOME:-unset} then prints "unset". ADDED shows that
  // set entries reach the child.
  request.env["HOME"] = std::nullopt;
  request.working_dir = dir.path();
  ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.out, "yes-unset\n" + dir.path() + "\n");
}

// The child has the variables the test gives and nothing of the test's own environment.
TEST(ProcessRunnerTest, TheChildHasOnlyTheEnvironmentTheTestGives) {
  ::setenv("VANTREL_STRAY", "from the shell", 1);
  // The stray variable is set in the test's own environment just before the run and removed right
  // after it. An output of only "ADDED=yes" shows that neither the stray variable nor the nullopt
  // entry reached the child.
  ProcessSpec request;
  request.argv = {"/usr/bin/env"};
  request.env = {{"ADDED", "yes"}, {"ABSENT", std::nullopt}};
  ProcessResult r = RunProcess(request);
  ::unsetenv("VANTREL_STRAY");
  EXPECT_EQ(r.exit_status, 0) << r.Describe();
  EXPECT_EQ(r.out, "ADDED=yes\n");
}

TEST(ProcessRunnerTest, TimeOutKillsTheChild) {
  // exec replaces the shell with sleep, so the kill at 300 ms reaches the sleeping process itself.
  // Output written before the time-out, "started", is still collected.
  ProcessSpec request = Shell("echo started; exec sleep 30");
  request.timeout = std::chrono::milliseconds(300);
  auto begin = std::chrono::steady_clock::now();
  ProcessResult r = RunProcess(request);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.out, "started\n");
}

TEST(ProcessRunnerTest, SignalAndStartFailure) {
  // The shell sends SIGTERM to itself, so the result reports a signal and no exit status.
  ProcessResult r = RunProcess(Shell("kill -TERM $$"));
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGTERM);
  ProcessSpec request;
  request.argv = {"/nonexistent/program"};
  r = RunProcess(request);
  EXPECT_TRUE(r.start_failed);
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

TEST(ProcessRunnerTest, PseudoTerminalAnswersPrompts) {
  ProcessSpec request = Shell(
      "printf 'name? '; read a; stty -echo; printf 'secret? '; read b; "
      "stty echo; echo \"got $a/$b\"");
  // Each pair answers a prompt once its text appears on the terminal. echo_at_step records whether
  // the terminal echoed at each prompt: on at "name? ", off at "secret? " after stty -echo.
  PtyResult r = RunInPty(request, {{"name? ", "ann\n"}, {"secret? ", "pw\n"}}, true);
  ASSERT_EQ(r.steps_seen, 2u) << r.process.Describe();
  EXPECT_EQ(r.echo_at_step, (std::vector<bool>{true, false}));
  EXPECT_TRUE(r.echo_at_end);
  EXPECT_EQ(r.process.exit_status, 0);
  EXPECT_NE(r.process.out.find("ann"), std::string::npos);  // echoed
  EXPECT_NE(r.process.out.find("got ann/pw"), std::string::npos);
  // "secret? " followed directly by "got" shows the typed "pw" never reached the screen.
  EXPECT_NE(r.process.out.find("secret? got"), std::string::npos);  // "pw" not echoed
}

}  // namespace
}  // namespace vantrel::test
