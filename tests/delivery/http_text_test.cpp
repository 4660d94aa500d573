// Pins the HTTP post's text helpers: which part of a URL is hidden, how invalid UTF-8 in
// a response is replaced, and the standard reason phrases used when a status line has none.
#include "delivery/http_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

TEST(RedactURLTest, HidesOnlyThePassword) {
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"https://user:secret@host/path", "https://user:***@host/path"},
      {"http://user:secret@127.0.0.1:9200/_bulk", "http://user:***@127.0.0.1:9200/_bulk"},
      {"https://user:secret@host", "https://user:***@host"},
      {"https://user:secret@host?q=1", "https://user:***@host?q=1"},
      {"https://user:secret@host#frag", "https://user:***@host#frag"},
      // A raw '@' in the password: everything up to the last '@' of the authority goes.
      {"https://user:p@ss@host/", "https://user:***@host/"},
      // The password may hold further colons; the user name ends at the first one.
      {"https://user:a:b@host/", "https://user:***@host/"},
      {"https://user:%40x@host/", "https://user:***@host/"},
      {"HTTPS://User:Secret@Host/", "HTTPS://User:***@Host/"},
      // No password to hide.
      {"https://host/path", "https://host/path"},
      {"https://user@host/path", "https://user@host/path"},
      {"https://user:@host/path", "https://user:@host/path"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      // '@' and ':' after the authority are not userinfo.
      {"https://host/a:b@c", "https://host/a:b@c"},
      {"https://host/p?u=x:y@z", "https://host/p?u=x:y@z"},
      {"https://host/p?next=http://u:pw@other/", "https://host/p?next=http://u:pw@other/"},
      // A URL without a scheme is refused by the post, and still shown hidden.
      {"user:secret@host/path", "user:***@host/path"},
      {"//user:secret@host/", "//user:***@host/"},
      {"host:9200/path", "host:9200/path"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(RedactURL(c.url), c.expected);
  }
}

TEST(ToValidUTF8Test, KeepsValidTextAndReplacesEachInvalidSubpart) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain {\"ok\": true}", "plain {\"ok\": true}"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last code point
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\x80\x80", r + r},  // stray continuation bytes
      {"\xC3", r},          // truncated at the end
      {"\xC3"
       "A",
       r + "A"},  // truncated before ASCII
      {"\xE2\x82"
       "A",
       r + "A"},                            // a truncated sequence is one subpart
      {"\xC0\xAF", r + r},                  // overlong '/'
      {"\xE0\x80\xAF", r + r + r},          // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF5\x80", r + r},
      {"\xFE\xFF", r + r},
      {"ok \xC3\xA9\xFF", "ok \xC3\xA9" + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(ToValidUTF8(c.bytes), c.expected);
  }
}

TEST(StandardReasonPhraseTest, KnownAndUnknownCodes) {
  EXPECT_STREQ(StandardReasonPhrase(200), "OK");
  EXPECT_STREQ(StandardReasonPhrase(201), "Created");
  EXPECT_STREQ(StandardReasonPhrase(301), "Moved Permanently");
  EXPECT_STREQ(StandardReasonPhrase(400), "Bad Request");
  EXPECT_STREQ(StandardReasonPhrase(429), "Too Many Requests");
  EXPECT_STREQ(StandardReasonPhrase(500), "Internal Server Error");
  EXPECT_STREQ(StandardReasonPhrase(503), "Service Unavailable");
  EXPECT_STREQ(StandardReasonPhrase(599), "");
  EXPECT_STREQ(StandardReasonPhrase(0), "");
}

}  // namespace
}  // namespace vantrel
