// Text from outside as tovload prints it in its messages (a file name, a
// library's message about a file): control bytes written as \xNN, as the
// host's one rule has it (machine/system/printable_text.h).
#pragma once

#include "machine/system/printable_text.h"

namespace tov::loader {

using machine::printable_text;

}  // namespace tov::loader
