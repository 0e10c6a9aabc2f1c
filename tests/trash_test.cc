// The freedesktop Trash as D uses it, on files on disk: the file in files/
// under a free name with its .trashinfo in info/ (the Path percent-encoded,
// the date of the deletion), the Trash of another file system in its top
// directory, the files that are refused, the faults that leave the file
// where it was, and the file taken back out of the Trash, or not when a
// name is in the way or it changed there. The Trash is the test's own,
// under its home.
#include "machine/dos/trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "machine/dos/name_aliases.h"
#include "machine/system/fault_injection.h"
#include "tests/support/cp932.h"
#include "tests/support/dos_search_fixture.h"
#include "tests/support/file_bytes.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::names_in;

// Trashes real files through the machine calls and then reads the result back from the disk. Most
// tests write a file, pass its DOS name to trash_of, and compare files/ and info/ under trash with
// expected names, contents and modes. The ticket from trash_of ties a trashed file to the later
// calls that restore it, give its path or forget it. Injected faults outlive a single call, so
// they are cleared on both sides of a test. One test goes past trash_of and asks directly which
// Trash directory a path belongs to.
class TrashTest : public testing::DosFilesTest {
 protected:
  void SetUp() override {
    DosFilesTest::SetUp();
    machine::clear_faults();
    // Only the path is put together here. The directory itself is not made, and tests that expect
    // no Trash at the end depend on that.
    trash = home + "/.local/share/Trash";
  }
  void TearDown() override {
    // A test can end with a fault still armed, as after a failed ASSERT, and the next one must not
    // meet it.
    machine::clear_faults();
    DosFilesTest::TearDown();
  }

  // Trashes a DOS path; its ticket, or -2 when it was not trashed.
  int trash_of(const std::string& dos_path) {
    // Preset, so that the returned value is defined even if the call reports trash_done without
    // storing a ticket.
    int ticket = machine::no_ticket;
    if (machine::trash_dos_file(dos_path.c_str(), &ticket) != machine::trash_done) return -2;
    return ticket;
  }

