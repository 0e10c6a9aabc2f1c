// Reading a TIFF directory: its entries in one read (at most max_entries),
// all of them or none, each tag's value inline or at its offset, in the
// data's byte order.
#include "machine/picture_header/tiff_tags.h"

#include <cstring>

namespace tov::machine {

namespace {

// Tags read.
constexpr uint32_t tag_width = 0x0100;
constexpr uint32_t tag_height = 0x0101;
constexpr uint32_t tag_orientation = 0x0112;
constexpr uint32_t tag_exif_directory = 0x8769;
constexpr uint32_t tag_date_taken = 0x9003;  // DateTimeOriginal

// Field types.
constexpr uint32_t type_ascii = 2;
constexpr uint32_t type_short = 3;
constexpr uint32_t type_long = 4;
constexpr uint32_t type_ifd = 13;
constexpr uint32_t type_long8 = 16;
constexpr uint32_t type_ifd8 = 18;

// The entries of a directory read at most: a camera's hold a few dozen.
constexpr uint32_t max_entries = 512;

// The layout of a TIFF or BigTIFF file in its byte order.
struct tiff_layout {
  byte_source* source;
  uint64_t base;
  bool big_endian;
  bool big_tiff;  // 8-byte counts and offsets, 20-byte entries

  uint32_t u16(const uint8_t* p) const { return big_endian ? be16(p) : le16(p); }
  uint32_t u32(const uint8_t* p) const { return big_endian ? be32(p) : le32(p); }
  uint64_t u64(const uint8_t* p) const { return big_endian ? be64(p) : le64(p); }
  std::size_t entry_bytes() const { return big_tiff ? 20 : 12; }
  std::size_t count_bytes() const { return big_tiff ? 8 : 2; }
  std::size_t inline_bytes() const { return big_tiff ? 8 : 4; }

