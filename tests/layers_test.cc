// The layers' checks as a build meets them: a small project of three
// folder libraries (low, middle, top) and a program, built with the
// project's own cmake/layers.cmake, fails to build when a call or an include
// goes against the declared layers, with a line naming the file and the
// rule, and builds when nothing does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace tov {
namespace {

namespace fs = std::filesystem;

// A file of the small project.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// The small project: top declares middle, middle declares low; low is part
// of the host (it may include POSIX headers), the others are not.
void write_project(const fs::path& root) {
  write(root / "CMakeLists.txt",
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(plants CXX)\n"
        "include(" TOV_SOURCE_DIR "/cmake/layers.cmake)\n"
        "tov_layer(plant_low FOLDER low HOST)\n"
        "tov_layer(plant_middle FOLDER middle DEPENDS plant_low)\n"
        "tov_layer(plant_top FOLDER top EXCLUDE main.cc DEPENDS plant_middle)\n"
        "add_subdirectory(top)\n"
        "tov_layer_checks_target()\n");
  write(root / "top/CMakeLists.txt", "tov_layer_program(plant main.cc DEPENDS plant_top)\n");
  write(root / "low/low.h", "#pragma once\nint low_value();\n");
  write(root / "low/low.cc", "#include \"low/low.h\"\n#include <unistd.h>\nint low_value() { return getpid() > 0; }\n");
  write(root / "middle/middle.h", "#pragma once\nint middle_value();\n");
  write(root / "middle/middle.cc",
        "#include \"middle/middle.h\"\n#include \"low/low.h\"\nint middle_value() { return low_value() + 1; }\n");
  write(root / "top/top.h", "#pragma once\nint top_value();\n");
  write(root / "top/top.cc",
        "#include \"top/top.h\"\n#include \"middle/middle.h\"\nint top_value() { return middle_value() + 1; }\n");
  write(root / "top/main.cc", "#include \"top/top.h\"\nint main() { return top_value() == 3 ? 0 : 1; }\n");
}

// Configures and builds the small project; the build's exit code and output.
testing::program_result build(const fs::path& root) {
  const std::string dir = (root / "build").string();
  testing::program_result r =
      testing::run_program({TOV_CMAKE, "-S", root.string(), "-B", dir, "-G", "Ninja"}, "", root.string());
  if (r.exit_code != 0) return r;
  return testing::run_program({TOV_CMAKE, "--build", dir, "--target", "plant"}, "", root.string());
}

class LayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("tov-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    write_project(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

// Without a plant the project builds: the checks pass what keeps the layers.
TEST_F(LayersTest, ProjectThatKeepsTheLayersBuilds) {
  const testing::program_result r = build(root);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// Each plant against the layers fails the build of the program with a line
// that names the planted file and what is wrong.
TEST_F(LayersTest, PlantsAgainstTheLayersFailTheBuild) {
  struct plant {
    const char* what;
    const char* file;    // appended to
    const char* text;    // the planted lines
    const char* expect;  // in the build's output
  };
  const plant plants[] = {
      {"a call to a library declared only by a declared one", "top/top.cc",
       "int low_value();\nint planted() { return low_value(); }\n", "undefined reference to `low_value()'"},
      {"a call upwards", "low/low.cc", "int top_value();\nint planted() { return top_value(); }\n",
       "undefined reference to `top_value()'"},
      {"an include of a folder not declared", "top/top.cc", "#include \"low/low.h\"\n",
       "top/top.cc:4: #include \"low/low.h\": top/ does not declare low/"},
      {"an include upwards, in a header", "low/low.h", "#include \"middle/middle.h\"\n",
       "low/low.h:3: #include \"middle/middle.h\": low/ does not declare middle/"},
      {"a POSIX header outside the host part, after blank lines and a line of Japanese", "middle/middle.cc",
       "\nconst char* text = \"なにか押して下さい。\"; int b;\n\n#include <unistd.h>\n",
       "middle/middle.cc:7: #include <unistd.h>: a POSIX or terminal header in middle/"},
      {"a system header folder outside the host part", "top/main.cc", "#include <sys/stat.h>\n",
       "top/main.cc:3: #include <sys/stat.h>: a POSIX or terminal header in top/"},
  };
  for (const plant& p : plants) {
    SCOPED_TRACE(p.what);
    fs::remove_all(root);
    write_project(root);
    std::ofstream(root / p.file, std::ios::app) << p.text;
    const testing::program_result r = build(root);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE((r.out + r.err).find(p.expect), std::string::npos) << r.out << r.err;
  }
}

}  // namespace
}  // namespace tov
