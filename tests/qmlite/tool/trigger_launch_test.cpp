// The command a trigger start hands to the interpreter (/bin/sh, or cmd.exe on Windows):
// APPLICID and ENVRDATA as command text, the MQTMC2 as "$1" or "!QMLITE_TMC2!", which no
// text inside it can escape. The started program is trigger_child, which echoes its
// arguments.
#include "trigger_launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

namespace qmlite {
namespace {

namespace fs = std::filesystem;

// trigger_child, beside this test. On Windows it is found from the test's own path: the
// build's path of it is a Linux path when the tests were cross-built to run under wine.
#ifdef _WIN32
constexpr char kQuote = '"';
std::string ChildProgram() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return (fs::path(std::string(path, length)).parent_path() / "qmlite_trigger_child.exe").string();
}
#else
constexpr char kQuote = '\'';
std::string ChildProgram() { return QMLITE_TRIGGER_CHILD; }
#endif

// A quoted word of command text, for paths the interpreter must take as one word.
std::string Quoted(const std::string& text) { return kQuote + text + kQuote; }

// A folder of its own in the temporary folder for one test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    do {
      path_ = fs::temp_directory_path() / ("qmlite_launch_" + std::to_string(random()));
    } while (!fs::create_directory(path_));
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<int> RunCommand(const std::string& applicid, const std::string& envrdata,
                              const std::string& trigger_message) {
  return WaitForExit(StartTriggerCommand(BuildTriggerCommand(applicid, envrdata, trigger_message)));
}

