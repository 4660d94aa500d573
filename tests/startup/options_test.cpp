// The option parser: every rule of the command line and every error message, as tables
// of {words, expected} rows. The expected options are written as a summary that names
// only the fields that differ from their defaults.
#include "startup/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Summary writes "name=value" pairs joined by single blanks in one fixed order (tmc, l, m, q, u,
// H, A, b, B, U, P, v, p, w, c, C), whatever order the words came in. It leaves out unset texts
// and fields at their defaults. For example, {"-c1", "-C2", "-p", "-Px", "-uA", "-UB"} comes out
// as "u=A U=B P=x p=1 c=1 C=2".
std::string Summary(const RunOptions& o) {
  std::string s;
  // A text field appears only when its optional holds a value. So a value set to the empty string
  // still shows as "l=", while an unset one is absent, and the tables can tell the two apart.
  auto text = [&s](const char* name, const std::optional<std::string>& value) {
    if (value) s += std::string(s.empty() ? "" : " ") + name + "=" + *value;
  };
  // Unlike text, field always appends; its callers decide beforehand whether the field differs
  // from its default.
  auto field = [&s](const char* name, const std::string& value) {
    s += std::string(s.empty() ? "" : " ") + name + "=" + value;
  };
  text("tmc", o.tmc);
  text("l", o.logfile);
  text("m", o.qmname);
  text("q", o.queue);
  text("u", o.url);
  text("H", o.headerfile);
  text("A", o.cafile);
  if (o.bulk) field("b", "1");
  if (o.bulkbatch) field("B", "1");
  text("U", o.user);
  text("P", o.password);
  // Info shows as "1" and any other non-warning level as "?", so a "?" in a result points to a
  // level the tables never expect.
  if (o.loglevel != LogLevel::kWarning) field("v", o.loglevel == LogLevel::kInfo ? "1" : "?");
  if (o.printmsg) field("p", "1");
  // The numbers are compared through Text() with the default texts: "300" for wait and "0" for the
  // two commit counts. This way a value beyond 64 bits still prints in full rather than as a
  // clipped integer.
  if (o.wait.Text() != "300") field("w", o.wait.Text());
  if (o.cmitmsgs.Text() != "0") field("c", o.cmitmsgs.Text());
  if (o.cmitbytes.Text() != "0") field("C", o.cmitbytes.Text());
  return s;
}

// "help", "error: <message>", or the summary of the options.
std::string Outcome(const std::vector<std::string>& words) {
  // Each of the three statuses becomes one string, so a table row checks help, error text or
  // options with a single EXPECT_EQ. Help and error results carry no option summary.
  ParseResult result = ParseOptions(words);
  switch (result.status) {
    case ParseStatus::kHelp:
      return "help";
    case ParseStatus::kError:
      return "error: " + result.error;
    case ParseStatus::kOk:
      break;
  }
  return Summary(result.options);
}

// One table row: the words given to ParseOptions and the string Outcome must return for them.
struct Case {
  std::vector<std::string> words;
  std::string expected;
};

// Each row runs under a trace that wraps every word in brackets. Empty words and words with blanks
// then stay visible on failure; {"-l", ""} shows as "[-l][]".
void CheckCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += "[" + w + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(Outcome(c.words), c.expected);
  }
}

// This test reads the fields directly instead of going through Summary, because Summary hides
// exactly the defaults being checked here.
TEST(OptionsTest, DefaultsWithNoWords) {
  ParseResult result = ParseOptions({});
  ASSERT_EQ(result.status, ParseStatus::kOk);
  const RunOptions& o = result.options;
  EXPECT_FALSE(o.tmc || o.logfile || o.qmname || o.queue || o.url || o.user || o.password ||
               o.headerfile || o.cafile);
  EXPECT_FALSE(o.bulk || o.bulkbatch || o.printmsg);
  EXPECT_EQ(o.loglevel, LogLevel::kWarning);
  EXPECT_EQ(o.wait.Text(), "300");
  EXPECT_EQ(o.cmitmsgs.Text(), "0");
  EXPECT_EQ(o.cmitbytes.Text(), "0");
}

// The first row sets every option once and expects all sixteen summary fields to differ from their
// defaults. The second row checks that letters differing only in case reach different fields.
TEST(OptionsTest, EveryOptionReachesItsField) {
  CheckCases({
      {{"-l",    "a.log", "-m",     "QM1", "-q", "Q1", "-u",  "http://h/x", "-H",
        "h.txt", "-A",    "ca.pem", "-b",  "-B", "-U", "bob", "-P",         "pw",
        "-v",    "-p",    "-w",     "30",  "-c", "10", "-C",  "2000"},
       "l=a.log m=QM1 q=Q1 u=http://h/x H=h.txt A=ca.pem b=1 B=1 U=bob P=pw v=1 p=1 w=30 c=10 "
       "C=2000"},
      // Case matters: -c/-C, -p/-P, -u/-U are different options.
      {{"-c1", "-C2", "-p", "-Px", "-uA", "-UB"}, "u=A U=B P=x p=1 c=1 C=2"},
  });
}

