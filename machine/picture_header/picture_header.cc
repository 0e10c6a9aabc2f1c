// The header reader: each format's parts walked from the start, skipped by
// their declared lengths (a skip costs no reading), at most max_parts of
// them, each read checked against the data's end, blocks read whole only up
// to block_limit, the whole file up to header_read_limit.
#include "machine/picture_header/picture_header.h"

#include <cstring>
#include <utility>
#include <vector>

#include "machine/picture_header/byte_source.h"
#include "machine/system/file_calls.h"

namespace tov::machine {

namespace {

// Parts (segments, chunks, boxes) walked at most in one file.
constexpr int max_parts = 256;

// The most of one block read whole: an Exif block, a HEIF meta box.
constexpr std::size_t block_limit = 256 * 1024;

// The entries of a HEIF table taken at most (items, extents, associations).
constexpr uint32_t max_table_entries = 4096;

bool turns(int orientation) { return orientation >= 5 && orientation <= 8; }

// The size as the picture stands upright.
void set_size(uint64_t width, uint64_t height, picture_facts* out) {
  if (width > UINT32_MAX || height > UINT32_MAX) return;
  out->width = static_cast<uint32_t>(turns(out->orientation) ? height : width);
  out->height = static_cast<uint32_t>(turns(out->orientation) ? width : height);
}

// Reads an Exif block of size bytes at offset (its first block_limit bytes
// when it is longer) and takes its date, and its orientation where the
// format's decoder turns the picture by it. False when the block is not
// all there (a file cut short): it then tells nothing.
bool take_exif(byte_source& source, uint64_t offset, uint64_t size, bool orientation_counts, picture_facts* out) {
  std::vector<uint8_t> block(static_cast<std::size_t>(size < block_limit ? size : block_limit));
  if (!source.read(offset, block.data(), block.size())) return false;
  tiff_facts facts;
  if (!exif_facts(block.data(), block.size(), &facts)) return true;
  std::memcpy(out->taken, facts.taken, sizeof out->taken);
  if (orientation_counts && facts.orientation != 0) out->orientation = facts.orientation;
  return true;
}

// JPEG: the markers from the start of image to the first frame header (SOF)
// or the start of the scan; the first Exif APP1 block on the way.
void read_jpeg(byte_source& source, picture_facts* out) {
  uint64_t at = 2;
  bool exif_seen = false;
  for (int part = 0; part < max_parts; ++part) {
    uint8_t m[2];
    if (!source.read(at, m, 2) || m[0] != 0xFF) return;
    const uint8_t marker = m[1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return;                                       // end, or the scan
    uint8_t length_field[2];
    if (!source.read(at, length_field, 2)) return;
    const uint32_t length = be16(length_field);
    if (length < 2) return;
    if (marker == 0xE1 && !exif_seen && length >= 8) {
      uint8_t id[6];
      if (source.read(at + 2, id, 6) && std::memcmp(id, "Exif\0\0", 6) == 0) {
        exif_seen = true;
        take_exif(source, at + 2, length - 2, true, out);
      }
    }
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      uint8_t sof[5];
      if (length >= 7 && source.read(at + 2, sof, 5)) set_size(be16(sof + 3), be16(sof + 1), out);
      return;
    }
    at += length;
  }
}

// PNG: IHDR, then the chunks up to the image data; an eXIf chunk on the way
// gives the date (the decoder does not turn a PNG by its orientation).
void read_png(byte_source& source, picture_facts* out) {
  uint64_t at = 8;
  bool exif_seen = false;  // the first eXIf chunk counts
  for (int part = 0; part < max_parts; ++part) {
    uint8_t head[8];
    if (!source.read(at, head, 8)) return;
    const uint32_t length = be32(head);
    if (length > 0x7FFFFFFF) return;
    const uint8_t* type = head + 4;
    if (std::memcmp(type, "IHDR", 4) == 0 && part == 0) {  // the first chunk, and only that one
      uint8_t size[8];
      if (length >= 8 && source.read(at + 8, size, 8)) set_size(be32(size), be32(size + 4), out);
    } else if (std::memcmp(type, "eXIf", 4) == 0 && !exif_seen) {
      exif_seen = true;
      take_exif(source, at + 8, length, false, out);
    } else if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
      return;
    }
    at += 12 + uint64_t{length};
  }
}

// GIF: the logical screen.
void read_gif(byte_source& source, picture_facts* out) {
  uint8_t head[10];
  if (source.read(0, head, sizeof head)) set_size(le16(head + 6), le16(head + 8), out);
}

// BMP: the size in the info header (a core header's 16-bit one, or the
// 32-bit one of the later headers, negative for rows stored top-down).
void read_bmp(byte_source& source, picture_facts* out) {
  uint8_t head[26];
  if (!source.read(0, head, 22)) return;
  const uint32_t info_size = le32(head + 14);
  if (info_size == 12) {
    set_size(le16(head + 18), le16(head + 20), out);
    return;
  }
  if (info_size < 40 || !source.read(22, head + 22, 4)) return;
  const auto width = static_cast<int32_t>(le32(head + 18));
  const auto height = static_cast<int32_t>(le32(head + 22));
  if (width <= 0 || height == 0) return;
  set_size(static_cast<uint64_t>(width), height < 0 ? uint64_t{0} - static_cast<uint64_t>(int64_t{height}) : static_cast<uint64_t>(height), out);
}

// WebP: the chunks of its RIFF form: the canvas of VP8X, else the frame of
// VP8 or VP8L; an EXIF chunk gives the date and the orientation where VP8X
// says the file has one (as the decoder reads it), and the size is told
// only once it is read: the orientation in it turns the size.
void read_webp(byte_source& source, picture_facts* out) {
  constexpr uint8_t exif_flag = 0x08;
  uint64_t at = 12;
  uint64_t width = 0, height = 0;
  bool canvas = false, frame = false, exif_wanted = false, exif_read = false;
  for (int part = 0; part < max_parts; ++part) {
    uint8_t head[8];
    if (!source.read(at, head, 8)) break;
    const uint32_t size = le32(head + 4);
    const uint8_t* fourcc = head;
    uint8_t p[10];
    // VP8X counts as the first chunk, the picture as the first frame chunk:
    // what a later chunk says never changes what an earlier one told.
    if (std::memcmp(fourcc, "VP8X", 4) == 0 && part == 0 && size >= 10 && source.read(at + 8, p, 10)) {
      width = 1 + (le32(p + 4) & 0xFFFFFF);
      height = 1 + (le32(p + 6) >> 8);
      canvas = true;
      exif_wanted = (p[0] & exif_flag) != 0;
    } else if ((std::memcmp(fourcc, "VP8 ", 4) == 0 || std::memcmp(fourcc, "VP8L", 4) == 0) && !frame) {
      frame = true;
      if (fourcc[3] == ' ' && size >= 10 && source.read(at + 8, p, 10) && p[3] == 0x9D && p[4] == 0x01 &&
          p[5] == 0x2A && !canvas) {
        width = le16(p + 6) & 0x3FFF;
        height = le16(p + 8) & 0x3FFF;
      } else if (fourcc[3] == 'L' && size >= 5 && source.read(at + 8, p, 5) && p[0] == 0x2F && !canvas) {
        const uint32_t bits = le32(p + 1);
        width = (bits & 0x3FFF) + 1;
        height = (bits >> 14 & 0x3FFF) + 1;
      }
    } else if (std::memcmp(fourcc, "EXIF", 4) == 0 && exif_wanted && !exif_read) {
      exif_read = take_exif(source, at + 8, size, true, out);
    }
    at += 8 + uint64_t{size} + (size & 1);
  }
  if (width > 0 && height > 0 && (exif_read || !exif_wanted)) set_size(width, height, out);
}

// TIFF: the first directory's size and orientation, and the Exif date.
void read_tiff(byte_source& source, picture_facts* out) {
  tiff_facts facts;
  if (!read_tiff_tags(source, 0, &facts)) return;
  std::memcpy(out->taken, facts.taken, sizeof out->taken);
  if (facts.orientation != 0) out->orientation = facts.orientation;
  if (facts.width > 0 && facts.height > 0) set_size(facts.width, facts.height, out);
}

// A bounded walk through bytes in memory: every number read past the end
// is 0 and leaves ok false.
struct cursor {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t at = 0;
  bool ok = true;

