// The log lines that every end-to-end scenario on QM1 and IN is built from: set-up, the
// get, the JSON check and post of a delivered message, the commit and the end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace vantrel::test {

inline const std::string kNoMore = "No more messages on queue 'IN'. Closing application.";

inline std::vector<std::string> Start(int wait = 0, const std::string& boq = "", int bothresh = 0) {
  return {"Connecting to queue manager 'QM1'", "Connected to queue manager 'QM1'",
          "Opened queue 'IN'",
          "Input Queue IN has BOQNAME(" + boq + ") BOTHRESH(" + std::to_string(bothresh) + ")",
          "Getting from queue 'IN' (using " + std::to_string(wait) + " second wait interval)"};
}

inline std::string Got(std::size_t bytes) {
  return "Message Retrieved from Queue 'IN' is " + std::to_string(bytes) + " bytes long";
}

inline std::string Commit(int messages, std::size_t bytes) {
  return "Commit get of " + std::to_string(messages) + (messages == 1 ? " message" : " messages") +
         " (" + std::to_string(bytes) + " bytes of data) from queue 'IN'";
}

// A message got, found valid and posted as JSON to "{base}/", which answers 200.
inline std::vector<std::string> Delivered(const std::string& body) {
  return Lines({{Got(body.size())}, PostedLines()});
}

// The two lines of a failed request to `shown` (the URL as the log shows it).
inline std::vector<std::string> PostFailed(const std::string& shown,
                                           const std::string& description) {
  return {"Posting to '" + shown + "' failed.", description};
}

// -m QM1 -q IN -w 0, then `flags`.
inline std::vector<std::string> Args(const std::vector<std::string>& flags = {}) {
  std::vector<std::string> args = {"-m", "QM1", "-q", "IN", "-w", "0"};
  args.insert(args.end(), flags.begin(), flags.end());
  return args;
}

inline HttpResponse Answer(int status, const std::string& reason, const std::string& body = "") {
  HttpResponse response;
  response.status = status;
  response.reason = reason;
  response.body = body;
  return response;
}

}  // namespace vantrel::test
