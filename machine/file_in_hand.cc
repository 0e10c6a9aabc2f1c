// The line naming the file in hand: its own name (control bytes written
// visibly), its place, and what its header tells, read once per file.
#include "machine/file_in_hand.h"

#include <string>
#include <unordered_map>

#include "machine/dos/dos_paths.h"
#include "machine/picture_header/picture_header.h"
#include "machine/present/presenter.h"
#include "machine/system/codepage.h"
#include "machine/system/file_calls.h"
#include "machine/system/printable_text.h"

namespace tov::machine {

namespace {

// What the headers told, by host path; emptied when it grows past the
// catalogue's size, so that it stays bounded.
constexpr std::size_t facts_kept = 2048;
std::unordered_map<std::string, picture_facts> facts_of_file;

std::string line;

// What a file's header tells, read at the first time the file is in hand.
const picture_facts& facts_for(const std::string& host_path) {
  const auto known = facts_of_file.find(host_path);
  if (known != facts_of_file.end()) return known->second;
  if (facts_of_file.size() >= facts_kept) facts_of_file.clear();
  picture_facts facts;
  read_picture_facts(host_path.c_str(), &facts);
  return facts_of_file.emplace(host_path, facts).first->second;
}

}  // namespace

void set_file_in_hand(const char* name, int place, int count) {
  std::string host;
  // The entry of exactly that name, or the long name its alias stands for.
  if (map_dos_path(name, &host, last_component::exact) != 0) host = cp932_to_utf8(name);
  const picture_facts& facts = facts_for(host);
  line = "TOV: " + printable_text(host_name_of(host)) + " (" + std::to_string(place) + " of " + std::to_string(count);
  if (facts.taken[0] != '\0') line += std::string(", ") + facts.taken;
  if (facts.width > 0 && facts.height > 0)
    line += ", " + std::to_string(facts.width) + " x " + std::to_string(facts.height);
  line += ")";
  presenter_set_own_line(line);
}

void clear_file_in_hand() {
  line.clear();
  presenter_set_own_line(line);
}

const std::string& file_in_hand_line() { return line; }

void forget_files_in_hand() {
  facts_of_file.clear();
  line.clear();
}

}  // namespace tov::machine
