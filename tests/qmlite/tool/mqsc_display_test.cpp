// DISPLAY lines: token form, flags, empty values, CURDEPTH with ALL, selected attributes.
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
  q.trigger = true;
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
       "QUEUE(IN) TYPE(QLOCAL) BOQNAME( ) BOTHRESH(0) DESCR( ) GET(ENABLED) INITQ( ) "
       "MAXDEPTH(5000) MAXMSGL(4194304) NOTRIGGER PROCESS( ) PUT(ENABLED) TRIGDATA( ) "
       "TRIGDPTH(1) TRIGTYPE(FIRST)"},
      {"triggered, ALL", TriggeredQueue(), 12, "ALL",
       "QUEUE(IN) TYPE(QLOCAL) BOQNAME(IN.BO) BOTHRESH(3) CURDEPTH(12) DESCR(input queue) "
       "GET(ENABLED) INITQ(IN.INIT) MAXDEPTH(5000) MAXMSGL(4194304) PROCESS(IN.PROC) "
       "PUT(ENABLED) TRIGDATA(-v) TRIGDPTH(1) TRIGGER TRIGTYPE(FIRST)"},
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
  q.get_enabled = false;
  q.put_enabled = false;
  q.trigtype = MQTT_DEPTH;
  q.descr = "padded   ";
  q.trigdata = "   ";
  EXPECT_EQ(FormatQueue("Q", q, std::nullopt, Selection("GET PUT TRIGTYPE DESCR TRIGDATA")),
            "QUEUE(Q) TYPE(QLOCAL) DESCR(padded) GET(DISABLED) PUT(DISABLED) TRIGDATA( ) "
            "TRIGTYPE(DEPTH)");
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

TEST(MqscDisplay, RefusesUnknownSelectedAttributes) {
  EXPECT_THROW(FormatQueue("Q", QueueAttributes{}, std::nullopt, Selection("APPLICID")), MqscError);
  EXPECT_THROW(
      FormatProcess("P", ProcessAttributes{},
                    ParseDisplaySelection(ParseMqscCommand("DISPLAY PROCESS(P) CURDEPTH"))),
      MqscError);
  EXPECT_THROW(ParseDisplaySelection(ParseMqscCommand("DISPLAY QLOCAL(Q) DESCR(x)")), MqscError);
}

}  // namespace
}  // namespace qmlite
