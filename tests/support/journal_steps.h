// Test helper: the journal of a run read back as its steps, for comparing
// with the steps a test expects.
#pragma once

#include <string>
#include <vector>

namespace tov::testing {

// The lines of the journal at path, each reduced to its action and paths
// (the time cut off), with the Trash written as T and the test's directory
// dir as ~.
std::vector<std::string> journal_steps(const std::string& path, const std::string& trash, const std::string& dir);

}  // namespace tov::testing
