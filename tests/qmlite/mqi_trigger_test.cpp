// Trigger messages written by the queue manager: FIRST, EVERY and DEPTH and the conditions
// that allow them, the MQTM and its descriptor, units of work, re-triggering after a
// program closes the queue (and TRIGINT), conditions that come to hold without a put, and
// an initiation queue that cannot take the message.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

using qmlite::ProcessAttributes;
using qmlite::QueueAttributes;

class TriggerTest : public QmliteTest {
 protected:
  void SetUp() override {
    QmliteTest::SetUp();
    qmlite::Admin admin(home_, "QM1");
    admin.DefineQueue("IQ", QueueAttributes(), false);
    ProcessAttributes process;
    process.applicid = "/opt/app/run -x";
    process.userdata = "-v -u http://x";
    process.envrdata = ">app.log &";
    admin.DefineProcess("P", process, false);
  }
  // The monitor's connection goes first: Windows removes no folder while a file in it is
  // open.
  void TearDown() override {
    if (monitor_ != MQHC_UNUSABLE_HCONN) Disconnect(monitor_);
    QmliteTest::TearDown();
  }

  // A FIRST-triggered application queue served by IQ, changed by `change`.
  void DefineApp(const std::string& name,
                 const std::function<void(QueueAttributes&)>& change = nullptr) {
    QueueAttributes a;
    a.trigger = MQTC_ON;
    a.trigtype = MQTT_FIRST;
    a.initq = "IQ";
    a.process = "P";
    a.trigdata = "-w 0";
    if (change) change(a);
    qmlite::Admin(home_, "QM1").DefineQueue(name, a, true);
  }

  // The trigger monitor's side: IQ open for input.
  void OpenMonitor() {
    monitor_ = Connect();
    initq_ = Open(monitor_, "IQ", MQOO_INPUT_SHARED);
  }

  Result PutWith(MQHCONN hconn, MQHOBJ hobj, MQLONG priority, MQLONG options = 0) {
    MQMD md = {MQMD_DEFAULT};
    md.Priority = priority;
    return Put(hconn, hobj, "m", options, &md);
  }

  // Puts `count` messages outside syncpoint through a connection of its own.
  void PutMessages(const std::string& queue, int count, MQLONG priority = 0) {
    MQHCONN h = Connect();
    MQHOBJ out = Open(h, queue, MQOO_OUTPUT);
    for (int i = 0; i < count; ++i) ASSERT_OK(PutWith(h, out, priority));
    Disconnect(h);
  }

  // The trigger messages on IQ, taken by the monitor; waits up to `wait_ms` for the first.
  std::vector<MQTM> TakeTriggers(MQLONG wait_ms = 0) {
    std::vector<MQTM> out;
    for (;;) {
      Got got = Get(monitor_, initq_, wait_ms > 0 ? MQGMO_WAIT : MQGMO_NO_WAIT, wait_ms);
      if (got.result.cc != MQCC_OK) {
        EXPECT_EQ(got.result.rc, MQRC_NO_MSG_AVAILABLE) << got.result;
        return out;
      }
      EXPECT_EQ(got.body.size(), sizeof(MQTM));
      MQTM tm{};
      std::memcpy(&tm, got.body.data(), std::min(got.body.size(), sizeof tm));
      out.push_back(tm);
      wait_ms = 0;
    }
  }

  QueueAttributes Queue(const std::string& name) {
    return *qmlite::Admin(home_, "QM1").FindQueue(name);
  }

  void SetQueueManager(const std::function<void(qmlite::QueueManagerAttributes&)>& change) {
    qmlite::Admin(home_, "QM1").AlterQueueManager(change);
  }

  MQHCONN monitor_ = MQHC_UNUSABLE_HCONN;
  MQHOBJ initq_ = MQHO_UNUSABLE_HOBJ;
};

