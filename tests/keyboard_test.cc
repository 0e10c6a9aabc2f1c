// Keyboard input: read_key in both forms, read_no_echo, rewind_input, the
// end of input, and standard input read from a file or a pipe.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "machine/terminal/flush_before_wait.h"
#include "machine/terminal/key_decoder.h"
#include "machine/terminal/terminal_input.h"
#include "platform/keyboard.h"
#include "tests/support/cp932.h"
#include "tests/support/escaped.h"
#include "tests/support/machine_fixture.h"

namespace tov {
namespace {

using testing::MachineTest;

using KeyboardTest = MachineTest;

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

TEST_F(KeyboardTest, ReadKeyGivesScanCodeOrMappedCodeAndReadNoEchoTheCharacter) {
  for (const read_case& c : read_cases) {
    SCOPED_TRACE(escaped(c.bytes));
    keys(c.bytes + c.bytes + c.bytes);
    EXPECT_EQ(read_key(0), c.scan);
    EXPECT_EQ(read_key(1), c.mapped);
    EXPECT_EQ(read_no_echo(), c.character);
  }
}

TEST_F(KeyboardTest, TypedTextArrivesAsCp932BytesOneKeyEach) {
  keys("\xe3\x82\xa2\xe3\x82\xa2");  // ア ア
  EXPECT_EQ(read_key(1), 0x83);
  EXPECT_EQ(read_key(1), 0x41);
  EXPECT_EQ(read_key(0), 0x7F);  // no key of the grid
  EXPECT_EQ(read_no_echo(), 0x41);
}

// A two-byte character typed at a key wait is one key: its second byte does
// not reach the next read on its own.
TEST_F(KeyboardTest, ReadNoEchoTakesATwoByteCharacterWhole) {
  keys("\xe5\x86\x99" "a" "\xef\xbd\xb1" "b");  // 写 a ｱ b
  EXPECT_EQ(read_no_echo(), 0x8E);
  EXPECT_EQ(read_key(1), 'a');
  EXPECT_EQ(read_no_echo(), 0xB1);  // one byte, one key
  EXPECT_EQ(read_key(1), 'b');
}

TEST_F(KeyboardTest, KeysTypedAheadReachWhicheverReadComesFirst) {
  keys("ab\x1b[Dc");
  EXPECT_EQ(read_key(1), 'a');
  EXPECT_EQ(read_no_echo(), 'b');
  EXPECT_EQ(read_key(1), KEY_LEFT);
  EXPECT_EQ(read_key(0), 0x2B);
}

TEST_F(KeyboardTest, KeysTypedAheadSurviveRewindInput) {
  keys("xy\x1b[A");
  rewind_input();
  EXPECT_EQ(read_no_echo(), 'x');
  rewind_input();
  EXPECT_EQ(read_key(1), 'y');
  rewind_input();
  rewind_input();
  EXPECT_EQ(read_key(0), 0x3A);
}

TEST_F(KeyboardTest, EndOfInputAtAKeyReadEndsTheRunWithCode1) {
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

TEST_F(KeyboardTest, CtrlCAtReadNoEchoBreaksTheRunAndIsAKeyAtReadKey) {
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
class KeyboardStdinTest : public MachineTest {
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

// A file of keys is read once, as a pipe is: seeking it back at every
// prompt would replay the keys already used for ever.
TEST_F(KeyboardStdinTest, RewindOfAFileNeverReadsKeysAgain) {
  write_file("keys", "ab\x1b[Acd");
  use_stdin(open((dir + "/keys").c_str(), O_RDONLY));
  EXPECT_EQ(read_no_echo(), 'a');
  rewind_input();
  EXPECT_EQ(read_no_echo(), 'b');
  rewind_input();
  EXPECT_EQ(read_key(1), KEY_UP);
  rewind_input();
  rewind_input();
  EXPECT_EQ(read_key(1), 'c');
  rewind_input();
  EXPECT_EQ(read_key(0), 0x1F);  // d
  rewind_input();
  EXPECT_EXIT(read_key(1), ::testing::ExitedWithCode(1), "end of input while waiting for a key");
}

TEST_F(KeyboardStdinTest, RewindOfAPipeChangesNothing) {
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

// A character whose bytes arrive apart, however long the pause between
// them, is the one character typed. The pause is long beside the wait for
// the rest of an escape sequence; the test passes however slow the machine.
TEST_F(KeyboardStdinTest, CharacterSplitAcrossAPauseIsKeptWhole) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "x\xe5", 2), 2);  // x, then the first byte of 写
  use_stdin(p[0]);
  std::thread rest([fd = p[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (write(fd, "\x86\x99q", 3) != 3) std::abort();
    close(fd);
  });
  EXPECT_EQ(read_key(1), 'x');
  bool text = false;
  EXPECT_EQ(read_typed_key(&text), 0x8E);
  EXPECT_TRUE(text);
  EXPECT_EQ(read_typed_key(&text), 0xCA);
  EXPECT_TRUE(text);
  EXPECT_EQ(read_typed_key(&text), 'q');
  EXPECT_FALSE(text);
  rest.join();
}

// The most bytes the keyboard held undecoded at any wait for input.
std::size_t most_held = 0;
void note_held() { most_held = std::max(most_held, machine::keyboard_read_ahead()); }

// An escape sequence that never ends holds no more than its bound: a
// megabyte of parameter bytes is dropped as they come (what is held before
// each read stays within the bound and one read), with the keys after its
// final byte intact.
TEST_F(KeyboardStdinTest, EndlessEscapeSequenceIsDroppedAsItComes) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  use_stdin(p[0]);
  most_held = 0;
  machine::set_flush_before_wait(note_held);
  std::thread writer([fd = p[1]] {
    const std::string start = "\x1b[";
    const std::string digits(64 * 1024, '1');
    bool ok = write(fd, start.data(), start.size()) == static_cast<ssize_t>(start.size());
    for (int i = 0; i < 16 && ok; ++i)
      for (std::size_t done = 0; ok && done < digits.size();) {
        const ssize_t n = write(fd, digits.data() + done, digits.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
      }
    ok = ok && write(fd, "~q", 2) == 2;
    close(fd);
    if (!ok) std::abort();
  });
  EXPECT_EQ(read_key(1), 'q');
  writer.join();
  EXPECT_GT(most_held, 0u);
  EXPECT_LE(most_held, static_cast<std::size_t>(machine::max_sequence_bytes) + 4096);
  EXPECT_EXIT(read_key(1), ::testing::ExitedWithCode(1), "end of input while waiting for a key");
}

TEST_F(KeyboardStdinTest, LoneEscapeOnAnOpenPipeIsTheEscKey) {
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
