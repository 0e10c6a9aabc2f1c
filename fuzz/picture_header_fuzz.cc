// Fuzz target: the picture header reader. The input is a picture file's
// bytes. Whatever they declare, the reader reads at most header_read_limit
// bytes, tells the format the signatures tell, an orientation of 1 to 8 and
// a date of the shown form or none; and a file cut short (at half its
// length, and one byte short) tells no other size or date than the whole.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "machine/picture_header/picture_header.h"

namespace {

namespace m = tov::machine;

// True for "" or a date of the form "YYYY-MM-DD HH:MM:SS".
bool date_form(const char* taken) {
  if (taken[0] == '\0') return true;
  static constexpr char form[] = "dddd-dd-dd dd:dd:dd";
  for (size_t i = 0; i + 1 < sizeof form; ++i)
    if (form[i] == 'd' ? taken[i] < '0' || taken[i] > '9' : taken[i] != form[i]) return false;
  return taken[sizeof form - 1] == '\0';
}

// The facts of a cut file are the whole file's, or none of them.
void check_cut(const uint8_t* data, size_t cut, const m::picture_facts& whole) {
  m::picture_facts f;
  m::picture_facts_of(data, cut, &f);
  TOV_FUZZ_CHECK((f.width == whole.width && f.height == whole.height) || (f.width == 0 && f.height == 0));
  TOV_FUZZ_CHECK(f.taken[0] == '\0' || std::strcmp(f.taken, whole.taken) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  m::picture_facts facts;
  const bool known = m::picture_facts_of(data, size, &facts);
  TOV_FUZZ_CHECK(facts.bytes_read <= m::header_read_limit);
  TOV_FUZZ_CHECK(facts.format == m::format_of(data, size < m::signature_bytes ? size : m::signature_bytes));
  TOV_FUZZ_CHECK(known == (facts.format != m::picture_format::none));
  TOV_FUZZ_CHECK(facts.orientation >= 1 && facts.orientation <= 8);
  TOV_FUZZ_CHECK(date_form(facts.taken));
  if (!known) TOV_FUZZ_CHECK(facts.width == 0 && facts.height == 0 && facts.taken[0] == '\0');
  if (size > 0) {
    check_cut(data, size / 2, facts);
    check_cut(data, size - 1, facts);
  }
  return 0;
}
