// Shift-JIS facts: lead and trail bytes, half-width specials, codes to text memory words and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

#include "machine/pc98/sjis.h"

namespace tov::machine {
namespace {

TEST(SjisTest, ShiftJisToCellWord) {
  struct Case {
    uint16_t sjis;
    uint16_t cell;  // low byte j1 - 20h, high byte j2
  };
  const Case cases[] = {
      {0x8140, 0x2101},  // ideographic space, JIS 2121
      {0x82A0, 0x2204},  // あ, JIS 2422
      {0x889F, 0x2110},  // 亜, JIS 3021
      {0x9FFC, 0x7E3E},  // JIS 5E7E, last of the 9Fh lead byte
      {0xE040, 0x213F},  // JIS 5F21, first of the E0h lead byte
      {0xEAA4, 0x2654},  // JIS 7426
      {0x8540, 0x2109},  // first NEC half-width special, JIS 2921
      {0x869E, 0x7E0B},  // last one, JIS 2B7E
      {0x8780, 0x600D},  // trail 80h, JIS 2D60
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sjis);
    EXPECT_EQ(sjis_to_cell(c.sjis), c.cell);
    EXPECT_EQ(cell_to_sjis(c.cell), c.sjis);
  }
}

TEST(SjisTest, EveryShiftJisCodeSurvivesTheRoundTrip) {
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_sjis_lead(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!is_sjis_trail(static_cast<uint8_t>(trail))) continue;
      uint16_t sjis = static_cast<uint16_t>(lead << 8 | trail);
      uint16_t cell = sjis_to_cell(sjis);
      ASSERT_TRUE(is_double_byte_cell(cell)) << std::hex << sjis;
      ASSERT_EQ(cell_to_sjis(cell), sjis) << std::hex << sjis;
      ASSERT_EQ(is_half_width_cell(cell), is_half_width_special(sjis)) << std::hex << sjis;
    }
  }
}

TEST(SjisTest, HalfWidthSpecials) {
  EXPECT_FALSE(is_half_width_special(0x853F));
  EXPECT_TRUE(is_half_width_special(0x8540));
  EXPECT_TRUE(is_half_width_special(0x859F));
  EXPECT_TRUE(is_half_width_special(0x869E));
  EXPECT_FALSE(is_half_width_special(0x869F));
  EXPECT_FALSE(is_half_width_special(0x8740));
}

TEST(SjisTest, LeadAndTrailBytes) {
  EXPECT_FALSE(is_sjis_lead(0x80));
  EXPECT_TRUE(is_sjis_lead(0x81));
  EXPECT_TRUE(is_sjis_lead(0x9F));
  EXPECT_FALSE(is_sjis_lead(0xA1));  // half-width katakana
  EXPECT_FALSE(is_sjis_lead(0xDF));
  EXPECT_TRUE(is_sjis_lead(0xE0));
  EXPECT_TRUE(is_sjis_lead(0xFC));
  EXPECT_FALSE(is_sjis_lead(0xFD));
  EXPECT_FALSE(is_sjis_trail(0x3F));
  EXPECT_TRUE(is_sjis_trail(0x40));
  EXPECT_FALSE(is_sjis_trail(0x7F));
  EXPECT_TRUE(is_sjis_trail(0xFC));
  EXPECT_FALSE(is_sjis_trail(0xFD));
}

}  // namespace
}  // namespace tov::machine
