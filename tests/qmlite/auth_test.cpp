// Password hashes: the stored form is PBKDF2-HMAC-SHA256 as RFC 7914 gives its vectors,
// whichever library derives it (OpenSSL on POSIX, CNG on Windows), so a queue manager's
// file made on one platform checks passwords the same on the other.
#include "platform/auth.h"

#include <gtest/gtest.h>

namespace qmlite_test {
namespace {

TEST(PasswordHash, StoredHashesVerifyAsTheStandardVectorsSay) {
  const struct {
    const char* password;
    qmlite::PasswordHash stored;
    bool verifies;
  } cases[] = {
      // RFC 7914 section 11, the first 32 bytes of each derived key.
      {"passwd",
       {"73616c74", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
       true},
      {"Password",
       {"4e61436c", 80000, "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"},
       true},
      {"Passwort",
       {"4e61436c", 80000, "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"},
       false},
      // Malformed stored forms never verify.
      {"passwd", {"73616c74", 1, "55ac046e"}, false},
      {"passwd",
       {"7361XX74", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
       false},
      {"passwd",
       {"73616c74", 0, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + " " + c.stored.salt_hex + " " + c.stored.key_hex);
    EXPECT_EQ(qmlite::VerifyPassword(c.password, c.stored), c.verifies);
  }
}

// (That a fresh hash checks its password and no other: mqi_connect_test.cpp.)
TEST(PasswordHash, EachHashHasASaltOfItsOwn) {
  const qmlite::PasswordHash first = qmlite::HashPassword("secret");
  const qmlite::PasswordHash second = qmlite::HashPassword("secret");
  EXPECT_EQ(first.iterations, 100000);
  EXPECT_EQ(first.salt_hex.size(), 32u);
  EXPECT_NE(first.salt_hex, second.salt_hex);
  EXPECT_NE(first.key_hex, second.key_hex);
}

}  // namespace
}  // namespace qmlite_test
