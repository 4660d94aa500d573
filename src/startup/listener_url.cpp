// The listener URL's check, by libcurl's own URL parser, so that start-up refuses exactly
// the URLs the post would refuse.
#include "startup/listener_url.h"

#include <curl/curl.h>

#include <memory>
#include <new>

#include "base/ascii_case.h"

namespace vantrel {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};

}  // namespace

std::optional<std::string> ListenerURLFault(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) throw std::bad_alloc();
  // No CURLU_GUESS_SCHEME: a URL without a scheme is refused rather than taken as http.
  CURLUcode uc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (uc == CURLUE_OUT_OF_MEMORY) throw std::bad_alloc();
  if ((uc == CURLUE_BAD_SCHEME || uc == CURLUE_NO_SCHEME || uc == CURLUE_UNSUPPORTED_SCHEME) &&
      url.find("://") == std::string::npos) {
    return "it has no scheme (http:// or https://)";
  }
  if (uc != CURLUE_OK) return std::string(curl_url_strerror(uc));
  char* raw = nullptr;
  uc = curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw, 0);
  std::unique_ptr<char, CurlStringDeleter> scheme(raw);
  if (uc == CURLUE_OUT_OF_MEMORY) throw std::bad_alloc();
  if (uc != CURLUE_OK) return std::string(curl_url_strerror(uc));
  if (!EqualsIgnoringAsciiCase(scheme.get(), "http") &&
      !EqualsIgnoringAsciiCase(scheme.get(), "https")) {
    return std::string("the scheme '") + scheme.get() + "' is not http or https";
  }
  return std::nullopt;
}

}  // namespace vantrel
