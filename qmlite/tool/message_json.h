// One stored message as a line of JSON for `qmlite browse --json`: the descriptor fields
// tests and users look at (ids in hex, text fields without their blank padding) and the
// body in base64, so any bytes survive.
#pragma once

#include <string>

#include "admin/admin.h"

namespace qmlite {

std::string HexBytes(const unsigned char* bytes, std::size_t length);
std::string Base64(const std::string& bytes);
// A JSON string literal. Bytes above 0x7F are read as Latin-1 (MQMD text fields have no
// guaranteed encoding), control characters are escaped.
std::string JsonString(const std::string& text);
// A fixed-width MQMD text field without trailing blanks and NULs.
std::string TrimField(const char* field, std::size_t width);

// {"msgid":"..","correlid":"..","backout_count":0,"put_appl_name":"..",
//  "user_identifier":"..","format":"MQSTR","ccsid":1208,"encoding":546,"priority":0,
//  "expiry":-1,"persistence":0,"put_date":"..","put_time":"..","reply_to_q":"..","length":5,
//  "body_base64":".."} without a line end.
std::string MessageToJson(const StoredMessage& message);

}  // namespace qmlite
