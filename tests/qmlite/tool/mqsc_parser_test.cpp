// MQSC reading: words and values, quoting, case folding, IBM's synonyms, WHERE filters,
// line joining and refusals with where they stop.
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
  // A bare keyword such as REPLACE carries std::nullopt. Empty parentheses, as in DESCR() or
  // TRIGDATA(''), carry an empty string instead, so the two cases stay apart.
  Attrs attributes;
};

// Each row gives an input and the verb, object, name and attributes ParseMqscCommand must return.
// Attribute vectors compare in order, so a row also fixes the order in which keywords are kept.
TEST(MqscParser, ReadsVerbObjectNameAndAttributes) {
  // Unquoted names and values come back upper-cased and trimmed: "app.in" gives "APP.IN" and "(
  // bo.q  )" gives "BO.Q". Quoted ones keep their case and blanks, and a doubled quote stands for
  // one, so "'It''s mine'" gives "It's mine". A comma separates attributes as a blank does. A
  // trailing ';', with or without blanks after it, adds nothing. Shell characters inside quotes
  // come back unchanged. DEF, QL, DIS, PROC, PRO and QS map to the same enums as the full words.
  // END, EXIT and QUIT all give kEnd with kNone.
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
      {"DIS PROC(*)", MqscVerb::kDisplay, MqscObject::kProcess, "*", {}},
      {"DELETE PRO(P)", MqscVerb::kDelete, MqscObject::kProcess, "P", {}},
      {"DIS Q(*) TYPE(QL)", MqscVerb::kDisplay, MqscObject::kQueue, "*", {{"TYPE", "QL"}}},
      {"DISPLAY QUEUE(X)", MqscVerb::kDisplay, MqscObject::kQueue, "X", {}},
      {"DIS QS(X) TYPE(HANDLE)",
       MqscVerb::kDisplay,
       MqscObject::kQstatus,
       "X",
       {{"TYPE", "HANDLE"}}},
      {"DELETE QLOCAL(Q) PURGE",
       MqscVerb::kDelete,
       MqscObject::kQlocal,
       "Q",
       {{"PURGE", std::nullopt}}},
      {"DEF QL(B) LIKE(A)", MqscVerb::kDefine, MqscObject::kQlocal, "B", {{"LIKE", "A"}}},
      {"ping qmgr", MqscVerb::kPing, MqscObject::kQmgr, "", {}},
      {"DISPLAY QMSTATUS ALL",
       MqscVerb::kDisplay,
       MqscObject::kQmstatus,
       "",
       {{"ALL", std::nullopt}}},
      {"END", MqscVerb::kEnd, MqscObject::kNone, "", {}},
      {"exit", MqscVerb::kEnd, MqscObject::kNone, "", {}},
      {"QUIT;", MqscVerb::kEnd, MqscObject::kNone, "", {}},
  };
  // Every row runs in one test, so SCOPED_TRACE labels any failure with the row's input.
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.input);
    // Each field is checked with EXPECT, so one row can report several mismatches and the loop
    // still goes on to the next row.
    const MqscCommand command = ParseMqscCommand(c.input);
    EXPECT_EQ(command.verb, c.verb);
    EXPECT_EQ(command.object, c.object);
    EXPECT_EQ(command.name, c.name);
    EXPECT_EQ(command.attributes, c.attributes);
  }
}

