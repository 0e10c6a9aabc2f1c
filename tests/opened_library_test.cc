// Libraries opened at their first use: a record of functions found in an
// opened library and callable, and the one line a file is refused with when
// the library cannot be opened or lacks a function the record lists.
#include <gtest/gtest.h>

#include <cstring>

#include "loader/decoders/opened_library.h"

// Declared for its type only: no library has it.
extern "C" int tov_function_no_library_has(int);

namespace tov::loader {
namespace {

#define TOV_C_FUNCTIONS(X) X(strlen) X(strcmp)
TOV_OPENED_LIBRARY(c_functions, "libc", "libc.so.6", TOV_C_FUNCTIONS);

#define TOV_ABSENT_LIBRARY_FUNCTIONS(X) X(strlen)
TOV_OPENED_LIBRARY(absent_library_functions, "libabsent", "libtov-absent.so.1", TOV_ABSENT_LIBRARY_FUNCTIONS);

#define TOV_ABSENT_FUNCTION_FUNCTIONS(X) X(strlen) X(tov_function_no_library_has) X(strcmp)
TOV_OPENED_LIBRARY(absent_function_functions, "libc", "libc.so.6", TOV_ABSENT_FUNCTION_FUNCTIONS);

TEST(OpenedLibraryTest, FunctionsOfAnOpenedLibraryAreCalledThroughTheRecord) {
  char reason[reason_bytes] = "";
  const c_functions* c = library_functions<c_functions>("TEST", reason);
  ASSERT_NE(c, nullptr) << reason;
  EXPECT_STREQ(reason, "");
  EXPECT_EQ(c->strlen("picture"), 7u);
  EXPECT_LT(c->strcmp("a", "b"), 0);
  // Opened once: the same record every time.
  EXPECT_EQ(library_functions<c_functions>("TEST", reason), c);
}

TEST(OpenedLibraryTest, AMissingLibraryOrFunctionRefusesWithOneLine) {
  struct refusal_case {
    const char* format;
    const char* (*attempt)(const char* format, char (&reason)[reason_bytes]);
    const char* reason;
  };
  const refusal_case cases[] = {
      {"HEIF",
       [](const char* format, char (&reason)[reason_bytes]) {
         return library_functions<absent_library_functions>(format, reason) ? "found" : "refused";
       },
       "HEIF pictures need libabsent (libtov-absent.so.1), which cannot be loaded"},
      {"TIFF",
       [](const char* format, char (&reason)[reason_bytes]) {
         return library_functions<absent_function_functions>(format, reason) ? "found" : "refused";
       },
       "TIFF pictures need libc (libc.so.6), which lacks tov_function_no_library_has"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Refused the same way at every file, not only the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
      char reason[reason_bytes] = "";
      EXPECT_STREQ(c.attempt(c.format, reason), "refused");
      EXPECT_STREQ(reason, c.reason);
    }
  }
}

}  // namespace
}  // namespace tov::loader
