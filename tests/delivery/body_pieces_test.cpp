// Bodies in pieces: a document's and a bulk message's pieces give the text that the whole
// forms give, again after a rewind, and a large message's payload comes in pieces.
#include "delivery/body_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivery/elastic_bulk.h"
#include "delivery/json_check.h"
#include "delivery/payload.h"

namespace vantrel {
namespace {

// Every piece of `pieces` from where it is, joined; `count` gets how many there were.
std::string Joined(BodyPieces& pieces, std::size_t* count = nullptr) {
  std::string text;
  std::string piece;
  std::size_t n = 0;
  while (pieces.Next(piece)) {
    EXPECT_FALSE(piece.empty());
    text += piece;
    ++n;
  }
  EXPECT_TRUE(piece.empty());
  if (count != nullptr) *count = n;
  return text;
}

// Records of every kind of value, with repeated names and escapes, until `bytes`.
std::string Records(std::size_t bytes, const std::string& head = "{\"evrecords\": [") {
  std::string text = head;
  for (int i = 0; text.size() < bytes; ++i) {
    if (i > 0) text += ",";
    text += "{\"orvexUniqueId\":\"r" + std::to_string(i) +
            "\",\"n\":1.50,\"n\":" + std::to_string(i) +
            ",\"s\":\"caf\\u00e9\\/\\u007f\",\"a\":[true,null,{\"x\":[]}]}";
  }
  return text + "]}";
}

TEST(BodyPiecesTest, PiecesJoinToTheWholeFormsText) {
  const std::string big(300000, 'b');
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"many records", Records(1 << 20)},
      {"the whole message as its one record, larger than a piece",
       R"({"orvexUniqueId": "m", "data": ")" + big + R"(", "more": [1, 2]})"},
      {"a record larger than a piece among small ones",
       R"({"evrecords": [{"orvexUniqueId": 1}, {"orvexUniqueId": 2, "d": ")" + big +
           R"("}, {"orvexUniqueId": 3}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JsonCheckResult result = CheckJson(c.text);
    ASSERT_TRUE(result.valid);
    const JsonValue root = result.document.root();
    JsonPieces document(root);
    BulkPieces bulk{BulkRecords(root)};
    struct Form {
      BodyPieces& pieces;
      std::string whole;
    };
    for (Form form : {Form{document, ToJson(root)}, Form{bulk, JSONtoElasticBulk(root)}}) {
      std::size_t count = 0;
      EXPECT_EQ(Joined(form.pieces, &count), form.whole);
      EXPECT_GE(count, 2u);  // a string is never split
      // Halfway through, a rewind starts again from the first piece.
      std::string piece;
      form.pieces.Rewind();
      ASSERT_TRUE(form.pieces.Next(piece));
      form.pieces.Rewind();
      EXPECT_EQ(Joined(form.pieces), form.whole);
      EXPECT_EQ(BodyLength(form.pieces), form.whole.size());
      EXPECT_EQ(Joined(form.pieces), form.whole);  // left at its start
    }
  }
}

TEST(BodyPiecesTest, ALargeMessagesPayloadComesInPiecesOfTheSameText) {
  const std::string text =
      Records(kPiecewiseMessageBytes, "{\"orvexUniqueId\": 0, \"evrecords\": [");
  const JsonCheckResult result = CheckJson(text);
  ASSERT_TRUE(result.valid);
  const JsonValue root = result.document.root();
  struct Case {
    bool bulk;
    std::string whole;
  };
  for (const Case& c : {Case{false, ToJson(root)}, Case{true, JSONtoElasticBulk(root)}}) {
    SCOPED_TRACE(c.bulk ? "bulk" : "document");
    const Payload payload = BuildPayload(root, c.bulk, "http://h/i");
    ASSERT_NE(payload.pieces, nullptr);
    EXPECT_TRUE(payload.postdata.empty());
    EXPECT_EQ(payload.length, c.whole.size());
    EXPECT_EQ(Joined(*payload.pieces), c.whole);
    EXPECT_EQ(payload.FullURL, c.bulk ? "http://h/i/_bulk" : "http://h/i");
  }
  // A large bulk message without records posts the one line feed, whole.
  const std::string empty =
      "{\"evrecords\": [], \"pad\": \"" + std::string(kPiecewiseMessageBytes, 'p') + "\"}";
  const JsonCheckResult none = CheckJson(empty);
  ASSERT_TRUE(none.valid);
  const Payload payload = BuildPayload(none.document.root(), true, "u");
  EXPECT_EQ(payload.pieces, nullptr);
  EXPECT_EQ(payload.postdata, "\n");
  // A bulk message of the wrong shape is refused before any piece is made.
  const std::string wrong = "[" + std::string(kPiecewiseMessageBytes, '1') + "]";
  const JsonCheckResult array = CheckJson(wrong);
  ASSERT_TRUE(array.valid);
  EXPECT_THROW(BuildPayload(array.document.root(), true, "u"), BulkShapeError);
}

}  // namespace
}  // namespace vantrel