// A value-taking option finds its value in the next word, in the rest of its own word, or after an
// '='. In a group of flags, the first value-taking letter takes everything after it, as "-bw30"
// shows.
TEST(OptionsTest, ValueForms) {
  CheckCases({
      {{"-w", "30"}, "w=30"},
      {{"-w30"}, "w=30"},
      {{"-w=30"}, "w=30"},
      {{"-l=a=b"}, "l=a=b"},      // only the first '=' joins
      {{"-l="}, "l="},            // an empty joined value
      {{"-l", ""}, "l="},         // an empty separate value
      {{"-lv"}, "l=v"},           // attached value, not a group
      {{"-l-"}, "l=-"},           // a lone hyphen only as an attached value
      {{"-bvp"}, "b=1 v=1 p=1"},  // grouped flags
      {{"-bB"}, "b=1 B=1"},
      {{"-bw30"}, "b=1 w=30"},  // a value-taking option last in a group
      {{"-bw", "30"}, "b=1 w=30"},
      {{"-bw=30"}, "b=1 w=30"},
      {{"-vbl", "x"}, "l=x b=1 v=1"},
      {{"-bPsecret"}, "b=1 P=secret"},
      // Integers of any size: start-up tests no range.
      {{"-w", "99999999999999999999999", "-c", "-10000000000000000000"},
       "w=99999999999999999999999 c=-10000000000000000000"},
  });
}

// A word starting with a hyphen is accepted as a separate value when it reads as a negative number
// or contains a blank. Otherwise it counts as an option, and the option before it lacks its
// argument. A tab does not count as a blank, "-1_0" is not taken as a negative number here, and
// "-" and "--" are never values.
TEST(OptionsTest, ValuesBeginningWithAHyphen) {
  CheckCases({
      {{"-w", "-5"}, "w=-5"},  // a negative number may stand alone
      {{"-l", "-5"}, "l=-5"},
      {{"-l", "-.5"}, "l=-.5"},
      {{"-l", "-1.5"}, "l=-1.5"},
      {{"-w=-5"}, "w=-5"},
      {{"-w-5"}, "w=-5"},
      {{"-l-x"}, "l=-x"},  // attached
      {{"-l=-x"}, "l=-x"},
      {{"-l", "-my log"}, "l=-my log"},  // contains a blank
      {{"-l", "-a b"}, "l=-a b"},
      {{"-l", "-m=a b", "-m", "Q"}, "l=-m=a b m=Q"},
      {{"-my log"}, "m=y log"},  // not after an option: -m with a value
      {{"-la b"}, "l=a b"},
      {{"-l", "-x"}, "error: argument -l: expected one argument"},
      {{"-l", "-"}, "error: argument -l: expected one argument"},  // a lone hyphen is no value
      {{"-l", "-1_0"}, "error: argument -l: expected one argument"},
      {{"-l", "--"}, "error: argument -l: expected one argument"},
      {{"-w", "--", "5"}, "error: argument -w: expected one argument"},
      {{"-l", "-x\ty"}, "error: argument -l: expected one argument"},  // a tab is no blank
  });
}

// Each repeat overwrites the earlier value, whichever value form it uses, and an empty value also
// replaces a non-empty one.
TEST(OptionsTest, LastOccurrenceWins) {
  CheckCases({
      {{"-u", "a", "-u", "b"}, "u=b"},
      {{"-w", "1", "-w5", "-w=7"}, "w=7"},
      {{"-m", "QM1", "-m", ""}, "m="},
  });
}

// There is at most one positional word, which becomes tmc, and the first "--" makes every later
// word positional. A second positional word is reported as unrecognized, even when it looks like
// an option, such as "-v" after "--" and "a".
TEST(OptionsTest, SeparatorAndPositionalWords) {
  CheckCases({
      {{"TMC"}, "tmc=TMC"},
      {{"-v", "TMC"}, "tmc=TMC v=1"},
      {{"TMC", "-v"}, "tmc=TMC v=1"},
      {{"-w", "5", "TMC", "-b"}, "tmc=TMC b=1 w=5"},
      {{""}, "tmc="},
      {{"--", "-"}, "tmc=-"},
      {{"--", "-v"}, "tmc=-v"},
      {{"-b", "--", "-v"}, "tmc=-v b=1"},
      {{"--"}, ""},
      {{"-v", "--"}, "v=1"},
      {{"--", "--"}, "tmc=--"},  // only the first "--" is the separator
      {{"x", "--"}, "tmc=x"},
      {{"TMC", "second"}, "error: unrecognized arguments: second"},
      {{"TMC", "-v", "second"}, "error: unrecognized arguments: second"},
      {{"a", "--", "b"}, "error: unrecognized arguments: b"},
      {{"--", "a", "b"}, "error: unrecognized arguments: b"},
      {{"--", "a", "-v"}, "error: unrecognized arguments: -v"},
  });
}

