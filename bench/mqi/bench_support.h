// What the MQI benchmarks share: a throw-away qmlite home with one queue manager, a
// checked MQI call, and workers run as separate processes for a fixed time, each
// reporting how many operations it completed.
#pragma once

#include <cmqc.h>
#include <cmqstrc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/admin.h"

namespace bench {

constexpr char kQueueManager[] = "BENCH";

// Throws with the call's name and reason unless it completed.
inline void Check(const char* call, MQLONG cc, MQLONG rc) {
  if (cc == MQCC_FAILED) {
    throw std::runtime_error(std::string(call) + " failed: " + std::to_string(rc) + " " +
                             MQRC_STR(rc));
  }
}

// A queue manager in a fresh QMLITE_HOME, removed with the object.
class ScratchQueueManager {
 public:
  ScratchQueueManager() {
    char pattern[] = "/tmp/qmlite_bench_XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    home_ = pattern;
    setenv("QMLITE_HOME", home_.c_str(), 1);
    qmlite::CreateQueueManager(home_, kQueueManager, false, std::nullopt, std::nullopt);
  }
  ~ScratchQueueManager() { std::filesystem::remove_all(home_); }
  ScratchQueueManager(const ScratchQueueManager&) = delete;
  ScratchQueueManager& operator=(const ScratchQueueManager&) = delete;

  void DefineQueue(const std::string& name) {
    qmlite::Admin admin(home_, kQueueManager);
    qmlite::QueueAttributes attrs;
    attrs.maxdepth = 999999999;
    admin.DefineQueue(name, attrs, true);
  }

 private:
  std::string home_;
};

using Clock = std::chrono::steady_clock;

// Copies `name` into a NUL-filled MQI character field of `size` bytes.
inline void SetName(char* field, std::size_t size, const std::string& name) {
  std::memcpy(field, name.data(), std::min(name.size(), size));
}

// A connection and the handles opened on it, closed by the destructor.
class Connection {
 public:
  Connection() {
    char name[MQ_Q_MGR_NAME_LENGTH] = {};
    std::memcpy(name, kQueueManager, sizeof kQueueManager);
    MQLONG cc, rc;
    MQCONN(name, &hconn_, &cc, &rc);
    Check("MQCONN", cc, rc);
  }
  ~Connection() {
    MQLONG cc, rc;
    for (MQHOBJ& h : objects_) MQCLOSE(hconn_, &h, MQCO_NONE, &cc, &rc);
    MQDISC(&hconn_, &cc, &rc);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  MQHCONN hconn() const { return hconn_; }
  MQHOBJ Open(const std::string& queue, MQLONG options) {
    MQOD od = {MQOD_DEFAULT};
    SetName(od.ObjectName, sizeof od.ObjectName, queue);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQLONG cc, rc;
    MQOPEN(hconn_, &od, options, &hobj, &cc, &rc);
    Check("MQOPEN", cc, rc);
    objects_.push_back(hobj);
    return hobj;
  }

 private:
  MQHCONN hconn_ = MQHC_UNUSABLE_HCONN;
  std::vector<MQHOBJ> objects_;
};

// Runs `work` in `count` processes at once until `seconds` have passed; each returns the
// operations it completed, or -1. Returns their total per second, or -1 when one failed.
inline double RunWorkers(int count, double seconds,
                         const std::function<long(int index, Clock::time_point until)>& work) {
  const auto start = Clock::now();
  const auto until =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<int> reads;
  for (int i = 0; i < count; ++i) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    if (fork() == 0) {
      close(fds[0]);
      long done = -1;
      try {
        done = work(i, until);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "worker %d: %s\n", i, e.what());
      }
      _exit(write(fds[1], &done, sizeof done) == sizeof done ? 0 : 1);
    }
    close(fds[1]);
    reads.push_back(fds[0]);
  }
  long total = 0;
  bool ok = true;
  for (int fd : reads) {
    long done = -1;
    ok = read(fd, &done, sizeof done) == sizeof done && done >= 0 && ok;
    total += done;
    close(fd);
  }
  while (wait(nullptr) > 0) {
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return ok ? static_cast<double>(total) / elapsed : -1;
}

}  // namespace bench