  // Reads n bytes at an offset from the base; false past the data's end
  // (or an offset that would overflow).
  bool read(uint64_t offset, void* out, std::size_t n) const {
    if (offset > UINT64_MAX - base) return false;
    return source->read(base + offset, out, n);
  }
};

// One entry of a directory.
struct tiff_entry {
  uint32_t tag, type;
  uint64_t count;
  const uint8_t* value;  // the inline value field (inline_bytes of it)
};

// A SHORT or LONG value held inline, as the size tags have it; 0 otherwise.
uint32_t inline_number(const tiff_layout& t, const tiff_entry& e) {
  if (e.count < 1) return 0;
  if (e.type == type_short) return t.u16(e.value);
  if (e.type == type_long) return t.u32(e.value);
  return 0;
}

// The offset a pointer tag holds; 0 when it is of no pointer type.
uint64_t pointer_of(const tiff_layout& t, const tiff_entry& e) {
  if (e.type == type_long || e.type == type_ifd) return t.u32(e.value);
  if (t.big_tiff && (e.type == type_long8 || e.type == type_ifd8)) return t.u64(e.value);
  return 0;
}

// Turns an Exif date ("YYYY:MM:DD HH:MM:SS") into the date shown
// ("YYYY-MM-DD HH:MM:SS"); false for anything else (blanks, zeros, a
// month 13), which tells no date.
bool shown_date(const char* exif, char* out) {
  static constexpr char form[] = "dddd:dd:dd dd:dd:dd";
  for (std::size_t i = 0; i + 1 < sizeof form; ++i) {
    if (form[i] == 'd' ? exif[i] < '0' || exif[i] > '9' : exif[i] != form[i]) return false;
  }
  const auto number = [&](int at) { return (exif[at] - '0') * 10 + (exif[at + 1] - '0'); };
  const int year = number(0) * 100 + number(2);
  const int month = number(5), day = number(8), hour = number(11), minute = number(14), second = number(17);
  if (year == 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return false;
  std::memcpy(out, exif, 19);
  out[4] = out[7] = '-';
  out[19] = '\0';
  return true;
}

// The DateTimeOriginal of an entry, when it is the ASCII text of a date.
void read_date(const tiff_layout& t, const tiff_entry& e, tiff_facts* out) {
  if (e.type != type_ascii || e.count < 19) return;
  char text[20] = {};
  if (t.inline_bytes() >= 19) {
    std::memcpy(text, e.value, 19);
  } else if (!t.read(t.big_tiff ? t.u64(e.value) : t.u32(e.value), text, 19)) {
    return;
  }
  shown_date(text, out->taken);
}

// Calls each(entry) for the entries of the directory at offset (at most
// max_entries of them); false, calling nothing, when they cannot all be
// read.
template <typename Each>
bool for_each_entry(const tiff_layout& t, uint64_t offset, Each each) {
  uint8_t count_field[8];
  if (!t.read(offset, count_field, t.count_bytes())) return false;
  uint64_t count = t.big_tiff ? t.u64(count_field) : t.u16(count_field);
  if (count > max_entries) count = max_entries;
  uint8_t entries[max_entries * 20];
  const std::size_t wanted = static_cast<std::size_t>(count) * t.entry_bytes();
  // A directory cut short tells nothing: a size without the turn that
  // follows it would be another size.
  if (offset > UINT64_MAX - t.count_bytes() || !t.read(offset + t.count_bytes(), entries, wanted)) return false;
  for (std::size_t at = 0; at + t.entry_bytes() <= wanted; at += t.entry_bytes()) {
    const uint8_t* p = entries + at;
    tiff_entry e;
    e.tag = t.u16(p);
    e.type = t.u16(p + 2);
    e.count = t.big_tiff ? t.u64(p + 4) : t.u32(p + 4);
    e.value = p + (t.big_tiff ? 12 : 8);
    if (!each(e)) break;
  }
  return true;
}

}  // namespace

bool read_tiff_tags(byte_source& source, uint64_t base, tiff_facts* out) {
  *out = tiff_facts{};
  uint8_t header[16];
  tiff_layout t{&source, base, false, false};
  if (!t.read(0, header, 8)) return false;
  if (header[0] == 'M' && header[1] == 'M') t.big_endian = true;
  else if (header[0] != 'I' || header[1] != 'I') return false;
  const uint32_t magic = t.u16(header + 2);
  uint64_t first;
  if (magic == 42) {
    first = t.u32(header + 4);
  } else if (magic == 43) {
    // BigTIFF: offsets of 8 bytes, and the directory's offset after them.
    if (t.u16(header + 4) != 8 || !t.read(8, header + 8, 8)) return false;
    t.big_tiff = true;
    first = t.u64(header + 8);
  } else {
    return false;
  }
  uint64_t exif_directory = 0;
  bool orientation_seen = false;
  for_each_entry(t, first, [&](const tiff_entry& e) {
    if (e.tag == tag_width) out->width = inline_number(t, e);
    if (e.tag == tag_height) out->height = inline_number(t, e);
    if (e.tag == tag_exif_directory && exif_directory == 0) exif_directory = pointer_of(t, e);
    if (e.tag == tag_orientation && !orientation_seen) {
      // The first orientation tag counts; one of another type tells none.
      orientation_seen = true;
      const uint32_t value = e.type == type_short ? t.u16(e.value) : 0;
      if (value >= 1 && value <= 8) out->orientation = static_cast<int>(value);
    }
    return true;
  });
  if (exif_directory != 0 && exif_directory != first) {
    for_each_entry(t, exif_directory, [&](const tiff_entry& e) {
      if (e.tag != tag_date_taken) return true;
      read_date(t, e, out);
      return false;
    });
  }
  return true;
}

bool exif_facts(const uint8_t* data, std::size_t size, tiff_facts* out) {
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
    data += 6;
    size -= 6;
  }
  memory_source source(data, size, size);
  return read_tiff_tags(source, 0, out);
}

}  // namespace tov::machine
