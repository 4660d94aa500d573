// End-to-end runs of what start-up checks for the posts and what they then carry: a URL,
// header file or CA file that cannot be used ends the run before the queue manager is
// contacted, so no message is got and no backout count rises; an API key from the header
// file reaches the listener on every post and never the log; a listener whose certificate
// a private CA signed is trusted with -A and refused without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_lines.h"
#include "support/http_listener.h"
#include "support/qmlite_home.h"

namespace vantrel::test {
namespace {

const std::string kBody = R"({"n":1})";
const std::string kPosted = R"({"n": 1})";
const std::string kKey = "ApiKey VnVsdGNvbW1vbjpzM2NyZXQta2V5";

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
  const std::string others =
      "may be read or changed by others (mode 0644): allow its owner alone (chmod 600)";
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
      refused("a header file others may read", "Header file '{dir}/headers' " + others)
          .WithFile("headers", "Authorization: " + kKey + "\n", 0644)
          .Run(Args({"-H", "{dir}/headers"})),
      refused("a header file with a line that is not a header",
              "Header file '{dir}/headers' line 2 is not a header line of the form 'Name: value'")
          .WithFile("headers", "# key\n" + kKey + "\n")
          .Run(Args({"-H", "{dir}/headers"}))
          .NeverShows("VnVsdGNvbW1vbjpzM2NyZXQta2V5"),
      refused("a header file that sets Content-type",
              "Header file '{dir}/headers' line 1 sets Content-Type, which the program sets itself")
          .WithFile("headers", "Content-Type: text/plain\n")
          .Run(Args({"-H", "{dir}/headers"})),
      refused("a header file that is missing",
              "Header file '{dir}/none' cannot be read: No such file or directory")
          .Run(Args({"-H", "{dir}/none"})),
      refused("a CA file without a certificate",
              "CA file '{dir}/ca.pem' holds no PEM certificate (-----BEGIN CERTIFICATE-----)")
          .WithFile("ca.pem", "not PEM\n", 0644)
          .Run(Args({"-A", "{dir}/ca.pem"})),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

TEST(ListenerAccessE2E, HeadersOfTheHeaderFileGoWithEveryPost) {
  const std::string file =
      "# the cluster's API key\nAuthorization: " + kKey + "\r\n\nX-Opaque-Id: vantrel-run\n";
  const std::vector<Scenario> scenarios = {
      Scenario("the API key reaches the listener, the log names the headers only")
          .WithFile("headers", file)
          .Messages({kBody, kBody})
          .Run(Args({"-H", "{dir}/headers"}))
          .Answers({Answer(200, "OK"), Answer(401, "Unauthorized", "bad key")})
          .Ends(1, "HTTP Failure")
          .Log(
              Lines({{"Header file '{dir}/headers' adds to every post: Authorization, X-Opaque-Id"},
                     Start(),
                     Delivered(kBody),
                     {Got(kBody.size()), "Message is valid JSON",
                      "Posting application/json message to '{base}/'",
                      "Status: Unauthorized Response: 'bad key'"},
                     PostFailed("{base}/", "HTTP status 401 Unauthorized"),
                     TidyUpLines()}))
          .Leaves(2, {1, 1})
          .Received({{"/", "application/json", kPosted}, {"/", "application/json", kPosted}})
          .EveryRequestHas("Authorization", kKey)
          .EveryRequestHas("X-Opaque-Id", "vantrel-run")
          .NeverShows("VnVsdGNvbW1vbjpzM2NyZXQta2V5"),
      Scenario("without -v nothing about the headers is logged")
          .Quiet()
          .WithFile("headers", file)
          .Messages({kBody})
          .Run(Args({"-H", "{dir}/headers"}))
          .Log({})
          .EveryRequestHas("Authorization", kKey),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

TEST(ListenerAccessE2E, APrivateCaIsTrustedWithItsFile) {
  const std::vector<Scenario> scenarios = {
      Scenario("with -A the listener's certificate is verified by the private CA")
          .PrivateCa()
          .Messages({kBody})
          .Run(Args({"-A", "{ca}"}))
          .Log(Lines({{"HTTPS listeners are verified with the CAs of '{ca}'"},
                      Start(),
                      Delivered(kBody),
                      {Commit(1, kBody.size()), kNoMore},
                      TidyUpLines()}))
          .Leaves(0)
          .Received({{"/", "application/json", kPosted}}),
      Scenario("without -A the same listener fails verification")
          .PrivateCa()
          .Messages({kBody})
          .Run(Args())
          .Ends(1, "HTTP Failure")
          .Log(Lines({Start(),
                      {Got(kBody.size()), "Message is valid JSON",
                       "Posting application/json message to '{base}/'"},
                      PostFailed("{base}/",
                                 "{re}SSL certificate problem: unable to get local "
                                 "issuer certificate.*"),
                      TidyUpLines()}))
          .Leaves(1, {1})
          .Received({}),
  };
  for (const Scenario& s : scenarios) RunScenario(s);
}

}  // namespace
}  // namespace vantrel::test
