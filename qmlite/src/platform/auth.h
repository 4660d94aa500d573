// Password storage for queue managers created with a user id: PBKDF2-HMAC-SHA256 with a
// random salt; only the salt, the iteration count and the derived key are kept.
#pragma once

#include <string>

namespace qmlite {

struct PasswordHash {
  std::string salt_hex;
  int iterations = 0;
  std::string key_hex;
};

PasswordHash HashPassword(const std::string& password);
// Compares in constant time; false for a malformed stored hash.
bool VerifyPassword(const std::string& password, const PasswordHash& stored);

}  // namespace qmlite
