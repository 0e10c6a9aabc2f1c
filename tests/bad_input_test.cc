// Bad input for whole runs of the built program in stream mode: data files
// with NUL bytes, binary garbage, broken Shift-JIS, lines of a megabyte and
// CR without LF; typed input of random bytes and escape sequences cut short;
// keys from a file, from a closed standard input and in an escape sequence
// that never ends; typed Japanese in every field; file names with CP932
// lead bytes, names too long for 8.3 and names that CP932 cannot hold
// (offered under their aliases). Each run ends with its designed exit code
// and message, nothing crashes, no sanitizer speaks, and the files end as
// designed.
#include <sys/stat.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/case_summary.h"
#include "tests/support/cp932.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::record_case;

const bool summary_installed = testing::install_case_summary();

// Bytes from a fixed seed, so that every run sees the same garbage.
std::string garbage(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// True when standard error holds a report of a sanitizer or a crash.
bool sanitizer_spoke(const std::string& err) {
  for (const char* mark : {"runtime error", "AddressSanitizer", "LeakSanitizer", "UndefinedBehavior"})
    if (err.find(mark) != std::string::npos) return true;
  return false;
}

const std::string end_of_input = "tov: end of input while waiting for a key\n";
const std::string farewell = "\t\t ごくろうさまでした。\n";

// A data directory, a picture directory and a destination, and runs of the
// built program over them.
class BadInputTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    (void)summary_installed;
    reset_files();
  }

  // The data files, one picture and an empty destination, as at the start.
  void reset_files() {
    std::error_code ec;
    for (const char* d : {"data", "pics", "out"}) fs::remove_all(dir + "/" + d, ec);
    make_dir("data");
    make_dir("pics");
    make_dir("out");
    write_file("data/gload.dat", "PIC;/bin/true;;\r\n");
    write_file("data/TOV_CNF.dat", "1100");  // no wait, remove after copy, continuous
    write_file("data/CPDIR.P0", dir + "/out/\r\n");
    write_file("pics/A.PIC", picture);
  }

  // Runs the program on the data directory with the keys in pics.
  testing::program_result run_tov(const std::string& typed) {
    return testing::run_program({testing::tov_binary(), dir + "/data/"}, typed, dir + "/pics");
  }

  // The checks every run passes: no crash, no sanitizer report, the exit
  // code, and a text (UTF-8) printed on standard output or standard error.
  void expect_run(const testing::program_result& r, int exit_code, const std::string& text) {
    EXPECT_EQ(r.exit_code, exit_code) << "standard error: " << r.err << "\nend of output: "
                                      << testing::utf8(r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0));
    EXPECT_LT(r.exit_code, 128) << "ended by a signal";
    EXPECT_FALSE(sanitizer_spoke(r.err)) << r.err;
    if (!text.empty()) {
      const std::string wanted = cp932(text);
      EXPECT_TRUE(r.out.find(wanted) != std::string::npos || r.err.find(text) != std::string::npos)
          << "missing: " << text;
    }
  }

  const std::string picture = std::string(3000, 'q') + "\r\n\x1a" + "end";
};

// One run with a bad data file.
struct data_case {
  const char* name;
  const char* file;     // data file replaced
  std::string content;  // its bytes
  std::string typed;    // keys
  int exit_code;
  std::string text;     // printed (UTF-8), "" for none in particular
  bool moved;           // A.PIC moved to out/ (else it stays and out/ is empty)
  const char* held;     // what the case shows, for the summary
};

