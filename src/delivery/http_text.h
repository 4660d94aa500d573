// Text helpers of the HTTP post's log lines: the URL with its password hidden, response
// bytes made into valid UTF-8, and the standard reason phrases for protocols whose
// status line has none (HTTP/2).
#pragma once

#include <string>

namespace vantrel {

// `url` with the password of its userinfo replaced by "***" (https://user:***@host/),
// for every log line that shows a URL. A URL without a password is returned unchanged.
std::string RedactURL(const std::string& url);

// `bytes` as UTF-8 text: every byte sequence that is not valid UTF-8 (a stray
// continuation byte, a truncated or overlong sequence, a surrogate, above U+10FFFF)
// becomes U+FFFD, one per maximal invalid subpart.
std::string ToValidUTF8(const std::string& bytes);

// The standard reason phrase of an HTTP status code (RFC 9110), or "" when unknown.
const char* StandardReasonPhrase(long status);

}  // namespace vantrel
