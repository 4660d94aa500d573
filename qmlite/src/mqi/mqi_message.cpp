// MQGET, MQPUT, MQPUT1, MQCMIT and MQBACK: messages in and out of queues, inside or
// outside the connection's unit of work.
//
// Implementation notes: a get reads the next message in delivery order from the store
// and claims it in the shared state (shared_state.h); under syncpoint that claim is all
// the get writes, and MQCMIT deletes the messages claimed. A get outside syncpoint
// deletes its message at once, with a claim held meanwhile so that no other get takes it.
// A plain get (no identifiers, no browse) reads the next few messages in line at once and
// keeps them, unclaimed, with the handle; later gets offer them in order, each claimed
// only as it is returned, for as long as the queue's arrivals show that no message can
// have become available ahead of them and nothing about them can have changed; a claim
// passes over one removed since the read (QueueStamp). Commits of gets, the connection's
// own among them, only remove, so the messages read ahead stay. When the arrivals move,
// the next get reads again. A handle also remembers where its last plain get stopped and
// resumes there while that holds, so a get does not walk past the claims of its own unit
// of work again.
#include <time.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "base/fields.h"
#include "mqi/connection.h"
#include "queue/context.h"
#include "queue/convert.h"

namespace qmlite {
namespace {

// A waiting get sleeps until a change on its queue wakes it, but never longer than this:
// held-back trigger messages fall due and dead connections are swept meanwhile.
constexpr auto kWaitSlice = std::chrono::milliseconds(200);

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
  bool selective() const { return msg_id || correl_id; }
};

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

MQLONG ConversionReason(Conversion result) {
  switch (result) {
    case Conversion::kDone:
      return MQRC_NONE;
    case Conversion::kUnknownSource:
      return MQRC_SOURCE_CCSID_ERROR;
    case Conversion::kUnknownTarget:
      return MQRC_TARGET_CCSID_ERROR;
    case Conversion::kNotConvertible:
      return MQRC_NOT_CONVERTED;
  }
  return MQRC_NOT_CONVERTED;
}

// The caller's side of one MQGET.
struct GetBuffers {
  MQMD* md;
  MQGMO* gmo;
  MQLONG buffer_length;
  void* buffer;
  MQLONG* data_length;
};

// What a get does with a message, decided before it is taken, in the order of IBM MQ's
// conversion processing: data that need no conversion, or that cannot be converted,
// come as they are with the ordinary truncation results; the length test is made on the
// unconverted data; only data that fitted are converted whole, and if they grew past the
// buffer they come back unconverted (MQRC_CONVERTED_MSG_TOO_BIG) although the message is
// taken.
class GetPlan {
 public:
  // `expiry` is what remains of the message's expiry interval.
  GetPlan(const GetRequest& req, const Candidate& c, MQLONG expiry, MQLONG target_ccsid,
          MQLONG qm_ccsid, MQLONG buffer_length)
      : req_(req), c_(c), expiry_(expiry), buffer_length_(buffer_length) {
    target_ = target_ccsid == MQCCSI_Q_MGR ? qm_ccsid : target_ccsid;
    source_ = c.md.CodedCharSetId == MQCCSI_Q_MGR ? qm_ccsid : c.md.CodedCharSetId;
    convert_ = req.convert && c.length > 0 && buffer_length > 0 && target_ != source_;
    string_ = std::memcmp(c.md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH) == 0;
    truncated_ = c.length > buffer_length;
  }

  // A message too long for a caller who does not accept truncation stays where it is.
  bool takes() const { return !truncated_ || req_.accept_truncated; }