TEST_F(BadInputTest, BadDataFilesGiveTheirMessagesAndTheRunGoesOnOrEndsAsDesigned) {
  const std::string megabyte(1 << 20, 'x');
  const data_case cases[] = {
      // A control byte refuses its line, as a line too long does.
      {"NUL bytes in gload.dat", "gload.dat", std::string("PIC;/bin/true;;\r\n\0\0\0\r\n", 21), "z60\r", 0,
       "制御文字があります。 gload.dat 2 行目\nなにか押して下さい。\n", true,
       "the NUL line is refused with its number and shown until a key is pressed; the run goes on"},
      {"NUL byte inside a field of gload.dat", "gload.dat", std::string("PIC;/bin/true;\0-x;\r\n", 20), "z6", 0,
       "制御文字があります。 gload.dat 1 行目\nなにか押して下さい。\n", false,
       "the line is refused with its number and shown until a key is pressed; no viewer for the picture, "
       "the run ends"},
      {"binary garbage as gload.dat", "gload.dat", garbage(3000, 7), "z6", 0,
       "行が長すぎます。< MAX 80 > gload.dat 1 行目 [", false,
       "lines and fields too long refused with their numbers, shown until a key is pressed; no viewer "
       "for the picture, the run ends"},
      {"a line of a megabyte in gload.dat", "gload.dat", megabyte + "\r\nPIC;/bin/true;;\r\n", "z60\r", 0,
       "行が長すぎます。< MAX 80 > gload.dat 1 行目 [" + std::string(80, 'x') + "]\nなにか押して下さい。\n", true,
       "the long line is refused with its number and shown until a key is pressed, the next line loads, "
       "the run goes on"},
      {"CR without LF in gload.dat", "gload.dat", "PIC;/bin/true;;\rJPG;x;;\r", "z6", 0,
       "制御文字があります。 gload.dat 1 行目\nなにか押して下さい。\n", false,
       "CR is no line end but a control byte: the line is refused with its number and shown until a key is "
       "pressed; no viewer for the picture, the run ends"},
      {"lead byte at the end of a line of gload.dat", "gload.dat", "PIC;/bin/true;;\x81\r\n", "60\r", 0, farewell,
       true, "the lone lead byte stays in the ignored fourth field, the run goes on"},
      {"lead byte at the end of gload.dat", "gload.dat", "PIC;/bin/true;;\r\nGIF;x\x81", "60\r", 0, farewell, true,
       "the last record keeps its byte, the run goes on"},
      {"binary garbage as TOV_CNF.dat", "TOV_CNF.dat", "\xff\xfe\x01\x80" + garbage(64, 3), "6z0\r", 0,
       farewell, false, "non-digits read as 0 (wait after each view, keep the source), the run goes on"},
      {"NUL byte in TOV_CNF.dat", "TOV_CNF.dat", std::string("1\0" "11", 4), "60\r", 0, farewell, false,
       "flags from the NUL on are 0, the source is kept"},
      {"a megabyte of digits in TOV_CNF.dat", "TOV_CNF.dat", "1100" + std::string(1 << 20, '1'), "60\r", 0,
       farewell, true, "only the first four bytes count"},
      {"CR without LF in TOV_CNF.dat", "TOV_CNF.dat", "1\r00", "60\r", 0, farewell, false,
       "the CR is a non-digit: that flag 0, the source is kept"},
      {"a line of a megabyte in CPDIR.P0", "CPDIR.P0", megabyte + "\r\n", "6", 1,
       "行が長すぎます。< MAX 80 > CPDIR.P0 1 行目", false,
       "the page is refused at start-up and the run ends with exit code 1"},
      {"binary garbage as CPDIR.P0", "CPDIR.P0", garbage(3000, 11), "6", 1, "制御文字があります。 CPDIR.P0 1 行目\n",
       false, "its control bytes refuse the page at start-up, with the line, and the run ends with exit code 1"},
      {"NUL bytes in CPDIR.P0", "CPDIR.P0", dir + "/out/\r\n" + std::string("\0\0", 2) + "\r\n", "6", 1,
       "制御文字があります。 CPDIR.P0 2 行目\n", false,
       "the NUL line refuses the page at start-up, with its number, and the run ends with exit code 1"},
      {"lead byte at the end of CPDIR.P0", "CPDIR.P0", dir + "/out/\r\n" + dir + "/o\x81", "60\r", 0, farewell,
       true, "the last destination keeps its byte, no directory is made for it, the run goes on"},
  };
  for (const data_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    reset_files();
    write_file(std::string("data/") + c.file, c.content);
    const testing::program_result r = run_tov(c.typed);
    expect_run(r, c.exit_code, c.text);
    // Refused lines of the viewer table stay on the screen until a key is
    // pressed, before the settings screen clears it.
    const size_t refusal = std::min(r.out.find(cp932("行が長すぎます。")), r.out.find(cp932("項目が長すぎます。")));
    const size_t settings = r.out.find(cp932("モード設定画面より抜ける"));
    if (refusal != std::string::npos && refusal < settings) {
      const size_t wait = r.out.find(cp932("なにか押して下さい。\n"), refusal);
      EXPECT_LT(wait, settings);
      EXPECT_EQ(r.out.find(cp932("長すぎます。"), wait), r.out.find(cp932("長すぎます。"), settings));
    }
    // A run that ends with 1 ends for its data, not for want of keys.
    if (c.exit_code == 1) {
      EXPECT_EQ(r.err.find(end_of_input), std::string::npos);
    }
    if (c.moved) {
      EXPECT_EQ(read_file("out/A.PIC"), picture);
      EXPECT_FALSE(exists("pics/A.PIC"));
    } else {
      EXPECT_EQ(read_file("pics/A.PIC"), picture);
    }
    record_case(c.name, "exit code " + std::to_string(r.exit_code) + ": " + c.held, before);
  }
}

