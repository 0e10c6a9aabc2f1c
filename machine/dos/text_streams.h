// DOS text on the streams of DOS paths, as the data files are read and
// written: CR LF read as LF and LF written as CR LF, the data ended by
// Ctrl-Z, and the file's encoding told by its bytes. A file that is valid
// UTF-8 and holds bytes beyond ASCII is UTF-8 (as editors tell the two
// apart; a leading U+FEFF is dropped and written back); every other file is
// CP932, as designed. The logic sees CP932 either way: a UTF-8 file's
// characters are read as their CP932 bytes, and a file rewritten is written
// in the encoding it was read in. A character CP932 cannot hold (or would
// give back as another) stops the reading with a read error, its line noted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/dos/stream_records.h"

namespace tov::machine {

// Text stream state for a file opened for reading or writing, before the
// first byte.
void start_dos_text(stream_record* r);

// Reads DOS text into buffer: the bytes delivered, 0 at the end of the data,
// -1 with errno on a read error (EILSEQ for a character CP932 cannot hold;
// refused_line then names its line). Bytes read before an error are
// delivered first.
long read_dos_text(stream_record* r, char* buffer, std::size_t size);

// Writes C text as DOS text in the stream's encoding: size, or 0 when the
// bytes could not be written (a CP932 character with no UTF-8 form included).
long write_dos_text(stream_record* r, const char* buffer, std::size_t size);

// True when no character is left half written (a lead byte without its
// second byte).
bool dos_text_complete(const stream_record* r);

// Gives a stream opened to rewrite a file the encoding that the file of
// that identity was last read in: CP932 unless it was read as UTF-8.
void recall_text_encoding(uint64_t device, uint64_t inode, stream_record* r);

// Notes a stream's encoding for the file of that identity (a rewritten file
// has a new one), or forgets the identity.
void note_text_encoding(uint64_t device, uint64_t inode, text_encoding encoding, bool byte_order_mark);
void forget_text_encoding(uint64_t device, uint64_t inode);

}  // namespace tov::machine
