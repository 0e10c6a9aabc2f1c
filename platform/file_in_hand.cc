// The file in hand, as the machine names it.
#include "platform/file_in_hand.h"

#include "machine/file_in_hand.h"

namespace tov {

void show_file_in_hand(const char* name, int16_t place, int16_t count) {
  if (name == nullptr) machine::clear_file_in_hand();
  else machine::set_file_in_hand(name, place, count);
}

}  // namespace tov
