// A runmqsc-style script through `qmlite mqsc`, command by command with the answer
// runmqsc gives: END, DELETE with PURGE and NOPURGE, DELETE PROCESS, IBM's synonyms,
// generic names, DEFINE ... LIKE, QMODEL and DEFTYPE, HARDENBO, IPPROCS and OPPROCS, WHERE with
// each operator, DISPLAY QSTATUS TYPE(HANDLE), PING QMGR and DISPLAY QMSTATUS, syntax errors and
// refusals; the echo, the summary and runmqsc's exit statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

using std::chrono::seconds;

// How runmqsc's summary counts a step: processed, rejected for syntax, or valid but failed at the
// queue manager.
enum class Counted { kProcessed, kSyntaxError, kFailed };

// A step with only comment or blank lines, or exactly "END\n", is echoed but not counted as a
// command (see the loop that builds the script).
struct Step {
  std::string input;   // the command's lines, each ending in '\n'
  std::string answer;  // what follows the echo
  Counted counted = Counted::kProcessed;
};

// Short aliases keep the step table readable; kProcessed is the default in Step.
constexpr Counted kSyntax = Counted::kSyntaxError;
constexpr Counted kFailed = Counted::kFailed;

// The echo runmqsc writes of a command's lines: the first after its sequence number, the
// others (and comments) after a blank one.
std::string Echo(const std::string& input, int* number) {
  // Each line must end in '\n', since the next line's start is found one past that '\n'. The first
  // line that is not a comment gets the next sequence number, right-aligned in six columns and
  // followed by " : ". Every other line gets seven blanks and ": ". With *number at 2, "DEF QL(X)
  // +\n  TRIGGER\n" echoes "     3 : DEF QL(X) +" and then "       :   TRIGGER", leaving *number
  // at 3.
  std::string echo;
  std::size_t start = 0;
  bool first = true;
  while (start < input.size()) {
    const std::size_t end = input.find('\n', start);
    const std::string line = input.substr(start, end - start);
    // A line of only blanks counts as a comment here. So the step "\n" echoes "       : " and
    // takes no number.
    const bool comment = line.find_first_not_of(' ') == std::string::npos ||
                         line[line.find_first_not_of(' ')] == '*';
    if (first && !comment) {
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "%6d : ", ++*number);
      echo += prefix + line + "\n";
      first = false;
    } else {
      echo += "       : " + line + "\n";
    }
    start = end + 1;
  }
  return echo;
}

// runmqsc's summary, in its words for one and for none.
std::string Summary(int read, int syntax, int failed) {
  // Each of the three lines picks its "none" text, its "one" text, or the number followed by the
  // plural text. Summary(4, 0, 0) gives "4 MQSC commands read.", "No commands have a syntax
  // error." and "All valid MQSC commands were processed.". The third count covers only valid
  // commands, so syntax errors never appear in it.
  const auto count = [](int n, const std::string& none, const std::string& one,
                        const std::string& many) {
    return n == 0 ? none : n == 1 ? one : std::to_string(n) + many;
  };
  return count(read, "No MQSC commands read.\n", "One MQSC command read.\n",
               " MQSC commands read.\n") +
         count(syntax, "No commands have a syntax error.\n", "One command has a syntax error.\n",
               " commands have a syntax error.\n") +
         count(failed, "All valid MQSC commands were processed.\n",
               "One valid MQSC command could not be processed.\n",
               " valid MQSC commands could not be processed.\n");
}

// Opens every expected output for a run that found QM; the run for a missing queue manager in the
// last test has no banner.
const char kBanner[] = "Starting MQSC for queue manager QM.\n\n\n";
// A DISPLAY answer repeats this line before each queue it shows.
const char kQueue[] = "AMQ8409I: Display Queue details.\n";

// Each test gets a fresh QmliteHome with QM created. Mqsc puts "mqsc" in front of the arguments
// and runs the tool with a 60-second limit, with input as the script it reads.
class MqscScript : public ::testing::Test {
 protected:
  MqscScript() { home_.CreateQueueManager("QM"); }

  ProcessResult Mqsc(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> words = {"mqsc"};
    words.insert(words.end(), args.begin(), args.end());
    return home_.RunTool(words, {}, seconds(60), input);
  }

  QmliteHome home_;
};

