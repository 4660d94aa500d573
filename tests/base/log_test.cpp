// The log's time stamp: day/month/year, two blanks, a 12-hour clock without AM/PM.
#include "base/log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Only the date and time fields are set and the rest stay zero; tm_year counts from 1900 and
// tm_mon from 0, so At(2021, 12, 3, ...) stores 121 and 11.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(LogTest, TimeStampUsesATwelveHourClock) {
  struct Row {
    std::tm time;
    std::string expected;
  };
  // Hours 0 and 12 both show as 12, 13 shows as 01 and 23 as 11, with the day and month
  // zero-padded.
  const std::vector<Row> rows = {
      {At(2021, 12, 3, 0, 5, 9), "03/12/2021  12:05:09"},
      {At(2021, 12, 3, 12, 5, 9), "03/12/2021  12:05:09"},
      {At(2021, 12, 3, 13, 5, 9), "03/12/2021  01:05:09"},
      {At(2021, 12, 3, 11, 59, 59), "03/12/2021  11:59:59"},
      {At(2022, 1, 31, 23, 0, 0), "31/01/2022  11:00:00"},
  };
  for (const Row& row : rows) {
    // The trace names the row that failed.
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(FormatLogTime(row.time), row.expected);
  }
}

}  // namespace
}  // namespace vantrel
