// DOS text and the data files' encodings. The encoding is told lazily: an
// ASCII file needs no look beyond what is read; at the first byte beyond
// ASCII the rest of the file is read once to see whether it is all valid
// UTF-8, and the reading goes on where it was. The files read as UTF-8 are
// remembered by identity, so that their rewrite is UTF-8 too.
#include "machine/dos/text_streams.h"

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "machine/system/codepage.h"
#include "machine/system/file_calls.h"
#include "machine/system/utf8.h"
#include "machine/pc98/sjis.h"

namespace tov::machine {

namespace {

constexpr uint8_t ctrl_z = 0x1A;
constexpr uint32_t bom_code_point = 0xFEFF;  // U+FEFF, the byte order mark
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// The files last read as UTF-8, by identity; the oldest gives way.
struct utf8_file {
  bool used;
  uint64_t device, inode;
  bool byte_order_mark;
};
std::array<utf8_file, 64> utf8_files{};
std::size_t next_utf8_slot = 0;

utf8_file* utf8_file_of(uint64_t device, uint64_t inode) {
  for (utf8_file& f : utf8_files)
    if (f.used && f.device == device && f.inode == inode) return &f;
  return nullptr;
}

// The next raw byte of a text stream, or -1 at the end, -2 on a read error.
int next_raw_byte(stream_record* r, bool consume) {
  if (r->raw_pos == r->raw_len) {
    const long n = fs_read(r->fd, r->raw, sizeof r->raw);
    if (n < 0) {
      r->pending_error = errno;
      return -2;
    }
    r->raw_pos = 0;
    r->raw_len = static_cast<std::size_t>(n);
    if (n == 0) return -1;
  }
  const int byte = r->raw[r->raw_pos];
  if (consume) ++r->raw_pos;
  return byte;
}

// Checks the next piece of a file for UTF-8, with the bytes of a character
// the last piece cut off in carry. 1: valid so far, 0: no UTF-8, 2: the
// data ended (Ctrl-Z) and all of it is valid.
int check_utf8(std::string* carry, std::string_view piece) {
  const std::string text = *carry + std::string(piece);
  carry->clear();
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<uint8_t>(text[at]) == ctrl_z) return 2;
    const int length = utf8_valid_length(text, at);
    if (length == 0) return 0;
    if (length < 0) {
      *carry = text.substr(at);
      return 1;
    }
    at += static_cast<std::size_t>(length);
  }
  return 1;
}

// Tells the stream's encoding from the bytes not yet delivered: the rest of
// the raw buffer and of the file, read ahead once and then sought back. A
// read error is kept for the reader; the file is then taken as CP932.
void tell_encoding(stream_record* r) {
  r->encoding_known = true;
  r->encoding = text_encoding::cp932;
  std::string carry;
  int state = check_utf8(&carry, std::string_view(reinterpret_cast<const char*>(r->raw + r->raw_pos),
                                                  r->raw_len - r->raw_pos));
  long read_ahead = 0;
  char piece[raw_capacity];
  while (state == 1) {
    const long n = fs_read(r->fd, piece, sizeof piece);
    if (n < 0) {
      r->pending_error = errno;
      break;
    }
    if (n == 0) {
      state = carry.empty() ? 2 : 0;
      break;
    }
    read_ahead += n;
    state = check_utf8(&carry, std::string_view(piece, static_cast<std::size_t>(n)));
  }
  if (read_ahead > 0 && fs_lseek(r->fd, -read_ahead, SEEK_CUR) < 0 && r->pending_error == 0)
    r->pending_error = errno;
  if (state == 2 && r->pending_error == 0) r->encoding = text_encoding::utf8;
}

// The CP932 form of one UTF-8 character that CP932 holds as itself
// (character_to_cp932): 1 or 2 bytes, else 0.
int cp932_form(std::string_view utf8, char* out) {
  std::string cp932;
  if (!character_to_cp932(utf8, &cp932)) return 0;
  out[0] = cp932[0];
  if (cp932.size() == 2) out[1] = cp932[1];
  return static_cast<int>(cp932.size());
}

// Reads one UTF-8 character whose lead byte is next and holds its CP932
// bytes. False, with the refusal noted, when CP932 cannot hold it; false
// with pending_error on a read error.
bool take_utf8_character(stream_record* r) {
  std::string utf8;
  const int lead = next_raw_byte(r, true);
  utf8 += static_cast<char>(lead);
  const int length = utf8_length(static_cast<uint8_t>(lead));
  for (int i = 1; i < length; ++i) {
    const int byte = next_raw_byte(r, true);
    if (byte == -2) return false;
    if (byte < 0) break;
    utf8 += static_cast<char>(byte);
  }
  // The file was all UTF-8 when it was told; should it have changed since,
  // a broken character is refused as one CP932 cannot hold.
  if (utf8_valid_length(utf8, 0) == static_cast<int>(utf8.size())) {
    if (r->at_start && utf8_code_point(utf8.c_str()) == bom_code_point) {
      r->byte_order_mark = true;
      r->at_start = false;
      return true;
    }
    r->held_count = cp932_form(utf8, r->held);
    if (r->held_count > 0) return true;
  }
  r->refused_line = r->lines + 1;
  r->pending_error = EILSEQ;
  return false;
}

}  // namespace

