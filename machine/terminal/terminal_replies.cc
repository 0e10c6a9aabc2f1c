// The start-up queries and the parsing of their answers. Answers have forms
// no key sends: CSI ? ... u, CSI ? ... c, CSI 4 ; h ; w t and CSI 6 ; h ; w t,
// and an APC string starting with G.
#include "machine/terminal/terminal_replies.h"

#include <cstddef>

namespace tov::machine {

namespace {

constexpr std::string_view graphics_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view keyboard_query = "\x1b[?u";
constexpr std::string_view cell_query = "\x1b[16t";
constexpr std::string_view area_query = "\x1b[14t";
constexpr std::string_view attributes_query = "\x1b[c";

// The longest answer looked for; an APC string longer than this without its
// end is no answer of ours.
constexpr std::size_t answer_limit = 256;

// Up to three numeric parameters of a control sequence's body ("6;16;8");
// the count of parameters read, -1 when the body holds other bytes.
int numbers(std::string_view body, int (&values)[3]) {
  int count = 0;
  int value = 0;
  bool digits = false;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > 100000) value = 100000;
      digits = true;
    } else if (c == ';') {
      if (count < 3) values[count] = digits ? value : 0;
      ++count;
      value = 0;
      digits = false;
    } else {
      return -1;
    }
  }
  if (count < 3) values[count] = digits ? value : 0;
  return count + 1;
}

// The device attributes reply's parameters ("62;4;22" or kitty's "62;").
void take_attributes(std::string_view body, terminal_replies* replies) {
  replies->answered = true;
  std::size_t at = 0;
  bool first = true;
  while (at <= body.size()) {
    std::size_t end = body.find(';', at);
    if (end == std::string_view::npos) end = body.size();
    int value = 0;
    for (char c : body.substr(at, end - at))
      if (c >= '0' && c <= '9' && value < 100000) value = value * 10 + (c - '0');
    if (first) replies->terminal_class = value;
    else if (value == 4 && end > at) replies->sixel = true;
    first = false;
    at = end + 1;
  }
}

// A window report: CSI 4 ; height ; width t (the text area in pixels) or
// CSI 6 ; height ; width t (a cell); others are taken without meaning.
void take_window_report(std::string_view body, terminal_replies* replies) {
  int v[3] = {0, 0, 0};
  if (numbers(body, v) != 3 || v[1] <= 0 || v[2] <= 0) return;
  if (v[0] == 6) {
    replies->cell_height = v[1];
    replies->cell_width = v[2];
  } else if (v[0] == 4) {
    replies->area_height = v[1];
    replies->area_width = v[2];
  }
}

// The result of looking at an escape sequence at the start of text.
enum class seen { reply, attributes, other, cut };

// Looks at the sequence that starts at text[0] (ESC): one of our answers
// (taken into replies), the device attributes reply, something else (a
// typed key), or cut off at the end. length: its bytes.
seen look(std::string_view text, terminal_replies* replies, std::size_t* length) {
  if (text.size() < 2) return seen::cut;
  if (text[1] == '[') {
    std::size_t end = 2;
    while (end < text.size() && end < answer_limit &&
           static_cast<unsigned char>(text[end]) >= 0x30 &&
           static_cast<unsigned char>(text[end]) <= 0x3F)
      ++end;
    if (end == text.size()) return seen::cut;
    const char final = text[end];
    const std::string_view body = text.substr(2, end - 2);
    *length = end + 1;
    const bool marked = !body.empty() && body[0] == '?';
    if (marked && final == 'c') {
      take_attributes(body.substr(1), replies);
      return seen::attributes;
    }
    int flags[3] = {0, 0, 0};
    if (marked && final == 'u' && numbers(body.substr(1), flags) >= 0) {
      replies->keyboard_protocol = true;
      return seen::reply;
    }
    if (!marked && final == 't' && !body.empty()) {
      take_window_report(body, replies);
      return seen::reply;
    }
    return seen::other;
  }
  if (text[1] == '_') {
    if (text.size() < 3) return seen::cut;
    if (text[2] != 'G') return seen::other;
    // Ended by ST; any other ESC first (a key typed after Alt+_ and G) says
    // it is no answer.
    const std::size_t end = text.find('\x1b', 3);
    if (end == std::string_view::npos) return text.size() < answer_limit ? seen::cut : seen::other;
    if (end + 1 == text.size()) return seen::cut;
    if (text[end + 1] != '\\') return seen::other;
    const std::string_view body = text.substr(3, end - 3);
    const std::size_t semicolon = body.find(';');
    if (semicolon != std::string_view::npos && body.substr(semicolon + 1, 2) == "OK")
      replies->kitty_graphics = true;
    *length = end + 2;
    return seen::reply;
  }
  return seen::other;
}

}  // namespace

std::string terminal_queries(bool with_graphics_query, bool with_size_request) {
  std::string out;
  if (with_graphics_query) out += graphics_query;
  out += keyboard_query;
  out += cell_query;
  out += area_query;
  if (with_size_request) out += size_request;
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
