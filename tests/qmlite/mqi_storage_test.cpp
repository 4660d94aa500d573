// The store under trouble: a damaged file, a folder that cannot be written and a full disk
// give the reasons IBM MQ gives for them, with the cause in the error log, and a full disk
// can still be drained; the log is copied back and kept short while programs work; a backup
// taken while programs work restores to what was committed; a file of the first layout is
// brought up to date with nothing lost.
#include <sqlite3.h>

#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "child_process.h"
#include "platform/error_log.h"
#include "platform/home.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

using StorageTest = QmliteTest;

TEST_F(StorageTest, AFailingStoreGivesIbmsReasonAndLogsItsCause) {
  struct Case {
    const char* qm;
    std::function<void(const std::string& qm)> damage;
    MQLONG rc;
    const char* logged;  // part of the error log's last line
  };
  const Case cases[] = {
      {"NOTADB",  // a store that is not a database
       [this](const std::string& qm) {
         const std::string path = qmlite::DatabasePath(home_, qm);
         for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix);
         std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
       },
       MQRC_OBJECT_DAMAGED, "NOTADB.qm'"},
      {"NOLOCKS",  // a lock folder that cannot take a file
       [this](const std::string& qm) {
         const std::string locks = qmlite::LockDirectory(home_, qm);
         std::filesystem::remove_all(locks);
         std::ofstream(locks) << "not a folder";
       },
       MQRC_RESOURCE_PROBLEM, "NOLOCKS.locks' is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qm);
    qmlite::CreateQueueManager(home_, c.qm, false, std::nullopt, std::nullopt);
    c.damage(c.qm);
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQCNO cno = {MQCNO_DEFAULT};
    char name[MQ_Q_MGR_NAME_LENGTH] = {};
    std::strncpy(name, c.qm, sizeof name - 1);
    Result r;
    MQCONNX(name, &cno, &h, &r.cc, &r.rc);
    EXPECT_MQ(r, MQCC_FAILED, c.rc);
    const std::string line = qmlite::LastErrorLogLine(qmlite::ErrorLogDirectory(home_, c.qm));
    EXPECT_NE(line.find("MQCONNX failed with reason " + std::to_string(c.rc)), std::string::npos)
        << line;
    EXPECT_NE(line.find(c.logged), std::string::npos) << line;
  }
}

// POSIX only: Windows has no mount namespaces to give a test a small disk of its own.
#ifndef _WIN32

// Runs `body` in a child process of its own mount namespace with a small file system (of
// `size`, as mount's option says it) at `dir`; false when this process may not do that (not
// root), and the test is skipped.
bool InSmallFileSystem(const std::string& dir, const char* size, const std::function<int()>& body,
                       int* status) {
  const std::string options = std::string("size=") + size + ",mode=0700";
  const std::optional<int> code = InMountNamespace(
      [&] { return mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0; }, body);
  if (code) *status = *code;
  return code.has_value();
}