// Every regular file under a directory, with its bytes.
std::map<std::string, std::string> files_under(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    files[e.path().string()] = ss.str();
  }
  return files;
}

// One run with bad typed input.
struct typed_case {
  const char* name;
  std::string typed;
  int exit_code;        // -1: 0 or 1, as the keys lead
  bool ends_for_input;  // the run ends at the end of the keys
  bool moved;           // A.PIC moved (checked when exit_code is not -1)
  const char* held;
};

TEST_F(BadInputTest, TypedBytesOfAnyKindEndTheRunCleanly) {
  const typed_case cases[] = {
      {"random bytes as keys (seed 1)", garbage(4096, 1), -1, false, false, "no crash, no partial file"},
      {"random bytes as keys (seed 2)", garbage(4096, 2), -1, false, false, "no crash, no partial file"},
      {"random bytes as keys (seed 3)", garbage(4096, 3), -1, false, false, "no crash, no partial file"},
      {"control sequence cut at the end of input", "6\x1b[", 1, true, false,
       "its ESC and [ reach the prompt as keys; end of input ends the run with exit code 1"},
      {"control sequence cut by the next keys", "6\x1b[10\r", 1, true, false,
       "the malformed sequence swallows the digits; RETURN answers empty; end of input ends the run"},
      {"lone ESC before the answer", "6\x1b" "0\rn\r", 0, false, true,
       "ESC is no text of the field, so the answer is 0 and moves the file"},
      {"UTF-8 character cut at the end of input", "6\xe3\x81", 1, true, false,
       "the cut character is dropped; end of input ends the run"},
      {"cursor key sequence before the answer", "6\x1b[A0\rn\r", 0, false, true,
       "the cursor key is passed over in the field; the answer 0 moves the file"},
      {"kitty key sequence cut in its number", "6\x1b[573", 1, true, false,
       "ESC and the rest reach the prompt as keys; end of input ends the run"},
  };
  for (const typed_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    reset_files();
    write_file("pics/B.PIC", "b" + picture);
    const testing::program_result r = run_tov(c.typed);
    EXPECT_LT(r.exit_code, 128) << "ended by a signal";
    EXPECT_FALSE(sanitizer_spoke(r.err)) << r.err;
    if (c.exit_code >= 0) {
      EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
      EXPECT_EQ(r.err.find(end_of_input) != std::string::npos, c.ends_for_input) << r.err;
      EXPECT_EQ(exists("out/A.PIC"), c.moved);
      EXPECT_EQ(exists("pics/A.PIC"), !c.moved);
    } else {
      EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.err;
    }
    // No file anywhere is a cut copy of a picture.
    for (const auto& [path, bytes] : files_under(dir)) {
      for (const std::string& p : {picture, "b" + picture}) {
        const bool cut = bytes.size() < p.size() && !bytes.empty() && p.compare(0, bytes.size(), bytes) == 0;
        EXPECT_FALSE(cut) << path;
      }
    }
    record_case(c.name, "exit code " + std::to_string(r.exit_code) + ": " + c.held, before);
  }
}

// Counts the times text occurs in bytes.
std::size_t occurrences(const std::string& bytes, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + text.size())) ++n;
  return n;
}

// Where standard input comes from in a run.
enum class input_kind { pipe, file, closed };

// One run with keys that end, or none, over A.PIC and B.PIC.
struct input_case {
  const char* name;
  input_kind input;
  std::string typed;
  int exit_code;
  bool copied;           // A.PIC copied to out/
  bool kept;             // A.PIC still in pics/
  const char* settings;  // TOV_CNF.dat after the run
  std::size_t screens;   // times the settings screen is drawn
  const char* held;
};