// A WHERE(keyword op value) filter lands in command.where. The keyword and an unquoted value are
// folded to upper case ("first" gives "FIRST"). A quoted value keeps its case and may hold
// parentheses. Blanks around the parentheses are allowed. The eight rows use each of GT, LK, EQ,
// NE, NL, GE, LT and LE once.
TEST(MqscParser, ReadsWhereFilters) {
  const struct {
    std::string input;
    std::string keyword;
    MqscOperator op;
    std::string value;
  } cases[] = {
      {"DISPLAY QLOCAL(*) WHERE(CURDEPTH GT 0)", "CURDEPTH", MqscOperator::kGt, "0"},
      {"dis ql(*) where ( descr lk 'App*' ) descr", "DESCR", MqscOperator::kLk, "App*"},
      {"DIS QL(A*) WHERE(TRIGTYPE EQ first)", "TRIGTYPE", MqscOperator::kEq, "FIRST"},
      {"DIS QL(*) WHERE(DESCR NE 'it''s (here)')", "DESCR", MqscOperator::kNe, "it's (here)"},
      {"DIS PROCESS(*) WHERE(APPLICID NL '/opt/*')", "APPLICID", MqscOperator::kNl, "/opt/*"},
      {"DIS QS(*) WHERE(IPPROCS GE 1)", "IPPROCS", MqscOperator::kGe, "1"},
      {"DIS QL(X) WHERE(MAXDEPTH LT 10)", "MAXDEPTH", MqscOperator::kLt, "10"},
      {"DIS QL(*) WHERE(BOTHRESH LE 3)", "BOTHRESH", MqscOperator::kLe, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const MqscCommand command = ParseMqscCommand(c.input);
    // ASSERT and not EXPECT, because the lines after it dereference where. A missing filter
    // returns from the whole test, so the later rows do not run.
    ASSERT_TRUE(command.where);
    EXPECT_EQ(command.where->keyword, c.keyword);
    EXPECT_EQ(command.where->op, c.op);
    EXPECT_EQ(command.where->value, c.value);
    // WHERE itself never appears among the attributes. The second row also has a plain DESCR after
    // the filter, and that one stays an attribute.
    for (const MqscAttribute& a : command.attributes) EXPECT_NE(a.keyword, "WHERE");
  }
}

// Each refusal says why, and where runmqsc's segment ends: the text up to the part in
// error.
TEST(MqscParser, RefusesMalformedCommandsWithAClearMessage) {
  // The array holds an embedded NUL. Building the string with sizeof - 1 keeps the NUL and the
  // text after it, and drops only the terminator. Building it from the pointer alone would stop at
  // the NUL.
  static const char kWithNul[] = "ALTER QLOCAL(Q) DESCR('a\0b')";
  // message_part only has to occur somewhere in what(). segment is the input cut at e.at(), which
  // shows where parsing stopped. For "ALTER QLOCAL(Q) 'stray'" the cut falls just past the quote.
  // For a repeated DESCR it falls at the second DESCR's ')'. After ';' it falls one character into
  // the extra text. For the NUL row it falls just before the NUL.
  const struct {
    std::string input;
    std::string message_part;
    std::string segment;
  } cases[] = {
      {"", "empty command", ""},
      {"FROB QLOCAL(Q)", "unknown command 'FROB'", "FROB"},
      {"DEFINE", "needs an object", "DEFINE"},
      {"DEFINE QREMOTE(Q)", "does not take 'QREMOTE'", "DEFINE QREMOTE(Q)"},
      {"DEFINE QUEUE(Q)", "does not take 'QUEUE'", "DEFINE QUEUE(Q)"},
      {"DEFINE QLOCAL", "needs a name", "DEFINE QLOCAL"},
      {"DEFINE QLOCAL()", "needs a name", "DEFINE QLOCAL()"},
      {"DEFINE QLOCAL(" + std::string(49, 'A') + ")", "49 characters long; at most 48",
       "DEFINE QLOCAL(" + std::string(49, 'A') + ")"},
      {"DEFINE QLOCAL('a b')", "is not valid", "DEFINE QLOCAL('a b')"},
      {"DEFINE QLOCAL(Q*)", "is not valid", "DEFINE QLOCAL(Q*)"},
      {"DEFINE QLOCAL(A-B)", "is not valid", "DEFINE QLOCAL(A-B)"},
      {"ALTER QLOCAL(Q) DESCR('open", "unclosed quote in the value of DESCR",
       "ALTER QLOCAL(Q) DESCR('open"},
      {"ALTER QLOCAL(Q) DESCR('a' x)", "expected ')' after the quoted value of DESCR",
       "ALTER QLOCAL(Q) DESCR('a' x"},
      {"ALTER QLOCAL(Q) DESCR(two words) TRIGGER", "put it in quotes",
       "ALTER QLOCAL(Q) DESCR(two words)"},
      {"ALTER QLOCAL(Q) DESCR(abc", "missing ')'", "ALTER QLOCAL(Q) DESCR(abc"},
      {"ALTER QLOCAL(Q) 'stray'", "quoted text must be inside", "ALTER QLOCAL(Q) '"},
      {"ALTER QLOCAL(Q) (x)", "must follow a keyword", "ALTER QLOCAL(Q) ("},
      {"ALTER QLOCAL(Q) DESCR(a))", "unbalanced ')'", "ALTER QLOCAL(Q) DESCR(a))"},
      {"ALTER QLOCAL(Q) DESCR(a) DESCR(b) TRIGGER", "DESCR is given more than once",
       "ALTER QLOCAL(Q) DESCR(a) DESCR(b)"},
      {"DELETE QLOCAL(Q); DELETE QLOCAL(R)", "unexpected text after ';'", "DELETE QLOCAL(Q); D"},
      {"CLEAR PROCESS(P)", "does not take 'PROCESS'", "CLEAR PROCESS(P)"},
      {"PING QLOCAL(Q)", "does not take 'QLOCAL'", "PING QLOCAL(Q)"},
      {"ALTER QMGR(QM1)", "takes no name", "ALTER QMGR(QM1)"},
      {"END NOW", "END takes nothing after it", "END NOW"},
      {"DEFINE QLOCAL(Q) WHERE(CURDEPTH GT 0)", "WHERE filters",
       "DEFINE QLOCAL(Q) WHERE(CURDEPTH GT 0)"},
      {"DIS QL(*) WHERE(CURDEPTH)", "an operator and a value", "DIS QL(*) WHERE(CURDEPTH)"},
      {"DIS QL(*) WHERE(CURDEPTH XX 1)", "operator is one of", "DIS QL(*) WHERE(CURDEPTH XX 1)"},
      {"DIS QL(*) WHERE(CURDEPTH GT)", "needs a value", "DIS QL(*) WHERE(CURDEPTH GT)"},
      {"DIS QL(*) WHERE(CURDEPTH GT 1 2)", "takes one value", "DIS QL(*) WHERE(CURDEPTH GT 1 2)"},
      {"DIS QL(*) WHERE(DESCR EQ 'x", "unclosed quote in WHERE", "DIS QL(*) WHERE(DESCR EQ 'x"},
      {std::string(kWithNul, sizeof kWithNul - 1), "NUL", "ALTER QLOCAL(Q) DESCR('a"},
  };
  // If ParseMqscCommand returns at all, ADD_FAILURE marks that row and the loop continues. Only
  // MqscError is caught, so any other exception leaves the loop and fails the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    try {
      ParseMqscCommand(c.input);
      ADD_FAILURE() << "no error";
    } catch (const MqscError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
      // substr clamps its count, so a segment equal to the whole input means at() lies at or past
      // the end. That is the case for errors seen only when the text runs out, such as "DEFINE
      // QLOCAL".
      EXPECT_EQ(c.input.substr(0, e.at()), c.segment);
    }
  }
}

