// Store operations shared by the MQI and the admin interface, and liveness tracking.
#include "queue_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace qmlite {

namespace {

// Column order is positional: ReadQueue reads these by index 0 to 16, so a column added or moved
// here must be matched there.
constexpr const char* kQueueColumns =
    "id, name, descr, boqname, bothresh, trigger, trigtype, trigdpth, trigdata, initq, process, "
    "get_enabled, put_enabled, maxdepth, maxmsgl, trigmpri, depth";

// Reads the current row in kQueueColumns order; integer attributes are narrowed to 32 bits, and
// flag columns count as true when non-zero.
QueueRow ReadQueue(Statement& st) {
  QueueRow row;
  row.id = st.Int(0);
  row.name = st.Text(1);
  row.attrs.descr = st.Text(2);
  row.attrs.boqname = st.Text(3);
  row.attrs.bothresh = static_cast<std::int32_t>(st.Int(4));
  row.attrs.trigger = st.Int(5) != 0;
  row.attrs.trigtype = static_cast<std::int32_t>(st.Int(6));
  row.attrs.trigdpth = static_cast<std::int32_t>(st.Int(7));
  row.attrs.trigdata = st.Text(8);
  row.attrs.initq = st.Text(9);
  row.attrs.process = st.Text(10);
  row.attrs.get_enabled = st.Int(11) != 0;
  row.attrs.put_enabled = st.Int(12) != 0;
  row.attrs.maxdepth = static_cast<std::int32_t>(st.Int(13));
  row.attrs.maxmsgl = static_cast<std::int32_t>(st.Int(14));
  row.trigmpri = static_cast<std::int32_t>(st.Int(15));
  row.depth = st.Int(16);
  return row;
}

// The records of a dead connection's lock file, up to the first unused (zero) one.
std::vector<HandedOutRecord> ReadHandedOut(int fd) {
  std::vector<HandedOutRecord> records;
  HandedOutRecord record{};
  // Stops at the first short read (end of file or a read error) or at a zero sequence number;
  // RecordHandedOut writes seq last and ForgetHandedOut zeroes records, so a zero seq marks an
  // unused or unfinished slot. For a file of 1024 slots with 3 written, this reads 4 records and
  // keeps 3.
  for (off_t offset = 0; pread(fd, &record, sizeof record, offset) == sizeof record && record.seq != 0;
       offset += sizeof record) {
    records.push_back(record);
  }
  return records;
}

// Whether the lock file's owner is gone: the file is missing or its lock can be taken.
// When taken, the lock is returned in `fd` so the caller can remove the file under it.
bool OwnerGone(const std::string& path, int& fd) {
  // No O_CREAT: a missing file reports the owner gone with fd left at -1, while any other open
  // failure counts as alive.
  fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  // Non-blocking: success means no process holds the lock, and fd stays open and locked for the
  // caller.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  close(fd);
  fd = -1;
  return false;
}

}  // namespace

