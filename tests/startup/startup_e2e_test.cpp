// The vantrel program's start-up, run as a child: help and its width, command-line and
// trigger errors with their statuses, the log (destinations, line format, the file made
// at set-up), the start-up lines and warnings, the missing URL, and the password prompt
// on a pseudo-terminal. Only what start-up decides is asserted about a run's end.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "startup/help.h"
#include "startup_test_util.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using test::ProcessResult;
using test::ProcessSpec;
using test::TempDir;

// The process runs the built binary with argv0 as its first argument and COLUMNS removed, so the
// test's own terminal cannot change the help layout. The 20-second limit turns a hang into a
// failed result.
ProcessSpec VantrelProcess(const std::vector<std::string>& args,
                           const std::string& argv0 = "vantrel") {
  ProcessSpec request;
  request.program = VANTREL_BINARY;
  request.argv.push_back(argv0);
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  request.env["COLUMNS"] = std::nullopt;
  request.timeout = std::chrono::seconds(20);
  return request;
}

ProcessResult RunVantrel(const std::vector<std::string>& args) {
  return test::RunProcess(VantrelProcess(args));
}

// getline splits on '\n'. A final line without a newline is still kept, and a trailing newline
// adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A log record: the time stamp, ": ", the text.
const std::regex kRecord(R"(^\d\d/\d\d/\d{4}  (0[1-9]|1[0-2]):[0-5]\d:[0-5]\d: (.*)$)");

// The texts of the log records in `text`, in order; a line that is not a record fails.
std::vector<std::string> Records(const std::string& text) {
  std::vector<std::string> texts;
  for (const std::string& line : Lines(text)) {
    std::smatch match;
    // A record line is a date, two blanks, a 12-hour time from 01 to 12, then ": " and the text,
    // which is group 2. A line that does not fit is kept with a marker instead of being dropped,
    // so a comparison shows it in its place.
    if (std::regex_match(line, match, kRecord)) {
      texts.push_back(match[2]);
    } else {
      texts.push_back("NOT A RECORD: " + line);
    }
  }
  return texts;
}

// The terminal turns each "\n" into "\r\n". Dropping every '\r' lets pseudo-terminal output
// compare with plain text such as FormatHelp.
std::string PtyText(const std::string& transcript) {
  std::string text;
  for (char c : transcript) {
    if (c != '\r') text += c;
  }
  return text;
}

// Without a terminal, help goes to standard output at 78 columns even with COLUMNS set, and the
// exit status is 0. The name in the usage line is the last part of argv0, so "/opt/mq/bin/bridge"
// gives "bridge".
TEST(StartUpE2eTest, HelpOnStdoutAt78ColumnsWhenNotATerminal) {
  for (const std::string argv0 : {"vantrel", "/opt/mq/bin/bridge"}) {
    SCOPED_TRACE(argv0);
    ProcessSpec request = VantrelProcess({"-h"}, argv0);
    request.env["COLUMNS"] = "120";  // not a terminal: the variable does not apply
    ProcessResult r = test::RunProcess(request);
    ASSERT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.exit_status, 0);
    const std::string name = argv0 == "vantrel" ? "vantrel" : "bridge";
    EXPECT_EQ(r.out, FormatHelp(name, 78));
    EXPECT_EQ(r.out.rfind("usage: " + name + " [-h] [-l LogFile]", 0), 0u);
    EXPECT_EQ(r.err, "");
  }
  // The prefixes of --help, and help from the trigger words.
  for (const std::string word : {"--help", "--he", "--h", "-vh"}) {
    // Help wins over the "-u x" that follows it, and every prefix of --help, plus -h inside a
    // group, gives the same text.
    ProcessResult r = RunVantrel({word, "-u", "x"});
    EXPECT_EQ(r.exit_status, 0) << word;
    EXPECT_EQ(r.out, FormatHelp("vantrel", 78)) << word;
  }
  // A -h among the trigger words in the trigger message also prints help and exits with 0.
  ProcessResult r = RunVantrel({test::BuildTmc2({"Q", "", "", "-h", "QM"})});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, FormatHelp("vantrel", 78));
}