std::string ReadErrorLog(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Field(const char* field, std::size_t width) { return std::string(field, width); }
std::string Padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

TEST_F(TriggerTest, EachTypeWritesAsItsCountOfMessagesSays) {
  const struct {
    const char* name;
    MQLONG trigtype;
    MQLONG trigdpth;
    MQLONG trigmpri;
    std::vector<MQLONG> priorities;  // of the messages put, in order
    std::size_t triggers;
    MQLONG trigger_after;
  } cases[] = {
      {"FIRST: only the first of three", MQTT_FIRST, 1, 0, {0, 0, 0}, 1, MQTC_ON},
      {"EVERY: each of three", MQTT_EVERY, 1, 0, {0, 0, 0}, 3, MQTC_ON},
      {"DEPTH 2: at the second, then NOTRIGGER", MQTT_DEPTH, 2, 0, {0, 0, 0}, 1, MQTC_OFF},
      {"DEPTH 3: not reached", MQTT_DEPTH, 3, 0, {0, 0}, 0, MQTC_ON},
      {"FIRST, TRIGMPRI 5: the first of priority 5 or more",
       MQTT_FIRST,
       1,
       5,
       {1, 2, 6, 7},
       1,
       MQTC_ON},
      {"EVERY, TRIGMPRI 5: those of priority 5 or more",
       MQTT_EVERY,
       1,
       5,
       {1, 5, 4, 9},
       2,
       MQTC_ON},
      {"DEPTH 2, TRIGMPRI 5: counts only those", MQTT_DEPTH, 2, 5, {6, 1, 1, 7}, 1, MQTC_OFF},
  };
  OpenMonitor();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string queue = "APP" + std::to_string(++n);
    DefineApp(queue, [&](QueueAttributes& a) {
      a.trigtype = c.trigtype;
      a.trigdpth = c.trigdpth;
      a.trigmpri = c.trigmpri;
    });
    for (MQLONG priority : c.priorities) PutMessages(queue, 1, priority);
    const std::vector<MQTM> triggers = TakeTriggers();
    EXPECT_EQ(triggers.size(), c.triggers);
    for (const MQTM& tm : triggers) EXPECT_EQ(Field(tm.QName, 48), Padded(queue, 48));
    EXPECT_EQ(Queue(queue).trigger, c.trigger_after);
  }
}

TEST_F(TriggerTest, NoTriggerMessageUnlessEveryConditionHolds) {
  const struct {
    const char* name;
    std::function<void(QueueAttributes&)> change;
    bool monitor = true;
    bool served = false;  // a program has the queue open for input
  } cases[] = {
      {"NOTRIGGER", [](QueueAttributes& a) { a.trigger = MQTC_OFF; }},
      {"TRIGTYPE(NONE)", [](QueueAttributes& a) { a.trigtype = MQTT_NONE; }},
      {"GET(DISABLED)", [](QueueAttributes& a) { a.inhibit_get = MQQA_GET_INHIBITED; }},
      {"no such process", [](QueueAttributes& a) { a.process = "NOPE"; }},
      {"no PROCESS", [](QueueAttributes& a) { a.process = ""; }},
      {"no such initiation queue", [](QueueAttributes& a) { a.initq = "NOPE"; }},
      {"below TRIGMPRI", [](QueueAttributes& a) { a.trigmpri = 1; }},
      {"no trigger monitor has the initiation queue open", nullptr, false},
      {"FIRST while a program has the queue open for input", nullptr, true, true},
      {"DEPTH while a program has the queue open for input",
       [](QueueAttributes& a) { a.trigtype = MQTT_DEPTH; }, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string queue = "APP" + std::to_string(++n);
    DefineApp(queue, c.change);
    if (c.monitor) OpenMonitor();
    MQHCONN server = Connect();
    if (c.served) Open(server, queue, MQOO_INPUT_SHARED);
    PutMessages(queue, 1);
    if (!c.monitor) OpenMonitor();  // only now: what it finds was written meanwhile
    if (c.change == nullptr && !c.monitor) {
      // Opening the initiation queue triggers the queue that holds a message.
      EXPECT_EQ(TakeTriggers().size(), 1u);
    } else {
      EXPECT_EQ(TakeTriggers().size(), 0u);
    }
    Disconnect(server);
    TakeTriggers();  // a close that leaves the message may trigger: not this table's matter
    // Emptied, so that the next case's monitor, opening IQ, has nothing left to trigger.
    qmlite::Admin(home_, "QM1").ClearQueue(queue);
    Disconnect(monitor_);
  }
}

TEST_F(TriggerTest, TheMqtmComesFromTheQueueAndProcessAtTriggerTime) {
  qmlite::Admin(home_, "QM1")
      .DefineQueue(
          "IQ",
          [] {
            QueueAttributes a;
            a.defprty = 4;
            return a;
          }(),
          true);
  DefineApp("APP");
  OpenMonitor();
  PutMessages("APP", 1);
  Got got = Get(monitor_, initq_);
  ASSERT_OK(got.result);
  EXPECT_EQ(Field(got.md.Format, 8), "MQTRIG  ");
  EXPECT_EQ(got.md.Persistence, MQPER_NOT_PERSISTENT);
  EXPECT_EQ(got.md.MsgType, MQMT_DATAGRAM);
  EXPECT_EQ(got.md.Priority, 4);  // the initiation queue's DEFPRTY
  ASSERT_EQ(got.body.size(), 684u);
  MQTM tm;
  std::memcpy(&tm, got.body.data(), sizeof tm);
  EXPECT_EQ(Field(tm.StrucId, 4), "TM  ");
  EXPECT_EQ(tm.Version, 1);
  EXPECT_EQ(Field(tm.QName, 48), Padded("APP", 48));
  EXPECT_EQ(Field(tm.ProcessName, 48), Padded("P", 48));
  EXPECT_EQ(Field(tm.TriggerData, 64), Padded("-w 0", 64));
  EXPECT_EQ(tm.ApplType, MQAT_DEFAULT);
  EXPECT_EQ(Field(tm.ApplId, 256), Padded("/opt/app/run -x", 256));
  EXPECT_EQ(Field(tm.EnvData, 128), Padded(">app.log &", 128));
  EXPECT_EQ(Field(tm.UserData, 128), Padded("-v -u http://x", 128));
}

TEST_F(TriggerTest, APutInAUnitOfWorkTriggersWhenItEnds) {
  const struct {
    const char* name;
    MQLONG trigtype;
    bool commit;
    std::size_t triggers;
  } cases[] = {
      {"FIRST, committed", MQTT_FIRST, true, 1},
      {"FIRST, backed out: delivered all the same", MQTT_FIRST, false, 1},
      {"EVERY, committed", MQTT_EVERY, true, 1},
      {"EVERY, backed out: none", MQTT_EVERY, false, 0},
      {"DEPTH 1, backed out: delivered", MQTT_DEPTH, false, 1},
  };
  OpenMonitor();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string queue = "APP" + std::to_string(++n);
    DefineApp(queue, [&](QueueAttributes& a) {
      a.trigtype = c.trigtype;
      a.trigdpth = 1;
    });
    MQHCONN h = Connect();
    MQHOBJ out = Open(h, queue, MQOO_OUTPUT);
    ASSERT_OK(PutWith(h, out, 0, MQPMO_SYNCPOINT));
    EXPECT_EQ(TakeTriggers().size(), 0u);  // counted already, but held with the unit of work
    ASSERT_OK(c.commit ? Commit(h) : Back(h));
    EXPECT_EQ(TakeTriggers().size(), c.triggers);
    Disconnect(h);
  }
}