// Each byte becomes two hex digits, high nibble first: a byte 0xA3 gives "a3", so 16 bytes give 32
// characters. Throws StoreError when RAND_bytes fails.
std::string RandomHex(int bytes) {
  std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
  if (RAND_bytes(raw.data(), bytes) != 1) throw StoreError("no random bytes", 0);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Starts from MQMD_DEFAULT and copies at most sizeof md bytes: a shorter stored blob leaves the
// remaining fields at their defaults, and a longer one is cut. The separate backout column then
// overrides the stored count.
MQMD ReadDescriptor(Statement& st, int md_column, int backout_column) {
  MQMD md = {MQMD_DEFAULT};
  const std::string stored = st.Blob(md_column);
  std::memcpy(&md, stored.data(), stored.size() < sizeof md ? stored.size() : sizeof md);
  md.BackoutCount = static_cast<MQLONG>(st.Int(backout_column));
  return md;
}

std::optional<QueueRow> LoadQueue(Database& db, const std::string& name) {
  std::string sql = std::string("SELECT ") + kQueueColumns + " FROM queues WHERE name=?";
  Statement st(db, sql.c_str());
  st.Bind(1, name);
  if (!st.Step()) return std::nullopt;
  return ReadQueue(st);
}

std::optional<QueueRow> LoadQueue(Database& db, std::int64_t id) {
  std::string sql = std::string("SELECT ") + kQueueColumns + " FROM queues WHERE id=?";
  Statement st(db, sql.c_str());
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  return ReadQueue(st);
}

std::optional<ProcessAttributes> LoadProcess(Database& db, const std::string& name) {
  Statement st(db,
               "SELECT descr, applicid, userdata, envrdata, appltype FROM processes WHERE name=?");
  st.Bind(1, name);
  if (!st.Step()) return std::nullopt;
  ProcessAttributes p;
  p.descr = st.Text(0);
  p.applicid = st.Text(1);
  p.userdata = st.Text(2);
  p.envrdata = st.Text(3);
  p.appltype = static_cast<std::int32_t>(st.Int(4));
  return p;
}

void InsertMessage(Database& db, std::int64_t qid, const MQMD& md, const std::string& body,
                   std::int32_t backout_count, int state, const std::string& uow) {
  Statement insert(db,
                   "INSERT INTO messages(qid, state, uow, msgid, correlid, backout, md, body) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  // An empty uow is stored as NULL; the commit, back-out and sweep queries select by uow = ?, and
  // NULL never matches that.
  insert.Bind(1, qid).Bind(2, state);
  if (uow.empty()) {
    insert.BindNull(3);
  } else {
    insert.Bind(3, uow);
  }
  insert.BindBlob(4, md.MsgId, sizeof md.MsgId).BindBlob(5, md.CorrelId, sizeof md.CorrelId);
  insert.Bind(6, backout_count).BindBlob(7, &md, sizeof md).BindBlob(8, body.data(), body.size());
  insert.Run();
  // Depth rises in the same call as the insert, so within one transaction the row and its count
  // change together.
  Statement depth(db, "UPDATE queues SET depth=depth+1 WHERE id=?");
  depth.Bind(1, qid).Run();
}

// Reads from offset 0 of the body of row `seq`; a count larger than the stored body makes the read
// fail and throws StoreError.
void ReadStoredBody(Database& db, std::int64_t seq, void* out, std::int64_t count) {
  if (count <= 0) return;
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(db.handle(), "main", "messages", "body", seq, 0, &blob);
  if (rc == SQLITE_OK) rc = sqlite3_blob_read(blob, out, static_cast<int>(count), 0);
  const int closed = sqlite3_blob_close(blob);  // a no-op for a blob that did not open
  // The close result is reported only when opening and reading succeeded, so the first error is
  // the one raised.
  if (rc == SQLITE_OK) rc = closed;
  if (rc != SQLITE_OK) {
    throw StoreError(std::string("reading a message body: ") + sqlite3_errmsg(db.handle()), rc);
  }
}

std::vector<Candidate> ReserveMessages(Database& db, std::int64_t qid, const std::string& uow,
                                       int max_count, std::int64_t max_bytes,
                                       std::int64_t inline_body_limit) {
  std::vector<Candidate> taken;
  taken.reserve(static_cast<std::size_t>(max_count));
  {
    // ?3 is the inline limit: a larger body comes back as NULL and stays in the store. ORDER BY
    // seq takes the oldest messages first.
    Statement st(db,
                 "SELECT seq, md, length(body), backout, CASE WHEN length(body) <= ?3 THEN body END"
                 " FROM messages WHERE qid=?1 AND state=0 AND " QMLITE_UNRESERVED
                 " ORDER BY seq LIMIT ?2");
    st.Bind(1, qid).Bind(2, max_count).Bind(3, inline_body_limit);
    std::int64_t bytes = 0;
    while (st.Step()) {
      Candidate c;
      c.length = st.Int(2);
      // The byte budget is checked only once something has been taken. With max_bytes 100 and
      // lengths 60 then 50, the first is taken (60) and the second would make 110, so the loop
      // stops; a single 500-byte message is still taken.
      if (!taken.empty() && bytes + c.length > max_bytes) break;
      bytes += c.length;
      c.seq = st.Int(0);
      c.md = ReadDescriptor(st, 1, 3);
      if (!st.IsNull(4)) c.body = st.Blob(4);
      taken.push_back(std::move(c));
    }
  }
  // The SELECT statement's scope closes before rows are written into reservations, the table its
  // NOT EXISTS reads.
  Statement reserve(db, "INSERT INTO reservations(seq, uow) VALUES(?, ?)");
  for (const Candidate& c : taken) {
    reserve.Bind(1, c.seq).Bind(2, uow).Run();
    // Reset lets the one prepared insert be bound again for the next candidate.
    reserve.Reset();
  }
  return taken;
}

// A handed-out message that is still as it was when handed out: available, reserved by
// `uow` (?2), with the same backout count. ?1 is its sequence number, ?3 that count.
#define QMLITE_HANDED_OUT                                                              \
  " seq=?1 AND state=0 AND backout=?3"                                                 \
  " AND EXISTS (SELECT 1 FROM reservations r WHERE r.seq=?1 AND r.uow=?2)"

// The update matches only while the message is unchanged since it was handed out. If a back-out
// has since raised its count from 0 to 1, nothing changes and the depth stays, but the reservation
// is still released.
void MarkGot(Database& db, const std::string& uow, const HandedOutRecord& got) {
  Statement mark(db, "UPDATE messages SET state=1, uow=?2 WHERE" QMLITE_HANDED_OUT);
  mark.Bind(1, got.seq).Bind(2, uow).Bind(3, got.backout).Run();
  if (db.Changes() > 0) LowerDepth(db, got.qid, 1);
  ReleaseReserved(db, uow, got.seq);
}

// Unlike MarkGot, the depth is not lowered here, and the reservation is released whether or not a
// row was deleted.
bool DeleteGot(Database& db, const std::string& uow, const HandedOutRecord& got) {
  Statement remove(db, "DELETE FROM messages WHERE" QMLITE_HANDED_OUT);
  remove.Bind(1, got.seq).Bind(2, uow).Bind(3, got.backout).Run();
  const bool deleted = db.Changes() > 0;
  ReleaseReserved(db, uow, got.seq);
  return deleted;
}

void LowerDepth(Database& db, std::int64_t qid, std::int64_t count) {
  Statement depth(db, "UPDATE queues SET depth=depth-? WHERE id=?");
  depth.Bind(1, count).Bind(2, qid).Run();
}

#undef QMLITE_HANDED_OUT

void ReleaseReserved(Database& db, const std::string& uow, std::int64_t seq) {
  Statement st(db, "DELETE FROM reservations WHERE seq=? AND uow=?");
  st.Bind(1, seq).Bind(2, uow).Run();
}

void ReleaseAllReserved(Database& db, const std::string& uow) {
  Statement st(db, "DELETE FROM reservations WHERE uow=?");
  st.Bind(1, uow).Run();
}

// Gets are deleted without touching depth, as MarkGot already lowered it; puts become available,
// already counted by InsertMessage.
void CommitUnitOfWork(Database& db, const std::string& uow) {
  Statement gone(db, "DELETE FROM messages WHERE uow=? AND state=1");
  gone.Bind(1, uow).Run();
  Statement publish(db, "UPDATE messages SET state=0, uow=NULL WHERE uow=? AND state=2");
  publish.Bind(1, uow).Run();
}

// Net effect per queue: each get held by uow adds one back and each uncommitted put takes one
// away. A queue with 2 gets and 1 put gains 1. The restore below raises backout, which makes any
// older handed-out record stop matching.
void BackOutUnitOfWork(Database& db, const std::string& uow) {
  // Depth first, while the rows still show what the unit of work did to each queue.
  Statement depth(db,
                  "UPDATE queues SET depth = depth"
                  " + (SELECT count(*) FROM messages m WHERE m.uow=?1 AND m.state=1 AND m.qid=queues.id)"
                  " - (SELECT count(*) FROM messages m WHERE m.uow=?1 AND m.state=2 AND m.qid=queues.id)"
                  " WHERE id IN (SELECT qid FROM messages WHERE uow=?1)");
  depth.Bind(1, uow).Run();
  Statement restore(db,
                    "UPDATE messages SET state=0, uow=NULL, backout=backout+1 "
                    "WHERE uow=? AND state=1");
  restore.Bind(1, uow).Run();
  Statement drop(db, "DELETE FROM messages WHERE uow=? AND state=2");
  drop.Bind(1, uow).Run();
}

// Owners are gathered from messages and reservations, and that statement is finished before any
// write transaction starts.
int SweepDeadConnections(Database& db, const std::string& lock_dir, const std::string& own_id) {
  std::vector<std::string> owners;
  {
    Statement st(db,
                 "SELECT uow FROM messages WHERE uow IS NOT NULL"
                 " UNION SELECT uow FROM reservations");
    while (st.Step()) owners.push_back(st.Text(0));
  }
  int swept = 0;
  for (const std::string& owner : owners) {
    if (owner == own_id) continue;
    std::string path = lock_dir + "/" + owner;
    int fd = -1;
    // False means the lock is held, or the file could not be opened for another reason; either way
    // the connection is left alone.
    if (!OwnerGone(path, fd)) continue;
    {
      WriteTransaction tx(db);
      if (fd >= 0) {
        // Handed-out reservations become gets first, so BackOutUnitOfWork then raises their
        // backout count; the remaining reservations are released untouched. With no lock file (fd
        // -1) there are no records, and all reservations return untouched.
        for (const HandedOutRecord& r : ReadHandedOut(fd)) MarkGot(db, owner, r);
      }
      ReleaseAllReserved(db, owner);
      BackOutUnitOfWork(db, owner);
      tx.Commit();
    }
    ++swept;
    // The file is unlinked only after the commit and while its lock is still held, then closed.
    if (fd >= 0) {
      unlink(path.c_str());
      close(fd);
    }
  }
  return swept;
}

// A missing folder counts as no connection alive. An entry that cannot be opened for a reason
// other than ENOENT counts as alive. A lock taken only to test it is dropped again by close.
bool AnyConnectionAlive(const std::string& lock_dir) {
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, DirCloser> dir(opendir(lock_dir.c_str()));
  if (!dir) return false;
  while (dirent* entry = readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    int fd = -1;
    if (!OwnerGone(lock_dir + "/" + entry->d_name, fd)) return true;
    if (fd >= 0) close(fd);
  }
  return false;
}

LivenessLock::LivenessLock(const std::string& lock_dir) {
  // An existing folder is accepted as it is.
  if (mkdir(lock_dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw StoreError("cannot create '" + lock_dir + "': " + std::strerror(errno), 0);
  }
  // Each attempt picks a new random name; O_EXCL fails on a name already present, which counts as
  // a failed attempt. Ten failures throw.
  for (int attempt = 0; attempt < 10; ++attempt) {
    id_ = RandomHex(16);
    path_ = lock_dir + "/" + id_;
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) continue;
    // A blocking lock: on a file just created it is normally free at once.
    if (flock(fd_, LOCK_EX) == 0) {
      // A sweeper may have removed the file between open and flock; then start again.
      struct stat held {}, named {};
      if (fstat(fd_, &held) == 0 && stat(path_.c_str(), &named) == 0 &&
          held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
        return;
      }
    }
    close(fd_);
    fd_ = -1;
  }
  throw StoreError("cannot create a lock file in '" + lock_dir + "'", 0);
}

void LivenessLock::RecordHandedOut(const HandedOutRecord& got) {
  // Capacity starts at 1024 records and doubles. A record is three 64-bit fields, 24 bytes, so the
  // file grows to 24576 bytes, then 49152.
  if (recorded_ == capacity_) {
    // Grown with its blocks allocated, so a full disk is an error here, never a SIGBUS
    // on a later store into the mapping.
    std::int64_t capacity = capacity_ == 0 ? 1024 : capacity_ * 2;
    auto bytes = static_cast<off_t>(capacity * static_cast<std::int64_t>(sizeof(HandedOutRecord)));
    int rc = posix_fallocate(fd_, 0, bytes);
    void* map = rc == 0 ? mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                               MAP_SHARED, fd_, 0)
                        : MAP_FAILED;
    if (map == MAP_FAILED) {
      throw StoreError("cannot record a get in '" + path_ + "': " +
                           std::strerror(rc != 0 ? rc : errno),
                       0);
    }
    // The new mapping is made before the old one is dropped, and both map the same file from
    // offset 0, so records already written remain. On failure the old mapping and capacity stay as
    // they were.
    if (records_) munmap(records_, static_cast<std::size_t>(capacity_) * sizeof(HandedOutRecord));
    records_ = static_cast<HandedOutRecord*>(map);
    capacity_ = capacity;
  }
  // A store into the shared mapping outlives the process. The sequence number goes last:
  // a record is complete once it is non-zero.
  HandedOutRecord& record = records_[recorded_];
  record.backout = got.backout;
  record.qid = got.qid;
  // Keeps the compiler from moving the seq store ahead of the other two fields.
  std::atomic_signal_fence(std::memory_order_release);
  record.seq = got.seq;
  ++recorded_;
}

// Zeroing the used records makes a later ReadHandedOut stop at the first slot; the mapping and
// capacity are kept for reuse.
void LivenessLock::ForgetHandedOut() {
  if (recorded_ == 0) return;
  std::memset(records_, 0, static_cast<std::size_t>(recorded_) * sizeof(HandedOutRecord));
  recorded_ = 0;
}

LivenessLock::~LivenessLock() {
  if (records_) munmap(records_, static_cast<std::size_t>(capacity_) * sizeof(HandedOutRecord));
  if (fd_ >= 0) {
    // The name is removed before the descriptor closes, so it never appears with its lock free.
    unlink(path_.c_str());
    close(fd_);
  }
}

}  // namespace qmlite
