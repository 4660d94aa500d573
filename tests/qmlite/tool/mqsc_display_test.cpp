// DISPLAY lines: token form, switches, empty values, CURDEPTH with ALL, selected
// attributes, and the lines of QMGR and QSTATUS.
#include "mqsc_display.h"

#include <gtest/gtest.h>

namespace qmlite {
namespace {

DisplaySelection Selection(const std::string& words) {
  return ParseDisplaySelection(ParseMqscCommand("DISPLAY QLOCAL(Q) " + words));
}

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

TEST(MqscDisplay, QueueLines) {
  const struct {
    const char* label;
    QueueAttributes attrs;
    std::optional<std::int64_t> depth;
    std::string selection;
    std::string expected;
  } cases[] = {
      {"defaults", QueueAttributes{}, std::nullopt, "",
       "QUEUE(IN) TYPE(QLOCAL) BOQNAME( ) BOTHRESH(0) DEFPRTY(0) DEFPSIST(NO) DEFSOPT(SHARED) "
       "DESCR( ) GET(ENABLED) INITQ( ) MAXDEPTH(5000) MAXMSGL(4194304) MSGDLVSQ(PRIORITY) "
       "NOHARDENBO NOTRIGGER PROCESS( ) PUT(ENABLED) SHARE TRIGDATA( ) TRIGDPTH(1) TRIGMPRI(0) "
       "TRIGTYPE(FIRST)"},
      {"triggered, ALL", TriggeredQueue(), 12, "ALL",
       "QUEUE(IN) TYPE(QLOCAL) BOQNAME(IN.BO) BOTHRESH(3) CURDEPTH(12) DEFPRTY(0) DEFPSIST(NO) "
       "DEFSOPT(SHARED) DESCR(input queue) GET(ENABLED) INITQ(IN.INIT) MAXDEPTH(5000) "
       "MAXMSGL(4194304) MSGDLVSQ(PRIORITY) NOHARDENBO PROCESS(IN.PROC) PUT(ENABLED) SHARE "
       "TRIGDATA(-v) "
       "TRIGDPTH(1) TRIGGER TRIGMPRI(0) TRIGTYPE(FIRST)"},
      {"selected", TriggeredQueue(), 0, "CURDEPTH NOTRIGGER BOQNAME",
       "QUEUE(IN) TYPE(QLOCAL) BOQNAME(IN.BO) CURDEPTH(0) TRIGGER"},
      {"depth only when asked", TriggeredQueue(), 4, "PROCESS",
       "QUEUE(IN) TYPE(QLOCAL) PROCESS(IN.PROC)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FormatQueue("IN", c.attrs, c.depth, Selection(c.selection)), c.expected);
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
  EXPECT_EQ(FormatQueue("Q", q, std::nullopt,
                        Selection("GET PUT TRIGTYPE DESCR TRIGDATA MSGDLVSQ SHARE DEFSOPT")),
            "QUEUE(Q) TYPE(QLOCAL) DEFSOPT(EXCL) DESCR(padded) GET(DISABLED) MSGDLVSQ(FIFO) "
            "NOSHARE PUT(DISABLED) TRIGDATA( ) TRIGTYPE(DEPTH)");
}

TEST(MqscDisplay, ProcessLine) {
  ProcessAttributes p;
  p.applicid = "/opt/app/run -x";
  p.appltype = MQAT_UNIX;
  p.envrdata = "&";
  EXPECT_EQ(FormatProcess("P1", p, DisplaySelection{}),
            "PROCESS(P1) APPLICID(/opt/app/run -x) APPLTYPE(UNIX) DESCR( ) ENVRDATA(&) "
            "USERDATA( )");
  p.appltype = 42;
  EXPECT_EQ(FormatProcess("P1", p,
                          ParseDisplaySelection(ParseMqscCommand("DISPLAY PROCESS(P1) APPLTYPE"))),
            "PROCESS(P1) APPLTYPE(42)");
}

TEST(MqscDisplay, QueueManagerAndQueueStatusLines) {
  QueueManagerAttributes qm;
  qm.deadq = "DLQ";
  EXPECT_EQ(FormatQueueManager("QM1", qm, DisplaySelection{}),
            "QMNAME(QM1) CCSID(1208) CMDLEVEL(940) DEADQ(DLQ) DESCR( ) MAXMSGL(104857600) "
            "MAXPRTY(9) MAXUMSGS(10000) PLATFORM(UNIX) SYNCPT TRIGINT(999999999)");
  EXPECT_EQ(FormatQueueManager(
                "QM1", qm, ParseDisplaySelection(ParseMqscCommand("DISPLAY QMGR TRIGINT DEADQ"))),
            "QMNAME(QM1) DEADQ(DLQ) TRIGINT(999999999)");
  const DisplaySelection all;
  EXPECT_EQ(FormatQueueStatus("IN", QueueStatusInfo{12, 1, 0, 0}, all),
            "QUEUE(IN) TYPE(QUEUE) CURDEPTH(12) IPPROCS(1) OPPROCS(0) UNCOM(NO)");
  EXPECT_EQ(FormatQueueStatus("IN", QueueStatusInfo{3, 0, 2, 5},
                              ParseDisplaySelection(ParseMqscCommand("DISPLAY QSTATUS(IN) UNCOM"))),
            "QUEUE(IN) TYPE(QUEUE) UNCOM(5)");
}

TEST(MqscDisplay, RefusesUnknownSelectedAttributes) {
  EXPECT_THROW(FormatQueue("Q", QueueAttributes{}, std::nullopt, Selection("APPLICID")), MqscError);
  EXPECT_THROW(
      FormatProcess("P", ProcessAttributes{},
                    ParseDisplaySelection(ParseMqscCommand("DISPLAY PROCESS(P) CURDEPTH"))),
      MqscError);
  EXPECT_THROW(ParseDisplaySelection(ParseMqscCommand("DISPLAY QLOCAL(Q) DESCR(x)")), MqscError);
  EXPECT_THROW(
      FormatQueueStatus("Q", QueueStatusInfo{},
                        ParseDisplaySelection(ParseMqscCommand("DISPLAY QSTATUS(Q) DESCR"))),
      MqscError);
}

}  // namespace
}  // namespace qmlite