TEST_F(TriggerTest, FirstTriggersAgainAfterTheProgramCloses) {
  SetQueueManager([](qmlite::QueueManagerAttributes& q) { q.trigint = 1500; });
  DefineApp("APP");
  OpenMonitor();
  PutMessages("APP", 1);
  ASSERT_EQ(TakeTriggers().size(), 1u);

  // The program got and backed out its message: started again once TRIGINT has passed
  // since the last trigger message, not at once, and not again and again.
  MQHCONN program = Connect();
  MQHOBJ in = Open(program, "APP", MQOO_INPUT_SHARED);
  ASSERT_OK(Get(program, in, MQGMO_SYNCPOINT).result);
  ASSERT_OK(Back(program));
  const auto closed = std::chrono::steady_clock::now();
  ASSERT_OK(Close(program, in));
  EXPECT_EQ(TakeTriggers().size(), 0u);
  EXPECT_EQ(TakeTriggers(5000).size(), 1u);
  EXPECT_GE(std::chrono::steady_clock::now() - closed, std::chrono::milliseconds(1000));
  EXPECT_EQ(TakeTriggers(500).size(), 0u);

  // A message put while the program had the queue open is one it may never have seen:
  // its close starts it again at once.
  in = Open(program, "APP", MQOO_INPUT_SHARED);
  ASSERT_OK(Get(program, in, MQGMO_NO_SYNCPOINT).result);
  PutMessages("APP", 1);
  EXPECT_EQ(TakeTriggers().size(), 0u);
  ASSERT_OK(Close(program, in));
  EXPECT_EQ(TakeTriggers().size(), 1u);

  // A program that drains the queue is not started again.
  in = Open(program, "APP", MQOO_INPUT_SHARED);
  while (Get(program, in, MQGMO_NO_SYNCPOINT).result.cc == MQCC_OK) {
  }
  ASSERT_OK(Close(program, in));
  EXPECT_EQ(TakeTriggers(300).size(), 0u);
  Disconnect(program);
}

