// The queue manager's shared file against what happens to files on a real machine: removed,
// emptied or read with another boot id while programs use it, damaged, or left from before
// a restart. It is set up anew only when no program uses the queue manager; until then new
// connections are refused, live ones fail their calls, and no message is committed twice.
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "platform/error_log.h"
#include "platform/home.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

class SharedFileTest : public QmliteTest {
 protected:
  std::string SharedFile() const { return qmlite::SharedStatePath(home_, "QM1"); }
  std::string LastLogLine() const {
    return qmlite::LastErrorLogLine(qmlite::ErrorLogDirectory(home_, "QM1"));
  }
  // What a connection of its own gets from Q1 under syncpoint and commits, as
  // "body:backout ..."; or the reason its connect failed, as "connect failed: N".
  std::string Drain() {
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQCNO cno = {MQCNO_DEFAULT};
    cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
    char name[] = "QM1";
    Result r;
    MQCONNX(name, &cno, &h, &r.cc, &r.rc);
    if (r.cc != MQCC_OK) return "connect failed: " + std::to_string(r.rc);
    MQHOBJ in = Open(h, "Q1", MQOO_INPUT_SHARED);
    std::string seen;
    for (Got got; (got = Get(h, in, MQGMO_SYNCPOINT)).result.cc == MQCC_OK;) {
      seen += got.body + ":" + std::to_string(got.md.BackoutCount) + " ";
    }
    Commit(h);
    Disconnect(h);
    return seen;
  }
};

#ifndef _WIN32

// Runs `body` in a child process of its own mount namespace in which the kernel's boot id
// reads `boot_id`, as on a machine started again; its exit status, or nullopt when this
// process may not make the namespace (not root).
std::optional<int> WithBootId(const std::string& home, const std::string& boot_id,
                              const std::function<int()>& body) {
  const std::string fake = home + "/boot_id";
  std::ofstream(fake) << boot_id << "\n";
  return InMountNamespace(
      [&] {
        return mount(fake.c_str(), "/proc/sys/kernel/random/boot_id", nullptr, MS_BIND, nullptr) ==
               0;
      },
      body);
}

constexpr char kOtherBoot[] = "0d6b1c38-8a3e-4d9c-a7c1-5a0e4d2f9b11";

