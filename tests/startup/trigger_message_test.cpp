// The MQTMC2 reader: fields taken at IBM's offsets, the trimming rule, Parms, and the
// faults (too short, not ASCII).
#include "startup/trigger_message.h"

#include <gtest/gtest.h>

#include <string>

#include "startup_test_util.h"

namespace vantrel {
namespace {

using test::BuildTmc2;

TEST(TriggerMessageTest, ReadsTheFieldsAtTheirOffsets) {
  std::string tmc = BuildTmc2({"Q1", "PROC1", "-u http://t", "-v", "QM1"});
  ASSERT_EQ(tmc.size(), 732u);
  // The fields that are not read hold text of their own, so a wrong offset shows.
  tmc.replace(172, 10, "/bin/appl ");
  // Offsets 172 and 428 lie between the end of TriggerData (plus the four-blank field at 168) and
  // UserData at 556, so text there must not appear in any field that is read.
  tmc.replace(428, 8, "envdata ");
  TriggerReading reading = ReadTriggerMessage(tmc);
  ASSERT_TRUE(reading.message) << reading.error;
  EXPECT_EQ(reading.message->QMName, "QM1");
  EXPECT_EQ(reading.message->QName, "Q1");
  EXPECT_EQ(reading.message->Parms,
            "-v" + std::string(126, ' ') + " " + "-u http://t" + std::string(53, ' '));
}

// Only the ends of a name are trimmed; the space inside "Q 1" survives, and each character of `ws`
// counts as white space at either end.
TEST(TriggerMessageTest, NamesAreTrimmedButNotOfNul) {
  const std::string ws = " \t\n\r\v\f\x1c\x1d\x1e\x1f";
  std::string tmc = BuildTmc2({ws + "Q 1" + ws, "", "", "", "\tQM1\t"});
  TriggerReading reading = ReadTriggerMessage(tmc);
  ASSERT_TRUE(reading.message);
  EXPECT_EQ(reading.message->QName, "Q 1");
  EXPECT_EQ(reading.message->QMName, "QM1");

  // A NUL is not white space; it stays in the name (as does the padding behind it).
  tmc = BuildTmc2({std::string("Q1\0", 3), "", "", "", ""});
  // The expected name is exactly the three bytes, NUL included.
  reading = ReadTriggerMessage(tmc);
  ASSERT_TRUE(reading.message);
  EXPECT_EQ(reading.message->QName, std::string("Q1\0", 3));
}

TEST(TriggerMessageTest, ParmsAreNotTrimmed) {
  std::string tmc = BuildTmc2({"Q", "", " 'a b' ", "-v", ""});
  TriggerReading reading = ReadTriggerMessage(tmc);
  ASSERT_TRUE(reading.message);
  // Parms is 128 + 1 + 64 = 193 characters, so neither field loses its blanks; the leading and
  // trailing blanks of " 'a b' " stand at offset 129.
  EXPECT_EQ(reading.message->Parms.size(), 128u + 1 + 64);
  EXPECT_EQ(reading.message->Parms.substr(0, 3), "-v ");
  EXPECT_EQ(reading.message->Parms.substr(129, 7), " 'a b' ");
}

// Bytes past offset 732 are ignored rather than rejected.
TEST(TriggerMessageTest, LongerArgumentIsReadUpTo732) {
  std::string tmc = BuildTmc2({"Q", "", "", "", "QM"}) + "trailing";
  TriggerReading reading = ReadTriggerMessage(tmc);
  ASSERT_TRUE(reading.message);
  EXPECT_EQ(reading.message->QMName, "QM");
}

// Short input reports its length against 732; a byte of 0x80 or above reports its hex value and
// offset. Offset 20 is inside the QName field (8 to 56).
TEST(TriggerMessageTest, Faults) {
  const std::string whole = BuildTmc2({"Q", "", "", "", "QM"});
  struct Row {
    std::string tmc;
    std::string error;
  };
  std::string accented = whole;
  accented.replace(20, 2, "\xC3\xA9");
  // The two-character "-\x80" reports the byte, not the length, so the ASCII check runs before the
  // length check.
  const std::vector<Row> rows = {
      {"x", "trigger message is 1 characters long; an MQTMC2 has 732"},
      {whole.substr(0, 684), "trigger message is 684 characters long; an MQTMC2 has 732"},
      {whole.substr(0, 731), "trigger message is 731 characters long; an MQTMC2 has 732"},
      {accented, "trigger message holds a character that is not ASCII (byte 0xC3 at offset 20)"},
      {"-\x80", "trigger message holds a character that is not ASCII (byte 0x80 at offset 1)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    TriggerReading reading = ReadTriggerMessage(row.tmc);
    EXPECT_FALSE(reading.message);
    EXPECT_EQ(reading.error, row.error);
  }
}

}  // namespace
}  // namespace vantrel
