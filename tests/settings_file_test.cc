// The settings file "TOV_CNF.dat": four digits read into the mode flags and
// written back, the messages of its failures, and the old file kept whole
// when a write fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "datafiles/settings_file.h"
#include "machine/dos/dos_streams.h"
#include "machine/system/fault_injection.h"
#include "shared/shared_values.h"
#include "tests/support/cp932.h"
#include "tests/support/data_dir_fixture.h"

namespace tov {
namespace {

using testing::cp932;

// Each test puts known bytes in the data directory or known values in the four shared mode flags,
// calls load_settings or save_settings inside run, and compares the text that run returns with the
// expected message. The flags and the file are then checked separately, so a correct message
// cannot hide a wrong result. The flags are globals, so tests set them first wherever their old
// values could matter.
class SettingsFileTest : public testing::DataDirTest {
 protected:
  // Sets the four flags in file order.
  static void set_flags(int a, int b, int c, int d) {
    stop_check = static_cast<int16_t>(a);
    delete_after_copy = static_cast<int16_t>(b);
    graphic_mode = static_cast<int16_t>(c);
    select_mode = static_cast<int16_t>(d);
  }

  // The four flags in file order, as digits.
  static std::string flags() {
    return std::to_string(stop_check) + std::to_string(delete_after_copy) + std::to_string(graphic_mode) +
           std::to_string(select_mode);
  }

  // Names in the data directory, for checking that no temporary file stays.
  std::string names() const {
    std::string all;
    // The iteration order is unspecified, so comparing the result with a fixed string works only
    // while one name is expected; that name keeps its trailing space.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      all += entry.path().filename().string() + " ";
    return all;
  }
};

TEST_F(SettingsFileTest, FourDigitsBecomeTheFlags) {
  // The split literals stop an escape from taking in the next digit: "\x1a1" would be read as one
  // hex escape. The NUL case passes length 4, since the string would otherwise end after "11".
  struct settings_case {
    const char* what;
    std::string file;
    const char* flags;
  } cases[] = {
      {"0101", "0101", "0101"},
      {"all on", "1111", "1111"},
      {"digits 2 to 9 are kept", "2957", "2957"},
      {"a byte that is not a digit gives 0", "1x1A", "1010"},
      {"bytes after the fourth are ignored", "1001\r\n9999", "1001"},
      {"three bytes give all 0", "111", "0000"},
      {"an empty file gives all 0", "", "0000"},
      {"Ctrl-Z among the first four ends the data", "11\x1a" "1", "0000"},
      {"a NUL ends the conversion; the rest are 0", std::string("11\0" "1", 4), "1100"},
  };
  for (const settings_case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("TOV_CNF.dat", c.file);
    // A flag that the load skipped would stay 7: the empty file would then give "7777", not
    // "0000".
    set_flags(7, 7, 7, 7);
    EXPECT_EQ(run([] { load_settings(base_dir); }), "");
    EXPECT_EQ(flags(), c.flags);
  }
}

TEST_F(SettingsFileTest, MissingFileGivesAllZeroWithItsMessage) {
  set_flags(1, 1, 1, 1);
  EXPECT_EQ(run([] { load_settings(base_dir); }), cp932("ファイルが読み込めません！ [tov_cnf.dat]\n"));
  EXPECT_EQ(flags(), "0000");
}

TEST_F(SettingsFileTest, WritesTheFourDigitsExactly) {
  // The old content is longer than four bytes, so overwriting without truncation would leave "1010
  // and more".
  write_file("TOV_CNF.dat", "9999 and more");
  set_flags(1, 0, 1, 0);
  EXPECT_EQ(run([] { save_settings(base_dir); }), "");
  EXPECT_EQ(read_file("TOV_CNF.dat"), "1010");
  EXPECT_EQ(names(), "TOV_CNF.dat ");
}

TEST_F(SettingsFileTest, DigitsTwoToNineGoBackUnchanged) {
  write_file("TOV_CNF.dat", "2905");
  run([] {
    load_settings(base_dir);
    save_settings(base_dir);
  });
  EXPECT_EQ(read_file("TOV_CNF.dat"), "2905");
}

TEST_F(SettingsFileTest, MissingFileIsCreated) {
  set_flags(0, 0, 0, 0);
  run([] { save_settings(base_dir); });
  EXPECT_EQ(read_file("TOV_CNF.dat"), "0000");
}

TEST_F(SettingsFileTest, UnwritableDirectoryIsReportedAndTheRunGoesOn) {
  std::snprintf(base_dir, sizeof base_dir, "%s/missing/", dir.c_str());
  set_flags(1, 1, 0, 0);
  EXPECT_EQ(run([] { save_settings(base_dir); }), cp932("ファイルが書き込めません！ [tov_cnf.dat]\n"));
  // A failed save must leave the flags in memory as they were.
  EXPECT_EQ(flags(), "1100");
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheOldFileWhole) {
  for (const char* kind : {"write", "fsync", "rename"}) {
    SCOPED_TRACE(kind);
    // 0110 and the flags 1001 differ in every digit, so even one new byte in the old file would
    // show. The file is rewritten for each kind, keeping the rounds independent.
    write_file("TOV_CNF.dat", "0110");
    set_flags(1, 0, 0, 1);
    machine::inject_fault(kind, 1, EIO);
    EXPECT_EQ(run([] { save_settings(base_dir); }), cp932("ファイルが書き込めません！ [tov_cnf.dat]\n"));
    // Faults are cleared before the file is read back and before the next round writes it.
    machine::clear_faults();
    EXPECT_EQ(read_file("TOV_CNF.dat"), "0110");
    EXPECT_EQ(names(), "TOV_CNF.dat ");
  }
}

}  // namespace
}  // namespace tov
