// Printed bytes as plain terminal text: the escape tokenizer tells the
// sequences and controls, which are dropped; the rest is converted from
// CP932.
#include "machine/printed_lines.h"

#include <cstdint>

#include "machine/system/codepage.h"
#include "machine/terminal/escape_tokenizer.h"

namespace tov::machine {

namespace {

// Printed bytes as the terminal reads them: every string kind, bounded as
// the console driver bounds them.
constexpr escape_options printed_reading = {
    escape_stream::output, false, every_string, 0, 4096, 9999, 16,
};

// The controls kept: tab, line end, carriage return.
bool kept_control(uint8_t byte) { return byte == '\t' || byte == '\n' || byte == '\r'; }

}  // namespace

std::string plain_terminal_text(std::string_view printed) {
  escape_tokenizer t;
  escape_start(t, printed_reading);
  std::string kept;
  for (size_t i = 0; i < printed.size();) {
    const uint8_t byte = static_cast<uint8_t>(printed[i]);
    const token_kind kind = escape_read(t, byte);
    if (kind == token_kind::text || (kind == token_kind::control && kept_control(byte)))
      kept += static_cast<char>(byte);
    if (t.taken) ++i;
  }
  return cp932_to_utf8(kept);
}

}  // namespace tov::machine