TEST_F(MqscScript, AnswersEveryCommandAsRunmqscDoes) {
  ASSERT_EQ(Mqsc({"QM"}, "DEFINE QLOCAL(GETQ)\nDEFINE QLOCAL(DEL.FULL)\n").exit_status, 0);
  home_.Put("QM", "DEL.FULL", {"one", "two"});
  // A program with GETQ open for input for as long as the script runs.
  ProcessResult getter;
  // The getter waits up to 60 seconds on GETQ, keeping it open for input. That is the source of
  // GETQ's IPPROCS(1), its TYPE(HANDLE) status row, and the "in use" answer to DELETE PURGE and
  // CLEAR.
  std::thread getting([&] { getter = home_.RunTool({"get", "QM", "GETQ", "--wait", "60"}); });
  const std::string locks = home_.File("QM.locks");
  // Waits until QM.locks has content, taken here as the getter having the queue open. It tries at
  // most 500 times, 20 ms apart, which is 10 seconds.
  for (int i = 0; i < 500 && std::filesystem::is_empty(locks); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Steps run in order, and each sees what earlier ones did. APP.COPY, defined LIKE APP.IN,
  // inherits BOTHRESH(3), HARDENBO and MAXDEPTH(100) but gets its own DESCR. Queues list in name
  // order, SYSTEM.DEFAULT.INITIATION.QUEUE included, with attributes two to a line in keyword
  // order after QUEUE and TYPE. TYPE filters on Q but is a syntax error on QL. After a continued
  // line, the syntax-error segment shows the joined text up to MAXDEPTH, and the value is quoted
  // upper-cased as 'LOTS'.
  const Step steps[] = {
      {"* a runmqsc-style script\n", ""},
      {"DEFINE QLOCAL(APP.IN) DESCR('App''s input') BOTHRESH(3) +\n"
       "       HARDENBO MAXDEPTH(100);\n",
       "AMQ8006I: IBM MQ queue created.\n"},
      {"DEF QL(APP.COPY) LIKE(APP.IN) DESCR('copy')\n", "AMQ8006I: IBM MQ queue created.\n"},
      {"DISPLAY QLOCAL(APP.COPY) DESCR BOTHRESH HARDENBO MAXDEPTH\n",
       std::string(kQueue) + "   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n"
                             "   BOTHRESH(3)                             DESCR(copy)\n"
                             "   HARDENBO                                MAXDEPTH(100)\n"},
      {"ALTER QL(APP.COPY) NOHARDENBO\n", "AMQ8008I: IBM MQ queue changed.\n"},
      {"DIS QUEUE(APP.COPY) HARDENBO IPPROCS OPPROCS\n",
       std::string(kQueue) + "   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n"
                             "   IPPROCS(0)                              NOHARDENBO\n"
                             "   OPPROCS(0)\n"},
      {"DEFINE QLOCAL(APP.IN)\n", "AMQ8150E: IBM MQ object already exists.\n", kFailed},
      {"DEFINE QLOCAL(APP.NEW) LIKE(NO.SUCH)\n", "AMQ8147E: IBM MQ object NO.SUCH not found.\n",
       kFailed},
      {"ALTER QLOCAL(NO.SUCH) TRIGGER\n", "AMQ8147E: IBM MQ object NO.SUCH not found.\n", kFailed},
      {"DIS Q(*)\n", std::string(kQueue) +
                         "   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n" + kQueue +
                         "   QUEUE(APP.IN)                           TYPE(QLOCAL)\n" + kQueue +
                         "   QUEUE(DEL.FULL)                         TYPE(QLOCAL)\n" + kQueue +
                         "   QUEUE(GETQ)                             TYPE(QLOCAL)\n" + kQueue +
                         "   QUEUE(SYSTEM.DEFAULT.INITIATION.QUEUE)  TYPE(QLOCAL)\n"},
      {"DIS QL(APP.*) TYPE(QLOCAL)\n",
       "AMQ8405I: Syntax error detected at or near end of command segment below:-\n"
       "DIS QL(APP.*) TYPE(QLOCAL)\n"
       "qmlite: TYPE takes no value\n",
       kSyntax},
      {"DIS Q(APP.*) TYPE(QL) DESCR\n",
       std::string(kQueue) + "   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n" +
           "   DESCR(copy)\n" + kQueue +
           "   QUEUE(APP.IN)                           TYPE(QLOCAL)\n" + "   DESCR(App's input)\n"},
      {"DISPLAY QLOCAL(*) WHERE(CURDEPTH GT 0)\n",
       std::string(kQueue) + "   QUEUE(DEL.FULL)                         TYPE(QLOCAL)\n" +
           "   CURDEPTH(2)\n"},
      {"DIS QL(APP.*) WHERE(DESCR LK 'App*')\n",
       std::string(kQueue) + "   QUEUE(APP.IN)                           TYPE(QLOCAL)\n" +
           "   DESCR(App's input)\n"},
      {"DIS QL(APP.*) WHERE(DESCR NL 'App*')\n",
       std::string(kQueue) + "   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n" +
           "   DESCR(copy)\n"},
      {"DIS QL(*) WHERE(MAXDEPTH LT 5000) MAXDEPTH\n",
       std::string(kQueue) + "   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n" +
           "   MAXDEPTH(100)\n" + kQueue +
           "   QUEUE(APP.IN)                           TYPE(QLOCAL)\n" + "   MAXDEPTH(100)\n"},
      {"DIS QL(*) WHERE(CURDEPTH GE 2)\n",
       std::string(kQueue) + "   QUEUE(DEL.FULL)                         TYPE(QLOCAL)\n" +
           "   CURDEPTH(2)\n"},
      {"DIS QL(*) WHERE(BOTHRESH EQ 3) CURDEPTH\n",
       std::string(kQueue) + "   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n" +
           "   BOTHRESH(3)                             CURDEPTH(0)\n" + kQueue +
           "   QUEUE(APP.IN)                           TYPE(QLOCAL)\n" +
           "   BOTHRESH(3)                             CURDEPTH(0)\n"},
      {"DIS QL(*) WHERE(IPPROCS NE 0)\n",
       std::string(kQueue) + "   QUEUE(GETQ)                             TYPE(QLOCAL)\n" +
           "   IPPROCS(1)\n"},
      {"DIS QL(APP.*) WHERE(CURDEPTH LE 0) MAXDEPTH\n",
       std::string(kQueue) + "   QUEUE(APP.COPY)                         TYPE(QLOCAL)\n" +
           "   CURDEPTH(0)                             MAXDEPTH(100)\n" + kQueue +
           "   QUEUE(APP.IN)                           TYPE(QLOCAL)\n" +
           "   CURDEPTH(0)                             MAXDEPTH(100)\n"},
      {"DIS QL(*) WHERE(CURDEPTH GT 1000)\n", ""},
      {"DIS QL(*) WHERE(TRIGGER EQ YES)\n",
       "AMQ8405I: Syntax error detected at or near end of command segment below:-\n"
       "DIS QL(*) WHERE(TRIGGER EQ YES)\n"
       "qmlite: WHERE cannot test TRIGGER, which takes no value\n",
       kSyntax},
      {"DEFINE QMODEL(APP.REPLY.MODEL) DESCR('replies')\n", "AMQ8006I: IBM MQ queue created.\n"},
      {"DEF QM(APP.KEEP.MODEL) LIKE(APP.REPLY.MODEL) DEFTYPE(PERMDYN)\n",
       "AMQ8006I: IBM MQ queue created.\n"},
      {"DIS QM(APP.*) DEFTYPE DESCR\n",
       std::string(kQueue) + "   QUEUE(APP.KEEP.MODEL)                   TYPE(QMODEL)\n" +
           "   DEFTYPE(PERMDYN)                        DESCR(replies)\n" + kQueue +
           "   QUEUE(APP.REPLY.MODEL)                  TYPE(QMODEL)\n" +
           "   DEFTYPE(TEMPDYN)                        DESCR(replies)\n"},
      {"DIS Q(APP.*) TYPE(QMODEL)\n",
       std::string(kQueue) + "   QUEUE(APP.KEEP.MODEL)                   TYPE(QMODEL)\n" + kQueue +
           "   QUEUE(APP.REPLY.MODEL)                  TYPE(QMODEL)\n"},
      {"DIS QL(APP.IN) DEFTYPE\n", std::string(kQueue) +
                                       "   QUEUE(APP.IN)                           TYPE(QLOCAL)\n" +
                                       "   DEFTYPE(PREDEFINED)\n"},
      {"DEFINE QLOCAL(APP.REPLY.MODEL)\n", "AMQ8150E: IBM MQ object already exists.\n", kFailed},
      {"DEFINE QMODEL(APP.IN)\n", "AMQ8150E: IBM MQ object already exists.\n", kFailed},
      {"DEFINE QLOCAL(APP.TEMP) DEFTYPE(TEMPDYN)\n",
       "AMQ8405I: Syntax error detected at or near end of command segment below:-\n"
       "DEFINE QLOCAL(APP.TEMP) DEFTYPE(TEMPDYN)\n"
       "qmlite: DEFTYPE belongs to QMODEL only: a local queue is PREDEFINED\n",
       kSyntax},
      {"ALTER QM(APP.KEEP.MODEL) DEFTYPE(PREDEFINED)\n",
       "AMQ8405I: Syntax error detected at or near end of command segment below:-\n"
       "ALTER QM(APP.KEEP.MODEL) DEFTYPE(PREDEFINED)\n"
       "qmlite: a QMODEL is TEMPDYN or PERMDYN\n",
       kSyntax},
      {"ALTER QMODEL(APP.KEEP.MODEL) DESCR('kept')\n", "AMQ8008I: IBM MQ queue changed.\n"},
      {"DELETE QMODEL(APP.KEEP.MODEL)\n", "AMQ8007I: IBM MQ queue deleted.\n"},
      {"DISPLAY QMODEL(APP.KEEP.MODEL)\n", "AMQ8147E: IBM MQ object APP.KEEP.MODEL not found.\n",
       kFailed},
      {"DEFINE PROCESS(APP.PROC) APPLICID('/bin/true')\n", "AMQ8010I: IBM MQ process created.\n"},
      {"DEFINE PROCESS(APP.PROC2) LIKE(APP.PROC) USERDATA('-v')\n",
       "AMQ8010I: IBM MQ process created.\n"},
      {"DISPLAY PROCESS(*)\n",
       "AMQ8407I: Display Process details.\n"
       "   PROCESS(APP.PROC)\n"
       "AMQ8407I: Display Process details.\n"
       "   PROCESS(APP.PROC2)\n"},
      {"DIS PRO(APP.PROC2)\n",
       "AMQ8407I: Display Process details.\n"
       "   PROCESS(APP.PROC2)                      APPLICID(/bin/true)\n"
       "   APPLTYPE(UNIX)                          DESCR( )\n"
       "   ENVRDATA( )                             USERDATA(-v)\n"},
      {"DELETE PROCESS(APP.PROC2)\n", "AMQ8011I: IBM MQ process deleted.\n"},
      {"DISPLAY PROCESS(APP.PROC2)\n", "AMQ8147E: IBM MQ object APP.PROC2 not found.\n", kFailed},
      {"DELETE QLOCAL(DEL.FULL) NOPURGE\n", "AMQ8143E: IBM MQ queue not empty.\n", kFailed},
      {"DELETE QLOCAL(DEL.FULL)\n", "AMQ8143E: IBM MQ queue not empty.\n", kFailed},
      {"DELETE QLOCAL(GETQ) PURGE\n", "AMQ8148E: IBM MQ object in use.\n", kFailed},
      {"CLEAR QLOCAL(GETQ)\n", "AMQ8148E: IBM MQ object in use.\n", kFailed},
      {"DELETE QLOCAL(DEL.FULL) PURGE\n", "AMQ8007I: IBM MQ queue deleted.\n"},
      {"DELETE QLOCAL(APP.COPY) NOPURGE\n", "AMQ8007I: IBM MQ queue deleted.\n"},
      {"DELETE QLOCAL(APP.COPY)\n", "AMQ8147E: IBM MQ object APP.COPY not found.\n", kFailed},
      {"DISPLAY QSTATUS(GETQ) TYPE(HANDLE)\n",
       "AMQ8450I: Display queue status details.\n"
       "   QUEUE(GETQ)                             TYPE(HANDLE)\n"
       "   APPLTAG(qmlite)                         APPLTYPE(USER)\n"
       "   BROWSE(NO)                              INPUT(SHARED)\n"
       "   INQUIRE(NO)                             OUTPUT(NO)\n"
       "   PID(#) SET(NO)\n"
       "   UOWSTATE(NONE)\n"},
      {"DIS QS(APP.IN) TYPE(HANDLE)\n", ""},
      {"DIS QS(*) WHERE(IPPROCS GT 0) OPPROCS\n",
       "AMQ8450I: Display queue status details.\n"
       "   QUEUE(GETQ)                             TYPE(QUEUE)\n"
       "   IPPROCS(1)                              OPPROCS(0)\n"},
      {"DISPLAY QSTATUS(APP.IN)\n",
       "AMQ8450I: Display queue status details.\n"
       "   QUEUE(APP.IN)                           TYPE(QUEUE)\n"
       "   CURDEPTH(0)                             IPPROCS(0)\n"
       "   OPPROCS(0)                              UNCOM(NO)\n"},
      {"PING QMGR\n", "AMQ8415I: Ping Queue Manager command complete.\n"},
      {"DISPLAY QMSTATUS\n",
       "AMQ8705I: Display Queue Manager Status Details.\n"
       "   QMNAME(QM)                              STATUS(RUNNING)\n"},
      {"DIS QMSTATUS CONNS\n",
       "AMQ8705I: Display Queue Manager Status Details.\n"
       "   QMNAME(QM)                              STATUS(RUNNING)\n"
       "   CONNS(1)\n"},
      {"ALTER QMGR TRIGINT(60000) DESCR('main')\n", "AMQ8005I: IBM MQ queue manager changed.\n"},
      {"DIS QMGR TRIGINT DESCR\n",
       "AMQ8408I: Display Queue Manager details.\n"
       "   QMNAME(QM)                              DESCR(main)\n"
       "   TRIGINT(60000)\n"},
      {"ALTER QMGR MAXUMSGS(5)\n",
       "AMQ8405I: Syntax error detected at or near end of command segment below:-\n"
       "ALTER QMGR MAXUMSGS(5)\n"
       "qmlite: MAXUMSGS of QMGR cannot be changed\n",
       kSyntax},
      {"DEFINE QLOCAL(BAD) DESCR('x') +\n"
       "  MAXDEPTH(lots) TRIGGER\n",
       "AMQ8405I: Syntax error detected at or near end of command segment below:-\n"
       "DEFINE QLOCAL(BAD) DESCR('x') MAXDEPTH(lots)\n"
       "qmlite: the value of MAXDEPTH must be a whole number from 0 to 999999999, not 'LOTS'\n",
       kSyntax},
      {"FROB QLOCAL(X)\n",
       "AMQ8405I: Syntax error detected at or near end of command segment below:-\n"
       "FROB\n"
       "AMQ8426I: Valid MQSC commands are:\n"
       "ALTER\nCLEAR\nDEFINE\nDELETE\nDISPLAY\nEND\nPING\n"
       "qmlite: unknown command 'FROB'\n",
       kSyntax},
      {"\n", ""},
      {"END\n", ""},
  };
  // Builds the script and the expected output side by side, so the sequence numbers and the three
  // counts follow the step table.
  std::string script;
  std::string expected = kBanner;
  int number = 0;
  int read = 0;
  int syntax = 0;
  int failed = 0;
  for (const Step& step : steps) {
    script += step.input;
    expected += Echo(step.input, &number) + step.answer;
    // A step counts as a command if it has something besides blanks and newlines, its first
    // non-blank character is not '*', and it is not exactly "END\n". The "\n" and "END\n" steps
    // are echoed but not counted.
    const bool command = step.input.find_first_not_of(" \n") != std::string::npos &&
                         step.input[step.input.find_first_not_of(' ')] != '*' &&
                         step.input != "END\n";
    read += command ? 1 : 0;
    // Syntax errors and failures are counted only for counted steps, as in Summary.
    syntax += command && step.counted == kSyntax ? 1 : 0;
    failed += command && step.counted == kFailed ? 1 : 0;
  }
  // The summary follows END, and this command is never run; the depth check below confirms it.
  script += "DEFINE QLOCAL(AFTER.END)\n";  // never read
  expected += Summary(read, syntax, failed);

  const ProcessResult result = Mqsc({"QM"}, script);
  // Stopping QM makes the getter fail with MQRC_Q_MGR_QUIESCING, so the join can finish. QM is
  // started again before the depth checks below.
  home_.Tool({"stop", "QM"});  // ends the getter
  getting.join();
  home_.Tool({"start", "QM"});
  // 10 is the status when commands had syntax errors or failed, as in the unfinished script of the
  // last test. A script with none of either exits 0.
  EXPECT_EQ(result.exit_status, 10);
  EXPECT_EQ(result.err, "");
  // The getter's pid, and the blanks its column takes, vary.
  EXPECT_EQ(std::regex_replace(result.out, std::regex("PID\\(\\d+\\) +"), "PID(#) "), expected);

  // depth exits 1 here for a queue that is not there: AFTER.END was never defined and DEL.FULL was
  // purged.
  EXPECT_EQ(home_.RunTool({"depth", "QM", "AFTER.END"}).exit_status, 1) << "run after END";
  EXPECT_EQ(home_.RunTool({"depth", "QM", "DEL.FULL"}).exit_status, 1) << "PURGE deleted it";
  EXPECT_NE(getter.err.find("MQRC_Q_MGR_QUIESCING"), std::string::npos) << getter.Describe();
}

// REPLACE starts from the defaults again and keeps the messages; CLEAR removes them; -e
// leaves out the echo; a command given on the command line is read as a script of one.
TEST_F(MqscScript, ReplacesClearsAndAnswersWithoutEcho) {
  // A command given as an argument is echoed as number 1 and counted as a one-command script.
  const std::string define = "DEFINE QLOCAL(Q) DESCR('first') BOTHRESH(2) TRIGGER\n";
  ASSERT_EQ(Mqsc({"QM", define}).out, std::string(kBanner) + "     1 : " + define +
                                          "AMQ8006I: IBM MQ queue created.\n" + Summary(1, 0, 0));
  // The one message gives CURDEPTH(1) after REPLACE, which shows that REPLACE kept it; the CLEAR
  // then brings the depth to 0.
  home_.Put("QM", "Q", {"kept"});
  const ProcessResult replaced = Mqsc({"-e", "QM"},
                                      "DEFINE QLOCAL(Q) REPLACE DESCR('new')\n"
                                      "DISPLAY QLOCAL(Q) DESCR BOTHRESH TRIGGER CURDEPTH\n"
                                      "CLEAR QLOCAL(Q)\n"
                                      "DISPLAY QLOCAL(Q) CURDEPTH\n");
  EXPECT_EQ(replaced.exit_status, 0);
  // REPLACE gave only DESCR, so BOTHRESH falls back to 0 and TRIGGER to NOTRIGGER. With -e the
  // output has the banner, answers and summary, and no echo lines.
  EXPECT_EQ(replaced.out, std::string(kBanner) + "AMQ8006I: IBM MQ queue created.\n" + kQueue +
                              "   QUEUE(Q)                                TYPE(QLOCAL)\n"
                              "   BOTHRESH(0)                             CURDEPTH(1)\n"
                              "   DESCR(new)                              NOTRIGGER\n"
                              "AMQ8022I: IBM MQ queue cleared.\n" +
                              kQueue +
                              "   QUEUE(Q)                                TYPE(QLOCAL)\n"
                              "   CURDEPTH(0)\n" +
                              Summary(4, 0, 0));
}

// 20: the commands could not be run at all; a script that ends inside a continued command
// has a syntax error.
TEST_F(MqscScript, ExitStatusesAsRunmqscGivesThem) {
  // A queue manager that does not exist gives status 20. The output has no banner, only AMQ8118E
  // and the qmlite line.
  const ProcessResult missing = Mqsc({"NOQM", "DISPLAY QMGR"});
  EXPECT_EQ(missing.exit_status, 20);
  EXPECT_EQ(missing.out,
            "AMQ8118E: IBM MQ queue manager does not exist.\n"
            "qmlite: queue manager 'NOQM' does not exist\n");
  // An empty name also fails with 20. Only the start of the output is checked, since the qmlite
  // line after it is not fixed here.
  const ProcessResult no_default = Mqsc({"", "DISPLAY QMGR"});
  EXPECT_EQ(no_default.exit_status, 20);
  EXPECT_EQ(no_default.out.rfind("AMQ8118E: IBM MQ queue manager does not exist.\n", 0), 0u)
      << no_default.out;
  // With no arguments at all there is no queue manager to name, and the status is 20.
  EXPECT_EQ(Mqsc({}).exit_status, 20) << "no queue manager named";

  // The script ends after a '+'. The command is echoed with its number, and its segment shows the
  // text joined so far, "DEFINE QLOCAL(A) " with the blank kept and the '+' dropped. It counts as
  // one command read with one syntax error, so the status is 10.
  const ProcessResult unfinished = Mqsc({"QM"}, "DEFINE QLOCAL(A) +\n");
  EXPECT_EQ(unfinished.exit_status, 10);
  EXPECT_EQ(unfinished.out, std::string(kBanner) +
                                "     1 : DEFINE QLOCAL(A) +\n"
                                "AMQ8405I: Syntax error detected at or near end of command "
                                "segment below:-\n"
                                "DEFINE QLOCAL(A) \n"
                                "qmlite: the input ends inside a continued command (a line "
                                "ending in + or -)\n" +
                                Summary(1, 1, 0));
  // Empty input still prints the banner, followed by the all-"No" summary.
  EXPECT_EQ(Mqsc({"QM"}, "").out, std::string(kBanner) + Summary(0, 0, 0));
}

}  // namespace
}  // namespace vantrel::test
