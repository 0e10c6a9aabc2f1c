// Test JPEGs written through libjpeg, and the comparison of fitted pictures.
#include "tests/support/jpeg_test_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "loader/picture/fit.h"

namespace tov::testing {

using namespace tov::loader;

namespace {

// A photograph-like picture: smooth colour ramps, hard edges, and noise
// fine enough to fill the coded data.
void paint(int x, int y, int w, int h, uint8_t* out) {
  // The noise is a hash of the coordinates in wrapping unsigned arithmetic, so a pixel gets the
  // same value on every run and in any drawing order.
  uint32_t n = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  n = (n ^ (n >> 13)) * 1274126177u;
  // Five bits of the hash give 0 to 31, shifted to -16 to 15.
  int noise = static_cast<int>((n >> 24) & 31) - 16;
  // Red rises across and green rises down, while blue alternates in blocks of 97 x 61 pixels: x
  // 100, y 0 gives 1 + 0, odd, so 210; x 100, y 70 gives 1 + 1, even, so 40.
  int r = x * 255 / w, g = y * 255 / h, b = ((x / 97 + y / 61) % 2) ? 210 : 40;
  // A light disc a third of the way across and half way down; its radius is a quarter of the
  // height, since h * h / 16 is (h / 4) squared.
  if ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < h * h / 16) r = g = b = 235;
  // The clamp keeps a sum such as 250 + 10 at 255 instead of wrapping to 4. Blue takes the noise
  // with the opposite sign, so the noise reaches the chroma as well as the brightness.
  out[0] = static_cast<uint8_t>(std::clamp(r + noise, 0, 255));
  out[1] = static_cast<uint8_t>(std::clamp(g + noise, 0, 255));
  out[2] = static_cast<uint8_t>(std::clamp(b - noise, 0, 255));
}

// The scans of progressive script number script (see jpeg_test_files.h),
// for a grey (one component) or colour picture.
std::vector<jpeg_scan_info> script_scans(int script, bool grey) {
  std::vector<jpeg_scan_info> scans;
  // Appends one scan: coefficients ss to se in zigzag order, where al is the number of low bits
  // still held back and ah the number held back by the scan before, 0 for a first pass.
  auto scan = [&](std::vector<int> comps, int ss, int se, int ah, int al) {
    jpeg_scan_info s{};
    s.comps_in_scan = static_cast<int>(comps.size());
    for (size_t i = 0; i < comps.size(); ++i) s.component_index[i] = comps[i];
    s.Ss = ss;
    s.Se = se;
    s.Ah = ah;
    s.Al = al;
    scans.push_back(s);
  };
  const std::vector<int> all = grey ? std::vector<int>{0} : std::vector<int>{0, 1, 2};
  if (script == 1) {
    // DC values may share a scan between components, but a progressive AC scan may hold only one,
    // hence the loop for the two bands. A colour picture gets 1 + 3 * 2 = 7 scans, a grey one 3.
    scan(all, 0, 0, 0, 0);
    for (int c : all) {
      scan({c}, 1, 9, 0, 0);
      scan({c}, 10, 63, 0, 0);
    }
  } else {
    // The DC values in a scan for all, refined a component at a time.
    scan(all, 0, 0, 0, 2);
    // Each refinement adds one bit, so its ah must equal the al of the scan before. A DC value of
    // 13 (1101 in binary) is first sent as 3, becomes 6 with the next bit and 13 with the last.
    for (int c : all) scan({c}, 0, 0, 2, 1);
    for (int c : all) scan({c}, 0, 0, 1, 0);
    for (int c : all) {
      // The first passes split the AC coefficients into two bands with two low bits held back; the
      // refinements then cover 1 to 63 in one scan each, which is allowed because both bands stand
      // at the same bit.
      scan({c}, 1, 2, 0, 2);
      scan({c}, 3, 63, 0, 2);
      scan({c}, 1, 63, 2, 1);
      scan({c}, 1, 63, 1, 0);
    }
  }
  return scans;
}

}  // namespace