TEST(StartUpE2eTest, HelpWidthOnATerminal) {
  struct Row {
    std::optional<std::string> columns;  // COLUMNS
    unsigned short terminal;             // the terminal's own width
    int width;
  };
  // The help width is two less than COLUMNS when COLUMNS is a usable number; otherwise it is two
  // less than the terminal's width. So "60" gives 58, unset with a 100-column terminal gives 98,
  // and "junk" or "0" with a 70-column terminal gives 68.
  const std::vector<Row> rows = {{"60", 100, 58},
                                 {std::nullopt, 100, 98},
                                 {std::nullopt, 50, 48},
                                 {"junk", 70, 68},
                                 {"0", 70, 68}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    ProcessSpec request = VantrelProcess({"-h"});
    request.env["COLUMNS"] = row.columns;
    // The fourth argument sets the width of the pseudo-terminal; no prompts are answered.
    test::PtyResult r = test::RunInPty(request, {}, false, row.terminal);
    ASSERT_TRUE(r.process.exited) << r.process.Describe();
    EXPECT_EQ(r.process.exit_status, 0);
    EXPECT_EQ(PtyText(r.process.out), FormatHelp("vantrel", row.width));
  }
}

TEST(StartUpE2eTest, CommandLineErrors) {
  const std::string usage = FormatUsage("vantrel", 78);
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Row> rows = {
      {{"-x"}, "unrecognized arguments: -x"},
      {{"one", "two", "-u", "x"}, "unrecognized arguments: two"},
      {{"-u"}, "argument -u: expected one argument"},
      {{"-l", "-x", "-u", "x"}, "argument -l: expected one argument"},
      {{"-l", "-", "-u", "x"}, "argument -l: expected one argument"},
      {{"-", "-u", "x"}, "unrecognized arguments: -"},
      {{"-w", "5 'secs'\t\\"}, "argument -w: invalid int value: '5 'secs'\t\\'"},
      {{"-w", "soon"}, "argument -w: invalid int value: 'soon'"},
      {{"-C", "1__0"}, "argument -C: invalid int value: '1__0'"},
      {{"-bx"}, "argument -b: ignored explicit argument 'x'"},
      {{"-b=v"}, "argument -b: ignored explicit argument 'v'"},
      {{"--help=1"}, "argument -h/--help: ignored explicit argument '1'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    // Each row gets a fresh directory and puts -l before the bad words. The log file must then be
    // absent, which shows that errors are reported before the log is set up. The status is 2, and
    // standard error holds the usage line followed by "vantrel: error:" and the message.
    TempDir dir("vantrel-startup");
    std::vector<std::string> args = {"-l", dir.File("run.log")};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ProcessResult r = RunVantrel(args);
    ASSERT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, usage + "vantrel: error: " + row.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(test::PathExists(dir.File("run.log"))) << "the log is set up after parsing";
  }
}

TEST(StartUpE2eTest, TriggerMessageAndTriggerWordErrors) {
  const std::string usage = FormatUsage("vantrel", 78);
  // Two characters at offset 100 of a valid trigger message are replaced by two non-ASCII bytes.
  // The expected message names the first of them and its offset.
  std::string accented = test::BuildTmc2({"Q", "", "", "-u x", "QM"});
  accented.replace(100, 2, "\xC3\xA9");
  struct Row {
    std::string tmc;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"short", "trigger message is 5 characters long; an MQTMC2 has 732"},
      {accented, "trigger message holds a character that is not ASCII (byte 0xC3 at offset 100)"},
      {test::BuildTmc2({"Q", "", "", "-u 'http://x", "QM"}),
       "trigger words have an unclosed single quote"},
      {test::BuildTmc2({"Q", "", "-l \"a.log", "-u x", "QM"}),
       "trigger words have an unclosed double quote"},
      {test::BuildTmc2({"Q", "", std::string(63, ' ') + "\\", "-u x", "QM"}),
       "trigger words have a lone backslash at the end"},
      {test::BuildTmc2({"Q", "", "two", "one -u x", "QM"}), "unrecognized arguments: two"},
      {test::BuildTmc2({"Q", "", "-w x", "-u x", "QM"}), "argument -w: invalid int value: 'x'"},
      {test::BuildTmc2({"Q", "", "-l -", "-u x", "QM"}), "argument -l: expected one argument"},
      {test::BuildTmc2({"Q", "", "-", "-u x", "QM"}), "unrecognized arguments: -"},
      {test::BuildTmc2({"Q", "", "-w \"a'b\\\\c\"", "-u x", "QM"}),
       "argument -w: invalid int value: 'a'b\\c'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    // Each trigger message is followed by -v on the real command line, yet the error reported is
    // the one from the trigger message or its words.
    ProcessResult r = RunVantrel({row.tmc, "-v"});
    ASSERT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, usage + "vantrel: error: " + row.message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// A missing URL stops the run with status 1. Without a log file, the ERROR record and a plain,
// non-record line both go to standard error. An empty -u counts as missing, and an empty -l acts
// as no log file.
TEST(StartUpE2eTest, MissingUrl) {
  // Without a log file: the ERROR record and the exit message on standard error.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-u", ""}, {"-m", "QM", "-l", ""}}) {
    ProcessResult r = RunVantrel(args);
    ASSERT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(Records(r.err), (std::vector<std::string>{"The LstrURL parameter is mandatory",
                                                        "NOT A RECORD: No LstrURL provided"}));
    EXPECT_EQ(r.out, "");
  }
  // With a log file: the record to the file and standard output, the message alone on
  // standard error.
  TempDir dir("vantrel-startup");
  // With a log file, the record goes to the file and to standard output with the same text, and
  // standard error holds only the plain message.
  ProcessResult r = RunVantrel({"-l", dir.File("run.log")});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "No LstrURL provided\n");
  EXPECT_EQ(Records(r.out), std::vector<std::string>{"The LstrURL parameter is mandatory"});
  EXPECT_EQ(test::ReadFileText(dir.File("run.log")), r.out);
  // Triggered, with -u only on the real command line: the URL counts as missing.
  r = RunVantrel({test::BuildTmc2({"Q", "", "", "-v", "QM"}), "-u", "http://real"});
  EXPECT_EQ(r.exit_status, 1);
  std::vector<std::string> records = Records(r.err);
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[records.size() - 2], "The LstrURL parameter is mandatory");
  EXPECT_EQ(records.back(), "NOT A RECORD: No LstrURL provided");
}

