// 8.3 names for every entry of a host directory: which host names are DOS
// names (given out as they are, host case kept), the alias every other name
// gets (made as long-name FAT systems make them: IMG_20240101_123456.jpg is
// IMG_20~1.JPG), and the table of the names that the directory search gave
// out for the current directory, through which the path mapping finds the
// long names again and keeps each name to its own entry. The one owner of
// the alias rule and of that table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tov::machine {

// One entry of a directory under the name DOS knows it by.
struct named_entry {
  std::string host;  // the host name, as stored (UTF-8 as a rule)
  std::string dos;   // CP932: the host name itself, or its alias
  bool alias;        // dos is an alias (the host name is no DOS name)
};

// True when a host name is a DOS name: a base of 1 to 8 bytes and an
// optional extension of 1 to 3 bytes after a single dot, every character in
// CP932 and back to itself, no byte outside the DOS name set (no space, none
// of "*+,/:;<=>?[\]|, no control byte), no two-byte character whose second
// byte is 5Ch. "." and ".." are DOS names. Its CP932 form goes to cp932.
bool dos_name_of(std::string_view host_name, std::string* cp932);

// Every name of a directory listing under its DOS name: the entries in byte
// order of their host names, each DOS name as it is, each other name with
// the alias made for it in that order (base, "~" and the smallest number not
// yet taken by a DOS name or an earlier alias of the directory, ".", the
// extension). A name that no alias is left for (beyond ~999999) is left out.
std::vector<named_entry> name_entries(std::vector<std::string> host_names);

// DOS names compared as DOS compares them: ASCII letters without regard to
// case, second bytes of two-byte characters exactly.
bool same_dos_name(std::string_view a, std::string_view b);

// True when a CP932 name could be an alias: a "~" followed by a digit.
bool may_be_alias(std::string_view cp932_name);

// Keeps the aliases of a search of the current directory, replacing those
// of an earlier one; the current directory's identity is noted with them.
void keep_given_aliases(const std::vector<named_entry>& entries);

// Notes the host name of an entry that the search of the current directory
// handed out (under its DOS name or its alias), after keep_given_aliases.
void note_handed_out(const std::string& host_name);

// Forgets the aliases and names kept (a fresh machine for a test).
void forget_given_aliases();

// The host name that an alias given out by the search of the current
// directory stands for (compared as DOS names are), or nullptr when the name
// is no such alias or the current directory is another one now.
const std::string* given_alias_target(std::string_view cp932_name);

// True when a name found in host directory host_dir ("" is the current
// directory) is one the search of that directory handed out: an alias it
// gave out, or exactly the host name (UTF-8) of an entry it returned under
// its DOS name. Such a name stands for that one entry only.
bool handed_out_here(const std::string& host_dir, std::string_view cp932_name, const std::string& host_name);

}  // namespace tov::machine