// The keys come once, whatever standard input is, and the end of input
// ends the run at the next key read. A file of keys is never read again
// from its start at a prompt (which replayed it for ever); a closed
// standard input is no display memory to read keys from; an escape
// sequence that never ends is dropped as it comes.
TEST_F(BadInputTest, EveryInputIsReadOnceAndItsEndEndsTheRun) {
  const input_case cases[] = {
      {"a file of keys ending without E", input_kind::file, "6" "n\r", 1, false, true, "1100", 1,
       "the keys are used once: settings screen once, A.PIC passed over, end of input at B.PIC's prompt "
       "ends the run"},
      {"a file of keys ending with E", input_kind::file, "6" "0\r" "e\r", 0, true, false, "1100", 1,
       "the keys are used once: A.PIC moved, E at B.PIC's prompt ends the run"},
      {"a file of keys that toggles a setting", input_kind::file, "2" "6" "0\r", 1, true, true, "1000", 2,
       "removal toggled off once and saved so: A.PIC copied and kept, end of input at B.PIC's prompt"},
      {"standard input closed", input_kind::closed, "", 1, false, true, "1100", 1,
       "read as an empty input: end of input at the settings screen, settings file untouched"},
      {"an escape sequence of 20 MB that never ends (file)", input_kind::file,
       "\x1b[" + std::string(20u << 20, '1'), 1, false, true, "1100", 1,
       "dropped as it is read; end of input at the settings screen, settings file untouched"},
      {"an escape sequence of 4 MB that never ends (pipe)", input_kind::pipe,
       "\x1b[" + std::string(4u << 20, '1'), 1, false, true, "1100", 1,
       "dropped as it is read; end of input at the settings screen, settings file untouched"},
  };
  for (const input_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    reset_files();
    write_file("pics/B.PIC", "b" + picture);
    testing::program_result r;
    const std::string data = dir + "/data/";
    switch (c.input) {
      case input_kind::pipe: r = run_tov(c.typed); break;
      case input_kind::file:
        write_file("keys", c.typed);
        r = testing::run_program({testing::tov_binary(), data}, "", dir + "/pics", {}, dir + "/keys");
        break;
      case input_kind::closed:
        r = testing::run_program({"/bin/sh", "-c", "exec \"$0\" \"$1\" <&-", testing::tov_binary(), data}, "",
                                 dir + "/pics");
        break;
    }
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_FALSE(sanitizer_spoke(r.err)) << r.err;
    EXPECT_EQ(r.err.find(end_of_input) != std::string::npos, c.exit_code == 1) << r.err;
    EXPECT_EQ(occurrences(r.out, cp932("モード設定画面より抜ける")), c.screens);
    EXPECT_LT(r.out.size(), 64u << 10);
    EXPECT_EQ(exists("out/A.PIC"), c.copied);
    EXPECT_EQ(exists("pics/A.PIC"), c.kept);
    EXPECT_EQ(read_file("pics/B.PIC"), "b" + picture);
    EXPECT_EQ(read_file("data/TOV_CNF.dat"), c.settings);
    record_case(c.name, "exit code " + std::to_string(r.exit_code) + ": " + c.held, before);
  }
}

// One run with Japanese typed into a field.
struct japanese_case {
  const char* name;
  std::vector<std::string> pictures;  // host names made in pics besides A.PIC (UTF-8)
  bool target_taken;                  // out/A.PIC exists, so the rename prompt comes
  std::string typed;                  // keys after the settings screen (UTF-8); DIR stands for dir
  std::string moved;                  // where A.PIC (or the one picture caught) ends, relative to dir
  std::string page;                   // CPDIR.P0 after the run (CP932 of UTF-8 text), "" unchanged
  const char* held;
};

