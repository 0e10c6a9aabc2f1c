// The recorded answers of real terminals, and a round of queries answered.
#include "tests/support/terminal_answers.h"

#include <algorithm>
#include <utility>

namespace tov::testing {

// Holds tables of queries and replies, and picks from one the replies to a single round. This
// string is defined ahead of the tables because they copy it while the file's globals are
// initialised from top to bottom.
const std::string attributes_query = "\x1b[c";

const std::vector<terminal_answer> kitty_answers = {
    {"\x1b_Gi=31,", "\x1b_Gi=31;OK\x1b\\"},
    {"\x1b[>0q", "\x1bP>|kitty(0.26.5)\x1b\\"},
    {"\x1b[?u", "\x1b[?0u"},
    {"\x1b[16t", "\x1b[6;16;8t"},
    {"\x1b[14t", "\x1b[4;400;640t"},
    {attributes_query, "\x1b[?62;c"},
};

const std::vector<terminal_answer> tmux_answers = {
    {"\x1b[>0q", "\x1bP>|tmux 3.3a\x1b\\"},
    {attributes_query, "\x1b[?1;2c"},
};

const std::vector<terminal_answer> xterm_vt340_answers = {
    {"\x1b[>0q", "\x1bP>|XTerm(379)\x1b\\"},
    {attributes_query, "\x1b[?63;1;2;4;6;9;15;16;22;28c"},
};

std::string answers_to(const std::vector<terminal_answer>& known, const std::string& output, std::size_t from,
                       std::size_t to) {
  std::vector<std::pair<std::size_t, const std::string*>> asked;
  for (const terminal_answer& a : known) {
    // Only the first occurrence counts, so a query repeated within the round is answered once; one
    // found at or after to belongs to a later round.
    const std::size_t at = output.find(a.query, from);
    if (at != std::string::npos && at < to) asked.push_back({at, &a.reply});
  }
  // Sorts by position, turning table order into the order asked.
  std::sort(asked.begin(), asked.end());
  std::string replies;
  for (const auto& a : asked) replies += *a.second;
  return replies;
}

}  // namespace tov::testing