// Writes the picture as a JPEG of the given kind; returns its bytes.
std::vector<uint8_t> jpeg_bytes(const jpeg_kind& k) {
  // Starting from null makes libjpeg allocate the output itself, and the memory then belongs to
  // this function, which frees it after the copy.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(k.width);
  info.image_height = static_cast<JDIMENSION>(k.height);
  info.input_components = k.grey ? 1 : 3;
  info.in_color_space = k.grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that is set before, and they overwrite the
  // coding parameters, so every choice of the kind is made after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, k.quality, TRUE);
  if (!k.grey) {
    info.comp_info[0].h_samp_factor = k.luma_h;
    info.comp_info[0].v_samp_factor = k.luma_v;
    for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  }
  info.restart_interval = k.restart;
  // When this is set, libjpeg works out the interval from the MCUs in a row at the start and
  // replaces restart_interval.
  if (k.restart_rows) info.restart_in_rows = 1;
  // This rewrites the component entries, sampling 1 x 1 included, so luma_h and luma_v have no
  // effect on a picture stored as RGB. It must come before the table numbers are changed below, or
  // it would undo them.
  if (k.stored_rgb) jpeg_set_colorspace(&info, JCS_RGB);
  if (k.one_table)
    for (int c = 1; c < info.num_components; ++c)
      info.comp_info[c].dc_tbl_no = info.comp_info[c].ac_tbl_no = info.comp_info[c].quant_tbl_no = 0;
  if (k.progressive) jpeg_simple_progression(&info);
  // libjpeg keeps only a pointer to the scans, so the vector is declared outside the condition and
  // lives until compression has finished.
  std::vector<jpeg_scan_info> scans;
  if (k.progressive && k.script > 0) {
    scans = script_scans(k.script, k.grey);
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(k.width) * 3), grey_row(static_cast<size_t>(k.width));
  while (info.next_scanline < info.image_height) {
    int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < k.width; ++x) paint(x, y, k.width, k.height, &row[static_cast<size_t>(x) * 3]);
    // The grey picture is the green channel of the painted one.
    if (k.grey)
      for (int x = 0; x < k.width; ++x) grey_row[x] = row[static_cast<size_t>(x) * 3 + 1];
    JSAMPROW rows[1] = {k.grey ? grey_row.data() : row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // buffer and size hold their final values only after jpeg_finish_compress, so the copy is made
  // here.
  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// The kind in words, for the failure's trace.
std::string describe(const jpeg_kind& k) {
  return std::to_string(k.width) + "x" + std::to_string(k.height) + (k.progressive ? " progressive" : "") +
         (k.script ? " script " + std::to_string(k.script) : "") +
         (k.grey ? " grey" : " sampled " + std::to_string(k.luma_h) + "x" + std::to_string(k.luma_v)) +
         " quality " + std::to_string(k.quality) + " restart " +
         (k.restart_rows ? std::string("every row") : std::to_string(k.restart)) + (k.stored_rgb ? " as RGB" : "") + (k.one_table ? " one table" : "");
}

// The picture as it truly averages: decoded whole by libjpeg (chroma
// smoothed to every pixel) and fitted by the loader's fitter.
void fit_whole(const std::vector<uint8_t>& bytes, fitted_picture& out) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Asking for RGB gives three bytes per pixel for a grey JPEG too, which the row buffer and the
  // fitter count on.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  picture_fitter fitter;
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  // The same size is passed twice because libjpeg is asked for no scaling here.
  fitter.begin(w, h, w, h, out);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    fitter.row(row.data());
  }
  fitter.finish();
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

// The largest and the mean difference of two fitted pictures' channels.
void difference(const fitted_picture& a, const fitted_picture& b, int& worst, double& mean) {
  // The black border counts in the mean: if a quarter of the channels differ by 2 and the rest
  // agree, the mean is 0.5.
  worst = 0;
  double total = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    int d = std::abs(a.rgb[i] - b.rgb[i]);
    worst = std::max(worst, d);
    total += d;
  }
  mean = total / static_cast<double>(a.rgb.size());
}

void expect_like_libjpeg(const jpeg_kind& k, const std::vector<uint8_t>& bytes, const decode_report& own_report,
                         const decode_report& expected, const fitted_picture& own, const fitted_picture& reference) {
  // Static because the record is large for the stack; it is filled again by each call that needs
  // it.
  static fitted_picture truth;
  EXPECT_EQ(own_report.decoded_width, expected.decoded_width);
  EXPECT_EQ(own_report.decoded_height, expected.decoded_height);
  // Scales are compared by cross-multiplying, so equal fractions in different terms agree: 4/8 and
  // 1/2 give 4 * 2 = 1 * 8.
  EXPECT_EQ(own_report.scale_num * expected.scale_denom, expected.scale_num * own_report.scale_denom);
  EXPECT_EQ(own.width, reference.width);
  EXPECT_EQ(own.height, reference.height);
  EXPECT_EQ(own.left, reference.left);
  EXPECT_EQ(own.top, reference.top);
  int worst = 0;
  double mean = 0;
  if (k.grey || k.luma_h == k.luma_v) {  // also stored as red, green, blue
    difference(own, reference, worst, mean);
    EXPECT_LE(worst, 3);
    EXPECT_LT(mean, 0.5);
  } else {
    fit_whole(bytes, truth);
    double libjpeg_mean = 0;
    difference(own, truth, worst, mean);
    // worst is only overwritten in this branch; the two means alone decide.
    difference(reference, truth, worst, libjpeg_mean);
    EXPECT_LE(mean, libjpeg_mean);
  }
}

}  // namespace tov::testing
