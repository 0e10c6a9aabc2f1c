// The escape-sequence tokenizer. Each state has a table of byte ranges with
// an action and the next state; inside a sequence, the bytes no state
// table names (C0 controls, DEL, 80h-FFh) go by one table of the stream:
// printed output executes, cancels or ignores them, input ends the
// sequence before them. Strings have states of their own that take every
// byte up to BEL or ST.
#include "machine/terminal/escape_tokenizer.h"

#include <algorithm>
#include <cstddef>

namespace tov::machine {

// ---- Parameters --------------------------------------------------------

void parameters_clear(sequence_parameters& p) {
  p.count = 0;
  p.fields = 0;
  p.odd = false;
  p.subs = false;
}

namespace {

// Starts the next number, a parameter or (sub) a sub-parameter.
void start_number(sequence_parameters& p, bool sub) {
  p.numbers[p.count++] = {0, false, false, sub};
  if (sub) p.subs = true;
  else ++p.fields;
}

}  // namespace

void parameters_take(sequence_parameters& p, uint8_t byte, uint32_t limit, int cap) {
  cap = std::min(cap, max_sequence_numbers);
  if (p.count == 0) start_number(p, false);
  if (byte == ';' || byte == ':') {
    if (p.count < cap) start_number(p, byte == ':');
    return;
  }
  sequence_number& n = p.numbers[p.count - 1];
  if (byte >= '0' && byte <= '9') {
    const uint64_t value = uint64_t{n.value} * 10 + static_cast<uint64_t>(byte - '0');
    n.value = static_cast<uint32_t>(std::min<uint64_t>(value, limit));
    n.digits = true;
  } else {
    n.odd = true;
    p.odd = true;
  }
}

const sequence_number* parameter_number(const sequence_parameters& p, int field, int sub) {
  int at = 0;
  for (int f = -1; at < p.count; ++at) {
    if (!p.numbers[at].sub && ++f == field) break;
  }
  if (at == p.count) return nullptr;
  for (int s = 1; s <= sub; ++s)
    if (at + s >= p.count || !p.numbers[at + s].sub) return nullptr;
  return &p.numbers[at + sub];
}

int parameter_numbers(const sequence_parameters& p, int field) {
  int n = 0;
  while (parameter_number(p, field, n) != nullptr) ++n;
  return n;
}

bool parameter_value(const sequence_parameters& p, int field, int sub, uint32_t fallback,
                     uint32_t* value) {
  *value = fallback;
  const sequence_number* n = parameter_number(p, field, sub);
  if (n == nullptr) return true;
  if (n->odd) return false;
  if (n->digits) *value = n->value;
  return true;
}

bool parameters_plain(const sequence_parameters& p) { return !p.odd && !p.subs; }

// ---- Tokenizer ---------------------------------------------------------

namespace {

// What a transition does with its byte.
enum class act : uint8_t {
  text,            // a plain byte
  control,         // a C0 control or DEL outside a sequence
  begin,           // ESC: a sequence starts
  escape_collect,  // an intermediate byte right after ESC
  collect,         // an intermediate byte
  escape_final,    // the final byte of an ESC sequence
  csi_begin,       // the [ of ESC [
  ss3_begin,       // the O of ESC O
  string_begin,    // the ], P, _, ^ or X that starts a string
  marker,          // a private marker
  parameter,       // a parameter byte
  late_parameter,  // a parameter byte after intermediate bytes
  csi_final,       // the final byte of a control sequence
  ss3_final,       // the final byte of an SS3 sequence
  ignore_final,    // the final byte of a malformed control sequence
  take,            // a byte of a malformed control sequence
  inner_control,   // a C0 control inside a sequence, which takes effect there
  cancel,          // CAN or SUB inside a sequence: it ends, cancelled
  drop,            // DEL inside a sequence: ignored
  reject,          // a byte that cannot continue the sequence: it ends before it
  content,         // a byte of a string
  string_bel,      // BEL: the string ends
  string_cancel,   // CAN or SUB: the string ends, cancelled
  string_escape,   // ESC inside a string
  string_st,       // the backslash of ST: the string ends
  string_broken,   // ESC and any other byte inside a string: a new sequence
};

// In a transition: the state stays as it is.
constexpr auto stay = static_cast<escape_state>(0xFF);

// One transition: bytes first..last run the action and go to next.
struct transition {
  uint8_t first, last;
  act run;
  escape_state next;
};

constexpr transition ground_table[] = {
    {0x00, 0x1A, act::control, stay},
    {0x1B, 0x1B, act::begin, escape_state::escape},
    {0x1C, 0x1F, act::control, stay},
    {0x20, 0x7E, act::text, stay},
    {0x7F, 0x7F, act::control, stay},
    {0x80, 0xFF, act::text, stay},
};

constexpr transition escape_table[] = {
    {0x20, 0x2F, act::escape_collect, escape_state::escape_intermediate},
    {0x5B, 0x5B, act::csi_begin, escape_state::csi_entry},
    {0x4F, 0x4F, act::ss3_begin, escape_state::ss3},
    {0x5D, 0x5D, act::string_begin, escape_state::string},  // OSC
    {0x50, 0x50, act::string_begin, escape_state::string},  // DCS
    {0x5F, 0x5F, act::string_begin, escape_state::string},  // APC
    {0x5E, 0x5E, act::string_begin, escape_state::string},  // PM
    {0x58, 0x58, act::string_begin, escape_state::string},  // SOS
    {0x30, 0x7E, act::escape_final, escape_state::ground},
};

constexpr transition escape_intermediate_table[] = {
    {0x20, 0x2F, act::collect, stay},
    {0x30, 0x7E, act::escape_final, escape_state::ground},
};

constexpr transition csi_entry_table[] = {
    {0x20, 0x2F, act::collect, escape_state::csi_intermediate},
    {0x30, 0x3B, act::parameter, escape_state::csi_param},
    {0x3C, 0x3F, act::marker, escape_state::csi_param},
    {0x40, 0x7E, act::csi_final, escape_state::ground},
};

constexpr transition csi_param_table[] = {
    {0x20, 0x2F, act::collect, escape_state::csi_intermediate},
    {0x30, 0x3F, act::parameter, stay},
    {0x40, 0x7E, act::csi_final, escape_state::ground},
};

constexpr transition csi_intermediate_table[] = {
    {0x20, 0x2F, act::collect, stay},
    {0x30, 0x3F, act::late_parameter, escape_state::csi_ignore},
    {0x40, 0x7E, act::csi_final, escape_state::ground},
};

constexpr transition csi_ignore_table[] = {
    {0x20, 0x3F, act::take, stay},
    {0x40, 0x7E, act::ignore_final, escape_state::ground},
};

constexpr transition ss3_table[] = {
    {0x20, 0x2F, act::reject, escape_state::ground},
    {0x30, 0x3F, act::parameter, stay},
    {0x40, 0x7E, act::ss3_final, escape_state::ground},
};

// A string ends at BEL, at ST (ESC and a backslash), or is cancelled by CAN
// or SUB; every other byte is its content.
constexpr transition string_table[] = {
    {0x07, 0x07, act::string_bel, escape_state::ground},
    {0x18, 0x18, act::string_cancel, escape_state::ground},
    {0x1A, 0x1A, act::string_cancel, escape_state::ground},
    {0x1B, 0x1B, act::string_escape, escape_state::string_escape},
    {0x00, 0xFF, act::content, stay},
};

constexpr transition string_escape_table[] = {
    {0x5C, 0x5C, act::string_st, escape_state::ground},
    {0x00, 0xFF, act::string_broken, escape_state::escape},
};

// Inside a sequence of printed output: C0 controls take effect, CAN and
// SUB cancel it, ESC starts anew, DEL is ignored, and a byte of 80h or more
// ends it and is read again as text.
constexpr transition output_controls[] = {
    {0x18, 0x18, act::cancel, escape_state::ground},
    {0x1A, 0x1A, act::cancel, escape_state::ground},
    {0x1B, 0x1B, act::reject, escape_state::ground},
    {0x00, 0x1F, act::inner_control, stay},
    {0x7F, 0x7F, act::drop, stay},
    {0x80, 0xFF, act::reject, escape_state::ground},
};

// Inside a sequence of input: every one of these bytes ends it before it.
constexpr transition input_controls[] = {
    {0x00, 0x1F, act::reject, escape_state::ground},
    {0x7F, 0xFF, act::reject, escape_state::ground},
};

// The transitions of a state, in the order of escape_state.
struct state_table {
  const transition* begin;
  const transition* end;
};

template <std::size_t N>
constexpr state_table table_of(const transition (&t)[N]) {
  return {t, t + N};
}

constexpr state_table state_tables[] = {
    table_of(ground_table),           table_of(escape_table),
    table_of(escape_intermediate_table), table_of(csi_entry_table),
    table_of(csi_param_table),        table_of(csi_intermediate_table),
    table_of(csi_ignore_table),       table_of(ss3_table),
    table_of(string_table),           table_of(string_escape_table),
};

// The transition of byte in table, or nullptr.
const transition* find(const state_table& table, uint8_t byte) {
  for (const transition* t = table.begin; t != table.end; ++t)
    if (byte >= t->first && byte <= t->last) return t;
  return nullptr;
}

// The string kind of a string introducer.
uint8_t string_kind_of(uint8_t introducer) {
  switch (introducer) {
    case ']': return string_osc;
    case 'P': return string_dcs;
    case '_': return string_apc;
    case '^': return string_pm;
    default: return string_sos;
  }
}

// Clears what a sequence holds; its ESC has been read.
void begin_sequence(escape_tokenizer& t) {
  t.length = 1;
  t.final = 0;
  t.marker = 0;
  t.intermediate_count = 0;
  t.intermediates[0] = t.intermediates[1] = 0;
  parameters_clear(t.parameters);
  t.string_bytes = 0;
  t.string_st = false;
}

// A token of the bytes read into the sequence or string.
token_kind complete(escape_tokenizer& t, token_kind kind) {
  t.token_length = t.length;
  return kind;
}

// The final byte of a sequence: the token, or broken past the bound.
token_kind final_byte(escape_tokenizer& t, uint8_t byte, token_kind kind) {
  ++t.length;
  t.final = byte;
  const long bound = t.options.max_sequence;
  return complete(t, bound > 0 && t.length > bound ? token_kind::broken : kind);
}

// In input, an ESC followed by a byte that starts no sequence is an ESC
// alone; the byte is read again.
token_kind lone_escape(escape_tokenizer& t) {
  t.taken = false;
  t.state = escape_state::ground;
  t.byte = 0x1B;
  t.token_length = 1;
  return token_kind::control;
}

// The sequence ends before the byte, which is read again in plain bytes
// (in input, an ESC with nothing after it yet is an ESC alone).
token_kind reject(escape_tokenizer& t) {
  if (t.options.stream == escape_stream::input && t.length == 1) return lone_escape(t);
  t.taken = false;
  t.state = escape_state::ground;
  return complete(t, token_kind::broken);
}

// An introducer that is not asked for: ESC and it are an ESC sequence (in
// input, a lone ESC).
token_kind not_introducer(escape_tokenizer& t, uint8_t byte) {
  t.state = escape_state::ground;
  if (t.options.stream == escape_stream::input) return lone_escape(t);
  return final_byte(t, byte, token_kind::escape);
}

// A plain byte or control outside a sequence.
token_kind single(escape_tokenizer& t, uint8_t byte, token_kind kind) {
  t.byte = byte;
  t.token_length = 1;
  return kind;
}

// Runs the action of a transition on byte.
token_kind run(escape_tokenizer& t, act action, uint8_t byte) {
  const bool input = t.options.stream == escape_stream::input;
  switch (action) {
    case act::text: return single(t, byte, token_kind::text);
    case act::control: return single(t, byte, token_kind::control);
    case act::inner_control: return single(t, byte, token_kind::control);
    case act::begin: begin_sequence(t); return token_kind::none;
    case act::escape_collect:
      if (input) return lone_escape(t);
      [[fallthrough]];
    case act::collect:
      if (t.intermediate_count < 2) t.intermediates[t.intermediate_count] = byte;
      ++t.intermediate_count;
      ++t.length;
      return token_kind::none;
    case act::escape_final:
      if (input) return lone_escape(t);
      return final_byte(t, byte, token_kind::escape);
    case act::ss3_begin:
      if (!t.options.ss3) return not_introducer(t, byte);
      ++t.length;
      return token_kind::none;
    case act::string_begin:
      if (!(t.options.strings & string_kind_of(byte))) return not_introducer(t, byte);
      t.string_kind = string_kind_of(byte);
      ++t.length;
      return token_kind::none;
    case act::marker: t.marker = byte; ++t.length; return token_kind::none;
    case act::parameter:
      parameters_take(t.parameters, byte, t.options.parameter_limit, t.options.max_parameters);
      ++t.length;
      return token_kind::none;
    case act::late_parameter:
      if (input) return reject(t);
      ++t.length;
      return token_kind::none;
    case act::csi_begin:
    case act::take:
    case act::drop:
    case act::string_escape: ++t.length; return token_kind::none;
    case act::csi_final: return final_byte(t, byte, token_kind::csi);
    case act::ss3_final: return final_byte(t, byte, token_kind::ss3);
    case act::ignore_final:
    case act::cancel:
    case act::string_cancel: ++t.length; return complete(t, token_kind::broken);
    case act::reject: return reject(t);
    case act::content: {
      const long bound = t.options.max_string;
      if (bound > 0 && t.string_bytes >= bound) return reject(t);
      if (t.string_bytes < string_content_bytes) t.content[t.string_bytes] = static_cast<char>(byte);
      ++t.string_bytes;
      ++t.length;
      return token_kind::none;
    }
    case act::string_bel: ++t.length; t.string_st = false; return complete(t, token_kind::string);
    case act::string_st: ++t.length; t.string_st = true; return complete(t, token_kind::string);
    case act::string_broken:
      // The string ends before its ESC, which begins the next sequence.
      t.taken = false;
      t.token_length = t.length - 1;
      begin_sequence(t);
      return token_kind::broken;
  }
  return token_kind::none;
}

}  // namespace

void escape_start(escape_tokenizer& t, const escape_options& options) {
  t.options = options;
  t.state = escape_state::ground;
  t.taken = true;
  t.token_length = 0;
  t.byte = 0;
  t.string_kind = 0;
  begin_sequence(t);
  t.length = 0;  // no sequence is being read
}

token_kind escape_read(escape_tokenizer& t, uint8_t byte) {
  t.taken = true;
  const transition* step = find(state_tables[static_cast<int>(t.state)], byte);
  if (step == nullptr) {
    const bool input = t.options.stream == escape_stream::input;
    step = input ? find(table_of(input_controls), byte) : find(table_of(output_controls), byte);
  }
  if (step->next != stay) t.state = step->next;
  return run(t, step->run, byte);
}

token_kind escape_reading(const escape_tokenizer& t) {
  switch (t.state) {
    case escape_state::ground: return token_kind::none;
    case escape_state::escape:
    case escape_state::escape_intermediate: return token_kind::escape;
    case escape_state::ss3: return token_kind::ss3;
    case escape_state::string:
    case escape_state::string_escape: return token_kind::string;
    default: return token_kind::csi;
  }
}

bool escape_over_long(const escape_tokenizer& t) {
  const token_kind open = escape_reading(t);
  if (open == token_kind::none || open == token_kind::string) return false;
  return t.options.max_sequence > 0 && t.length >= t.options.max_sequence;
}

std::string_view string_content(const escape_tokenizer& t) {
  const long kept = std::min<long>(t.string_bytes, string_content_bytes);
  return {t.content, static_cast<std::size_t>(kept)};
}

}  // namespace tov::machine
