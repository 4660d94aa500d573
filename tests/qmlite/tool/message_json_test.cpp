// The helpers of `qmlite browse --json`: hex ids, base64 bodies, JSON strings, MQMD fields.
#include "message_json.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qmlite {
namespace {

TEST(MessageJson, EncodesBytesAndText) {
  // The rows cover input lengths 0 to 4, so the output ends in zero, two, one, zero and two '='
  // signs. The last row is built with an explicit length of 3, so the NUL and 0xff bytes are
  // encoded instead of the input stopping at the NUL: 00 ff 10 gives "AP8Q".
  const std::pair<std::string, std::string> base64[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\x10", 3), "AP8Q"},
  };
  for (const auto& [bytes, expected] : base64) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Base64(bytes), expected);
  }
  const unsigned char id[] = {0x00, 0x0f, 0xa0, 0xff};
  // Each byte becomes two lowercase hex digits and keeps its leading zero, so 0x0f gives "0f" and
  // not "f".
  EXPECT_EQ(HexBytes(id, sizeof id), "000fa0ff");
  EXPECT_EQ(JsonString("a\"b\\c\n\x01\xe9"), "\"a\\\"b\\\\c\\u000a\\u0001\\u00e9\"");
  const char field[8] = {'M', 'Q', 'S', 'T', 'R', ' ', ' ', ' '};
  EXPECT_EQ(TrimField(field, sizeof field), "MQSTR");
  const char nul_field[6] = {'a', 'b', '\0', 'x', 'x', 'x'};
  // The field ends at the first NUL, so the bytes after it are dropped even though they are not
  // blanks.
  EXPECT_EQ(TrimField(nul_field, sizeof nul_field), "ab");
}

TEST(MessageJson, ShowsTheDescriptorFieldsOfAMessage) {
  StoredMessage m{{MQMD_DEFAULT}, "hi"};
  std::memset(m.md.MsgId, 0xab, sizeof m.md.MsgId);
  std::memcpy(m.md.Format, MQFMT_STRING, sizeof m.md.Format);
  std::memcpy(m.md.PutApplName, "qmlite", 6);
  m.md.CodedCharSetId = 1208;
  m.md.BackoutCount = 2;
  const std::string json = MessageToJson(m);
  std::string ab_id;
  // MsgId has 24 bytes, each 0xab, so its hex form is 48 characters.
  for (int i = 0; i < 24; ++i) ab_id += "ab";
  // The leading '{' shows that msgid is the first key.
  EXPECT_NE(json.find("{\"msgid\":\"" + ab_id + "\","), std::string::npos) << json;
  EXPECT_NE(json.find("\"correlid\":\"" + std::string(48, '0') + "\""), std::string::npos);
  EXPECT_NE(json.find("\"backout_count\":2,"), std::string::npos);
  EXPECT_NE(json.find("\"put_appl_name\":\"qmlite\","), std::string::npos);
  EXPECT_NE(json.find("\"format\":\"MQSTR\","), std::string::npos);
  EXPECT_NE(json.find("\"ccsid\":1208,"), std::string::npos);
  EXPECT_NE(json.find("\"length\":2,"), std::string::npos);
  // The length is the 2 bytes of "hi", and the '}' after its base64 shows that body_base64 is the
  // last key.
  EXPECT_NE(json.find("\"body_base64\":\"aGk=\"}"), std::string::npos);
}

}  // namespace
}  // namespace qmlite
