// The journal's lines: the paths made absolute and escaped, the time, and
// the line appended and flushed through the file layer in the scope
// "journal". The descriptor stays open for the run once the journal opened.
#include "machine/dos/journal.h"

#include <cstdio>

#include "machine/dos/host_paths.h"
#include "machine/system/clock.h"
#include "machine/system/fault_injection.h"
#include "machine/system/file_calls.h"
#include "machine/system/printable_text.h"
#include "machine/system/user_directories.h"

namespace tov::machine {

namespace {

constexpr std::size_t host_path_bytes = 4096;  // PATH_MAX
int journal_fd = -1;                    // open for appending, or -1
char journal_opened[host_path_bytes];   // the path it was opened at

// The name of an action in a line.
const char* action_name(journal_action action) {
  switch (action) {
    case journal_action::copy: return "copy";
    case journal_action::move: return "move";
    case journal_action::trash: return "trash";
    case journal_action::remove: return "delete";
    case journal_action::undo_copy: return "undo-copy";
    case journal_action::undo_move: return "undo-move";
    case journal_action::undo_trash: return "undo-trash";
  }
  return "?";
}

// True for an action whose line has a TO.
bool has_target(journal_action action) {
  return action != journal_action::remove && action != journal_action::undo_copy;
}

// Closes the journal's descriptor; the next line opens it anew.
void close_journal() {
  if (journal_fd >= 0) fs_close(journal_fd);
  journal_fd = -1;
  journal_opened[0] = '\0';
}

// True while the open journal is the file at its path (it was not moved
// or removed meanwhile, so its lines are still found there).
bool journal_still_there(const std::string& path) {
  file_status open_one, named;
  return path == journal_opened && fs_fstat(journal_fd, &open_one) == 0 && fs_stat(path.c_str(), &named) == 0 &&
         open_one.device == named.device && open_one.inode == named.inode;
}

// Opens the journal for appending, making its directories: true when open.
// It stays open while it is the file at its path.
bool open_journal() {
  const std::string path = journal_path();
  if (journal_fd >= 0 && journal_still_there(path)) return true;
  close_journal();
  if (path.empty() || path.size() >= host_path_bytes ||
      make_private_directories(parent_directory(path)) != 0)
    return false;
  journal_fd = fs_open(path.c_str(), open_kind::append_private);
  if (journal_fd < 0) return false;
  // The journal's name lasts too, should it be new.
  if (fs_sync_parent_directory(path.c_str()) != 0) {
    close_journal();
    return false;
  }
  std::snprintf(journal_opened, sizeof journal_opened, "%s", path.c_str());
  return true;
}

}  // namespace

std::string journal_escaped(std::string_view host_path) {
  // A backslash is no part of any UTF-8 character: the text between two is
  // escaped as the terminal's text is, and each backslash is doubled.
  std::string out;
  for (;;) {
    const std::size_t backslash = host_path.find('\\');
    out += printable_text(host_path.substr(0, backslash));
    if (backslash == std::string_view::npos) return out;
    out += "\\\\";
    host_path.remove_prefix(backslash + 1);
  }
}

std::string journal_path() {
  const std::string state = state_home();
  return state.empty() ? std::string() : state + "/tov/journal";
}

int write_journal_line(journal_action action, const char* from, const char* to, const std::string& trash_path) {
  fault_scope scope("journal");
  const bool from_trash = action == journal_action::undo_trash;
  const bool to_trash = action == journal_action::trash;
  const std::string from_path = from_trash ? trash_path : absolute_host_path(from);
  const std::string to_path = to_trash ? trash_path : has_target(action) ? absolute_host_path(to) : std::string();
  std::string line = local_time_text(true) + "\t" + action_name(action) + "\t" + journal_escaped(from_path);
  if (has_target(action)) line += "\t" + journal_escaped(to_path);
  line += "\n";
  if (!open_journal()) return 1;
  if (fs_write_all(journal_fd, line.data(), line.size()) == 0 && fs_fsync(journal_fd) == 0) return 0;
  // Opened anew for the next line: the journal may have been moved or the
  // disk have room again.
  close_journal();
  return 1;
}

}  // namespace tov::machine
