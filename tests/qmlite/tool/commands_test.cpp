// End-to-end runs of the `qmlite` tool in a temporary home: queue managers,
// put/browse/depth/get, and trigger starts that must run only APPLICID's program (MQSC
// scripts: mqsc_script_test.cpp).
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace {

using vantrel::test::PathExists;
using vantrel::test::ProcessResult;
using vantrel::test::ProcessSpec;
using vantrel::test::ReadFileText;
using vantrel::test::RunProcess;
using vantrel::test::TempDir;

// Fixture: every helper runs the built tool against Home() through --home, so each test drives its
// own queue managers, and relative paths land in the test's own folder, where File() can look at
// them.
class QmliteTool : public ::testing::Test {
 protected:
  QmliteTool() : dir_("qmlite-tool") {}

  // Each run gets this path through --home. CreatesListsAndDeletesQueueManagers expects the tool
  // to have left it at mode 0700 after the first create.
  std::string Home() const { return dir_.File("home"); }

  // `qmlite --home HOME args...`; QMLITE_HOME is removed so only --home can point there.
  ProcessResult Run(const std::vector<std::string>& args,
                    const std::optional<std::string>& stdin_text = std::nullopt) const {
    ProcessSpec request;
    // The tool's name comes first, then --home ahead of the test's own arguments, so no command in
    // these tests can reach another home.
    request.argv = {"qmlite", "--home", Home()};
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.program = QMLITE_TOOL_PATH;
    // Mapping both variables to nullopt removes them, so nothing set in the environment the tests
    // run in reaches the tool.
    request.env = {{"QMLITE_HOME", std::nullopt}, {"QMLITE_FAIL", std::nullopt}};
    request.stdin_text = stdin_text;
    // The triggered-program test relies on this: a shell injection would create its pwned files
    // here, where File() finds them.
    request.working_dir = dir_.path();
    // Ten seconds bounds a hung tool. The waiting get in the stop test asks for 30 seconds, so it
    // must be ended by `stop` well before this.
    request.timeout = std::chrono::seconds(10);
    return RunProcess(request);
  }

  // Runs and expects exit status 0; returns standard output.
  std::string Ok(const std::vector<std::string>& args,
                 const std::optional<std::string>& stdin_text = std::nullopt) const {
    const ProcessResult r = Run(args, stdin_text);
    // A tool killed by a signal or by the timeout fails this check too. Its output is still
    // returned, so the caller's comparison shows what it printed.
    EXPECT_TRUE(r.exited && r.exit_status == 0) << Words(args) << ": " << r.Describe();
    return r.out;
  }

  // Runs and expects `status` with exactly one line on standard error holding `part`.
  void Fails(const std::vector<std::string>& args, int status, const std::string& part,
             const std::optional<std::string>& stdin_text = std::nullopt) const {
    const ProcessResult r = Run(args, stdin_text);
    SCOPED_TRACE(Words(args) + ": " + r.Describe());
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, status);
    // rfind with position 0 only matches at the start, so standard error must begin with "qmlite:
    // ".
    EXPECT_EQ(r.err.rfind("qmlite: ", 0), 0u);
    // Exactly one newline means one line: a usage error followed by further diagnostics fails
    // here.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_NE(r.err.find(part), std::string::npos);
  }

  // Used only in failure messages; arguments are not quoted, e.g. {"put", "QM"} gives "qmlite put
  // QM".
  static std::string Words(const std::vector<std::string>& args) {
    std::string text = "qmlite";
    for (const std::string& a : args) text += " " + a;
    return text;
  }

  std::string File(const std::string& name) const { return dir_.File(name); }

  // Written in binary so NUL and 0xff bytes survive. chmod runs after the write, so 0700 makes the
  // trigger scripts executable, while the default 0600 keeps data files private.
  void WriteFile(const std::string& name, const std::string& bytes, mode_t mode = 0600) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
    chmod(File(name).c_str(), mode);
  }

  TempDir dir_;
};

