// The standard-input stream of the C library, as the DOS runtime's stream
// reset sees it.
#pragma once

namespace tov::machine {

// Empties the standard-input stream's buffer: the bytes it read ahead are
// dropped, and the next read through the stream reads the descriptor.
void empty_stdin_buffer();

}  // namespace tov::machine
