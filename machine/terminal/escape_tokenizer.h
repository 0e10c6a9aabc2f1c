// The escape-sequence tokenizer: one state machine for every byte stream of
// the terminal, what the system prints and what the terminal sends back. It
// splits bytes into tokens: plain bytes, C0 controls, ESC sequences, control
// sequences (CSI) with their parameters and sub-parameters, SS3 keys and
// the strings (OSC, DCS, APC, PM, SOS). It is fed one byte at a time and
// keeps its state between bytes, so a sequence may arrive in pieces; a
// consumer that holds its bytes in a buffer asks it whether what the buffer
// ends with is still open. The parameter parser is here too, written once:
// defaults, the clamp of large numbers, the cap on how many are kept.
#pragma once

#include <cstdint>
#include <string_view>

namespace tov::machine {

// What the bytes read so far completed.
enum class token_kind : uint8_t {
  none,     // nothing yet: the byte went into a sequence or string still open
  text,     // a plain byte outside any sequence: 20h-7Eh, 80h-FFh
  control,  // a C0 control or DEL; in input, also a lone ESC
  escape,   // ESC, intermediate bytes (20h-2Fh) and a final byte (output only)
  csi,      // ESC [, a private marker, parameters, intermediates, a final byte
  ss3,      // ESC O, parameters and a final byte (input only)
  string,   // an OSC, DCS, APC, PM or SOS string ended by ST or BEL
  broken,   // a sequence or string that ended unfinished or malformed: cancelled,
            // cut by a byte that cannot continue it, or longer than its bound
};

// Which kind of bytes the tokenizer reads; they differ in what ends a
// sequence early, never in what a complete one is.
enum class escape_stream : uint8_t {
  // What is printed, read as a terminal reads it: ESC and any other byte
  // is an ESC sequence (ESC M, ESC ( B); a C0 control inside a sequence
  // takes effect there and the sequence goes on, CAN and SUB cancel it,
  // DEL inside it is ignored, and one malformed by a parameter byte after
  // its intermediate bytes is swallowed up to its final byte.
  output,
  // What a terminal sends (keys, answers): only the introducers asked for
  // start a sequence, and ESC before any other byte is a lone ESC; every
  // byte that cannot continue a sequence (a control, DEL, ESC, a byte of
  // 80h or more, a parameter byte after intermediate bytes) ends it before
  // that byte, which is then read again.
  input,
};

// The strings, as bits of escape_options::strings: a string kind not asked
// for is no string (its introducer is a plain ESC sequence, or in input a
// lone ESC and a byte).
enum string_kinds : uint8_t {
  string_osc = 1,  // ESC ]  operating system command (a window title)
  string_dcs = 2,  // ESC P  device control string (a sixel image, XTVERSION's answer)
  string_apc = 4,  // ESC _  application program command (kitty graphics)
  string_pm = 8,   // ESC ^  privacy message
  string_sos = 16, // ESC X  start of string
  every_string = 31,
};

// The numbers kept of one sequence's parameters; a sequence within any
// bound in use has fewer.
inline constexpr int max_sequence_numbers = 256;

// The bytes of a string's content kept for its consumer (an answer's text);
// a longer string is counted on without them.
inline constexpr int string_content_bytes = 256;

// How one tokenizer reads.
struct escape_options {
  escape_stream stream;      // output or input
  bool ss3;                  // ESC O starts an SS3 sequence (input keys)
  uint8_t strings;           // the string kinds read (string_kinds bits)
  long max_sequence;         // bytes of a sequence, ESC and final byte included; 0: no bound
  long max_string;           // content bytes of a string, the byte after them ends it; 0: no bound
  uint32_t parameter_limit;  // larger numbers are clamped to this
  int max_parameters;        // numbers kept (at most max_sequence_numbers); see parameters_take
};

// One parameter or sub-parameter.
struct sequence_number {
  uint32_t value;  // its digits, clamped to the parameter limit
  bool digits;     // a digit was read: false for an empty one (its default)
  bool odd;        // a parameter byte other than a digit (3Ch-3Fh) is among them
  bool sub;        // it follows ':': a sub-parameter of the parameter before
};

// The parameters of a sequence as read: parameters apart by ';', each with
// its sub-parameters apart by ':'.
struct sequence_parameters {
  int count;   // numbers started; 0 when the sequence has no parameter bytes
  int fields;  // of them parameters proper (no sub-parameters)
  bool odd;    // a number is odd
  bool subs;   // there are sub-parameters
  sequence_number numbers[max_sequence_numbers];
};

// Empties a parameter list.
void parameters_clear(sequence_parameters& p);

// Reads one parameter byte (30h-3Fh): a digit of the last number, ';' that
// starts the next parameter, ':' that starts a sub-parameter, or another
// byte that makes the last number odd. At most cap numbers are kept: past
// them a separator starts none, and the digits after it run on in the last.
void parameters_take(sequence_parameters& p, uint8_t byte, uint32_t limit, int cap);

// Number sub of parameter field (sub 0 is the parameter itself); nullptr
// when there is none.
const sequence_number* parameter_number(const sequence_parameters& p, int field, int sub);

// The numbers of parameter field, itself and its sub-parameters; 0 when it
// is missing.
int parameter_numbers(const sequence_parameters& p, int field);

// Number sub of parameter field into value: fallback when it is missing or
// empty. False when it is odd (value then holds fallback).
bool parameter_value(const sequence_parameters& p, int field, int sub, uint32_t fallback,
                     uint32_t* value);

// True when the parameters hold digits and ';' only.
bool parameters_plain(const sequence_parameters& p);

// The tokenizer's states (its own; a consumer asks escape_reading).
enum class escape_state : uint8_t {
  ground,               // plain bytes
  escape,               // after ESC
  escape_intermediate,  // ESC and intermediate bytes
  csi_entry,            // after ESC [
  csi_param,            // parameters of a control sequence
  csi_intermediate,     // intermediate bytes of a control sequence
  csi_ignore,           // a malformed control sequence, up to its final byte
  ss3,                  // after ESC O: parameters, then the final byte
  string,               // inside a string
  string_escape,        // an ESC inside a string: ST when a backslash follows
};

// One tokenizer: its options, its state and the token last completed.
// After escape_read returns a kind other than none, the fields of that
// token hold until the next byte read.
struct escape_tokenizer {
  escape_options options;
  escape_state state;
  bool taken;                     // the last byte read is used; false: it ended
                                  // what came before and is to be read again
  long length;                    // bytes of the sequence or string being read
  long token_length;              // bytes of the token last completed (a byte
                                  // not taken is no part of it)
  uint8_t byte;                   // text, control: the byte
  uint8_t final;                  // escape, csi, ss3: the final byte
  uint8_t marker;                 // csi: the private marker (3Ch-3Fh), 0 when none
  int intermediate_count;         // escape, csi: intermediate bytes read
  uint8_t intermediates[2];       // the first two of them
  sequence_parameters parameters; // csi, ss3
  uint8_t string_kind;            // string: one string_kinds bit
  bool string_st;                 // string: ended by ST (false: by BEL)
  long string_bytes;              // string: content bytes
  char content[string_content_bytes];  // string: the first content bytes
};

// Puts a tokenizer in its start state, reading with options.
void escape_start(escape_tokenizer& t, const escape_options& options);

// Reads one byte; returns the kind of token it completed, none while a
// sequence or string is open. When t.taken is false afterwards the byte
// ended what came before without being part of it: read it again.
token_kind escape_read(escape_tokenizer& t, uint8_t byte);

// What is being read: none in plain bytes, else the kind of sequence or
// string that is open (escape right after ESC).
token_kind escape_reading(const escape_tokenizer& t);

// True when the sequence being read has no room left for its final byte
// within options.max_sequence: it ends broken whatever follows.
bool escape_over_long(const escape_tokenizer& t);

// The content of the string token last completed, or of the string being
// read so far: its first string_content_bytes bytes.
std::string_view string_content(const escape_tokenizer& t);

}  // namespace tov::machine