  // Fills the caller's buffer, descriptor and length from the message's body and returns
  // the reason. A body kept apart from its row is read from the store straight into the
  // caller's buffer, unless it must be converted.
  MQLONG Deliver(Database& db, const GetBuffers& out) const {
    MQMD md = c_.md;
    md.Expiry = expiry_;
    std::string converted;
    MQLONG reason = MQRC_NONE;
    std::int64_t full_length = c_.length;
    // A message that stays comes back unconverted with its length; one that is not a
    // string comes as it is.
    const bool converting = takes() && convert_ && string_;
    if (takes() && convert_ && !string_) reason = MQRC_FORMAT_ERROR;
    std::int64_t copied = std::min<std::int64_t>(c_.length, out.buffer_length);
    if (converting) {
      // A truncated message is converted as far as it was taken.
      const std::string body = BodyOf(db, copied);
      Conversion result = ConvertText(body, source_, target_, converted);
      const std::string* data = &body;
      if (result != Conversion::kDone) {
        reason = ConversionReason(result);
      } else if (!truncated_ && static_cast<std::int64_t>(converted.size()) > buffer_length_ &&
                 !req_.accept_truncated) {
        // Taken already, returned as it was. (IBM's DataLength for this case is not
        // confirmed; the unconverted length, which IBM is recalled to give, is returned.)
        reason = MQRC_CONVERTED_MSG_TOO_BIG;
      } else {
        data = &converted;
        md.CodedCharSetId = target_;
        if (!truncated_) full_length = static_cast<std::int64_t>(converted.size());
      }
      copied = std::min<std::int64_t>(static_cast<std::int64_t>(data->size()), out.buffer_length);
      if (copied > 0) std::memcpy(out.buffer, data->data(), static_cast<std::size_t>(copied));
    } else if (c_.body) {
      if (copied > 0) std::memcpy(out.buffer, c_.body->data(), static_cast<std::size_t>(copied));
    } else {
      ReadBody(db, c_.seq, out.buffer, copied);
    }
    CopyDescriptorOut(md, out.md);
    *out.data_length = static_cast<MQLONG>(full_length);
    if (out.gmo->Version >= MQGMO_VERSION_3) out.gmo->ReturnedLength = static_cast<MQLONG>(copied);
    if (truncated_)
      return req_.accept_truncated ? MQRC_TRUNCATED_MSG_ACCEPTED : MQRC_TRUNCATED_MSG_FAILED;
    if (full_length > out.buffer_length && reason == MQRC_NONE) return MQRC_TRUNCATED_MSG_ACCEPTED;
    return reason;
  }

 private:
  // The first `needed` bytes of the stored body.
  std::string BodyOf(Database& db, std::int64_t needed) const {
    if (c_.body) return c_.body->substr(0, static_cast<std::size_t>(needed));
    std::string body(static_cast<std::size_t>(needed), '\0');
    ReadBody(db, c_.seq, body.data(), needed);
    return body;
  }

  const GetRequest& req_;
  const Candidate& c_;
  MQLONG expiry_;
  MQLONG buffer_length_;
  MQLONG target_ = 0;
  MQLONG source_ = 0;
  bool convert_ = false;
  bool string_ = false;
  bool truncated_ = false;
};

struct GetOutcome {
  bool found = false;
  MQLONG reason = MQRC_NONE;
};

// What became of a message offered to a get.
enum class Offered {
  kGot,   // returned to the caller and taken
  kLeft,  // returned and left where it is (browse, or too long for the buffer)
  kHeld,  // claimed by another connection: the get goes on to the next message
  kGone,  // expired and discarded, or deleted since it was read: read again
};

struct OfferResult {
  Offered what;
  MQLONG reason = MQRC_NONE;
};

// The read of the store a candidate came from, while it is open: ended before anything
// is written.
class OpenRead {
 public:
  OpenRead() = default;
  OpenRead(ReadTransaction* read, MessageScan* scan) : read_(read), scan_(scan) {}
  void End() {
    if (scan_) scan_->End();
    if (read_) read_->End();
  }