// getline keeps a last line that has no newline and adds no empty entry after a final one:
// "a\nb\n" and "a\nb" both give {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST_F(QmliteTool, CreatesListsAndDeletesQueueManagers) {
  // A new home lists nothing at all, not even a header.
  EXPECT_EQ(Ok({"list"}), "");
  Ok({"create", "QM1"});
  Ok({"create", "QM2", "--default"});
  EXPECT_EQ(Ok({"list"}), "QM1\nQM2 (default)\n");
  struct stat info {};
  ASSERT_EQ(stat(Home().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  Fails({"create", "QM1"}, 1, "QM1");
  Ok({"delete", "QM1"});
  EXPECT_EQ(Ok({"list"}), "QM2 (default)\n");
  Fails({"delete", "QM1"}, 1, "QM1");
  // An empty name means the default queue manager, as for MQCONN; with none, it is an
  // error, even when only one queue manager exists.
  Ok({"mqsc", "", "DEFINE QLOCAL(Q)"});
  // The queue defined through the empty name landed on QM2, the default.
  EXPECT_EQ(Ok({"depth", "QM2", "Q"}), "0\n");
  Ok({"delete", "QM2"});
  Ok({"create", "QM3"});
  // QM3 is now the only queue manager but not the default, so the empty name is refused.
  Fails({"depth", "", "Q"}, 1, "no default queue manager");
}

// `qmlite stop` ends a queue manager as endmqm -c does: a waiting `qmlite get` (whose get
// says FAIL_IF_QUIESCING) ends at once with MQRC_Q_MGR_QUIESCING, new gets are refused
// as for a queue manager that is not available, `list` shows it, and `start` undoes it.
TEST_F(QmliteTool, StopEndsWaitingGetsAndStartMakesTheQueueManagerAvailable) {
  Ok({"create", "QM", "--default"});
  Ok({"mqsc", "QM", "DEFINE QLOCAL(Q)"});
  ProcessResult waiting;
  // `waiting` is written by this thread and read only after join below.
  std::thread getter([&] { waiting = Run({"get", "QM", "Q", "--wait", "30"}); });
  // The get has connected once it holds the queue open; its lock file appears earlier,
  // before its connection is counted.
  for (int i = 0;
       i < 250 && Ok({"mqsc", "QM", "DISPLAY QSTATUS(Q)"}).find("IPPROCS(1)") == std::string::npos;
       ++i) {
    // Polls at most 250 times, 20 ms apart (about 5 s), so that `stop` finds the get connected. If
    // it never shows, `stop` still runs and the checks below fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string said = Ok({"stop", "QM"});
  getter.join();
  // Well under the get's 30-second wait: the stop, not the wait, ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_NE(said.find("1 program(s) still connected"), std::string::npos) << said;
  EXPECT_EQ(waiting.exit_status, 1) << waiting.Describe();
  EXPECT_NE(waiting.err.find("MQRC_Q_MGR_QUIESCING"), std::string::npos) << waiting.err;
  EXPECT_EQ(Ok({"list"}), "QM (default, stopped)\n");
  Fails({"get", "QM", "Q"}, 1, "MQRC_Q_MGR_NOT_AVAILABLE");
  // Stopping a queue manager that is already stopped still exits 0.
  EXPECT_EQ(Ok({"stop", "QM"}), "Queue manager QM ended.\n");
  EXPECT_EQ(Ok({"start", "QM"}), "Queue manager QM started.\n");
  EXPECT_EQ(Ok({"list"}), "QM (default)\n");
  // A get from an empty queue prints nothing and still exits 0.
  EXPECT_EQ(Ok({"get", "QM", "Q"}), "");
}

TEST_F(QmliteTool, BackupWritesACopyThatOpensAsAQueueManager) {
  Ok({"create", "QM"});
  Ok({"mqsc", "QM", "DEFINE QLOCAL(Q) DESCR('kept')"});
  Ok({"put", "QM", "Q"}, "one\ntwo\n");
  // The copy lies outside Home, so `list` does not show it as a queue manager.
  const std::string copy = File("QM.backup");
  EXPECT_EQ(Ok({"backup", "QM", copy}), "Queue manager QM backed up to " + copy + ".\n");
  // A second backup to the same path is refused instead of overwriting the first.
  Fails({"backup", "QM", copy}, 1, "exists already");
  // Placed in Home as COPY.qm, the backup is opened as a queue manager named COPY.
  std::filesystem::copy_file(copy, Home() + "/COPY.qm");
  EXPECT_EQ(Ok({"browse", "COPY", "Q"}), "one\ntwo\n");
  // The copy holds the queue's definition (its DESCR) as well as its messages.
  EXPECT_NE(Ok({"mqsc", "COPY", "DISPLAY QLOCAL(Q) DESCR"}).find("   DESCR(kept)\n"),
            std::string::npos);
}

TEST_F(QmliteTool, GetsFromAQueueManagerWithAUserOnlyWithItsPassword) {
  Ok({"create", "QMS", "--user", "app", "--password-stdin"}, "s3cret pass\n");
  Ok({"mqsc", "QMS", "DEFINE QLOCAL(Q)"});
  Ok({"put", "QMS", "Q"}, "m1\n");
  Fails({"get", "QMS", "Q"}, 1, "MQRC_NOT_AUTHORIZED");
  Fails({"get", "QMS", "Q", "--user", "app", "--password-stdin"}, 1, "MQRC_NOT_AUTHORIZED",
        "wrong\n");
  EXPECT_EQ(Ok({"get", "QMS", "Q", "--user", "app", "--password-stdin"}, "s3cret pass\n"), "m1\n");
  // With empty standard input there is no password, and create is refused with a message naming
  // it.
  Fails({"create", "QMT", "--user", "app", "--password-stdin"}, 1, "password", "");
}

TEST_F(QmliteTool, RefusesBadCommandLinesWithUsage) {
  // Each case has a missing operand, an extra one, an unknown option or a bad value (priority 10
  // is above MQ's 0 to 9). All must exit 2, which the other tests' failures (status 1) never use.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frob"},
      {"create"},
      {"create", "QM", "extra"},
      {"create", "QM", "--user", "u"},
      {"create", "QM", "--password-stdin"},
      {"create", "QM", "--password", "x"},
      {"put", "QM"},
      {"put", "QM", "Q", "--ccsid", "x"},
      {"put", "QM", "Q", "--ccsid"},
      {"put", "QM", "Q", "--format", "TOOLONGNAME"},
      {"put", "QM", "Q", "--backout-count", "-1"},
      {"get", "QM", "Q", "--wait", "soon"},
      {"browse", "QM", "Q", "--bogus"},
      {"browse", "QM", "Q", "--json=yes"},
      {"depth", "QM", "Q", "extra"},
      {"put", "QM", "Q", "--priority", "10"},
      {"put", "QM", "Q", "--expiry", "0"},
      {"stop"},
      {"backup", "QM"},
      {"trigger", "QM"},
      {"--nohome", "list"},
  };
  for (const auto& args : cases) Fails(args, 2, "usage: qmlite");
  // Unlike a refused command line, --help prints its usage on standard output and exits 0.
  const ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("usage: qmlite"), std::string::npos);
  EXPECT_NE(help.out.find("trigger QM QUEUE"), std::string::npos);
}

