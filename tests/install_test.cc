// tov installed like any program: cmake --install into a temporary prefix
// puts the programs, the manual pages and the sample in their places, and the
// installed tov, with only the prefix's bin/ on PATH, sorts a copy of the
// installed sample: the settings screen, each picture shown by the installed
// tovload, a copy made, the end with code 0. The Debian package depends on
// the packages of the libraries tovload opens only when a picture needs them,
// holds what Debian policy asks (copyright, changelog, compressed manual
// pages, a maintainer with a real address, section and priority), and
// lintian finds no error and no warning in it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <libheif/heif.h>
#include <tiffio.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/cp932.h"
#include "tests/support/file_bytes.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using testing::cp932;
using testing::program_result;

// The bytes of a gzip file, uncompressed; "" when it cannot be read.
std::string unzipped(const std::string& path) {
  const program_result r = testing::run_program({"/bin/gzip", "-dc", path}, "", "/");
  return r.exit_code == 0 ? r.out : "";
}

class InstallTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    prefix = dir + "/prefix";
  }

  // cmake --install of the build into the prefix.
  void install() {
    const program_result r = testing::run_program({TOV_CMAKE, "--install", TOV_BUILD_DIR, "--prefix", prefix}, "", "");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }

  // The Debian package of the build, made by cpack into dir/package.
  void make_package(std::string* package) {
    const std::string cpack = (fs::path(TOV_CMAKE).parent_path() / "cpack").string();
    const program_result made = testing::run_program(
        {cpack, "--config", std::string(TOV_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB", "-B", dir + "/package"},
        "", dir);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    for (const auto& entry : fs::directory_iterator(dir + "/package"))
      if (entry.path().extension() == ".deb") *package = entry.path();
    ASSERT_NE(*package, "") << "no package made";
  }

  // A field of the package's control file, without its line end.
  static std::string field(const std::string& package, const char* name) {
    program_result r = testing::run_program({"/usr/bin/dpkg-deb", "-f", package, name}, "", "/");
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.exit_code == 0 ? r.out : "<" + r.err + ">";
  }

  std::string prefix;
};

TEST_F(InstallTest, InstallPutsEveryFileInItsPlace) {
  ASSERT_NO_FATAL_FAILURE(install());
  for (const char* program : {"bin/tov", "bin/tovload"})
    EXPECT_EQ(access((prefix + "/" + program).c_str(), X_OK), 0) << program;

  // The sample, file for file as in the source tree.
  int sample_files = 0;
  for (const char* folder : {"data", "files"}) {
    for (const auto& entry : fs::directory_iterator(std::string(TOV_SOURCE_DIR) + "/sample/" + folder)) {
      const std::string name = entry.path().filename();
      if (name == ".gitkeep") continue;
      SCOPED_TRACE(name);
      EXPECT_EQ(read_file(prefix + "/share/tov/sample/" + folder + "/" + name), read_file(entry.path()));
      ++sample_files;
    }
  }
  int installed_files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(prefix + "/share/tov/sample"))
    if (entry.is_regular_file()) ++installed_files;
  EXPECT_EQ(installed_files, sample_files);
  EXPECT_TRUE(exists(prefix + "/share/tov/sample/data/gload.dat"));

  // The manual pages, compressed, the sample named where it was installed;
  // the copyright file.
  EXPECT_TRUE(exists(prefix + "/share/man/man1/tovload.1.gz"));
  EXPECT_FALSE(exists(prefix + "/share/man/man1/tov.1"));
  EXPECT_NE(unzipped(prefix + "/share/man/man1/tov.1.gz").find(prefix + "/share/tov/sample\n"), std::string::npos);
  EXPECT_EQ(read_file(prefix + "/share/doc/tov/copyright"),
            read_file(std::string(TOV_SOURCE_DIR) + "/cmake/debian/copyright"));
}