TEST(StartUpE2eTest, StartUpLinesInOrder) {
  // With -v, the first four records come in this order: the version, the build date, how the
  // program was started, and the queue manager being connected to.
  ProcessResult r = RunVantrel({"-v", "-u", "http://h", "-m", "QM2"});
  ASSERT_TRUE(r.exited) << r.Describe();
  std::vector<std::string> records = Records(r.err);
  ASSERT_GE(records.size(), 4u) << r.err;
  EXPECT_EQ(
      std::vector<std::string>(records.begin(), records.begin() + 4),
      (std::vector<std::string>{
          "Vantrel Version:1.0.0 by Osmarin Software", "Build Date: Dec 12 2021",
          "This application was run from the command line", "Connecting to queue manager 'QM2'"}));
  EXPECT_EQ(r.out, "");

  // Without -v the INFO lines do not appear at all.
  r = RunVantrel({"-u", "http://h", "-m", "QM2"});
  // Without -v, none of these lines may appear anywhere in standard error.
  for (const std::string& record : Records(r.err)) {
    EXPECT_EQ(record.find("Vantrel Version"), std::string::npos) << r.err;
    EXPECT_NE(record, "This application was run from the command line");
    EXPECT_NE(record, "Connecting to queue manager 'QM2'");
  }
}

