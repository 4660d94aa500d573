// PBKDF2 hashing and checking of queue-manager passwords (OpenSSL libcrypto).
#include "auth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

#include "errors.h"

namespace qmlite {
namespace {

// These parameters apply to new hashes. VerifyPassword takes the iteration count from the stored
// hash, so changing kIterations leaves old hashes verifiable. kKeyBytes is used by both functions,
// so a stored key of any other length never verifies.
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// Writes lowercase hex, two characters per byte, high nibble first: the byte 0xA3 becomes "a3".
// FromHex accepts only lowercase, so the two must stay in step.
std::string ToHex(const unsigned char* data, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
  return out;
}

// Reverses ToHex. An odd length, or any character outside 0-9 and a-f (uppercase included),
// returns false. In that case `out` may hold the bytes decoded so far. An empty string gives an
// empty vector and true.
bool FromHex(const std::string& hex, std::vector<unsigned char>& out) {
  if (hex.size() % 2) return false;
  out.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      char c = hex[i + static_cast<std::size_t>(k)];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out.push_back(static_cast<unsigned char>(v));
  }
  return true;
}

// Writes exactly kKeyBytes bytes into `key` with PBKDF2-HMAC-SHA256, and is true only when OpenSSL
// reports 1.
bool Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* key) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(), kKeyBytes,
                           key) == 1;
}

}  // namespace

// Each call draws a fresh 16-byte salt, so the same password hashes differently every time. A
// failure of either the random source or the derivation throws AdminError instead of returning a
// partial hash. The raw key is wiped once it has been turned into hex.
PasswordHash HashPassword(const std::string& password) {
  std::vector<unsigned char> salt(kSaltBytes);
  unsigned char key[kKeyBytes];
  if (RAND_bytes(salt.data(), kSaltBytes) != 1 || !Derive(password, salt, kIterations, key)) {
    throw AdminError("cannot hash the password (OpenSSL failure)");
  }
  PasswordHash hash{ToHex(salt.data(), salt.size()), kIterations, ToHex(key, kKeyBytes)};
  OPENSSL_cleanse(key, sizeof key);
  return hash;
}

// A malformed stored hash, a wrong key length, a non-positive iteration count or a failed
// derivation all give false rather than an exception. CRYPTO_memcmp takes the same time wherever
// the bytes differ.
bool VerifyPassword(const std::string& password, const PasswordHash& stored) {
  std::vector<unsigned char> salt, expected;
  if (!FromHex(stored.salt_hex, salt) || !FromHex(stored.key_hex, expected) ||
      expected.size() != kKeyBytes || stored.iterations <= 0) {
    return false;
  }
  unsigned char key[kKeyBytes];
  if (!Derive(password, salt, stored.iterations, key)) return false;
  bool same = CRYPTO_memcmp(key, expected.data(), kKeyBytes) == 0;
  OPENSSL_cleanse(key, sizeof key);
  return same;
}

}  // namespace qmlite
