// The format of a picture file, told from its first bytes, as the decoders
// choose by it: the signatures are the header reader's
// (machine/picture_header/picture_signature.h).
#pragma once

#include "machine/picture_header/picture_signature.h"

namespace tov::loader {

using machine::format_of;
using machine::picture_format;
using machine::signature_bytes;

}  // namespace tov::loader