TEST(StartUpE2eTest, LogFileIsAppendedAndCreatedEvenWhenEmpty) {
  TempDir dir("vantrel-startup");
  const std::string log = dir.File("run.log");
  // Stopped at the password prompt, after the log set-up, with no record written yet.
  test::PtyResult at_prompt =
      test::RunInPty(VantrelProcess({"-l", log, "-u", "http://h", "-U", "bob"}),
                     {{"Please enter password for user 'bob': ", "\x03"}});
  // Answering the password prompt with Ctrl-C stops the run at a point where the log has been set
  // up but nothing has been written. The file must therefore exist and be empty.
  ASSERT_EQ(at_prompt.steps_seen, 1u) << at_prompt.process.Describe();
  EXPECT_TRUE(test::PathExists(log));
  EXPECT_EQ(test::ReadFileText(log), "");

  // -q is given but -m is not, so the connect record names an empty queue manager.
  ProcessResult r = RunVantrel({"-l", log, "-u", "http://h", "-v", "-q", "Q9"});
  ASSERT_TRUE(r.exited) << r.Describe();
  const std::string first = test::ReadFileText(log);
  std::vector<std::string> in_file = Records(first);
  ASSERT_GE(in_file.size(), 4u) << first;
  EXPECT_EQ(
      std::vector<std::string>(in_file.begin(), in_file.begin() + 4),
      (std::vector<std::string>{
          "Vantrel Version:1.0.0 by Osmarin Software", "Build Date: Dec 12 2021",
          "This application was run from the command line", "Connecting to queue manager ''"}));
  // With -l, the records are written both to the file and to standard output, and not to standard
  // error.
  EXPECT_EQ(first, r.out);  // the same records on standard output
  EXPECT_EQ(r.err.find("Vantrel Version"), std::string::npos);

  r = RunVantrel({"-l", log, "-u", "http://h", "-v"});
  const std::string second = test::ReadFileText(log);
  // The second run must leave the first run's contents as a prefix of the file, with its own
  // records after them.
  ASSERT_EQ(second.rfind(first, 0), 0u) << "appended, not replaced";
  std::vector<std::string> added = Records(second.substr(first.size()));
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added[0], "Vantrel Version:1.0.0 by Osmarin Software");
}

// The log's directory does not exist. The run ends with status 1 and a single line on standard
// error giving the path and the system's error text.
TEST(StartUpE2eTest, LogFileThatCannotBeOpened) {
  TempDir dir("vantrel-startup");
  const std::string log = dir.File("missing/run.log");
  ProcessResult r = RunVantrel({"-l", log, "-u", "http://h", "-v"});
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "Cannot open log file '" + log + "': No such file or directory\n");
  EXPECT_EQ(r.out, "");
}

// The -m from the trigger words replaces the queue manager named in the trigger message, and an
// INFO record reports the replacement. The "-q QX -b" after the trigger message plays the appended
// words.
TEST(StartUpE2eTest, TriggeredRun) {
  std::string tmc =
      test::BuildTmc2({"Q1", "PROC", "-u http://trigger -m QM2", "-v -u http://user", "QM1"});
  // What a trigger monitor appends (EnvData words) is parsed, then dropped.
  ProcessResult r = RunVantrel({tmc, "-q", "QX", "-b"});
  ASSERT_TRUE(r.exited) << r.Describe();
  std::vector<std::string> records = Records(r.err);
  ASSERT_GE(records.size(), 5u) << r.err;
  EXPECT_EQ(std::vector<std::string>(records.begin(), records.begin() + 5),
            (std::vector<std::string>{
                "Vantrel Version:1.0.0 by Osmarin Software", "Build Date: Dec 12 2021",
                "This application was triggered",
                "Over-riding trigger message queue manager name 'QM1' with value from -m "
                "parameter 'QM2'",
                "Connecting to queue manager 'QM2'"}));

  // A -q in the trigger words warns with both queue names; without -v only the warning.
  tmc = test::BuildTmc2({"Q1", "", "-q Q2", "-u http://h", "QM1"});
  // The warning about the -q in the trigger words is the first record. Without -v, the triggered
  // and connect INFO records are absent.
  r = RunVantrel({tmc});
  records = Records(r.err);
  ASSERT_GE(records.size(), 1u) << r.err;
  EXPECT_EQ(records[0],
            "Over-riding trigger message queue name 'Q1' with value from -q parameter 'Q2'");
  for (const std::string& record : records) {
    EXPECT_NE(record, "Connecting to queue manager 'QM1'");
    EXPECT_NE(record, "This application was triggered");
  }
}