// Puts fill the disk until MQRC_STORAGE_MEDIUM_FULL; then a consumer still connects (the
// shared file took all its space when it was made) and drains the queue, committing every
// few gets (the store's reserve gives the deletes their room), after which puts work again.
TEST_F(StorageTest, AFullDiskRefusesPutsAndStillLetsTheQueueBeDrained) {
  const std::string small = home_ + "/small";
  std::filesystem::create_directory(small);
  int status = 0;
  const bool ran = InSmallFileSystem(
      small, "76m",
      [&] {
        setenv("QMLITE_HOME", small.c_str(), 1);
        qmlite::CreateQueueManager(small, "QM1", false, std::nullopt, std::nullopt);
        qmlite::Admin(small, "QM1").DefineQueue("Q1", qmlite::QueueAttributes{}, false);
        MQHCONN h = ChildConnect();
        if (h == MQHC_UNUSABLE_HCONN) return 10;
        MQOD od = Descriptor("Q1");
        MQHOBJ out;
        MQLONG cc, rc;
        MQOPEN(h, &od, MQOO_OUTPUT, &out, &cc, &rc);
        std::string body(64 * 1024, 'f');
        int put = 0;
        for (; put < 2000; ++put) {
          MQMD md = {MQMD_DEFAULT};
          MQPMO pmo = {MQPMO_DEFAULT};
          MQPUT(h, out, &md, &pmo, static_cast<MQLONG>(body.size()), body.data(), &cc, &rc);
          if (cc != MQCC_OK) break;
        }
        // (The error log is on the full disk too: the cause cannot be written.)
        if (rc != MQRC_STORAGE_MEDIUM_FULL) return 11;
        MQHCONN consumer = MQHC_UNUSABLE_HCONN;
        MQCNO cno = {MQCNO_DEFAULT};
        cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
        char name[] = "QM1";
        MQCONNX(name, &cno, &consumer, &cc, &rc);
        if (cc != MQCC_OK) return 12;
        MQHOBJ in;
        MQOPEN(consumer, &od, MQOO_INPUT_SHARED, &in, &cc, &rc);
        int got = 0;
        for (;;) {
          MQMD md = {MQMD_DEFAULT};
          MQGMO gmo = {MQGMO_DEFAULT};
          gmo.Options = MQGMO_SYNCPOINT;
          MQLONG length = 0;
          MQGET(consumer, in, &md, &gmo, static_cast<MQLONG>(body.size()), body.data(), &length,
                &cc, &rc);
          if (rc == MQRC_NO_MSG_AVAILABLE) break;
          if (cc != MQCC_OK) return 13;
          if (++got % 10 == 0) {
            MQCMIT(consumer, &cc, &rc);
            if (cc != MQCC_OK) return 14;
          }
        }
        MQCMIT(consumer, &cc, &rc);
        if (cc != MQCC_OK) return 14;
        if (got != put) return 15;
        MQMD md = {MQMD_DEFAULT};
        MQPMO pmo = {MQPMO_DEFAULT};
        MQPUT(h, out, &md, &pmo, static_cast<MQLONG>(body.size()), body.data(), &cc, &rc);
        return cc == MQCC_OK ? 0 : 16;
      },
      &status);
  if (!ran) GTEST_SKIP() << "needs a mount namespace of its own (root)";
  EXPECT_EQ(status, 0) << "10 connect, 11 put reason, 12 consumer's connect, 13 get, 14 commit, "
                          "15 not all got, 16 put after the drain";
}

#endif

// Commits never copy the log back themselves; a thread does it while the connection
// goes on, so the file takes in what was put although no connection has ended.
TEST_F(StorageTest, TheLogIsCopiedIntoTheFileWhileProgramsWork) {
  const std::string path = qmlite::DatabasePath(home_, "QM1");
  const auto before = std::filesystem::file_size(path);
  MQHCONN h = Connect();
  MQHOBJ q = Open(h, "Q1", MQOO_OUTPUT);
  const std::string body(8000, 'm');
  constexpr int kMessages = 1200;  // several times the log a checkpoint waits for
  for (int i = 0; i < kMessages; ++i) ASSERT_OK(Put(h, q, body));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::filesystem::file_size(path) < before + kMessages * body.size() / 2 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(std::filesystem::file_size(path), before + kMessages * body.size() / 2);
  Disconnect(h);
}

// Under a steady load the log is started again from its beginning every few thousand
// frames, though a write is always under way: it does not grow with what passes through.
TEST_F(StorageTest, TheLogStaysBoundedUnderASteadyLoad) {
  const std::string wal = qmlite::DatabasePath(home_, "QM1") + "-wal";
  MQHCONN h = Connect();
  MQHOBJ out = Open(h, "Q1", MQOO_OUTPUT);
  MQHOBJ in = Open(h, "Q1", MQOO_INPUT_AS_Q_DEF);
  const std::string body(1000, 'm');
  constexpr int kRounds = 60;
  constexpr int kBatch = 100;
  std::uintmax_t longest = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kBatch; ++i) ASSERT_OK(Put(h, out, body, MQPMO_SYNCPOINT));
    ASSERT_OK(Commit(h));
    for (int i = 0; i < kBatch; ++i) ASSERT_OK(Get(h, in, MQGMO_SYNCPOINT).result);
    ASSERT_OK(Commit(h));
    longest = std::max(longest, std::filesystem::file_size(wal));
  }
  Disconnect(h);
  // Unbounded, 6,000 messages through the queue leave a log of about 175 MB; bounded,
  // about 19 MB.
  EXPECT_LT(longest, std::uintmax_t{64} << 20) << "the log reached " << longest << " bytes";
}