 private:
  ReadTransaction* read_ = nullptr;
  MessageScan* scan_ = nullptr;
};

// Offers message `c`, found by a read of the store made under `stamp`, to the get:
// discards it if it has expired, returns it without taking it (browse, or too long for
// the buffer), or claims and returns it.
OfferResult Offer(Connection& conn, ObjectHandle& obj, const GetRequest& req, const GetBuffers& out,
                  Candidate& c, const QueueStamp& stamp, OpenRead open) {
  Database& db = conn.qm->db();
  SharedState& shared = conn.qm->shared();
  const auto end_read = [&open] { open.End(); };
  const std::optional<MQLONG> remaining = RemainingExpiry(c.md.Expiry, c.put_ms, WallClockMs());
  if (!remaining) {
    // Discarded where a get would have returned it, and never returned.
    end_read();
    conn.qm->DiscardExpired(conn.uow.slot, obj.qid, c);
    return {Offered::kGone};
  }
  const GetPlan plan(req, c, *remaining, out.md->CodedCharSetId, conn.qmgr.ccsid,
                     out.buffer_length);
  if (req.browse() || !plan.takes()) {
    const MQLONG reason = plan.Deliver(db, out);
    if (req.browse() && plan.takes()) {
      obj.browse_cursor = c.position;
      obj.saved_context.reset();
    }
    return {Offered::kLeft, reason};
  }
  const bool syncpoint =
      req.syncpoint || (req.syncpoint_if_persistent && c.md.Persistence == MQPER_PERSISTENT);
  if (syncpoint && conn.uow.Size(shared) >= kMaxUncommittedMessages) {
    throw MqiFailure{MQRC_SYNCPOINT_LIMIT_REACHED};
  }
  switch (shared.Claim(conn.uow.slot, c.seq, obj.qid, c.md.BackoutCount,
                       syncpoint ? ClaimKind::kGot : ClaimKind::kTransient, stamp)) {
    case SharedState::ClaimResult::kTaken:
      return {Offered::kHeld};  // another connection was quicker
    case SharedState::ClaimResult::kGone:
      return {Offered::kGone};  // got and committed by another connection since the read
    case SharedState::ClaimResult::kFull:
      throw MqiFailure{MQRC_SYNCPOINT_LIMIT_REACHED};
    case SharedState::ClaimResult::kStale: {
      // The message may have been backed out with a new count, or got and deleted beyond
      // what the ring of removals recalls, after the read saw it. Read it anew, now that
      // the claim keeps it as it is.
      end_read();
      std::optional<Candidate> now = ReadCandidate(db, c.seq);
      if (!now) {
        shared.EndLastClaim(conn.uow.slot, true);
        return {Offered::kGone};
      }
      c = std::move(*now);
      shared.SetLastClaimBackout(conn.uow.slot, c.md.BackoutCount);
      break;
    }
    case SharedState::ClaimResult::kClaimed:
      break;
  }
  MQLONG reason = MQRC_NONE;
  try {
    reason = plan.Deliver(db, out);
    end_read();
    if (!syncpoint) {
      // Outside syncpoint the get is done at once; as for commits, only a persistent
      // message's removal waits for the disk.
      db.SetDurable(c.md.Persistence == MQPER_PERSISTENT);
      conn.qm->MakingRoom([&] {
        WriteTransaction tx(db);
        DeleteMessage(db, c.seq);
        tx.Commit();
      });
    }
  } catch (...) {
    shared.EndLastClaim(conn.uow.slot, false);
    throw;
  }
  if (!syncpoint) {
    shared.EndLastClaim(conn.uow.slot, true);
  } else if (c.md.Persistence == MQPER_PERSISTENT) {
    conn.uow.persistent = true;
  }
  if (obj.options & MQOO_SAVE_ALL_CONTEXT) {
    obj.saved_context = c.md;
    obj.saved_context->Expiry = *remaining;
  }
  return {Offered::kGot, reason};
}

// At most this many messages, and about this many bytes of their bodies (those kept
// apart, which are not read, counted all the same), are read ahead for plain gets: a
// read-ahead of large messages is one message long.
constexpr std::size_t kAheadCount = 64;
constexpr std::int64_t kAheadBytes = 512 << 10;

// Reads the messages next in line for a plain get into obj.upcoming: from where the
// handle's last get stopped, while the queue's arrivals show that nothing ahead of it
// can have become available, else from the head, in which case the queue's attributes
// are read again too. False when no message is available.
bool ReadAhead(Connection& conn, ObjectHandle& obj) {
  Database& db = conn.qm->db();
  SharedState& shared = conn.qm->shared();
  obj.upcoming.clear();
  for (;;) {
    const QueueStamp stamp = shared.StampOf(obj.qid);  // before the store is read
    Selection selection;
    selection.qid = obj.qid;
    if (obj.resume && obj.resume_arrivals == stamp.arrivals) selection.after = *obj.resume;
    conn.qm->skipped_slots().clear();
    {
      ReadTransaction read(db);
      conn.Verify(obj, stamp);
      MessageScan scan(db, selection);
      std::int64_t bytes = 0;
      while (obj.upcoming.size() < kAheadCount && bytes < kAheadBytes) {
        std::optional<Candidate> c = scan.Next();
        if (!c) break;
        bytes += c->length;
        obj.upcoming.push_back(std::move(*c));
      }
    }
    if (conn.SkippedClaimsOfTheDead()) {
      // A dead connection's messages may be ahead of these: back them out first.
      conn.SweepIfDue(true);
      obj.upcoming.clear();
      obj.resume.reset();
      continue;
    }
    obj.upcoming_stamp = stamp;
    if (obj.upcoming.empty()) {
      obj.resume = selection.after;
      obj.resume_arrivals = stamp.arrivals;
      return false;
    }
    return true;
  }
}

// A get of the next message in delivery order: offers the messages read ahead, in
// order, while nothing can have arrived ahead of them since they were read, reading
// again when something can.
GetOutcome TryPlainGet(Connection& conn, ObjectHandle& obj, const GetRequest& req,
                       const GetBuffers& out) {
  SharedState& shared = conn.qm->shared();
  for (;;) {
    if (obj.upcoming.empty() || shared.ArrivalsSince(obj.qid, obj.upcoming_stamp)) {
      if (!ReadAhead(conn, obj)) return {};
    }
    Candidate& c = obj.upcoming.front();
    const Position position = c.position;
    const OfferResult r = Offer(conn, obj, req, out, c, obj.upcoming_stamp, OpenRead());
    if (r.what == Offered::kLeft) return {true, r.reason};  // still next in line
    obj.resume = position;
    obj.resume_arrivals = obj.upcoming_stamp.arrivals;
    obj.upcoming.pop_front();
    if (r.what == Offered::kGot) return {true, r.reason};
  }
}

// A browse, or a get of the first message with given identifiers: one read of the
// store, from the head (or the browse cursor).
GetOutcome TryScanGet(Connection& conn, ObjectHandle& obj, const GetRequest& req,
                      const GetBuffers& out) {
  Database& db = conn.qm->db();
  SharedState& shared = conn.qm->shared();
  std::optional<Position> restart;  // where a scan that had to stop begins again
  for (;;) {
    const QueueStamp stamp = shared.StampOf(obj.qid);
    Selection selection;
    selection.qid = obj.qid;
    selection.msg_id = req.msg_id;
    selection.correl_id = req.correl_id;
    if (req.browse_next) selection.after = obj.browse_cursor;
    if (restart) selection.after = *restart;
    restart.reset();

    conn.qm->skipped_slots().clear();
    ReadTransaction read(db);
    conn.Verify(obj, stamp);
    MessageScan scan(db, selection);
    for (std::optional<Candidate> c = scan.Next(); c; c = scan.Next()) {
      if (conn.SkippedClaimsOfTheDead()) {
        // A dead connection's messages may be ahead of this one: back them out first.
        scan.End();
        read.End();
        conn.SweepIfDue(true);
        restart = Position{};
        break;
      }
      const OfferResult r = Offer(conn, obj, req, out, *c, stamp, OpenRead(&read, &scan));
      if (r.what == Offered::kGot || r.what == Offered::kLeft) return {true, r.reason};
      if (r.what == Offered::kGone) {
        restart = c->position;
        break;
      }
    }
    if (restart) continue;
    scan.End();
    read.End();
    if (conn.SkippedClaimsOfTheDead()) {
      conn.SweepIfDue(true);
      restart = Position{};
      continue;
    }
    return {};
  }
}

GetOutcome TryGet(Connection& conn, ObjectHandle& obj, const GetRequest& req,
                  const GetBuffers& out) {
  if (req.browse() || req.selective()) return TryScanGet(conn, obj, req, out);
  return TryPlainGet(conn, obj, req, out);
}

MQLONG Get(MQHCONN hconn, MQHOBJ hobj, void* pmd, void* pgmo, MQLONG buffer_length, void* buffer,
           MQLONG* data_length) {
  ConnectionRef conn(hconn);
  ObjectHandle& obj = conn->Object(hobj);
  auto* md = static_cast<MQMD*>(pmd);
  auto* gmo = static_cast<MQGMO*>(pgmo);
  if (!md || std::memcmp(md->StrucId, MQMD_STRUC_ID, 4) != 0 || md->Version < 1 ||
      md->Version > 2) {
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
  const bool fail_if_quiescing = options & MQGMO_FAIL_IF_QUIESCING;
  bool browse = req.browse_first || req.browse_next;
  if ((req.browse_first && req.browse_next) || (req.syncpoint && (options & MQGMO_NO_SYNCPOINT)) ||
      (browse && (req.syncpoint || req.syncpoint_if_persistent)) ||
      (options & (MQGMO_SET_SIGNAL | MQGMO_MSG_UNDER_CURSOR | MQGMO_LOCK | MQGMO_UNLOCK |
                  MQGMO_BROWSE_MSG_UNDER_CURSOR | MQGMO_MARK_SKIP_BACKOUT))) {
    throw MqiFailure{MQRC_OPTIONS_ERROR};
  }
  // Message handles do not exist here (MQCRTMH is not available): properties cannot be
  // returned in one.
  if ((options & MQGMO_PROPERTIES_IN_HANDLE) ||
      (gmo->Version >= MQGMO_VERSION_4 && gmo->MsgHandle != MQHM_NONE)) {
    throw MqiFailure{MQRC_FUNCTION_NOT_SUPPORTED};
  }
  if (browse && !(obj.options & MQOO_BROWSE)) throw MqiFailure{MQRC_NOT_OPEN_FOR_BROWSE};
  if (!browse &&
      !(obj.options & (MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE))) {
    throw MqiFailure{MQRC_NOT_OPEN_FOR_INPUT};
  }
  bool wait = options & MQGMO_WAIT;
  if (wait && gmo->WaitInterval < 0 && gmo->WaitInterval != MQWI_UNLIMITED) {
    throw MqiFailure{MQRC_WAIT_INTERVAL_ERROR};
  }
  if (conn->backout_pending && (req.syncpoint || req.syncpoint_if_persistent)) {
    throw MqiFailure{MQRC_BACKED_OUT};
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
  const GetBuffers out{md, gmo, buffer_length, buffer, data_length};

  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(wait ? std::max<MQLONG>(gmo->WaitInterval, 0) : 0);
  const bool unlimited = wait && gmo->WaitInterval == MQWI_UNLIMITED;
  SharedState& shared = conn->qm->shared();
  for (;;) {
    // Read before looking: a change made after this wakes the wait below at once.
    const std::uint32_t seen = shared.ChangesOn(obj.qid);
    conn->CheckQuiescing(fail_if_quiescing);
    GetOutcome outcome = TryGet(*conn, obj, req, out);
    if (outcome.found) return outcome.reason;
    // Finding nothing may mean a dead connection holds the messages: back its work out.
    if (conn->SweepIfDue(false) > 0) continue;
    const auto now = Clock::now();
    if (!wait || (!unlimited && now >= deadline)) throw MqiFailure{MQRC_NO_MSG_AVAILABLE};
    // A trigger monitor waits here: this is where held-back trigger messages come due.
    conn->qm->WriteDueTriggers();
    Clock::duration pause = kWaitSlice;
    if (!unlimited) pause = std::min<Clock::duration>(pause, deadline - now);
    shared.WaitForChange(obj.qid, seen, std::chrono::ceil<std::chrono::milliseconds>(pause));
    conn->CheckConnected();  // a wait may be long
  }
}

struct PutTarget {
  std::int64_t qid;
  std::string name;
  MQLONG options;  // open options of the destination handle
};

MQLONG Put(Connection& conn, const PutTarget& target, MQMD* md, MQPMO* pmo, MQLONG length,
           const void* buffer, bool is_put1) {
  if (!md || std::memcmp(md->StrucId, MQMD_STRUC_ID, 4) != 0 || md->Version < 1 ||
      md->Version > 2) {
    throw MqiFailure{MQRC_MD_ERROR};
  }
  if (!pmo || std::memcmp(pmo->StrucId, MQPMO_STRUC_ID, 4) != 0 || pmo->Version < 1 ||
      pmo->Version > MQPMO_CURRENT_VERSION) {
    throw MqiFailure{MQRC_PMO_ERROR};
  }
  if (length < 0) throw MqiFailure{MQRC_BUFFER_LENGTH_ERROR};
  if (length > 0 && !buffer) throw MqiFailure{MQRC_BUFFER_ERROR};
  MQLONG options = pmo->Options;
  if (pmo->Version >= MQPMO_VERSION_3 &&
      (pmo->OriginalMsgHandle != MQHM_NONE || pmo->NewMsgHandle != MQHM_NONE)) {
    throw MqiFailure{MQRC_FUNCTION_NOT_SUPPORTED};  // no message handles exist here
  }
  constexpr MQLONG kContextOptions = MQPMO_PASS_IDENTITY_CONTEXT | MQPMO_PASS_ALL_CONTEXT |
                                     MQPMO_SET_IDENTITY_CONTEXT | MQPMO_SET_ALL_CONTEXT |
                                     MQPMO_DEFAULT_CONTEXT | MQPMO_NO_CONTEXT;
  int context_count = 0;
  for (MQLONG bits = options & kContextOptions; bits; bits &= bits - 1) ++context_count;
  if (context_count > 1 || ((options & MQPMO_SYNCPOINT) && (options & MQPMO_NO_SYNCPOINT))) {
    throw MqiFailure{MQRC_OPTIONS_ERROR};
  }
  conn.CheckQuiescing(options & MQPMO_FAIL_IF_QUIESCING);
  const bool syncpoint = options & MQPMO_SYNCPOINT;
  if (syncpoint && conn.backout_pending) throw MqiFailure{MQRC_BACKED_OUT};
  // Version-2 fields of a version-1 descriptor keep their defaults.
  MQMD stored = {MQMD_DEFAULT};
  std::memcpy(&stored, md, md->Version >= MQMD_VERSION_2 ? sizeof(MQMD) : MQMD_LENGTH_1);
  stored.Version = MQMD_VERSION_2;
  stored.BackoutCount = 0;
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

  PutRequest request;
  request.qid = target.qid;
  request.md = stored;
  request.body = buffer;
  request.length = static_cast<std::size_t>(length);
  const MQLONG reason = conn.qm->Put(request, syncpoint ? &conn.uow : nullptr);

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
  SetField(pmo->ResolvedQMgrName, sizeof pmo->ResolvedQMgrName, conn.qmname());
  return reason;
}

// Backs the unit of work out; a back out that cannot be written leaves the unit of work
// marked, so that nothing commits it.
void BackOutOrMark(Connection& conn) {
  try {
    conn.qm->BackOut(conn.uow);
  } catch (const StoreError&) {
    conn.backout_pending = true;
    throw;
  }
  conn.backout_pending = false;
  conn.begun = false;
}

// Counts a put made with MQPMO_ASYNC_RESPONSE for MQSTAT, with its outcome: `reason` and
// `comp_code` as the call returns them, against queue `queue`.
void NoteAsyncPut(Connection& conn, MQLONG comp_code, MQLONG reason, const std::string& queue) {
  Connection::AsyncPuts& puts = conn.async_puts;
  if (comp_code == MQCC_OK) {
    ++puts.succeeded;
    return;
  }
  ++(comp_code == MQCC_WARNING ? puts.warned : puts.failed);
  if (puts.comp_code == MQCC_OK) {
    puts.comp_code = comp_code;
    puts.reason = reason;
    puts.queue = queue;
  }
}

// Runs `put` (MQPUT's or MQPUT1's work) and, when it is an asynchronous put, counts its
// outcome for MQSTAT.
MQLONG CountedPut(Connection& conn, const MQPMO* pmo, const std::string& queue,
                  const std::function<MQLONG()>& put) {
  const bool async = pmo && (pmo->Options & MQPMO_ASYNC_RESPONSE);
  try {
    const MQLONG reason = put();
    if (async) NoteAsyncPut(conn, reason == MQRC_NONE ? MQCC_OK : MQCC_WARNING, reason, queue);
    return reason;
  } catch (const MqiFailure& failure) {
    if (async) NoteAsyncPut(conn, MQCC_FAILED, failure.reason, queue);
    throw;
  }
}

// MQSTAT's work: what the asynchronous puts since the last MQSTAT came to. A local
// connection is never reconnected, so the reconnection types report nothing.
MQLONG Stat(Connection& conn, MQLONG type, MQSTS* sts) {
  if (!sts || std::memcmp(sts->StrucId, MQSTS_STRUC_ID, 4) != 0 || sts->Version < MQSTS_VERSION_1 ||
      sts->Version > MQSTS_CURRENT_VERSION) {
    throw MqiFailure{MQRC_STS_ERROR};
  }
  if (type != MQSTAT_TYPE_ASYNC_ERROR && type != MQSTAT_TYPE_RECONNECTION &&
      type != MQSTAT_TYPE_RECONNECTION_ERROR) {
    throw MqiFailure{MQRC_STAT_TYPE_ERROR};
  }
  MQSTS out = {MQSTS_DEFAULT};
  out.Version = sts->Version;
  if (type == MQSTAT_TYPE_ASYNC_ERROR) {
    const Connection::AsyncPuts& puts = conn.async_puts;
    out.CompCode = puts.comp_code;
    out.Reason = puts.reason;
    out.PutSuccessCount = puts.succeeded;
    out.PutWarningCount = puts.warned;
    out.PutFailureCount = puts.failed;
    SetField(out.ObjectName, sizeof out.ObjectName, puts.queue);
    SetField(out.ResolvedObjectName, sizeof out.ResolvedObjectName, puts.queue);
    const std::string qmgr = puts.queue.empty() ? "" : conn.qmname();
    SetField(out.ObjectQMgrName, sizeof out.ObjectQMgrName, qmgr);
    SetField(out.ResolvedQMgrName, sizeof out.ResolvedQMgrName, qmgr);
    conn.async_puts = Connection::AsyncPuts{};
  } else {
    for (MQCHAR* field :
         {out.ObjectName, out.ObjectQMgrName, out.ResolvedObjectName, out.ResolvedQMgrName}) {
      SetField(field, MQ_OBJECT_NAME_LENGTH, "");
    }
  }
  std::memcpy(sts, &out, sts->Version >= MQSTS_VERSION_2 ? sizeof out : MQSTS_LENGTH_1);
  return MQRC_NONE;
}

}  // namespace

MQLONG CommitOrBackOut(Connection& conn) {
  if (conn.backout_pending) {
    BackOutOrMark(conn);
    return MQRC_BACKED_OUT;
  }
  conn.begun = false;
  try {
    conn.qm->Commit(conn.uow);
  } catch (const StoreError& error) {
    // A unit of work that cannot be committed is backed out, as IBM MQ reports it.
    ReasonForFailure("MQCMIT", error);
    BackOutOrMark(conn);
    return MQRC_BACKED_OUT;
  }
  return MQRC_NONE;
}

}  // namespace qmlite

using namespace qmlite;

extern "C" {

void MQENTRY MQGET(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pGetMsgOpts,
                   MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pDataLength, PMQLONG pCompCode,
                   PMQLONG pReason) {
  RunCall("MQGET", pCompCode, pReason, [&] {
    return Get(Hconn, Hobj, pMsgDesc, pGetMsgOpts, BufferLength, pBuffer, pDataLength);
  });
}

void MQENTRY MQPUT(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts,
                   MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQPUT", pCompCode, pReason, [&] {
    ConnectionRef conn(Hconn);
    ObjectHandle& obj = conn->Object(Hobj);
    if (obj.type != MQOT_Q || !(obj.options & MQOO_OUTPUT))
      throw MqiFailure{MQRC_NOT_OPEN_FOR_OUTPUT};
    PutTarget target{obj.qid, obj.name, obj.options};
    auto* pmo = static_cast<MQPMO*>(pPutMsgOpts);
    return CountedPut(*conn, pmo, obj.name, [&] {
      return Put(*conn, target, static_cast<MQMD*>(pMsgDesc), pmo, BufferLength, pBuffer, false);
    });
  });
}

