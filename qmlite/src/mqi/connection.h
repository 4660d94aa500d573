// Connections and object handles of the MQI: the registry that maps MQHCONN/MQHOBJ to
// their state, and the wrapper that turns every call's outcome (including injected
// faults and store failures) into a completion code and reason.
#pragma once

#include <cmqc.h>
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/errors.h"
#include "platform/error_log.h"
#include "queue/messages.h"
#include "queue/queue_manager.h"
#include "shared/liveness.h"

namespace qmlite {

struct ObjectHandle {
  MQLONG type = MQOT_Q;  // MQOT_Q, MQOT_PROCESS or MQOT_Q_MGR
  std::string name;
  std::int64_t qid = 0;
  MQLONG options = 0;
  std::int32_t mode = 0;              // as recorded in the shared state (HandleMode bits)
  MQLONG deftype = MQQDT_PREDEFINED;  // of its queue: dynamic ones may be deleted by a close
  bool creates_temporary = false;     // its MQOPEN created the temporary dynamic queue
  std::optional<MQMD> saved_context;  // last non-browse get, with MQOO_SAVE_ALL_CONTEXT
  Position browse_cursor;             // the message last browsed
  // Where the next plain get may start, while the queue's arrivals stay as they were.
  std::optional<Position> resume;
  std::uint64_t resume_arrivals = 0;
  // The messages that the last read of the queue found next in line for a plain get,
  // and the counters that read was made under (shared_state.h). No claim is held on
  // them: they are offered, in order, while the queue's arrivals stay the stamp's, and
  // read again when they move; one removed since is passed over when claimed.
  std::deque<Candidate> upcoming;
  QueueStamp upcoming_stamp;
  // The queue's arrivals when it was last seen not to inhibit gets: any change of the
  // queue moves them.
  bool verified = false;
  std::uint64_t verified_arrivals = 0;
};

struct Connection {
  std::mutex mutex;
  pid_t pid = 0;
  bool shared = false;
  std::thread::id thread;
  std::unique_ptr<QueueManager> qm;
  std::unique_ptr<LivenessLock> lock;
  UnitOfWork uow;
  // A back out that could not be written: the unit of work must never be committed.
  bool backout_pending = false;
  // MQBEGIN started the unit of work, which MQCMIT or MQBACK ends.
  bool begun = false;
  // Puts made with MQPMO_ASYNC_RESPONSE since the last MQSTAT, and the first of them that
  // did not complete: qmlite completes each at once, so MQPUT has returned its outcome
  // already, and MQSTAT reports them as IBM MQ reports asynchronous puts.
  struct AsyncPuts {
    MQLONG succeeded = 0;
    MQLONG warned = 0;
    MQLONG failed = 0;
    MQLONG comp_code = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    std::string queue;  // of the first that warned or failed
  } async_puts;
  std::map<MQHOBJ, ObjectHandle> objects;
  MQHOBJ next_hobj = 1;
  // The queue manager's attributes, as of data version `qmgr_at`.
  bool qmgr_read = false;
  std::uint32_t qmgr_at = 0;
  QueueManagerAttributes qmgr;
  std::chrono::steady_clock::time_point next_sweep;

  const std::string& id() const { return lock->id(); }
  const std::string& qmname() const { return qm->name(); }
  ObjectHandle& Object(MQHOBJ hobj);  // throws MqiFailure{MQRC_HOBJ_ERROR}
  // Inside a read transaction of the store, made after `stamp` was taken of `obj`'s
  // queue: unless the queue was seen to allow gets under the same arrivals, reads the
  // queue (and, when the store changed, the queue manager's attributes) anew; throws
  // MqiFailure for a queue that is gone or inhibits gets.
  void Verify(ObjectHandle& obj, const QueueStamp& stamp);
  // Every FAIL_IF_QUIESCING call ends with MQRC_Q_MGR_QUIESCING while the queue manager
  // is being stopped.
  void CheckQuiescing(bool fail_if_quiescing) const;
  // At the start of every call, and at every poll of a waiting get: fails the call
  // (MQRC_CONNECTION_BROKEN) once the connection's shared file is gone, set up anew or
  // damaged, or the connection was taken for dead and swept (shared_state.h); puts its
  // lock file back if it was removed.
  void CheckConnected();
  // Backs out what dead connections left, at most once a second (or when `now`).
  int SweepIfDue(bool now);
  // Whether the claims that reads of the store left out since the last call include some
  // of a connection whose process is gone (its pid no longer exists): a sweep must then
  // put its messages back before a get takes anything behind them.
  bool SkippedClaimsOfTheDead();
  // Slots whose pid looked gone but whose lock was held, by slot: not suspected again
  // until then.
  std::map<int, std::chrono::steady_clock::time_point> alive_until;
};

// Runs one MQI call: injected faults first, then `body`, which returns MQRC_NONE or a
// warning reason and throws MqiFailure for a failure. Store errors become MQ reasons,
// and their causes go to the queue manager's error log.
template <typename Body>
void RunCall(const char* name, PMQLONG comp_code, PMQLONG reason, Body&& body);

MQLONG InjectedReason(const char* name);
// The reason for a store failure met by call `name`; writes its cause to the error log.
MQLONG ReasonForFailure(const char* name, const StoreError& error);

// The connection for `hconn` in this process, locked for the caller's call, and checked
// (Connection::CheckConnected) unless `checked` is false.
class ConnectionRef {
 public:
  // Throws MqiFailure{MQRC_HCONN_ERROR} for an unknown handle.
  explicit ConnectionRef(MQHCONN hconn, bool checked = true);
  Connection* operator->() { return conn_.get(); }
  Connection& operator*() { return *conn_; }

 private:
  std::shared_ptr<Connection> conn_;
  std::unique_lock<std::mutex> lock_;
};

// Ends the connection's unit of work as MQCMIT does (MQDISC too): commits it, or backs
// it out and returns MQRC_BACKED_OUT when it cannot be committed or a back out is still
// owed. Throws StoreError when even the back out cannot be written.
MQLONG CommitOrBackOut(Connection& conn);

// Opens `od` on `conn` (MQOPEN's work, shared with MQPUT1); throws MqiFailure.
MQHOBJ OpenObject(Connection& conn, MQOD& od, MQLONG options);
// Closes `hobj` of `conn` (MQCLOSE's work, shared with MQPUT1 and MQDISC); the close of
// the handle that created a temporary dynamic queue deletes the queue.
void CloseObject(Connection& conn, MQHOBJ hobj);

// getpid(), for checks made on every call.
pid_t CurrentPid();

MQHCONN RegisterConnection(std::shared_ptr<Connection> conn);
std::shared_ptr<Connection> UnregisterConnection(MQHCONN hconn);
// The non-shared connection this thread already has to `qmname`, if any.
std::optional<MQHCONN> ThreadConnection(const std::string& qmname);

template <typename Body>
void RunCall(const char* name, PMQLONG comp_code, PMQLONG reason, Body&& body) {
  ErrorLogScope log;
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
      rc = ReasonForFailure(name, error);
    } catch (const std::bad_alloc&) {
      cc = MQCC_FAILED;
      rc = MQRC_STORAGE_NOT_AVAILABLE;
    } catch (const std::exception& error) {
      cc = MQCC_FAILED;
      rc = MQRC_UNEXPECTED_ERROR;
      ErrorLogScope::Write(std::string(name) + ": " + error.what());
    }
  }
  if (comp_code) *comp_code = cc;
  if (reason) *reason = rc;
}

}  // namespace qmlite