// A connection holds m0 when the shared file is reset under it (POSIX lets a file in use
// be removed or cut short; Windows does not, below). A new connection is refused
// (MQRC_Q_MGR_NOT_AVAILABLE) while it lives; the live one's next call fails
// (MQRC_CONNECTION_BROKEN) when its file is gone, and goes on when its file was only read
// with another boot id. Once it has ended, the queue manager works again, and m0 was
// delivered once.
TEST_F(SharedFileTest, AFileResetUnderALiveConnectionIsSetUpAnewOnlyOnceItHasEnded) {
  struct Case {
    const char* label;
    std::function<void()> damage;
    // A connect made after the damage, and the drain once the live connection has ended.
    std::function<std::string()> connect_and_drain;
    bool live_call_fails;
    const char* left;
  };
  const auto remove = [this] { std::filesystem::remove(SharedFile()); };
  const auto empty = [this] { std::filesystem::resize_file(SharedFile(), 0); };
  const auto here = [this] { return Drain(); };
  const auto elsewhere = [this]() -> std::string {
    std::string seen;
    std::optional<int> status = WithBootId(home_, kOtherBoot, [&] {
      seen = Drain();
      std::ofstream(home_ + "/seen") << seen;
      return 0;
    });
    if (!status) return "skip";
    std::ifstream file(home_ + "/seen");
    std::getline(file, seen);
    return seen;
  };
  const std::vector<Case> cases = {
      {"removed", remove, here, true, "m0:0 m1:0 "},
      {"emptied", empty, here, true, "m0:0 m1:0 "},
      {"read with another boot id", [] {}, elsewhere, false, "m1:0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PutCommitted("Q1", {"m0", "m1"});
    MQHCONN live = Connect();
    MQHOBJ in = Open(live, "Q1", MQOO_INPUT_SHARED);
    ASSERT_EQ(Get(live, in, MQGMO_SYNCPOINT).body, "m0");
    c.damage();
    const std::string refused = c.connect_and_drain();
    if (refused == "skip") {
      Disconnect(live);
      GTEST_SKIP() << "needs a mount namespace of its own (root)";
    }
    EXPECT_EQ(refused, "connect failed: " + std::to_string(MQRC_Q_MGR_NOT_AVAILABLE))
        << "a connection set up a second shared state beside the live one";
    EXPECT_NE(LastLogLine().find("cannot be used"), std::string::npos) << LastLogLine();
    if (c.live_call_fails) {
      EXPECT_MQ(Commit(live), MQCC_FAILED, MQRC_CONNECTION_BROKEN);
      EXPECT_NE(LastLogLine().find("MQRC_CONNECTION_BROKEN"), std::string::npos) << LastLogLine();
    } else {
      ASSERT_OK(Commit(live));
    }
    Disconnect(live);
    EXPECT_EQ(c.connect_and_drain(), c.left);
  }
}

#else

// Windows cuts no mapped file short, and keeps a removed one, its deletion pending, until
// its last handle closes: a new connection then cannot open it (wine lets it open the same
// file). Either way no second shared state is set up beside the live connection: the other
// connection never gets m0 while it is held, and each message is committed once.
TEST_F(SharedFileTest, ARemovedFileIsNeverSetUpAgainBesideALiveConnection) {
  PutCommitted("Q1", {"m0", "m1"});
  MQHCONN live = Connect();
  MQHOBJ in = Open(live, "Q1", MQOO_INPUT_SHARED);
  ASSERT_EQ(Get(live, in, MQGMO_SYNCPOINT).body, "m0");
  std::filesystem::remove(SharedFile());
  const std::string other = Drain();
  EXPECT_EQ(other.find("m0"), std::string::npos) << "m0, held, was got again: " << other;
  const Result commit = Commit(live);
  if (commit.cc != MQCC_OK) EXPECT_MQ(commit, MQCC_FAILED, MQRC_CONNECTION_BROKEN);
  Disconnect(live);
  const std::string committed = (commit.cc == MQCC_OK ? "m0 " : "") + other + " " + Drain();
  for (const std::string message : {"m0", "m1"}) {
    std::size_t times = 0;
    for (std::size_t at = committed.find(message); at != std::string::npos;
         at = committed.find(message, at + 1)) {
      ++times;
    }
    EXPECT_EQ(times, 1u) << message << " in \"" << committed << "\"";
  }
}

#endif

// A connection that got m0 holds its slot when the slot is damaged (0x7fffffff over its
// counts). Nothing crashes: the file is refused, with the reason, while the connection
// lives; the connection's next call fails; once it has ended, the next user sets the file
// up anew and the store still holds both messages.
const ChildBody kHoldThenGetAgain("hold-then-get-again", [](MQHCONN h, Child& self) {
  MQHOBJ q;
  std::string body;
  if (Child::OpenQ1(h, MQOO_INPUT_SHARED, &q) != MQRC_NONE ||
      Child::GetUnderSyncpoint(h, q, &body) != MQRC_NONE) {
    return 1;
  }
  self.Say(body);
  self.Hear();
  self.Say(std::to_string(Child::GetUnderSyncpoint(h, q, nullptr)));
  self.Hear();
  MQLONG cc, rc;
  MQDISC(&h, &cc, &rc);
  return 0;
});

TEST_F(SharedFileTest, ADamagedFileIsRefusedWhileUsedAndSetUpAnewOnceNot) {
  PutCommitted("Q1", {"m0", "m1"});
  Child child(kHoldThenGetAgain);
  ASSERT_EQ(child.Hear(), "m0");
  {
    // The child's slot's first page, found by the child's lock id in it: its state, lock
    // id and counts are there. Its slot is among the first few, after the header.
    const auto locks = std::filesystem::directory_iterator(qmlite::LockDirectory(home_, "QM1"));
    const std::string lock_id = locks->path().filename().string();
    std::fstream file(SharedFile(), std::ios::in | std::ios::out | std::ios::binary);
    std::string content(4 << 20, '\0');
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    const std::size_t at = content.find(lock_id);
    ASSERT_NE(at, std::string::npos);
    file.seekp(static_cast<std::streamoff>(at / 4096 * 4096));
    const std::uint32_t word = 0x7fffffff;
    for (int i = 0; i < 1024; ++i) file.write(reinterpret_cast<const char*>(&word), sizeof word);
  }
  try {
    qmlite::Admin admin(home_, "QM1");
    ADD_FAILURE() << "a damaged file was used; depth " << admin.CurrentDepth("Q1");
  } catch (const qmlite::AdminError& e) {
    EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Drain(), "connect failed: " + std::to_string(MQRC_Q_MGR_NOT_AVAILABLE));
  EXPECT_NE(LastLogLine().find("is damaged"), std::string::npos) << LastLogLine();
  child.Tell("get");
  EXPECT_EQ(child.Hear(), std::to_string(MQRC_CONNECTION_BROKEN));
  child.Tell("end");
  EXPECT_EQ(child.Wait(), 0);

  EXPECT_EQ(qmlite::Admin(home_, "QM1").CurrentDepth("Q1"), 2);
  EXPECT_NE(LastLogLine().find("was set up anew"), std::string::npos) << LastLogLine();
  EXPECT_EQ(Drain(), "m0:0 m1:0 ");
}

#ifndef _WIN32

// A program killed holding m0, m1 and an uncommitted put, then the machine "restarted":
// the next program sets the file up anew for the new boot and backs the dead unit of work
// out as any dead one, m0's and m1's counts raised and the put gone.
TEST_F(SharedFileTest, AFileFromBeforeARestartIsSetUpAnewWithTheDeadWorkBackedOut) {
  PutCommitted("Q1", {"m0", "m1", "m2"});
  Child child(kHoldAUnitOfWork);
  ASSERT_EQ(child.Hear(), "ready");
  child.Kill();
  ASSERT_EQ(child.Wait(), Child::kKilled);
  std::string seen;
  std::optional<int> status = WithBootId(home_, kOtherBoot, [&] {
    std::ofstream(home_ + "/seen") << Drain();
    return 0;
  });
  if (!status) GTEST_SKIP() << "needs a mount namespace of its own (root)";
  ASSERT_EQ(*status, 0);
  std::ifstream file(home_ + "/seen");
  std::getline(file, seen);
  EXPECT_EQ(seen, "m0:1 m1:1 m2:0 ");
  EXPECT_EQ(Depth("Q1"), 0) << "the dead put is gone";
}

#endif

}  // namespace
}  // namespace qmlite_test
