// JSON form of a stored message.
#include "message_json.h"

#include <cstdio>

namespace qmlite {

// Lowercase hex, two digits per byte, high nibble first; for example the byte 0xA7 becomes "a7".
// Used for the fixed-size MsgId and CorrelId, zero bytes included.
std::string HexBytes(const unsigned char* bytes, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

// Standard base64 with '=' padding: each 3 bytes become 4 characters. For example, "Ma" gives
// "TWE=" and "M" gives "TQ==".
std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string TrimField(const char* field, std::size_t width) {
  // The field ends at its first NUL or at width, whichever comes first, and trailing blanks are
  // then dropped. For example, a Format of "MQSTR" followed by three blanks gives "MQSTR".
  std::size_t end = 0;
  while (end < width && field[end] != '\0') ++end;
  while (end > 0 && field[end - 1] == ' ') --end;
  return std::string(field, end);
}

// The keys always come in the same order. "length" is the body's byte count, and the body itself
// goes out as base64, so binary bodies fit in the one-line output.
std::string MessageToJson(const StoredMessage& message) {
  const MQMD& md = message.md;
  auto text = [](const auto& field) { return JsonString(TrimField(field, sizeof field)); };
  std::string out = "{";
  out += "\"msgid\":\"" + HexBytes(md.MsgId, sizeof md.MsgId) + "\"";
  out += ",\"correlid\":\"" + HexBytes(md.CorrelId, sizeof md.CorrelId) + "\"";
  out += ",\"backout_count\":" + std::to_string(md.BackoutCount);
  out += ",\"put_appl_name\":" + text(md.PutApplName);
  out += ",\"user_identifier\":" + text(md.UserIdentifier);
  out += ",\"format\":" + text(md.Format);
  out += ",\"ccsid\":" + std::to_string(md.CodedCharSetId);
  out += ",\"encoding\":" + std::to_string(md.Encoding);
  out += ",\"priority\":" + std::to_string(md.Priority);
  out += ",\"expiry\":" + std::to_string(md.Expiry);
  out += ",\"persistence\":" + std::to_string(md.Persistence);
  out += ",\"put_date\":" + text(md.PutDate);
  out += ",\"put_time\":" + text(md.PutTime);
  out += ",\"reply_to_q\":" + text(md.ReplyToQ);
  out += ",\"length\":" + std::to_string(message.body.size());
  out += ",\"body_base64\":\"" + Base64(message.body) + "\"";
  return out + "}";
}

}  // namespace qmlite
