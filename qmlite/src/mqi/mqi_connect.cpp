// MQCONN, MQCONNX, MQDISC, MQOPEN and MQCLOSE.
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/fields.h"
#include "mqi/connection.h"
#include "platform/auth.h"
#include "platform/file_system.h"
#include "platform/home.h"

namespace qmlite {
namespace {

// A blank name means the default queue manager. With none recorded, IBM's reason for a
// local connection is not confirmed: MQRC_Q_MGR_NAME_ERROR ("not valid or not known") is
// what IBM's wording suggests, and it is what qmlite gives.
std::string ResolveQueueManager(const std::string& home, const std::string& name) {
  if (!name.empty()) {
    if (!QueueManagerNameProblem(name).empty() || !IsRegularFile(DatabasePath(home, name))) {
      throw MqiFailure{MQRC_Q_MGR_NAME_ERROR};
    }
    return name;
  }
  auto recorded = RecordedDefault(home);
  if (recorded && IsRegularFile(DatabasePath(home, *recorded))) return *recorded;
  throw MqiFailure{MQRC_Q_MGR_NAME_ERROR};
}

// The string an MQCSP field designates: by pointer, else by offset from the MQCSP.
std::string CspString(const MQCSP& csp, MQPTR ptr, MQLONG offset, MQLONG length) {
  if (length < 0) throw MqiFailure{MQRC_CSP_ERROR};
  if (length == 0) return "";
  const char* base = ptr ? static_cast<const char*>(ptr)
                         : (offset ? reinterpret_cast<const char*>(&csp) + offset : nullptr);
  if (!base) throw MqiFailure{MQRC_CSP_ERROR};
  return std::string(base, static_cast<std::size_t>(length));
}

void Authenticate(Database& db, const MQCNO* cno) {
  auto user = db.Meta("auth_user");
  if (!user) return;
  const MQCSP* csp = nullptr;
  if (cno && cno->Version >= MQCNO_VERSION_5) {
    if (cno->SecurityParmsPtr) {
      csp = cno->SecurityParmsPtr;
    } else if (cno->SecurityParmsOffset) {
      csp = reinterpret_cast<const MQCSP*>(reinterpret_cast<const char*>(cno) +
                                           cno->SecurityParmsOffset);
    }
  }
  if (!csp) throw MqiFailure{MQRC_NOT_AUTHORIZED};
  if (std::memcmp(csp->StrucId, MQCSP_STRUC_ID, 4) != 0 || csp->Version < MQCSP_VERSION_1) {
    throw MqiFailure{MQRC_CSP_ERROR};
  }
  if (csp->AuthenticationType != MQCSP_AUTH_USER_ID_AND_PWD) throw MqiFailure{MQRC_NOT_AUTHORIZED};
  std::string given_user =
      CspString(*csp, csp->CSPUserIdPtr, csp->CSPUserIdOffset, csp->CSPUserIdLength);
  std::string password =
      CspString(*csp, csp->CSPPasswordPtr, csp->CSPPasswordOffset, csp->CSPPasswordLength);
  PasswordHash stored;
  stored.salt_hex = db.Meta("auth_salt").value_or("");
  stored.key_hex = db.Meta("auth_key").value_or("");
  // A count that is not a whole number leaves 0, which no password matches.
  const std::string iterations = db.Meta("auth_iterations").value_or("");
  const auto parsed =
      std::from_chars(iterations.data(), iterations.data() + iterations.size(), stored.iterations);
  if (parsed.ec != std::errc() || parsed.ptr != iterations.data() + iterations.size()) {
    stored.iterations = 0;
  }
  bool ok = given_user == *user && VerifyPassword(password, stored);
  std::fill(password.begin(), password.end(), '\0');
  if (!ok) throw MqiFailure{MQRC_NOT_AUTHORIZED};
}

bool EnvironmentSays(const char* variable, const char* value) {
  const char* set = std::getenv(variable);
  if (!set || !*set) return false;
  if (!value) return true;
  std::string upper(set);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == value;
}

// qmlite is a queue manager without IBM MQ's client: a connection that asks for a client
// connection, by option, by channel definition (MQCD), by CCDT URL, or through the
// environment (MQSERVER, MQCCDTURL, MQ_CONNECT_TYPE=CLIENT), is refused as IBM MQ refuses
// one on a server installation without the client, with MQRC_CONNECTION_NOT_AVAILABLE.
// MQCNO_LOCAL_BINDING asks for a local connection and is granted one.
void RefuseClientConnection(const MQCNO* cno) {
  const MQLONG options = cno ? cno->Options : 0;
  if ((options & MQCNO_CLIENT_BINDING) && (options & MQCNO_LOCAL_BINDING)) {
    throw MqiFailure{MQRC_OPTIONS_ERROR};
  }
  if (options & MQCNO_LOCAL_BINDING) return;
  bool client = options & MQCNO_CLIENT_BINDING;
  if (cno && cno->Version >= MQCNO_VERSION_2) {
    if (cno->ClientConnPtr && cno->ClientConnOffset != 0) throw MqiFailure{MQRC_CLIENT_CONN_ERROR};
    client = client || cno->ClientConnPtr || cno->ClientConnOffset != 0;
  }
  if (cno && cno->Version >= MQCNO_VERSION_6) {
    client = client || (cno->CCDTUrlLength > 0 && (cno->CCDTUrlPtr || cno->CCDTUrlOffset != 0));
  }
  client = client || EnvironmentSays("MQSERVER", nullptr) ||
           EnvironmentSays("MQCCDTURL", nullptr) || EnvironmentSays("MQ_CONNECT_TYPE", "CLIENT");
  if (client) throw MqiFailure{MQRC_CONNECTION_NOT_AVAILABLE};
}

MQLONG Connect(PMQCHAR qmgr_name, const MQCNO* cno, PMQHCONN hconn) {
  if (!hconn) throw MqiFailure{MQRC_HCONN_ERROR};
  if (cno && std::memcmp(cno->StrucId, MQCNO_STRUC_ID, 4) != 0) throw MqiFailure{MQRC_CNO_ERROR};
  RefuseClientConnection(cno);
  std::string home;
  try {
    home = ResolveHome("");
  } catch (const AdminError&) {
    throw MqiFailure{MQRC_Q_MGR_NOT_AVAILABLE};
  }
  std::string name = ResolveQueueManager(home, FieldText(qmgr_name, MQ_Q_MGR_NAME_LENGTH));
  bool shared = cno && (cno->Options & (MQCNO_HANDLE_SHARE_BLOCK | MQCNO_HANDLE_SHARE_NO_BLOCK));
  if (!shared) {
    if (auto existing = ThreadConnection(name)) {
      *hconn = *existing;
      return MQRC_ALREADY_CONNECTED;
    }
  }
  ErrorLogScope::SetDirectory(ErrorLogDirectory(home, name));
  auto conn = std::make_shared<Connection>();
  conn->pid = CurrentPid();
  conn->shared = shared;
  conn->thread = std::this_thread::get_id();
  conn->qm = std::make_unique<QueueManager>(home, name);
  Authenticate(conn->qm->db(), cno);
  if (conn->qm->Stopped()) {
    // Ended by `qmlite stop`: while programs are still connected it is quiescing, and
    // a connect then gets MQRC_Q_MGR_QUIESCING (IBM's reason for that moment is not
    // confirmed; this is the one expected); once they are gone, it is not available.
    throw MqiFailure{AnyConnectionAlive(conn->qm->lock_dir()) ? MQRC_Q_MGR_QUIESCING
                                                              : MQRC_Q_MGR_NOT_AVAILABLE};
  }
  conn->lock = std::make_unique<LivenessLock>(conn->qm->lock_dir());
  SharedState& state = conn->qm->shared();
  conn->uow.id = conn->lock->id();
  conn->uow.slot = state.AcquireSlot(conn->uow.id, conn->pid);
  if (conn->uow.slot < 0) {
    conn->qm->SweepDeadConnections(-1);
    conn->uow.slot = state.AcquireSlot(conn->uow.id, conn->pid);
    if (conn->uow.slot < 0) throw MqiFailure{MQRC_MAX_CONNS_LIMIT_REACHED};
  }
  try {
    conn->SweepIfDue(true);
  } catch (...) {
    state.FreeSlot({conn->uow.slot, conn->uow.id});
    throw;
  }
  *hconn = RegisterConnection(std::move(conn));
  return MQRC_NONE;
}

// MQDISC's work on a connection still whole: as IBM MQ does, an open unit of work is
// committed, or backed out if it cannot be; then every handle is closed and the slot freed.
MQLONG EndConnection(Connection& conn) {
  MQLONG result = MQRC_NONE;
  bool ended = true;
  try {
    result = CommitOrBackOut(conn);
  } catch (const StoreError& error) {
    ReasonForFailure("MQDISC", error);
    result = MQRC_BACKED_OUT;
    ended = false;
  }
  while (!conn.objects.empty()) CloseObject(conn, conn.objects.begin()->first);
  if (ended) {
    conn.qm->shared().FreeSlot({conn.uow.slot, conn.uow.id});
  } else {
    // Left as a dead connection's, for the next sweep to back out once the store can be
    // written again.
    conn.lock->Abandon();
  }
  return result;
}

constexpr MQLONG kInputOptions = MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE;
constexpr MQLONG kKnownOpenOptions =
    kInputOptions | MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE | MQOO_SET | MQOO_SAVE_ALL_CONTEXT |
    MQOO_PASS_IDENTITY_CONTEXT | MQOO_PASS_ALL_CONTEXT | MQOO_SET_IDENTITY_CONTEXT |
    MQOO_SET_ALL_CONTEXT | MQOO_ALTERNATE_USER_AUTHORITY | MQOO_FAIL_IF_QUIESCING |
    MQOO_BIND_ON_OPEN | MQOO_BIND_NOT_FIXED | MQOO_BIND_ON_GROUP | MQOO_CO_OP |
    MQOO_RESOLVE_LOCAL_Q | MQOO_NO_READ_AHEAD | MQOO_READ_AHEAD | MQOO_NO_MULTICAST;

int CountBits(MQLONG v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

// How a handle opened with `options` uses queue `attrs` in the shared state's terms: an
// input option resolves to shared or exclusive (MQOO_INPUT_AS_Q_DEF by DEFSOPT), and a
// NOSHARE queue makes every input exclusive.
std::int32_t HandleModeFor(MQLONG options, const QueueAttributes& attrs) {
  std::int32_t mode = 0;
  if (options & kInputOptions) {
    const bool exclusive =
        (options & MQOO_INPUT_EXCLUSIVE) ||
        ((options & MQOO_INPUT_AS_Q_DEF) && attrs.defsopt == MQOO_INPUT_EXCLUSIVE) ||
        attrs.shareability == MQQA_NOT_SHAREABLE;
    mode |= exclusive ? kInputExclusive : kInputShared;
  }
  if (options & MQOO_OUTPUT) mode |= kOutput;
  if (options & MQOO_BROWSE) mode |= kBrowse;
  if (options & MQOO_INQUIRE) mode |= kInquire;
  if (options & MQOO_SET) mode |= kSet;
  return mode;
}

}  // namespace

MQHOBJ OpenObject(Connection& conn, MQOD& od, MQLONG options) {
  if (std::memcmp(od.StrucId, MQOD_STRUC_ID, 4) != 0 || od.Version < MQOD_VERSION_1 ||
      od.Version > MQOD_CURRENT_VERSION) {
    throw MqiFailure{MQRC_OD_ERROR};
  }
  // Only one input option may be given; what IBM MQ answers to two is not confirmed, and
  // MQRC_OPTIONS_ERROR is the reason expected.
  if ((options & ~kKnownOpenOptions) != 0 || CountBits(options & kInputOptions) > 1) {
    throw MqiFailure{MQRC_OPTIONS_ERROR};
  }
  conn.CheckQuiescing(options & MQOO_FAIL_IF_QUIESCING);
  std::string name = FieldText(od.ObjectName, MQ_OBJECT_NAME_LENGTH);
  std::string qmgr = FieldText(od.ObjectQMgrName, MQ_Q_MGR_NAME_LENGTH);
  ObjectHandle handle;
  handle.type = od.ObjectType;
  handle.options = options;
  constexpr MQLONG kInquireOnly = MQOO_INQUIRE | MQOO_FAIL_IF_QUIESCING;
  Database& db = conn.qm->db();
  switch (od.ObjectType) {
    case MQOT_Q: {
      if (!qmgr.empty() && qmgr != conn.qmname()) throw MqiFailure{MQRC_UNKNOWN_OBJECT_Q_MGR};
      if (name.empty()) throw MqiFailure{MQRC_UNKNOWN_OBJECT_NAME};
      constexpr MQLONG kAccess =
          kInputOptions | MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE | MQOO_SET;
      if ((options & kAccess) == 0) throw MqiFailure{MQRC_OPTIONS_ERROR};
      if ((options & MQOO_SAVE_ALL_CONTEXT) && !(options & kInputOptions)) {
        throw MqiFailure{MQRC_OPTIONS_ERROR};
      }
      std::optional<QueueRow> row = LoadQueue(db, name);
      if (!row) {
        // A model queue: the open creates the dynamic queue its DEFTYPE says and names it.
        if (!LoadModel(db, name)) throw MqiFailure{MQRC_UNKNOWN_OBJECT_NAME};
        row = conn.qm->CreateDynamicQueue(name, FieldText(od.DynamicQName, MQ_Q_NAME_LENGTH),
                                          conn.uow.id);
        handle.creates_temporary = row->attrs.deftype == MQQDT_TEMPORARY_DYNAMIC;
        SetField(od.ObjectName, sizeof od.ObjectName, row->name);
        SetField(od.ObjectQMgrName, sizeof od.ObjectQMgrName, conn.qmname());
      }
      handle.name = row->name;
      handle.qid = row->id;
      handle.deftype = row->attrs.deftype;
      handle.mode = HandleModeFor(options, row->attrs);
      break;
    }
    case MQOT_PROCESS: {
      if ((options & ~kInquireOnly) != 0 || !(options & MQOO_INQUIRE)) {
        throw MqiFailure{MQRC_OPTION_NOT_VALID_FOR_TYPE};
      }
      if (!LoadProcess(db, name)) throw MqiFailure{MQRC_UNKNOWN_OBJECT_NAME};
      handle.name = name;
      break;
    }
    case MQOT_Q_MGR: {
      if ((options & ~kInquireOnly) != 0 || !(options & MQOO_INQUIRE)) {
        throw MqiFailure{MQRC_OPTION_NOT_VALID_FOR_TYPE};
      }
      if (!name.empty() && name != conn.qmname()) throw MqiFailure{MQRC_UNKNOWN_OBJECT_NAME};
      handle.name = conn.qmname();
      break;
    }
    case MQOT_TOPIC:
      throw MqiFailure{MQRC_FUNCTION_NOT_SUPPORTED};  // no publish/subscribe here
    default:
      throw MqiFailure{MQRC_OBJECT_TYPE_ERROR};
  }
  if (handle.mode != 0) {
    SharedState& shared = conn.qm->shared();
    std::vector<int> conflicts = shared.RegisterHandle(conn.uow.slot, handle.qid, handle.mode);
    // A conflicting handle may belong to a process that died: its handles go with it.
    if (!conflicts.empty() && conn.SweepIfDue(true) > 0) {
      conflicts = shared.RegisterHandle(conn.uow.slot, handle.qid, handle.mode);
    }
    if (!conflicts.empty()) throw MqiFailure{MQRC_OBJECT_IN_USE};
    conn.qm->HandleOpened(handle.qid, handle.name, handle.mode);
  }
  if (od.Version >= MQOD_VERSION_3) {
    SetField(od.ResolvedQName, sizeof od.ResolvedQName, od.ObjectType == MQOT_Q ? handle.name : "");
    SetField(od.ResolvedQMgrName, sizeof od.ResolvedQMgrName, conn.qmname());
  }
  MQHOBJ hobj = conn.next_hobj++;
  conn.objects[hobj] = std::move(handle);
  return hobj;
}

void CloseObject(Connection& conn, MQHOBJ hobj) {
  auto it = conn.objects.find(hobj);
  if (it == conn.objects.end()) return;
  const ObjectHandle handle = std::move(it->second);
  conn.objects.erase(it);
  if (handle.mode != 0) conn.qm->HandleClosed(conn.uow.slot, handle.qid, handle.mode);
  if (handle.creates_temporary) conn.qm->DeleteTemporaryQueue(handle.qid);
}

}  // namespace qmlite

using namespace qmlite;

extern "C" {

void MQENTRY MQCONN(PMQCHAR pQMgrName, PMQHCONN pHconn, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQCONN", pCompCode, pReason, [&] { return Connect(pQMgrName, nullptr, pHconn); });
}

void MQENTRY MQCONNX(PMQCHAR pQMgrName, PMQCNO pConnectOpts, PMQHCONN pHconn, PMQLONG pCompCode,
                     PMQLONG pReason) {
  RunCall("MQCONNX", pCompCode, pReason, [&] {
    if (!pConnectOpts) throw MqiFailure{MQRC_CNO_ERROR};
    return Connect(pQMgrName, pConnectOpts, pHconn);
  });
}

void MQENTRY MQDISC(PMQHCONN pHconn, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQDISC", pCompCode, pReason, [&]() -> MQLONG {
    if (!pHconn) throw MqiFailure{MQRC_HCONN_ERROR};
    MQLONG result = MQRC_NONE;
    bool broken = false;
    {
      ConnectionRef conn(*pHconn, false);
      try {
        conn->CheckConnected();
      } catch (const StoreError& error) {
        ReasonForFailure("MQDISC", error);
      } catch (const MqiFailure&) {
        // broken before: said so already
      }
      // A broken connection's unit of work was backed out by the sweep that took it for
      // dead: only what this process holds of it is let go.
      broken = conn->qm->shared().lost();
      if (!broken) result = EndConnection(*conn);
    }
    UnregisterConnection(*pHconn);
    *pHconn = MQHC_UNUSABLE_HCONN;
    if (broken) throw MqiFailure{MQRC_CONNECTION_BROKEN};
    return result;
  });
}

