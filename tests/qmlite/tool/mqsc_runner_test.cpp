// MQSC commands against a queue manager that programs use at the same time: an ALTER keeps
// what a program changed while the command ran.
#include "mqsc_runner.h"

#include <sqlite3.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/home.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

using MqscRunnerTest = QmliteTest;

// The store's write lock is held while the tool's ALTER starts, so that the tool has read
// the queue (or waits to) when the lock is given up; an MQSET then takes the lock first
// (the tool's wait polls every few milliseconds by then). The ALTER must not undo it.
TEST_F(MqscRunnerTest, AlterKeepsAnMqsetMadeWhileItRan) {
  MQHCONN h = Connect();
  MQHOBJ q = Open(h, "Q1", MQOO_SET | MQOO_INQUIRE);
  qmlite::Admin admin(home_, "QM1");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(qmlite::DatabasePath(home_, "QM1").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::ostringstream out;
  bool altered = false;
  std::thread tool([&] {
    altered = qmlite::RunMqscCommand(admin, "ALTER QLOCAL(Q1) DESCR('by the tool')", out) ==
              qmlite::MqscOutcome::kProcessed;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  MQLONG selector = MQIA_TRIGGER_CONTROL, value = MQTC_ON;
  Result set;
  MQSET(h, q, 1, &selector, 1, &value, 0, nullptr, &set.cc, &set.rc);
  tool.join();
  sqlite3_close(holder);
  ASSERT_OK(set);
  ASSERT_TRUE(altered) << out.str();
  const qmlite::QueueAttributes attrs = *admin.FindQueue("Q1");
  EXPECT_EQ(attrs.descr, "by the tool");
  EXPECT_EQ(attrs.trigger, MQTC_ON) << "the MQSET made during the ALTER was undone";
  EXPECT_EQ(InqInt(h, q, MQIA_TRIGGER_CONTROL), MQTC_ON);
  Disconnect(h);
}

}  // namespace
}  // namespace qmlite_test
