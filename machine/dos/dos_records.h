// The records DOS shares with its callers: the attribute bits of a
// directory entry and the layout of the find buffer that the directory
// search fills.
#pragma once

#include <cstdint>

namespace tov::machine {

// Attribute bits.
inline constexpr uint8_t dos_attr_read_only = 0x01;
inline constexpr uint8_t dos_attr_hidden = 0x02;
inline constexpr uint8_t dos_attr_system = 0x04;
inline constexpr uint8_t dos_attr_volume = 0x08;
inline constexpr uint8_t dos_attr_directory = 0x10;
inline constexpr uint8_t dos_attr_archive = 0x20;

// Layout of the find buffer.
inline constexpr int find_state_offset = 0;   // 21 bytes of search state
inline constexpr int find_state_bytes = 21;
inline constexpr int find_attr_offset = 21;   // attribute byte
inline constexpr int find_time_offset = 22;   // packed time
inline constexpr int find_date_offset = 24;   // packed date
inline constexpr int find_size_offset = 26;   // size, little-endian
inline constexpr int find_name_offset = 30;   // 13 bytes: name, NUL-terminated
inline constexpr int find_name_bytes = 12;    // bytes of a name, without the NUL
inline constexpr int find_buffer_size = 64;   // what a caller reserves

}  // namespace tov::machine