void MQENTRY MQOPEN(MQHCONN Hconn, PMQVOID pObjDesc, MQLONG Options, PMQHOBJ pHobj,
                    PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQOPEN", pCompCode, pReason, [&] {
    ConnectionRef conn(Hconn);
    if (!pObjDesc) throw MqiFailure{MQRC_OD_ERROR};
    if (!pHobj) throw MqiFailure{MQRC_HOBJ_ERROR};
    *pHobj = OpenObject(*conn, *static_cast<MQOD*>(pObjDesc), Options);
    return MQRC_NONE;
  });
}

void MQENTRY MQCLOSE(MQHCONN Hconn, PMQHOBJ pHobj, MQLONG Options, PMQLONG pCompCode,
                     PMQLONG pReason) {
  RunCall("MQCLOSE", pCompCode, pReason, [&] {
    ConnectionRef conn(Hconn);
    if (!pHobj) throw MqiFailure{MQRC_HOBJ_ERROR};
    const ObjectHandle& obj = conn->Object(*pHobj);
    if (Options == MQCO_DELETE || Options == MQCO_DELETE_PURGE) {
      // Only a dynamic queue may be deleted by a close; a temporary one only by the
      // handle that created it, whose close deletes it anyway.
      const bool permanent = obj.deftype == MQQDT_PERMANENT_DYNAMIC;
      if (obj.type != MQOT_Q || (!permanent && !obj.creates_temporary)) {
        throw MqiFailure{MQRC_OPTION_NOT_VALID_FOR_TYPE};
      }
      if (permanent && !conn->qm->DeleteDynamicQueueIfUnused(obj.qid, Options == MQCO_DELETE_PURGE,
                                                             conn->uow.slot, obj.mode)) {
        throw MqiFailure{MQRC_Q_NOT_EMPTY};
      }
    } else if (Options != MQCO_NONE && Options != MQCO_QUIESCE) {
      throw MqiFailure{MQRC_OPTIONS_ERROR};
    }
    CloseObject(*conn, *pHobj);
    *pHobj = MQHO_UNUSABLE_HOBJ;
    return MQRC_NONE;
  });
}

}  // extern "C"
