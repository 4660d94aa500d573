// The process-wide registry of connections, what a connection keeps of its queue
// manager between calls, and the mapping of failures to reasons.
#include "mqi/connection.h"

#include <cmqstrc.h>

#include "base/fault.h"

#ifdef _WIN32
#include <process.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace qmlite {
namespace {

constexpr auto kSweepInterval = std::chrono::seconds(1);

struct Registry {
  std::mutex mutex;
  std::map<MQHCONN, std::shared_ptr<Connection>> connections;
  MQHCONN next = 1;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry;  // never destroyed: calls may come at exit
  return *registry;
}

}  // namespace

ObjectHandle& Connection::Object(MQHOBJ hobj) {
  auto it = objects.find(hobj);
  if (it == objects.end()) throw MqiFailure{MQRC_HOBJ_ERROR};
  return it->second;
}

void Connection::Verify(ObjectHandle& obj, const QueueStamp& stamp) {
  if (obj.verified && obj.verified_arrivals == stamp.arrivals) return;
  Database& db = qm->db();
  const std::optional<bool> inhibited = GetInhibited(db, obj.qid);
  if (!inhibited) throw MqiFailure{MQRC_Q_DELETED};
  const std::uint32_t version = db.DataVersion();
  if (!qmgr_read || qmgr_at != version) {
    qmgr = LoadQueueManager(db);
    qmgr_read = true;
    qmgr_at = version;
  }
  // An inhibited queue is not taken note of: every get tries again.
  obj.verified = !*inhibited;
  obj.verified_arrivals = stamp.arrivals;
  if (*inhibited) throw MqiFailure{MQRC_GET_INHIBITED};
}

void Connection::CheckQuiescing(bool fail_if_quiescing) const {
  if (fail_if_quiescing && qm->shared().quiescing()) throw MqiFailure{MQRC_Q_MGR_QUIESCING};
}

void Connection::CheckConnected() {
  SharedState& shared = qm->shared();
  shared.CheckFile();
  lock->KeepInPlace();
  // After the lock is back in place: a sweeper that took the connection for dead had
  // begun before, and has marked its slot.
  shared.CheckOwnSlot();
}

int Connection::SweepIfDue(bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && time < next_sweep) return 0;
  next_sweep = time + kSweepInterval;
  return qm->SweepDeadConnections(uow.slot);
}

bool Connection::SkippedClaimsOfTheDead() {
  std::vector<int>& skipped = qm->skipped_slots();
  if (skipped.empty()) return false;
  const auto now = std::chrono::steady_clock::now();
  std::vector<int> suspects;
  for (int slot : skipped) {
    auto until = alive_until.find(slot);
    if (until != alive_until.end() && until->second > now) continue;
    if (ProcessIsGone(qm->shared().PidOf(slot))) suspects.push_back(slot);
  }
  skipped.clear();
  if (suspects.empty()) return false;
  // The pid says gone; the lock the sweep takes over decides (pids of another pid
  // namespace mean nothing here). A slot it finds alive is not suspected again for a while.
  for (int slot : suspects) alive_until[slot] = now + kSweepInterval;
  return true;
}

MQLONG InjectedReason(const char* name) { return InjectedFailure(name); }

MQLONG ReasonForFailure(const char* name, const StoreError& error) {
  const MQLONG reason = ReasonForStoreError(error);
  ErrorLogScope::Write(std::string(name) + " failed with reason " + std::to_string(reason) + " (" +
                       MQRC_STR(reason) + "): " + error.what());
  return reason;
}

#ifdef _WIN32

// A process keeps its id for its life: Windows has no fork.
pid_t CurrentPid() {
  static const pid_t pid = getpid();
  return pid;
}

#else

namespace {

// The process's id, without a system call on every MQI call; a fork refreshes it in the
// child.
pid_t g_pid = 0;

void RefreshPid() { g_pid = getpid(); }

}  // namespace

pid_t CurrentPid() {
  static const bool registered = [] {
    RefreshPid();
    return pthread_atfork(nullptr, nullptr, RefreshPid) == 0;
  }();
  return registered ? g_pid : getpid();
}

#endif

ConnectionRef::ConnectionRef(MQHCONN hconn, bool checked) {
  {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.mutex);
    auto it = registry.connections.find(hconn);
    if (it == registry.connections.end()) throw MqiFailure{MQRC_HCONN_ERROR};
    conn_ = it->second;
  }
  // A handle inherited through fork belongs to the parent's process.
  if (conn_->pid != CurrentPid()) throw MqiFailure{MQRC_HCONN_ERROR};
  lock_ = std::unique_lock<std::mutex>(conn_->mutex);
  ErrorLogScope::SetDirectory(conn_->qm->error_log_dir());
  if (checked) conn_->CheckConnected();
}

MQHCONN RegisterConnection(std::shared_ptr<Connection> conn) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  MQHCONN hconn = registry.next++;
  registry.connections[hconn] = std::move(conn);
  return hconn;
}

std::shared_ptr<Connection> UnregisterConnection(MQHCONN hconn) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  auto it = registry.connections.find(hconn);
  if (it == registry.connections.end()) return nullptr;
  auto conn = it->second;
  registry.connections.erase(it);
  return conn;
}

std::optional<MQHCONN> ThreadConnection(const std::string& qmname) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  for (const auto& [hconn, conn] : registry.connections) {
    if (!conn->shared && conn->pid == CurrentPid() && conn->thread == std::this_thread::get_id() &&
        conn->qmname() == qmname) {
      return hconn;
    }
  }
  return std::nullopt;
}

}  // namespace qmlite
