// The executable's entry: starts the machine and runs the system.
#include "driver/run.h"
#include "machine/machine_start.h"

int main(int argc, char** argv) {
  if (tov::machine::start_machine() != 0) return 1;
  return tov::tov_main(argc, argv);
}
