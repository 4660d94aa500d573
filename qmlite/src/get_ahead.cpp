// Reserving, handing out and releasing messages taken ahead of gets.
#include "get_ahead.h"

#include <algorithm>
#include <map>

namespace qmlite {

namespace {

// Reserves what `obj`'s run lacks of a full one, inside the caller's transaction; the
// caller appends the result to the run once that transaction has committed.
std::vector<Candidate> TopUp(Connection& conn, const ObjectHandle& obj) {
  std::int64_t bytes = 0;
  for (const Candidate& c : obj.reserved) bytes += c.length;
  const int count = kReserveCount - static_cast<int>(obj.reserved.size());
  if (count <= 0 || bytes >= kReserveBytes) return {};
  return ReserveMessages(*conn.db, obj.qid, conn.id(), count, kReserveBytes - bytes,
                         kReserveInlineBody);
}

void Append(ObjectHandle& obj, std::vector<Candidate>& taken) {
  for (Candidate& c : taken) obj.reserved.push_back(std::move(c));
}

}  // namespace

void ReserveAhead(Connection& conn, ObjectHandle& obj) {
  Database& db = *conn.db;
  // A reservation need not reach the disk: one lost in a crash was never used, and a
  // dead connection's reservations are released by the sweep.
  db.SetDurable(false);
  WriteTransaction tx(db);
  std::vector<Candidate> taken = TopUp(conn, obj);
  tx.Commit();
  Append(obj, taken);
  obj.takes_ahead = true;
}

void HandOutReserved(Connection& conn, ObjectHandle& obj) {
  const Candidate& c = obj.reserved.front();
  conn.handed_out.reserve(conn.handed_out.size() + 1);  // so nothing throws once recorded
  const HandedOutRecord got{c.seq, c.md.BackoutCount, obj.qid};
  conn.lock->RecordHandedOut(got);
  conn.handed_out.push_back(got);
  if (c.md.Persistence == MQPER_PERSISTENT) conn.uow_persistent = true;
  obj.reserved.pop_front();
}

void ReleaseReservation(Connection& conn, ObjectHandle& obj) {
  if (obj.reserved.empty()) return;
  Database& db = *conn.db;
  db.SetDurable(false);  // as for reserving
  WriteTransaction tx(db);
  for (const Candidate& c : obj.reserved) ReleaseReserved(db, conn.id(), c.seq);
  tx.Commit();
  obj.reserved.clear();
}

namespace {

void ForgetReservations(Connection& conn) {
  for (auto& entry : conn.objects) entry.second.reserved.clear();
}

// After the unit of work ended in the store: nothing is handed out any more.
void ForgetHandedOut(Connection& conn) {
  conn.handed_out.clear();
  conn.lock->ForgetHandedOut();
  conn.uow_persistent = false;
}

}  // namespace

void BackOut(Connection& conn) {
  Database& db = *conn.db;
  db.SetDurable(true);
  WriteTransaction tx(db);
  for (const HandedOutRecord& got : conn.handed_out) MarkGot(db, conn.id(), got);
  ReleaseAllReserved(db, conn.id());
  BackOutUnitOfWork(db, conn.id());
  tx.Commit();
  ForgetHandedOut(conn);
  ForgetReservations(conn);
}

void Commit(Connection& conn, bool release) {
  Database& db = *conn.db;
  db.SetDurable(conn.uow_persistent);
  WriteTransaction tx(db);
  std::map<std::int64_t, std::int64_t> deleted;  // per queue
  for (const HandedOutRecord& got : conn.handed_out) {
    if (DeleteGot(db, conn.id(), got)) ++deleted[got.qid];
  }
  for (const auto& [qid, count] : deleted) LowerDepth(db, qid, count);
  if (release) ReleaseAllReserved(db, conn.id());
  CommitUnitOfWork(db, conn.id());
  // Runs that are half used up are refilled in the same transaction, which spares the
  // next gets a transaction of their own.
  std::vector<std::pair<ObjectHandle*, std::vector<Candidate>>> refills;
  if (!release) {
    for (auto& entry : conn.objects) {
      ObjectHandle& obj = entry.second;
      if (!obj.takes_ahead || obj.reserved.size() > kReserveCount / 2) continue;
      auto queue = LoadQueue(db, obj.qid);
      if (queue && queue->attrs.get_enabled) refills.emplace_back(&obj, TopUp(conn, obj));
    }
  }
  tx.Commit();
  ForgetHandedOut(conn);
  if (release) ForgetReservations(conn);
  for (auto& [obj, taken] : refills) Append(*obj, taken);
}

std::int64_t PendingGets(const Connection& conn, std::int64_t qid) {
  return std::count_if(conn.handed_out.begin(), conn.handed_out.end(),
                       [&](const HandedOutRecord& got) { return got.qid == qid; });
}

}  // namespace qmlite