// The -1 defaults show a number that a line did not set.
struct Browsed {
  std::string msgid;
  std::string correlid;
  int backout_count = -1;
  std::string put_appl_name;
  std::string format;
  int ccsid = -1;
  int length = -1;
  std::string body_base64;
};

// One JSON object per output line. A line that does not parse is reported and skipped, and all
// nine keys must be present, though user_identifier is not kept. A line without body_base64 is
// skipped before any field is read.
std::vector<Browsed> ParseBrowse(const std::string& out) {
  std::vector<Browsed> messages;
  for (const std::string& line : Lines(out)) {
    rapidjson::Document doc;
    doc.Parse(line.c_str(), line.size());
    EXPECT_FALSE(doc.HasParseError()) << line;
    if (doc.HasParseError() || !doc.IsObject()) continue;
    for (const char* key : {"msgid", "correlid", "backout_count", "put_appl_name",
                            "user_identifier", "format", "ccsid", "length", "body_base64"}) {
      EXPECT_TRUE(doc.HasMember(key)) << key << " in " << line;
    }
    if (!doc.HasMember("body_base64")) continue;
    Browsed m;
    m.msgid = doc["msgid"].GetString();
    m.correlid = doc["correlid"].GetString();
    m.backout_count = doc["backout_count"].GetInt();
    m.put_appl_name = doc["put_appl_name"].GetString();
    m.format = doc["format"].GetString();
    m.ccsid = doc["ccsid"].GetInt();
    m.length = doc["length"].GetInt();
    m.body_base64 = doc["body_base64"].GetString();
    messages.push_back(m);
  }
  return messages;
}

