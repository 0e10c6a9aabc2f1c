// The freedesktop.org Trash (version 1.0 of its rules) as D uses it: a file of
// the current directory goes into the Trash of its file system with its
// .trashinfo, so that a desktop's Trash can restore it; and the files this
// run put there can be taken back out. What was put where is kept in a
// fixed table of tickets for the run.
#pragma once

#include <cstdint>
#include <string>

namespace tov::machine {

// Tickets: one for each file in the Trash that this run can take back.
inline constexpr int trash_tickets = 1200;
inline constexpr int no_ticket = -1;

// Results of trash_dos_file.
inline constexpr int trash_done = 0;
inline constexpr int trash_unavailable = 1;  // the file is not in the Trash: none could take it,
                                             // or it is none to put there (missing, a directory,
                                             // read-only)

// Results of restore_trashed.
inline constexpr int restore_done = 0;
inline constexpr int restore_in_the_way = 1;  // an entry of the file's name is in its place
inline constexpr int restore_changed = 2;     // the file in the Trash is gone or no longer as it was
inline constexpr int restore_failed = 3;      // it could not be moved back

// Puts the file that the DOS path names (exactly, or the long name of its
// alias) into a Trash: $XDG_DATA_HOME/Trash (else ~/.local/share/Trash) for
// a file on the same file system, else the file system's top directory's
// .Trash/UID (where .Trash is a sticky directory and no symbolic link) or
// .Trash-UID. The .trashinfo is created exclusively first, under the first
// free name of name, name.2, name.3, ..., then the file is renamed into
// files/ (never copied: a Trash on another file system takes nothing).
// A read-only file, a directory and a missing file are refused. *ticket is
// the ticket for taking it back (no_ticket when the table is full: the file
// is in the Trash all the same). Kinds of the scope "trash".
int trash_dos_file(const char* dos_path, int* ticket);

// Takes the file of a ticket back out of the Trash to the DOS path (its
// .trashinfo is removed too), without replacing anything: an entry of that
// name, in any letter case, is in the way. The file must be the one put
// there. The ticket stays until it is forgotten. Kinds of the scope "trash".
int restore_trashed(int ticket, const char* dos_path);

// The ticket will not be used again (its file is back, or stays in the
// Trash for good).
void forget_trashed(int ticket);

// Every ticket is forgotten (a machine that starts afresh).
void forget_all_trashed();

// Where the file of a ticket lies, or lay, in the Trash (its absolute host
// path in files/); "" for no ticket.
std::string trashed_path(int ticket);

// The Trash directory in a file system's top directory for this user:
// top/.Trash/UID when top/.Trash is a directory with the sticky bit and no
// symbolic link (UID made there when missing), else top/.Trash-UID (made
// when missing). Each must be a directory of this user's, no symbolic link.
// "" when neither can be had.
std::string top_directory_trash(const std::string& top, uint32_t uid);

// The Trash that takes a file at an absolute host path with its file
// system's device: the home Trash for the home file system, else the top
// directory's. Made with files/ and info/ when missing; "" when none can be
// had.
std::string trash_for(const std::string& absolute_path, uint64_t device);

}  // namespace tov::machine
