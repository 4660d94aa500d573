// White space in names and numbers: the one set that the trigger message's names, the
// backout queue's name and the integers of the options are trimmed of.
#include "base/white_space.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

TEST(WhiteSpaceTest, IsTheSetPythonStripsFromAsciiText) {
  std::string set;
  for (int c = 0; c < 256; ++c) {
    if (IsWhiteSpace(static_cast<unsigned char>(c))) set.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(set, "\t\n\v\f\r\x1c\x1d\x1e\x1f ");
}

TEST(WhiteSpaceTest, TrimsBothEndsOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"  QM1  ", "QM1"},
      {"\x1c\t\r\nIN.Q\v\f\x1f", "IN.Q"},
      {"IN Q", "IN Q"},                                      // inside, kept
      {std::string("\0IN\0", 4), std::string("\0IN\0", 4)},  // NUL is not white space
      {"\xa0IN", "\xa0IN"},                                  // nor anything above ASCII
      {" \t ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("in: [" + c.in + "]");
    EXPECT_EQ(TrimWhiteSpace(c.in), c.out);
  }
}

}  // namespace
}  // namespace vantrel
