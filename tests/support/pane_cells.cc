// Reads capture-pane -e output into cells: SGR sequences set the colours of
// the characters after them, other escape sequences are skipped, and a wide
// (East Asian) character takes two cells.
#include "tests/support/pane_cells.h"

#include <cstdint>
#include <cstdlib>

namespace tov::testing {

namespace {

// The drawing state that SGR sequences change.
struct pen {
  int fg = default_colour;
  int bg = default_colour;
  bool reverse = false;
};

// Whether a code point takes two columns on a terminal.
bool wide(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x20000;
}

// Splits SGR parameters at ';' and ':'; an empty parameter is 0.
std::vector<int> parameters(const std::string& text) {
  std::vector<int> out;
  std::string number;
  for (char c : text) {
    if (c == ';' || c == ':') {
      out.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
      number.clear();
    } else {
      number += c;
    }
  }
  out.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
  return out;
}

// Applies one SGR sequence's parameters to the pen.
void apply_sgr(const std::vector<int>& p, pen& state) {
  for (size_t k = 0; k < p.size(); ++k) {
    int n = p[k];
    if (n == 0) {
      state = pen{};
    } else if (n == 7) {
      state.reverse = true;
    } else if (n == 27) {
      state.reverse = false;
    } else if (n >= 30 && n <= 37) {
      state.fg = n - 30;
    } else if (n == 39) {
      state.fg = default_colour;
    } else if (n >= 40 && n <= 47) {
      state.bg = n - 40;
    } else if (n == 49) {
      state.bg = default_colour;
    } else if (n >= 90 && n <= 97) {
      state.fg = n - 90 + 8;
    } else if (n >= 100 && n <= 107) {
      state.bg = n - 100 + 8;
    } else if (n == 38 || n == 48) {
      int* target = n == 38 ? &state.fg : &state.bg;
      if (k + 2 < p.size() && p[k + 1] == 5) {
        *target = p[k + 2];
        k += 2;
      } else if (k + 4 < p.size() && p[k + 1] == 2) {
        *target = 0x1000000 | (p[k + 2] & 0xFF) << 16 | (p[k + 3] & 0xFF) << 8 | (p[k + 4] & 0xFF);
        k += 4;
      }
    }
  }
}

}  // namespace

std::vector<std::vector<pane_cell>> pane_cells(const std::string& captured, int columns) {
  std::vector<std::vector<pane_cell>> rows;
  std::vector<pane_cell> row;
  pen state;
  auto end_row = [&] {
    row.resize(static_cast<size_t>(columns));
    rows.push_back(row);
    row.clear();
  };
  size_t at = 0;
  while (at < captured.size()) {
    unsigned char c = static_cast<unsigned char>(captured[at]);
    if (c == '\n') {
      end_row();
      ++at;
      continue;
    }
    if (c == 0x1b) {
      // CSI: parameters and intermediates up to a final byte 40h-7Eh.
      if (at + 1 < captured.size() && captured[at + 1] == '[') {
        size_t end = at + 2;
        while (end < captured.size() &&
               !(captured[end] >= 0x40 && captured[end] <= 0x7E))
          ++end;
        if (end < captured.size() && captured[end] == 'm')
          apply_sgr(parameters(captured.substr(at + 2, end - at - 2)), state);
        at = end + 1;
      } else {
        at += 2;  // some other two-byte escape
      }
      continue;
    }
    // One UTF-8 character.
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::string text = captured.substr(at, length);
    uint32_t cp = c;
    if (length > 1) {
      cp = c & (0xFF >> (length + 1));
      for (size_t k = 1; k < length && at + k < captured.size(); ++k)
        cp = cp << 6 | (static_cast<unsigned char>(captured[at + k]) & 0x3F);
    }
    at += length;
    pane_cell cell{text == " " ? "" : text, state.fg, state.bg, state.reverse};
    row.push_back(cell);
    if (wide(cp)) row.push_back(pane_cell{"", state.fg, state.bg, state.reverse, true});
  }
  if (!row.empty()) end_row();
  return rows;
}

std::string cells_text(const std::vector<std::vector<pane_cell>>& cells, int row, int column,
                       int count) {
  std::string out;
  if (row < 0 || static_cast<size_t>(row) >= cells.size()) return out;
  const std::vector<pane_cell>& r = cells[static_cast<size_t>(row)];
  for (int k = column; k < column + count && k >= 0 && static_cast<size_t>(k) < r.size(); ++k) {
    const pane_cell& cell = r[static_cast<size_t>(k)];
    if (cell.second_half) continue;
    out += cell.text.empty() ? std::string(" ") : cell.text;
  }
  return out;
}

}  // namespace tov::testing
