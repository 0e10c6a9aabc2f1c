// Text memory as the CPU sees it.
#include "machine/devices.h"

namespace tov::machine {

uint16_t text_peek_word(uint16_t, uint16_t) { return 0; }
void text_poke_word(uint16_t, uint16_t, uint16_t) {}
uint8_t text_peek_byte(uint16_t, uint16_t) { return 0; }
void text_poke_byte(uint16_t, uint16_t, uint8_t) {}

}  // namespace tov::machine

#include "machine/text_memory.h"

namespace tov::machine {

std::string row_text(int) { return std::string(80, ' '); }

}  // namespace tov::machine
