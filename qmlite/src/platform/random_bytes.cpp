// The two halves of RandomBytes.
#include "platform/random_bytes.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#else
#include <openssl/rand.h>
#endif

namespace qmlite {

bool RandomBytes(unsigned char* out, std::size_t size) {
#ifdef _WIN32
  return BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) ==
         0;
#else
  return RAND_bytes(out, static_cast<int>(size)) == 1;
#endif
}

}  // namespace qmlite
