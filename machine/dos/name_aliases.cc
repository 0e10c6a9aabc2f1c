// The alias rule and the table of aliases given out by the directory search.
#include "machine/dos/name_aliases.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "machine/dos/dos_paths.h"
#include "machine/system/codepage.h"
#include "machine/system/file_calls.h"
#include "machine/system/utf8.h"
#include "machine/pc98/sjis.h"
#include "machine/pc98/sjis_case.h"

namespace tov::machine {

namespace {

// What one character of a host name is to a DOS name.
enum class char_kind : uint8_t {
  name,   // a character a DOS name may hold; bytes holds its CP932 form
  space,  // a blank: dropped from an alias
  dot,    // ".": separates the extension
  other,  // anything else: a control byte, a byte outside the DOS name set,
          // a character CP932 lacks or cannot give back, a 5Ch second byte
};

struct name_char {
  char_kind kind;
  std::string bytes;  // CP932, for char_kind::name
};

// The bytes of the ASCII range that no DOS name holds besides controls.
constexpr std::string_view forbidden_bytes = "\"*+,/:;<=>?[\\]|";

// Reads the character of the UTF-8 host name at *at and steps past it. A
// byte that starts no valid character is read alone, as char_kind::other.
name_char next_char(std::string_view name, std::size_t* at) {
  const auto lead = static_cast<uint8_t>(name[*at]);
  if (lead < 0x80) {
    ++*at;
    if (lead == ' ') return {char_kind::space, {}};
    if (lead == '.') return {char_kind::dot, {}};
    if (lead < 0x20 || lead == 0x7F || forbidden_bytes.find(static_cast<char>(lead)) != std::string_view::npos)
      return {char_kind::other, {}};
    return {char_kind::name, std::string(1, static_cast<char>(lead))};
  }
  const int length = utf8_length(lead);
  bool whole = length > 1 && *at + length <= name.size();
  for (int i = 1; whole && i < length; ++i)
    whole = (static_cast<uint8_t>(name[*at + i]) & 0xC0) == 0x80;
  if (!whole) {
    ++*at;
    return {char_kind::other, {}};
  }
  const std::string_view utf8 = name.substr(*at, static_cast<std::size_t>(length));
  *at += static_cast<std::size_t>(length);
  std::string cp932;
  // A character whose CP932 form reads back as another (U+00A5 becomes 5Ch,
  // which is "\"; U+301C comes back as U+FF5E) would name another file.
  if (!character_to_cp932(utf8, &cp932)) return {char_kind::other, {}};
  if (cp932.size() == 1 && static_cast<uint8_t>(cp932[0]) < 0x80) return {char_kind::other, {}};
  // A second byte 5Ch reads as a separator.
  if (cp932.size() == 2 && is_path_separator(cp932[1])) return {char_kind::other, {}};
  return {char_kind::name, cp932};
}

// The characters of a host name.
std::vector<name_char> chars_of(std::string_view name) {
  std::vector<name_char> chars;
  for (std::size_t at = 0; at < name.size();) chars.push_back(next_char(name, &at));
  return chars;
}

// Upper case of ASCII letters; second bytes of two-byte characters kept.
std::string folded(std::string_view cp932) {
  std::string out(cp932);
  sjis_upper_text(out.data(), out.size());
  return out;
}

// The first characters of a sequence that fit in `limit` bytes, as text.
std::string cut(const std::vector<std::string>& chars, std::size_t limit) {
  std::string out;
  for (const std::string& c : chars) {
    if (out.size() + c.size() > limit) break;
    out += c;
  }
  return out;
}

// The parts of an alias before its number: the base (the characters before
// the last dot, upper case, "_" for what no DOS name holds, blanks and dots
// dropped) and the extension (after the last dot, at most 3 bytes). Leading
// dots are dropped first, so ".bashrc" has no extension.
void alias_parts(std::string_view host_name, std::vector<std::string>* base, std::string* extension) {
  std::vector<name_char> chars = chars_of(host_name);
  std::vector<name_char> kept;
  for (const name_char& c : chars) {
    if (c.kind == char_kind::space) continue;
    if (c.kind == char_kind::dot && kept.empty()) continue;
    kept.push_back(c);
  }
  std::size_t last_dot = kept.size();
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (kept[i].kind == char_kind::dot) last_dot = i;
  const auto text_of = [](const name_char& c) { return c.kind == char_kind::name ? folded(c.bytes) : "_"; };
  base->clear();
  for (std::size_t i = 0; i < last_dot; ++i)
    if (kept[i].kind != char_kind::dot) base->push_back(text_of(kept[i]));
  if (base->empty()) base->push_back("_");
  std::vector<std::string> ext;
  for (std::size_t i = last_dot + 1; i < kept.size(); ++i) ext.push_back(text_of(kept[i]));
  *extension = cut(ext, 3);
}

// The largest number an alias tail takes ("~999999" leaves one base byte).
constexpr int last_alias_number = 999999;

// The names given out by the last search of the current directory.
struct given_table {
  bool kept = false;
  uint64_t device = 0, inode = 0;                           // the directory searched
  std::unordered_map<std::string, std::string> long_names;  // folded alias -> host name
  std::unordered_set<std::string> handed_out;               // host names of the entries returned
};
given_table given;

// True when the host directory ("" is the current one) is the directory
// whose search the table holds, as it is now.
bool is_searched_directory(const std::string& host_dir) {
  if (!given.kept) return false;
  file_status st;
  if (fs_lookup_lstat(host_dir.empty() ? "." : host_dir.c_str(), &st) != 0) return false;
  return st.kind == file_kind::directory && st.device == given.device && st.inode == given.inode;
}

}  // namespace

bool dos_name_of(std::string_view host_name, std::string* cp932) {
  cp932->clear();
  if (host_name == "." || host_name == "..") {
    *cp932 = host_name;
    return true;
  }
  std::size_t base = 0, extension = 0;
  bool dot_seen = false;
  for (std::size_t at = 0; at < host_name.size();) {
    const name_char c = next_char(host_name, &at);
    if (c.kind == char_kind::space || c.kind == char_kind::other) return false;
    if (c.kind == char_kind::dot) {
      if (dot_seen) return false;
      dot_seen = true;
      *cp932 += '.';
      continue;
    }
    (dot_seen ? extension : base) += c.bytes.size();
    *cp932 += c.bytes;
  }
  return base >= 1 && base <= 8 && (!dot_seen || (extension >= 1 && extension <= 3));
}

std::vector<named_entry> name_entries(std::vector<std::string> host_names) {
  std::sort(host_names.begin(), host_names.end());
  std::vector<named_entry> entries;
  entries.reserve(host_names.size());
  std::unordered_set<std::string> taken;  // folded DOS names and aliases
  for (const std::string& name : host_names) {
    named_entry e{name, {}, false};
    if (dos_name_of(name, &e.dos)) taken.insert(folded(e.dos));
    else e.alias = true;
    entries.push_back(std::move(e));
  }
  // The next number to try for a base and extension: numbers below it are
  // taken, and stay taken as aliases are given out.
  std::unordered_map<std::string, int> next_number;
  std::vector<named_entry> named;
  named.reserve(entries.size());
  for (named_entry& e : entries) {
    if (e.alias) {
      std::vector<std::string> base;
      std::string extension;
      alias_parts(e.host, &base, &extension);
      const std::string key = cut(base, 6) + '/' + extension;
      int& n = next_number.try_emplace(key, 1).first->second;
      e.dos.clear();
      for (; n <= last_alias_number; ++n) {
        std::string tail = "~";
        tail += std::to_string(n);
        std::string candidate = cut(base, 8 - tail.size()) + tail;
        if (!extension.empty()) {
          candidate += '.';
          candidate += extension;
        }
        if (taken.insert(folded(candidate)).second) {
          e.dos = candidate;
          ++n;
          break;
        }
      }
      if (e.dos.empty()) continue;
    }
    named.push_back(std::move(e));
  }
  return named;
}

bool same_dos_name(std::string_view a, std::string_view b) {
  return sjis_same_ignoring_case(a, b);
}

bool may_be_alias(std::string_view cp932_name) {
  for (std::size_t i = 0; i + 1 < cp932_name.size(); ++i) {
    if (is_sjis_lead(static_cast<uint8_t>(cp932_name[i]))) {
      ++i;
      continue;
    }
    if (cp932_name[i] == '~' && cp932_name[i + 1] >= '0' && cp932_name[i + 1] <= '9') return true;
  }
  return false;
}

void keep_given_aliases(const std::vector<named_entry>& entries) {
  given = given_table{};
  file_status st;
  if (fs_lookup_lstat(".", &st) != 0) return;
  given.kept = true;
  given.device = st.device;
  given.inode = st.inode;
  for (const named_entry& e : entries)
    if (e.alias) given.long_names.emplace(folded(e.dos), e.host);
}

void note_handed_out(const std::string& host_name) {
  if (given.kept) given.handed_out.insert(host_name);
}

void forget_given_aliases() { given = given_table{}; }

const std::string* given_alias_target(std::string_view cp932_name) {
  if (!given.kept || !may_be_alias(cp932_name)) return nullptr;
  const auto found = given.long_names.find(folded(cp932_name));
  if (found == given.long_names.end()) return nullptr;
  if (!is_searched_directory("")) return nullptr;
  return &found->second;
}

bool handed_out_here(const std::string& host_dir, std::string_view cp932_name, const std::string& host_name) {
  if (!given.kept) return false;
  const bool alias = may_be_alias(cp932_name) && given.long_names.count(folded(cp932_name)) != 0;
  if (!alias && given.handed_out.count(host_name) == 0) return false;
  return is_searched_directory(host_dir);
}

}  // namespace tov::machine