// A backup taken while a unit of work is open holds what was committed: the message got
// in the open unit of work is there, the uncommitted put is not.
TEST_F(StorageTest, ABackupTakenWhileProgramsWorkRestoresWhatWasCommitted) {
  PutCommitted("Q1", {"a", "b"});
  MQHCONN h = Connect();
  MQHOBJ q = Open(h, "Q1", MQOO_INPUT_AS_Q_DEF | MQOO_OUTPUT);
  ASSERT_OK(Get(h, q, MQGMO_SYNCPOINT).result);
  ASSERT_OK(Put(h, q, "uncommitted", MQPMO_SYNCPOINT));
  const std::string copy = home_ + "/backup.qm";
  qmlite::Admin(home_, "QM1").Backup(copy);
  EXPECT_THROW(qmlite::Admin(home_, "QM1").Backup(copy), qmlite::AdminError) << "never overwritten";
  ASSERT_OK(Commit(h));
  Disconnect(h);

  // Restored as a queue manager of its own.
  std::filesystem::copy_file(copy, qmlite::DatabasePath(home_, "RESTORED"));
  qmlite::Admin restored(home_, "RESTORED");
  std::string bodies;
  for (const qmlite::StoredMessage& m : restored.Browse("Q1")) bodies += m.body + " ";
  EXPECT_EQ(bodies, "a b ");
  EXPECT_EQ(restored.CurrentDepth("Q1"), 2);
}

