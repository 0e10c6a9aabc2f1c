// The viewer launch: starts the viewer registered for a file with its
// options and the file's name, and waits until it has ended.
#include "handling/viewer_launch.h"

#include <cstdio>

#include "platform/program_start.h"

namespace tov {

// Runs D with the argument layout its options call for. O2 is passed only
// together with O1. The viewer's exit code is not looked at; a viewer that
// cannot be started is reported with the layout that was tried.
void run_viewer(const char* D, const char* O1, const char* O2, const char* name) {
  if (O1[0] == '\0') {
    const char* const argv[] = {D, name, nullptr};
    if (spawn_program(D, argv) == -1) std::printf("load error [D,FL]\n");
  } else if (O2[0] == '\0') {
    const char* const argv[] = {D, O1, name, nullptr};
    if (spawn_program(D, argv) == -1) std::printf("load error [D,O1,FL]\n");
  } else {
    const char* const argv[] = {D, O1, O2, name, nullptr};
    if (spawn_program(D, argv) == -1) std::printf("load error [D,O1,O2,FL]\n");
  }
}

}  // namespace tov