void MQENTRY MQPUT1(MQHCONN Hconn, PMQVOID pObjDesc, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts,
                    MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQPUT1", pCompCode, pReason, [&] {
    ConnectionRef conn(Hconn);
    if (!pObjDesc) throw MqiFailure{MQRC_OD_ERROR};
    auto* od = static_cast<MQOD*>(pObjDesc);
    if (od->ObjectType == MQOT_TOPIC) throw MqiFailure{MQRC_FUNCTION_NOT_SUPPORTED};
    if (od->ObjectType != MQOT_Q) throw MqiFailure{MQRC_OBJECT_TYPE_ERROR};
    auto* pmo = static_cast<MQPMO*>(pPutMsgOpts);
    const std::string queue = FieldText(od->ObjectName, MQ_OBJECT_NAME_LENGTH);
    // Only MQOPEN makes a dynamic queue of a model queue.
    if (!LoadQueue(conn->qm->db(), queue) && LoadModel(conn->qm->db(), queue)) {
      throw MqiFailure{MQRC_Q_TYPE_ERROR};
    }
    return CountedPut(*conn, pmo, queue, [&] {
      const MQLONG quiescing =
          pmo && (pmo->Options & MQPMO_FAIL_IF_QUIESCING) ? MQOO_FAIL_IF_QUIESCING : 0;
      MQHOBJ hobj = OpenObject(*conn, *od, MQOO_OUTPUT | quiescing);
      ObjectHandle obj = conn->objects[hobj];
      CloseObject(*conn, hobj);
      PutTarget target{obj.qid, obj.name, obj.options};
      return Put(*conn, target, static_cast<MQMD*>(pMsgDesc), pmo, BufferLength, pBuffer, true);
    });
  });
}