// A pattern ending in '*' matches every name that starts with the stem before the '*', including
// the bare stem. So "APP.*" takes "APP." and "APP.IN" but not "APP" or "XAPP.IN", and "*" takes
// anything. Without '*' the match is exact, so "APP.IN" refuses "APP.INX".
TEST(MqscParser, GenericNamesTakeInEveryNameWithTheirStem) {
  EXPECT_TRUE(MatchesName("*", "ANY"));
  EXPECT_TRUE(MatchesName("APP.*", "APP."));
  EXPECT_TRUE(MatchesName("APP.*", "APP.IN"));
  EXPECT_FALSE(MatchesName("APP.*", "APP"));
  EXPECT_FALSE(MatchesName("APP.*", "XAPP.IN"));
  EXPECT_TRUE(MatchesName("APP.IN", "APP.IN"));
  EXPECT_FALSE(MatchesName("APP.IN", "APP.INX"));
}

// Lines are fed one at a time to a single MqscLineJoiner, as a script is read, and each statement
// AddLine hands back is kept. std::getline drops the '\n' but not a '\r', so the CRLF row passes
// its '\r' to AddLine. If Unfinished() has a value afterwards, a continued command was still
// waiting when the input ran out.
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
    // unfinished starts true, so the EXPECT_FALSE below proves that Join actually cleared it.
    bool unfinished = true;
    const auto statements = Join(c.input, &unfinished);
    EXPECT_FALSE(unfinished);
    // ASSERT on the sizes keeps the index loop from reading past either vector.
    ASSERT_EQ(statements.size(), c.expected.size());
    for (std::size_t i = 0; i < statements.size(); ++i) {
      EXPECT_EQ(statements[i].text, c.expected[i].first);
      EXPECT_EQ(statements[i].first_line, c.expected[i].second);
    }
  }
}

// The second command ends in '+' with no line after it. Only the first statement comes back, and
// unfinished, which starts false, must have been set by Join.
TEST(MqscLineJoiner, ReportsACommandLeftWaitingForItsContinuation) {
  bool unfinished = false;
  const auto statements = Join("DEFINE QLOCAL(A)\nDEFINE QLOCAL(B) +\n", &unfinished);
  EXPECT_EQ(statements.size(), 1u);
  EXPECT_TRUE(unfinished);
}

}  // namespace
}  // namespace qmlite