TEST_F(QmliteTool, PutsBrowsesCountsAndGets) {
  Ok({"create", "QM"});
  Ok({"mqsc", "QM", "DEFINE QLOCAL(Q)"});
  // Each input line is one message: the "\r" of CRLF is dropped, the empty line is an empty
  // message, and "three", with no newline, still counts, so 4.
  Ok({"put", "QM", "Q"}, "one\ntwo\r\n\nthree");
  EXPECT_EQ(Ok({"depth", "QM", "Q"}), "4\n");
  // Browse prints each body followed by a newline, so "three" gains one.
  EXPECT_EQ(Ok({"browse", "QM", "Q"}), "one\ntwo\n\nthree\n");

  // Six bytes holding a NUL, a newline and 0xff: a file is put whole as one message, not split
  // into lines.
  WriteFile("binary.msg", std::string("a\0b\nc\xff", 6));
  // --file given twice puts two messages, and the other options apply to both.
  Ok({"put", "QM", "Q", "--file", File("binary.msg"), "--file", File("binary.msg"), "--ccsid",
      "819", "--format", "MYFMT", "--backout-count", "2"});
  const std::vector<Browsed> messages = ParseBrowse(Ok({"browse", "QM", "Q", "--json"}));
  ASSERT_EQ(messages.size(), 6u);
  // "b25l" is base64 of the three bytes of "one".
  EXPECT_EQ(messages[0].body_base64, "b25l");  // "one"
  EXPECT_EQ(messages[0].format, "MQSTR");
  EXPECT_EQ(messages[0].ccsid, 1208);
  EXPECT_EQ(messages[0].backout_count, 0);
  EXPECT_EQ(messages[0].length, 3);
  // Message 2 is the empty line between "two" and "three".
  EXPECT_EQ(messages[2].length, 0);
  // Base64 of the bytes 61 00 62 0a 63 ff, grouped in threes: 610062 gives "YQBi" and 0a63ff gives
  // "CmP/".
  EXPECT_EQ(messages[4].body_base64, "YQBiCmP/");
  EXPECT_EQ(messages[4].length, 6);
  EXPECT_EQ(messages[4].format, "MYFMT");
  EXPECT_EQ(messages[4].ccsid, 819);
  EXPECT_EQ(messages[4].backout_count, 2);
  // 48 characters are the 24 bytes of an MQ message id in hex.
  EXPECT_EQ(messages[4].msgid.size(), 48u);
  EXPECT_NE(messages[4].msgid, messages[5].msgid);
  // No correlation id was asked for, so all 24 bytes are zero.
  EXPECT_EQ(messages[4].correlid, std::string(48, '0'));
  EXPECT_EQ(Ok({"depth", "QM", "Q"}), "6\n");  // browsing leaves them

  // A missing file fails before any message is put, so the depth stays 6.
  Fails({"put", "QM", "Q", "--file", File("missing.msg")}, 1, "missing.msg");
  EXPECT_EQ(Ok({"depth", "QM", "Q"}), "6\n");
  // Stdin holds "x\n", so the failure comes from the queue name and not from empty input.
  Fails({"put", "QM", "NOSUCH"}, 1, "NOSUCH", "x\n");
  Fails({"browse", "QM", "NOSUCH"}, 1, "NOSUCH");

  // Each body is followed by a newline, and binary ones come out byte for byte: 6 bytes plus the
  // newline gives 7.
  EXPECT_EQ(Ok({"get", "QM", "Q"}), std::string("one\ntwo\n\nthree\n") +
                                        std::string("a\0b\nc\xff\n", 7) +
                                        std::string("a\0b\nc\xff\n", 7));
  EXPECT_EQ(Ok({"depth", "QM", "Q"}), "0\n");
  Fails({"get", "QM", "NOSUCH"}, 1, "MQRC_UNKNOWN_OBJECT_NAME");
}

