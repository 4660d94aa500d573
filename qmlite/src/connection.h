// Connections and object handles of the MQI: the registry that maps MQHCONN/MQHOBJ to
// their state, and the wrapper that turns every call's outcome (including injected
// faults and store failures) into a completion code and reason.
#pragma once

#include <cmqc.h>
#include <sys/types.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "queue_store.h"
#include "store.h"

namespace qmlite {

// A call that fails: MQCC_FAILED with `reason`.
struct MqiFailure {
  MQLONG reason;
};

struct ObjectHandle {
  MQLONG type = MQOT_Q;  // MQOT_Q, MQOT_PROCESS or MQOT_Q_MGR
  std::string name;
  std::int64_t qid = 0;
  MQLONG options = 0;
  std::optional<MQMD> saved_context;  // last non-browse get, with MQOO_SAVE_ALL_CONTEXT
  std::int64_t browse_cursor = -1;    // sequence of the message last browsed
  std::deque<Candidate> reserved;     // taken ahead of this handle's gets, oldest first
  bool takes_ahead = false;           // its gets have taken messages ahead
};


struct Connection {
  std::mutex mutex;
  pid_t pid = 0;
  bool shared = false;
  std::thread::id thread;
  std::string home;
  std::string qmname;
  std::string lock_dir;
  MQLONG ccsid = 1208;
  std::unique_ptr<Database> db;
  std::unique_ptr<LivenessLock> lock;
  std::map<MQHOBJ, ObjectHandle> objects;
  MQHOBJ next_hobj = 1;
  std::vector<HandedOutRecord> handed_out;  // in the open unit of work, on any handle
  bool uow_persistent = false;           // it holds a persistent message: commit to disk

  const std::string& id() const { return lock->id(); }
  ObjectHandle& Object(MQHOBJ hobj);  // throws MqiFailure{MQRC_HOBJ_ERROR}
};

// Runs one MQI call: injected faults first, then `body`, which returns MQRC_NONE or a
// warning reason and throws MqiFailure for a failure. Store errors become MQ reasons.
template <typename Body>
void RunCall(const char* name, PMQLONG comp_code, PMQLONG reason, Body&& body);

MQLONG ReasonForStoreError(const StoreError& error);
MQLONG InjectedReason(const char* name);

// The connection for `hconn` in this process, locked for the caller's call.
class ConnectionRef {
 public:
  explicit ConnectionRef(MQHCONN hconn);  // throws MqiFailure{MQRC_HCONN_ERROR}
  Connection* operator->() { return conn_.get(); }
  Connection& operator*() { return *conn_; }

 private:
  std::shared_ptr<Connection> conn_;
  std::unique_lock<std::mutex> lock_;
};

// Opens `od` on `conn` (MQOPEN's work, shared with MQPUT1); throws MqiFailure.
MQHOBJ OpenObject(Connection& conn, MQOD& od, MQLONG options);

// getpid(), for checks made on every call.
pid_t CurrentPid();

MQHCONN RegisterConnection(std::shared_ptr<Connection> conn);
std::shared_ptr<Connection> UnregisterConnection(MQHCONN hconn);
// The non-shared connection this thread already has to `qmname`, if any.
std::optional<MQHCONN> ThreadConnection(const std::string& qmname);

template <typename Body>
void RunCall(const char* name, PMQLONG comp_code, PMQLONG reason, Body&& body) {
  MQLONG cc = MQCC_OK, rc = MQRC_NONE;
  if (MQLONG injected = InjectedReason(name)) {
    cc = MQCC_FAILED;
    rc = injected;
  } else {
    try {
      rc = body();
      cc = rc == MQRC_NONE ? MQCC_OK : MQCC_WARNING;
    } catch (const MqiFailure& failure) {
      cc = MQCC_FAILED;
      rc = failure.reason;
    } catch (const StoreError& error) {
      cc = MQCC_FAILED;
      rc = ReasonForStoreError(error);
    } catch (const std::bad_alloc&) {
      cc = MQCC_FAILED;
      rc = MQRC_STORAGE_NOT_AVAILABLE;
    } catch (const std::exception&) {
      cc = MQCC_FAILED;
      rc = MQRC_UNEXPECTED_ERROR;
    }
  }
  if (comp_code) *comp_code = cc;
  if (reason) *reason = rc;
}

}  // namespace qmlite
