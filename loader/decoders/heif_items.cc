// A reader of the few boxes that tell the primary item and its type:
// meta's pitm and iinf. Every length is checked against the box it stands
// in; a box that does not fit ends the reading.
#include "loader/decoders/heif_items.h"

#include <cstring>

namespace tov::loader {

namespace {

// A run of bytes read from its start, big-endian; reading past its end
// gives zeros and marks it spent.
struct bytes_in {
  const uint8_t* at;
  size_t left;
  bool spent = false;

  uint32_t number(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | byte();
    return v;
  }
  uint8_t byte() {
    if (left == 0) {
      spent = true;
      return 0;
    }
    --left;
    return *at++;
  }
  void skip(size_t n) {
    if (n > left) {
      spent = true;
      n = left;
    }
    at += n;
    left -= n;
  }
};

// One box: its type and its contents.
struct box {
  char type[5] = {};
  bytes_in body{nullptr, 0};
};

// The next box of in; false at the end, or on a box that does not fit.
bool next_box(bytes_in& in, box& b) {
  if (in.left < 8) return false;
  uint64_t size = in.number(4);
  for (int i = 0; i < 4; ++i) b.type[i] = static_cast<char>(in.byte());
  size_t head = 8;
  if (size == 1) {
    if (in.left < 8) return false;
    size = static_cast<uint64_t>(in.number(4)) << 32 | in.number(4);
    head = 16;
  } else if (size == 0) {
    size = in.left + head;  // to the end
  }
  if (size < head || size - head > in.left) return false;
  b.body = bytes_in{in.at, static_cast<size_t>(size - head)};
  in.skip(static_cast<size_t>(size - head));
  return true;
}

// The first child box of in of type, or false.
bool find_box(bytes_in in, const char* type, box& found) {
  box b;
  while (next_box(in, b))
    if (std::memcmp(b.type, type, 4) == 0) {
      found = b;
      return true;
    }
  return false;
}

// The type of item id in iinf, or zeros.
void item_type(bytes_in iinf, uint32_t id, char (&type)[5]) {
  const int version = iinf.byte();
  iinf.skip(3);
  iinf.skip(version == 0 ? 2 : 4);  // entry count
  box infe;
  while (next_box(iinf, infe)) {
    if (std::memcmp(infe.type, "infe", 4) != 0) continue;
    bytes_in e = infe.body;
    const int v = e.byte();
    e.skip(3);
    if (v < 2) continue;
    const uint32_t item = e.number(v == 2 ? 2 : 4);
    e.skip(2);  // protection index
    if (item != id || e.spent || e.left < 4) continue;
    for (int i = 0; i < 4; ++i) type[i] = static_cast<char>(e.byte());
    return;
  }
}

}  // namespace

heif_primary read_heif_primary(const uint8_t* data, size_t size) {
  heif_primary primary;
  box meta, pitm, iinf;
  if (!find_box(bytes_in{data, size}, "meta", meta)) return primary;
  bytes_in children = meta.body;
  children.skip(4);  // version and flags
  if (!find_box(children, "pitm", pitm) || !find_box(children, "iinf", iinf)) return primary;
  bytes_in p = pitm.body;
  const int version = p.byte();
  p.skip(3);
  const uint32_t id = p.number(version == 0 ? 2 : 4);
  if (p.spent) return primary;
  char type[5] = {};
  item_type(iinf.body, id, type);
  if (!type[0]) return primary;
  primary.found = true;
  primary.grid = std::memcmp(type, "grid", 4) == 0;
  return primary;
}

}  // namespace tov::loader