TEST_F(TriggerTest, FirstOnAQueueThatStillHoldsMessagesWaitsForTrigInt) {
  for (const MQLONG trigint : {0, 999999999}) {
    SCOPED_TRACE(trigint);
    SetQueueManager([&](qmlite::QueueManagerAttributes& q) { q.trigint = trigint; });
    const std::string queue = "APP" + std::to_string(trigint);
    DefineApp(queue);
    OpenMonitor();
    PutMessages(queue, 3);
    EXPECT_EQ(TakeTriggers().size(), trigint == 0 ? 3u : 1u);
    qmlite::Admin(home_, "QM1").ClearQueue(queue);
    Disconnect(monitor_);
  }
}

TEST_F(TriggerTest, ConditionsThatComeToHoldWithoutAPutTrigger) {
  const struct {
    const char* name;
    std::function<void(QueueAttributes&)> before;
    std::function<void(QueueAttributes&)> after;
  } cases[] = {
      {"TRIGGER switched on", [](QueueAttributes& a) { a.trigger = MQTC_OFF; },
       [](QueueAttributes& a) { a.trigger = MQTC_ON; }},
      {"DEPTH switched on again after it fired",
       [](QueueAttributes& a) {
         a.trigtype = MQTT_DEPTH;
         a.trigger = MQTC_OFF;
       },
       [](QueueAttributes& a) { a.trigger = MQTC_ON; }},
      {"TRIGTYPE changed from NONE", [](QueueAttributes& a) { a.trigtype = MQTT_NONE; },
       [](QueueAttributes& a) { a.trigtype = MQTT_EVERY; }},
      {"GET enabled again", [](QueueAttributes& a) { a.inhibit_get = MQQA_GET_INHIBITED; },
       [](QueueAttributes& a) { a.inhibit_get = MQQA_GET_ALLOWED; }},
  };
  OpenMonitor();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string queue = "APP" + std::to_string(++n);
    DefineApp(queue, c.before);
    PutMessages(queue, 2);
    EXPECT_EQ(TakeTriggers().size(), 0u);
    AlterQueue(queue, c.after);
    EXPECT_EQ(TakeTriggers().size(), 1u);
  }

  // The initiation queue's puts allowed again: each queue it serves with messages.
  AlterQueue("IQ", [](QueueAttributes& a) { a.inhibit_put = MQQA_PUT_INHIBITED; });
  DefineApp("APP.PUT");
  PutMessages("APP.PUT", 1);
  EXPECT_EQ(TakeTriggers().size(), 0u);
  AlterQueue("IQ", [](QueueAttributes& a) { a.inhibit_put = MQQA_PUT_ALLOWED; });
  // The queues that hold messages and are still triggered: APP1, APP3, APP4 and APP.PUT
  // (APP2's DEPTH trigger has switched itself off again).
  EXPECT_EQ(TakeTriggers().size(), 4u);
}

TEST_F(TriggerTest, ATriggerMessageTheInitiationQueueCannotTakeGoesToTheDeadLetterQueue) {
  AlterQueue("IQ", [](QueueAttributes& a) { a.maxdepth = 1; });
  DefineApp("APP1");
  DefineApp("APP2");
  DefineApp("APP3");
  OpenMonitor();
  PutMessages("APP1", 1);  // fills IQ

  // No DEADQ: the trigger message is discarded, and the error log says so.
  PutMessages("APP2", 1);
  EXPECT_EQ(Depth("IQ"), 1);
  qmlite::Admin admin(home_, "QM1");
  EXPECT_NE(ReadErrorLog(admin.ErrorLog()).find("APP2"), std::string::npos);

  admin.DefineQueue("DLQ", QueueAttributes(), false);
  SetQueueManager([](qmlite::QueueManagerAttributes& q) { q.deadq = "DLQ"; });
  PutMessages("APP3", 1);
  EXPECT_EQ(Depth("IQ"), 1);
  const std::vector<qmlite::StoredMessage> dead = admin.Browse("DLQ");
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(Field(dead[0].md.Format, 8), "MQDEAD  ");
  ASSERT_EQ(dead[0].body.size(), 172u + 684u);
  const std::string& dlh = dead[0].body;
  EXPECT_EQ(dlh.substr(0, 4), "DLH ");
  MQLONG reason = 0;
  std::memcpy(&reason, dlh.data() + 8, 4);
  EXPECT_EQ(reason, MQRC_Q_FULL);
  EXPECT_EQ(dlh.substr(12, 48), Padded("IQ", 48));
  EXPECT_EQ(dlh.substr(60, 48), Padded("QM1", 48));
  EXPECT_EQ(dlh.substr(116, 8), "MQTRIG  ");
  EXPECT_EQ(dlh.substr(172 + 8, 48), Padded("APP3", 48));
}

}  // namespace
}  // namespace qmlite_test