// The -P value must not appear in standard output, standard error or the log file. The fourth
// record shows the connect line printed for this run.
TEST(StartUpE2eTest, PasswordNeverShown) {
  TempDir dir("vantrel-startup");
  ProcessResult r =
      RunVantrel({"-l", dir.File("run.log"), "-v", "-u", "http://h", "-U", "bob", "-P", "s3cret"});
  ASSERT_TRUE(r.exited) << r.Describe();
  std::vector<std::string> records = Records(r.out);
  ASSERT_GE(records.size(), 4u) << r.out;
  EXPECT_EQ(records[3], "Connecting to queue manager ''");
  for (const std::string& text : {r.out, r.err, test::ReadFileText(dir.File("run.log"))}) {
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  }
}

TEST(StartUpE2eTest, PasswordPromptOnTheTerminal) {
  const std::string prompt = "Please enter password for user 'bob': ";
  const std::string with_user =
      "Connecting to queue manager 'QM1' with user id 'bob' and supplied password";
  // A typed password, an empty line, and a -P with an empty value (which also prompts).
  struct Row {
    std::vector<std::string> args;
    std::string typed;
  };
  const std::vector<Row> rows = {
      {{"-v", "-u", "http://h", "-m", "QM1", "-U", "bob"}, "s3cret\n"},
      {{"-v", "-u", "http://h", "-m", "QM1", "-U", "bob"}, "\n"},
      {{"-v", "-u", "http://h", "-m", "QM1", "-U", "bob", "-P", ""}, "pw\n"},
  };
  // In each row, echo must be off while the answer is typed and back on at the end. The screen
  // must show only the prompt and one newline, and the fourth record must name the user with a
  // supplied password.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    test::PtyResult r = test::RunInPty(VantrelProcess(row.args), {{prompt, row.typed}});
    ASSERT_EQ(r.steps_seen, 1u) << r.process.Describe();
    EXPECT_FALSE(r.echo_at_step[0]) << "echo must be off while the password is typed";
    EXPECT_TRUE(r.echo_at_end) << "echo must be back on";
    std::string screen = PtyText(r.process.out);
    EXPECT_EQ(screen, prompt + "\n") << "no echo of the password, no second prompt";
    std::vector<std::string> records = Records(r.process.err);
    ASSERT_GE(records.size(), 4u) << r.process.err;
    EXPECT_EQ(records[3], with_user);
    // For a non-empty password, the typed text without its newline must not appear in standard
    // error.
    if (row.typed.size() > 1) {
      EXPECT_EQ(r.process.err.find(row.typed.substr(0, row.typed.size() - 1)), std::string::npos);
    }
  }
}

// Ctrl-C comes after "ab", while echo is off. The process must end by SIGINT, and the terminal's
// echo must be on again afterwards.
TEST(StartUpE2eTest, PasswordPromptRestoresEchoOnASignal) {
  const std::string prompt = "Please enter password for user 'bob': ";
  // Ctrl-C typed half-way through the password.
  test::PtyResult r =
      test::RunInPty(VantrelProcess({"-u", "http://h", "-U", "bob"}), {{prompt, "ab\x03"}});
  ASSERT_EQ(r.steps_seen, 1u) << r.process.Describe();
  EXPECT_FALSE(r.echo_at_step[0]);
  EXPECT_FALSE(r.process.exited) << r.process.Describe();
  EXPECT_EQ(r.process.signal, SIGINT);
  EXPECT_TRUE(r.echo_at_end) << "echo must be restored when a signal ends the prompt";
}

// Without a terminal, a notice goes to standard error and the password is the first line of
// standard input. That line must never appear in the output. Empty input ends the run with status
// 1, and the last line of standard error names the user.
TEST(StartUpE2eTest, PasswordWithoutATerminalComesFromStandardInput) {
  ProcessSpec request = VantrelProcess({"-v", "-u", "http://h", "-U", "bob"});
  request.stdin_text = "fromstdin\nnext line\n";
  ProcessResult r = test::RunProcess(request);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_NE(r.err.find("There is no terminal for the password prompt: reading the password "
                       "from standard input\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Connecting to queue manager '' with user id 'bob' and supplied "
                       "password\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("fromstdin"), std::string::npos);

  // The input ends before a line: an orderly stop.
  request.stdin_text = "";
  r = test::RunProcess(request);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.exit_status, 1);
  std::vector<std::string> lines = Lines(r.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "No password entered for user 'bob'");
}

}  // namespace
}  // namespace vantrel
