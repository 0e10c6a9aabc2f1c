// Libraries opened when the first picture that needs them is decoded, not
// when the loader starts: a decoder's functions are found by name into a
// record of pointers typed from the library's own header. A library that
// cannot be opened, or lacks a function, refuses the file with one line.
//
// A record is declared once, from the list of the functions it holds:
//   #define TOV_HEIF_FUNCTIONS(X) X(heif_context_alloc) X(heif_context_free)
//   TOV_OPENED_LIBRARY(heif_functions, "libheif", "libheif.so.1", TOV_HEIF_FUNCTIONS)
// and is had with library_functions<heif_functions>("HEIF", reason).
#pragma once

#include <cstdio>

#include "loader/decoders/decode.h"
#include "machine/system/shared_library.h"

namespace tov::loader {

// Sets slot to library's function name, typed as slot is. Returns whether
// the library has it.
template <typename Function>
bool find_function(void* library, const char* name, Function*& slot) {
  slot = reinterpret_cast<Function*>(machine::shared_library_function(library, name));
  return slot != nullptr;
}

// A record's member for the function name, typed as the header declares it.
#define TOV_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
// In a record's find(library): finds the function name, or returns its name.
#define TOV_FIND_FUNCTION(name) \
  if (!::tov::loader::find_function(library, #name, this->name)) return #name;

// The record named record of the functions FUNCTIONS lists (X(function) for
// each) in the library of library_name, opened by its soname; its
// find(library) finds them all and returns nullptr, or the name of the
// first function the library lacks.
#define TOV_OPENED_LIBRARY(record, library_name_text, soname_text, FUNCTIONS) \
  struct record {                                                             \
    static constexpr const char* library_name = library_name_text;            \
    static constexpr const char* soname = soname_text;                        \
    FUNCTIONS(TOV_FUNCTION_MEMBER)                                            \
    const char* find(void* library) {                                         \
      FUNCTIONS(TOV_FIND_FUNCTION)                                            \
      return nullptr;                                                         \
    }                                                                         \
  }

// The functions of the library of Functions, opened and found at the first
// call and kept for the process. Returns nullptr when the library cannot be
// opened or lacks one of them, with the reason for a picture of format.
template <typename Functions>
const Functions* library_functions(const char* format, char (&reason)[reason_bytes]) {
  struct found {
    Functions functions;
    bool opened = false;
    const char* missing = nullptr;  // the first function the library lacks
  };
  static const found once = [] {
    found f;
    void* library = machine::open_shared_library(Functions::soname);
    f.opened = library != nullptr;
    if (library) f.missing = f.functions.find(library);
    return f;
  }();
  if (!once.opened) {
    snprintf(reason, reason_bytes, "%s pictures need %s (%s), which cannot be loaded", format,
             Functions::library_name, Functions::soname);
    return nullptr;
  }
  if (once.missing) {
    snprintf(reason, reason_bytes, "%s pictures need %s (%s), which lacks %s", format, Functions::library_name,
             Functions::soname, once.missing);
    return nullptr;
  }
  return &once.functions;
}

}  // namespace tov::loader
