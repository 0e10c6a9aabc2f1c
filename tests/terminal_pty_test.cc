// The machine on a pretend terminal (a pseudo-terminal): its answers to the
// start-up queries come late (after the time the first wait gives them) or
// not at all, and no answer ever reaches the program as keys; the keyboard
// protocol is pushed once the late answers are in; typed keys go through
// either way. A kitty picture leaves the terminal with the program, at its
// end and when a signal ends it. A run that only prints writes its lines and
// not one escape sequence; no run leaves an answer for the shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/picture_layer_fixture.h"
#include "tests/support/pty_terminal.h"

namespace tov::testing {
namespace {

#ifndef TOV_TERMINAL_PROBE
#define TOV_TERMINAL_PROBE "terminal_probe"
#endif
#ifndef TOV_BINARY
#define TOV_BINARY "tov"
#endif

// The kitty image's deletion, data and placements.
const std::string image_deleted = "\x1b_Ga=d,d=I,i=9801,q=2\x1b\\";

// Generous for a loaded machine; never a condition of passing.
constexpr double seconds = 20;

// Reads until the probe's key line (row 7, column 5) shows glyph, drawing
// the output on a terminal model (the screen is drawn by changes only, so
// the bytes hold only what changed).
bool key_shown(pty_terminal& term, terminal_model& screen, size_t& fed, const std::string& glyph) {
  for (int i = 0; i < 200; ++i) {
    screen.feed(term.output().substr(fed));
    fed = term.output().size();
    if (screen.cells[6][4].glyph == glyph && screen.cells[6][0].glyph == "g") return true;
    term.pump(0.1);
  }
  return false;
}

TEST(TerminalPtyAnswersTest, LateAnswersAreNeverTakenForKeys) {
  pty_terminal term;
  term.set_answers(kitty_answers, 0.6);  // well after the first wait gave up
  ASSERT_TRUE(term.start({TOV_TERMINAL_PROBE}, "/", {"TMUX=", "TERM=xterm-256color"}));
  ASSERT_TRUE(term.read_until("press a key:", seconds)) << term.output();
  // The first round of queries went out in one write, the version first and
  // the device attributes query last; the kitty graphics query waits for
  // its answers.
  const std::string first_round = "\x1b[>0q\x1b[?u\x1b[16t\x1b[14t\x1b[c";
  const std::string graphics_round = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
  EXPECT_NE(term.output().find(first_round), std::string::npos);
  EXPECT_EQ(term.output().find("\x1b_G"), std::string::npos);
  // The answers come while the probe waits for a key: taken out, the
  // keyboard protocol they offer pushed, and the graphics query sent, its
  // answers taken out too when they come as late.
  ASSERT_TRUE(term.read_until("\x1b[>25u", seconds)) << term.output();
  ASSERT_TRUE(term.read_until(graphics_round, seconds)) << term.output();
  EXPECT_LT(term.output().find(first_round), term.output().find(graphics_round));
  term.pump(0.9);
  EXPECT_EQ(term.output().find("got "), std::string::npos) << term.output();
  term.send("x");
  ASSERT_TRUE(term.read_until("got x", seconds)) << term.output();
  EXPECT_EQ(term.output().find("got ", term.output().find("\x1b[>25u")),
            term.output().find("got x"));  // no other key before it
  term.send("q");
  EXPECT_EQ(term.wait_exit(seconds), 0) << term.output();
  // The protocol is popped at the end.
  EXPECT_NE(term.output().find("\x1b[<u", term.output().find("got x")), std::string::npos);
}

TEST(TerminalPtyAnswersTest, KeysGoThroughOnATerminalThatNeverAnswers) {
  pty_terminal term;
  ASSERT_TRUE(term.start({TOV_TERMINAL_PROBE}, "/", {"TMUX=", "TERM=xterm-256color"}));
  ASSERT_TRUE(term.read_until("press a key:", seconds)) << term.output();
  terminal_model screen;
  size_t fed = 0;
  term.send("x");
  ASSERT_TRUE(key_shown(term, screen, fed, "x")) << term.output();
  term.send("\x1b");  // a lone ESC is still the ESC key (shown as "?")
  ASSERT_TRUE(key_shown(term, screen, fed, "?")) << term.output();
  term.send("y");
  ASSERT_TRUE(key_shown(term, screen, fed, "y")) << term.output();
  EXPECT_EQ(term.output().find("\x1b[>25u"), std::string::npos);  // no protocol offered
  term.send("q");
  EXPECT_EQ(term.wait_exit(seconds), 0) << term.output();
}

// tovload on its own in kitty: the picture sent, then taken off the
// terminal (image data and placement) when it ends after its key, and when
// an interrupt ends it.
TEST(TerminalPtyPicturesTest, AKittyPictureLeavesWithTheProgram) {
  const std::string picture = std::string(TOV_SOURCE_DIR) + "/sample/files/SHAPES.GIF";
  for (const std::string ending : {"x", "\x03"}) {
    SCOPED_TRACE(ending == "x" ? "a key" : "an interrupt");
    pty_terminal term;
    term.set_answers(kitty_answers, 0);
    ASSERT_TRUE(term.start({TOV_BUILD_DIR "/tovload", picture}, "/",
                           {"TMUX=", "TERM=xterm-kitty", "TOV_PICTURES="}));
    ASSERT_TRUE(term.read_until("\x1b_Ga=p,", seconds)) << term.output().substr(0, 300);
    const size_t shown = term.output().size();
    EXPECT_EQ(term.output().find(image_deleted), std::string::npos);
    term.send(ending);
    const int code = term.wait_exit(seconds);
    EXPECT_EQ(code, ending == "x" ? 0 : 128 + 2) << term.output().substr(shown);
    EXPECT_NE(term.output().find(image_deleted, shown), std::string::npos)
        << term.output().substr(shown);
  }
}

// The terminal's answers come after tovload has shown its picture by the
// environment's reading (kitty): the choice made again on them keeps what
// the terminal holds, so an interrupt still takes the picture off.
TEST(TerminalPtyPicturesTest, AKittyPictureShownBeforeLateAnswersStillLeaves) {
  const std::string picture = std::string(TOV_SOURCE_DIR) + "/sample/files/SHAPES.GIF";
  pty_terminal term;
  term.set_answers(kitty_answers, 0.6);  // well after the first wait gave up
  ASSERT_TRUE(term.start({TOV_BUILD_DIR "/tovload", picture}, "/",
                         {"TMUX=", "TERM=xterm-kitty", "TOV_PICTURES="}));
  ASSERT_TRUE(term.read_until("\x1b_Ga=p,", seconds)) << term.output().substr(0, 300);
  // The late answers are taken: the keyboard protocol is pushed on them.
  ASSERT_TRUE(term.read_until("\x1b[>25u", seconds)) << term.output().substr(0, 300);
  const size_t answered = term.output().size();
  // Sent once: the picture the terminal holds is not forgotten and sent again
  // (while it was forgotten, an interrupt would have left it on the screen).
  const std::string& out = term.output();
  int sent = 0;
  for (size_t at = out.find("\x1b_Ga=t,"); at != std::string::npos; at = out.find("\x1b_Ga=t,", at + 1)) ++sent;
  EXPECT_EQ(sent, 1);
  term.send("\x03");
  EXPECT_EQ(term.wait_exit(seconds), 128 + 2) << term.output().substr(answered);
  EXPECT_NE(term.output().find(image_deleted, answered), std::string::npos)
      << term.output().substr(answered);
}

// The run on a terminal that answers as kitty, from a shell that then
// reads, for half a second, whatever waits in the terminal's input: the
// program's output, its exit code and what it left for the shell.
struct shell_run {
  std::string out;   // what was written to the terminal up to "exit="
  int exit_code;     // the program's exit code, -1 when it never ended
  std::string left;  // what the shell read after it (cat -v), "?" when none came
};

shell_run run_from_a_shell(const std::string& arguments, double answer_delay) {
  pty_terminal term;
  term.set_answers(kitty_answers, answer_delay);
  const std::string line = std::string(TOV_BINARY) + " " + arguments +
                           "; echo exit=$?; stty -icanon -echo min 0 time 5; printf 'left['; cat -v; echo ']left'";
  shell_run run{"", -1, "?"};
  if (!term.start({"/bin/sh", "-c", line}, "/", {"TMUX=", "TERM=xterm-kitty", "TOV_PICTURES="})) return run;
  if (!term.read_until("]left\r\n", seconds)) return run;
  const std::string& out = term.output();
  const size_t exit_at = out.rfind("exit=");
  const size_t left_at = out.rfind("left[");
  if (exit_at == std::string::npos || left_at == std::string::npos) return run;
  run.out = out.substr(0, exit_at);
  run.exit_code = std::atoi(out.c_str() + exit_at + 5);
  run.left = out.substr(left_at + 5, out.rfind("]left\r\n") - left_at - 5);
  return run;
}

// A run that only prints: its lines where the cursor is, in UTF-8, the line
// ends as the terminal makes them; no escape sequence at all (no query, no
// clearing), and nothing left for the shell.
TEST(TerminalPtyPrintingTest, ARunThatOnlyPrintsSendsNothingButItsLines) {
  const struct {
    const char* arguments;
    std::string starts;
    int exit_code;
  } cases[] = {
      {"--help", "Usage: tov DIR\r\n       tov --help | --version\r\n\r\n", 0},
      {"--version", "TOV 3.00\r\n", 0},
      {"a b", "\t\t TOV.exe Ver. 3.00 \r\n\r\n\t\t 立ち上げかた\r\n\r\n\t\t TOV.exe [DIR]\r\n\r\n"
              "\t\t DIR : GLOAD.dat CPDIR.p?のあるディレクトリを指定して下さい。\r\n", 1},
      {"", "\t\t TOV.exe Ver. 3.00 \r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("tov ") + c.arguments);
    const shell_run run = run_from_a_shell(c.arguments, 0);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out;
    EXPECT_EQ(run.out.rfind(c.starts, 0), 0u) << run.out;
    if (std::string(c.arguments) == "a b") {
      EXPECT_EQ(run.out, c.starts);  // the designed usage text, and nothing else
    }
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_EQ(run.left, "");
  }
}

// A run that takes the terminal and ends at once (the data directory
// cannot be read) on a terminal whose answers come after the first wait
// gives them up: it reads them all (both rounds) before it ends, so none
// is typed at the shell's prompt.
TEST(TerminalPtyPrintingTest, NoAnswerIsLeftForTheShell) {
  const shell_run run = run_from_a_shell("/nonexistent-data-directory/", 0.3);
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_NE(run.out.find("\x1b[>0q"), std::string::npos) << run.out;   // it asked
  EXPECT_NE(run.out.find("\x1b_Gi=31,"), std::string::npos) << run.out;  // and asked again
  EXPECT_EQ(run.left, "");
}

// tov in kitty: the answers of both rounds come while the settings screen
// (no picture) is up and are read without a wait; the picture after the
// viewer is then sent through the kitty graphics protocol, not drawn in
// symbols on the first round's answers alone, and deleted at the end.
TEST(TerminalPtyPicturesTest, TovInKittyShowsThePictureThroughKittyGraphics) {
  char tmpl[] = "/tmp/tov-pty-kitty-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string data = dir + "/data", pics = dir + "/pics";
  ASSERT_EQ(system(("mkdir -p " + data + " " + pics + " " + dir + "/out && cp " + TOV_SOURCE_DIR +
                    "/sample/files/SHAPES.GIF " + pics + "/")
                       .c_str()),
            0);
  const auto write = [](const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  };
  write(data + "/gload.dat", std::string("GIF;") + TOV_BUILD_DIR + "/tovload\r\n");
  write(data + "/TOV_CNF.dat", "0000");
  write(data + "/CPDIR.P0", dir + "/out/\r\n");
  pty_terminal term;
  term.set_answers(kitty_answers, 0);
  ASSERT_TRUE(term.start({TOV_BINARY, data + "/"}, pics, {"TMUX=", "TERM=xterm-kitty", "TOV_PICTURES="}));
  ASSERT_TRUE(term.read_until("モード設定画面より抜ける", seconds)) << term.output().substr(0, 300);
  term.pump(0.3);  // both rounds answered and read at the settings screen
  EXPECT_EQ(term.output().find("\x1b_Ga=t,"), std::string::npos);
  term.send("6");
  ASSERT_TRUE(term.read_until("\x1b_Ga=p,", seconds)) << term.output().substr(term.output().size() - 300);
  EXPECT_NE(term.output().find("\x1b_Ga=t,f=100,"), std::string::npos);
  term.send("z");
  ASSERT_TRUE(term.read_until("/out/ ]", seconds));
  term.send("q\r");
  EXPECT_EQ(term.wait_exit(seconds), 0);
  // Deleted, data and all, after it was last placed.
  const size_t deleted = term.output().rfind("\x1b_Ga=d,d=I,i=9801,q=2\x1b\\");
  EXPECT_NE(deleted, std::string::npos);
  EXPECT_GT(deleted, term.output().rfind("\x1b_Ga=p,"));
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
}  // namespace tov::testing
