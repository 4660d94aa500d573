// JSONtoElasticBulk and payload building: the bulk body for each accepted shape, the
// errors for the others, the same records appended to a batch's body, and the content
// type, body and URL of both request forms.
#include "delivery/elastic_bulk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "delivery/json_check.h"
#include "delivery/payload.h"

namespace vantrel {
namespace {

struct Case {
  std::string in;
  std::string body;
};

TEST(ElasticBulkTest, BuildsAnActionLineBeforeEachRecord) {
  const std::vector<Case> cases = {
      {R"({"orvexUniqueId": "a1", "n": 2})",
       "{\"index\": {\"_id\": \"a1\"}}\n{\"orvexUniqueId\": \"a1\", \"n\": 2}\n"},
      // Two records: four lines; members beside "evrecords" are not posted.
      {R"({"orvexUniqueId": "top", "src": "x", "evrecords": [{"orvexUniqueId": 1, "v": 1.50},
          {"v": [], "orvexUniqueId": "b\u00e9"}]})",
       "{\"index\": {\"_id\": 1}}\n{\"orvexUniqueId\": 1, \"v\": 1.5}\n"
       "{\"index\": {\"_id\": \"b\\u00e9\"}}\n{\"v\": [], \"orvexUniqueId\": \"b\\u00e9\"}\n"},
      // The id is whatever JSON value the member holds.
      {R"({"orvexUniqueId": {"k": [1, null]}})",
       "{\"index\": {\"_id\": {\"k\": [1, null]}}}\n{\"orvexUniqueId\": {\"k\": [1, null]}}\n"},
      {R"({"orvexUniqueId": null})", "{\"index\": {\"_id\": null}}\n{\"orvexUniqueId\": null}\n"},
      {R"({"orvexUniqueId": 123456789012345678901234567890})",
       "{\"index\": {\"_id\": 123456789012345678901234567890}}\n"
       "{\"orvexUniqueId\": 123456789012345678901234567890}\n"},
      // Empty "evrecords": no records, a body of one line feed.
      {R"({"evrecords": []})", "\n"},
      {R"({"evrecords": {}})", "\n"},
      {R"({"evrecords": ""})", "\n"},
      {R"({"orvexUniqueId": "a", "evrecords": []})", "\n"},
      // Repeated names: the last value counts.
      {R"({"evrecords": 5, "evrecords": []})", "\n"},
      {R"({"evrecords": [{"orvexUniqueId": 1, "orvexUniqueId": 2}]})",
       "{\"index\": {\"_id\": 2}}\n{\"orvexUniqueId\": 2}\n"},
      // A name written with escapes is the same name.
      {R"({"\u0065vrecords": [{"orvex\u0055niqueId": "u"}]})",
       "{\"index\": {\"_id\": \"u\"}}\n{\"orvexUniqueId\": \"u\"}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("in: " + c.in);
    const JsonCheckResult result = CheckJson(c.in);
    ASSERT_TRUE(result.valid) << result.fault.Description();
    EXPECT_EQ(JSONtoElasticBulk(result.document.root()), c.body);
    // Appended to a batch's body, the same lines follow what was there; no records add
    // nothing, not even the lone line feed.
    const std::string records = c.body == "\n" ? "" : c.body;
    std::string batch = "{\"index\": {\"_id\": 0}}\n{\"orvexUniqueId\": 0}\n";
    const std::string before = batch;
    const std::size_t lines =
        static_cast<std::size_t>(std::count(records.begin(), records.end(), '\n'));
    EXPECT_EQ(AppendElasticBulk(result.document.root(), batch), lines / 2);
    EXPECT_EQ(batch, before + records);
  }
}

