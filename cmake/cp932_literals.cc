// Build tool for compilers that take no -fexec-charset=CP932 (clang takes
// only UTF-8): copies a UTF-8 source and writes the non-ASCII characters of
// its ordinary string and character literals as octal escapes of their CP932
// bytes, the bytes g++ makes of them with -fexec-charset=CP932. Comments,
// prefixed literals (u8, u, U, L) and all other text are copied unchanged; a
// #line directive keeps diagnostics and __FILE__ on the original file.
//
//   cp932_literals SOURCE OUTPUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "machine/system/codepage.h"

namespace {

bool is_identifier_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_non_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The identifier or number written directly before position end of text
// (digit separators and dots included, so that 1'000 reads as one number).
std::string_view token_before(std::string_view text, size_t end) {
  size_t begin = end;
  while (begin > 0 && (is_identifier_byte(text[begin - 1]) || text[begin - 1] == '.' ||
                       text[begin - 1] == '\'')) {
    --begin;
  }
  return text.substr(begin, end - begin);
}

bool is_encoding_prefix(std::string_view token) {
  return token == "u8" || token == "u" || token == "U" || token == "L";
}

bool is_raw_prefix(std::string_view token) {
  return token == "R" || token == "u8R" || token == "uR" || token == "UR" || token == "LR";
}

struct converter {
  std::string_view source;
  const char* name;
  std::string out;
  size_t at = 0;
  int line = 1;

  // Prints where the source cannot be converted; returns false.
  bool fail(const char* what) {
    std::fprintf(stderr, "%s:%d: %s\n", name, line, what);
    return false;
  }

  // Copies one byte, counting lines.
  void copy() {
    if (source[at] == '\n') ++line;
    out += source[at++];
  }

  // Copies up to and including the first occurrence of end.
  void copy_through(std::string_view end) {
    const size_t found = source.find(end, at);
    const size_t stop = found == std::string_view::npos ? source.size() : found + end.size();
    while (at < stop) copy();
  }

  // A run of non-ASCII bytes inside a literal, as octal escapes of CP932.
  bool escape_run() {
    size_t end = at;
    while (end < source.size() && is_non_ascii(source[end])) ++end;
    std::string bytes;
    if (!tov::machine::utf8_to_cp932(source.substr(at, end - at), &bytes)) {
      return fail("a character in a literal has no CP932 form");
    }
    for (unsigned char byte : bytes) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
    at = end;
    return true;
  }

  // An ordinary literal from its opening quote to its closing one (or the
  // line's end, where the compiler will report it).
  bool literal(char quote, bool convert) {
    copy();
    while (at < source.size() && source[at] != quote && source[at] != '\n') {
      if (source[at] == '\\' && at + 1 < source.size()) {
        copy();
        copy();
      } else if (convert && is_non_ascii(source[at])) {
        if (!escape_run()) return false;
      } else {
        copy();
      }
    }
    if (at < source.size() && source[at] == quote) copy();
    return true;
  }

  // A raw string R"delimiter( ... )delimiter": escapes mean nothing there.
  bool raw_literal() {
    const size_t open = source.find('(', at);
    if (open == std::string_view::npos) return fail("a raw string without its parenthesis");
    const std::string close = ")" + std::string(source.substr(at + 1, open - at - 1)) + "\"";
    const size_t start = at;
    copy_through(close);
    for (size_t i = start; i < at; ++i) {
      if (is_non_ascii(source[i])) return fail("a raw string holds a non-ASCII character");
    }
    return true;
  }

  bool run() {
    while (at < source.size()) {
      const std::string_view rest = source.substr(at);
      const char c = source[at];
      if (rest.starts_with("//")) {
        copy_through("\n");
      } else if (rest.starts_with("/*")) {
        copy_through("*/");
      } else if (c == '"' || c == '\'') {
        const std::string_view token = token_before(out, out.size());
        if (c == '\'' && !token.empty() && token[0] >= '0' && token[0] <= '9') {
          copy();  // a digit separator
        } else if (c == '"' && is_raw_prefix(token)) {
          if (!raw_literal()) return false;
        } else if (!literal(c, !is_encoding_prefix(token))) {
          return false;
        }
      } else {
        copy();
      }
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cp932_literals SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cp932_literals: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  converter conversion{text, argv[1], {}};
  conversion.out = "#line 1 \"";
  for (const char* p = argv[1]; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '"') conversion.out += '\\';
    conversion.out += *p;
  }
  conversion.out += "\"\n";
  if (!conversion.run()) return 1;
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << conversion.out;
  file.close();
  if (!file) {
    std::fprintf(stderr, "cp932_literals: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
