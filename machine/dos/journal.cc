// The journal's lines: the paths made absolute and escaped, the time, and
// the line appended and flushed through the file layer in the scope
// "journal". The descriptor stays open for the run once the journal opened.
#include "machine/dos/journal.h"

#include <cstdint>
#include <cstdio>

#include "machine/dos/host_paths.h"
#include "machine/system/clock.h"
#include "machine/system/fault_injection.h"
#include "machine/system/file_calls.h"
#include "machine/system/user_directories.h"
#include "machine/system/utf8.h"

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

// The length of the valid UTF-8 character at text[i], or 0 when the bytes
// there form none (a stray or cut byte, an overlong form, a surrogate).
std::size_t utf8_character_at(std::string_view text, std::size_t i) {
  const auto lead = static_cast<uint8_t>(text[i]);
  const int length = utf8_length(lead);
  if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return 0;
  for (int k = 1; k < length; ++k)
    if ((static_cast<uint8_t>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return 0;
  const auto second = static_cast<uint8_t>(text[i + 1]);
  if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
  if (lead == 0xED && second >= 0xA0) return 0;  // surrogate
  if (lead == 0xF0 && second < 0x90) return 0;  // overlong
  if (lead == 0xF4 && second >= 0x90) return 0;  // beyond U+10FFFF
  return static_cast<std::size_t>(length);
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
  std::string out;
  std::size_t i = 0;
  while (i < host_path.size()) {
    const auto byte = static_cast<uint8_t>(host_path[i]);
    if (byte == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    const std::size_t length = byte < 0x80 ? 0 : utf8_character_at(host_path, i);
    // A C1 control (C2 80 to C2 9F) is a control character too.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<uint8_t>(host_path[i + 1]) < 0xA0;
    if (length > 0 && !c1) {
      out.append(host_path.substr(i, length));
      i += length;
      continue;
    }
    const std::size_t escaped = c1 ? 2 : 1;
    for (std::size_t k = 0; k < escaped; ++k) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<uint8_t>(host_path[i + k]));
      out += hex;
    }
    i += escaped;
  }
  return out;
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
