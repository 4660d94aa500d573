// The check of the listener URL that start-up makes once, before the queue manager is
// contacted, and the HTTP client makes again before it posts: a URL that libcurl parses,
// with the scheme http or https.
#pragma once

#include <optional>
#include <string>

namespace vantrel {

// Why `url` cannot be used as the listener URL ("it has no scheme (http:// or https://)",
// "the scheme 'ftp' is not http or https", or libcurl's text for the fault of its syntax);
// nothing when it can. Throws std::bad_alloc when libcurl runs out of memory.
std::optional<std::string> ListenerURLFault(const std::string& url);

}  // namespace vantrel
