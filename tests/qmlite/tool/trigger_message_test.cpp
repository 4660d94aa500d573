// The MQTMC2 built by `qmlite trigger`: field offsets, widths, padding and refusals.
#include "trigger_message.h"

#include <gtest/gtest.h>

namespace qmlite {
namespace {

// Every field is shorter than its width, so each one shows its blank padding, and ApplType 6 shows
// its right alignment as "   6".
TriggerMessageFields SampleFields() {
  TriggerMessageFields f;
  f.qname = "APP.IN";
  f.process_name = "APP.PROC";
  f.trigger_data = "-v -u 'http://x'";
  f.appl_type = 6;
  f.appl_id = "/opt/app/run";
  f.env_data = "--env &";
  f.user_data = "user data";
  f.qmgr_name = "QM1";
  return f;
}

// Appends blanks up to `width`; callers pass values no longer than `width`.
std::string Padded(const std::string& value, std::size_t width) {
  return value + std::string(width - value.size(), ' ');
}

TEST(TriggerMessage, PlacesEachFieldAtItsOffsetBlankPadded) {
  const std::string tmc = BuildTriggerMessage(SampleFields());
  // 732 is the sum of the ten widths below: 4+4+48+48+64+4+256+128+128+48.
  ASSERT_EQ(tmc.size(), 732u);
  // Offsets and widths as the MQTMC2 layout defines them, written out independently.
  const struct {
    const char* field;
    std::size_t offset;
    std::size_t width;
    std::string value;
  } rows[] = {
      {"StrucId", 0, 4, "TMC "},
      {"Version", 4, 4, "   2"},
      {"QName", 8, 48, Padded("APP.IN", 48)},
      {"ProcessName", 56, 48, Padded("APP.PROC", 48)},
      {"TriggerData", 104, 64, Padded("-v -u 'http://x'", 64)},
      {"ApplType", 168, 4, "   6"},
      {"ApplId", 172, 256, Padded("/opt/app/run", 256)},
      {"EnvData", 428, 128, Padded("--env &", 128)},
      {"UserData", 556, 128, Padded("user data", 128)},
      {"QMgrName", 684, 48, Padded("QM1", 48)},
  };
  // The widths summing to the message size, with each offset following the previous field, shows
  // the rows tile the message with no gap. No NUL byte anywhere shows the padding is blanks.
  std::size_t covered = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    EXPECT_EQ(tmc.substr(row.offset, row.width), row.value);
    covered += row.width;
  }
  EXPECT_EQ(covered, tmc.size());
  EXPECT_EQ(tmc.find('\0'), std::string::npos);
}

// Values of exactly their field's width are taken whole, with no error and no cut. ApplType 11 is
// right-aligned in four characters as "  11".
TEST(TriggerMessage, FieldsOfFullWidthFillThemExactly) {
  TriggerMessageFields f = SampleFields();
  f.qname = std::string(48, 'Q');
  f.trigger_data = std::string(64, 'T');
  f.appl_id = std::string(256, 'A');
  f.user_data = std::string(128, 'U');
  f.appl_type = 11;
  const std::string tmc = BuildTriggerMessage(f);
  ASSERT_EQ(tmc.size(), 732u);
  EXPECT_EQ(tmc.substr(8, 48), f.qname);
  EXPECT_EQ(tmc.substr(56, 8), "APP.PROC");
  EXPECT_EQ(tmc.substr(104, 64), f.trigger_data);
  EXPECT_EQ(tmc.substr(168, 4), "  11");
  EXPECT_EQ(tmc.substr(172, 256), f.appl_id);
  EXPECT_EQ(tmc.substr(556, 128), f.user_data);
}

// 65536 needs five digits, one more than the four-character field, so the field is left all blanks
// rather than holding cut digits.
TEST(TriggerMessage, ApplTypeTooWideForItsFieldIsBlank) {
  TriggerMessageFields f = SampleFields();
  f.appl_type = 65536;
  EXPECT_EQ(BuildTriggerMessage(f).substr(168, 4), "    ");
}

// One character over a width (65 for TriggerData's 64, 49 for QMgrName's 48) throws. So does an
// embedded NUL, which the length-3 constructor keeps in the string.
TEST(TriggerMessage, RefusesOverlongFieldsAndNulCharacters) {
  TriggerMessageFields too_long = SampleFields();
  too_long.trigger_data = std::string(65, 'x');
  EXPECT_THROW(BuildTriggerMessage(too_long), TriggerMessageError);
  TriggerMessageFields long_qm = SampleFields();
  long_qm.qmgr_name = std::string(49, 'Q');
  EXPECT_THROW(BuildTriggerMessage(long_qm), TriggerMessageError);
  TriggerMessageFields nul = SampleFields();
  nul.user_data = std::string("a\0b", 3);
  EXPECT_THROW(BuildTriggerMessage(nul), TriggerMessageError);
}

}  // namespace
}  // namespace qmlite
