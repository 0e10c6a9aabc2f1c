// Which picture method the terminal gets, from the environment and the
// terminal's answers.
#include "machine/present/method_detection.h"

#include "machine/present/picture_methods.h"

#include <chafa.h>

#include <cstdio>
#include <cstring>
#include <string_view>

extern char** environ;

namespace tov::machine {

namespace {

// The value of NAME in an environment, or nullptr.
const char* lookup(const char* const* environment, std::string_view name) {
  for (const char* const* e = environment; e && *e; ++e) {
    std::string_view entry(*e);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=')
      return *e + name.size() + 1;
  }
  return nullptr;
}

// The method a TOV_PICTURES value names, or nullptr.
const picture_method* named(const char* value) {
  if (!value) return nullptr;
  const picture_method* const methods[] = {&kitty_picture, &sixel_picture, &symbol_picture,
                                           &no_picture};
  for (const picture_method* m : methods)
    if (std::strcmp(value, m->name) == 0) return m;
  return nullptr;
}

// The method TOV_PICTURES names, or nullptr; a value that names none is
// reported (an empty one is as none given).
const picture_method* forced(const char* value) {
  const picture_method* m = named(value);
  if (!m && value && *value)
    std::fprintf(stderr,
                 "tov: %s=%s is not one of kitty, sixel, symbols, none; the terminal decides\n",
                 picture_variable, value);
  return m;
}

}  // namespace

const picture_method& choose_picture_method(const char* const* environment,
                                            const terminal_replies& replies) {
  if (const picture_method* m = forced(lookup(environment, picture_variable))) return *m;
  if (tmux_by_environment(environment) || replies.tmux) return symbol_picture;
  if (replies.kitty_graphics) return kitty_picture;
  if (replies.sixel) return sixel_picture;
  // A terminal that answers as a VT220 or later (xterm, kitty, VTE, konsole
  // and their kin) draws true colour even where TERM does not say so.
  if (replies.terminal_class >= 62) return symbol_picture;
  ChafaTermInfo* info =
      chafa_term_db_detect(chafa_term_db_get_default(), const_cast<gchar**>(environment));
  // The environment's word on pictures stands only where the terminal did
  // not answer: one that answered has said which protocols it has.
  const picture_method* m = &no_picture;
  if (!replies.answered && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    m = &kitty_picture;
  else if (!replies.answered && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    m = &sixel_picture;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    m = &symbol_picture;
  chafa_term_info_unref(info);
  return *m;
}

bool tmux_by_environment(const char* const* environment) {
  const char* tmux = lookup(environment, "TMUX");
  if (tmux && *tmux) return true;
  const char* term = lookup(environment, "TERM");
  if (!term) return false;
  const std::string_view name(term);
  return name.substr(0, 4) == "tmux" || name.substr(0, 6) == "screen";
}

bool inside_tmux() { return tmux_by_environment(environ); }

bool picture_method_forced() { return named(lookup(environ, picture_variable)) != nullptr; }

void choose_picture_layer(const terminal_replies& replies) {
  // The method already in use keeps what it knows the terminal holds: a
  // choice made again on later answers must not forget a picture shown.
  const picture_method& method = choose_picture_method(environ, replies);
  change_picture_layer(method);
  // xterm draws no sixel band that starts below the top of its last row.
  sixel_set_last_row_clipped(replies.xterm);
}

}  // namespace tov::machine
