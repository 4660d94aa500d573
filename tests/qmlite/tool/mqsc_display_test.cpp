// DISPLAY: token form, switches, empty values, selected attributes, the tokens of QMGR,
// QSTATUS (queues and handles) and QMSTATUS, runmqsc's two-column layout, and WHERE's
// tests of numbers, strings and words.
#include "mqsc_display.h"

#include <gtest/gtest.h>

namespace qmlite {
namespace {

// Parses the command text first and then reads which attributes it selects.
DisplaySelection Selection(const std::string& command) {
  return ParseDisplaySelection(ParseMqscCommand(command));
}

// The selected texts, a blank between each.
std::string Shown(const DisplayObject& object, const DisplaySelection& selection) {
  std::string line;
  for (const std::string& text : SelectedTexts(object, selection)) {
    // No blank goes before the first text, so an empty selection gives an empty string.
    line += (line.empty() ? "" : " ") + text;
  }
  return line;
}

// Selects every attribute, as DISPLAY ... ALL does.
DisplaySelection All() {
  DisplaySelection all;
  all.all = true;
  return all;
}

// Trigger on and every name filled in, so selected output differs visibly from the defaults.
QueueAttributes TriggeredQueue() {
  QueueAttributes q;
  q.descr = "input queue";
  q.boqname = "IN.BO";
  q.bothresh = 3;
  q.trigger = MQTC_ON;
  q.trigtype = MQTT_FIRST;
  q.trigdata = "-v";
  q.initq = "IN.INIT";
  q.process = "IN.PROC";
  return q;
}

TEST(MqscDisplay, QueueTokens) {
  // The fields map to CURDEPTH 12, IPPROCS 1, OPPROCS 2 and UNCOM 0, as the expected texts show.
  const QueueStatusInfo status{12, 1, 2, 0};
  // QUEUE and TYPE come first and the rest follow in alphabetical order. Empty strings show as "(
  // )", and each switch shows as a single word such as NOTRIGGER or SHARE.
  const struct {
    const char* label;
    QueueAttributes attrs;
    std::string command;
    std::string expected;
  } cases[] = {
      {"defaults, ALL", QueueAttributes{}, "DISPLAY QLOCAL(IN) ALL",
       "QUEUE(IN) TYPE(QLOCAL) BOQNAME( ) BOTHRESH(0) CURDEPTH(12) DEFPRTY(0) DEFPSIST(NO) "
       "DEFSOPT(SHARED) DEFTYPE(PREDEFINED) DESCR( ) GET(ENABLED) INITQ( ) IPPROCS(1) "
       "MAXDEPTH(5000) "
       "MAXMSGL(4194304) MSGDLVSQ(PRIORITY) NOHARDENBO NOTRIGGER OPPROCS(2) PROCESS( ) "
       "PUT(ENABLED) SHARE TRIGDATA( ) TRIGDPTH(1) TRIGMPRI(0) TRIGTYPE(FIRST)"},
      {"selected, by either word of a switch", TriggeredQueue(),
       "DISPLAY QLOCAL(IN) CURDEPTH NOTRIGGER BOQNAME HARDENBO IPPROCS OPPROCS",
       "QUEUE(IN) TYPE(QLOCAL) BOQNAME(IN.BO) CURDEPTH(12) IPPROCS(1) NOHARDENBO OPPROCS(2) "
       "TRIGGER"},
      {"only the name", TriggeredQueue(), "DISPLAY QLOCAL(IN) QUEUE", "QUEUE(IN) TYPE(QLOCAL)"},
  };
  // Selecting NOTRIGGER shows TRIGGER because either word of a switch selects it and the output
  // gives the current state. The output is sorted whatever order the selection used.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Shown(QueueDisplay("IN", c.attrs, status), Selection(c.command)), c.expected);
  }
}

TEST(MqscDisplay, FlagsAndTrailingBlanks) {
  QueueAttributes q;
  q.inhibit_get = MQQA_GET_INHIBITED;
  q.inhibit_put = MQQA_PUT_INHIBITED;
  q.trigtype = MQTT_DEPTH;
  q.descr = "padded   ";
  q.trigdata = "   ";
  q.msgdlvsq = MQMDS_FIFO;
  q.shareability = MQQA_NOT_SHAREABLE;
  q.defsopt = MQOO_INPUT_EXCLUSIVE;
  q.hardenbo = MQQA_BACKOUT_HARDENED;
  // Trailing blanks are trimmed, so "padded   " shows as DESCR(padded) and an all-blank value
  // shows as "( )". The abbreviations DIS and QL are accepted.
  EXPECT_EQ(Shown(QueueDisplay("Q", q, {}),
                  Selection("DIS QL(Q) GET PUT TRIGTYPE DESCR TRIGDATA MSGDLVSQ SHARE DEFSOPT "
                            "HARDENBO")),
            "QUEUE(Q) TYPE(QLOCAL) DEFSOPT(EXCL) DESCR(padded) GET(DISABLED) HARDENBO "
            "MSGDLVSQ(FIFO) NOSHARE PUT(DISABLED) TRIGDATA( ) TRIGTYPE(DEPTH)");
}

TEST(MqscDisplay, ProcessQueueManagerAndStatusTokens) {
  ProcessAttributes p;
  p.applicid = "/opt/app/run -x";
  p.appltype = MQAT_UNIX;
  p.envrdata = "&";
  EXPECT_EQ(Shown(ProcessDisplay("P1", p), All()),
            "PROCESS(P1) APPLICID(/opt/app/run -x) APPLTYPE(UNIX) DESCR( ) ENVRDATA(&) "
            "USERDATA( )");
  // An application type with no word of its own is shown as its number.
  p.appltype = 42;
  EXPECT_EQ(Shown(ProcessDisplay("P1", p), Selection("DISPLAY PROCESS(P1) APPLTYPE")),
            "PROCESS(P1) APPLTYPE(42)");

  QueueManagerAttributes qm;
  qm.deadq = "DLQ";
  // These values come from a default QueueManagerAttributes with only DEADQ set. SYNCPT is a bare
  // word with no value.
  EXPECT_EQ(Shown(QueueManagerDisplay("QM1", qm), All()),
            "QMNAME(QM1) CCSID(1208) CMDLEVEL(940) DEADQ(DLQ) DESCR( ) MAXMSGL(104857600) "
            "MAXPRTY(9) MAXUMSGS(10000) PLATFORM(UNIX) SYNCPT TRIGINT(999999999)");
  EXPECT_EQ(Shown(QueueManagerDisplay("QM1", qm), Selection("DISPLAY QMGR TRIGINT DEADQ")),
            "QMNAME(QM1) DEADQ(DLQ) TRIGINT(999999999)");

  // Queue status uses TYPE(QUEUE). UNCOM shows NO when the count is 0 and the count itself
  // otherwise, as the next case shows with 5.
  EXPECT_EQ(Shown(QueueStatusDisplay("IN", QueueStatusInfo{12, 1, 0, 0}), All()),
            "QUEUE(IN) TYPE(QUEUE) CURDEPTH(12) IPPROCS(1) OPPROCS(0) UNCOM(NO)");
  EXPECT_EQ(Shown(QueueStatusDisplay("IN", QueueStatusInfo{3, 0, 2, 5}),
                  Selection("DISPLAY QSTATUS(IN) UNCOM")),
            "QUEUE(IN) TYPE(QUEUE) UNCOM(5)");

  HandleStatus handle;
  handle.pid = 4242;
  handle.appltag = "vantrel";
  handle.input = HandleStatus::Input::kShared;
  handle.inquire = true;
  handle.unit_of_work = true;
  // Flags show YES or NO. unit_of_work true gives UOWSTATE(ACTIVE) and false gives NONE. Input
  // kShared shows SHARED and kExclusive shows EXCL, and a cleared appltag shows "( )".
  EXPECT_EQ(Shown(HandleDisplay("IN", handle), All()),
            "QUEUE(IN) TYPE(HANDLE) APPLTAG(vantrel) APPLTYPE(USER) BROWSE(NO) INPUT(SHARED) "
            "INQUIRE(YES) OUTPUT(NO) PID(4242) SET(NO) UOWSTATE(ACTIVE)");
  handle.input = HandleStatus::Input::kExclusive;
  handle.unit_of_work = false;
  handle.appltag.clear();
  EXPECT_EQ(Shown(HandleDisplay("IN", handle), Selection("DIS QS(IN) TYPE(HANDLE) INPUT APPLTAG "
                                                         "UOWSTATE")),
            "QUEUE(IN) TYPE(HANDLE) APPLTAG( ) INPUT(EXCL) UOWSTATE(NONE)");

  // Without ALL only STATUS is shown. The bool picks RUNNING or QUIESCING, and the connection
  // count appears as CONNS only under ALL.
  EXPECT_EQ(Shown(QueueManagerStatusDisplay("QM1", false, 3), Selection("DISPLAY QMSTATUS")),
            "QMNAME(QM1) STATUS(RUNNING)");
  EXPECT_EQ(Shown(QueueManagerStatusDisplay("QM1", true, 3), Selection("DISPLAY QMSTATUS ALL")),
            "QMNAME(QM1) STATUS(QUIESCING) CONNS(3)");
}

TEST(MqscDisplay, RefusesUnknownSelectedAttributesWhereTheyEnd) {
  // APPLICID is a process attribute, so a queue refuses it. The error offset ends right after it,
  // before CURDEPTH.
  const std::string text = "DISPLAY QLOCAL(Q) DESCR APPLICID CURDEPTH";
  try {
    SelectedTexts(QueueDisplay("Q", QueueAttributes{}, {}), Selection(text));
    ADD_FAILURE() << "no error";
  } catch (const MqscError& e) {
    EXPECT_EQ(text.substr(0, e.at()), "DISPLAY QLOCAL(Q) DESCR APPLICID");
  }
  EXPECT_THROW(SelectedTexts(ProcessDisplay("P", ProcessAttributes{}),
                             Selection("DISPLAY PROCESS(P) CURDEPTH")),
               MqscError);
  // A selected attribute given a value is refused while the selection is parsed, before any object
  // is involved.
  EXPECT_THROW(Selection("DISPLAY QLOCAL(Q) DESCR(x)"), MqscError);
  // A queue status object has no DESCR.
  EXPECT_THROW(SelectedTexts(QueueStatusDisplay("Q", {}), Selection("DISPLAY QSTATUS(Q) DESCR")),
               MqscError);
}

// Two tokens a line in columns 40 wide, three blanks in; one too wide for its column has
// the line to itself.
TEST(MqscDisplay, LaysTokensOutInTwoColumns) {
  // "DESCR(" is 6 characters, plus 34 'd's and ")", which makes 41 and is too wide for a 40-column
  // cell.
  const std::string wide = "DESCR(" + std::string(34, 'd') + ")";  // 41 characters
  const std::string widest_fitting = std::string(39, 'x');
  // With no tokens there is no output at all, not even a newline.
  EXPECT_EQ(Columns({}), "");
  EXPECT_EQ(Columns({"QUEUE(APP.INPUT)", "TYPE(QLOCAL)", "CURDEPTH(12)"}),
            "   QUEUE(APP.INPUT)                        TYPE(QLOCAL)\n"
            "   CURDEPTH(12)\n");
  // The wide token takes a line to itself. A(1) is left alone on its line rather than paired with
  // it, and pairing starts again with B(2).
  EXPECT_EQ(Columns({"A(1)", wide, "B(2)", "C(3)"}),
            "   A(1)\n"
            "   " +
                wide +
                "\n"
                "   B(2)                                    C(3)\n");
  // 39 characters is the widest token that still pairs: 3 + 39 + 1 blank puts B(2) at offset 43,
  // the start of the second column.
  EXPECT_EQ(Columns({widest_fitting, "B(2)"}), "   " + widest_fitting + " B(2)\n");
  // At 40 characters no blank is left before the second column, so each token gets its own line.
  EXPECT_EQ(Columns({widest_fitting + "x", "B(2)"}), "   " + widest_fitting + "x\n   B(2)\n");
}

TEST(MqscDisplay, WhereTestsNumbersStringsAndWords) {
  QueueAttributes q = TriggeredQueue();
  // This object shows CURDEPTH 5 and OPPROCS 1.
  const DisplayObject object = QueueDisplay("IN", q, QueueStatusInfo{5, 0, 1, 0});
  // Numbers compare numerically, including negatives. String EQ is case sensitive. LK needs the
  // whole value to match, with '*' matching any tail, and NL negates LK. LT and GT order strings
  // as text. Word values compare without regard to case, so TRIGTYPE NE first is false.
  const struct {
    std::string where;
    bool matches;
  } cases[] = {
      {"CURDEPTH GT 0", true},           {"CURDEPTH GT 5", false},
      {"CURDEPTH GE 5", true},           {"CURDEPTH LT 5", false},
      {"CURDEPTH LE 5", true},           {"CURDEPTH EQ 5", true},
      {"CURDEPTH NE 5", false},          {"OPPROCS EQ 1", true},
      {"BOTHRESH GT -1", true},          {"DESCR EQ 'input queue'", true},
      {"DESCR EQ 'Input queue'", false}, {"DESCR LK 'input*'", true},
      {"DESCR LK 'inp'", false},         {"DESCR LK 'input queue'", true},
      {"DESCR NL 'out*'", true},         {"DESCR NL '*'", false},
      {"BOQNAME LK IN.*", true},         {"BOQNAME LT J", true},
      {"BOQNAME GT J", false},           {"TRIGTYPE EQ FIRST", true},
      {"TRIGTYPE NE first", false},      {"GET EQ ENABLED", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const MqscCommand command = ParseMqscCommand("DIS QL(*) WHERE(" + c.where + ")");
    // where is dereferenced without a check because every command here contains WHERE.
    EXPECT_EQ(Matches(object, *command.where), c.matches);
  }
  // Refused: an unknown attribute, a non-number or a lone '-' against a number, LK on a number, GT
  // on a word, and a filter on the switch TRIGGER or on the name QUEUE.
  for (const char* bad : {"NOPE EQ 1", "CURDEPTH EQ many", "CURDEPTH LK 1*", "TRIGTYPE GT FIRST",
                          "TRIGGER EQ YES", "QUEUE EQ IN", "CURDEPTH EQ -"}) {
    SCOPED_TRACE(bad);
    const MqscCommand command = ParseMqscCommand(std::string("DIS QL(*) WHERE(") + bad + ")");
    EXPECT_THROW(CheckFilter(object, *command.where), MqscError);
  }
}

}  // namespace
}  // namespace qmlite
