// MQGET, MQPUT, MQPUT1, MQCMIT and MQBACK: messages in and out of queues, inside or
// outside the connection's unit of work.
//
// Implementation notes: a get takes the message inside one SQLite write transaction
// (BEGIN IMMEDIATE), so two processes can never take the same row. A plain get under
// syncpoint takes a run of messages ahead (get_ahead.h) and hands them out one per call.
// Marks of a unit of work and pending puts are written without waiting for the disk,
// since MQCMIT's durable commit hardens them and a crash before it must back them out;
// MQCMIT itself waits for the disk when the unit of work holds a persistent message.
#include <time.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "connection.h"
#include "context.h"
#include "convert.h"
#include "fields.h"
#include "get_ahead.h"

namespace qmlite {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kSweepInterval = std::chrono::milliseconds(1000);
constexpr MQLONG kQueueManagerMaxMsgLength = 104857600;

struct GetRequest {
  bool browse_first = false;
  bool browse_next = false;
  bool syncpoint = false;
  bool syncpoint_if_persistent = false;
  bool accept_truncated = false;
  bool convert = false;
  std::optional<std::string> msg_id;
  std::optional<std::string> correl_id;

  bool browse() const { return browse_first || browse_next; }
};

// Gets that may be served from a reservation: destructive, under syncpoint, taking the
// oldest message. Browsing and selecting by id must see every message on the queue.
bool TakesAhead(const ObjectHandle& obj, const GetRequest& req) {
  return req.syncpoint && !req.browse() && !req.msg_id && !req.correl_id &&
         !(obj.options & MQOO_NO_READ_AHEAD);
}

std::optional<Candidate> FindCandidate(Database& db, std::int64_t qid, const GetRequest& req,
                                       std::int64_t after) {
  Statement st(db,
               "SELECT seq, md, length(body), backout FROM messages WHERE qid=?1 AND state=0 AND seq>?2"
               " AND (?3 IS NULL OR msgid=?3) AND (?4 IS NULL OR correlid=?4) AND " QMLITE_UNRESERVED
               " ORDER BY seq LIMIT 1");
  st.Bind(1, qid).Bind(2, after);
  if (req.msg_id) {
    st.BindBlob(3, req.msg_id->data(), req.msg_id->size());
  } else {
    st.BindNull(3);
  }
  if (req.correl_id) {
    st.BindBlob(4, req.correl_id->data(), req.correl_id->size());
  } else {
    st.BindNull(4);
  }
  if (!st.Step()) return std::nullopt;
  Candidate c;
  c.seq = st.Int(0);
  c.md = ReadDescriptor(st, 1, 3);
  c.length = st.Int(2);
  return c;
}

// What MQGET returns in the caller's MQMD: every field of the message, within the
// caller's structure version.
void CopyDescriptorOut(const MQMD& stored, MQMD* out) {
  MQLONG version = out->Version;
  std::size_t length = version >= MQMD_VERSION_2 ? sizeof(MQMD) : MQMD_LENGTH_1;
  MQMD copy = stored;
  std::memcpy(copy.StrucId, MQMD_STRUC_ID, 4);
  copy.Version = version;
  std::memcpy(out, &copy, length);
}

// The message as a get returns it: the candidate's descriptor and body, converted when
// the caller asked and it could be.
struct Returned {
  MQMD md;
  std::optional<std::string> converted;
  MQLONG reason = MQRC_NONE;  // a conversion warning
};

// Converts the body for MQGMO_CONVERT into `out.converted`, setting out.md's
// CodedCharSetId to what is returned, or leaves it and sets a warning reason.
void ConvertBody(Database& db, Candidate& c, MQLONG target_ccsid, MQLONG qm_ccsid, Returned& out) {
  MQLONG target = target_ccsid == MQCCSI_Q_MGR ? qm_ccsid : target_ccsid;
  MQLONG source = c.md.CodedCharSetId == MQCCSI_Q_MGR ? qm_ccsid : c.md.CodedCharSetId;
  if (target == source || c.length == 0) return;
  if (std::memcmp(c.md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH) != 0) {
    out.reason = MQRC_FORMAT_ERROR;
    return;
  }
  if (!c.body) {
    c.body.emplace(static_cast<std::size_t>(c.length), '\0');
    ReadStoredBody(db, c.seq, c.body->data(), c.length);
  }
  std::string text;
  switch (ConvertText(*c.body, source, target, text)) {
    case Conversion::kDone:
      out.converted = std::move(text);
      out.md.CodedCharSetId = target;
      return;
    case Conversion::kUnknownSource:
      out.reason = MQRC_SOURCE_CCSID_ERROR;
      return;
    case Conversion::kUnknownTarget:
      out.reason = MQRC_TARGET_CCSID_ERROR;
      return;
    case Conversion::kNotConvertible:
      out.reason = MQRC_NOT_CONVERTED;
      return;
  }
}

struct GetOutcome {
  bool found = false;
  MQLONG reason = MQRC_NONE;
};

// Gives candidate `c` to the caller. `take` removes it from the queue (or moves the
// browse cursor) once its body is copied and before the caller's descriptor is written;
// a message too long for a caller who does not accept truncation is not taken.
template <typename Take>
GetOutcome Deliver(Connection& conn, Candidate& c, const GetRequest& req, MQMD* md, MQGMO* gmo,
                   MQLONG buffer_length, void* buffer, MQLONG* data_length, Take&& take) {
  Database& db = *conn.db;
  Returned out{c.md, std::nullopt, MQRC_NONE};
  if (req.convert) ConvertBody(db, c, md->CodedCharSetId, conn.ccsid, out);
  const std::string* text = out.converted ? &*out.converted : c.body ? &*c.body : nullptr;
  auto length = static_cast<MQLONG>(text ? text->size() : static_cast<std::size_t>(c.length));
  auto copy_out = [&](MQLONG count) {
    if (count <= 0) return;
    if (text) {
      std::memcpy(buffer, text->data(), static_cast<std::size_t>(count));
    } else {
      ReadStoredBody(db, c.seq, buffer, count);
    }
  };
  bool truncated = length > buffer_length;
  if (truncated && !req.accept_truncated) {
    // The message stays where it is; the caller learns its descriptor and length.
    CopyDescriptorOut(out.md, md);
    copy_out(buffer_length);
    *data_length = length;
    if (gmo->Version >= MQGMO_VERSION_3) gmo->ReturnedLength = buffer_length;
    return {true, MQRC_TRUNCATED_MSG_FAILED};
  }
  // The body is copied before the message is taken: a destructive get outside
  // syncpoint removes it from the store.
  MQLONG copied = truncated ? buffer_length : length;
  copy_out(copied);
  take();
  CopyDescriptorOut(out.md, md);
  *data_length = length;
  if (gmo->Version >= MQGMO_VERSION_3) gmo->ReturnedLength = copied;
  if (truncated) return {true, MQRC_TRUNCATED_MSG_ACCEPTED};
  return {true, out.reason};
}

void CheckGetEnabled(Database& db, const ObjectHandle& obj) {
  auto queue = LoadQueue(db, obj.qid);
  if (!queue) throw MqiFailure{MQRC_Q_DELETED};
  if (!queue->attrs.get_enabled) throw MqiFailure{MQRC_GET_INHIBITED};
}

GetOutcome TryGetAhead(Connection& conn, ObjectHandle& obj, const GetRequest& req,
                       bool peek_first, MQMD* md, MQGMO* gmo, MQLONG buffer_length,
                       void* buffer, MQLONG* data_length) {
  Database& db = *conn.db;
  if (obj.reserved.empty()) {
    CheckGetEnabled(db, obj);
    // While polling, a read without the write lock first, so waiting never blocks writers.
    if (peek_first && !FindCandidate(db, obj.qid, req, -1)) return {};
    ReserveAhead(conn, obj);
    if (obj.reserved.empty()) return {};
  }
  Candidate& c = obj.reserved.front();
  const MQMD got = c.md;
  GetOutcome outcome = Deliver(conn, c, req, md, gmo, buffer_length, buffer, data_length,
                               [&] { HandOutReserved(conn, obj); });
  if (outcome.reason != MQRC_TRUNCATED_MSG_FAILED && (obj.options & MQOO_SAVE_ALL_CONTEXT)) {
    obj.saved_context = got;
  }
  return outcome;
}

GetOutcome TryGet(Connection& conn, ObjectHandle& obj, const GetRequest& req, bool peek_first,
                  MQMD* md, MQGMO* gmo, MQLONG buffer_length, void* buffer, MQLONG* data_length) {
  if (TakesAhead(obj, req)) {
    return TryGetAhead(conn, obj, req, peek_first, md, gmo, buffer_length, buffer, data_length);
  }
  // Every other get must see the messages this handle holds ahead.
  ReleaseReservation(conn, obj);
  Database& db = *conn.db;
  CheckGetEnabled(db, obj);
  bool browse = req.browse();
  std::int64_t after = req.browse_next ? obj.browse_cursor : -1;
  if (peek_first && !FindCandidate(db, obj.qid, req, after)) return {};

  std::optional<WriteTransaction> tx;
  if (!browse) {
    bool durable = !req.syncpoint && !req.syncpoint_if_persistent;
    db.SetDurable(durable);
    tx.emplace(db);
  }
  auto c = FindCandidate(db, obj.qid, req, after);
  if (!c) return {};
  bool syncpoint = req.syncpoint || (req.syncpoint_if_persistent && c->md.Persistence == MQPER_PERSISTENT);
  if (!browse && !syncpoint && req.syncpoint_if_persistent) {
    // The decision needed the message; a non-persistent one is taken outside syncpoint,
    // and that must be durable.
    tx.reset();
    db.SetDurable(true);
    tx.emplace(db);
    c = FindCandidate(db, obj.qid, req, after);
    if (!c) return {};
    syncpoint = c->md.Persistence == MQPER_PERSISTENT;
  }
  GetOutcome outcome = Deliver(conn, *c, req, md, gmo, buffer_length, buffer, data_length, [&] {
    if (browse) {
      obj.browse_cursor = c->seq;
      return;
    }
    if (syncpoint) {
      if (c->md.Persistence == MQPER_PERSISTENT) conn.uow_persistent = true;
      Statement hold(db, "UPDATE messages SET state=1, uow=? WHERE seq=?");
      hold.Bind(1, conn.id()).Bind(2, c->seq).Run();
    } else {
      Statement remove(db, "DELETE FROM messages WHERE seq=?");
      remove.Bind(1, c->seq).Run();
    }
    Statement depth(db, "UPDATE queues SET depth=depth-1 WHERE id=?");
    depth.Bind(1, obj.qid).Run();
    tx->Commit();
  });
  if (outcome.reason != MQRC_TRUNCATED_MSG_FAILED) {
    if (browse) {
      obj.saved_context.reset();
    } else if (obj.options & MQOO_SAVE_ALL_CONTEXT) {
      obj.saved_context = c->md;
    }
  }
  return outcome;
}

MQLONG Get(MQHCONN hconn, MQHOBJ hobj, void* pmd, void* pgmo, MQLONG buffer_length,
           void* buffer, MQLONG* data_length) {
  ConnectionRef conn(hconn);
  ObjectHandle& obj = conn->Object(hobj);
  auto* md = static_cast<MQMD*>(pmd);
  auto* gmo = static_cast<MQGMO*>(pgmo);
  if (!md || std::memcmp(md->StrucId, MQMD_STRUC_ID, 4) != 0 || md->Version < 1 || md->Version > 2) {
    throw MqiFailure{MQRC_MD_ERROR};
  }
  if (!gmo || std::memcmp(gmo->StrucId, MQGMO_STRUC_ID, 4) != 0 || gmo->Version < 1 ||
      gmo->Version > MQGMO_CURRENT_VERSION) {
    throw MqiFailure{MQRC_GMO_ERROR};
  }
  if (buffer_length < 0) throw MqiFailure{MQRC_BUFFER_LENGTH_ERROR};
  if (buffer_length > 0 && !buffer) throw MqiFailure{MQRC_BUFFER_ERROR};
  if (!data_length) throw MqiFailure{MQRC_DATA_LENGTH_ERROR};
  if (obj.type != MQOT_Q) throw MqiFailure{MQRC_OPTION_NOT_VALID_FOR_TYPE};

  MQLONG options = gmo->Options;
  GetRequest req;
  req.browse_first = options & MQGMO_BROWSE_FIRST;
  req.browse_next = options & MQGMO_BROWSE_NEXT;
  req.syncpoint = options & MQGMO_SYNCPOINT;
  req.syncpoint_if_persistent = options & MQGMO_SYNCPOINT_IF_PERSISTENT;
  req.accept_truncated = options & MQGMO_ACCEPT_TRUNCATED_MSG;
  req.convert = options & MQGMO_CONVERT;
  bool browse = req.browse_first || req.browse_next;
  if ((req.browse_first && req.browse_next) || (req.syncpoint && (options & MQGMO_NO_SYNCPOINT)) ||
      (browse && (req.syncpoint || req.syncpoint_if_persistent)) ||
      (options & (MQGMO_SET_SIGNAL | MQGMO_MSG_UNDER_CURSOR | MQGMO_LOCK | MQGMO_UNLOCK |
                  MQGMO_BROWSE_MSG_UNDER_CURSOR | MQGMO_MARK_SKIP_BACKOUT))) {
    throw MqiFailure{MQRC_OPTIONS_ERROR};
  }
  if (browse && !(obj.options & MQOO_BROWSE)) throw MqiFailure{MQRC_NOT_OPEN_FOR_BROWSE};
  if (!browse && !(obj.options & (MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE))) {
    throw MqiFailure{MQRC_NOT_OPEN_FOR_INPUT};
  }
  bool wait = options & MQGMO_WAIT;
  if (wait && gmo->WaitInterval < 0 && gmo->WaitInterval != MQWI_UNLIMITED) {
    throw MqiFailure{MQRC_WAIT_INTERVAL_ERROR};
  }
  // A version-1 MQGMO has no MatchOptions: both ids select, as with the default.
  MQLONG match = gmo->Version >= MQGMO_VERSION_2 ? gmo->MatchOptions
                                                  : (MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID);
  if ((match & MQMO_MATCH_MSG_ID) && !AllZero(md->MsgId, sizeof md->MsgId)) {
    req.msg_id = std::string(reinterpret_cast<const char*>(md->MsgId), sizeof md->MsgId);
  }
  if ((match & MQMO_MATCH_CORREL_ID) && !AllZero(md->CorrelId, sizeof md->CorrelId)) {
    req.correl_id = std::string(reinterpret_cast<const char*>(md->CorrelId), sizeof md->CorrelId);
  }
  SetField(gmo->ResolvedQName, sizeof gmo->ResolvedQName, obj.name);

  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto deadline = start + std::chrono::milliseconds(wait ? std::max<MQLONG>(gmo->WaitInterval, 0) : 0);
  bool unlimited = wait && gmo->WaitInterval == MQWI_UNLIMITED;
  auto next_sweep = start;
  for (int attempt = 0;; ++attempt) {
    GetOutcome outcome =
        TryGet(*conn, obj, req, attempt > 0, md, gmo, buffer_length, buffer, data_length);
    if (outcome.found) return outcome.reason;
    auto now = Clock::now();
    // Finding nothing may mean a dead connection holds the messages: back its work out.
    if (now >= next_sweep) {
      next_sweep = now + kSweepInterval;
      if (SweepDeadConnections(*conn->db, conn->lock_dir, conn->id()) > 0) continue;
    }
    if (!wait || (!unlimited && now >= deadline)) throw MqiFailure{MQRC_NO_MSG_AVAILABLE};
    Clock::duration pause = kPollInterval;
    if (!unlimited) {
      pause = std::min<Clock::duration>(pause, deadline - now);
    }
    std::this_thread::sleep_for(pause);
  }
}

struct PutTarget {
  std::int64_t qid;
  std::string name;
  MQLONG options;  // open options of the destination handle
};

MQLONG Put(Connection& conn, const PutTarget& target, MQMD* md, MQPMO* pmo, MQLONG length,
           const void* buffer, bool is_put1) {
  if (!md || std::memcmp(md->StrucId, MQMD_STRUC_ID, 4) != 0 || md->Version < 1 || md->Version > 2) {
    throw MqiFailure{MQRC_MD_ERROR};
  }
  if (!pmo || std::memcmp(pmo->StrucId, MQPMO_STRUC_ID, 4) != 0 || pmo->Version < 1 ||
      pmo->Version > MQPMO_CURRENT_VERSION) {
    throw MqiFailure{MQRC_PMO_ERROR};
  }
  if (length < 0) throw MqiFailure{MQRC_BUFFER_LENGTH_ERROR};
  if (length > 0 && !buffer) throw MqiFailure{MQRC_BUFFER_ERROR};
  MQLONG options = pmo->Options;
  constexpr MQLONG kContextOptions = MQPMO_PASS_IDENTITY_CONTEXT | MQPMO_PASS_ALL_CONTEXT |
                                     MQPMO_SET_IDENTITY_CONTEXT | MQPMO_SET_ALL_CONTEXT |
                                     MQPMO_DEFAULT_CONTEXT | MQPMO_NO_CONTEXT;
  int context_count = 0;
  for (MQLONG bits = options & kContextOptions; bits; bits &= bits - 1) ++context_count;
  if (context_count > 1 || ((options & MQPMO_SYNCPOINT) && (options & MQPMO_NO_SYNCPOINT))) {
    throw MqiFailure{MQRC_OPTIONS_ERROR};
  }
  // Version-2 fields of a version-1 descriptor keep their defaults.
  MQMD stored = {MQMD_DEFAULT};
  std::memcpy(&stored, md, md->Version >= MQMD_VERSION_2 ? sizeof(MQMD) : MQMD_LENGTH_1);
  stored.Version = MQMD_VERSION_2;
  stored.BackoutCount = 0;
  if (stored.CodedCharSetId == MQCCSI_Q_MGR) stored.CodedCharSetId = conn.ccsid;
  if (stored.Priority == MQPRI_PRIORITY_AS_Q_DEF) stored.Priority = 0;
  if (stored.Persistence == MQPER_PERSISTENCE_AS_Q_DEF) stored.Persistence = MQPER_NOT_PERSISTENT;
  if ((options & MQPMO_NEW_MSG_ID) || AllZero(stored.MsgId, sizeof stored.MsgId)) {
    GenerateMsgId(stored.MsgId);
  }
  if (options & MQPMO_NEW_CORREL_ID) GenerateMsgId(stored.CorrelId);

  auto need = [&](MQLONG open_option, MQLONG reason) {
    if (!is_put1 && !(target.options & open_option)) throw MqiFailure{reason};
  };
  if (options & (MQPMO_PASS_ALL_CONTEXT | MQPMO_PASS_IDENTITY_CONTEXT)) {
    bool all = options & MQPMO_PASS_ALL_CONTEXT;
    need(all ? MQOO_PASS_ALL_CONTEXT : MQOO_PASS_IDENTITY_CONTEXT,
         all ? MQRC_NOT_OPEN_FOR_PASS_ALL : MQRC_NOT_OPEN_FOR_PASS_IDENT);
    auto it = conn.objects.find(pmo->Context);
    if (it == conn.objects.end() || !(it->second.options & MQOO_SAVE_ALL_CONTEXT)) {
      throw MqiFailure{MQRC_CONTEXT_HANDLE_ERROR};
    }
    if (!it->second.saved_context) throw MqiFailure{MQRC_CONTEXT_NOT_AVAILABLE};
    CopyContext(*it->second.saved_context, stored, all);
    if (!all) FillOriginContext(stored);
  } else if (options & MQPMO_SET_ALL_CONTEXT) {
    need(MQOO_SET_ALL_CONTEXT, MQRC_NOT_OPEN_FOR_SET_ALL);
  } else if (options & MQPMO_SET_IDENTITY_CONTEXT) {
    need(MQOO_SET_IDENTITY_CONTEXT, MQRC_NOT_OPEN_FOR_SET_IDENT);
    FillOriginContext(stored);
  } else if (options & MQPMO_NO_CONTEXT) {
    ClearContext(stored);
  } else {
    FillIdentityContext(stored);
    FillOriginContext(stored);
  }

  bool syncpoint = options & MQPMO_SYNCPOINT;
  Database& db = *conn.db;
  db.SetDurable(!syncpoint);
  WriteTransaction tx(db);
  auto queue = LoadQueue(db, target.qid);
  if (!queue) throw MqiFailure{MQRC_Q_DELETED};
  if (!queue->attrs.put_enabled) throw MqiFailure{MQRC_PUT_INHIBITED};
  if (length > kQueueManagerMaxMsgLength) throw MqiFailure{MQRC_MSG_TOO_BIG_FOR_Q_MGR};
  if (length > queue->attrs.maxmsgl) throw MqiFailure{MQRC_MSG_TOO_BIG_FOR_Q};
  if (queue->depth - PendingGets(conn, target.qid) >= queue->attrs.maxdepth) {
    throw MqiFailure{MQRC_Q_FULL};
  }
  std::string body(static_cast<const char*>(buffer), static_cast<std::size_t>(length));
  InsertMessage(db, target.qid, stored, body, 0, syncpoint ? kPutInUow : kAvailable,
                syncpoint ? conn.id() : std::string());
  tx.Commit();
  if (syncpoint && stored.Persistence == MQPER_PERSISTENT) conn.uow_persistent = true;

  // The caller's descriptor gets what the queue manager filled in.
  std::memcpy(md->MsgId, stored.MsgId, sizeof md->MsgId);
  std::memcpy(md->CorrelId, stored.CorrelId, sizeof md->CorrelId);
  if (options & MQPMO_SET_IDENTITY_CONTEXT) {
    MQMD identity{};  // the caller's identity stays; origin is what was generated
    std::memcpy(&identity, md, MQMD_LENGTH_1);
    CopyContext(stored, *md, true);
    CopyContext(identity, *md, false);
  } else if (!(options & MQPMO_SET_ALL_CONTEXT)) {
    CopyContext(stored, *md, true);
  }
  SetField(pmo->ResolvedQName, sizeof pmo->ResolvedQName, target.name);
  SetField(pmo->ResolvedQMgrName, sizeof pmo->ResolvedQMgrName, conn.qmname);
  return MQRC_NONE;
}

}  // namespace
}  // namespace qmlite

