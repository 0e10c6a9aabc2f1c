// An HEVC decoder for libheif, given to one libheif context: libde265, as
// libheif's own decoder drives it, but with worker threads where
// processors are free for them (libheif's own starts one), so that a
// picture coded in rows that decode side by side (wavefronts, as HEVC
// encoders write them) is decoded on several processors. The pictures it
// hands libheif are the ones libheif's own decoder hands it. libde265 is
// opened when the first HEIF file is decoded.
#pragma once

struct heif_context;

namespace tov::loader {

// Whether the loader may give libheif this decoder (the tests turn it off to
// compare with libheif's own).
extern bool hevc_threads_allowed;

// Gives context the HEVC decoder, each of its decodings on threads
// threads (at least 1). Returns false, with nothing given, when not
// allowed or when libde265 cannot be opened: libheif's own decoder decodes
// then.
bool give_hevc_decoder(heif_context* context, int threads);

}  // namespace tov::loader
