// Test helper: runs a program (usually the built tov) as a child with given
// arguments, standard input bytes, working directory and extra environment,
// and returns its exit code and the bytes of its standard output and error.
#pragma once

#include <string>
#include <vector>

namespace tov::testing {

struct program_result {
  int exit_code;    // exit status, or 128 + signal number
  std::string out;  // standard output bytes
  std::string err;  // standard error bytes
};

// stdin_bytes go through a pipe unless stdin_file is given, in which case
// standard input is that file (so it can be rewound). env entries are
// "NAME=value" added to (or replacing in) the current environment.
program_result run_program(const std::vector<std::string>& argv, const std::string& stdin_bytes,
                           const std::string& cwd, const std::vector<std::string>& env = {},
                           const std::string& stdin_file = "");

// The built tov executable.
std::string tov_binary();

}  // namespace tov::testing
