// Bad input for whole runs of the built program in stream mode: data files
// with NUL bytes, binary garbage, broken Shift-JIS, lines of a megabyte and
// CR without LF; typed input of random bytes and escape sequences cut short;
// file names with CP932 lead bytes, names too long for 8.3 and names that
// CP932 cannot hold (offered under their aliases). Each run ends with its designed exit code and message,
// nothing crashes, no sanitizer speaks, and the files end as designed.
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
      // The empty record takes in the directory entry "." (empty extension),
      // as designed; it is passed over with N.
      {"NUL bytes in gload.dat", "gload.dat", std::string("PIC;/bin/true;;\r\n\0\0\0\r\n", 21), "6n\r0\r", 0,
       "type error \ndir error \n", true,
       "the NUL line is an empty record (type error, dir error) that takes in \".\"; the run goes on"},
      {"NUL byte inside a field of gload.dat", "gload.dat", std::string("PIC;/bin/true;\0-x;\r\n", 20), "60\r", 0,
       farewell, true, "the field ends at the NUL, the run goes on"},
      {"binary garbage as gload.dat", "gload.dat", garbage(3000, 7), "6", 0,
       "行が長すぎます。< MAX 80 > gload.dat 1 行目 [", false,
       "lines and fields too long refused with their numbers; no viewer for the picture, the run ends"},
      {"a line of a megabyte in gload.dat", "gload.dat", megabyte + "\r\nPIC;/bin/true;;\r\n", "60\r", 0,
       "行が長すぎます。< MAX 80 > gload.dat 1 行目", true,
       "the long line is refused with its number, the next line loads, the run goes on"},
      {"CR without LF in gload.dat", "gload.dat", "PIC;/bin/true;;\rJPG;x;;\r", "60\r", 0, farewell, true,
       "CR is no line end: one record, its last field holds the rest, the run goes on"},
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
      {"binary garbage as CPDIR.P0", "CPDIR.P0", garbage(3000, 11), "6n\r", 0, "make dir [=FY", false,
       "the page loads up to its first Ctrl-Z as one destination taken as it is; the run goes on"},
      {"NUL bytes in CPDIR.P0", "CPDIR.P0", dir + "/out/\r\n" + std::string("\0\0", 2) + "\r\n", "60\r", 0,
       "make dir []\n", true, "the NUL line is an empty destination, the run goes on"},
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
      {"lone ESC before the answer", "6\x1b" "0\r", 1, true, false,
       "ESC is a typed character, so the answer is no number; end of input ends the run"},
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
