// The method that shows no picture, and the choice of the method in use.
#include "machine/present/picture_layer.h"

#include "machine/present/picture_pixels.h"

namespace tov::machine {

namespace {

// No picture: nothing to place.
bool none_begin(std::string*, const frame_view&) { return false; }

// No picture: every blank cell is black.
blank_look none_blank(int, int, picture_cell*) { return blank_look::plain; }

// No picture: nothing to finish.
void none_end(std::string*) {}

const picture_method* current = &no_picture;

// What a method given up for another still holds on the terminal (a kitty
// image), taken off at the next frame.
std::string given_up;

}  // namespace

const picture_method no_picture = {"none", none_begin, none_blank, none_end};

const picture_method& picture_layer() { return *current; }

void use_picture_layer(const picture_method& method) {
  given_up.clear();
  current = &method;
  forget_picture();
  if (method.reset) method.reset();
}

void change_picture_layer(const picture_method& method) {
  if (&method == current) return;
  if (current->take_off) current->take_off(&given_up);
  const std::string held = std::move(given_up);
  use_picture_layer(method);
  given_up = held;
}

const std::string& given_up_picture() { return given_up; }

void take_off_given_up(std::string* out) {
  *out += given_up;
  given_up.clear();
}

}  // namespace tov::machine