TEST(ElasticBulkTest, RefusesShapesWithoutABulkForm) {
  struct Refused {
    std::string in;
    std::string message;
  };
  const std::vector<Refused> cases = {
      {R"("abc")", "Bulk message is a string, not an object"},
      {"[]", "Bulk message is an array, not an object"},
      {R"([{"orvexUniqueId": 1}])", "Bulk message is an array, not an object"},
      {"12", "Bulk message is a number, not an object"},
      {"1.5", "Bulk message is a number, not an object"},
      {"true", "Bulk message is a boolean, not an object"},
      {"null", "Bulk message is null, not an object"},
      {"{}", "Bulk message has neither an \"evrecords\" nor an \"orvexUniqueId\" member"},
      {R"({"id": 1})", "Bulk message has neither an \"evrecords\" nor an \"orvexUniqueId\" member"},
      {R"({"evrecords": 1})", "Bulk message's \"evrecords\" is a number, not an array"},
      {R"({"evrecords": 0.0})", "Bulk message's \"evrecords\" is a number, not an array"},
      {R"({"evrecords": true})", "Bulk message's \"evrecords\" is a boolean, not an array"},
      {R"({"evrecords": false})", "Bulk message's \"evrecords\" is a boolean, not an array"},
      {R"({"evrecords": null})", "Bulk message's \"evrecords\" is null, not an array"},
      {R"({"evrecords": "x"})", "Bulk message's \"evrecords\" is a non-empty string, not an array"},
      {R"({"evrecords": {"orvexUniqueId": 1}})",
       "Bulk message's \"evrecords\" is a non-empty object, not an array"},
      {R"({"evrecords": [{"orvexUniqueId": 1}, 2]})",
       "Element 1 of \"evrecords\" is a number, not an object"},
      {R"({"evrecords": [[]]})", "Element 0 of \"evrecords\" is an array, not an object"},
      {R"({"evrecords": [{"orvexUniqueId": 1}, {"id": 2}]})",
       "Element 1 of \"evrecords\" has no \"orvexUniqueId\" member"},
      {R"({"evrecords": [{}]})", "Element 0 of \"evrecords\" has no \"orvexUniqueId\" member"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE("in: " + c.in);
    const JsonCheckResult result = CheckJson(c.in);
    ASSERT_TRUE(result.valid);
    try {
      JSONtoElasticBulk(result.document.root());
      ADD_FAILURE() << "no error";
    } catch (const BulkShapeError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
    // A batch's body keeps what it held, even when earlier records were good.
    std::string batch = "{\"index\": {\"_id\": 0}}\n{\"orvexUniqueId\": 0}\n";
    const std::string before = batch;
    EXPECT_THROW(AppendElasticBulk(result.document.root(), batch), BulkShapeError);
    EXPECT_EQ(batch, before);
  }
}

TEST(PayloadTest, DocumentFormPostsTheValueToTheUrl) {
  const JsonCheckResult result = CheckJson(R"( { "b" : 1.50 ,"a":[ ] } )");
  ASSERT_TRUE(result.valid);
  const Payload payload = BuildPayload(result.document.root(), false, "http://127.0.0.1:9/in");
  EXPECT_EQ(payload.contentType, "application/json");
  EXPECT_EQ(payload.postdata, R"({"b": 1.5, "a": []})");
  EXPECT_EQ(payload.FullURL, "http://127.0.0.1:9/in");

  const JsonCheckResult text = CheckJson(R"("abc")");
  EXPECT_EQ(BuildPayload(text.document.root(), false, "u").postdata, R"("abc")");
}

TEST(PayloadTest, BulkFormPostsTheBulkBodyToTheBulkEndpoint) {
  const JsonCheckResult result = CheckJson(R"({"orvexUniqueId": "a1", "n": 2})");
  ASSERT_TRUE(result.valid);
  struct UrlCase {
    std::string url;
    std::string full;
  };
  const std::vector<UrlCase> cases = {
      // Without a query: appended as it is, after a final slash too.
      {"http://h:9200/idx", "http://h:9200/idx/_bulk"},
      {"http://h:9200/", "http://h:9200//_bulk"},
      {"http://h:9200", "http://h:9200/_bulk"},
      {"", "/_bulk"},
      // At the end of the path, before the query or the fragment.
      {"http://es:9200/events?pipeline=geoip&routing=r1",
       "http://es:9200/events/_bulk?pipeline=geoip&routing=r1"},
      {"http://es:9200/events/?refresh=true", "http://es:9200/events//_bulk?refresh=true"},
      {"http://es:9200?pipeline=p", "http://es:9200/_bulk?pipeline=p"},
      {"http://es:9200/events#top", "http://es:9200/events/_bulk#top"},
      {"http://es:9200/events?a=b#top", "http://es:9200/events/_bulk?a=b#top"},
      // A '?' or '#' inside the query, or a '/' inside it, changes nothing.
      {"http://es:9200/e?next=/x?y#z", "http://es:9200/e/_bulk?next=/x?y#z"},
      {"https://u:p@es:9200/events?pipeline=p", "https://u:p@es:9200/events/_bulk?pipeline=p"},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE("url: " + c.url);
    const Payload payload = BuildPayload(result.document.root(), true, c.url);
    EXPECT_EQ(payload.contentType, "application/x-ndjson");
    EXPECT_EQ(payload.postdata,
              "{\"index\": {\"_id\": \"a1\"}}\n{\"orvexUniqueId\": \"a1\", \"n\": 2}\n");
    EXPECT_EQ(payload.FullURL, c.full);
  }
  const JsonCheckResult text = CheckJson(R"("abc")");
  EXPECT_THROW(BuildPayload(text.document.root(), true, "u"), BulkShapeError);
}

}  // namespace
}  // namespace vantrel
