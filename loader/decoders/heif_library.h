// libheif as the HEIF decoder and its HEVC decoder use it: the functions
// they call, found in the library when the first HEIF or AVIF file is
// decoded (opened_library.h).
#pragma once

#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include "loader/decoders/opened_library.h"

namespace tov::loader {

// The functions of libheif the loader calls.
#define TOV_HEIF_FUNCTIONS(X)                                                                        \
  X(heif_context_alloc) X(heif_context_free) X(heif_context_set_max_decoding_threads)                \
  X(heif_context_read_from_memory_without_copy) X(heif_context_get_primary_image_handle)             \
  X(heif_image_handle_get_width) X(heif_image_handle_get_height)                                     \
  X(heif_image_handle_get_list_of_thumbnail_IDs) X(heif_image_handle_get_thumbnail)                  \
  X(heif_image_handle_has_alpha_channel) X(heif_image_handle_release) X(heif_decoding_options_alloc) \
  X(heif_decoding_options_free) X(heif_decode_image) X(heif_image_get_plane_readonly)                \
  X(heif_image_get_width) X(heif_image_get_height) X(heif_image_release)                             \
  X(heif_register_decoder)                                                                           \
  X(heif_image_create) X(heif_image_add_plane) X(heif_image_get_plane)

TOV_OPENED_LIBRARY(heif_functions, "libheif", TOV_LIBHEIF_SONAME, TOV_HEIF_FUNCTIONS);

// libheif, once a file has needed it.
extern const heif_functions* libheif;

}  // namespace tov::loader
