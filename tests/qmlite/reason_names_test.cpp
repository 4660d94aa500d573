// MQRC_STR knows every reason code that cmqc.h defines, by the name it defines it with
// (one name for codes with two, as IBM's does), and gives "" for an unknown code.
#include <cmqc.h>
#include <cmqstrc.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace qmlite_test {
namespace {

TEST(ReasonNames, MqrcStrNamesEveryReasonCodeOfTheHeader) {
  std::ifstream header(QMLITE_HEADER_DIR "/cmqc.h");
  ASSERT_TRUE(header) << QMLITE_HEADER_DIR "/cmqc.h";
  std::stringstream text;
  text << header.rdbuf();
  const std::string source = text.str();
  const std::regex define(R"(#define\s+(MQRC_[A-Z0-9_]+)\s+(-?\d+)\b)");
  std::map<long, std::set<std::string>> names;  // value -> every name defined for it
  for (auto it = std::sregex_iterator(source.begin(), source.end(), define);
       it != std::sregex_iterator(); ++it) {
    names[std::stol((*it)[2])].insert((*it)[1]);
  }
  EXPECT_GT(names.size(), 150u) << "the scan of cmqc.h found too few reason codes";
  for (const auto& [value, defined] : names) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(defined.count(MQRC_STR(static_cast<MQLONG>(value))))
        << "MQRC_STR gives '" << MQRC_STR(static_cast<MQLONG>(value)) << "'";
  }
  EXPECT_STREQ(MQRC_STR(9999), "");
  EXPECT_STREQ(MQCC_STR(MQCC_WARNING), "MQCC_WARNING");
}

}  // namespace
}  // namespace qmlite_test
