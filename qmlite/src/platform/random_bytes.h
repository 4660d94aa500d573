// Random bytes from the system's cryptographic generator: the kernel's (getentropy) on
// POSIX, CNG's (BCryptGenRandom) on Windows, for salts and the names of lock files and
// mutexes. Not OpenSSL's: its generator's first use costs a process about 9 ms, which
// every connect paid for its lock file's name.
#pragma once

#include <cstddef>

namespace qmlite {

// Fills `out` with `size` random bytes; false when the generator fails.
bool RandomBytes(unsigned char* out, std::size_t size);

}  // namespace qmlite
