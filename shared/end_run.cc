// The normal end of the run: the farewell on a cleared text screen.
#include "shared/end_run.h"

#include <cstdio>
#include <cstdlib>

#include "platform/graphics.h"

namespace tov {

void end_run() {
  clear_screen(0);
  std::printf("\t\t ごくろうさまでした。\n");
  std::printf("\033[>5l");
  std::exit(0);
}

}  // namespace tov
