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

}  // namespace

const picture_method no_picture = {"none", none_begin, none_blank, none_end};

const picture_method& picture_layer() { return *current; }

void use_picture_layer(const picture_method& method) {
  current = &method;
  forget_picture();
  if (method.reset) method.reset();
}

}  // namespace tov::machine
