// MQSC reading: words and values, quoting, case folding, line joining and refusals.
#include "mqsc_parser.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qmlite {
namespace {

using Attrs = std::vector<MqscAttribute>;

struct ParseCase {
  std::string input;
  MqscVerb verb;
  MqscObject object;
  std::string name;
  Attrs attributes;
};

TEST(MqscParser, ReadsVerbObjectNameAndAttributes) {
  const ParseCase cases[] = {
      {"DEFINE QLOCAL(APP.IN)", MqscVerb::kDefine, MqscObject::kQlocal, "APP.IN", {}},
      {"define qlocal(app.in) replace",
       MqscVerb::kDefine,
       MqscObject::kQlocal,
       "APP.IN",
       {{"REPLACE", std::nullopt}}},
      {"DEF QL('app.in')", MqscVerb::kDefine, MqscObject::kQlocal, "app.in", {}},
      {"ALTER QLOCAL(Q) DESCR('It''s mine') TRIGGER",
       MqscVerb::kAlter,
       MqscObject::kQlocal,
       "Q",
       {{"DESCR", "It's mine"}, {"TRIGGER", std::nullopt}}},
      {"ALTER QLOCAL(Q) DESCR('''') TRIGDATA('')",
       MqscVerb::kAlter,
       MqscObject::kQlocal,
       "Q",
       {{"DESCR", "'"}, {"TRIGDATA", ""}}},
      {"alter ql(q) descr(hello) boqname(  bo.q  ),bothresh(3)",
       MqscVerb::kAlter,
       MqscObject::kQlocal,
       "Q",
       {{"DESCR", "HELLO"}, {"BOQNAME", "BO.Q"}, {"BOTHRESH", "3"}}},
      {"ALTER QLOCAL(Q) DESCR ( 'spaced' )",
       MqscVerb::kAlter,
       MqscObject::kQlocal,
       "Q",
       {{"DESCR", "spaced"}}},
      {"ALTER QLOCAL(Q) DESCR()", MqscVerb::kAlter, MqscObject::kQlocal, "Q", {{"DESCR", ""}}},
      {"ALTER QLOCAL(Q) TRIGDATA('x; touch /tmp/pwned $(id) \"q\"')",
       MqscVerb::kAlter,
       MqscObject::kQlocal,
       "Q",
       {{"TRIGDATA", "x; touch /tmp/pwned $(id) \"q\""}}},
      {"DELETE QLOCAL(Q);", MqscVerb::kDelete, MqscObject::kQlocal, "Q", {}},
      {"CLEAR QLOCAL(Q) ;  ", MqscVerb::kClear, MqscObject::kQlocal, "Q", {}},
      {"DEFINE PROCESS(P) APPLICID('/bin/run -x') ENVRDATA('&')",
       MqscVerb::kDefine,
       MqscObject::kProcess,
       "P",
       {{"APPLICID", "/bin/run -x"}, {"ENVRDATA", "&"}}},
      {"DIS QL(*) ALL", MqscVerb::kDisplay, MqscObject::kQlocal, "*", {{"ALL", std::nullopt}}},
      {"DISPLAY QLOCAL(app.*) curdepth",
       MqscVerb::kDisplay,
       MqscObject::kQlocal,
       "APP.*",
       {{"CURDEPTH", std::nullopt}}},
      {"DISPLAY PROCESS(P)", MqscVerb::kDisplay, MqscObject::kProcess, "P", {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.input);
    const MqscCommand command = ParseMqscCommand(c.input);
    EXPECT_EQ(command.verb, c.verb);
    EXPECT_EQ(command.object, c.object);
    EXPECT_EQ(command.name, c.name);
    EXPECT_EQ(command.attributes, c.attributes);
  }
}

TEST(MqscParser, RefusesMalformedCommandsWithAClearMessage) {
  static const char kWithNul[] = "ALTER QLOCAL(Q) DESCR('a\0b')";
  const struct {
    std::string input;
    std::string message_part;
  } cases[] = {
      {"", "empty command"},
      {"FROB QLOCAL(Q)", "unknown command 'FROB'"},
      {"DEFINE", "needs an object"},
      {"DEFINE QREMOTE(Q)", "unknown object type 'QREMOTE'"},
      {"DEFINE QLOCAL", "needs a name"},
      {"DEFINE QLOCAL()", "needs a name"},
      {"DEFINE QLOCAL(" + std::string(49, 'A') + ")", "49 characters long; at most 48"},
      {"DEFINE QLOCAL('a b')", "is not valid"},
      {"DEFINE QLOCAL(Q*)", "is not valid"},
      {"DEFINE QLOCAL(A-B)", "is not valid"},
      {"ALTER QLOCAL(Q) DESCR('open", "unclosed quote in the value of DESCR"},
      {"ALTER QLOCAL(Q) DESCR('a' x)", "expected ')' after the quoted value of DESCR"},
      {"ALTER QLOCAL(Q) DESCR(two words)", "put it in quotes"},
      {"ALTER QLOCAL(Q) DESCR(abc", "missing ')'"},
      {"ALTER QLOCAL(Q) 'stray'", "quoted text must be inside"},
      {"ALTER QLOCAL(Q) (x)", "must follow a keyword"},
      {"ALTER QLOCAL(Q) DESCR(a))", "unbalanced ')'"},
      {"ALTER QLOCAL(Q) DESCR(a) DESCR(b)", "DESCR is given more than once"},
      {"DELETE QLOCAL(Q); DELETE QLOCAL(R)", "unexpected text after ';'"},
      {"CLEAR PROCESS(P)", "CLEAR works on QLOCAL only"},
      {std::string(kWithNul, sizeof kWithNul - 1), "NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    try {
      ParseMqscCommand(c.input);
      ADD_FAILURE() << "no error";
    } catch (const MqscError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

std::vector<MqscLineJoiner::Statement> Join(const std::string& input, bool* unfinished) {
  MqscLineJoiner joiner;
  std::vector<MqscLineJoiner::Statement> statements;
  std::istringstream lines(input);
  std::string line;
  while (std::getline(lines, line)) {
    if (auto statement = joiner.AddLine(line)) statements.push_back(*statement);
  }
  *unfinished = joiner.Unfinished().has_value();
  return statements;
}

TEST(MqscLineJoiner, JoinsContinuationsAndSkipsComments) {
  const struct {
    std::string input;
    std::vector<std::pair<std::string, int>> expected;  // text, first line
  } cases[] = {
      {"DEFINE QLOCAL(A)\nDEFINE QLOCAL(B)\n", {{"DEFINE QLOCAL(A)", 1}, {"DEFINE QLOCAL(B)", 2}}},
      {"* a comment\n   * indented comment\n\n  \nDELETE QLOCAL(A)\r\n", {{"DELETE QLOCAL(A)", 5}}},
      {"DEFINE QLOCAL(A) +\n      DESCR('x') +\n   TRIGGER\n",
       {{"DEFINE QLOCAL(A) DESCR('x') TRIGGER", 1}}},
      // '+' drops the next line's leading blanks, '-' keeps them: inside quotes it shows.
      {"ALTER QLOCAL(A) DESCR('ab+\n   cd')\n", {{"ALTER QLOCAL(A) DESCR('abcd')", 1}}},
      {"ALTER QLOCAL(A) DESCR('ab-\n   cd')\n", {{"ALTER QLOCAL(A) DESCR('ab   cd')", 1}}},
      {"ALTER QLOCAL(A) +\n* comment inside\n  TRIGGER\nDELETE QLOCAL(B)",
       {{"ALTER QLOCAL(A) TRIGGER", 1}, {"DELETE QLOCAL(B)", 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    bool unfinished = true;
    const auto statements = Join(c.input, &unfinished);
    EXPECT_FALSE(unfinished);
    ASSERT_EQ(statements.size(), c.expected.size());
    for (std::size_t i = 0; i < statements.size(); ++i) {
      EXPECT_EQ(statements[i].text, c.expected[i].first);
      EXPECT_EQ(statements[i].first_line, c.expected[i].second);
    }
  }
}

TEST(MqscLineJoiner, ReportsACommandLeftWaitingForItsContinuation) {
  bool unfinished = false;
  const auto statements = Join("DEFINE QLOCAL(A)\nDEFINE QLOCAL(B) +\n", &unfinished);
  EXPECT_EQ(statements.size(), 1u);
  EXPECT_TRUE(unfinished);
}

}  // namespace
}  // namespace qmlite
