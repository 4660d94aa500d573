// Random bytes from the system's cryptographic generator: OpenSSL's on POSIX, CNG's
// (BCryptGenRandom) on Windows, for salts and the names of lock files and mutexes.
#pragma once

#include <cstddef>

namespace qmlite {

// Fills `out` with `size` random bytes; false when the generator fails.
bool RandomBytes(unsigned char* out, std::size_t size);

}  // namespace qmlite
