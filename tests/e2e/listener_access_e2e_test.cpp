// End-to-end runs of what start-up checks for the posts: a URL that cannot be used ends
// the run before the queue manager is contacted, so no message is got and no backout
// count rises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_lines.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

const std::string kBody = R"({"n":1})";

TEST(ListenerAccessE2E, StartUpRefusesWhatEveryPostWouldFailOn) {
  auto refused = [](const std::string& name, const std::string& message) {
    return Scenario(name)
        .Messages({kBody, kBody})
        .Run(Args())
        .Ends(1, message)
        .Log({message})
        .Leaves(2, {0, 0})
        .Received({});
  };
  const std::vector<Scenario> scenarios = {
      refused("a URL without a scheme is refused, not taken as http",
              "LstrURL rejected: it has no scheme (http:// or https://)")
          .Url("127.0.0.1:{port}/"),
      refused("a host name without a scheme",
              "LstrURL rejected: it has no scheme (http:// or https://)")
          .Url("localhost:{port}/"),
      refused("a scheme other than http and https",
              "LstrURL rejected: the scheme 'ftp' is not http or https")
          .Url("ftp://127.0.0.1:{port}/"),
      refused("a URL libcurl cannot parse",
              "LstrURL rejected: Port number was not a decimal number between 0 and 65535")
          .Url("http://127.0.0.1:99999/"),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

}  // namespace
}  // namespace vantrel::test
