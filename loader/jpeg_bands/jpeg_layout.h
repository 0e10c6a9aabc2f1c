// What the band decoder takes from a JPEG's headers: the layout of its
// MCUs, its Huffman tables and each component's cell weights, read by
// libjpeg; and its coded data with the stuffed bytes taken out. Only files
// the bands can decode are taken: baseline Huffman coding of 8-bit grey,
// YCbCr or red, green, blue in one scan, chroma at most halved each way,
// upright, and large enough to be decoded at 1/8 or 2/8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "loader/jpeg_bands/block_means.h"
#include "loader/jpeg_bands/jpeg_huffman.h"
#include "loader/picture/picture.h"

namespace tov::loader {

// The most blocks in one MCU: four of luma and two of chroma.
inline constexpr int max_mcu_blocks = 6;

// ---- the picture's layout and tables, from the headers

// What one component uses: its tables and its place in each MCU.
struct component {
  const huffman* dc;
  const huffman* ac;
  cell_weights cells;  // one cell of each block for each sample of the first component
};

// The coded picture as the decoder needs it.
struct layout {
  int components;       // 1 or 3
  bool ycc;             // YCbCr to be converted (else grey, or red, green, blue as stored)
  int luma_h, luma_v;   // blocks of the first component across and down one MCU
  int mcus_across, mcus_down;
  int mcu_blocks;       // blocks in one MCU
  std::array<int, max_mcu_blocks> block_component;  // component of each block of an MCU
  std::array<int, max_mcu_blocks> block_x, block_y;  // its place in the MCU, in blocks
  int image_width, image_height;  // the picture as stored
  std::array<int, 3> component_ids;  // as the frame header names them
  int scale;            // samples across one block: 1 (1/8) or 2 (2/8)
  int out_width, out_height;  // decoded size
  unsigned restart_interval;  // MCUs between restart markers, 0 for none
  bool phase_free;      // every block of an MCU decoded with the same tables
  std::array<component, 3> comps;
  std::array<huffman, 4> dc_tables, ac_tables;
};

// Room the decoder needs after the file's bytes: a block's codes read from
// just before the end of the data reach this far past it.
inline constexpr size_t coded_padding = 512;

// The coding a reader of the layout takes: baseline (one scan of all the
// coefficients) or progressive (scans of parts of them, each read by the
// scan decoder, whose components' Huffman tables are left unset here).
enum class jpeg_coding { baseline, progressive };

// Reads the headers of the JPEG file in data (size bytes) into out and
// fills the report as the libjpeg path does. Returns the offset of the
// coded data of the first scan, or 0 when the file is not of the coding
// asked for or cannot be decoded here (for whatever reason, a broken file
// too: libjpeg then says what is wrong).
size_t read_jpeg_layout(const uint8_t* data, size_t size, layout& out, decode_report& report,
                        jpeg_coding coding = jpeg_coding::baseline);

// Takes the stuffed zero bytes out of the coded data in[0..size) into out
// (which may be in itself), up to the first marker other than a restart
// marker, which is at end afterwards (size when there is none);
// interval_starts gets the bit position where each restart interval
// starts, the first at 0. Returns the length written, or -1 when the
// restart markers are out of order.
long unstuff_scan(const uint8_t* in, size_t size, uint8_t* out, std::vector<uint64_t>& interval_starts, size_t& end);

// The same for the one scan of a baseline file, in place from start on,
// with coded_padding zero bytes after the data. Returns the data's length,
// or 0 when its restart markers are out of order.
size_t unstuff_coded_data(uint8_t* data, size_t start, size_t size, std::vector<uint64_t>& interval_starts);

}  // namespace tov::loader
