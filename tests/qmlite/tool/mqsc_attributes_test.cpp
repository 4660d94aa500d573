// MQSC attributes of QLOCAL and PROCESS: values, ranges, lengths and all-or-nothing use.
#include "mqsc_attributes.h"

#include <gtest/gtest.h>

namespace qmlite {
namespace {

QueueAttributes ApplyQueue(const std::string& text, QueueAttributes start = {}) {
  ApplyQueueAttributes(ParseMqscCommand(text), start);
  return start;
}

TEST(MqscAttributes, SetsEveryQueueAttribute) {
  const QueueAttributes q = ApplyQueue(
      "DEFINE QLOCAL(Q) DESCR('In queue') BOQNAME(Q.BO) BOTHRESH(3) TRIGGER TRIGTYPE(every) "
      "TRIGDPTH(7) TRIGDATA('-v x') INITQ(Q.INIT) PROCESS('Q.Proc') GET(DISABLED) "
      "PUT(DISABLED) MAXDEPTH(10) MAXMSGL(2048) TRIGMPRI(0)");
  EXPECT_EQ(q.descr, "In queue");
  EXPECT_EQ(q.boqname, "Q.BO");
  EXPECT_EQ(q.bothresh, 3);
  EXPECT_TRUE(q.trigger);
  EXPECT_EQ(q.trigtype, MQTT_EVERY);
  EXPECT_EQ(q.trigdpth, 7);
  EXPECT_EQ(q.trigdata, "-v x");
  EXPECT_EQ(q.initq, "Q.INIT");
  EXPECT_EQ(q.process, "Q.Proc");
  EXPECT_FALSE(q.get_enabled);
  EXPECT_FALSE(q.put_enabled);
  EXPECT_EQ(q.maxdepth, 10);
  EXPECT_EQ(q.maxmsgl, 2048);

  const QueueAttributes off = ApplyQueue("ALTER QLOCAL(Q) NOTRIGGER GET(ENABLED) DESCR(' ')", q);
  EXPECT_FALSE(off.trigger);
  EXPECT_TRUE(off.get_enabled);
  EXPECT_EQ(off.descr, " ");
  EXPECT_EQ(off.boqname, "Q.BO");  // untouched attributes stay
}

TEST(MqscAttributes, SetsEveryProcessAttribute) {
  ProcessAttributes p;
  const MqscOptions options = ApplyProcessAttributes(
      ParseMqscCommand("DEFINE PROCESS(P) REPLACE APPLICID('/bin/app -x') USERDATA('-u http://h') "
                       "ENVRDATA('&') APPLTYPE(WINDOWSNT) DESCR('the app')"),
      p);
  EXPECT_TRUE(options.replace);
  EXPECT_EQ(p.applicid, "/bin/app -x");
  EXPECT_EQ(p.userdata, "-u http://h");
  EXPECT_EQ(p.envrdata, "&");
  EXPECT_EQ(p.appltype, MQAT_WINDOWS_NT);
  EXPECT_EQ(p.descr, "the app");
  for (const auto& [text, expected] : std::vector<std::pair<std::string, std::int32_t>>{
           {"UNIX", MQAT_UNIX}, {"DEF", MQAT_DEFAULT}, {"65536", 65536}, {"0", 0}}) {
    SCOPED_TRACE(text);
    ApplyProcessAttributes(ParseMqscCommand("ALTER PROCESS(P) APPLTYPE(" + text + ")"), p);
    EXPECT_EQ(p.appltype, expected);
  }
}

TEST(MqscAttributes, ChecksLengthsAtTheirLimits) {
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
      if (length <= row.limit) {
        EXPECT_NO_THROW(apply());
      } else {
        try {
          apply();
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
      "ALTER QLOCAL(Q) TRIGMPRI(5)",
      "ALTER QLOCAL(Q) INITQ('bad name')",
      "ALTER QLOCAL(Q) REPLACE",
      "DEFINE QLOCAL(Q) REPLACE NOREPLACE",
      // A valid attribute before the bad one must not be applied either.
      "ALTER QLOCAL(Q) DESCR('changed') MAXDEPTH(many)",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    QueueAttributes q;
    q.descr = "original";
    EXPECT_THROW(ApplyQueueAttributes(ParseMqscCommand(text), q), MqscError);
    EXPECT_EQ(q.descr, "original");
    EXPECT_EQ(q.maxdepth, 5000);
  }
  ProcessAttributes p;
  EXPECT_THROW(ApplyProcessAttributes(ParseMqscCommand("ALTER PROCESS(P) APPLTYPE(CICSX)"), p),
               MqscError);
  EXPECT_THROW(ApplyProcessAttributes(ParseMqscCommand("ALTER PROCESS(P) TRIGGER"), p), MqscError);
  EXPECT_THROW(RequireNoAttributes(ParseMqscCommand("DELETE QLOCAL(Q) PURGE")), MqscError);
}

}  // namespace
}  // namespace qmlite
