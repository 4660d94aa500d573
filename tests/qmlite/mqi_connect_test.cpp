// Connecting and opening: queue-manager name resolution (unknown, the default), client
// connections refused, a stopped queue manager, credentials checked against a salted hash,
// the handle rules of MQCONN/MQDISC, and the sharing rules of MQOPEN.
#ifdef _WIN32
#include <aclapi.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cmqxc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/home.h"
#include "qmlite_fixture.h"

namespace qmlite_test {
namespace {

Result ConnectX(const char* qm, MQCNO* cno, MQHCONN* hconn) {
  char name[MQ_Q_MGR_NAME_LENGTH + 1] = {};
  std::strncpy(name, qm, MQ_Q_MGR_NAME_LENGTH);
  Result r;
  MQCONNX(name, cno, hconn, &r.cc, &r.rc);
  return r;
}

Result ConnectAs(const char* qm, const char* user, const char* password, MQHCONN* hconn) {
  MQCNO cno = {MQCNO_DEFAULT};
  MQCSP csp = {MQCSP_DEFAULT};
  cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
  if (user) {
    csp.AuthenticationType = MQCSP_AUTH_USER_ID_AND_PWD;
    csp.CSPUserIdPtr = const_cast<char*>(user);
    csp.CSPUserIdLength = static_cast<MQLONG>(std::strlen(user));
    csp.CSPPasswordPtr = const_cast<char*>(password);
    csp.CSPPasswordLength = password ? static_cast<MQLONG>(std::strlen(password)) : 0;
    cno.SecurityParmsPtr = &csp;
    cno.Version = MQCNO_VERSION_5;
  }
  return ConnectX(qm, &cno, hconn);
}

using ConnectTest = QmliteTest;

// "../QM1" fails like an unknown name, so a name with path characters never reaches QM1 through
// the folder layout.
TEST_F(ConnectTest, UnknownQueueManagerIsANameError) {
  MQHCONN h = MQHC_UNUSABLE_HCONN;
  MQCNO cno = {MQCNO_DEFAULT};
  EXPECT_MQ(ConnectX("NOPE", &cno, &h), MQCC_FAILED, MQRC_Q_MGR_NAME_ERROR);
  EXPECT_MQ(ConnectX("../QM1", &cno, &h), MQCC_FAILED, MQRC_Q_MGR_NAME_ERROR);
}

TEST_F(ConnectTest, BlankNameConnectsToTheDefaultQueueManagerOnly) {
  MQCNO cno = {MQCNO_DEFAULT};
  cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
  // Connects with `name`, opens the queue-manager object, inquires its name and returns it with
  // trailing blanks removed, or "failed: " and the reason code when the connect fails.
  auto connected_to = [&](const char* name) {
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    Result r = ConnectX(name, &cno, &h);
    if (r.cc != MQCC_OK) return std::string("failed: ") + MQRC_STR(r.rc);
    MQOD od = {MQOD_DEFAULT};
    od.ObjectType = MQOT_Q_MGR;
    MQHOBJ q;
    MQOPEN(h, &od, MQOO_INQUIRE, &q, &r.cc, &r.rc);
    MQLONG selector = MQCA_Q_MGR_NAME;
    // MQINQ fills all 48 characters with blanks and no terminator, so the string below is built
    // with an explicit length.
    char qm_name[MQ_Q_MGR_NAME_LENGTH];
    MQINQ(h, q, 1, &selector, 0, nullptr, sizeof qm_name, qm_name, &r.cc, &r.rc);
    MQDISC(&h, &r.cc, &r.rc);
    std::string text(qm_name, sizeof qm_name);
    // For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, giving an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(connected_to(""), "failed: MQRC_Q_MGR_NAME_ERROR") << "QM1 is not the default";
  EXPECT_EQ(connected_to("      "), "failed: MQRC_Q_MGR_NAME_ERROR") << "all blanks";
  // The `true` argument makes QM3 the default: after it, the blank names below connect to QM3.
  qmlite::CreateQueueManager(home_, "QM3", true, std::nullopt, std::nullopt);
  EXPECT_EQ(connected_to(""), "QM3");
  EXPECT_EQ(connected_to("   "), "QM3");
  EXPECT_EQ(connected_to("QM1   "), "QM1") << "trailing blanks end the name";
  qmlite::DeleteQueueManager(home_, "QM3");
  EXPECT_EQ(connected_to(""), "failed: MQRC_Q_MGR_NAME_ERROR") << "the default is gone";
}

// `qmlite stop` ends the queue manager as endmqm -c does: calls that say
// FAIL_IF_QUIESCING fail, others carry on, a waiting get ends within a second, and new
// connections are refused until `qmlite start`.
// Every way of asking for a client connection is refused as IBM MQ refuses one where
// its client is not installed; asking for a local connection outright is granted.
TEST_F(ConnectTest, ClientConnectionsAreRefusedAsWhereTheClientIsMissing) {
  MQCD channel = {MQCD_CLIENT_CONN_DEFAULT};
  // Exactly 15 bytes are copied with no terminator, so the rest of each field keeps the blank
  // padding of the default MQCD.
  std::memcpy(channel.ChannelName, "DEV.APP.SVRCONN", 15);
  std::memcpy(channel.ConnectionName, "127.0.0.1(1414)", 15);
  char ccdt[] = "file:///var/mqm/AMQCLCHL.TAB";
  struct Case {
    const char* what;
    std::function<void(MQCNO&)> setup;
    // `value` and `variable` are null in the cases that ask for the client only through the MQCNO.
    const char* variable;  // set for the case, with `value`
    const char* value;
    MQLONG cc;
    MQLONG rc;
  };
  const std::vector<Case> cases = {
      {"MQCNO_CLIENT_BINDING", [](MQCNO& c) { c.Options |= MQCNO_CLIENT_BINDING; }, nullptr,
       nullptr, MQCC_FAILED, MQRC_CONNECTION_NOT_AVAILABLE},
      {"an MQCD",
       [&](MQCNO& c) {
         c.Version = MQCNO_VERSION_2;
         c.ClientConnPtr = &channel;
       },
       nullptr, nullptr, MQCC_FAILED, MQRC_CONNECTION_NOT_AVAILABLE},
      {"an MQCD by pointer and offset",
       [&](MQCNO& c) {
         c.Version = MQCNO_VERSION_2;
         c.ClientConnPtr = &channel;
         // An MQCD given both by pointer and by offset is rejected with MQRC_CLIENT_CONN_ERROR,
         // not the usual refusal.
         c.ClientConnOffset = 8;
       },
       nullptr, nullptr, MQCC_FAILED, MQRC_CLIENT_CONN_ERROR},
      {"a CCDT URL",
       [&](MQCNO& c) {
         c.Version = MQCNO_VERSION_6;
         c.CCDTUrlPtr = ccdt;
         c.CCDTUrlLength = static_cast<MQLONG>(std::strlen(ccdt));
       },
       nullptr, nullptr, MQCC_FAILED, MQRC_CONNECTION_NOT_AVAILABLE},
      {"MQSERVER", [](MQCNO&) {}, "MQSERVER", "DEV.APP.SVRCONN/TCP/127.0.0.1(1414)", MQCC_FAILED,
       MQRC_CONNECTION_NOT_AVAILABLE},
      {"MQCCDTURL", [](MQCNO&) {}, "MQCCDTURL", ccdt, MQCC_FAILED, MQRC_CONNECTION_NOT_AVAILABLE},
      {"MQ_CONNECT_TYPE=CLIENT", [](MQCNO&) {}, "MQ_CONNECT_TYPE", "client", MQCC_FAILED,
       MQRC_CONNECTION_NOT_AVAILABLE},
      {"client and local binding at once",
       [](MQCNO& c) { c.Options |= MQCNO_CLIENT_BINDING | MQCNO_LOCAL_BINDING; }, nullptr, nullptr,
       MQCC_FAILED, MQRC_OPTIONS_ERROR},
      {"MQCNO_LOCAL_BINDING over MQSERVER", [](MQCNO& c) { c.Options |= MQCNO_LOCAL_BINDING; },
       "MQSERVER", "DEV.APP.SVRCONN/TCP/127.0.0.1(1414)", MQCC_OK, MQRC_NONE},
      {"MQ_CONNECT_TYPE=LOCAL", [](MQCNO&) {}, "MQ_CONNECT_TYPE", "LOCAL", MQCC_OK, MQRC_NONE},
  };
  // Each case starts from a fresh MQCNO, and its variable is set only around the one connect, so
  // no case's environment reaches the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MQCNO cno = {MQCNO_DEFAULT};
    cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
    c.setup(cno);
    // The variable is unset even when the expectation fails, because EXPECT_MQ does not return
    // early.
    if (c.variable) SetEnv(c.variable, c.value);
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    EXPECT_MQ(ConnectX("QM1", &cno, &hconn), c.cc, c.rc);
    if (c.variable) UnsetEnv(c.variable);
    // Only the two granted cases hold a connection to release.
    if (c.cc == MQCC_OK) ASSERT_OK(Disconnect(hconn));
  }
  // MQCONN has no options: the environment alone asks for the client.
  SetEnv("MQSERVER", "DEV.APP.SVRCONN/TCP/127.0.0.1(1414)");
  // The rest of the 48-byte name field is zero-filled by the initializer.
  char name[MQ_Q_MGR_NAME_LENGTH] = "QM1";
  MQHCONN hconn = MQHC_UNUSABLE_HCONN;
  Result r;
  MQCONN(name, &hconn, &r.cc, &r.rc);
  UnsetEnv("MQSERVER");
  EXPECT_MQ(r, MQCC_FAILED, MQRC_CONNECTION_NOT_AVAILABLE);
}

TEST_F(ConnectTest, AStoppedQueueManagerFailsQuiescingCallsAndRefusesConnections) {
  MQHCONN h = Connect();
  // Q1 now holds m1 and m2, and m1 is taken under syncpoint, so a unit of work is open when the
  // stop comes.
  MQHOBJ q = Open(h, "Q1", MQOO_INPUT_AS_Q_DEF | MQOO_OUTPUT);
  ASSERT_OK(Put(h, q, "m1"));
  ASSERT_OK(Put(h, q, "m2"));
  ASSERT_OK(Get(h, q, MQGMO_SYNCPOINT).result);
  // The stop comes 300 ms after the start, while the get below is already waiting on the empty Q2.
  std::thread stop([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    qmlite::Admin(home_, "QM1").Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  MQHOBJ empty = Open(h, "Q2", MQOO_INPUT_AS_Q_DEF);
  EXPECT_MQ(Get(h, empty, MQGMO_WAIT | MQGMO_FAIL_IF_QUIESCING, 30000).result, MQCC_FAILED,
            MQRC_Q_MGR_QUIESCING);
  const auto waited = std::chrono::steady_clock::now() - start;
  stop.join();
  // 1300 ms is the 300 ms delay before the stop plus the one second the wait may take to end, far
  // below the 30000 ms the get asked for.
  EXPECT_LT(waited, std::chrono::milliseconds(300 + 1000)) << "the wait ends within a second";
  Result r;
  Open(h, "Q1", MQOO_OUTPUT | MQOO_FAIL_IF_QUIESCING, &r);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_Q_MGR_QUIESCING);
  EXPECT_MQ(Put(h, q, "x", MQPMO_FAIL_IF_QUIESCING), MQCC_FAILED, MQRC_Q_MGR_QUIESCING);
  EXPECT_MQ(Get(h, q, MQGMO_SYNCPOINT | MQGMO_FAIL_IF_QUIESCING).result, MQCC_FAILED,
            MQRC_Q_MGR_QUIESCING);
  // Without the option a program can still finish its unit of work.
  ASSERT_OK(Get(h, q, MQGMO_SYNCPOINT).result);
  ASSERT_OK(Commit(h));

  MQHCONN other = MQHC_UNUSABLE_HCONN;
  MQCNO cno = {MQCNO_DEFAULT};
  cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
  // Ending, while a program is still connected.
  EXPECT_MQ(ConnectX("QM1", &cno, &other), MQCC_FAILED, MQRC_Q_MGR_QUIESCING);
  ASSERT_OK(Disconnect(h));
  EXPECT_MQ(ConnectX("QM1", &cno, &other), MQCC_FAILED, MQRC_Q_MGR_NOT_AVAILABLE);
  // QM1 is the only queue manager in this home, so it is the first entry listed.
  EXPECT_TRUE(qmlite::ListQueueManagers(home_)[0].stopped);
  qmlite::Admin(home_, "QM1").Start();
  ASSERT_OK(ConnectX("QM1", &cno, &other));
  EXPECT_EQ(Depth("Q1"), 0);
  Disconnect(other);
}

TEST_F(ConnectTest, CredentialsAreCheckedAgainstASaltedHash) {
  // SECURE is not the default, and it is created with the user "app" and that password.
  qmlite::CreateQueueManager(home_, "SECURE", false, std::string("app"), std::string("s3cret-pw"));
  struct Case {
    const char* what;
    const char* user;
    const char* password;
    MQLONG rc;
  } cases[] = {
      {"right credentials", "app", "s3cret-pw", MQRC_NONE},
      {"wrong password", "app", "s3cret-px", MQRC_NOT_AUTHORIZED},
      {"empty password", "app", "", MQRC_NOT_AUTHORIZED},
      {"wrong user", "other", "s3cret-pw", MQRC_NOT_AUTHORIZED},
      {"no credentials", nullptr, nullptr, MQRC_NOT_AUTHORIZED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    Result r = ConnectAs("SECURE", c.user, c.password, &h);
    // Only the reason code is compared: each case that passes has MQRC_NONE, and each that fails
    // has MQRC_NOT_AUTHORIZED.
    EXPECT_EQ(r.rc, c.rc) << r;
    if (r.cc == MQCC_OK) MQDISC(&h, &r.cc, &r.rc);
  }
  MQHCONN h;
  Result r;
  char name[] = "SECURE";
  MQCONN(name, &h, &r.cc, &r.rc);
  EXPECT_EQ(r.rc, MQRC_NOT_AUTHORIZED) << "MQCONN has no way to present credentials";
  // A CSP attached to a version-4 MQCNO is ignored, as IBM MQ does.
  MQCNO cno = {MQCNO_DEFAULT};
  MQCSP csp = {MQCSP_DEFAULT};
  cno.SecurityParmsPtr = &csp;
  cno.Version = MQCNO_VERSION_4;
  EXPECT_EQ(ConnectX("SECURE", &cno, &h).rc, MQRC_NOT_AUTHORIZED);
  // Nothing in the queue manager's files holds the password.
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream file(qmlite::DatabasePath(home_, "SECURE") + suffix, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.find("s3cret-pw"), std::string::npos) << suffix;
  }
}

TEST_F(ConnectTest, SecondConnectOnAThreadReturnsTheSameHandleWithAWarning) {
  char name[] = "QM1";
  MQHCONN first = MQHC_UNUSABLE_HCONN, second = MQHC_UNUSABLE_HCONN;
  Result r;
  MQCONN(name, &first, &r.cc, &r.rc);
  ASSERT_EQ(r.cc, MQCC_OK);
  // A second MQCONN on the same thread is granted with a warning and gives back the handle already
  // held.
  MQCONN(name, &second, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_WARNING, MQRC_ALREADY_CONNECTED);
  EXPECT_EQ(first, second);
  MQDISC(&first, &r.cc, &r.rc);
  EXPECT_EQ(r.cc, MQCC_OK);
  // MQDISC sets the caller's handle to MQHC_UNUSABLE_HCONN.
  EXPECT_EQ(first, MQHC_UNUSABLE_HCONN);
  // `second` still holds the old value, and the connection behind it has ended, so MQDISC fails
  // with MQRC_HCONN_ERROR.
  MQDISC(&second, &r.cc, &r.rc);
  EXPECT_MQ(r, MQCC_FAILED, MQRC_HCONN_ERROR);
}

#ifdef _WIN32

// wine keeps no ACL of its own: it shows one made from the file's Unix mode, which grants
// SYSTEM what the owner has and is never protected.
bool UnderWine() {
  // Only Wine's ntdll exports wine_get_version, so a non-null address means the test runs under
  // Wine.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Whether the ACL of `path` is protected (nothing inherited) and grants the current user
// full control and no one else anything. "" when it is, else what is wrong.
std::string AccessProblem(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring wide(path.begin(), path.end());
  if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "cannot read the ACL";
  }
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  // The buffer is aligned for TOKEN_USER and holds the structure together with the SID it points
  // to.
  alignas(TOKEN_USER) char user_buffer[256];
  DWORD size = sizeof user_buffer;
  GetTokenInformation(token, TokenUser, user_buffer, size, &size);
  CloseHandle(token);
  const PSID user = reinterpret_cast<TOKEN_USER*>(user_buffer)->User.Sid;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  std::string problem;
  bool user_has_all = false;
  // Under Wine the protection bit is not checked, because the ACL Wine shows is never protected.
  if (!UnderWine() && !(control & SE_DACL_PROTECTED)) problem = "the ACL is not protected";
  // The loop stops at the first problem found; a null DACL has no entries to look at.
  for (DWORD i = 0; dacl && problem.empty() && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    GetAce(dacl, i, &ace);
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // Entries other than access-allowed grant nothing, so they are skipped.
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    PSID sid = &allowed->SidStart;
    if (EqualSid(sid, user)) {
      // If the user has several allowed entries, the last one decides whether the user has every
      // right in FILE_ALL_ACCESS.
      user_has_all = (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
    } else if (!(UnderWine() && IsWellKnownSid(sid, WinLocalSystemSid))) {
      problem = "someone other than the user is granted access";
    }
  }
  if (problem.empty() && !user_has_all) problem = "the user is not granted full control";
  LocalFree(descriptor);
  return problem;
}

TEST_F(ConnectTest, HomeAndQueueManagerFilesArePrivate) {
  // The lock folder and the shared file exist only once a connection has been made.
  MQHCONN h = Connect();  // so that the lock folder and the shared file exist
  for (const std::string& path :
       {qmlite::DatabasePath(home_, "QM1"), qmlite::LockDirectory(home_, "QM1"),
        qmlite::SharedStatePath(home_, "QM1")}) {
    EXPECT_EQ(AccessProblem(path), "") << path;
  }
  std::string fresh = home_ + "/nested-home";
  // ResolveHome creates the missing folder, as the check on its ACL or mode below relies on.
  EXPECT_EQ(qmlite::ResolveHome(fresh), fresh);
  EXPECT_EQ(AccessProblem(fresh), "");
  Disconnect(h);
}

#else

TEST_F(ConnectTest, HomeAndQueueManagerFilesArePrivate) {
  struct stat st {};
  ASSERT_EQ(stat(qmlite::DatabasePath(home_, "QM1").c_str(), &st), 0);
  // Only the owner may read and write the database; the group and others get nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string fresh = home_ + "/nested-home";
  EXPECT_EQ(qmlite::ResolveHome(fresh), fresh);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  // The new home folder gets owner-only read, write and search rights.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A home or queue-manager folder that another user owns or may write into is refused with
// the reason, and a link planted in the home is not followed: what it points to stays as
// it was.
TEST_F(ConnectTest, UnsafeFoldersAndPlantedLinksAreRefused) {
  const std::string outside = MakeTemporaryFolder();
  const std::string victim = outside + "/victim";
  // The victim file lies outside every home, so a link that is followed would change or replace
  // its contents.
  std::ofstream(victim) << "victim";
  const auto victim_intact = [&] {
    std::ifstream file(victim, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()) ==
           "victim";
  };
  // True only when `use` throws AdminError and its message contains `why`; returning normally
  // counts as not refused, and other exception types propagate.
  const auto refused = [](const std::function<void()>& use, const std::string& why) {
    try {
      use();
    } catch (const qmlite::AdminError& e) {
      return std::string(e.what()).find(why) != std::string::npos;
    }
    return false;
  };
  struct Case {
    const char* label;
    std::function<void(const std::string& home)> damage;
    const char* why;  // in the tool's refusal
    MQLONG rc;        // of MQCONN
  };
  // Home faults make MQCONNX report MQRC_Q_MGR_NOT_AVAILABLE, and faults in the queue manager's
  // own files give MQRC_RESOURCE_PROBLEM.
  const Case cases[] = {
      {"home writable by others", [](const std::string& home) { chmod(home.c_str(), 0777); },
       "writable by others", MQRC_Q_MGR_NOT_AVAILABLE},
      {"home writable by its group", [](const std::string& home) { chmod(home.c_str(), 0770); },
       "writable by others", MQRC_Q_MGR_NOT_AVAILABLE},
      {"home of another user",
       [](const std::string& home) { EXPECT_EQ(chown(home.c_str(), 65534, 65534), 0); },
       "owned by another user", MQRC_Q_MGR_NOT_AVAILABLE},
      {"lock folder writable by others",
       [](const std::string& home) { chmod(qmlite::LockDirectory(home, "QM1").c_str(), 0733); },
       "writable by others", MQRC_RESOURCE_PROBLEM},
      {"lock folder a link",
       [&](const std::string& home) {
         const std::string locks = qmlite::LockDirectory(home, "QM1");
         std::filesystem::remove_all(locks);
         std::filesystem::create_directory_symlink(outside, locks);
       },
       "is a link", MQRC_RESOURCE_PROBLEM},
      {"shared file a link",
       [&](const std::string& home) {
         const std::string shared = qmlite::SharedStatePath(home, "QM1");
         std::filesystem::remove(shared);
         std::filesystem::create_symlink(victim, shared);
       },
       "QM1.shared", MQRC_RESOURCE_PROBLEM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Only root may chown a folder to another user, so that case is skipped for other users.
    if (geteuid() != 0 && std::string(c.label) == "home of another user") continue;  // root only
    const std::string home = MakeTemporaryFolder();
    // Each case damages a new home of its own, so no case's damage reaches the next case or the
    // fixture's home.
    qmlite::CreateQueueManager(home, "QM1", false, std::nullopt, std::nullopt);
    qmlite::Admin(home, "QM1").DefineQueue("Q1", qmlite::QueueAttributes(), false);
    c.damage(home);
    // MQCONNX finds the queue manager through QMLITE_HOME, which points at this case's home until
    // it is restored after the loop.
    SetEnv("QMLITE_HOME", home);
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQCNO cno = {MQCNO_DEFAULT};
    cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
    EXPECT_MQ(ConnectX("QM1", &cno, &h), MQCC_FAILED, c.rc);
    // Releases a handle in case the connect was granted anyway, so a failing case leaves no
    // connection open.
    if (h != MQHC_UNUSABLE_HCONN) Disconnect(h);
    // Building the Admin object alone is enough to be refused.
    EXPECT_TRUE(refused([&] { qmlite::Admin(home, "QM1"); }, c.why)) << "the tool's commands";
    EXPECT_TRUE(victim_intact());
    std::filesystem::remove_all(home);
  }
  SetEnv("QMLITE_HOME", home_);

  // A link where `create --default` writes the name of the default queue manager.
  std::filesystem::create_symlink(victim, qmlite::DefaultFilePath(home_) + ".tmp");
  qmlite::CreateQueueManager(home_, "QM2", true, std::nullopt, std::nullopt);
  EXPECT_EQ(qmlite::RecordedDefault(home_), std::optional<std::string>("QM2"));
  EXPECT_TRUE(victim_intact());
  std::filesystem::remove_all(outside);
}

#endif

// Escaping turns '%', '/', a space and every non-ASCII byte, plus a leading dot, into %XX with
// upper-case hex; letters, digits, '_' and later dots stay as they are, e.g. "../etc/passwd"
// becomes "%2E.%2Fetc%2Fpasswd".
TEST(HomeNames, EscapingKeepsEveryNameInsideTheHome) {
  struct Case {
    std::string name;
    std::string file;
  } cases[] = {
      {"QM1", "QM1"},
      {"A.B_c9", "A.B_c9"},
      {"..", "%2E."},
      {".hidden", "%2Ehidden"},
      {"../etc/passwd", "%2E.%2Fetc%2Fpasswd"},
      {"100%", "100%25"},
      {"a b", "a%20b"},
      {"\xC3\xA9", "%C3%A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qmlite::EscapeName(c.name), c.file);
    EXPECT_EQ(qmlite::UnescapeName(c.file), c.name);
    // The escaped name plus ".qm" makes the file name, so no name can climb out of the home.
    EXPECT_EQ(qmlite::DatabasePath("/h", c.name), "/h/" + c.file + ".qm");
  }
  // Each of these is refused because only one spelling per name is accepted: lower-case hex, bad
  // or short escapes, a bare '/' or leading dot, the empty string, and "%41" for an 'A' that needs
  // no escape.
  for (const char* bad : {"%2e.", "%ZZ", "%2", "a/b", ".x", "", "%41"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(qmlite::UnescapeName(bad).has_value()) << "not a canonical escaping";
  }
}

TEST_F(ConnectTest, QueueManagersWithAwkwardNamesStayInTheHome) {
  for (const char* name : {"..", "../x", "50%", "a/b"}) {
    SCOPED_TRACE(name);
    // These names would be paths if used unescaped; each one gets its own file inside the home.
    qmlite::CreateQueueManager(home_, name, false, std::nullopt, std::nullopt);
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQCNO cno = {MQCNO_DEFAULT};
    cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
    EXPECT_EQ(ConnectX(name, &cno, &h).cc, MQCC_OK);
    Result r;
    MQDISC(&h, &r.cc, &r.rc);
  }
  std::vector<std::string> names;
  for (const auto& info : qmlite::ListQueueManagers(home_)) names.push_back(info.name);
  // The list comes back sorted by byte value: '.' before '5' before 'Q' before 'a', so QM1 from
  // the fixture lands between the new names.
  std::vector<std::string> want = {"..", "../x", "50%", "QM1", "a/b"};
  EXPECT_EQ(names, want);
  // "../x" did not become a file in the home's parent folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home_).parent_path() / "x.qm"));
}

// Sharing as IBM MQ resolves it: MQOO_INPUT_AS_Q_DEF follows DEFSOPT, NOSHARE makes every
// input open exclusive, and an exclusive input excludes every other input handle (of the
// same connection too); opens without input never conflict.
TEST_F(ConnectTest, InputOpensFollowTheSharingRules) {
  struct Case {
    const char* what;
    MQLONG share;
    MQLONG defsopt;
    MQLONG first;
    MQLONG second;
    MQLONG second_rc;
  };
  const Case cases[] = {
      {"shared twice", MQQA_SHAREABLE, MQOO_INPUT_SHARED, MQOO_INPUT_AS_Q_DEF, MQOO_INPUT_AS_Q_DEF,
       MQRC_NONE},
      {"exclusive after shared", MQQA_SHAREABLE, MQOO_INPUT_SHARED, MQOO_INPUT_SHARED,
       MQOO_INPUT_EXCLUSIVE, MQRC_OBJECT_IN_USE},
      {"shared after exclusive", MQQA_SHAREABLE, MQOO_INPUT_SHARED, MQOO_INPUT_EXCLUSIVE,
       MQOO_INPUT_SHARED, MQRC_OBJECT_IN_USE},
      {"DEFSOPT(EXCL)", MQQA_SHAREABLE, MQOO_INPUT_EXCLUSIVE, MQOO_INPUT_AS_Q_DEF,
       MQOO_INPUT_AS_Q_DEF, MQRC_OBJECT_IN_USE},
      {"DEFSOPT(EXCL), asked shared", MQQA_SHAREABLE, MQOO_INPUT_EXCLUSIVE, MQOO_INPUT_SHARED,
       MQOO_INPUT_SHARED, MQRC_NONE},
      {"NOSHARE", MQQA_NOT_SHAREABLE, MQOO_INPUT_SHARED, MQOO_INPUT_SHARED, MQOO_INPUT_SHARED,
       MQRC_OBJECT_IN_USE},
      {"exclusive, then output", MQQA_SHAREABLE, MQOO_INPUT_SHARED, MQOO_INPUT_EXCLUSIVE,
       MQOO_OUTPUT | MQOO_BROWSE | MQOO_INQUIRE, MQRC_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first sets Q1's SHARE and DEFSOPT, so the previous case's settings do not carry
    // over.
    AlterQueue("Q1", [&](qmlite::QueueAttributes& a) {
      a.shareability = c.share;
      a.defsopt = c.defsopt;
    });
    for (bool same_connection : {false, true}) {
      SCOPED_TRACE(same_connection ? "same connection" : "two connections");
      MQHCONN a = Connect();
      // When same_connection is true, both opens use one connection, showing that an exclusive
      // input also shuts out the connection's own second handle.
      MQHCONN b = same_connection ? a : Connect();
      MQHOBJ first = Open(a, "Q1", c.first);
      Result r;
      MQHOBJ second = Open(b, "Q1", c.second, &r);
      EXPECT_MQ(r, c.second_rc == MQRC_NONE ? MQCC_OK : MQCC_FAILED, c.second_rc);
      // The second open adds to the input count only when it succeeded and asked for some kind of
      // input.
      const bool second_inputs =
          c.second_rc == MQRC_NONE &&
          (c.second & (MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE));
      // An inquire-only handle counts neither as input nor as output, so it can read the counts
      // without changing them.
      MQHOBJ watch = Open(a, "Q1", MQOO_INQUIRE);
      EXPECT_EQ(InqInt(a, watch, MQIA_OPEN_INPUT_COUNT), second_inputs ? 2 : 1);
      EXPECT_EQ(InqInt(a, watch, MQIA_OPEN_OUTPUT_COUNT), (c.second & MQOO_OUTPUT) ? 1 : 0);
      ASSERT_OK(Close(a, first));
      // Closing the first handle removes its input, leaving only the second's, if that one was an
      // input.
      EXPECT_EQ(InqInt(a, watch, MQIA_OPEN_INPUT_COUNT), second_inputs ? 1 : 0);
      if (c.second_rc != MQRC_NONE) {
        // Free once the first handle is closed.
        Open(b, "Q1", c.second, &r);
        EXPECT_MQ(r, MQCC_OK, MQRC_NONE);
      }
      (void)second;
      if (!same_connection) Disconnect(b);
      Disconnect(a);
    }
  }
}

}  // namespace
}  // namespace qmlite_test
