// The process-wide registry of connections and the mapping of failures to reasons.
#include "connection.h"

#include <pthread.h>
#include <unistd.h>

#include "fault.h"

namespace qmlite {
namespace {

// Handles come from `next`, which starts at 1 and only grows, so a handle is never reused within a
// process.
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

// An unknown handle raises MqiFailure with MQRC_HOBJ_ERROR instead of adding an entry.
ObjectHandle& Connection::Object(MQHOBJ hobj) {
  auto it = objects.find(hobj);
  if (it == objects.end()) throw MqiFailure{MQRC_HOBJ_ERROR};
  return it->second;
}

// This mapping does not look at error.reason(). It sends SQLITE_IOERR and SQLITE_CANTOPEN to
// MQRC_Q_MGR_NOT_AVAILABLE, and anything unlisted to MQRC_UNEXPECTED_ERROR.
MQLONG ReasonForStoreError(const StoreError& error) {
  switch (error.code() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return MQRC_RESOURCE_PROBLEM;
    case SQLITE_FULL:
      return MQRC_STORAGE_MEDIUM_FULL;
    case SQLITE_NOMEM:
      return MQRC_STORAGE_NOT_AVAILABLE;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return MQRC_OBJECT_DAMAGED;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      return MQRC_Q_MGR_NOT_AVAILABLE;
    default:
      return MQRC_UNEXPECTED_ERROR;
  }
}

// Each call counts toward QMLITE_FAIL's Nth-call rules for `name`.
MQLONG InjectedReason(const char* name) { return InjectedFailure(name); }

namespace {

// The process's id, without a system call on every MQI call; a fork refreshes it in the
// child.
pid_t g_pid = 0;

void RefreshPid() { g_pid = getpid(); }

}  // namespace

// The fork handler is registered once, on the first call. If registration fails, every call falls
// back to getpid().
pid_t CurrentPid() {
  static const bool registered = [] {
    RefreshPid();
    return pthread_atfork(nullptr, nullptr, RefreshPid) == 0;
  }();
  return registered ? g_pid : getpid();
}

// The registry lock is released before the connection's mutex is taken, so a call waiting on one
// connection does not block lookups of others. The connection's lock is held for as long as this
// ConnectionRef lives.
ConnectionRef::ConnectionRef(MQHCONN hconn) {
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
}

MQHCONN RegisterConnection(std::shared_ptr<Connection> conn) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  MQHCONN hconn = registry.next++;
  registry.connections[hconn] = std::move(conn);
  return hconn;
}

// Returns the shared_ptr, so the caller can finish with the connection after it has left the
// registry. An unknown or already removed handle gives nullptr.
std::shared_ptr<Connection> UnregisterConnection(MQHCONN hconn) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  auto it = registry.connections.find(hconn);
  if (it == registry.connections.end()) return nullptr;
  auto conn = it->second;
  registry.connections.erase(it);
  return conn;
}

// Finds a connection that is not shared, belongs to the calling thread in this process and is to
// `qmname`. When several match, the lowest handle wins.
std::optional<MQHCONN> ThreadConnection(const std::string& qmname) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.mutex);
  for (const auto& [hconn, conn] : registry.connections) {
    if (!conn->shared && conn->pid == CurrentPid() && conn->thread == std::this_thread::get_id() &&
        conn->qmname == qmname) {
      return hconn;
    }
  }
  return std::nullopt;
}

}  // namespace qmlite
