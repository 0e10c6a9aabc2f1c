// The journal's lines as steps.
#include "tests/support/journal_steps.h"

#include "tests/support/file_bytes.h"

namespace tov::testing {

std::vector<std::string> journal_steps(const std::string& path, const std::string& trash, const std::string& dir) {
  std::vector<std::string> steps;
  const std::string text = read_file(path);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    // Drops the field before the first tab; a line without a tab stays whole, as npos + 1 is 0.
    std::string step = line.substr(line.find('\t') + 1);
    // Replaced before dir, so that a trash path inside dir is still found whole.
    for (std::size_t p = step.find(trash); p != std::string::npos; p = step.find(trash))
      step.replace(p, trash.size(), "T");
    // Only dir is replaced, not its slash: dir + "/a" becomes "~/a".
    for (std::size_t p = step.find(dir + "/"); p != std::string::npos; p = step.find(dir + "/"))
      step.replace(p, dir.size(), "~");
    steps.push_back(step);
    at = end + 1;
  }
  return steps;
}

}  // namespace tov::testing