// --priority and --expiry as MQPUT takes them; browse --json shows both, the expiry as
// what is left of it, and leaves out a message whose expiry has run out.
TEST_F(QmliteTool, PutSetsPriorityAndExpiry) {
  Ok({"create", "QM"});
  // DEFPRTY(4) becomes the priority of every put without --priority.
  Ok({"mqsc", "QM", "DEFINE QLOCAL(Q) DEFPRTY(4)"});
  Ok({"put", "QM", "Q"}, "default\n");
  // MQ counts expiry in tenths of a second: 6000 is 600 s, so after the 300 ms sleep more than
  // 5900 should be left.
  Ok({"put", "QM", "Q", "--priority", "7", "--expiry", "6000"}, "urgent\n");
  // An expiry of 1 is a tenth of a second, so this message has expired by the time of the browse.
  Ok({"put", "QM", "Q", "--expiry", "1"}, "brief\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::pair<int, int>> seen;  // priority, expiry
  std::string bodies;
  for (const std::string& line : Lines(Ok({"browse", "QM", "Q", "--json"}))) {
    rapidjson::Document doc;
    doc.Parse(line.c_str(), line.size());
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("priority") && doc.HasMember("expiry")) << line;
    seen.emplace_back(doc["priority"].GetInt(), doc["expiry"].GetInt());
  }
  ASSERT_EQ(seen.size(), 2u) << "the expired message is left out";
  // Priority 7 comes ahead of 4 although it was put later.
  EXPECT_EQ(seen[0].first, 7) << "the higher priority comes first";
  EXPECT_GT(seen[0].second, 5900);
  EXPECT_LE(seen[0].second, 6000);
  // -1 is unlimited expiry, for the message put without --expiry.
  EXPECT_EQ(seen[1], std::make_pair(4, -1)) << "DEFPRTY, unlimited";
  EXPECT_EQ(Ok({"depth", "QM", "Q"}), "2\n");
  EXPECT_EQ(Ok({"get", "QM", "Q"}), "urgent\ndefault\n");
}

