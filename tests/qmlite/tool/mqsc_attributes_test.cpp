// MQSC attributes of QLOCAL, PROCESS and QMGR: values, ranges, lengths and all-or-nothing
// use; the options of DEFINE and DELETE; DISPLAY's selection.
#include "mqsc_attributes.h"

#include <gtest/gtest.h>

namespace qmlite {
namespace {

// Takes start by value and returns the changed copy, so a later ALTER can build on the result of a
// DEFINE without touching the caller's struct.
QueueAttributes ApplyQueue(const std::string& text, QueueAttributes start = {}) {
  ApplyQueueAttributes(ParseMqscCommand(text), start);
  return start;
}

TEST(MqscAttributes, SetsEveryQueueAttribute) {
  // Unquoted names such as Q.BO are kept as written here, while quoted 'Q.Proc' keeps its mixed
  // case. Word values are accepted in lowercase, so TRIGTYPE(every) maps to MQTT_EVERY. TRIGGER,
  // NOSHARE and HARDENBO are bare switches with no parentheses.
  const QueueAttributes q = ApplyQueue(
      "DEFINE QLOCAL(Q) DESCR('In queue') BOQNAME(Q.BO) BOTHRESH(3) TRIGGER TRIGTYPE(every) "
      "TRIGDPTH(7) TRIGDATA('-v x') INITQ(Q.INIT) PROCESS('Q.Proc') GET(DISABLED) "
      "PUT(DISABLED) MAXDEPTH(10) MAXMSGL(2048) TRIGMPRI(3) MSGDLVSQ(FIFO) DEFPRTY(4) "
      "DEFPSIST(YES) NOSHARE DEFSOPT(EXCL) HARDENBO");
  EXPECT_EQ(q.descr, "In queue");
  EXPECT_EQ(q.boqname, "Q.BO");
  EXPECT_EQ(q.bothresh, 3);
  EXPECT_EQ(q.trigger, MQTC_ON);
  EXPECT_EQ(q.trigtype, MQTT_EVERY);
  EXPECT_EQ(q.trigdpth, 7);
  EXPECT_EQ(q.trigdata, "-v x");
  EXPECT_EQ(q.initq, "Q.INIT");
  EXPECT_EQ(q.process, "Q.Proc");
  EXPECT_EQ(q.inhibit_get, MQQA_GET_INHIBITED);
  EXPECT_EQ(q.inhibit_put, MQQA_PUT_INHIBITED);
  EXPECT_EQ(q.maxdepth, 10);
  EXPECT_EQ(q.maxmsgl, 2048);
  EXPECT_EQ(q.trigmpri, 3);
  EXPECT_EQ(q.msgdlvsq, MQMDS_FIFO);
  EXPECT_EQ(q.defprty, 4);
  EXPECT_EQ(q.defpsist, MQPER_PERSISTENT);
  EXPECT_EQ(q.shareability, MQQA_NOT_SHAREABLE);
  EXPECT_EQ(q.defsopt, MQOO_INPUT_EXCLUSIVE);
  EXPECT_EQ(q.hardenbo, MQQA_BACKOUT_HARDENED);

  // Only the named attributes change. DESCR(' ') stores a single blank rather than trimming it to
  // an empty string.
  const QueueAttributes off =
      ApplyQueue("ALTER QLOCAL(Q) NOTRIGGER GET(ENABLED) SHARE DESCR(' ') NOHARDENBO", q);
  EXPECT_EQ(off.trigger, MQTC_OFF);
  EXPECT_EQ(off.inhibit_get, MQQA_GET_ALLOWED);
  EXPECT_EQ(off.shareability, MQQA_SHAREABLE);
  EXPECT_EQ(off.descr, " ");
  EXPECT_EQ(off.hardenbo, MQQA_BACKOUT_NOT_HARDENED);
  EXPECT_EQ(off.boqname, "Q.BO");  // untouched attributes stay
}

TEST(MqscAttributes, SetsEveryProcessAttribute) {
  ProcessAttributes p;
  ApplyProcessAttributes(
      ParseMqscCommand("DEFINE PROCESS(P) REPLACE APPLICID('/bin/app -x') USERDATA('-u http://h') "
                       "ENVRDATA('&') APPLTYPE(WINDOWSNT) DESCR('the app')"),
      p);
  EXPECT_EQ(p.applicid, "/bin/app -x");
  EXPECT_EQ(p.userdata, "-u http://h");
  EXPECT_EQ(p.envrdata, "&");
  EXPECT_EQ(p.appltype, MQAT_WINDOWS_NT);
  EXPECT_EQ(p.descr, "the app");
  // APPLTYPE takes a known word or a plain number. The numbers 65536 and 0 are stored unchanged.
  for (const auto& [text, expected] : std::vector<std::pair<std::string, std::int32_t>>{
           {"UNIX", MQAT_UNIX}, {"DEF", MQAT_DEFAULT}, {"65536", 65536}, {"0", 0}}) {
    SCOPED_TRACE(text);
    ApplyProcessAttributes(ParseMqscCommand("ALTER PROCESS(P) APPLTYPE(" + text + ")"), p);
    EXPECT_EQ(p.appltype, expected);
  }
}

TEST(MqscAttributes, ChecksLengthsAtTheirLimits) {
  // Each row pairs a keyword with its largest accepted length and the object it belongs to. The
  // loop tries exactly the limit and then one character more.
  const struct {
    const char* keyword;
    std::size_t limit;
    bool process;
  } rows[] = {
      {"DESCR", 64, false},    {"TRIGDATA", 64, false}, {"BOQNAME", 48, false},
      {"INITQ", 48, false},    {"PROCESS", 48, false},  {"DESCR", 64, true},
      {"USERDATA", 128, true}, {"ENVRDATA", 128, true}, {"APPLICID", 256, true},
  };
  for (const auto& row : rows) {
    for (std::size_t length : {row.limit, row.limit + 1}) {
      SCOPED_TRACE(std::string(row.keyword) + " " + std::to_string(length));
      const std::string text = std::string(row.process ? "ALTER PROCESS(P) " : "ALTER QLOCAL(Q) ") +
                               row.keyword + "('" + std::string(length, 'A') + "')";
      QueueAttributes q;
      ProcessAttributes p;
      auto apply = [&] {
        const MqscCommand command = ParseMqscCommand(text);
        if (row.process) {
          ApplyProcessAttributes(command, p);
        } else {
          ApplyQueueAttributes(command, q);
        }
      };
      // A value at the limit must pass. One character over must raise MqscError, and its message
      // must name the limit as "at most N".
      if (length <= row.limit) {
        EXPECT_NO_THROW(apply());
      } else {
        try {
          apply();
          // Only reached if apply() returned normally. Any exception other than MqscError escapes
          // the catch and fails the test.
          ADD_FAILURE() << "no error";
        } catch (const MqscError& e) {
          EXPECT_NE(std::string(e.what()).find("at most " + std::to_string(row.limit)),
                    std::string::npos)
              << e.what();
        }
      }
    }
  }
}

TEST(MqscAttributes, RefusesBadValuesAndLeavesTheDefinitionAsItWas) {
  // The cases cover an unknown keyword, numbers out of range or with trailing text, a missing
  // value, a value given to a switch, both words of a switch pair together, a name containing a
  // blank, and unknown words.
  const std::string cases[] = {
      "ALTER QLOCAL(Q) FROB(1)",
      "ALTER QLOCAL(Q) BOTHRESH(-1)",
      "ALTER QLOCAL(Q) BOTHRESH(1000000000)",
      "ALTER QLOCAL(Q) BOTHRESH(3x)",
      "ALTER QLOCAL(Q) BOTHRESH",
      "ALTER QLOCAL(Q) TRIGDPTH(0)",
      "ALTER QLOCAL(Q) MAXMSGL(104857601)",
      "ALTER QLOCAL(Q) TRIGTYPE(SOMETIMES)",
      "ALTER QLOCAL(Q) GET(MAYBE)",
      "ALTER QLOCAL(Q) TRIGGER(YES)",
      "ALTER QLOCAL(Q) TRIGGER NOTRIGGER",
      "ALTER QLOCAL(Q) TRIGMPRI(10)",
      "ALTER QLOCAL(Q) DEFPRTY(10)",
      "ALTER QLOCAL(Q) MSGDLVSQ(LIFO)",
      "ALTER QLOCAL(Q) DEFSOPT(SHARE)",
      "ALTER QLOCAL(Q) SHARE NOSHARE",
      "ALTER QLOCAL(Q) NOSHARE(1)",
      "ALTER QLOCAL(Q) INITQ('bad name')",
      "ALTER QLOCAL(Q) HARDENBO NOHARDENBO",
      // A valid attribute before the bad one must not be applied either.
      "ALTER QLOCAL(Q) DESCR('changed') MAXDEPTH(many)",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // Each case starts from a fresh struct with a known DESCR, so any partly applied change would
    // show.
    QueueAttributes q;
    q.descr = "original";
    EXPECT_THROW(ApplyQueueAttributes(ParseMqscCommand(text), q), MqscError);
    EXPECT_EQ(q.descr, "original");
    // 5000 is the default MAXDEPTH. The last case names MAXDEPTH and changes DESCR first, so these
    // two checks prove the whole command is refused together.
    EXPECT_EQ(q.maxdepth, 5000);
  }
  ProcessAttributes p;
  EXPECT_THROW(ApplyProcessAttributes(ParseMqscCommand("ALTER PROCESS(P) APPLTYPE(CICSX)"), p),
               MqscError);
  // TRIGGER is a queue attribute, so a process refuses it.
  EXPECT_THROW(ApplyProcessAttributes(ParseMqscCommand("ALTER PROCESS(P) TRIGGER"), p), MqscError);
  // DELETE takes no attributes, but PURGE counts as an option and not as an attribute, so it
  // passes.
  EXPECT_THROW(RequireNoAttributes(ParseMqscCommand("DELETE QLOCAL(Q) DESCR('x')")), MqscError);
  EXPECT_NO_THROW(RequireNoAttributes(ParseMqscCommand("DELETE QLOCAL(Q) PURGE")));

  // The segment runmqsc shows ends with the attribute in error.
  const std::string text = "ALTER QLOCAL(Q) DESCR('x') BOTHRESH(x) TRIGGER";
  try {
    QueueAttributes q;
    ApplyQueueAttributes(ParseMqscCommand(text), q);
    ADD_FAILURE() << "no error";
  } catch (const MqscError& e) {
    // e.at() is an offset into the command text. The segment up to it ends just after the first
    // bad attribute, BOTHRESH(x), so the valid DESCR before it is included and the TRIGGER after
    // it is not.
    EXPECT_EQ(text.substr(0, e.at()), "ALTER QLOCAL(Q) DESCR('x') BOTHRESH(x)");
  }
}

TEST(MqscAttributes, ReadsOptionsForTheirVerbsOnly) {
  // The unquoted LIKE value a.q is folded to uppercase, giving "A.Q".
  const MqscOptions define = ReadOptions(ParseMqscCommand("DEFINE QLOCAL(B) LIKE(a.q) REPLACE"));
  EXPECT_TRUE(define.replace);
  EXPECT_EQ(define.like, std::optional<std::string>("A.Q"));
  EXPECT_FALSE(ReadOptions(ParseMqscCommand("DEFINE PROCESS(P) NOREPLACE")).replace);
  EXPECT_TRUE(ReadOptions(ParseMqscCommand("DELETE QLOCAL(Q) PURGE")).purge);
  EXPECT_FALSE(ReadOptions(ParseMqscCommand("DELETE QLOCAL(Q) NOPURGE")).purge);
  // With neither PURGE nor NOPURGE, purge stays false.
  EXPECT_FALSE(ReadOptions(ParseMqscCommand("DELETE QLOCAL(Q)")).purge);
  // Refused: REPLACE on ALTER, both words of a pair, PURGE on DEFINE or on a process, LIKE on
  // ALTER, LIKE with no value or an invalid name, and REPLACE given a value.
  for (const char* bad :
       {"ALTER QLOCAL(Q) REPLACE", "DEFINE QLOCAL(Q) REPLACE NOREPLACE", "DEFINE QLOCAL(Q) PURGE",
        "DELETE PROCESS(P) PURGE", "DELETE QLOCAL(Q) PURGE NOPURGE", "ALTER QLOCAL(Q) LIKE(A)",
        "DEFINE QLOCAL(Q) LIKE", "DEFINE QLOCAL(Q) LIKE('bad name')",
        "DEFINE QLOCAL(Q) REPLACE(YES)"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ReadOptions(ParseMqscCommand(bad)), MqscError);
  }
}

TEST(MqscAttributes, QueueManagerTakesItsAttributesButNotItsFixedOnes) {
  QueueManagerAttributes qm;
  ApplyQueueManagerAttributes(
      ParseMqscCommand("ALTER QMGR DESCR('main') DEADQ(SYSTEM.DEAD.LETTER.QUEUE) TRIGINT(60000) "
                       "CCSID(819)"),
      qm);
  EXPECT_EQ(qm.descr, "main");
  EXPECT_EQ(qm.deadq, "SYSTEM.DEAD.LETTER.QUEUE");
  EXPECT_EQ(qm.trigint, 60000);
  EXPECT_EQ(qm.ccsid, 819);
  // MAXUMSGS and MAXPRTY appear in DISPLAY QMGR but cannot be altered. CCSID 0 and TRIGINT above
  // 999999999 are out of range, and BOTHRESH belongs to queues.
  for (const char* bad : {"ALTER QMGR MAXUMSGS(5)", "ALTER QMGR MAXPRTY(5)", "ALTER QMGR CCSID(0)",
                          "ALTER QMGR TRIGINT(1000000000)", "ALTER QMGR DEADQ('bad name')",
                          "ALTER QMGR BOTHRESH(1)"}) {
    SCOPED_TRACE(bad);
    // The copy holds CCSID 819 from the ALTER above, so a refused command must leave it as it was.
    QueueManagerAttributes before = qm;
    EXPECT_THROW(ApplyQueueManagerAttributes(ParseMqscCommand(bad), qm), MqscError);
    EXPECT_EQ(qm.ccsid, before.ccsid);
  }
}

}  // namespace
}  // namespace qmlite
