// Whole files read and written as bytes, patterned bytes, their SHA-256
// (FIPS 180-4), and a file edited in place with its times put back.
#include "tests/support/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace tov::testing {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    // A linear congruential step modulo 2^32 from a fixed seed: the same size gives the same bytes
    // in every run, and a shorter pattern is the start of a longer one.
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

namespace {

constexpr std::array<uint32_t, 64> sha256_rounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must be 1 to 31: at 0 the left shift would be by 32, which is undefined.
uint32_t rotate_right(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One 64-byte block into the hash state.
void sha256_block(std::array<uint32_t, 8>& h, const unsigned char* block) {
  // The message schedule: the block's 16 big-endian words, then 48 more mixed from earlier ones.
  // Bytes are widened to uint32_t before the shift so that none reaches an int's sign bit.
  std::array<uint32_t, 64> w{};
  for (int i = 0; i < 16; ++i)
    w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | static_cast<uint32_t>(block[4 * i + 1]) << 16 |
           static_cast<uint32_t>(block[4 * i + 2]) << 8 | static_cast<uint32_t>(block[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::array<uint32_t, 8> v = h;
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = rotate_right(v[4], 6) ^ rotate_right(v[4], 11) ^ rotate_right(v[4], 25);
    const uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const uint32_t t1 = v[7] + s1 + choice + sha256_rounds[i] + w[i];
    const uint32_t s0 = rotate_right(v[0], 2) ^ rotate_right(v[0], 13) ^ rotate_right(v[0], 22);
    const uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    // The whole right side is computed from the old v before the assignment; each word moves down
    // one place and the last one drops out.
    v = {t1 + s0 + majority, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
  }
  // Adding to the earlier state chains the blocks, so they must be fed in order.
  for (int i = 0; i < 8; ++i) h[i] += v[i];
}

}  // namespace

std::string sha256_of(const std::string& bytes) {
  std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string padded = bytes;
  // Padding is a 0x80 byte, zeros up to 56 modulo 64, then the length in 8 bytes. Three bytes fill
  // one block of 64; 56 bytes leave no room for the length and take two blocks, 128 bytes.
  padded += '\x80';
  while (padded.size() % 64 != 56) padded += '\0';
  const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  // The length is that of the unpadded text in bits, highest byte first.
  for (int i = 7; i >= 0; --i) padded += static_cast<char>(bits >> (8 * i));
  for (std::size_t at = 0; at < padded.size(); at += 64)
    sha256_block(h, reinterpret_cast<const unsigned char*>(padded.data() + at));
  std::string hex;
  char digits[9];
  for (uint32_t word : h) {
    // Eight digits with leading zeros kept, so the result is always 64 long; the ninth char is the
    // terminator.
    std::snprintf(digits, sizeof digits, "%08x", word);
    hex += digits;
  }
  return hex;
}

std::string file_sha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Told apart from an empty file, which has a digest of its own.
  if (!in) return "missing";
  std::stringstream ss;
  ss << in.rdbuf();
  return sha256_of(ss.str());
}

bool edit_in_place_keeping_times(const std::string& path, const std::string& bytes) {
  struct stat before;
  if (::stat(path.c_str(), &before) != 0) return false;
  // The kernel stamps a change with its coarse clock (or a finer one): once
  // that clock is past the last change, the edit's stamp is another.
  for (;;) {
    // Compared with the status-change time, not the modification time, because utimensat cannot
    // set the former back. Equal stamps keep waiting; only a later clock ends the loop.
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > before.st_ctim.tv_sec ||
        (now.tv_sec == before.st_ctim.tv_sec && now.tv_nsec > before.st_ctim.tv_nsec))
      break;
    usleep(500);
  }
  // Opened without O_TRUNC, so bytes past the new ones stay: 3 bytes over a file of 10 leave it 10
  // long.
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool written = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  // close is called first in the condition, so the descriptor is released even when the write fell
  // short.
  if (::close(fd) != 0 || !written) return false;
  // Put back after the write and the close, since the write itself moves the modification time.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string names_in(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error_code a missing directory yields no entries instead of throwing. The iterator
  // gives no fixed order, hence the sort.
  for (const auto& e : std::filesystem::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += n + " ";
  return all;
}

}  // namespace tov::testing