TEST(TriggerLaunch, BuildsTheCommandFromApplicIdAndEnvrData) {
  const std::string tmc = std::string("\"") + kTriggerMessageReference + "\"";
  const struct {
    std::string applicid;
    std::string envrdata;
    std::string script;
    std::string program;
  } cases[] = {
      {"/bin/app", "", "/bin/app " + tmc, "/bin/app"},
      {"/bin/app   ", "  -v &   ", "/bin/app " + tmc + "   -v &", "/bin/app"},
      {"'/opt/my app/run' -x", ">app.log 2>&1 &",
       "'/opt/my app/run' -x " + tmc + " >app.log 2>&1 &", "'/opt/my app/run' -x"},
      {"start \"\" /b C:\\app.exe", "-v\t", "start \"\" /b C:\\app.exe " + tmc + " -v",
       "start \"\" /b C:\\app.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.applicid + " | " + c.envrdata);
    const TriggerCommand command = BuildTriggerCommand(c.applicid, c.envrdata, "TMC    2x");
    EXPECT_EQ(command.script, c.script);
    EXPECT_EQ(command.trigger_message, "TMC    2x");
    EXPECT_EQ(command.program, c.program);
  }
  EXPECT_EQ(BuildTriggerCommand("/bin/app", "&", "TMC").shown, "/bin/app \"TMC\" &");
  for (const std::string applicid : {"", "   ", " \t "}) {
    EXPECT_THROW(BuildTriggerCommand(applicid, "", "TMC"), LaunchError);
  }
}

// Starts trigger_child with `tmc` and ENVRDATA "extra >FILE" (the interpreter's own
// redirection) and expects the program's first argument to be `tmc` byte for byte.
void ExpectReachesTheProgram(const ScratchFolder& folder, const std::string& tmc) {
  const std::optional<int> status =
      RunCommand(ChildProgram(), "extra >" + Quoted(folder.File("out")), tmc);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(ReadText(folder.File("out")), tmc + "|extra|");
}

// What queue users may write into TRIGDATA and USERDATA reaches the program byte for
// byte, the operators and quotes of either interpreter included, and runs nothing, while
// the administrator's ENVRDATA is read by the interpreter (a redirection works).
TEST(TriggerLaunch, PassesTheTriggerMessageLiterallyAndLetsTheInterpreterReadEnvrData) {
  const ScratchFolder folder;
  const std::string hostile = "TMC    2 x; touch " + folder.File("pwned1") + " $(touch " +
                              folder.File("pwned2") + ") `touch " + folder.File("pwned3") +
                              "` & echo x>" + folder.File("pwned4") + " | echo x>" +
                              folder.File("pwned5") + " \" & echo x>" + folder.File("pwned6") +
                              " & \" ^& ^ ( ) < 'q' *.* ? \\\" \\\\\" %% ! ^! \\ trailing\\\\";
  ExpectReachesTheProgram(folder, hostile);
  for (const char* name : {"pwned1", "pwned2", "pwned3", "pwned4", "pwned5", "pwned6"}) {
    EXPECT_FALSE(fs::exists(folder.File(name))) << name;
  }
}

bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// References to variables that are set stay as they are: the shell does not expand "$1"
// again, and cmd.exe does not read the result of a delayed expansion again.
TEST(TriggerLaunch, PassesVariableReferencesInTheTriggerMessageLiterally) {
  if (UnderWine()) {
    // wine 8.0's cmd expands references to variables that are set in the value of a
    // delayed expansion again (most of the time), unlike cmd.exe on Windows.
    GTEST_SKIP() << "wine's cmd expands %PATH% and !PATH! inside !QMLITE_TMC2!";
  }
  const ScratchFolder folder;
  ExpectReachesTheProgram(folder, "TMC    2 %PATH% !PATH! $HOME ${PATH} %PATH:~0,2% !PATH:~0,2!");
}

TEST(TriggerLaunch, ReportsTheStatusAndWhatTheInterpreterCouldNotRun) {
#ifdef _WIN32
  const std::string quiet = "2>nul";
  const std::string discard = ">nul";
#else
  const std::string quiet = "2>/dev/null";
  const std::string discard = ">/dev/null";
#endif
  const struct {
    std::string applicid;
    std::string envrdata;
    int status;
    bool could_not_run;
  } cases[] = {
      {ChildProgram(), "--status 5 " + discard, 5, false},
#ifdef _WIN32
      {"exit 7", "", 7, false},
      {"C:\\nonexistent\\qmlite-no-such-program.exe", quiet, 9009, true},
      {"qmlite-no-such-program", quiet, 9009, true},
#else
      {"exit 7 #", "", 7, false},
      {"kill -TERM $$ #", "", 128 + 15, false},  // POSIX only: no signals on Windows
      {"/nonexistent/qmlite-no-such-program", quiet, 127, true},
      {"qmlite-no-such-program", quiet, 127, true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.applicid + " " + c.envrdata);
    const std::optional<int> status = RunCommand(c.applicid, c.envrdata, "TMC");
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(CouldNotRun(*status), c.could_not_run);
  }
}

// The platform's way to start in the background: a trailing '&' in ENVRDATA (POSIX), or
// START in APPLICID (Windows). The wait ends with the interpreter's 0, not the program's
// status, and the program still gets the MQTMC2 as its first argument.
TEST(TriggerLaunch, StartsInTheBackgroundWhereTheCommandSaysSo) {
  const ScratchFolder folder;
  const std::string partial = folder.File("out.part");
#ifdef _WIN32
  const std::string applicid = "start \"\" /b " + ChildProgram();
  const std::string envrdata = "--status 5 >" + Quoted(partial);
#else
  const std::string applicid = ChildProgram();
  const std::string envrdata = "--status 5 >" + Quoted(partial) + " &";
#endif
  const std::string tmc = "TMC    2 \"bg\" & x";
  const std::optional<int> status = RunCommand(applicid, envrdata, tmc);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  std::string text;
  for (int i = 0; i < 200 && text != tmc + "|"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = ReadText(partial);
  }
  EXPECT_EQ(text, tmc + "|");
}

bool Always() { return true; }

#ifndef _WIN32
extern "C" void IgnoreSignal(int) {}
#endif

// A wait with `interrupted` gives up once that says so, and the program goes on. On
// POSIX it asks when a signal interrupts the wait (a handler without SA_RESTART, as the
// monitor's), on Windows after each slice of the wait.
TEST(TriggerLaunch, WaitEndsEarlyWhenInterruptedAndTheProgramGoesOn) {
  const ScratchFolder folder;
  const std::string out = folder.File("out");
  const StartedProcess process = StartTriggerCommand(
      BuildTriggerCommand(ChildProgram(), "late >" + Quoted(out) + " --sleep-ms 1500", "TMC"));
  const auto start = std::chrono::steady_clock::now();
#ifdef _WIN32
  const std::optional<int> status = WaitForExit(process, &Always);
#else
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = &IgnoreSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  std::atomic<bool> waited{false};
  const pthread_t waiter = pthread_self();
  std::thread interrupter([&] {
    while (!waited) {
      pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const std::optional<int> status = WaitForExit(process, &Always);
  waited = true;
  interrupter.join();
  sigaction(SIGUSR1, &previous, nullptr);
#endif
  EXPECT_FALSE(status);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(WaitForExit(process), 0);  // and it still finishes its work
  EXPECT_EQ(ReadText(out), "TMC|late|");
}

}  // namespace
}  // namespace qmlite