void MQENTRY MQCMIT(MQHCONN Hconn, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQCMIT", pCompCode, pReason, [&]() -> MQLONG {
    ConnectionRef conn(Hconn);
    return CommitOrBackOut(*conn);
  });
}

void MQENTRY MQBEGIN(MQHCONN Hconn, PMQVOID pBeginOptions, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQBEGIN", pCompCode, pReason, [&]() -> MQLONG {
    ConnectionRef conn(Hconn);
    if (const auto* bo = static_cast<const MQBO*>(pBeginOptions)) {
      if (std::memcmp(bo->StrucId, MQBO_STRUC_ID, 4) != 0 || bo->Version < MQBO_VERSION_1 ||
          bo->Version > MQBO_CURRENT_VERSION) {
        throw MqiFailure{MQRC_BO_ERROR};
      }
      if (bo->Options != MQBO_NONE) throw MqiFailure{MQRC_OPTIONS_ERROR};
    }
    if (conn->begun || conn->uow.Size(conn->qm->shared()) > 0) {
      throw MqiFailure{MQRC_UOW_IN_PROGRESS};
    }
    conn->begun = true;
    // No other resource manager takes part: as IBM MQ does then, the unit of work starts
    // with a warning, and coordinates the queue manager's own work only.
    return MQRC_NO_EXTERNAL_PARTICIPANTS;
  });
}

void MQENTRY MQSTAT(MQHCONN Hconn, MQLONG Type, PMQVOID pStatus, PMQLONG pCompCode,
                    PMQLONG pReason) {
  RunCall("MQSTAT", pCompCode, pReason, [&] {
    ConnectionRef conn(Hconn);
    return Stat(*conn, Type, static_cast<MQSTS*>(pStatus));
  });
}

void MQENTRY MQBACK(MQHCONN Hconn, PMQLONG pCompCode, PMQLONG pReason) {
  RunCall("MQBACK", pCompCode, pReason, [&] {
    ConnectionRef conn(Hconn);
    BackOutOrMark(*conn);
    return MQRC_NONE;
  });
}

}  // extern "C"