// Unknown words, and any positional word after the first, are gathered in order and reported
// together. This happens only when parsing meets no other error, so the invalid int for -w wins
// over the earlier "-x".
TEST(OptionsTest, UnrecognizedWordsAreJoinedInOrder) {
  CheckCases({
      {{"-x"}, "error: unrecognized arguments: -x"},
      {{"-x", "TMC"}, "error: unrecognized arguments: -x"},
      {{"a", "b", "-x"}, "error: unrecognized arguments: b -x"},
      {{"-x=5"}, "error: unrecognized arguments: -x=5"},
      {{"--verbose"}, "error: unrecognized arguments: --verbose"},
      {{"--hx"}, "error: unrecognized arguments: --hx"},
      {{"---"}, "error: unrecognized arguments: ---"},
      {{"-1_0"}, "error: unrecognized arguments: -1_0"},
      {{"-"}, "error: unrecognized arguments: -"},  // a lone hyphen is an unknown option
      {{"-", "TMC"}, "error: unrecognized arguments: -"},
      {{"-Z", "-v", "-Y"}, "error: unrecognized arguments: -Z -Y"},
      // Any other error comes before the unrecognized words, wherever they stand.
      {{"-x", "-w", "z"}, "error: argument -w: invalid int value: 'z'"},
  });
}

// Help stops parsing at its own position. Errors after it are never reached, while an error before
// it still wins, and unknown words before it are dropped because they are reported only at the
// end. Text attached to -h or to a prefix of --help is an error, and in "-hw" the missing value of
// -w is reported instead of help.
TEST(OptionsTest, HelpAndItsPrefixes) {
  CheckCases({
      {{"-h"}, "help"},
      {{"--help"}, "help"},
      {{"--hel"}, "help"},
      {{"--he"}, "help"},
      {{"--h"}, "help"},
      {{"-vh"}, "help"},
      {{"-bh"}, "help"},
      {{"-h", "-x", "-w", "z"}, "help"},  // help ends parsing where it stands
      {{"-x", "-h"}, "help"},             // unrecognized words are reported only at the end
      {{"-w", "z", "-h"}, "error: argument -w: invalid int value: 'z'"},
      {{"-hx"}, "error: argument -h/--help: ignored explicit argument 'x'"},
      {{"--help=x"}, "error: argument -h/--help: ignored explicit argument 'x'"},
      {{"--he=x"}, "error: argument -h/--help: ignored explicit argument 'x'"},
      {{"--help="}, "error: argument -h/--help: ignored explicit argument ''"},
      {{"-hw"}, "error: argument -w: expected one argument"},
      {{"--", "-h"}, "tmc=-h"},
  });
}

// Each message names the option involved. A flag with text attached, directly or after '=',
// reports that text as an ignored explicit argument. -B without -b is an error, but -b may follow
// it in the same group.
TEST(OptionsTest, ErrorMessages) {
  CheckCases({
      {{"-l"}, "error: argument -l: expected one argument"},
      {{"-u"}, "error: argument -u: expected one argument"},
      {{"-w"}, "error: argument -w: expected one argument"},
      {{"-vw"}, "error: argument -w: expected one argument"},
      {{"-U", "-P"}, "error: argument -U: expected one argument"},
      {{"-w", "-v"}, "error: argument -w: expected one argument"},
      {{"-w", "abc"}, "error: argument -w: invalid int value: 'abc'"},
      {{"-c", "5.5"}, "error: argument -c: invalid int value: '5.5'"},
      {{"-C", ""}, "error: argument -C: invalid int value: ''"},
      {{"-wv"}, "error: argument -w: invalid int value: 'v'"},
      {{"-bw=x"}, "error: argument -w: invalid int value: 'x'"},
      // The value is shown between single quotes exactly as given.
      {{"-w", "a'b"}, "error: argument -w: invalid int value: 'a'b'"},
      {{"-w", "a\tb\\c\nd\""}, "error: argument -w: invalid int value: 'a\tb\\c\nd\"'"},
      {{"-b'x\\"}, "error: argument -b: ignored explicit argument ''x\\'"},
      {{"-bx"}, "error: argument -b: ignored explicit argument 'x'"},
      {{"-bxyz"}, "error: argument -b: ignored explicit argument 'xyz'"},
      {{"-bvx"}, "error: argument -v: ignored explicit argument 'x'"},
      {{"-b=x"}, "error: argument -b: ignored explicit argument 'x'"},
      {{"-b=v"}, "error: argument -b: ignored explicit argument 'v'"},
      {{"-bv=x"}, "error: argument -v: ignored explicit argument 'x'"},
      {{"-b="}, "error: argument -b: ignored explicit argument ''"},
      {{"-b-v"}, "error: argument -b: ignored explicit argument '-v'"},
      // -B gathers the bulk requests of -b; -b may come after it.
      {{"-B"}, "error: argument -B: not allowed without argument -b"},
      {{"-B", "-u", "http://h"}, "error: argument -B: not allowed without argument -b"},
      {{"-Bb"}, "b=1 B=1"},
      // The first error met wins.
      {{"-w", "x", "-l"}, "error: argument -w: invalid int value: 'x'"},
      {{"-B", "-x"}, "error: unrecognized arguments: -x"},
      {{"-l", "-w", "x"}, "error: argument -l: expected one argument"},
  });
}

