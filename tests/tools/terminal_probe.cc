// A small program for the terminal test: starts the machine as the system
// does, prints coloured and two-byte text with the console's sequences,
// reports the keys typed, starts the program named by its argument on "c",
// and ends with "q" (exit code 0), "e" (exit(3)) or "a" (abort).
#include <cstdio>
#include <cstdlib>

#include "machine/dos/program_start.h"
#include "machine/machine_start.h"
#include "platform/keyboard.h"

int main(int argc, char** argv) {
  if (tov::machine::start_machine() != 0) return 1;
  std::printf("\x1b[>5h\x1b[>1h");
  std::printf("\x1b[1;1H\x1b[47m[ PROBE ]\x1b[46m  title bar  \x1b[37m\n");
  std::printf("\x1b[42mGREEN BAR\x1b[37m plain\n");
  std::printf("漢字|end\n");
  // A line of exactly 80 columns, then its line end: no blank line follows.
  std::printf("%s\n", "0123456789012345678901234567890123456789012345678901234567890123456789xRIGHT-END");
  std::printf("\x1b[31mred text\x1b[37m\n");
  std::printf("press a key: \x1b[>5l");
  for (;;) {
    int16_t c = tov::read_key(1);
    if (c == 'q') break;
    if (c == 'e') std::exit(3);
    if (c == 'a') std::abort();
    if (c == 'c' && argc > 1) {
      const char* child_argv[] = {argv[1], nullptr};
      int code = tov::machine::start_program(argv[1], child_argv);
      std::printf("\x1b[>5h\x1b[11;1H\x1b[2Kchild ended %d\x1b[12;1Hpress a key: \x1b[>5l", code);
      continue;
    }
    std::printf("\x1b[>5h\x1b[7;1H\x1b[2Kgot %c\x1b[8;1Hpress a key: \x1b[>5l", c >= 32 && c < 127 ? c : '?');
  }
  std::printf("\x1b[>5h\nbye\n\x1b[>5l");
  return 0;
}
