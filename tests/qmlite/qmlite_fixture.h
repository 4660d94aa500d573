// A temporary qmlite home with one queue manager, and small wrappers over the MQI calls
// so tests read as the behaviour they check. A failing test keeps its home and says where.
#pragma once

#include <cmqc.h>
#include <cmqstrc.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "admin/admin.h"

namespace qmlite_test {

// The environment of this process, and of the children it starts.
inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}
inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes the variable
#else
  unsetenv(name);
#endif
}

// A new, empty folder under the system's temporary folder.
inline std::string MakeTemporaryFolder() {
#ifdef _WIN32
  std::random_device random;
  for (;;) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qmlite_test_" + std::to_string(random()));
    if (std::filesystem::create_directory(path)) return path.u8string();
  }
#else
  char pattern[] = "/tmp/qmlite_test_XXXXXX";
  return mkdtemp(pattern) ? pattern : "";
#endif
}

struct Result {
  MQLONG cc = -1;
  MQLONG rc = -1;
};

inline std::ostream& operator<<(std::ostream& os, const Result& r) {
  return os << "cc=" << r.cc << " rc=" << r.rc << " (" << MQRC_STR(r.rc) << ")";
}

#define EXPECT_MQ(result, want_cc, want_rc)                           \
  do {                                                                \
    auto r_ = (result);                                               \
    EXPECT_EQ(r_.cc, want_cc) << r_;                                  \
    EXPECT_EQ(r_.rc, want_rc) << r_ << " want " << MQRC_STR(want_rc); \
  } while (0)
#define ASSERT_OK(result)            \
  do {                               \
    auto r_ = (result);              \
    ASSERT_EQ(r_.cc, MQCC_OK) << r_; \
  } while (0)

class QmliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeTemporaryFolder();
    ASSERT_FALSE(home_.empty());
    SetEnv("QMLITE_HOME", home_);
    UnsetEnv("QMLITE_FAIL");
    qmlite::CreateQueueManager(home_, "QM1", false, std::nullopt, std::nullopt);
    qmlite::Admin admin(home_, "QM1");
    qmlite::QueueAttributes attrs;
    admin.DefineQueue("Q1", attrs, false);
    admin.DefineQueue("Q2", attrs, false);
  }
  void TearDown() override {
    UnsetEnv("QMLITE_FAIL");
    if (HasFailure()) {
      std::cerr << "qmlite home kept at " << home_ << "\n";
    } else {
      std::filesystem::remove_all(home_);
    }
  }

  // A connection of its own (shared handle), so one thread can hold several.
  MQHCONN Connect(const std::string& qm = "QM1") {
    MQCNO cno = {MQCNO_DEFAULT};
    cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
    char name[MQ_Q_MGR_NAME_LENGTH] = {};
    std::memcpy(name, qm.data(), std::min(qm.size(), sizeof name));
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQLONG cc, rc;
    MQCONNX(name, &cno, &hconn, &cc, &rc);
    EXPECT_EQ(cc, MQCC_OK) << MQRC_STR(rc);
    return hconn;
  }

  // Public, for the bodies of child processes (child_process.h).
 public:
  static MQOD Descriptor(const std::string& queue) {
    MQOD od = {MQOD_DEFAULT};
    std::memcpy(od.ObjectName, queue.data(), std::min(queue.size(), sizeof od.ObjectName));
    return od;
  }

  // For a child process, which must not use its parent's connections: one of its own to
  // QM1 (MQHC_UNUSABLE_HCONN when that fails).
  static MQHCONN ChildConnect() {
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQLONG cc, rc;
    char name[] = "QM1";
    MQCONN(name, &hconn, &cc, &rc);
    return hconn;
  }

 protected:
  MQHOBJ Open(MQHCONN hconn, const std::string& queue, MQLONG options, Result* result = nullptr) {
    MQOD od = Descriptor(queue);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    Result r;
    MQOPEN(hconn, &od, options, &hobj, &r.cc, &r.rc);
    if (result) {
      *result = r;
    } else {
      EXPECT_EQ(r.cc, MQCC_OK) << r;
    }
    return hobj;
  }

  Result Put(MQHCONN hconn, MQHOBJ hobj, const std::string& body, MQLONG pmo_options = 0,
             MQMD* md_io = nullptr) {
    MQMD md = {MQMD_DEFAULT};
    std::memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    MQMD* pmd = md_io ? md_io : &md;
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = pmo_options;
    Result r;
    MQPUT(hconn, hobj, pmd, &pmo, static_cast<MQLONG>(body.size()), const_cast<char*>(body.data()),
          &r.cc, &r.rc);
    return r;
  }

  struct Got {
    Result result;
    std::string body;
    MQMD md;
    MQLONG data_length = -1;
  };

  Got Get(MQHCONN hconn, MQHOBJ hobj, MQLONG gmo_options = MQGMO_NO_WAIT, MQLONG wait_ms = 0,
          MQLONG buffer_size = 4096, const MQMD* md_in = nullptr) {
    Got got;
    got.md = md_in ? *md_in : MQMD{MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = gmo_options;
    gmo.WaitInterval = wait_ms;
    std::string buffer(static_cast<std::size_t>(buffer_size), '\0');
    MQGET(hconn, hobj, &got.md, &gmo, buffer_size, buffer.data(), &got.data_length, &got.result.cc,
          &got.result.rc);
    if (got.data_length >= 0) {
      buffer.resize(static_cast<std::size_t>(std::min(got.data_length, buffer_size)));
      got.body = buffer;
    }
    return got;
  }

  Result Commit(MQHCONN hconn) {
    Result r;
    MQCMIT(hconn, &r.cc, &r.rc);
    return r;
  }
  Result Back(MQHCONN hconn) {
    Result r;
    MQBACK(hconn, &r.cc, &r.rc);
    return r;
  }
  Result Close(MQHCONN hconn, MQHOBJ& hobj) {
    Result r;
    MQCLOSE(hconn, &hobj, MQCO_NONE, &r.cc, &r.rc);
    return r;
  }
  Result Disconnect(MQHCONN& hconn) {
    Result r;
    MQDISC(&hconn, &r.cc, &r.rc);
    return r;
  }

  // CURDEPTH as `qmlite depth` reports it.
  std::int64_t Depth(const std::string& queue) {
    qmlite::Admin admin(home_, "QM1");
    return admin.CurrentDepth(queue);
  }

  // Changes a queue's definition through the administration interface, as the tool does.
  void AlterQueue(const std::string& queue,
                  const std::function<void(qmlite::QueueAttributes&)>& change) {
    qmlite::Admin(home_, "QM1").AlterQueue(queue, change);
  }

  static MQLONG InqInt(MQHCONN hconn, MQHOBJ hobj, MQLONG selector) {
    MQLONG value = -99;
    Result r;
    MQINQ(hconn, hobj, 1, &selector, 1, &value, 0, nullptr, &r.cc, &r.rc);
    EXPECT_EQ(r.cc, MQCC_OK) << r;
    return value;
  }

  // Puts each body committed, in order, on `queue` through a connection of its own.
  void PutCommitted(const std::string& queue, const std::vector<std::string>& bodies) {
    MQHCONN h = Connect();
    MQHOBJ out = Open(h, queue, MQOO_OUTPUT);
    for (const std::string& body : bodies) ASSERT_OK(Put(h, out, body, MQPMO_SYNCPOINT));
    ASSERT_OK(Commit(h));
    Disconnect(h);
  }

  std::string home_;
};

}  // namespace qmlite_test
