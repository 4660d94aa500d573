// PBKDF2 hashing and checking of queue-manager passwords: OpenSSL's libcrypto on POSIX,
// CNG (bcrypt) on Windows, with the same iterations, salt and hex form, so that a store
// made on one verifies on the other.
#include "platform/auth.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#else
#include <openssl/crypto.h>
#include <openssl/evp.h>
#endif

#include <vector>

#include "base/errors.h"
#include "platform/random_bytes.h"

namespace qmlite {
namespace {

// Each hash records its own iteration count, and VerifyPassword derives with that stored count, so
// changing this value affects only hashes made afterwards.
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
#ifdef _WIN32
constexpr char kHashFailure[] = "cannot hash the password (CNG failure)";
#else
constexpr char kHashFailure[] = "cannot hash the password (OpenSSL failure)";
#endif

// Each byte becomes two lowercase digits, high nibble first, so the output is twice the input
// length; for example the byte 0x3f gives "3f".
std::string ToHex(const unsigned char* data, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
  return out;
}

// Only lowercase digits decode, so "3F" fails while "3f" gives 63; an odd length or any other
// character returns false, possibly leaving some bytes already in out.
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

#ifdef _WIN32

// Opens a SHA-256 provider in HMAC mode and writes exactly kKeyBytes into key; false means the
// provider could not be opened or the derivation failed.
bool Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* key) {
  BCRYPT_ALG_HANDLE hmac = nullptr;
  if (BCryptOpenAlgorithmProvider(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr,
                                  BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0) {
    return false;
  }
  // CNG takes the buffers as writable but does not write them.
  std::vector<unsigned char> secret(password.begin(), password.end());
  std::vector<unsigned char> salt_copy(salt);
  const bool ok = BCryptDeriveKeyPBKDF2(hmac, secret.data(), static_cast<ULONG>(secret.size()),
                                        salt_copy.data(), static_cast<ULONG>(salt_copy.size()),
                                        static_cast<ULONGLONG>(iterations), key, kKeyBytes, 0) == 0;
  // The password copy is zeroed before the provider closes, whether or not the derivation
  // succeeded.
  SecureZeroMemory(secret.data(), secret.size());
  BCryptCloseAlgorithmProvider(hmac, 0);
  return ok;
}

void Cleanse(unsigned char* key, std::size_t size) { SecureZeroMemory(key, size); }

// Takes the same time wherever the keys differ.
bool SameKey(const unsigned char* a, const unsigned char* b, std::size_t size) {
  // The volatile accumulator ORs the XOR of every byte pair with no early exit, so any differing
  // byte leaves it non-zero.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < size; ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}

#else

bool Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* key) {
  // PKCS5_PBKDF2_HMAC returns 1 on success; the sizes are cast to int as its signature needs.
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(), kKeyBytes,
                           key) == 1;
}

void Cleanse(unsigned char* key, std::size_t size) { OPENSSL_cleanse(key, size); }

bool SameKey(const unsigned char* a, const unsigned char* b, std::size_t size) {
  return CRYPTO_memcmp(a, b, size) == 0;
}

#endif

}  // namespace

// A fresh random salt is drawn on each call, so two hashes of one password differ. A failure of
// the random source or the derivation throws, and the key is wiped once its hex copy exists.
PasswordHash HashPassword(const std::string& password) {
  std::vector<unsigned char> salt(kSaltBytes);
  unsigned char key[kKeyBytes];
  if (!RandomBytes(salt.data(), kSaltBytes) || !Derive(password, salt, kIterations, key)) {
    throw AdminError(kHashFailure);
  }
  PasswordHash hash{ToHex(salt.data(), salt.size()), kIterations, ToHex(key, kKeyBytes)};
  Cleanse(key, sizeof key);
  return hash;
}

// A malformed stored hash, a key that is not kKeyBytes long, a non-positive count or a failed
// derivation all give false rather than an exception.
bool VerifyPassword(const std::string& password, const PasswordHash& stored) {
  std::vector<unsigned char> salt, expected;
  if (!FromHex(stored.salt_hex, salt) || !FromHex(stored.key_hex, expected) ||
      expected.size() != kKeyBytes || stored.iterations <= 0) {
    return false;
  }
  unsigned char key[kKeyBytes];
  if (!Derive(password, salt, stored.iterations, key)) return false;
  // The comparison runs before the derived key is wiped.
  bool same = SameKey(key, expected.data(), kKeyBytes);
  Cleanse(key, sizeof key);
  return same;
}

}  // namespace qmlite
