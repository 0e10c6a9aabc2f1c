// Keyboard input: read_key in both forms, read_no_echo, rewind_input, the
// end of input, and standard input read from a file or a pipe.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "machine/host/terminal_input.h"
#include "platform/keyboard.h"
#include "tests/support/cp932.h"
#include "tests/support/escaped.h"
#include "tests/support/machine_fixture.h"

namespace tov {
namespace {

using testing::MachineTest;

using tov::testing::escaped;

struct read_case {
  std::string bytes;  // what the terminal sends for one key
  int scan;           // read_key(0)
  int mapped;         // read_key(1)
  int character;      // read_no_echo()
};

const read_case read_cases[] = {
    {"\x1b[A", 0x3A, KEY_UP, 0},
    {"\x1bOA", 0x3A, KEY_UP, 0},
    {"\x1b[D", 0x3B, KEY_LEFT, 0},
    {"\x1bOD", 0x3B, KEY_LEFT, 0},
    {"\x1b[C", 0x3C, KEY_RIGHT, 0},
    {"\x1b[B", 0x3D, KEY_DOWN, 0},
    {"\x1b[2~", 0x38, KEY_INS, 0},
    {"\x1b[3~", 0x39, KEY_DEL, 0x7F},
    {"\x7f", 0x0E, KEY_BS, 0x08},
    {"\x08", 0x0E, KEY_BS, 0x08},
    {"\x1bOP", 0x3F, KEY_HELP, 0},
    {"\x1b[28~", 0x3F, KEY_HELP, 0},
    {"\r", 0x1C, 13, 13},
    {"\n", 0x1C, 13, 13},
    {"q", 0x10, 'q', 'q'},
    {"Q", 0x10, 'Q', 'Q'},
    {"E", 0x12, 'E', 'E'},
    {"h", 0x22, 'h', 'h'},
    {"P", 0x19, 'P', 'P'},
    {"\x1b", 0x00, 27, 27},
    {"\t", 0x0F, 9, 9},
    {"8", 0x08, '8', '8'},
    {"\x1bOx", 0x43, '8', '8'},
    {"\x1b[57407u", 0x43, '8', '8'},
    {"\x1bOu", 0x47, '5', '5'},
    {"\x1b[57404u", 0x47, '5', '5'},
    {"\x1b[57401u", 0x4B, '2', '2'},
    {"\xef\xbe\x80", 0x10, 0xC0, 0xC0},  // ﾀ: the Q key in kana mode
};

TEST_F(MachineTest, ReadKeyGivesScanCodeOrMappedCodeAndReadNoEchoTheCharacter) {
  for (const read_case& c : read_cases) {
    SCOPED_TRACE(escaped(c.bytes));
    keys(c.bytes + c.bytes + c.bytes);
    EXPECT_EQ(read_key(0), c.scan);
    EXPECT_EQ(read_key(1), c.mapped);
    EXPECT_EQ(read_no_echo(), c.character);
  }
}

TEST_F(MachineTest, TypedTextArrivesAsCp932BytesOneKeyEach) {
  keys("\xe3\x82\xa2\xe3\x82\xa2");  // ア ア
  EXPECT_EQ(read_key(1), 0x83);
  EXPECT_EQ(read_key(1), 0x41);
  EXPECT_EQ(read_key(0), 0x7F);  // no key of the grid
  EXPECT_EQ(read_no_echo(), 0x41);
}

TEST_F(MachineTest, KeysTypedAheadReachWhicheverReadComesFirst) {
  keys("ab\x1b[Dc");
  EXPECT_EQ(read_key(1), 'a');
  EXPECT_EQ(read_no_echo(), 'b');
  EXPECT_EQ(read_key(1), KEY_LEFT);
  EXPECT_EQ(read_key(0), 0x2B);
}

TEST_F(MachineTest, KeysTypedAheadSurviveRewindInput) {
  keys("xy\x1b[A");
  rewind_input();
  EXPECT_EQ(read_no_echo(), 'x');
  rewind_input();
  EXPECT_EQ(read_key(1), 'y');
  rewind_input();
  rewind_input();
  EXPECT_EQ(read_key(0), 0x3A);
}

TEST_F(MachineTest, EndOfInputAtAKeyReadEndsTheRunWithCode1) {
  EXPECT_EXIT(read_key(0), ::testing::ExitedWithCode(1),
              "^tov: end of input while waiting for a key\n$");
  EXPECT_EXIT(read_no_echo(), ::testing::ExitedWithCode(1),
              "^tov: end of input while waiting for a key\n$");
  keys("a");
  EXPECT_EXIT(
      {
        if (read_key(1) == 'a') read_key(1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "end of input while waiting for a key");
}

TEST_F(MachineTest, CtrlCAtReadNoEchoBreaksTheRunAndIsAKeyAtReadKey) {
  keys("\x03\x03");
  EXPECT_EQ(read_key(0), 0x2B);
  EXPECT_EQ(read_key(1), 3);
  keys("\x03");
  EXPECT_EXIT(
      {
        read_no_echo();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

// Standard input replaced by a descriptor for one test, then given back.
class StdinTest : public MachineTest {
 protected:
  void TearDown() override {
    if (saved_ >= 0) {
      dup2(saved_, 0);
      close(saved_);
    }
    MachineTest::TearDown();
  }

  // Makes fd standard input and reads keys from it.
  void use_stdin(int fd) {
    saved_ = dup(0);
    dup2(fd, 0);
    close(fd);
    machine::keyboard_start(false);
  }

 private:
  int saved_ = -1;
};

TEST_F(StdinTest, RewindOfAFileReturnsItsFirstCharacterAgain) {
  write_file("keys", "ab\x1b[Acd");
  use_stdin(open((dir + "/keys").c_str(), O_RDONLY));
  EXPECT_EQ(read_no_echo(), 'a');
  EXPECT_EQ(read_no_echo(), 'b');
  rewind_input();
  EXPECT_EQ(read_no_echo(), 'a');
  EXPECT_EQ(read_key(1), 'b');
  EXPECT_EQ(read_key(1), KEY_UP);
  EXPECT_EQ(read_key(1), 'c');
  rewind_input();
  EXPECT_EQ(read_key(0), 0x1D);
  EXPECT_EXIT(
      {
        for (int i = 0; i < 5; ++i) read_key(1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "end of input while waiting for a key");
}

TEST_F(StdinTest, RewindOfAPipeChangesNothing) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "ab\x1b", 3), 3);
  close(p[1]);
  use_stdin(p[0]);
  EXPECT_EQ(read_no_echo(), 'a');
  rewind_input();
  EXPECT_EQ(read_no_echo(), 'b');
  EXPECT_EQ(read_key(0), 0x00);  // the lone ESC at the end
  EXPECT_EXIT(read_key(0), ::testing::ExitedWithCode(1), "end of input while waiting for a key");
}

TEST_F(StdinTest, LoneEscapeOnAnOpenPipeIsTheEscKey) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "\x1b", 1), 1);
  use_stdin(p[0]);
  EXPECT_EQ(read_key(0), 0x00);
  ASSERT_EQ(write(p[1], "\x1b[Dq", 4), 4);
  EXPECT_EQ(read_key(1), KEY_LEFT);
  EXPECT_EQ(read_key(1), 'q');
  close(p[1]);
}

}  // namespace
}  // namespace tov
