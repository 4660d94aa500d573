// Message rows: insert, delivery-order scans, bodies, and the puts of units of work.
// Every insert and delete here moves the stored depth of its queue in the same
// transaction, so that the count and the rows cannot disagree.
#include "queue/messages.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace qmlite {
namespace {

// The descriptor stored in column `md_column` of the current row, with the backout
// count of `backout_column` (the count is kept apart, as backing out raises it).
MQMD ReadDescriptor(Statement& st, int md_column, int backout_column) {
  MQMD md = {MQMD_DEFAULT};
  const std::size_t size = st.Bytes(md_column);
  if (const void* stored = st.BlobData(md_column)) {
    std::memcpy(&md, stored, size < sizeof md ? size : sizeof md);
  }
  md.BackoutCount = static_cast<MQLONG>(st.Int(backout_column));
  return md;
}

// The row value (rank, seq) > (?2, ?3) resumes the index walk of messages_in_order right
// after the last message taken. A plain get asks nothing of a row but its seq until it
// is unclaimed, so SQLite tests the claim on the index entry and reads the row only for
// the message it returns; a get that selects by id needs the row for every message. A
// body kept apart (longer than kInlineBodyBytes) comes as NULL.
constexpr const char* kScanSql =
    "SELECT seq, rank, md, backout, body_length, put_ms, body FROM messages"
    " WHERE qid=?1 AND state=0 AND (rank, seq) > (?2, ?3) AND unclaimed(seq)"
    " ORDER BY rank, seq";
constexpr const char* kSelectiveScanSql =
    "SELECT seq, rank, md, backout, body_length, put_ms, body FROM messages"
    " WHERE qid=?1 AND state=0 AND (rank, seq) > (?2, ?3)"
    " AND (?4 IS NULL OR msgid=?4) AND (?5 IS NULL OR correlid=?5) AND unclaimed(seq)"
    " ORDER BY rank, seq";

Candidate ReadRow(Statement& st) {
  Candidate c;
  c.seq = st.Int(0);
  c.position = {st.Int(1), c.seq};
  c.md = ReadDescriptor(st, 2, 3);
  c.length = st.Int(4);
  c.put_ms = st.Int(5);
  if (!st.IsNull(6)) c.body = st.Blob(6);
  return c;
}

// Adds `delta` to the stored depth of queue `qid`, the count behind CURDEPTH of the
// queue's rows of both states.
void AdjustDepth(Database& db, std::int64_t qid, std::int64_t delta) {
  if (delta == 0) return;
  Statement st(db, "UPDATE queues SET depth=depth+? WHERE id=?");
  st.Bind(1, delta).Bind(2, qid).Run();
}

// Runs `remove`, a DELETE of message rows ending "RETURNING qid" with `key` bound to its
// one parameter, and takes the rows it deleted off their queues' depths. Returns how
// many it deleted.
template <typename Key>
std::int64_t DeleteCounted(Database& db, const char* remove, const Key& key) {
  std::vector<std::pair<std::int64_t, std::int64_t>> counts;  // (qid, rows), few queues
  std::int64_t deleted = 0;
  {
    Statement st(db, remove);
    st.Bind(1, key);
    while (st.Step()) {
      const std::int64_t qid = st.Int(0);
      auto it = std::find_if(counts.begin(), counts.end(),
                             [&](const auto& entry) { return entry.first == qid; });
      if (it == counts.end()) it = counts.insert(counts.end(), {qid, 0});
      ++it->second;
      ++deleted;
    }
  }
  for (const auto& [qid, count] : counts) AdjustDepth(db, qid, -count);
  return deleted;
}

// Stores the body of message `seq` in `bodies`, written in pieces into a blob of its
// length, so that SQLite never holds a copy of the whole of it.
void WriteBodyApart(Database& db, std::int64_t seq, const void* body, std::size_t length) {
  Statement insert(db, "INSERT INTO bodies(seq, body) VALUES(?, zeroblob(?))");
  insert.Bind(1, seq).Bind(2, static_cast<std::int64_t>(length)).Run();
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(db.handle(), "main", "bodies", "body", seq, 1, &blob);
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; rc == SQLITE_OK && at < length; at += kPiece) {
    const std::size_t piece = std::min(kPiece, length - at);
    rc = sqlite3_blob_write(blob, static_cast<const char*>(body) + at, static_cast<int>(piece),
                            static_cast<int>(at));
  }
  const int closed = sqlite3_blob_close(blob);
  if (rc == SQLITE_OK) rc = closed;
  if (rc != SQLITE_OK) db.Fail("cannot write a message body");
}

}  // namespace

