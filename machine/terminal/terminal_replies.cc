// The start-up queries and the parsing of their answers, which the
// escape-sequence tokenizer reads. Answers have forms no key sends:
// CSI ? ... u, CSI ? ... c, CSI 4 ; h ; w t and CSI 6 ; h ; w t, an APC
// string starting with G, and a DCS string starting with >|.
#include "machine/terminal/terminal_replies.h"

#include <cstddef>
#include <cstdint>

#include "machine/terminal/escape_tokenizer.h"

namespace tov::machine {

namespace {

constexpr std::string_view graphics_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view version_query = "\x1b[>0q";
constexpr std::string_view keyboard_query = "\x1b[?u";
constexpr std::string_view cell_query = "\x1b[16t";
constexpr std::string_view area_query = "\x1b[14t";
constexpr std::string_view attributes_query = "\x1b[c";

// The longest answer looked for, in bytes after its ESC: a control
// sequence, or a graphics answer (_, its content, ST), that cannot end
// within them is none of ours.
constexpr long answer_limit = 256;

// How answers are read: input, the graphics answer's APC strings and the
// version answer's DCS strings, numbers up to 100000.
constexpr escape_options answer_reading = {
    escape_stream::input, false, string_apc | string_dcs, answer_limit + 1, answer_limit - 3, 100000,
    max_sequence_numbers,
};

// The tokenizer of the sequence looked at.
escape_tokenizer answer_tokens;

// The device attributes reply's parameters ("62;4;22" or kitty's "62;"):
// the first is the terminal's class, 4 among the others is sixel graphics.
void take_attributes(const sequence_parameters& p, terminal_replies* replies) {
  replies->answered = true;
  replies->terminal_class = 0;
  for (int field = 0; field < p.fields; ++field) {
    const sequence_number* n = parameter_number(p, field, 0);
    if (field == 0) replies->terminal_class = static_cast<int>(n->value);
    else if (n->digits && n->value == 4) replies->sixel = true;
  }
}

// A window report: CSI 4 ; height ; width t (the text area in pixels) or
// CSI 6 ; height ; width t (a cell); others are taken without meaning.
void take_window_report(const escape_tokenizer& t, terminal_replies* replies) {
  const sequence_parameters& p = t.parameters;
  if (t.marker != 0 || !parameters_plain(p) || p.fields != 3) return;
  uint32_t v[3];
  for (int i = 0; i < 3; ++i) parameter_value(p, i, 0, 0, &v[i]);
  if (v[1] == 0 || v[2] == 0) return;
  if (v[0] == 6) {
    replies->cell_height = static_cast<int>(v[1]);
    replies->cell_width = static_cast<int>(v[2]);
  } else if (v[0] == 4) {
    replies->area_height = static_cast<int>(v[1]);
    replies->area_width = static_cast<int>(v[2]);
  }
}

// The result of looking at an escape sequence at the start of text.
enum class seen { reply, attributes, other, cut };

// What a complete control sequence is: one of our answers (taken into
// replies), the device attributes reply, or something else (a typed key).
seen look_at_sequence(const escape_tokenizer& t, terminal_replies* replies) {
  const sequence_parameters& p = t.parameters;
  const bool marked = t.marker == '?';
  if (t.intermediate_count != 0) return seen::other;
  if (marked && t.final == 'c') {
    take_attributes(p, replies);
    return seen::attributes;
  }
  if (marked && t.final == 'u' && parameters_plain(p)) {
    replies->keyboard_protocol = true;
    return seen::reply;
  }
  if (!marked && t.final == 't' && (t.marker != 0 || p.count != 0)) {
    take_window_report(t, replies);
    return seen::reply;
  }
  return seen::other;
}

// What a complete APC string is: the graphics answer, ended by ST, "OK"
// after its first ';' when the terminal has kitty graphics.
seen look_at_graphics(std::string_view content, terminal_replies* replies) {
  const std::string_view body = content.substr(1);
  const std::size_t semicolon = body.find(';');
  if (semicolon != std::string_view::npos && body.substr(semicolon + 1, 2) == "OK")
    replies->kitty_graphics = true;
  return seen::reply;
}

// What a complete DCS string is: the version answer, ">|" and the
// terminal's name and version ("tmux 3.3a", "XTerm(379)").
seen look_at_version(std::string_view content, terminal_replies* replies) {
  const std::string_view name = content.substr(2);
  if (name.substr(0, 5) == "tmux " || name == "tmux") replies->tmux = true;
  if (name.substr(0, 6) == "XTerm(") replies->xterm = true;
  return seen::reply;
}

// What a complete string is: one of the two answers that are strings, ended
// by ST, or something else.
seen look_at_string(const escape_tokenizer& t, terminal_replies* replies) {
  const std::string_view content = string_content(t);
  if (!t.string_st || content.empty()) return seen::other;
  if (t.string_kind == string_apc && content[0] == 'G') return look_at_graphics(content, replies);
  if (t.string_kind == string_dcs && content.substr(0, 2) == ">|") return look_at_version(content, replies);
  return seen::other;
}

// True while what is being read may still be an answer: a control
// sequence with an intermediate byte, an APC string whose first byte is not
// G (Alt+_ typed, then a key), or a DCS string that does not start with >|
// (Alt+P typed, then keys), is none, however it goes on.
bool may_be_answer(const escape_tokenizer& t, std::string_view read) {
  const token_kind open = escape_reading(t);
  if (open == token_kind::csi) return t.intermediate_count == 0;
  if (open != token_kind::string) return true;
  if (read[1] == '_') return read.size() < 3 || read[2] == 'G';
  return (read.size() < 3 || read[2] == '>') && (read.size() < 4 || read[3] == '|');
}

// Looks at the sequence that starts at text[0] (ESC): one of our answers
// (taken into replies), the device attributes reply, something else (a
// typed key), or cut off at the end. length: its bytes.
seen look(std::string_view text, terminal_replies* replies, std::size_t* length) {
  escape_tokenizer& t = answer_tokens;
  escape_start(t, answer_reading);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const token_kind kind = escape_read(t, static_cast<uint8_t>(text[i]));
    if (kind == token_kind::none) {
      if (!may_be_answer(t, text.substr(0, i + 1))) return seen::other;
      continue;
    }
    *length = static_cast<std::size_t>(t.token_length);
    if (kind == token_kind::csi) return look_at_sequence(t, replies);
    if (kind == token_kind::string) return look_at_string(t, replies);
    return seen::other;  // a lone ESC, a malformed or over-long sequence
  }
  return escape_over_long(t) ? seen::other : seen::cut;
}

}  // namespace

std::string terminal_queries(bool with_size_request) {
  std::string out;
  out += version_query;
  out += keyboard_query;
  out += cell_query;
  out += area_query;
  if (with_size_request) out += size_request;
  out += attributes_query;
  return out;
}

std::string graphics_queries() {
  std::string out;
  out += graphics_query;
  out += attributes_query;
  return out;
}

reply_scan take_terminal_replies(std::string* bytes, terminal_replies* replies) {
  std::size_t at = 0;
  while ((at = bytes->find('\x1b', at)) != std::string::npos) {
    std::size_t length = 1;
    switch (look(std::string_view(*bytes).substr(at), replies, &length)) {
      case seen::cut: return reply_scan::cut;
      case seen::other: ++at; break;
      case seen::reply: bytes->erase(at, length); break;
      case seen::attributes: bytes->erase(at, length); return reply_scan::fenced;
    }
  }
  return reply_scan::open;
}

}  // namespace tov::machine
