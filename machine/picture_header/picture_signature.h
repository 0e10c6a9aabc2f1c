// The format of a picture file, told from its first bytes: the one place
// the signatures are written, for the loader's decoders and the header
// reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tov::machine {

enum class picture_format { none, jpeg, png, gif, bmp, webp, heif, avif, tiff };

// Bytes of the file's start that tell every format (an ISO media file's
// brands stand up to here in the files seen).
inline constexpr size_t signature_bytes = 64;

// The format whose signature the first size bytes of a file hold (fewer
// than signature_bytes when the file is shorter), or none.
picture_format format_of(const uint8_t* head, size_t size);

}  // namespace tov::machine