void start_dos_text(stream_record* r) {
  r->ended = false;
  r->pending_error = 0;
  r->raw_pos = r->raw_len = 0;
  r->encoding = text_encoding::cp932;
  r->encoding_known = false;
  r->byte_order_mark = false;
  r->at_start = true;
  r->lines = 0;
  r->refused_line = 0;
  r->held_count = 0;
}

long read_dos_text(stream_record* r, char* buffer, std::size_t size) {
  std::size_t n = 0;
  // What is delivered before an error goes first; the error comes with the
  // next read, and stays once a character was refused.
  const auto error = [&]() -> long {
    if (n > 0) return static_cast<long>(n);
    errno = r->pending_error;
    if (r->refused_line == 0) r->pending_error = 0;
    return -1;
  };
  if (r->pending_error) return error();
  while (n < size) {
    if (r->held_count > 0) {
      buffer[n++] = r->held[0];
      r->held[0] = r->held[1];
      --r->held_count;
      continue;
    }
    if (r->ended) break;
    const int byte = next_raw_byte(r, false);
    if (byte == -2) return error();
    if (byte == -1 || byte == ctrl_z) {
      if (byte == ctrl_z) r->ended = true;
      if (!r->encoding_known) {
        // All ASCII: CP932, as designed.
        r->encoding_known = true;
        note_text_encoding(r->opened.device, r->opened.inode, r->encoding, r->byte_order_mark);
      }
      break;
    }
    if (byte >= 0x80 && !r->encoding_known) {
      tell_encoding(r);
      note_text_encoding(r->opened.device, r->opened.inode, r->encoding, r->byte_order_mark);
      if (r->pending_error) return error();
    }
    if (byte >= 0x80 && r->encoding == text_encoding::utf8) {
      const bool at_start = r->at_start;
      if (!take_utf8_character(r)) return error();
      if (at_start && r->byte_order_mark) note_text_encoding(r->opened.device, r->opened.inode, r->encoding, r->byte_order_mark);
      r->at_start = false;
      continue;
    }
    next_raw_byte(r, true);
    r->at_start = false;
    // CR LF is one line end: the LF that follows is delivered.
    if (byte == '\r' && next_raw_byte(r, false) == '\n') continue;
    if (byte == '\n') ++r->lines;
    buffer[n++] = static_cast<char>(byte);
  }
  return static_cast<long>(n);
}

long write_dos_text(stream_record* r, const char* buffer, std::size_t size) {
  std::string out;
  out.reserve(2 * size + utf8_byte_order_mark.size());
  if (r->at_start && r->encoding == text_encoding::utf8 && r->byte_order_mark) out += utf8_byte_order_mark;
  r->at_start = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = buffer[i];
    if (r->encoding == text_encoding::cp932) {
      if (c == '\n') out += '\r';
      out += c;
      continue;
    }
    if (r->held_count == 0 && static_cast<uint8_t>(c) < 0x80) {
      if (c == '\n') out += '\r';
      out += c;
      continue;
    }
    r->held[r->held_count++] = c;
    if (r->held_count == 1 && is_sjis_lead(static_cast<uint8_t>(c))) continue;  // its second byte follows
    std::string utf8;
    if (!cp932_to_utf8_exact(std::string_view(r->held, static_cast<std::size_t>(r->held_count)), &utf8))
      return 0;
    r->held_count = 0;
    out += utf8;
  }
  return fs_write_all(r->fd, out.data(), out.size()) == 0 ? static_cast<long>(size) : 0;
}

bool dos_text_complete(const stream_record* r) { return !r->text || !r->writing || r->held_count == 0; }

void recall_text_encoding(uint64_t device, uint64_t inode, stream_record* r) {
  const utf8_file* known = utf8_file_of(device, inode);
  r->encoding = known ? text_encoding::utf8 : text_encoding::cp932;
  r->byte_order_mark = known && known->byte_order_mark;
  r->encoding_known = true;
}

void note_text_encoding(uint64_t device, uint64_t inode, text_encoding encoding, bool byte_order_mark) {
  forget_text_encoding(device, inode);
  if (encoding != text_encoding::utf8) return;
  utf8_files[next_utf8_slot] = {true, device, inode, byte_order_mark};
  next_utf8_slot = (next_utf8_slot + 1) % utf8_files.size();
}

void forget_text_encoding(uint64_t device, uint64_t inode) {
  if (utf8_file* known = utf8_file_of(device, inode)) known->used = false;
}

}  // namespace tov::machine
