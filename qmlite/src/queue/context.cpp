// Message ids and context fields for put messages.
#include "queue/context.h"

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>
#include <string>

#include "base/fields.h"
#include "platform/program_name.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
// windows.h first: lmcons.h needs its types.
#include <lmcons.h>

#include "platform/file_system.h"
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace qmlite {
namespace {

// Writes the low `bytes` bytes of `value`, most significant first, and drops any higher bits;
// value 0x0102 with bytes 4 gives 00 00 01 02.
void PutBigEndian(unsigned char* out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
}

#ifdef _WIN32

// Gives the name of the user the calling thread runs as, in a buffer of the longest length the
// system allows; an empty string when the call fails.
std::string UserName() {
  wchar_t name[UNLEN + 1];
  DWORD size = UNLEN + 1;
  return GetUserNameW(name, &size) ? Utf8FromWide(name) : std::string();
}

void UtcTime(std::time_t seconds, std::tm* utc) { gmtime_s(utc, &seconds); }

#else

// Looked up once for each effective user the process runs as: reading the password
// database costs a put more than the rest of its work outside the store.
std::string UserName() {
  // The cache is shared by every thread, so the mutex covers both the check and the refill.
  static std::mutex guard;
  static uid_t looked_up_for = static_cast<uid_t>(-1);
  static std::string name;
  const uid_t uid = geteuid();
  std::lock_guard<std::mutex> lock(guard);
  // A change of effective user forces a new lookup, and so does an empty cached name.
  if (uid != looked_up_for || name.empty()) {
    char buffer[4096];
    passwd pw{};
    passwd* result = nullptr;
    // A missing entry, or a failing getpwuid_r, leaves the user as the decimal uid: uid 1001 gives
    // "1001".
    const bool found = getpwuid_r(uid, &pw, buffer, sizeof buffer, &result) == 0 && result;
    name = found ? result->pw_name : std::to_string(uid);
    looked_up_for = uid;
  }
  return name;
}

void UtcTime(std::time_t seconds, std::tm* utc) { gmtime_r(&seconds, utc); }

#endif

// Falls back to "qmlite" so that PutApplName is never blank when the system gives no program name.
std::string PutApplicationName() {
  const std::string name = ProgramName();
  return name.empty() ? "qmlite" : name;
}

}  // namespace

// The 24 bytes are four fixed bytes, the microsecond clock (8), the process id (4), the counter
// (4) and a per-process random salt (4), each big-endian; the counter wraps after 2^32 ids.
void GenerateMsgId(MQBYTE24 msg_id) {
  static std::atomic<std::uint32_t> counter{0};
  timeval now{};
  gettimeofday(&now, nullptr);
  std::uint64_t micros =
      static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_usec);
  std::memcpy(msg_id, "QML ", 4);
  PutBigEndian(msg_id + 4, micros, 8);
  PutBigEndian(msg_id + 12, static_cast<std::uint64_t>(getpid()), 4);
  PutBigEndian(msg_id + 16, counter.fetch_add(1), 4);
  // Drawn once, at the first call, and kept for the life of the process.
  static const std::uint32_t salt = std::random_device{}();
  PutBigEndian(msg_id + 20, salt, 4);
}

void FillIdentityContext(MQMD& md) {
  SetField(md.UserIdentifier, sizeof md.UserIdentifier, UserName());
  // The accounting token is zeroed as bytes, unlike the character fields, which go through
  // SetField.
  std::memset(md.AccountingToken, 0, sizeof md.AccountingToken);
  SetField(md.ApplIdentityData, sizeof md.ApplIdentityData, "");
}

void FillOriginContext(MQMD& md) {
  md.PutApplType = MQAT_DEFAULT;  // the platform's own: UNIX, or WINDOWSNT on Windows
  SetField(md.PutApplName, sizeof md.PutApplName, PutApplicationName());
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm utc{};
  UtcTime(now.tv_sec, &utc);
  char date[16], time[16];
  // Each field is reduced modulo its width, so the formats always yield exactly eight characters,
  // and only those eight are copied, without the NUL; 13:05:09 with tv_usec 987654 gives
  // "13050998", the last pair being hundredths.
  std::snprintf(date, sizeof date, "%04d%02d%02d", (utc.tm_year + 1900) % 10000,
                (utc.tm_mon + 1) % 100, utc.tm_mday % 100);
  std::snprintf(time, sizeof time, "%02d%02d%02d%02d", utc.tm_hour % 100, utc.tm_min % 100,
                utc.tm_sec % 100, static_cast<int>(now.tv_usec / 10000) % 100);
  std::memcpy(md.PutDate, date, 8);
  std::memcpy(md.PutTime, time, 8);
  SetField(md.ApplOriginData, sizeof md.ApplOriginData, "");
}

void ClearContext(MQMD& md) {
  SetField(md.UserIdentifier, sizeof md.UserIdentifier, "");
  std::memset(md.AccountingToken, 0, sizeof md.AccountingToken);
  SetField(md.ApplIdentityData, sizeof md.ApplIdentityData, "");
  md.PutApplType = MQAT_NO_CONTEXT;
  SetField(md.PutApplName, sizeof md.PutApplName, "");
  SetField(md.PutDate, sizeof md.PutDate, "");
  SetField(md.PutTime, sizeof md.PutTime, "");
  SetField(md.ApplOriginData, sizeof md.ApplOriginData, "");
}

// Identity fields are always copied, byte for byte; origin fields only when `origin` is true.
void CopyContext(const MQMD& from, MQMD& to, bool origin) {
  std::memcpy(to.UserIdentifier, from.UserIdentifier, sizeof to.UserIdentifier);
  std::memcpy(to.AccountingToken, from.AccountingToken, sizeof to.AccountingToken);
  std::memcpy(to.ApplIdentityData, from.ApplIdentityData, sizeof to.ApplIdentityData);
  if (!origin) return;
  to.PutApplType = from.PutApplType;
  std::memcpy(to.PutApplName, from.PutApplName, sizeof to.PutApplName);
  std::memcpy(to.PutDate, from.PutDate, sizeof to.PutDate);
  std::memcpy(to.PutTime, from.PutTime, sizeof to.PutTime);
  std::memcpy(to.ApplOriginData, from.ApplOriginData, sizeof to.ApplOriginData);
}

}  // namespace qmlite
