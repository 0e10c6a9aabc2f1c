// Reading a JPEG's headers for the band decoder through libjpeg, and
// taking the stuffed bytes out of its coded data.
#include "loader/jpeg_bands/jpeg_layout.h"

#include <csetjmp>
#include <cstring>

#include "loader/picture/exif_orientation.h"
#include "loader/picture/fit.h"

namespace tov::loader {

namespace {

// libjpeg's error manager, with a way back out of the library.
struct header_failure {
  jpeg_error_mgr manager;
  jmp_buf back;
};

// A fatal error while reading the headers: the file is left to libjpeg,
// which says what is wrong with it.
void on_header_error(j_common_ptr info) { longjmp(reinterpret_cast<header_failure*>(info->err)->back, 1); }

// Warnings are libjpeg's to give when it decodes the file.
void on_header_message(j_common_ptr, int) {}

// The orientation recorded in the file's Exif block, if any.
int orientation_in(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) {
      int orientation = exif_orientation(m->data, m->data_length);
      if (orientation != orientation_upright) return orientation;
    }
  return orientation_upright;
}

// Reads the headers between setjmp and the library's calls and takes the
// layout and tables from them into l. Returns the offset of the coded data,
// or 0 when the bands cannot decode the file.
size_t read_headers(jpeg_decompress_struct& info, header_failure& failure, const uint8_t* data, size_t size,
                    layout& l, decode_report& report, jpeg_coding coding) {
  if (setjmp(failure.back)) return 0;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return 0;
  const bool progressive = coding == jpeg_coding::progressive;
  if (info.progressive_mode != (progressive ? TRUE : FALSE) || info.arith_code || info.data_precision != 8) return 0;
  if (!progressive && (info.Ss != 0 || info.Se != 63 || info.Ah != 0 || info.Al != 0)) return 0;
  if (orientation_in(info) != orientation_upright) return 0;
  const int n = info.num_components;
  // A progressive file's first scan holds every component too (their DC
  // values), so that all their quantisation tables are known here.
  if (info.comps_in_scan != n) return 0;
  if (n == 1) {
    if (info.jpeg_color_space != JCS_GRAYSCALE) return 0;
  } else if (n == 3) {
    if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB) return 0;
  } else {
    return 0;
  }
  const int scale = jpeg_scale_numerator(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
  if (scale > 2) return 0;
  info.scale_num = static_cast<unsigned>(scale);
  info.scale_denom = 8;
  info.out_color_space = n == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_calc_output_dimensions(&info);

  l.components = n;
  l.ycc = n == 3 && info.jpeg_color_space == JCS_YCbCr;
  l.image_width = static_cast<int>(info.image_width);
  l.image_height = static_cast<int>(info.image_height);
  for (int c = 0; c < n; ++c) l.component_ids[c] = info.comp_info[c].component_id;
  l.scale = scale;
  l.out_width = static_cast<int>(info.output_width);
  l.out_height = static_cast<int>(info.output_height);
  if (static_cast<uint64_t>(l.out_width) * static_cast<uint64_t>(l.out_height) * 255 > UINT32_MAX) return 0;
  l.restart_interval = info.restart_interval;
  const jpeg_component_info* comp = info.comp_info;
  if (n == 1) {
    l.luma_h = l.luma_v = 1;
    l.mcus_across = static_cast<int>((info.image_width + 7) / 8);
    l.mcus_down = static_cast<int>((info.image_height + 7) / 8);
    l.mcu_blocks = 1;
    l.block_component[0] = 0;
    l.block_x[0] = l.block_y[0] = 0;
  } else {
    l.luma_h = comp[0].h_samp_factor;
    l.luma_v = comp[0].v_samp_factor;
    if (l.luma_h < 1 || l.luma_h > 2 || l.luma_v < 1 || l.luma_v > 2) return 0;
    for (int c = 1; c < 3; ++c)
      if (comp[c].h_samp_factor != 1 || comp[c].v_samp_factor != 1) return 0;
    if (!l.ycc && (l.luma_h != 1 || l.luma_v != 1)) return 0;
    if (info.cur_comp_info[0] != &comp[0] || info.cur_comp_info[1] != &comp[1] ||
        info.cur_comp_info[2] != &comp[2])
      return 0;
    l.mcus_across = static_cast<int>((info.image_width + 8 * l.luma_h - 1) / (8 * l.luma_h));
    l.mcus_down = static_cast<int>((info.image_height + 8 * l.luma_v - 1) / (8 * l.luma_v));
    int b = 0;
    for (int y = 0; y < l.luma_v; ++y)
      for (int x = 0; x < l.luma_h; ++x, ++b) {
        l.block_component[b] = 0;
        l.block_x[b] = x;
        l.block_y[b] = y;
      }
    for (int c = 1; c < 3; ++c, ++b) {
      l.block_component[b] = c;
      l.block_x[b] = l.block_y[b] = 0;
    }
    l.mcu_blocks = b;
  }
  for (int c = 0; c < n; ++c) {
    const int dc = comp[c].dc_tbl_no, ac = comp[c].ac_tbl_no, q = comp[c].quant_tbl_no;
    if (dc < 0 || dc > 3 || ac < 0 || ac > 3 || q < 0 || q >= NUM_QUANT_TBLS || !info.quant_tbl_ptrs[q]) return 0;
    l.comps[c].dc = l.comps[c].ac = nullptr;
    if (!progressive) {
      if (!build_huffman(info.dc_huff_tbl_ptrs[dc], l.dc_tables[dc]) ||
          !build_huffman(info.ac_huff_tbl_ptrs[ac], l.ac_tables[ac]))
        return 0;
      l.comps[c].dc = &l.dc_tables[dc];
      l.comps[c].ac = &l.ac_tables[ac];
    }
    // One cell of each block for each sample of the first component.
    make_cell_weights(info.quant_tbl_ptrs[q]->quantval, c == 0 ? scale : l.luma_h * scale,
                      c == 0 ? scale : l.luma_v * scale, l.comps[c].cells);
  }

  l.phase_free = true;
  for (int b = 1; b < l.mcu_blocks; ++b) {
    const component& first = l.comps[l.block_component[0]];
    const component& other = l.comps[l.block_component[b]];
    l.phase_free &= first.dc == other.dc && first.ac == other.ac;
  }

  report.format = "JPEG";
  report.source_width = static_cast<int>(info.image_width);
  report.source_height = static_cast<int>(info.image_height);
  report.orientation = orientation_upright;
  report.scale_num = static_cast<int>(info.scale_num);
  report.scale_denom = static_cast<int>(info.scale_denom);
  report.decoded_width = l.out_width;
  report.decoded_height = l.out_height;
  return static_cast<size_t>(info.src->next_input_byte - data);
}

}  // namespace

