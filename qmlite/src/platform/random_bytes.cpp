// The two halves of RandomBytes.
#include "platform/random_bytes.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#else
#include <unistd.h>
#endif

#include <algorithm>

namespace qmlite {

bool RandomBytes(unsigned char* out, std::size_t size) {
#ifdef _WIN32
  return BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) ==
         0;
#else
  // getentropy gives at most 256 bytes a call.
  constexpr std::size_t kMostPerCall = 256;
  for (std::size_t done = 0; done < size;) {
    const std::size_t part = std::min(kMostPerCall, size - done);
    if (getentropy(out + done, part) != 0) return false;
    done += part;
  }
  return true;
#endif
}

}  // namespace qmlite
