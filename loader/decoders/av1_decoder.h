// An AV1 decoder for libheif, given to one libheif context: dav1d, as
// libheif's own decoder drives it, but on as many threads as processors
// are free for it (at most a few) and without frames held in flight, so
// that its memory stays within the loader's bound (left to itself it starts
// a thread and a set of buffers for every processor of the machine). The
// pictures it hands libheif are the ones libheif's own decoder hands it.
// dav1d is opened when the first AVIF file is decoded.
#pragma once

struct heif_context;

namespace tov::loader {

// Whether the loader may give libheif this decoder (the tests turn it off to
// compare with libheif's own).
extern bool av1_threads_allowed;

// Gives context the AV1 decoder, each of its decodings on threads threads
// (at least 1). Returns false, with nothing given, when not allowed or when
// dav1d cannot be opened: libheif's own decoder decodes then.
bool give_av1_decoder(heif_context* context, int threads);

}  // namespace tov::loader
