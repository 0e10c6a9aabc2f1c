// The journal: every step TOV takes with a user's files, one line each,
// appended to $XDG_STATE_HOME/tov/journal (else ~/.local/state/tov/journal),
// so that a user can always find where a file went.
//
// A line is TIME TAB ACTION TAB FROM [TAB TO] LF: the local time with its
// offset from UTC (2024-05-01T12:34:56+09:00), the action, and absolute host
// paths under the files' own names. In a path a backslash is written "\\"
// and every byte that is a control character (00h to 1Fh, 7Fh, and the
// C1 controls U+0080 to U+009F) or no part of valid UTF-8 is written \xNN
// (two lower-case hex digits), so a line is always one line, its fields
// split at the tabs, and each path reads back exactly.
#pragma once

#include <string>
#include <string_view>

namespace tov::machine {

// The actions, as a line names them.
enum class journal_action {
  copy,        // FROM copied to TO
  move,        // FROM moved to TO
  trash,       // FROM put into the Trash, TO its place there
  remove,      // FROM deleted for good (no Trash took it): "delete", no TO
  undo_copy,   // the copy FROM removed again: no TO
  undo_move,   // the file at FROM (its destination) put back at TO
  undo_trash,  // the file at FROM (in the Trash) put back at TO
};

// Appends one line: from and to are DOS paths (to unused where the line
// has no TO); the Trash's side of trash and undo_trash is trash_path.
// The line goes out in one write(2) on a descriptor opened with O_APPEND
// and is flushed to disk (fsync) before this returns, so it lasts when the
// step does. The directories are made (0700) and the journal (0600) on the
// first line. 0 when the line is on disk, 1 otherwise. Kinds of the scope
// "journal".
int write_journal_line(journal_action action, const char* from, const char* to,
                       const std::string& trash_path);

// A host path as a line holds it (escaped as above).
std::string journal_escaped(std::string_view host_path);

// Where the journal is: its absolute host path, "" without a home.
std::string journal_path();

}  // namespace tov::machine
