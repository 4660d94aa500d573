// The layout of the shared state, its set-up and checks, and its operations.
#include "shared/shared_state.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "base/attributes.h"
#include "base/errors.h"
#include "platform/error_log.h"
#include "platform/random_bytes.h"
#include "shared/liveness.h"

namespace qmlite {
namespace {

constexpr std::uint64_t kMagic = 0x716d6c6974655354;  // "qmliteST"
// Changes whenever the layout below changes; a file of another layout is set up anew
// once no connection uses it.
constexpr std::uint32_t kLayout = 4;

// Queues share this many wait words, by their id: a change wakes the gets waiting on the
// queues of its word only.
constexpr std::int64_t kWaitWords = 32;
// Queues share this many buckets of counters, by their id: a change of one queue makes
// readers of the others of its bucket read again, nothing worse.
constexpr std::int64_t kBuckets = 64;
// Each bucket keeps the numbers of this many messages last removed.
constexpr std::uint64_t kRemovedRing = 256;

// A slot being swept keeps its claims, hiding their messages, until the sweep has put the
// store right; its owner, if it lives after all, can no longer use it.
enum SlotState : std::uint32_t { kFree = 0, kInUse = 1, kSweeping = 2 };

// Gets under syncpoint stop at kMaxUncommittedMessages; one more is room for the claim of
// a get outside syncpoint.
constexpr std::uint32_t kClaimsPerSlot = kMaxUncommittedMessages + 1;
constexpr std::uint32_t kSlotCount = SharedState::kSlots;
constexpr std::uint32_t kHandleCount = SharedState::kHandlesPerSlot;
constexpr std::size_t kLockIdLength = 32;  // RandomHex(16), as liveness.h makes them

struct ClaimRecord {
  std::atomic<std::int64_t> seq;
  std::int64_t qid;
  std::atomic<std::int32_t> kind;
  std::int32_t backout;
};

struct HandleRecord {
  std::int64_t qid;
  std::int32_t mode;
  std::int32_t unused;
};

constexpr std::size_t kPage = 4096;
constexpr std::size_t RoundUp(std::size_t n) { return (n + kPage - 1) / kPage * kPage; }

// The counters of the queues of one bucket: `removed[n % kRemovedRing]` is the message of
// the nth removal, written before `removals` counts it.
struct QueueBucket {
  std::atomic<std::uint64_t> arrivals;
  std::atomic<std::uint64_t> removals;
  std::atomic<std::int64_t> removed[kRemovedRing];
};

}  // namespace

struct SharedHeader {
  std::uint64_t magic;
  std::uint32_t layout;
  char boot_id[40];
  std::uint64_t generation;  // new at every set-up, never 0
  ProcessMutex mutex;
  std::atomic<std::uint32_t> quiescing;
  std::atomic<std::uint32_t> slot_limit;  // slots at and above it were never used
  WaitWord changes[kWaitWords];
  // Group commit: commits that need the disk count themselves in `written` once written;
  // `synced` is the highest count a completed sync covered.
  std::atomic<std::uint64_t> written;
  std::atomic<std::uint64_t> synced;
  QueueBucket buckets[kBuckets];
};

struct SharedSlot {
  std::atomic<std::uint32_t> state;
  std::atomic<std::int32_t> pid;
  std::atomic<std::uint64_t> tenure;  // moves on with every owner
  char lock_id[40];
  std::atomic<std::uint32_t> claim_count;
  std::atomic<std::uint32_t> handle_count;
  HandleRecord handles[kHandleCount];
  ClaimRecord claims[kClaimsPerSlot];
};

namespace {

// The header has pages of its own and each slot starts on a page.
constexpr std::size_t kHeaderBytes = RoundUp(sizeof(SharedHeader));
constexpr std::size_t kSlotBytes = RoundUp(sizeof(SharedSlot));
constexpr std::size_t kFileBytes = kHeaderBytes + kSlotCount * kSlotBytes;

bool IsLockId(const char* id, std::size_t size) {
  const std::size_t length = strnlen(id, size);
  return length == kLockIdLength && std::all_of(id, id + length, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::uint64_t NewGeneration() {
  std::uint64_t generation = 0;
  while (generation == 0) {
    if (!RandomBytes(reinterpret_cast<unsigned char*>(&generation), sizeof generation))
      throw StoreError("no random bytes", 0);
  }
  return generation;
}

}  // namespace

// The shared mutex, held. A process that died holding it may have deleted messages without
// claims (administration) and not yet moved the arrivals that tell readers so: they are
// moved here, so that no reader offers what it read before. Every other change under the
// mutex is published by a single store, and the dead process's own slot is swept by its
// free lock, so nothing else needs repair.
class SharedState::HeldMutex {
 public:
  explicit HeldMutex(SharedState& state) : lock_(state.header().mutex) {
    if (!lock_.owner_died()) return;
    state.MoveAllArrivals();
    WriteErrorLog(state.error_log_dir_, "a program died holding the mutex of '" +
                                            state.file_->path() +
                                            "'; the queues' arrivals were moved on");
  }

 private:
  ProcessLock lock_;
};

SharedHeader& SharedState::header() const { return *static_cast<SharedHeader*>(file_->base()); }

namespace {

QueueBucket& BucketOf(SharedHeader& h, std::int64_t qid) {
  return h.buckets[(qid % kBuckets + kBuckets) % kBuckets];
}

}  // namespace

SharedSlot& SharedState::slot(int index) const {
  auto* base = static_cast<char*>(file_->base());
  return *reinterpret_cast<SharedSlot*>(base + kHeaderBytes +
                                        static_cast<std::size_t>(index) * kSlotBytes);
}

std::uint32_t SharedState::Bounded(std::uint32_t count, std::uint32_t limit,
                                   const char* what) const {
  if (count <= limit) return count;
  if (damage_.empty()) {
    damage_ =
        std::string(what) + " " + std::to_string(count) + " is above " + std::to_string(limit);
  }
  return limit;
}

std::string SharedState::LockIdOf(int index, const SharedSlot& s) const {
  if (IsLockId(s.lock_id, sizeof s.lock_id)) return std::string(s.lock_id, kLockIdLength);
  if (damage_.empty()) {
    damage_ = "the lock file name of slot " + std::to_string(index) + " is not one qmlite makes";
  }
  return std::string();
}

template <typename F>
void SharedState::EachSlotInUse(F&& f) const {
  const std::uint32_t limit =
      Bounded(header().slot_limit.load(std::memory_order_acquire), kSlotCount, "the slot limit");
  for (std::uint32_t i = 0; i < limit; ++i) {
    const SharedSlot& s = slot(static_cast<int>(i));
    if (s.state.load(std::memory_order_relaxed) != kFree) f(static_cast<int>(i), s);
  }
}

std::string SharedState::SlotProblem(const SharedSlot& s) const {
  const std::uint32_t state = s.state.load();
  if (state > kSweeping) return "its state " + std::to_string(state) + " is none qmlite writes";
  if (state == kFree) return "";
  if (s.claim_count.load() > kClaimsPerSlot) {
    return "its claim count " + std::to_string(s.claim_count.load()) + " is above " +
           std::to_string(kClaimsPerSlot);
  }
  if (s.handle_count.load() > kHandleCount) {
    return "its handle count " + std::to_string(s.handle_count.load()) + " is above " +
           std::to_string(kHandleCount);
  }
  if (!IsLockId(s.lock_id, sizeof s.lock_id)) return "its lock file name is not one qmlite makes";
  return "";
}

std::string SharedState::Problem(const std::string& boot) const {
  const SharedHeader& h = header();
  if (h.magic != kMagic) return "it is not set up";
  if (h.layout != kLayout) return "it has the layout of another qmlite version";
  if (std::strncmp(h.boot_id, boot.c_str(), sizeof h.boot_id) != 0) {
    return "it was set up before the machine last started";
  }
  if (h.generation == 0 || h.quiescing.load() > 1 || !h.mutex.Sound() ||
      !std::all_of(std::begin(h.changes), std::end(h.changes),
                   [](const WaitWord& word) { return word.Sound(); })) {
    return "it is damaged: its header holds values qmlite never writes";
  }
  const std::uint32_t limit = h.slot_limit.load();
  if (limit > kSlotCount) {
    return "it is damaged: its slot limit " + std::to_string(limit) + " is above " +
           std::to_string(kSlotCount);
  }
  for (std::uint32_t i = 0; i < limit; ++i) {
    const std::string problem = SlotProblem(slot(static_cast<int>(i)));
    if (!problem.empty()) return "it is damaged: in slot " + std::to_string(i) + ", " + problem;
  }
  return "";
}

void SharedState::SetUp(const std::string& boot, bool quiescing) {
  SharedHeader& h = header();
  // The slots of a file of this layout are kept where they pass the checks: those in use
  // belong to dead connections, which the sweep then backs out, counts raised.
  std::uint32_t kept = 0;
  if (h.magic == kMagic && h.layout == kLayout) {
    kept = std::min(h.slot_limit.load(), kSlotCount);
    for (std::uint32_t i = 0; i < kept; ++i) {
      SharedSlot& s = slot(static_cast<int>(i));
      if (SlotProblem(s).empty()) continue;
      s.state.store(kFree);
      s.claim_count.store(0);
      s.handle_count.store(0);
    }
  }
  std::memset(static_cast<void*>(&h), 0, sizeof(SharedHeader));
  ProcessMutex::Initialize(&h.mutex);
  for (WaitWord& word : h.changes) WaitWord::Initialize(&word);
  h.layout = kLayout;
  std::strncpy(h.boot_id, boot.c_str(), sizeof h.boot_id - 1);
  h.generation = NewGeneration();
  h.quiescing.store(quiescing ? 1 : 0);
  h.slot_limit.store(kept);
  h.magic = kMagic;
}

SharedState::SharedState(const std::string& path, const std::string& lock_dir,
                         const std::string& error_log_dir, bool quiescing)
    : lock_dir_(lock_dir), error_log_dir_(error_log_dir) {
  const std::string boot = BootId();
  file_ = std::make_unique<SharedFile>(path, kFileBytes);
  const std::string problem = file_->empty()  ? "it is empty"
                              : file_->base() ? Problem(boot)
                                              : "it is shorter than its layout";
  if (problem.empty()) {
    generation_ = header().generation;
    file_->Share();
    return;
  }
  const auto refuse = [&](const std::string& because) {
    return StoreError("the queue manager's shared file '" + path + "' cannot be used: " + problem +
                          ", and " + because + ": it is set up anew once none is",
                      SQLITE_CANTOPEN, MQRC_Q_MGR_NOT_AVAILABLE);
  };
  // Only when no one can be using it: not mapped by any other process (a program of this
  // queue manager, or a command), and no program of the queue manager alive (one may have
  // mapped a file that is no longer at this path).
  if (!file_->alone()) throw refuse("other programs have it open");
  if (AnyConnectionAlive(lock_dir)) throw refuse("programs are connected to the queue manager");
  file_->Extend();
  SetUp(boot, quiescing);
  if (!file_->empty()) {
    WriteErrorLog(error_log_dir, "the queue manager's shared file '" + path +
                                     "' was set up anew, as " + problem +
                                     "; the work of the programs that used it is backed out");
  }
  generation_ = header().generation;
  file_->Share();
}

SharedState::~SharedState() = default;

WaitWord& SharedState::WordOf(std::int64_t qid) const {
  const std::int64_t index = (qid % kWaitWords + kWaitWords) % kWaitWords;
  return header().changes[index];
}

void SharedState::Wake(std::int64_t qid) { WordOf(qid).Bump(); }

void SharedState::WakeAll() {
  for (WaitWord& word : header().changes) word.Bump();
}

std::uint32_t SharedState::ChangesOn(std::int64_t qid) const { return WordOf(qid).value(); }

void SharedState::SyncCommitted(const std::function<void()>& sync) {
  SharedHeader& h = header();
  const std::uint64_t mine = h.written.fetch_add(1) + 1;
  if (h.synced.load() >= mine) return;
  // Every commit counted by now was written before this sync begins.
  const std::uint64_t covered = h.written.load();
  sync();
  std::uint64_t was = h.synced.load();
  while (was < covered && !h.synced.compare_exchange_weak(was, covered)) {
  }
}

void SharedState::WaitForChange(std::int64_t qid, std::uint32_t seen,
                                std::chrono::milliseconds timeout) {
  WordOf(qid).Wait(seen, timeout);
}

void SharedState::CheckFile() {
  if (!lost_.empty()) Lose(lost_);
  const std::string file = "the queue manager's shared file '" + file_->path() + "'";
  if (!file_->InPlace()) {
    Lose(file + " was removed, replaced or cut short while this connection used it");
  }
  const SharedHeader& h = header();
  if (h.magic != kMagic || h.layout != kLayout || h.generation != generation_) {
    Lose(file + " was set up anew while this connection used it");
  }
  Bounded(h.slot_limit.load(), kSlotCount, "the slot limit");
  if (own_slot_ >= 0) {
    const SharedSlot& s = slot(own_slot_);
    Bounded(s.claim_count.load(), kClaimsPerSlot, "this connection's claim count");
    Bounded(s.handle_count.load(), kHandleCount, "this connection's handle count");
  }
  if (!damage_.empty()) Lose(file + " is damaged: " + damage_);
}

int SharedState::AcquireSlot(const std::string& lock_id, std::int32_t pid) {
  SharedHeader& h = header();
  int found = -1;
  {
    HeldMutex lock(*this);
    const std::uint32_t limit = Bounded(h.slot_limit.load(), kSlotCount, "the slot limit");
    for (std::uint32_t i = 0; i < kSlotCount; ++i) {
      if (i >= limit || slot(static_cast<int>(i)).state.load() == kFree) {
        found = static_cast<int>(i);
        break;
      }
    }
    if (found < 0) return -1;
    if (static_cast<std::uint32_t>(found) >= limit) {
      h.slot_limit.store(static_cast<std::uint32_t>(found) + 1);
    }
    SharedSlot& s = slot(found);
    s.claim_count.store(0);
    s.handle_count.store(0);
    std::memset(s.lock_id, 0, sizeof s.lock_id);
    std::strncpy(s.lock_id, lock_id.c_str(), sizeof s.lock_id - 1);
    s.pid.store(pid);
    own_tenure_ = s.tenure.fetch_add(1) + 1;
    s.state.store(kInUse);
  }
  own_slot_ = found;
  return found;
}

void SharedState::Lose(const std::string& why) {
  if (!lost_.empty()) throw MqiFailure{MQRC_CONNECTION_BROKEN};
  lost_ = why;
  throw StoreError(why, SQLITE_ABORT, MQRC_CONNECTION_BROKEN);
}

SharedSlot& SharedState::Own(int index) {
  if (!lost_.empty()) Lose(lost_);
  SharedSlot& s = slot(index);
  if (index != own_slot_ || s.state.load() != kInUse || s.tenure.load() != own_tenure_) {
    Lose("this connection was taken for dead, its lock file in '" + lock_dir_ +
         "' having gone, and its unit of work was backed out");
  }
  return s;
}

void SharedState::CheckOwnSlot() {
  if (own_slot_ >= 0 || !lost_.empty()) Own(own_slot_);
}

void SharedState::FreeSlot(const SlotOwner& owner) {
  bool claimed = false;
  {
    HeldMutex lock(*this);
    SharedSlot& s = slot(owner.slot);
    if (s.state.load() == kFree || owner.lock_id != LockIdOf(owner.slot, s)) return;
    claimed = s.claim_count.load() > 0;
    if (claimed) MoveAllArrivals();
    s.claim_count.store(0);
    s.handle_count.store(0);
    s.state.store(kFree);
  }
  if (claimed) WakeAll();
}

std::vector<SlotOwner> SharedState::SlotsInUse(int except_slot) {
  std::vector<SlotOwner> owners;
  HeldMutex lock(*this);
  EachSlotInUse([&](int i, const SharedSlot& s) {
    if (i == except_slot) return;
    // A slot whose lock id is damaged names no file: it is left alone (and the damage is
    // noted), never made into a path.
    std::string id = LockIdOf(i, s);
    if (!id.empty()) owners.push_back({i, std::move(id)});
  });
  return owners;
}

std::int32_t SharedState::PidOf(int index) const { return slot(index).pid.load(); }

bool SharedState::IsClaimed(std::int64_t seq, int* owner) const {
  bool claimed = false;
  EachSlotInUse([&](int i, const SharedSlot& s) {
    const std::uint32_t count =
        Bounded(s.claim_count.load(std::memory_order_acquire), kClaimsPerSlot, "a claim count");
    for (std::uint32_t c = 0; c < count && !claimed; ++c) {
      if (s.claims[c].seq.load(std::memory_order_relaxed) == seq) {
        claimed = true;
        if (owner) *owner = i;
      }
    }
  });
  return claimed;
}

SharedState::ClaimResult SharedState::Claim(int index, std::int64_t seq, std::int64_t qid,
                                            std::int32_t backout, ClaimKind kind,
                                            const QueueStamp& read) {
  SharedHeader& h = header();
  HeldMutex lock(*this);
  SharedSlot& s = Own(index);
  if (IsClaimed(seq)) return ClaimResult::kTaken;
  // Removals are counted under the mutex, so none can come between this look and the claim.
  const QueueBucket& bucket = BucketOf(h, qid);
  const std::uint64_t removals = bucket.removals.load();
  const bool beyond_ring = removals - read.removals > kRemovedRing;
  if (!beyond_ring) {
    for (std::uint64_t n = read.removals; n < removals; ++n) {
      if (bucket.removed[n % kRemovedRing].load(std::memory_order_relaxed) == seq) {
        return ClaimResult::kGone;
      }
    }
  }
  const std::uint32_t count = Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count");
  if (count >= kClaimsPerSlot) return ClaimResult::kFull;
  ClaimRecord& record = s.claims[count];
  record.qid = qid;
  record.backout = backout;
  record.kind.store(static_cast<std::int32_t>(kind));
  record.seq.store(seq);
  s.claim_count.store(count + 1, std::memory_order_release);  // publishes the record
  const bool stale = beyond_ring || bucket.arrivals.load() != read.arrivals;
  return stale ? ClaimResult::kStale : ClaimResult::kClaimed;
}

void SharedState::SetLastClaimBackout(int index, std::int32_t backout) {
  HeldMutex lock(*this);
  SharedSlot& s = Own(index);
  const std::uint32_t count = Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count");
  if (count > 0) s.claims[count - 1].backout = backout;
}

void SharedState::EndLastClaim(int index, bool removed) {
  std::int64_t qid = 0;
  {
    HeldMutex lock(*this);
    SharedSlot& s = Own(index);
    const std::uint32_t count = Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count");
    if (count == 0) return;
    const ClaimRecord& last = s.claims[count - 1];
    qid = last.qid;
    NoteClaimGone(last.seq.load(), qid, removed);
    s.claim_count.store(count - 1, std::memory_order_release);
  }
  if (!removed) Wake(qid);
}

void SharedState::NoteClaimGone(std::int64_t seq, std::int64_t qid, bool removed) {
  QueueBucket& bucket = BucketOf(header(), qid);
  if (removed) {
    const std::uint64_t n = bucket.removals.load();
    bucket.removed[n % kRemovedRing].store(seq, std::memory_order_relaxed);
    bucket.removals.store(n + 1, std::memory_order_release);
  } else {
    bucket.arrivals.fetch_add(1);
  }
}

void SharedState::MoveAllArrivals() {
  for (QueueBucket& bucket : header().buckets) bucket.arrivals.fetch_add(1);
}

void SharedState::MarkCommitting(int index, bool committing) {
  HeldMutex lock(*this);
  SharedSlot& s = Own(index);
  const auto from =
      static_cast<std::int32_t>(committing ? ClaimKind::kGot : ClaimKind::kCommitting);
  const auto to = static_cast<std::int32_t>(committing ? ClaimKind::kCommitting : ClaimKind::kGot);
  const std::uint32_t count = Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count");
  for (std::uint32_t c = 0; c < count; ++c) {
    if (s.claims[c].kind.load() == from) s.claims[c].kind.store(to);
  }
}

void SharedState::ReleaseClaims(int index, bool removed) {
  std::vector<std::int64_t> queues;
  {
    HeldMutex lock(*this);
    SharedSlot& s = Own(index);
    const std::uint32_t count = Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count");
    if (count == 0) return;
    for (std::uint32_t c = 0; c < count; ++c) {
      const std::int64_t qid = s.claims[c].qid;
      NoteClaimGone(s.claims[c].seq.load(), qid, removed);
      if (std::find(queues.begin(), queues.end(), qid) == queues.end()) queues.push_back(qid);
    }
    s.claim_count.store(0, std::memory_order_release);
  }
  // Only messages available again wake a waiting get.
  if (!removed) {
    for (std::int64_t qid : queues) Wake(qid);
  }
}

namespace {

// Under the mutex; `count` is the slot's claim count, bounded.
std::vector<ClaimInfo> ClaimsIn(const SharedSlot& s, std::uint32_t count) {
  std::vector<ClaimInfo> claims;
  claims.reserve(count);
  for (std::uint32_t c = 0; c < count; ++c) {
    claims.push_back({s.claims[c].seq.load(), s.claims[c].qid,
                      static_cast<ClaimKind>(s.claims[c].kind.load()), s.claims[c].backout});
  }
  return claims;
}

}  // namespace

std::vector<ClaimInfo> SharedState::ClaimsOf(int index) {
  HeldMutex lock(*this);
  const SharedSlot& s = Own(index);
  return ClaimsIn(s, Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count"));
}

std::optional<std::vector<ClaimInfo>> SharedState::BeginSweep(const SlotOwner& owner) {
  HeldMutex lock(*this);
  SharedSlot& s = slot(owner.slot);
  // A slot left being swept by a sweeper that died is swept again.
  if (s.state.load() == kFree || owner.lock_id != LockIdOf(owner.slot, s)) return std::nullopt;
  s.state.store(kSweeping);
  return ClaimsIn(s, Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count"));
}

std::size_t SharedState::ClaimCount(int index) const {
  return Bounded(slot(index).claim_count.load(), kClaimsPerSlot, "a claim count");
}

std::int64_t SharedState::GotOn(std::int64_t qid) {
  HeldMutex lock(*this);
  std::int64_t got = 0;
  EachSlotInUse([&](int, const SharedSlot& s) {
    const std::uint32_t count = Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count");
    for (std::uint32_t c = 0; c < count; ++c) {
      if (s.claims[c].qid == qid &&
          s.claims[c].kind.load() == static_cast<std::int32_t>(ClaimKind::kGot)) {
        ++got;
      }
    }
  });
  return got;
}

std::vector<int> SharedState::RegisterHandle(int index, std::int64_t qid, std::int32_t mode) {
  HeldMutex lock(*this);
  SharedSlot& s = Own(index);
  std::vector<int> conflicts;
  if (mode & (kInputShared | kInputExclusive)) {
    // An exclusive request clashes with any input handle, a shared one with an exclusive.
    const std::int32_t clashing =
        (mode & kInputExclusive) ? (kInputShared | kInputExclusive) : kInputExclusive;
    EachSlotInUse([&](int i, const SharedSlot& s) {
      const std::uint32_t count = Bounded(s.handle_count.load(), kHandleCount, "a handle count");
      for (std::uint32_t k = 0; k < count; ++k) {
        if (s.handles[k].qid == qid && (s.handles[k].mode & clashing)) {
          conflicts.push_back(i);
          return;
        }
      }
    });
    if (!conflicts.empty()) return conflicts;
  }
  const std::uint32_t count = Bounded(s.handle_count.load(), kHandleCount, "a handle count");
  if (count >= kHandleCount) throw MqiFailure{MQRC_HANDLE_NOT_AVAILABLE};
  s.handles[count].qid = qid;
  s.handles[count].mode = mode;
  s.handle_count.store(count + 1, std::memory_order_release);
  return conflicts;
}

void SharedState::UnregisterHandle(int index, std::int64_t qid, std::int32_t mode) {
  HeldMutex lock(*this);
  SharedSlot& s = Own(index);
  const std::uint32_t count = Bounded(s.handle_count.load(), kHandleCount, "a handle count");
  for (std::uint32_t k = 0; k < count; ++k) {
    if (s.handles[k].qid == qid && s.handles[k].mode == mode) {
      s.handles[k] = s.handles[count - 1];
      s.handle_count.store(count - 1, std::memory_order_release);
      return;
    }
  }
}

OpenCounts SharedState::Counts(std::int64_t qid) {
  HeldMutex lock(*this);
  return CountsHeld(qid);
}

OpenCounts SharedState::CountsHeld(std::int64_t qid) const {
  OpenCounts counts;
  EachSlotInUse([&](int, const SharedSlot& s) {
    const std::uint32_t count = Bounded(s.handle_count.load(), kHandleCount, "a handle count");
    for (std::uint32_t k = 0; k < count; ++k) {
      if (s.handles[k].qid != qid) continue;
      if (s.handles[k].mode & (kInputShared | kInputExclusive)) ++counts.input;
      if (s.handles[k].mode & kOutput) ++counts.output;
    }
  });
  return counts;
}

std::vector<HandleInfo> SharedState::HandlesOn(std::int64_t qid) {
  HeldMutex lock(*this);
  std::vector<HandleInfo> handles;
  EachSlotInUse([&](int i, const SharedSlot& s) {
    bool got = false;
    const std::uint32_t claims = Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count");
    for (std::uint32_t c = 0; c < claims && !got; ++c) {
      got = s.claims[c].kind.load() == static_cast<std::int32_t>(ClaimKind::kGot);
    }
    const std::uint32_t count = Bounded(s.handle_count.load(), kHandleCount, "a handle count");
    for (std::uint32_t k = 0; k < count; ++k) {
      if (s.handles[k].qid != qid) continue;
      handles.push_back({{i, std::string(s.lock_id)}, s.pid.load(), s.handles[k].mode, got});
    }
  });
  return handles;
}

bool SharedState::AnyHandleOn(std::int64_t qid, int own_slot, std::int32_t own_mode) const {
  bool any = false;
  bool own_seen = false;
  EachSlotInUse([&](int i, const SharedSlot& s) {
    const std::uint32_t count = Bounded(s.handle_count.load(), kHandleCount, "a handle count");
    for (std::uint32_t k = 0; k < count && !any; ++k) {
      if (s.handles[k].qid != qid) continue;
      if (i == own_slot && s.handles[k].mode == own_mode && !own_seen) {
        own_seen = true;
        continue;
      }
      any = true;
    }
  });
  return any;
}

bool SharedState::AnyClaimOn(std::int64_t qid) const {
  bool any = false;
  EachSlotInUse([&](int, const SharedSlot& s) {
    const std::uint32_t count = Bounded(s.claim_count.load(), kClaimsPerSlot, "a claim count");
    for (std::uint32_t c = 0; c < count && !any; ++c) any = s.claims[c].qid == qid;
  });
  return any;
}

void SharedState::DeleteUnclaimed(const std::function<void()>& remove) {
  {
    HeldMutex lock(*this);
    remove();
    MoveAllArrivals();
  }
  WakeAll();
}

bool SharedState::DeleteIfUnused(std::int64_t qid, const std::function<void()>& remove,
                                 int own_slot, std::int32_t own_mode) {
  {
    HeldMutex lock(*this);
    if (AnyHandleOn(qid, own_slot, own_mode) || AnyClaimOn(qid)) return false;
    remove();
    MoveAllArrivals();
  }
  WakeAll();
  return true;
}

bool SharedState::quiescing() const { return header().quiescing.load() != 0; }

void SharedState::SetQuiescing(bool quiescing) {
  header().quiescing.store(quiescing ? 1 : 0);
  WakeAll();  // a waiting get that fails if quiescing must see it at once
}

QueueStamp SharedState::StampOf(std::int64_t qid) const {
  const QueueBucket& bucket = BucketOf(header(), qid);
  QueueStamp stamp;
  stamp.arrivals = bucket.arrivals.load();
  stamp.removals = bucket.removals.load();
  return stamp;
}

bool SharedState::ArrivalsSince(std::int64_t qid, const QueueStamp& read) const {
  return BucketOf(header(), qid).arrivals.load() != read.arrivals;
}

void SharedState::NoteChange() {
  MoveAllArrivals();
  WakeAll();
}

void SharedState::NoteChange(std::int64_t qid) {
  BucketOf(header(), qid).arrivals.fetch_add(1);
  Wake(qid);
}

}  // namespace qmlite