TEST_F(InstallTest, InstalledTovSortsACopyOfTheInstalledSample) {
  ASSERT_NO_FATAL_FAILURE(install());
  fs::copy(prefix + "/share/tov/sample", dir + "/sample", fs::copy_options::recursive);

  // Settings screen left; the first picture looked at and copied to
  // destination 0; the second looked at, then the end.
  const std::string keys = std::string("6") + "z" + "0\r" + "z" + "e\r";
  const program_result r = testing::run_program({prefix + "/bin/tov", "../data/"}, keys, dir + "/sample/files",
                                                {"PATH=" + prefix + "/bin"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(cp932("モード設定画面より抜ける")), std::string::npos);
  EXPECT_EQ(r.out.find("load error"), std::string::npos) << "the installed tovload was not started";
  EXPECT_NE(r.out.find("make dir [../sorted/cats/]\n"), std::string::npos);
  EXPECT_NE(r.out.find("[ CHECKER.BMP ] >>> [ ../sorted/cats/CHECKER.BMP ] "), std::string::npos);
  const std::string farewell = cp932("\t\t ごくろうさまでした。\n") + "\033[>5l";
  ASSERT_GE(r.out.size(), farewell.size());
  EXPECT_EQ(r.out.substr(r.out.size() - farewell.size()), farewell);

  // The copy is whole; the sample keeps its sources (no removal after a
  // copy) and its settings.
  EXPECT_EQ(read_file("sample/sorted/cats/CHECKER.BMP"), read_file(prefix + "/share/tov/sample/files/CHECKER.BMP"));
  EXPECT_TRUE(exists("sample/files/CHECKER.BMP"));
  EXPECT_FALSE(exists("sample/sorted/cats/GRADIENT.PNG"));
  EXPECT_EQ(read_file("sample/data/TOV_CNF.dat"), read_file(prefix + "/share/tov/sample/data/TOV_CNF.dat"));
}

// The Debian package that holds the library of function (linked here by its
// use), found through the dynamic linker, or "".
std::string package_holding(const char* function) {
  Dl_info where{};
  void* address = dlsym(RTLD_DEFAULT, function);
  if (!address || !dladdr(address, &where) || !where.dli_fname) return "";
  const std::string file = fs::canonical(where.dli_fname);
  const program_result r = testing::run_program({"/usr/bin/dpkg-query", "-S", file}, "", "/");
  return r.exit_code == 0 ? r.out.substr(0, r.out.find_first_of(":, ")) : "";
}

TEST_F(InstallTest, DebianPackageDependsOnTheLibrariesTovloadOpens) {
  for (const char* tool : {"/usr/bin/dpkg-query", "/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  std::string package;
  ASSERT_NO_FATAL_FAILURE(make_package(&package));
  const program_result depends = testing::run_program({"/usr/bin/dpkg-deb", "-f", package, "Depends"}, "", dir);
  ASSERT_EQ(depends.exit_code, 0) << depends.err;

  // "libheif1 (>= 1.15.1), libtiff6 (>= 4.5.0), libc6 (>= 2.34), ...": the names.
  std::set<std::string> names;
  for (size_t at = 0; at < depends.out.size();) {
    const size_t end = std::min(depends.out.find(',', at), depends.out.size());
    const std::string item = depends.out.substr(at, end - at);
    const size_t start = item.find_first_not_of(" \n");
    if (start != std::string::npos) names.insert(item.substr(start, item.find_first_of(" \n(", start) - start));
    at = end + 1;
  }
  // The functions' addresses keep both libraries linked into this test.
  const struct {
    const char* name;
    const void* address;
  } functions[] = {{"heif_context_alloc", reinterpret_cast<const void*>(&heif_context_alloc)},
                   {"TIFFClientOpenExt", reinterpret_cast<const void*>(&TIFFClientOpenExt)}};
  for (const auto& [function, address] : functions) {
    SCOPED_TRACE(function);
    ASSERT_NE(address, nullptr);
    const std::string holder = package_holding(function);
    ASSERT_NE(holder, "") << "no package holds the library of " << function;
    EXPECT_EQ(names.count(holder), 1u) << holder << " missing in: " << depends.out;
  }
}

// True when the gzip file at path was written as gzip -9n writes it: best
// compression, and neither the file's name nor a time in its header.
bool gzip_best_without_name_or_time(const std::string& path) {
  const std::string bytes = testing::read_file(path);
  if (bytes.size() < 10 || bytes[0] != '\x1f' || bytes[1] != '\x8b') return false;
  const bool named = (static_cast<unsigned char>(bytes[3]) & 0x08) != 0;
  const bool timed = bytes.substr(4, 4) != std::string(4, '\0');
  return !named && !timed && bytes[8] == '\x02';
}

TEST_F(InstallTest, DebianPackageHoldsWhatDebianPolicyAsks) {
  for (const char* tool : {"/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  std::string package;
  ASSERT_NO_FATAL_FAILURE(make_package(&package));
  const program_result unpacked = testing::run_program({"/usr/bin/dpkg-deb", "-x", package, dir + "/root"}, "", "/");
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
  const std::string doc = dir + "/root/usr/share/doc/tov/";

  // The copyright in the machine-readable form, as in the sources.
  const std::string copyright = read_file(doc + "copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_EQ(copyright, read_file(std::string(TOV_SOURCE_DIR) + "/cmake/debian/copyright"));

  // The changelog of this version and its maintainer; the manual pages;
  // every one compressed with gzip -9n, none left uncompressed.
  const std::string version = field(package, "Version");
  const std::string maintainer = field(package, "Maintainer");
  const std::string changelog = unzipped(doc + "changelog.Debian.gz");
  EXPECT_EQ(changelog.rfind("tov (" + version + ") unstable; urgency=medium\n", 0), 0u) << changelog;
  EXPECT_NE(changelog.find("\n -- " + maintainer + "  "), std::string::npos) << changelog;
  for (const char* file : {"usr/share/doc/tov/changelog.Debian.gz", "usr/share/man/man1/tov.1.gz",
                           "usr/share/man/man1/tovload.1.gz"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(gzip_best_without_name_or_time(dir + "/root/" + file));
  }
  EXPECT_NE(unzipped(dir + "/root/usr/share/man/man1/tov.1.gz").find("/usr/share/tov/sample\n"), std::string::npos);
  EXPECT_FALSE(exists(dir + "/root/usr/share/man/man1/tov.1"));

  // A maintainer with a name and an address of a real domain; a revision
  // of the package's own; its section and priority.
  const std::size_t at = maintainer.find('@');
  ASSERT_NE(at, std::string::npos) << maintainer;
  const std::string host = maintainer.substr(at + 1, maintainer.find('>', at) - at - 1);
  EXPECT_NE(maintainer.find(" <"), std::string::npos) << maintainer;
  EXPECT_NE(host.find('.'), std::string::npos) << maintainer;
  EXPECT_NE(host, "localhost");
  EXPECT_EQ(version.substr(version.size() - 2), "-1");
  EXPECT_EQ(field(package, "Section"), "utils");
  EXPECT_EQ(field(package, "Priority"), "optional");
}

TEST_F(InstallTest, LintianFindsNoErrorAndNoWarningInTheDebianPackage) {
  for (const char* tool : {"/usr/bin/dpkg-deb", "/usr/bin/dpkg-shlibdeps"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  if (access("/usr/bin/lintian", X_OK) != 0)
    GTEST_SKIP() << "lintian is not installed (tools/install-deps.sh installs it)";
  std::string package;
  ASSERT_NO_FATAL_FAILURE(make_package(&package));
  // The user's own lintian settings left out; every tag of warning and
  // above shown and failing; the overrides the package gives counted.
  const program_result r = testing::run_program(
      {"/usr/bin/lintian", "--no-cfg", "--fail-on", "error,warning", "--display-level", ">=warning", package}, "",
      dir);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tov
