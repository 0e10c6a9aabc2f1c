// The calls DOS answers on this host, as the CPU view routes them: the
// INT 21h functions of files, directories and standard input, and the
// console driver's INT DCh service.
#pragma once

#include "machine/pc98/registers.h"

namespace tov::machine {

// INT 21h AH=08h, character input without echo, and AH=42h, the seek of a
// handle (standard input) (dos_input.cc).
int dos_input_service(const regs* in, regs* out);

// INT 21h AH=1Ah, 39h, 41h, 43h, 4Eh, 4Fh: the find buffer, directories,
// deletion, attributes and the directory search (dos_services.cc).
int dos_file_service(const regs* in, regs* out, const seg_regs* seg, const void* ds_dx);

// INT DCh, CL=10h AH=03h: places the cursor at DL column, DH line
// (console_driver.cc).
int console_service(const regs* in, regs* out);

}  // namespace tov::machine