// A file written by the first layout: GET and PUT as "enabled" flags, a message got in
// a unit of work that is gone (state 1), one taken ahead (a reservation).
TEST_F(StorageTest, AFileOfTheFirstLayoutIsBroughtUpToDate) {
  const std::string path = qmlite::DatabasePath(home_, "OLD");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const char* schema = R"SQL(
    PRAGMA journal_mode=WAL;
    CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
    INSERT INTO meta VALUES('name', 'OLD'), ('ccsid', '1208');
    CREATE TABLE queues(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,
      descr TEXT NOT NULL DEFAULT '', boqname TEXT NOT NULL DEFAULT '',
      bothresh INTEGER NOT NULL DEFAULT 0, trigger INTEGER NOT NULL DEFAULT 0,
      trigtype INTEGER NOT NULL DEFAULT 1, trigdpth INTEGER NOT NULL DEFAULT 1,
      trigmpri INTEGER NOT NULL DEFAULT 0, trigdata TEXT NOT NULL DEFAULT '',
      initq TEXT NOT NULL DEFAULT '', process TEXT NOT NULL DEFAULT '',
      get_enabled INTEGER NOT NULL DEFAULT 1, put_enabled INTEGER NOT NULL DEFAULT 1,
      maxdepth INTEGER NOT NULL DEFAULT 5000, maxmsgl INTEGER NOT NULL DEFAULT 4194304,
      depth INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE processes(name TEXT PRIMARY KEY, descr TEXT NOT NULL DEFAULT '',
      applicid TEXT NOT NULL DEFAULT '', userdata TEXT NOT NULL DEFAULT '',
      envrdata TEXT NOT NULL DEFAULT '', appltype INTEGER NOT NULL DEFAULT 6);
    CREATE TABLE messages(seq INTEGER PRIMARY KEY AUTOINCREMENT, qid INTEGER NOT NULL,
      state INTEGER NOT NULL, uow TEXT, msgid BLOB NOT NULL, correlid BLOB NOT NULL,
      backout INTEGER NOT NULL DEFAULT 0, md BLOB NOT NULL, body BLOB NOT NULL);
    CREATE INDEX messages_by_queue ON messages(qid, state, seq);
    CREATE TABLE reservations(seq INTEGER PRIMARY KEY, uow TEXT NOT NULL);
    INSERT INTO queues(id, name, bothresh, get_enabled, depth) VALUES(1, 'IN', 4, 0, 2);
  )SQL";
  ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO messages(qid, state, uow, msgid, correlid, backout,"
                               " md, body) VALUES(1, ?, ?, zeroblob(24), zeroblob(24), 0, ?, ?)",
                               -1, &insert, nullptr),
            SQLITE_OK);
  const MQMD md = {MQMD_DEFAULT};
  for (const auto& [state, body] : {std::pair<int, const char*>{1, "m0"}, {0, "m1"}, {0, "m2"}}) {
    sqlite3_bind_int(insert, 1, state);
    if (state == 1) {
      sqlite3_bind_text(insert, 2, "gone", -1, SQLITE_STATIC);
    } else {
      sqlite3_bind_null(insert, 2);
    }
    sqlite3_bind_blob(insert, 3, &md, sizeof md, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 4, body, 2, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ASSERT_EQ(
      sqlite3_exec(db, "INSERT INTO reservations VALUES(2, 'gone')", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  qmlite::Admin admin(home_, "OLD");
  const qmlite::QueueAttributes attrs = *admin.FindQueue("IN");
  EXPECT_EQ(attrs.inhibit_get, MQQA_GET_INHIBITED);
  EXPECT_EQ(attrs.inhibit_put, MQQA_PUT_ALLOWED);
  EXPECT_EQ(attrs.bothresh, 4);
  EXPECT_EQ(attrs.msgdlvsq, MQMDS_PRIORITY) << "a new attribute takes its default";
  std::string seen;
  for (const qmlite::StoredMessage& m : admin.Browse("IN")) {
    seen += m.body + ":" + std::to_string(m.md.BackoutCount) + " ";
  }
  EXPECT_EQ(seen, "m0:1 m1:0 m2:0 ") << "the dead unit of work's get is backed out";
  EXPECT_EQ(admin.CurrentDepth("IN"), 3);
}

// A file of the second layout, whose rows held the body before the columns a get reads:
// its messages keep their order, bodies and counts, a long body moves to a table of its
// own, and it goes with its message.
TEST_F(StorageTest, AFileOfTheSecondLayoutIsBroughtUpToDate) {
  const std::string path = qmlite::DatabasePath(home_, "OLD");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const char* schema = R"SQL(
    PRAGMA journal_mode=WAL;
    CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
    INSERT INTO meta VALUES('name', 'OLD'), ('ccsid', '1208'), ('schema', '2');
    CREATE TABLE queues(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,
      depth INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE processes(name TEXT PRIMARY KEY);
    CREATE TABLE messages(seq INTEGER PRIMARY KEY AUTOINCREMENT, qid INTEGER NOT NULL,
      state INTEGER NOT NULL, uow TEXT, msgid BLOB NOT NULL, correlid BLOB NOT NULL,
      backout INTEGER NOT NULL DEFAULT 0, md BLOB NOT NULL, body BLOB NOT NULL,
      rank INTEGER NOT NULL DEFAULT 9, put_ms INTEGER NOT NULL DEFAULT 0);
    CREATE INDEX messages_in_order ON messages(qid, state, rank, seq);
    CREATE INDEX messages_by_uow ON messages(uow, state) WHERE uow IS NOT NULL;
    CREATE TABLE trigger_state(qid INTEGER PRIMARY KEY, last_ms INTEGER NOT NULL,
      due_ms INTEGER, arrived INTEGER NOT NULL);
    INSERT INTO queues(id, name, depth) VALUES(1, 'IN', 3);
  )SQL";
  ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO messages(seq, qid, state, msgid, correlid, backout, md,"
                               " body, rank, put_ms) VALUES(?, 1, 0, zeroblob(24), zeroblob(24),"
                               " ?, ?, ?, ?, ?)",
                               -1, &insert, nullptr),
            SQLITE_OK);
  MQMD md = {MQMD_DEFAULT};
  std::memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
  md.CodedCharSetId = 1208;
  const std::string large(200000, 'L');
  struct Row {
    int seq;
    int backout;
    std::string body;
    int rank;
  };
  const Row rows[] = {{1, 0, "small-1", 4}, {2, 2, large, 0}, {3, 0, "small-3", 4}};
  for (const Row& row : rows) {
    sqlite3_bind_int(insert, 1, row.seq);
    sqlite3_bind_int(insert, 2, row.backout);
    sqlite3_bind_blob(insert, 3, &md, sizeof md, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 4, row.body.data(), static_cast<int>(row.body.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 5, row.rank);
    sqlite3_bind_int64(insert, 6,
                       std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count());
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);

  {
    qmlite::Admin admin(home_, "OLD");
    std::string seen;
    for (const qmlite::StoredMessage& m : admin.Browse("IN")) {
      seen += (m.body == large ? std::string("large") : m.body) + ":" +
              std::to_string(m.md.BackoutCount) + " ";
    }
    EXPECT_EQ(seen, "large:2 small-1:0 small-3:0 ");
    EXPECT_EQ(admin.CurrentDepth("IN"), 3);
  }
  MQHCONN h = Connect("OLD");
  MQHOBJ q = Open(h, "IN", MQOO_INPUT_AS_Q_DEF);
  const Got got = Get(h, q, MQGMO_SYNCPOINT, 0, 300000);
  ASSERT_OK(got.result);
  EXPECT_TRUE(got.body == large) << "the long body, read from its own table";
  ASSERT_OK(Commit(h));
  Disconnect(h);

  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM bodies", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 0) << "a body kept apart goes with its message";
  sqlite3_finalize(count);
  sqlite3_close(db);
}

}  // namespace
}  // namespace qmlite_test