// Typed Japanese reaches every field as typed, in CP932, and what the run
// keeps shows it: a renamed copy, the files a pattern catches, a page line
// and the directory it makes. Lead bytes 81h-9Fh are text, never BS or
// HELP; BS over a two-byte character takes it whole.
TEST_F(BadInputTest, TypedJapaneseReachesEveryFieldWhole) {
  const std::string bs = "\x7f";
  const std::string page0 = dir + "/out/\r\n";
  const japanese_case cases[] = {
      {"rename prompt: 写真.PIC", {}, true, "0\r写真.PIC\r", "out/写真.PIC", "",
       "the copy is named 写真.PIC"},
      {"rename prompt: 表.PIC (second byte 5Ch)", {}, true, "0\r表.PIC\r", "out/表.PIC", "",
       "the copy is named 表.PIC, the 5Ch no separator"},
      {"rename prompt: ABー.PIC (lead byte 81h)", {}, true, "0\rABー.PIC\r", "out/ABー.PIC", "",
       "the copy is named ABー.PIC, 81h no BS"},
      {"rename prompt: half-width kana ｶﾅ.PIC", {}, true, "0\rｶﾅ.PIC\r", "out/ｶﾅ.PIC", "",
       "the copy is named ｶﾅ.PIC"},
      {"rename prompt: BS over a two-byte character", {}, true, "0\r写真真" + bs + ".PIC\r", "out/写真.PIC", "",
       "BS takes 真 whole: the copy is named 写真.PIC"},
      // A name holding 表 (second byte 5Ch) is no DOS name and is offered
      // under its alias, so the pattern takes a character of the other
      // lead-byte range instead.
      {"search pattern: 潭*.PIC (lead byte E0h)", {"潭1.PIC"}, false, "5潭*.PIC\r6" "0\r",
       "out/潭1.PIC", "", "only 潭1.PIC is caught and moved; A.PIC stays"},
      {"search pattern: ABー*.*", {"ABー1.PIC"}, false, "5ABー*.*\r6" "0\r", "out/ABー1.PIC", "",
       "only ABー1.PIC is caught and moved; A.PIC stays"},
      {"search pattern: ｱ*.PIC", {"ｱｲ.PIC"}, false, "5ｱ*.PIC\r6" "0\r", "out/ｱｲ.PIC", "",
       "only ｱｲ.PIC is caught and moved; A.PIC stays"},
      {"search pattern: BS over a two-byte character", {"写.PIC"}, false, "5写真" + bs + "*.PIC\r6" "0\r",
       "out/写.PIC", "", "the pattern is 写*.PIC: only 写.PIC is caught"},
      {"page editor: 写真/", {}, false, "6pe\r1DIR/out/写真/\r5" "1\r", "out/写真/A.PIC",
       page0 + "DIR/out/写真/\r\n", "the line is saved as typed, its directory made, the copy made there"},
      {"page editor: 表/", {}, false, "6pe\r1DIR/out/表/\r5" "1\r", "out/表/A.PIC", page0 + "DIR/out/表/\r\n",
       "the line is saved as typed, its directory made, the copy made there"},
      {"page editor: ABー/", {}, false, "6pe\r1DIR/out/ABー/\r5" "1\r", "out/ABー/A.PIC",
       page0 + "DIR/out/ABー/\r\n", "the line is saved as typed, its directory made, the copy made there"},
      {"page editor: half-width kana ｶﾅ/", {}, false, "6pe\r1DIR/out/ｶﾅ/\r5" "1\r", "out/ｶﾅ/A.PIC",
       page0 + "DIR/out/ｶﾅ/\r\n", "the line is saved as typed, its directory made, the copy made there"},
      {"page editor: BS over a two-byte character", {}, false, "6pe\r1DIR/out/写真真" + bs + "/\r5" "1\r",
       "out/写真/A.PIC", page0 + "DIR/out/写真/\r\n", "BS takes 真 whole: the line is DIR/out/写真/"},
  };
  auto with_dir = [&](std::string text) {
    for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + dir.size()))
      text.replace(at, 3, dir);
    return text;
  };
  for (const japanese_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    reset_files();
    write_file("data/TOV_CNF.dat", "1100");  // no wait, removal on
    for (const std::string& name : c.pictures) write_file("pics/" + name, "other " + name);
    if (c.target_taken) write_file("out/A.PIC", "taken");
    // The settings screen comes first: its "5" retypes the pattern; the
    // other cases leave it with "6" at the start of their keys.
    const std::string typed = with_dir(c.typed);
    const testing::program_result r = run_tov(c.typed.rfind("5", 0) == 0 || c.typed.rfind("6", 0) == 0
                                                  ? typed
                                                  : "6" + typed);
    expect_run(r, 0, farewell);
    const bool caught_other = !c.pictures.empty();
    EXPECT_EQ(read_file(c.moved), caught_other ? "other " + c.pictures[0] : picture);
    EXPECT_EQ(exists("pics/A.PIC"), caught_other);
    if (c.target_taken) {
      EXPECT_EQ(read_file("out/A.PIC"), "taken");
    }
    if (!c.page.empty()) {
      EXPECT_EQ(read_file("data/CPDIR.P0"), cp932(with_dir(c.page)));
    }
    record_case(c.name, c.held, before);
  }
}