size_t read_jpeg_layout(const uint8_t* data, size_t size, layout& out, decode_report& report, jpeg_coding coding) {
  jpeg_decompress_struct info;
  header_failure failure;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = on_header_error;
  failure.manager.emit_message = on_header_message;
  size_t start = read_headers(info, failure, data, size, out, report, coding);
  jpeg_destroy_decompress(&info);
  return start;
}

long unstuff_scan(const uint8_t* in, size_t size, uint8_t* out, std::vector<uint64_t>& interval_starts, size_t& end) {
  interval_starts.assign(1, 0);
  const uint8_t* const begin = in;
  const uint8_t* const stop = in + size;
  uint8_t* const first = out;
  int next_marker = 0;
  end = size;
  while (in < stop) {
    const uint8_t* mark = static_cast<const uint8_t*>(std::memchr(in, 0xFF, static_cast<size_t>(stop - in)));
    const uint8_t* run_end = mark ? mark : stop;
    std::memmove(out, in, static_cast<size_t>(run_end - in));
    out += run_end - in;
    in = run_end;
    if (!mark) break;
    // 0xFF: a stuffed byte, fill bytes, a restart marker, or the end.
    const uint8_t* p = in + 1;
    while (p < stop && *p == 0xFF) ++p;
    if (p >= stop) break;
    if (*p == 0x00) {
      *out++ = 0xFF;
      in = p + 1;
    } else if (*p >= 0xD0 && *p <= 0xD7) {
      if (*p - 0xD0 != next_marker) return -1;
      next_marker = (next_marker + 1) & 7;
      interval_starts.push_back(static_cast<uint64_t>(out - first) * 8);
      in = p + 1;
    } else {
      end = static_cast<size_t>(p - 1 - begin);
      break;
    }
  }
  return static_cast<long>(out - first);
}

size_t unstuff_coded_data(uint8_t* data, size_t start, size_t size, std::vector<uint64_t>& interval_starts) {
  size_t end = 0;
  const long length = unstuff_scan(data + start, size - start, data + start, interval_starts, end);
  if (length < 0) return 0;
  std::memset(data + start + length, 0, coded_padding);
  return static_cast<size_t>(length);
}

}  // namespace tov::loader