  bool has(std::size_t n) const { return ok && at <= size && n <= size - at; }
  uint64_t number(std::size_t n) {
    if (n > 8 || !has(n)) {
      ok = false;
      return 0;
    }
    uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value = value << 8 | bytes[at + i];
    at += n;
    return value;
  }
  uint32_t u8() { return static_cast<uint32_t>(number(1)); }
  uint32_t u16() { return static_cast<uint32_t>(number(2)); }
  uint32_t u32() { return static_cast<uint32_t>(number(4)); }
  void skip(std::size_t n) {
    if (!has(n)) ok = false;
    else at += n;
  }
};

// One box of an ISO media file held in memory: its type and its body.
struct box {
  char type[4];
  std::size_t body, end;  // offsets in the buffer
};

// Reads the box at c.at and steps past it; false at the end or for a box
// that does not fit the buffer.
bool next_box(cursor& c, box* b) {
  const std::size_t start = c.at;
  uint64_t size = c.u32();
  if (!c.has(4)) return false;
  std::memcpy(b->type, c.bytes + c.at, 4);
  c.skip(4);
  if (size == 1) size = c.number(8);
  else if (size == 0) size = c.size - start;
  if (!c.ok || size < c.at - start || size > c.size - start) return false;
  b->body = c.at;
  b->end = start + static_cast<std::size_t>(size);
  c.at = b->end;
  return true;
}

bool is(const box& b, const char* type) { return std::memcmp(b.type, type, 4) == 0; }

// A cursor over the body of a box.
cursor body_of(const cursor& c, const box& b) { return cursor{c.bytes, b.end, b.body}; }

// What a HEIF file's meta box says of its primary item and its Exif item.
struct heif_meta {
  uint32_t primary = 0;
  bool has_primary = false;
  uint32_t exif_item = 0;
  bool has_exif = false;
  uint64_t exif_offset = 0, exif_length = 0;  // the Exif item's first extent, in the file
  uint64_t width = 0, height = 0;            // the primary item's size as shown
  int turn = 0;                              // its irot: quarter turns anticlockwise
  bool primary_typed = false;                // iinf gives the primary item's type
  bool primary_grid = false;                 // that type is a grid of tiles
};

// pitm: the primary item.
void read_pitm(cursor c, heif_meta* m) {
  const uint32_t version = c.u8();
  c.skip(3);
  m->primary = version == 0 ? c.u16() : c.u32();
  m->has_primary = c.ok;
}

// iinf: the item of type "Exif", and the primary item's type.
void read_iinf(cursor c, heif_meta* m) {
  const uint32_t version = c.u8();
  c.skip(3);
  uint32_t count = version == 0 ? c.u16() : c.u32();
  if (count > max_table_entries) count = max_table_entries;
  for (uint32_t i = 0; i < count && c.ok; ++i) {
    box infe;
    if (!next_box(c, &infe)) return;
    if (!is(infe, "infe")) continue;
    cursor e = body_of(c, infe);
    const uint32_t infe_version = e.u8();
    e.skip(3);
    if (infe_version < 2) continue;
    const uint32_t id = infe_version == 2 ? e.u16() : e.u32();
    e.skip(2);  // protection index
    if (e.has(4) && std::memcmp(e.bytes + e.at, "Exif", 4) == 0 && !m->has_exif) {
      m->exif_item = id;
      m->has_exif = true;
    }
    if (e.has(4) && m->has_primary && id == m->primary && !m->primary_typed) {
      m->primary_typed = true;
      m->primary_grid = std::memcmp(e.bytes + e.at, "grid", 4) == 0;
    }
  }
}

// iloc: where the Exif item's bytes are (its first extent, in this file).
void read_iloc(cursor c, heif_meta* m) {
  const uint32_t version = c.u8();
  c.skip(3);
  if (version > 2) return;
  const uint32_t sizes = c.u8(), more = c.u8();
  const std::size_t offset_size = sizes >> 4, length_size = sizes & 15, base_size = more >> 4;
  const std::size_t index_size = version >= 1 ? (more & 15) : 0;
  for (std::size_t s : {offset_size, length_size, base_size, index_size})
    if (s != 0 && s != 4 && s != 8) return;
  uint32_t count = version < 2 ? c.u16() : c.u32();
  if (count > max_table_entries) count = max_table_entries;
  for (uint32_t i = 0; i < count && c.ok; ++i) {
    const uint32_t id = version < 2 ? c.u16() : c.u32();
    const uint32_t method = version >= 1 ? c.u16() & 15 : 0;
    const uint32_t reference = c.u16();
    const uint64_t base = c.number(base_size);
    const uint32_t extents = c.u16();
    if (extents > max_table_entries) return;
    for (uint32_t k = 0; k < extents && c.ok; ++k) {
      c.skip(index_size);
      const uint64_t offset = c.number(offset_size), length = c.number(length_size);
      if (k == 0 && c.ok && m->has_exif && id == m->exif_item && method == 0 && reference == 0 &&
          offset <= UINT64_MAX - base) {
        m->exif_offset = base + offset;
        m->exif_length = length;
      }
    }
  }
}

// iprp: the primary item's properties in the order of their association,
// as libheif (the loader's decoder) takes them: ispe gives the size, and a
// clean aperture (clap) or a quarter turn (irot) that follows it changes
// it; a turn before the size changes nothing of it.
void read_iprp(cursor c, heif_meta* m) {
  std::vector<box> properties;  // ipco's boxes, index 1 first
  std::vector<uint32_t> wanted;  // the primary item's property indices, in order
  box b;
  while (next_box(c, &b)) {
    if (is(b, "ipco")) {
      cursor p = body_of(c, b);
      box property;
      while (properties.size() < max_table_entries && next_box(p, &property)) properties.push_back(property);
    }
    if (!is(b, "ipma")) continue;
    cursor a = body_of(c, b);
    const uint32_t version = a.u8();
    const uint32_t flags = static_cast<uint32_t>(a.number(3));
    uint32_t count = a.u32();
    if (count > max_table_entries) count = max_table_entries;
    for (uint32_t i = 0; i < count && a.ok; ++i) {
      const uint32_t id = version < 1 ? a.u16() : a.u32();
      const uint32_t associations = a.u8();
      for (uint32_t k = 0; k < associations && a.ok; ++k) {
        const uint32_t index = flags & 1 ? a.u16() & 0x7FFF : a.u8() & 0x7F;
        if (id == m->primary && a.ok && wanted.size() < max_table_entries) wanted.push_back(index);
      }
    }
  }
  bool size_read = false;
  for (uint32_t index : wanted) {
    if (index == 0 || index > properties.size()) continue;
    const box& property = properties[index - 1];
    cursor p = body_of(c, property);
    if (is(property, "ispe")) {
      p.skip(4);
      const uint32_t width = p.u32(), height = p.u32();
      if (!p.ok) continue;
      m->width = width;
      m->height = height;
      size_read = true;
    } else if (is(property, "irot")) {
      const uint32_t angle = p.u8() & 3;
      if (!p.ok) continue;
      m->turn = static_cast<int>(angle);
      if (size_read && angle % 2 == 1) std::swap(m->width, m->height);
    } else if (is(property, "clap") && size_read) {
      const uint32_t width_n = p.u32(), width_d = p.u32(), height_n = p.u32(), height_d = p.u32();
      if (p.ok && width_d != 0 && height_d != 0) {
        m->width = (uint64_t{width_n} + width_d / 2) / width_d;
        m->height = (uint64_t{height_n} + height_d / 2) / height_d;
      }
    }
  }
}

// A HEIF or AVIF file's meta box, the body of the first among its top-level
// boxes, read whole into meta (at most block_limit of it); false when there
// is none to read.
bool read_meta_box(byte_source& source, std::vector<uint8_t>& meta) {
  uint64_t at = 0;
  for (int part = 0; part < max_parts; ++part) {
    uint8_t head[16];
    if (!source.read(at, head, 8)) return false;
    uint64_t size = be32(head), header = 8;
    if (size == 1) {
      if (!source.read(at + 8, head + 8, 8)) return false;
      size = be64(head + 8);
      header = 16;
    }
    if (std::memcmp(head + 4, "meta", 4) == 0) {
      // Only a whole meta box tells: a size without the turn that follows
      // it would be another size. One of size 0 (to the end of the file,
      // which the reader does not know) tells nothing.
      if (size < header || size - header > block_limit) return false;
      meta.resize(static_cast<std::size_t>(size - header));
      return !meta.empty() && source.read(at + header, meta.data(), meta.size());
    }
    if (size < header || size > UINT64_MAX - at) return false;
    at += size;
  }
  return false;
}

// The children of the meta box c holds (after its version and flags), and
// what pitm and iinf say of its items: which the other children are read
// for.
void read_items(cursor& c, std::vector<box>& children, heif_meta* m) {
  c.skip(4);  // the meta box's version and flags
  box b;
  while (children.size() < max_parts && next_box(c, &b)) children.push_back(b);
  for (const box& child : children)
    if (is(child, "pitm")) read_pitm(body_of(c, child), m);
  for (const box& child : children)
    if (is(child, "iinf")) read_iinf(body_of(c, child), m);
}

// HEIF and AVIF: the meta box (read whole, at most block_limit of it).
void read_heif(byte_source& source, picture_facts* out) {
  std::vector<uint8_t> meta;
  if (!read_meta_box(source, meta)) return;
  heif_meta m;
  cursor c{meta.data(), meta.size()};
  std::vector<box> children;
  read_items(c, children, &m);
  for (const box& child : children) {
    if (is(child, "iloc")) read_iloc(body_of(c, child), &m);
    if (is(child, "iprp") && m.has_primary) read_iprp(body_of(c, child), &m);
  }
  // irot turns anticlockwise: a quarter is orientation 8, half 3, three
  // quarters 6. The size is already the one shown.
  static constexpr int orientation_of_turn[] = {1, 8, 3, 6};
  if (m.width > 0 && m.height > 0) set_size(m.width, m.height, out);
  out->orientation = orientation_of_turn[m.turn & 3];
  // The Exif item: the offset of its TIFF header, then the data. The
  // orientation of a HEIF file is its irot, never its Exif tag.
  if (m.exif_length > 4) {
    uint8_t skip_field[4];
    if (!source.read(m.exif_offset, skip_field, 4)) return;
    const uint64_t skip = be32(skip_field);
    if (skip >= m.exif_length - 4) return;
    const int orientation = out->orientation;
    take_exif(source, m.exif_offset + 4 + skip, m.exif_length - 4 - skip, false, out);
    out->orientation = orientation;
  }
}

// Reads the facts from a source whose first bytes tell its format.
bool read_facts(byte_source& source, picture_facts* out) {
  *out = picture_facts{};
  uint8_t head[signature_bytes];
  const std::size_t got = source.read_some(0, head, sizeof head);
  out->format = format_of(head, got);
  switch (out->format) {
    case picture_format::jpeg: read_jpeg(source, out); break;
    case picture_format::png: read_png(source, out); break;
    case picture_format::gif: read_gif(source, out); break;
    case picture_format::bmp: read_bmp(source, out); break;
    case picture_format::webp: read_webp(source, out); break;
    case picture_format::heif:
    case picture_format::avif: read_heif(source, out); break;
    case picture_format::tiff: read_tiff(source, out); break;
    case picture_format::none: break;
  }
  out->bytes_read = source.used();
  return out->format != picture_format::none;
}

}  // namespace

bool read_picture_facts(const char* host_path, picture_facts* out) {
  *out = picture_facts{};
  const int fd = fs_peek_open(host_path);
  if (fd < 0) return false;
  file_source source(fd, header_read_limit);
  const bool known = read_facts(source, out);
  fs_peek_close(fd);
  return known;
}

bool picture_facts_of(const uint8_t* bytes, std::size_t size, picture_facts* out) {
  memory_source source(bytes, size, header_read_limit);
  return read_facts(source, out);
}

bool heif_primary_is_grid(const uint8_t* bytes, std::size_t size) {
  memory_source source(bytes, size, header_read_limit);
  std::vector<uint8_t> meta;
  if (!read_meta_box(source, meta)) return false;
  heif_meta m;
  cursor c{meta.data(), meta.size()};
  std::vector<box> children;
  read_items(c, children, &m);
  return m.primary_grid;
}

}  // namespace tov::machine