// A password span records where a -P value lies: its index among the words and the character
// offset inside that word. A span is kept for every -P, including values later overwritten. For
// example, "-P" "one" gives word 1 at offset 0, "-bPtwo" gives word 2 at offset 3 (after "-bP"),
// and "-P=three" gives word 3 at offset 3 (after "-P=").
TEST(OptionsTest, PasswordSpansPointAtEveryValue) {
  ParseResult result = ParseOptions({"-P", "one", "-bPtwo", "-P=three", "-v"});
  ASSERT_EQ(result.status, ParseStatus::kOk);
  EXPECT_EQ(result.options.password, "three");
  ASSERT_EQ(result.password_spans.size(), 3u);
  EXPECT_EQ(result.password_spans[0].word, 1u);
  EXPECT_EQ(result.password_spans[0].offset, 0u);
  EXPECT_EQ(result.password_spans[1].word, 2u);
  EXPECT_EQ(result.password_spans[1].offset, 3u);
  EXPECT_EQ(result.password_spans[2].word, 3u);
  EXPECT_EQ(result.password_spans[2].offset, 3u);
}

// The rows show what ParseInteger accepts. Leading and trailing white space is allowed, including
// the control characters after 42 in the second such row but not NUL. So are one optional sign,
// leading zeros, and single underscores between digits. Empty text, a lone sign, doubled or edge
// underscores, inner blanks, decimals, exponents, hex and trailing letters are all rejected.
TEST(OptionsTest, IntegerSyntax) {
  // `expected` is the number as Text() gives it; a number beyond 64 bits must also come
  // with its value saturated toward its sign.
  struct Row {
    std::string text;
    std::optional<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"0", "0"},
      {"30", "30"},
      {"007", "7"},
      {"+5", "5"},
      {"-5", "-5"},
      {"-0", "0"},
      {" 42 ", "42"},
      {"\t\n\v\f\r 42\x1c\x1d\x1e\x1f", "42"},
      {"1_000_000", "1000000"},
      {"-1_0", "-10"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "9223372036854775808"},  // beyond 64 bits: kept, not wrapped
      {"-9223372036854775809", "-9223372036854775809"},
      {" +00_099_999_999_999_999_999_999_999 ", "99999999999999999999999"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"- 5", std::nullopt},
      {"1__0", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"+_1", std::nullopt},
      {"1 0", std::nullopt},
      {"5.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"12a", std::nullopt},
      {std::string("4\0", 2), std::nullopt},  // NUL is not white space
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.text + "'");
    // A rejected text gives nullopt, so the row's expected value must also be nullopt, and the
    // checks on Text() are skipped.
    const std::optional<WholeNumber> number = ParseInteger(row.text);
    ASSERT_EQ(number.has_value(), row.expected.has_value());
    if (!number) continue;
    EXPECT_EQ(number->Text(), *row.expected);
    // beyond is non-empty only for a number outside the 64-bit range, and value is then clamped by
    // its sign. "9223372036854775808" keeps its full text with value set to the int64 maximum, and
    // "-9223372036854775809" gets the minimum.
    if (!number->beyond.empty()) {
      EXPECT_EQ(number->value, number->beyond[0] == '-' ? std::numeric_limits<std::int64_t>::min()
                                                        : std::numeric_limits<std::int64_t>::max());
    }
  }
}

// ProgramName takes what follows the last '/'. It falls back to "vantrel" when that part is empty,
// as in "/usr/bin/", or when the pointer is null.
TEST(OptionsTest, ProgramNameIsTheLastComponent) {
  EXPECT_EQ(ProgramName("/opt/vantrel/bin/vantrel"), "vantrel");
  EXPECT_EQ(ProgramName("./mybridge"), "mybridge");
  EXPECT_EQ(ProgramName("vantrel"), "vantrel");
  EXPECT_EQ(ProgramName("/usr/bin/"), "vantrel");
  EXPECT_EQ(ProgramName(nullptr), "vantrel");
}

}  // namespace
}  // namespace vantrel
