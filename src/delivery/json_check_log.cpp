// The log lines of the JSON check. The decoded value is written out only when the INFO
// line that shows it would be written, since that costs a full serialisation, and in
// pieces straight into the record.
#include "delivery/json_check_log.h"

#include <string>
#include <string_view>

#include "base/log.h"
#include "delivery/body_pieces.h"

namespace vantrel {

namespace {

// The record "Message: '<text>'", the text coming in pieces from `next` until it gives an
// empty one, so that a large message is not held once more for its log record.
template <typename NextPiece>
void LogShown(LogLevel level, NextPiece next) {
  int stage = 0;  // 0: the opening words, 1: the text, 2: its closing quote
  LogInPieces(level, [&](std::string_view& piece) {
    if (stage == 0) {
      piece = "Message: '";
      stage = 1;
      return true;
    }
    if (stage == 1) {
      piece = next();
      if (!piece.empty()) return true;
      piece = "'";
      stage = 2;
      return true;
    }
    return false;
  });
}

}  // namespace

void LogJsonCheck(const JsonCheckResult& result, std::string_view message, const std::string& QName,
                  bool printmsg) {
  if (result.valid) {
    LogInfo("Message is valid JSON");
    if (printmsg && LogEnabled(LogLevel::kInfo)) {
      JsonPieces pieces(result.document.root());
      std::string piece;
      LogShown(LogLevel::kInfo, [&] {
        if (!pieces.Next(piece)) return std::string_view();
        return std::string_view(piece);
      });
    }
    return;
  }
  LogError("Invalid JSON message from queue '" + QName + "'.");
  if (printmsg) {
    bool given = false;
    LogShown(LogLevel::kError, [&] {
      const std::string_view piece = given ? std::string_view() : message;
      given = true;
      return piece;
    });
  }
  LogError("JSON Decode Error: " + result.fault.Description());
}

}  // namespace vantrel