void InsertMessage(Database& db, const NewMessage& m) {
  const bool apart = static_cast<std::int64_t>(m.length) > kInlineBodyBytes;
  Statement insert(db,
                   "INSERT INTO messages(qid, state, uow, msgid, correlid, backout, md,"
                   " body_length, body, rank, put_ms) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, m.qid).Bind(2, m.uow.empty() ? 0 : 2);
  if (m.uow.empty()) {
    insert.BindNull(3);
  } else {
    insert.Bind(3, m.uow);
  }
  insert.BindBlob(4, m.md.MsgId, sizeof m.md.MsgId)
      .BindBlob(5, m.md.CorrelId, sizeof m.md.CorrelId);
  insert.Bind(6, m.backout_count).BindBlob(7, &m.md, sizeof m.md);
  insert.Bind(8, static_cast<std::int64_t>(m.length));
  if (apart) {
    insert.BindNull(9);
  } else {
    insert.BindBlob(9, m.body, m.length);
  }
  insert.Bind(10, m.rank).Bind(11, m.put_ms).Run();
  if (apart) WriteBodyApart(db, sqlite3_last_insert_rowid(db.handle()), m.body, m.length);
  AdjustDepth(db, m.qid, 1);
}

MessageScan::MessageScan(Database& db, const Selection& s)
    : st_(db, s.msg_id || s.correl_id ? kSelectiveScanSql : kScanSql) {
  st_.Bind(1, s.qid).Bind(2, s.after.rank).Bind(3, s.after.seq);
  if (!s.msg_id && !s.correl_id) return;
  if (s.msg_id) {
    st_.BindBlob(4, s.msg_id->data(), s.msg_id->size());
  } else {
    st_.BindNull(4);
  }
  if (s.correl_id) {
    st_.BindBlob(5, s.correl_id->data(), s.correl_id->size());
  } else {
    st_.BindNull(5);
  }
}

std::optional<Candidate> MessageScan::Next() {
  if (!st_.Step()) return std::nullopt;
  return ReadRow(st_);
}

void MessageScan::End() { st_.Reset(); }

void ReadBody(Database& db, std::int64_t seq, void* out, std::int64_t count) {
  if (count <= 0) return;
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(db.handle(), "main", "bodies", "body", seq, 0, &blob);
  if (rc == SQLITE_OK) rc = sqlite3_blob_read(blob, out, static_cast<int>(count), 0);
  const int closed = sqlite3_blob_close(blob);  // a no-op for a blob that did not open
  if (rc == SQLITE_OK) rc = closed;
  if (rc != SQLITE_OK) db.Fail("cannot read a message body");
}

std::optional<Candidate> ReadCandidate(Database& db, std::int64_t seq) {
  Statement st(db,
               "SELECT seq, rank, md, backout, body_length, put_ms, body FROM messages"
               " WHERE seq=?1 AND state=0");
  st.Bind(1, seq);
  if (!st.Step()) return std::nullopt;
  return ReadRow(st);
}

bool DeleteMessage(Database& db, std::int64_t seq) {
  return DeleteCounted(db, "DELETE FROM messages WHERE seq=? RETURNING qid", std::to_string(seq)) >
         0;
}

std::int64_t DeleteMessages(Database& db, const std::vector<std::int64_t>& seqs) {
  if (seqs.empty()) return 0;
  // The numbers go in as one JSON array, so that a commit of a batch is one statement.
  std::string list = "[";
  for (std::int64_t seq : seqs) list += (list.size() > 1 ? "," : "") + std::to_string(seq);
  list += "]";
  return DeleteCounted(
      db, "DELETE FROM messages WHERE seq IN (SELECT value FROM json_each(?)) RETURNING qid", list);
}

void DeleteCommittedMessages(Database& db, std::int64_t qid) {
  DeleteCounted(db, "DELETE FROM messages WHERE qid=? AND state=0 RETURNING qid", qid);
}

void RaiseBackoutCount(Database& db, std::int64_t seq, std::int32_t was) {
  Statement st(db, "UPDATE messages SET backout=backout+1 WHERE seq=? AND state=0 AND backout=?");
  st.Bind(1, seq).Bind(2, was).Run();
}

std::vector<std::pair<std::int64_t, std::int64_t>> PublishPuts(Database& db,
                                                               const std::string& uow) {
  std::vector<std::pair<std::int64_t, std::int64_t>> counts;
  {
    Statement st(db, "SELECT qid, count(*) FROM messages WHERE uow=? AND state=2 GROUP BY qid");
    st.Bind(1, uow);
    while (st.Step()) counts.emplace_back(st.Int(0), st.Int(1));
  }
  Statement publish(db, "UPDATE messages SET state=0, uow=NULL WHERE uow=? AND state=2");
  publish.Bind(1, uow).Run();
  return counts;
}

void DropPuts(Database& db, const std::string& uow) {
  DeleteCounted(db, "DELETE FROM messages WHERE uow=? AND state=2 RETURNING qid", uow);
}

std::vector<std::string> UnitsOfWorkWithPuts(Database& db) {
  std::vector<std::string> owners;
  Statement st(db, "SELECT DISTINCT uow FROM messages WHERE uow IS NOT NULL");
  while (st.Step()) owners.push_back(st.Text(0));
  return owners;
}

std::int64_t UncommittedPuts(Database& db, std::int64_t qid) {
  Statement st(db, "SELECT count(*) FROM messages WHERE qid=? AND state=2");
  st.Bind(1, qid);
  st.Step();
  return st.Int(0);
}

std::int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<MQLONG> RemainingExpiry(MQLONG expiry, std::int64_t put_ms, std::int64_t now_ms) {
  if (expiry == MQEI_UNLIMITED) return MQEI_UNLIMITED;
  // A clock set back shows no time passed rather than time gained.
  const std::int64_t elapsed_tenths = now_ms > put_ms ? (now_ms - put_ms) / 100 : 0;
  const std::int64_t left = static_cast<std::int64_t>(expiry) - elapsed_tenths;
  if (left <= 0) return std::nullopt;
  return static_cast<MQLONG>(left);
}

}  // namespace qmlite