using namespace qmlite;

extern "C" {

void MQENTRY MQGET(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pGetMsgOpts,
                   MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pDataLength,
                   PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQGET", pCompCode, pReason, [&] {
    return Get(Hconn, Hobj, pMsgDesc, pGetMsgOpts, BufferLength, pBuffer, pDataLength);
  });
}

void MQENTRY MQPUT(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts,
                   MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQPUT", pCompCode, pReason, [&] {
    ConnectionRef conn(Hconn);
    ObjectHandle& obj = conn->Object(Hobj);
    if (obj.type != MQOT_Q || !(obj.options & MQOO_OUTPUT)) throw MqiFailure{MQRC_NOT_OPEN_FOR_OUTPUT};
    PutTarget target{obj.qid, obj.name, obj.options};
    return Put(*conn, target, static_cast<MQMD*>(pMsgDesc), static_cast<MQPMO*>(pPutMsgOpts),
               BufferLength, pBuffer, false);
  });
}

void MQENTRY MQPUT1(MQHCONN Hconn, PMQVOID pObjDesc, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts,
                    MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pCompCode,
                    PMQLONG pReason) {
  RunCall("MQPUT1", pCompCode, pReason, [&] {
    ConnectionRef conn(Hconn);
    if (!pObjDesc) throw MqiFailure{MQRC_OD_ERROR};
    auto* od = static_cast<MQOD*>(pObjDesc);
    if (od->ObjectType != MQOT_Q) throw MqiFailure{MQRC_OBJECT_TYPE_ERROR};
    MQHOBJ hobj = OpenObject(*conn, *od, MQOO_OUTPUT);
    ObjectHandle obj = conn->objects[hobj];
    conn->objects.erase(hobj);
    PutTarget target{obj.qid, obj.name, obj.options};
    return Put(*conn, target, static_cast<MQMD*>(pMsgDesc), static_cast<MQPMO*>(pPutMsgOpts),
               BufferLength, pBuffer, true);
  });
}

void MQENTRY MQCMIT(MQHCONN Hconn, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQCMIT", pCompCode, pReason, [&]() -> MQLONG {
    ConnectionRef conn(Hconn);
    try {
      Commit(*conn, false);
    } catch (const StoreError&) {
      // A unit of work that cannot be committed is backed out, as IBM MQ reports it.
      BackOut(*conn);
      return MQRC_BACKED_OUT;
    }
    return MQRC_NONE;
  });
}

void MQENTRY MQBACK(MQHCONN Hconn, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQBACK", pCompCode, pReason, [&] {
    ConnectionRef conn(Hconn);
    BackOut(*conn);
    return MQRC_NONE;
  });
}

}  // extern "C"