// One run over a picture directory with awkward names.
struct name_case {
  const char* name;
  std::vector<std::string> pictures;  // host names (UTF-8) made in pics, each with its own bytes
  std::vector<std::string> others;    // further files "dir/name" made in pics
  std::string typed;
  std::vector<std::string> moved;     // host names that end in out/
  std::vector<std::string> offered;   // the names the prompt shows for them (UTF-8)
  const char* held;
};

TEST_F(BadInputTest, FileNamesWithLeadBytesOrThatAreNoDosNamesAreMovedUnderTheirOwnNames) {
  const name_case cases[] = {
      {"names whose second byte is 5Ch (表, ソ)", {"表.PIC", "ソ.PIC"}, {}, "6" "0\r" "0\r" "0\r", {"表.PIC", "ソ.PIC"},
       {"_~1.PIC", "_~2.PIC"}, "offered as _~1.PIC and _~2.PIC, both moved whole under their own names"},
      {"a name longer than 12 bytes", {"LONGNAME123.PIC"}, {}, "6" "0\r" "0\r", {"LONGNAME123.PIC"},
       {"LONGNA~1.PIC"}, "offered as LONGNA~1.PIC, moved whole under its own name"},
      {"a name that CP932 cannot hold (emoji)", {"\xf0\x9f\x98\x80.PIC"}, {}, "6" "0\r" "0\r",
       {"\xf0\x9f\x98\x80.PIC"}, {"_~1.PIC"}, "offered as _~1.PIC, moved whole under its own name"},
      {"a name with U+00A5 beside a directory of the name before it", {"X¥Y.PIC"}, {"X/Y.PIC"}, "6" "0\r" "0\r",
       {"X¥Y.PIC"}, {"X_Y~1.PIC"}, "offered as X_Y~1.PIC (its CP932 form X\\Y.PIC would name X/Y.PIC), moved under its own "
       "name; X/Y.PIC left alone"},
      {"a name with U+301C, whose CP932 form names U+FF5E", {"〜.PIC"}, {}, "6" "0\r" "0\r", {"〜.PIC"},
       {"_~1.PIC"}, "offered as _~1.PIC (its CP932 form would open another name), moved under its own name"},
      {"a name holding a backslash beside its directory", {"C\\D.PIC"}, {"C/D.PIC"}, "6" "0\r" "0\r",
       {"C\\D.PIC"}, {"C_D~1.PIC"}, "offered as C_D~1.PIC (the backslash would separate), moved under its own name; "
       "C/D.PIC left alone"},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = testing::failures_so_far();
    reset_files();
    std::map<std::string, std::string> made;
    for (const std::string& n : c.pictures) made[n] = picture + n;
    for (const std::string& n : c.others) {
      make_dir("pics/" + n.substr(0, n.find('/')));
      made[n] = "other " + n;
    }
    for (const auto& [n, bytes] : made) write_file("pics/" + n, bytes);
    const testing::program_result r = run_tov(c.typed);
    // A.PIC comes first in byte order and takes the first answer.
    expect_run(r, 0, farewell);
    EXPECT_EQ(read_file("out/A.PIC"), picture);
    for (const auto& [n, bytes] : made) {
      const bool moved = std::find(c.moved.begin(), c.moved.end(), n) != c.moved.end();
      EXPECT_EQ(exists("pics/" + n), !moved) << n;
      EXPECT_EQ(read_file((moved ? "out/" : "pics/") + n), bytes) << n;
    }
    EXPECT_EQ(files_under(dir + "/out").size(), c.moved.size() + 1);
    for (const std::string& name : c.offered) {
      const std::string shown = "[" + std::string(13 - name.size(), ' ') + name + " ]";
      EXPECT_NE(r.out.find(cp932(shown)), std::string::npos) << name;
    }
    record_case(c.name, c.held, before);
  }
}

}  // namespace
}  // namespace tov
