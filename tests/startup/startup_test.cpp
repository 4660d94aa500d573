// The start-up sequence in process, for the runs that return: commit limits, names,
// the trigger message replacing the command line, the password in effect, and the -P
// value blanked in the argument words. (Runs that end the process are end-to-end tests.)
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "startup_test_util.h"

namespace vantrel {
namespace {

// Writable argument words, as a process gets them.
class Argv {
 public:
  explicit Argv(std::vector<std::string> words) : storage_(std::move(words)) {
    for (std::string& word : storage_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(storage_.size()); }
  char** argv() { return pointers_.data(); }
  // The word as the process would now show it (up to its first NUL).
  std::string Shown(std::size_t i) const { return std::string(storage_[i].c_str()); }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

StartUpResult RunStartUp(std::vector<std::string> words) {
  words.insert(words.begin(), "vantrel");
  Argv args(std::move(words));
  return StartUp(args.argc(), args.argv());
}

TEST(StartUpTest, DefaultsWithOnlyAUrl) {
  StartUpResult r = RunStartUp({"-u", "http://h/x"});
  EXPECT_FALSE(r.Triggered);
  EXPECT_EQ(r.QMName, "");
  EXPECT_EQ(r.QName, "");
  EXPECT_EQ(r.options.cmitmsgs.value, 50);
  EXPECT_EQ(r.options.cmitbytes.value, 1000000);
  EXPECT_EQ(r.options.wait.value, 300);
  EXPECT_EQ(r.options.loglevel, LogLevel::kWarning);
  EXPECT_EQ(r.password, "");
}

TEST(StartUpTest, CommitLimits) {
  struct Row {
    std::vector<std::string> words;
    std::int64_t msgs, bytes;
  };
  const std::vector<Row> rows = {
      {{"-c", "10"}, 10, 0},
      {{"-C", "500"}, 0, 500},
      {{"-c", "0", "-C", "0"}, 50, 1000000},
      {{"-c", "-1"}, -1, 0},  // no range check: passed on unchanged
      {{"-c", "3", "-C", "4"}, 3, 4},
      // Beyond 64 bits: not zero, so no defaults; saturated, never or always reached.
      {{"-c", "99999999999999999999"}, INT64_MAX, 0},
      {{"-C", "-99999999999999999999"}, 0, INT64_MIN},
  };
  for (const Row& row : rows) {
    std::vector<std::string> words = row.words;
    words.push_back("-u");
    words.push_back("http://h");
    SCOPED_TRACE(words[1]);
    StartUpResult r = RunStartUp(words);
    EXPECT_EQ(r.options.cmitmsgs.value, row.msgs);
    EXPECT_EQ(r.options.cmitbytes.value, row.bytes);
  }
}

TEST(StartUpTest, NamesFromTheCommandLine) {
  StartUpResult r = RunStartUp({"-u", "http://u", "-m", "QM2", "-q", "Q2", "-w", "-5"});
  EXPECT_EQ(r.QMName, "QM2");
  EXPECT_EQ(r.QName, "Q2");
  EXPECT_EQ(r.options.wait.value, -5);
  r = RunStartUp({"-u", "http://u", "-m", "", "-q", ""});
  EXPECT_EQ(r.QMName, "");
  EXPECT_EQ(r.QName, "");
}

TEST(StartUpTest, TriggerMessageReplacesTheCommandLine) {
  std::string tmc = test::BuildTmc2(
      {"  Q1  ", "PROC", "-u http://trigger -w 7 -B", "-v -u http://user -b", "QM1"});
  // Options the trigger monitor appends, and options of the real command line, are dropped.
  StartUpResult r = RunStartUp({tmc, "-u", "http://real", "-p", "-c", "9", "-m", "X"});
  EXPECT_TRUE(r.Triggered);
  EXPECT_EQ(r.QMName, "QM1");
  EXPECT_EQ(r.QName, "Q1");
  EXPECT_EQ(r.options.url, "http://trigger");  // TriggerData comes last and wins
  EXPECT_EQ(r.options.loglevel, LogLevel::kInfo);
  EXPECT_TRUE(r.options.bulk);
  EXPECT_TRUE(r.options.bulkbatch);  // -B in one field, the -b it needs in the other
  EXPECT_FALSE(r.options.printmsg);
  EXPECT_EQ(r.options.wait.value, 7);
  EXPECT_EQ(r.options.cmitmsgs.value, 50);
  EXPECT_FALSE(r.options.qmname);
}

TEST(StartUpTest, TriggerWordsOverrideTheNames) {
  std::string tmc = test::BuildTmc2({"Q1", "", "-m QM2 -q 'Q 2'", "-u http://h", "QM1"});
  StartUpResult r = RunStartUp({tmc});
  EXPECT_EQ(r.QMName, "QM2");
  EXPECT_EQ(r.QName, "Q 2");
}

TEST(StartUpTest, OnePositionalTriggerWordIsIgnored) {
  std::string tmc = test::BuildTmc2({"Q1", "", "", "stray -u http://h", "QM1"});
  StartUpResult r = RunStartUp({tmc});
  EXPECT_TRUE(r.Triggered);
  EXPECT_EQ(r.options.url, "http://h");
  EXPECT_EQ(r.QMName, "QM1");
}

TEST(StartUpTest, EmptyFirstWordIsNoTriggerMessage) {
  StartUpResult r = RunStartUp({"", "-u", "http://h", "-m", "QM"});
  EXPECT_FALSE(r.Triggered);
  EXPECT_EQ(r.QMName, "QM");
}

TEST(StartUpTest, PasswordFromTheCommandLineIsBlankedInArgv) {
  Argv args({"vantrel", "-u", "http://h", "-U", "bob", "-P", "s3cret", "-vPother", "-P=third"});
  StartUpResult r = StartUp(args.argc(), args.argv());
  EXPECT_EQ(r.password, "third");
  EXPECT_EQ(r.options.user, "bob");
  EXPECT_EQ(args.Shown(6), "");
  EXPECT_EQ(args.Shown(7), "-vP");
  EXPECT_EQ(args.Shown(8), "-P=");
  EXPECT_EQ(args.Shown(4), "bob");
  EXPECT_EQ(args.Shown(2), "http://h");
}

}  // namespace
}  // namespace vantrel