TEST_F(QmliteTool, GetTakesMessagesLargerThanItsFirstBufferAndWaits) {
  Ok({"create", "QM"});
  Ok({"mqsc", "QM", "DEFINE QLOCAL(Q)"});
  // 300000 bytes, with every seventh byte a letter from the alphabet in turn, so a truncated or
  // shifted copy does not compare equal.
  std::string big(300000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  WriteFile("big.msg", big);
  Ok({"put", "QM", "Q", "--file", File("big.msg")});
  EXPECT_EQ(Ok({"get", "QM", "Q"}), big + "\n");

  const auto start = std::chrono::steady_clock::now();
  // The empty queue is waited on for about a second and then gives empty output with status 0. The
  // 900 ms floor leaves slack for the clock, and 5 s is the ceiling.
  EXPECT_EQ(Ok({"get", "QM", "Q", "--wait", "1"}), "");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

// The MQTMC2 as the reference lays it out, built here field by field.
std::string ExpectedTmc(const std::vector<std::pair<std::string, std::size_t>>& fields) {
  // Each value is padded with spaces to its width, e.g. {"QMT", 48} gives "QMT" and 45 spaces.
  std::string tmc;
  for (const auto& [value, width] : fields) tmc += value + std::string(width - value.size(), ' ');
  return tmc;
}

// `text` as a quoted MQSC value.
std::string MqscQuote(const std::string& text) {
  // Each quote is doubled: it's becomes 'it''s'.
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// A triggered program that records its arguments, NUL-separated, in the file named by its
// first argument.
const char kRecorder[] =
    "#!/bin/sh\n"
    "out=\"$1\"; shift\n"
    "{ for a in \"$@\"; do printf '%s\\0' \"$a\"; done\n"
    "  printf 'QMLITE_HOME=%s\\0' \"$QMLITE_HOME\"; } > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n"
    "exit 3\n";

// Each part must end with a NUL, and any text after the last NUL is dropped. The recorder ends
// every part with one, e.g. "a\0b\0" gives {"a", "b"}.
std::vector<std::string> SplitNul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

TEST_F(QmliteTool, TriggerRunsApplicIdWithTheTriggerMessageAsOneArgument) {
  WriteFile("record.sh", kRecorder, 0700);
  Ok({"create", "QMT"});
  // TRIGDATA and USERDATA carry shell syntax. If either reached a shell outside the TMC, a pwned
  // file would appear in the working folder.
  const std::string trigdata = "x; touch pwned1 $(touch pwned2) `touch pwned3` \"'";
  const std::string userdata = "'; touch pwned4 # \" $HOME";
  // The recorder's path and its output file, each single-quoted for the shell that reads APPLICID.
  const std::string applicid = "'" + File("record.sh") + "' '" + File("args.out") + "'";
  // ENVRDATA is the administrator's command text: the shell reads it, as IBM MQ's does.
  const std::string envrdata = "--env 'two words' \"$QMLITE_HOME\" 2>'" + File("err.out") + "'";
  // Besides APP.IN, there is one queue for each refusal: no process, a missing process, a process
  // without APPLICID, and a program that does not exist.
  const std::string script =
      "DEFINE PROCESS(APP.PROC) APPLTYPE(UNIX) APPLICID(" + MqscQuote(applicid) + ") USERDATA(" +
      MqscQuote(userdata) + ") ENVRDATA(" + MqscQuote(envrdata) + ")\n" +
      "DEFINE QLOCAL(APP.IN) PROCESS(APP.PROC) TRIGDATA(" + MqscQuote(trigdata) + ")\n" +
      "DEFINE QLOCAL(NOPROC)\n"
      "DEFINE QLOCAL(BADPROC) PROCESS(MISSING)\n"
      "DEFINE PROCESS(EMPTY)\n"
      "DEFINE QLOCAL(EMPTYPROC) PROCESS(EMPTY)\n"
      "DEFINE PROCESS(NOPROG) APPLICID('/nonexistent/qmlite-test-program')\n"
      "DEFINE QLOCAL(NOPROGQ) PROCESS(NOPROG)\n";
  Ok({"mqsc", "QMT"}, script);

  const ProcessResult r = Run({"trigger", "QMT", "APP.IN"});
  EXPECT_TRUE(r.exited);
  // The recorder exits 3, and the tool passes that status on as its own.
  EXPECT_EQ(r.exit_status, 3) << r.Describe();  // the program's own status
  const std::vector<std::string> args = SplitNul(ReadFileText(File("args.out")));
  // The output file was shifted off, leaving the TMC, the two ENVRDATA words, the home, and the
  // QMLITE_HOME entry the script adds.
  ASSERT_EQ(args.size(), 5u) << ReadFileText(File("args.out"));
  // Widths 4+4+48+48+64+4+256+128+128+48 sum to the 732 checked below.
  const std::string tmc = ExpectedTmc({{"TMC ", 4},
                                       {"   2", 4},
                                       {"APP.IN", 48},
                                       {"APP.PROC", 48},
                                       {trigdata, 64},
                                       {"   6", 4},
                                       {applicid, 256},
                                       {envrdata, 128},
                                       {userdata, 128},
                                       {"QMT", 48}});
  ASSERT_EQ(tmc.size(), 732u);
  // The whole TMC, with its spaces, quotes and trailing padding, reaches the program as one
  // argument.
  EXPECT_EQ(args[0], tmc);
  EXPECT_EQ(args[1], "--env");
  EXPECT_EQ(args[2], "two words");
  // --home reaches the started program, so it can connect to the same queue manager.
  char* home = realpath(Home().c_str(), nullptr);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(args[3], home);
  // The program's environment has QMLITE_HOME set, although Run removed it from the tool's.
  EXPECT_EQ(args[4], std::string("QMLITE_HOME=") + home);
  std::free(home);
  // err.out exists only if the shell carried out ENVRDATA's redirection.
  EXPECT_TRUE(PathExists(File("err.out")));  // ENVRDATA's redirection
  for (const char* name : {"pwned1", "pwned2", "pwned3", "pwned4"}) {
    EXPECT_FALSE(PathExists(File(name))) << name;
  }

  Fails({"trigger", "QMT", "NOPROC"}, 1, "names no process");
  Fails({"trigger", "QMT", "BADPROC"}, 1, "MISSING");
  Fails({"trigger", "QMT", "EMPTYPROC"}, 1, "no APPLICID");
  // The shell says what it could not run, and the tool's own line ends the output.
  const ProcessResult missing = Run({"trigger", "QMT", "NOPROGQ"});
  EXPECT_EQ(missing.exit_status, 1) << missing.Describe();
  // The leading "\n" requires the shell's own message first and the tool's line after it. Fails
  // cannot be used, because standard error has more than one line.
  EXPECT_NE(missing.err.find("\nqmlite: cannot start the program of queue 'NOPROGQ'"),
            std::string::npos)
      << missing.err;
  Fails({"trigger", "QMT", "NOSUCHQ"}, 1, "NOSUCHQ");
}

// The trailing "&" in ENVRDATA starts the program in the background, and the tool exits without
// waiting for its 30-second sleep.
TEST_F(QmliteTool, TriggerWithAmpersandStartsInTheBackground) {
  // Records its pid and arguments, then stays alive (as itself, so its pid is the one
  // to end).
  WriteFile("background.sh",
            "#!/bin/sh\n"
            "exec >/dev/null 2>&1 </dev/null\n"
            "echo $$ > \"$0.pid\"\n"
            "printf '%s\\0' \"$@\" > \"$0.args.tmp\"\n"
            "mv \"$0.args.tmp\" \"$0.args\"\n"
            "exec sleep 30\n",
            0700);
  Ok({"create", "QM"});
  Ok({"mqsc", "QM"}, "DEFINE PROCESS(BG) APPLICID('" + File("background.sh") +
                         "') ENVRDATA('-x &')\n"
                         "DEFINE QLOCAL(Q) PROCESS(BG)\n");
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = Run({"trigger", "QM", "Q"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(r.exit_status, 0) << r.Describe();
  const std::string args_file = File("background.sh.args");
  // Waits at most 100 × 50 ms. The script writes its pid before renaming the args file into place,
  // so once that file exists both files are complete.
  for (int i = 0; i < 100 && !PathExists(args_file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const pid_t pid = static_cast<pid_t>(std::stol(ReadFileText(File("background.sh.pid"))));
  ASSERT_GT(pid, 1);
  // Still running after the tool has exited: the tool did not wait for it.
  EXPECT_EQ(kill(pid, 0), 0);
  kill(pid, SIGKILL);
  const std::vector<std::string> args = SplitNul(ReadFileText(args_file));
  // The shell consumed the "&", leaving the TMC and "-x".
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0].size(), 732u);
  // "TMC " followed by the version field "   2".
  EXPECT_EQ(args[0].substr(0, 8), "TMC    2");
  EXPECT_EQ(args[1], "-x");
}

}  // namespace
