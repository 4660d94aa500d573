// URL redaction, UTF-8 repair and the reason-phrase table of the HTTP post's log lines.
#include "delivery/http_text.h"

#include <cctype>
#include <cstddef>

namespace vantrel {

std::string RedactURL(const std::string& url) {
  // The authority runs from after "scheme://" (or from the start when there is no
  // scheme, so a refused URL is hidden as well) to the first '/', '?' or '#'. The
  // userinfo ends at the last '@' in it and the password starts after its first ':';
  // taking the last '@' hides all of a password that holds a raw '@'.
  std::size_t start = 0;
  std::size_t scheme_end = 0;
  while (scheme_end < url.size() &&
         (std::isalnum(static_cast<unsigned char>(url[scheme_end])) || url[scheme_end] == '+' ||
          url[scheme_end] == '-' || url[scheme_end] == '.')) {
    ++scheme_end;
  }
  if (scheme_end > 0 && url.compare(scheme_end, 3, "://") == 0) {
    start = scheme_end + 3;
  } else if (url.compare(0, 2, "//") == 0) {
    start = 2;
  }
  std::size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  std::size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < start) return url;
  std::size_t colon = url.find(':', start);
  if (colon == std::string::npos || colon >= at || colon + 1 == at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

std::string ToValidUTF8(const std::string& bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  if (i == n) return bytes;  // the usual case: ASCII

  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out(bytes, 0, i);
  out.reserve(n + 8);
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    unsigned char b = byte(i);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Length of the sequence and the range allowed for its second byte (this excludes
    // overlong forms, surrogates and code points above U+10FFFF).
    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    std::size_t k = i + 1;
    if (length != 0) {
      for (; k < i + length; ++k) {
        if (k >= n) break;
        unsigned char c = byte(k);
        unsigned char min = k == i + 1 ? lo : 0x80;
        unsigned char max = k == i + 1 ? hi : 0xBF;
        if (c < min || c > max) break;
      }
    }
    if (length != 0 && k == i + length) {
      out.append(bytes, i, length);
    } else {
      out.append(kReplacement);  // one per maximal invalid subpart
    }
    i = k;
  }
  return out;
}

const char* StandardReasonPhrase(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Content Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Content";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

}  // namespace vantrel