  // The permission bits of a host path, 0 when missing.
  static unsigned mode_at(const std::string& path) {
    struct stat st;
    // lstat looks at a symbolic link itself and not at its target. The mask drops the file type
    // and keeps the sticky and set-id bits, so a stored 0100600 gives 0600.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  // The .trashinfo of a name in the Trash, its DeletionDate cut out and
  // checked to be the local time of this minute or the one before.
  std::string info_without_date(const std::string& name) {
    std::string info = read_file(trash + "/info/" + name + ".trashinfo");
    std::smatch date;
    // The group captures the date down to the minute. The seconds must be there but stay outside
    // it, since they cannot be predicted.
    const std::regex pattern("DeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d):\\d\\d\n");
    EXPECT_TRUE(std::regex_search(info, date, pattern)) << info;
    // EXPECT_TRUE does not stop the function, and without a match there is no position to cut at.
    // The whole text goes back, so the caller's comparison shows it.
    if (date.empty()) return info;
    bool recent = false;
    // Two passes, 0 and 60 seconds back: a file trashed at 12:34:59 and checked at 12:35:00
    // matches on the second one.
    for (int back = 0; back <= 60 && !recent; back += 60) {
      const std::time_t when = std::time(nullptr) - back;
      std::tm tm{};
      localtime_r(&when, &tm);
      char minute[32];
      std::strftime(minute, sizeof minute, "%Y-%m-%dT%H:%M", &tm);
      recent = date[1] == minute;
    }
    EXPECT_TRUE(recent) << date[1];
    return info.substr(0, static_cast<std::size_t>(date.position(0))) + "DeletionDate=\n";
  }

  std::string trash;
};

TEST_F(TrashTest, FileGoesIntoFilesUnderAFreeNameWithItsInfo) {
  // The same DOS name is trashed three times, so the names must count up from 2: "one" stays
  // A.PIC, "two" becomes A.PIC.2 and "three" A.PIC.3.
  for (const char* content : {"one", "two", "three"}) {
    write_file("A.PIC", content);
    EXPECT_GE(trash_of("A.PIC"), 0) << content;
    EXPECT_FALSE(exists("A.PIC"));
  }
  // A name in files/ without its info is taken too.
  write_file("B.PIC", "stray");
  // Only files/ holds this name, and info/B.PIC.trashinfo is free. A search for a free name that
  // looked at info/ alone would pick B.PIC and run into this file.
  write_file(trash + "/files/B.PIC", "a file of the Trash that has no info");
  EXPECT_GE(trash_of("B.PIC"), 0);
  EXPECT_EQ(names_in(trash + "/files"), "A.PIC A.PIC.2 A.PIC.3 B.PIC B.PIC.2 ");
  // The names come in byte order, so A.PIC.2.trashinfo stands before A.PIC.trashinfo: '2' sorts
  // before 't'.
  EXPECT_EQ(names_in(trash + "/info"), "A.PIC.2.trashinfo A.PIC.3.trashinfo A.PIC.trashinfo B.PIC.2.trashinfo ");
  EXPECT_EQ(read_file(trash + "/files/A.PIC"), "one");
  EXPECT_EQ(read_file(trash + "/files/A.PIC.3"), "three");
  EXPECT_EQ(read_file(trash + "/files/B.PIC"), "a file of the Trash that has no info");
  EXPECT_EQ(read_file(trash + "/files/B.PIC.2"), "stray");
  // Path= keeps the name the file had before, without the number, so A.PIC and A.PIC.3 have the
  // same text. The directory is compared as it is, which needs a dir made only of characters that
  // are not encoded.
  const std::string info = "[Trash Info]\nPath=" + dir + "/A.PIC\nDeletionDate=\n";
  EXPECT_EQ(info_without_date("A.PIC"), info);
  EXPECT_EQ(info_without_date("A.PIC.3"), info);
  EXPECT_EQ(info_without_date("B.PIC.2"), "[Trash Info]\nPath=" + dir + "/B.PIC\nDeletionDate=\n");
  // Made in the user's name: only the user can look in.
  EXPECT_EQ(mode_at(trash), 0700u);
  EXPECT_EQ(mode_at(trash + "/files"), 0700u);
  EXPECT_EQ(mode_at(trash + "/info"), 0700u);
  EXPECT_EQ(mode_at(trash + "/info/A.PIC.trashinfo"), 0600u);
}

TEST_F(TrashTest, PathHoldsTheOwnNamePercentEncoded) {
  struct name_case {
    const char* host;     // the file's own name
    const char* encoded;  // as Path= holds it
  };
  // Each byte of the UTF-8 name is encoded by itself, so é, two bytes, becomes %C3%A9. The percent
  // sign is encoded too: "100%.jpg" gives "100%25.jpg". Letters, digits and - . _ ~ stay as they
  // are.
  const name_case cases[] = {
      {"my photo 100%.jpg", "my%20photo%20100%25.jpg"},
      {"写真.jpg", "%E5%86%99%E7%9C%9F.jpg"},
      {"été.png", "%C3%A9t%C3%A9.png"},
      {"a#b;c?d.png", "a%23b%3Bc%3Fd.png"},
      {"tab\there.png", "tab%09here.png"},
      {"keep-._~.png", "keep-._~.png"},
  };
  std::vector<std::string> hosts;
  for (const name_case& c : cases) {
    write_file(c.host, "x");
    hosts.push_back(c.host);
  }
  search("*.*");  // the catalogue's search gives out the aliases
  // Trashing takes the DOS name, while the Trash and its info must show the host name, so both
  // come from the entry.
  for (const machine::named_entry& entry : machine::name_entries(hosts)) {
    SCOPED_TRACE(entry.host);
    ASSERT_GE(trash_of(entry.dos), 0);
    EXPECT_FALSE(exists(entry.host));
    EXPECT_EQ(read_file(trash + "/files/" + entry.host), "x");
    // The entries need not come in the order of the cases, so the expected text is looked up by
    // host name. Without a match it stays empty and the comparison below fails.
    std::string encoded;
    for (const name_case& c : cases)
      if (entry.host == c.host) encoded = c.encoded;
    EXPECT_EQ(info_without_date(entry.host), "[Trash Info]\nPath=" + dir + "/" + encoded + "\nDeletionDate=\n");
  }
}

TEST_F(TrashTest, ReadOnlyFilesDirectoriesAndMissingFilesAreRefusedAndNoTrashIsMade) {
  write_file("RO.PIC", "read-only");
  // Renaming a file needs write permission on its directory and not on the file, so the system
  // would let this one go. The refusal has to come from a look at the mode.
  fs::permissions(dir + "/RO.PIC", fs::perms(0444));
  make_dir("DIR.PIC");
  write_file("a.pic", "another letter case");
  for (const char* name : {"RO.PIC", "DIR.PIC", "NONE.PIC", "A.PIC"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(trash_of(name), -2);
  }
  EXPECT_EQ(read_file("RO.PIC"), "read-only");
  EXPECT_EQ(mode_at(dir + "/RO.PIC"), 0444u);
  EXPECT_TRUE(fs::is_directory(dir + "/DIR.PIC"));
  EXPECT_EQ(read_file("a.pic"), "another letter case");  // A.PIC names no file of its own
  // A refusal must come before any directory is made.
  EXPECT_FALSE(exists(trash));
}

TEST_F(TrashTest, SymbolicLinkGoesItselfAndNotWhatItNames) {
  write_file("TARGET.PIC", "the file");
  // The target is relative, so the link names nothing once it is in files/. The check at the end
  // therefore asks about the link itself.
  fs::create_symlink("TARGET.PIC", dir + "/LINK.PIC");
  ASSERT_GE(trash_of("LINK.PIC"), 0);
  EXPECT_FALSE(exists("LINK.PIC"));
  EXPECT_EQ(read_file("TARGET.PIC"), "the file");
  EXPECT_TRUE(fs::is_symlink(trash + "/files/LINK.PIC"));
}

TEST_F(TrashTest, TopDirectoryTrashOfAnotherFileSystem) {
  const uint32_t uid = static_cast<uint32_t>(::getuid());
  const std::string uid_text = std::to_string(uid);
  struct top_case {
    const char* name;
    void (*prepare)(const std::string& top, const std::string& uid);
    const char* trash;  // under top; "" for none
  };
  // Each prepare builds one state of the top directory. Modes are set in a separate step because
  // the umask cuts those given at creation. The link cases point to real directories, so being a
  // link is the only thing that can rule them out.
  const top_case cases[] = {
      {"nothing there: .Trash-UID is made", [](const std::string&, const std::string&) {}, ".Trash-UID"},
      {"a sticky .Trash: UID is made in it",
       [](const std::string& top, const std::string&) {
         fs::create_directory(top + "/.Trash");
         fs::permissions(top + "/.Trash", fs::perms(01777));
       },
       ".Trash/UID"},
      {"a .Trash that is not sticky is passed over",
       [](const std::string& top, const std::string&) {
         fs::create_directory(top + "/.Trash");
         fs::permissions(top + "/.Trash", fs::perms(0777));
       },
       ".Trash-UID"},
      {"a .Trash that is a symbolic link is passed over",
       [](const std::string& top, const std::string&) {
         fs::create_directory(top + "/elsewhere");
         fs::permissions(top + "/elsewhere", fs::perms(01777));
         fs::create_directory_symlink("elsewhere", top + "/.Trash");
       },
       ".Trash-UID"},
      {"a UID in .Trash that is a symbolic link is passed over",
       [](const std::string& top, const std::string& uid) {
         fs::create_directory(top + "/.Trash");
         fs::permissions(top + "/.Trash", fs::perms(01777));
         fs::create_directory(top + "/mine");
         fs::create_directory_symlink("../mine", top + "/.Trash/" + uid);
       },
       ".Trash-UID"},
      {"a .Trash-UID that is a file: no Trash",
       [](const std::string& top, const std::string& uid) { testing::write_file(top + "/.Trash-" + uid, "x"); }, ""},
      {"a .Trash-UID that is a symbolic link: no Trash",
       [](const std::string& top, const std::string& uid) {
         fs::create_directory(top + "/mine");
         fs::create_directory_symlink("mine", top + "/.Trash-" + uid);
       },
       ""},
      {"a .Trash-UID of another user's: no Trash",
       [](const std::string& top, const std::string& uid) {
         fs::create_directory(top + "/.Trash-" + uid);
         // ASSERT_EQ leaves only this lambda, and the case goes on after it.
         ASSERT_EQ(::chown((top + "/.Trash-" + uid).c_str(), 4242, 4242), 0);
       },
       ""},
  };
  for (const top_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Giving a directory to another user takes root, so the case is left out for anyone else. It
    // is picked by the words in its name, which must stay in step with this test.
    if (std::string(c.name).find("another user") != std::string::npos && ::getuid() != 0) continue;
    // The index of the case gives each one its own directory, so nothing is left over from the
    // case before. This needs c to be a reference into the array.
    const std::string top = dir + "/top-" + std::to_string(&c - cases);
    fs::create_directory(top);
    c.prepare(top, uid_text);
    std::string expected = c.trash;
    // For user 1000, ".Trash/UID" becomes top/.Trash/1000. The top is put in front after the
    // replacement, so its own text is not touched.
    if (!expected.empty()) expected = top + "/" + std::regex_replace(expected, std::regex("UID"), uid_text);
    EXPECT_EQ(machine::top_directory_trash(top, uid), expected);
    if (!expected.empty()) {
      EXPECT_EQ(mode_at(expected), 0700u);
    }
  }
  // A file of another device than the home's: the Trash of the top
  // directory of its file system (here the directory itself, since no
  // directory above it is of that device), with files/ and info/.
  write_file("A.PIC", "x");
  // The second argument stands for the home's device. All bits set should match no real device, so
  // the file counts as lying on another file system without a second one being mounted.
  const std::string other = machine::trash_for(dir + "/A.PIC", ~0ull);
  EXPECT_EQ(other, dir + "/.Trash-" + uid_text);
  EXPECT_EQ(names_in(other), "files info ");
  EXPECT_FALSE(exists(trash));
}

TEST_F(TrashTest, FaultsLeaveTheFileWhereItWasAndNoInfoBehind) {
  struct fault_case {
    const char* name;
    std::vector<std::pair<const char*, int>> faults;  // kinds of the scope "trash" and their errors
    bool trashed;
  };
  // EINVAL from the rename leads on to the link, so that case succeeds unless the link fails as
  // well. EXDEV ends the attempt at once.
  const fault_case cases[] = {
      {"the Trash cannot be made", {{"trash.mkdir", EACCES}}, false},
      {"the info file cannot be created", {{"trash.open", ENOSPC}}, false},
      {"the info file cannot be written", {{"trash.write", ENOSPC}}, false},
      {"the info file cannot be flushed", {{"trash.fsync", EIO}}, false},
      {"the rename crosses file systems", {{"trash.rename", EXDEV}}, false},
      {"no rename without replacing, and no link", {{"trash.rename", EINVAL}, {"trash.link", EPERM}}, false},
      {"no rename without replacing: a link and the old name removed", {{"trash.rename", EINVAL}}, true},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the Trash of the case before would still be there, and the mkdir fault would
    // have nothing to act on.
    fs::remove_all(trash);
    write_file("A.PIC", "the photo");
    machine::clear_faults();
    for (const auto& [kind, err] : c.faults) machine::inject_fault(kind, 1, err);
    const int ticket = trash_of("A.PIC");
    // Cleared before the checks, so that a fault that was not reached cannot carry over into the
    // next case.
    machine::clear_faults();
    EXPECT_EQ(ticket >= 0, c.trashed);
    EXPECT_EQ(exists("A.PIC"), !c.trashed);
    if (c.trashed) {
      EXPECT_EQ(read_file(trash + "/files/A.PIC"), "the photo");
      EXPECT_EQ(names_in(trash + "/info"), "A.PIC.trashinfo ");
    } else {
      EXPECT_EQ(read_file("A.PIC"), "the photo");
      EXPECT_EQ(names_in(trash + "/info"), "");
      EXPECT_EQ(names_in(trash + "/files"), "");
    }
  }
}

TEST_F(TrashTest, FileComesBackOutUnlessANameIsInTheWayOrItChanged) {
  struct restore_case {
    const char* name;
    void (*meanwhile)(const std::string& dir, const std::string& trash);
    int result;
  };
  // The step in the middle runs between trashing and restoring. "edited!!!" is nine bytes long,
  // just like "the photo", so the change cannot be seen from the size alone.
  const restore_case cases[] = {
      {"back", [](const std::string&, const std::string&) {}, machine::restore_done},
      {"a file of its name in its place",
       [](const std::string& dir, const std::string&) { testing::write_file(dir + "/A.PIC", "new"); },
       machine::restore_in_the_way},
      {"a file of its name in another letter case",
       [](const std::string& dir, const std::string&) { testing::write_file(dir + "/a.pic", "new"); },
       machine::restore_in_the_way},
      {"a directory of its name",
       [](const std::string& dir, const std::string&) { fs::create_directory(dir + "/A.PIC"); },
       machine::restore_in_the_way},
      {"changed in the Trash",
       [](const std::string&, const std::string& trash) { testing::write_file(trash + "/files/A.PIC", "edited!!!"); },
       machine::restore_changed},
      {"emptied from the Trash",
       [](const std::string&, const std::string& trash) { fs::remove(trash + "/files/A.PIC"); },
       machine::restore_changed},
  };
  for (const restore_case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(trash);
    // Both spellings go, since the cases leave either behind, and remove_all also takes the
    // directory that one of them makes.
    for (const char* n : {"A.PIC", "a.pic"}) fs::remove_all(dir + "/" + n);
    write_file("A.PIC", "the photo");
    const int ticket = trash_of("A.PIC");
    ASSERT_GE(ticket, 0);
    c.meanwhile(dir, trash);
    EXPECT_EQ(machine::restore_trashed(ticket, "A.PIC"), c.result);
    if (c.result == machine::restore_done) {
      EXPECT_EQ(read_file("A.PIC"), "the photo");
      EXPECT_EQ(names_in(trash + "/files"), "");
      EXPECT_EQ(names_in(trash + "/info"), "");
    } else {
      EXPECT_EQ(names_in(trash + "/info"), "A.PIC.trashinfo ");  // nothing changed there
      // The other refused cases have themselves edited or removed the trashed file, so its old
      // content can be expected only here.
      if (c.result == machine::restore_in_the_way) {
        EXPECT_EQ(read_file(trash + "/files/A.PIC"), "the photo");
      }
    }
    machine::forget_trashed(ticket);
  }
  // A failed move back leaves it in the Trash.
  fs::remove_all(trash);
  fs::remove_all(dir + "/A.PIC");
  fs::remove_all(dir + "/a.pic");
  write_file("A.PIC", "the photo");
  const int ticket = trash_of("A.PIC");
  ASSERT_GE(ticket, 0);
  // EIO, unlike EINVAL, is expected to end the move as failed.
  machine::inject_fault("trash.rename", 1, EIO);
  EXPECT_EQ(machine::restore_trashed(ticket, "A.PIC"), machine::restore_failed);
  EXPECT_FALSE(exists("A.PIC"));
  EXPECT_EQ(read_file(trash + "/files/A.PIC"), "the photo");
  // The ticket outlives the failed restore and still leads to the file.
  EXPECT_EQ(machine::trashed_path(ticket), trash + "/files/A.PIC");
  machine::forget_trashed(ticket);
  EXPECT_EQ(machine::trashed_path(ticket), "");
  // The file is still in files/, but a forgotten ticket no longer leads to it. Restoring then
  // gives restore_changed, the same result as for a file that is gone from the Trash.
  EXPECT_EQ(machine::restore_trashed(ticket, "A.PIC"), machine::restore_changed);
}

}  // namespace
}  // namespace tov
