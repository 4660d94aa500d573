// The message lines that take inserts, and runmqsc's summary with its words for one and
// for none.
#include "mqsc_messages.h"

#include <cstdio>

namespace qmlite::amq {

std::string ObjectNotFound(const std::string& name) {
  return "AMQ8147E: IBM MQ object " + name + " not found.";
}

std::string ErrorOccurred(MQLONG reason) {
  char hex[16];
  // The "%X" format writes the reason in upper-case hexadecimal with no leading zeros or "0x", so
  // 2085 prints as "825". A negative MQLONG is first converted to unsigned, so it prints its full
  // 32-bit pattern, which is 8 digits and fits the 16-byte buffer with its NUL.
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(reason));
  return std::string("AMQ8101S: IBM MQ error (") + hex + ") has occurred.";
}

std::string Starting(const std::string& qmname) {
  return "Starting MQSC for queue manager " + qmname + ".";
}

// Each line picks its wording from its own count: 0 gives "No", 1 gives "One", and any other value
// is written in digits with plural wording. For example, Summary(3, 0, 1) gives "3 MQSC commands
// read.", "No commands have a syntax error." and "One valid MQSC command could not be processed.".
std::string Summary(int read, int syntax_errors, int failed) {
  std::string text;
  text += read == 0   ? std::string("No MQSC commands read.\n")
          : read == 1 ? std::string("One MQSC command read.\n")
                      : std::to_string(read) + " MQSC commands read.\n";
  text += syntax_errors == 0   ? std::string("No commands have a syntax error.\n")
          : syntax_errors == 1 ? std::string("One command has a syntax error.\n")
                               : std::to_string(syntax_errors) + " commands have a syntax error.\n";
  text += failed == 0   ? std::string("All valid MQSC commands were processed.\n")
          : failed == 1 ? std::string("One valid MQSC command could not be processed.\n")
                        : std::to_string(failed) + " valid MQSC commands could not be processed.\n";
  return text;
}

}  // namespace qmlite::amq
