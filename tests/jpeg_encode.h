// Encodes pixels as a JPEG in memory, for test fixtures and benchmarks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace testsup {
struct jpeg_options {
  int quality = 100;
  bool progressive = false;
  bool optimise = false;      // Huffman tables made for the picture (the shortest codes)
  int restart_rows = 0;       // a restart marker every n rows of blocks (0: none)
  bool full_chroma = false;   // colour at 1x1 sampling instead of the 2x2 default
};

// w x h pixels of `comps` bytes each (1 grey, 3 RGB, 4 CMYK), rows packed.
inline std::string jpeg_encode_with(int w, int h, int comps, const uint8_t* px, const jpeg_options& o) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = comps;
  c.in_color_space = comps == 1 ? JCS_GRAYSCALE : comps == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, o.quality, TRUE);
  if (o.progressive) jpeg_simple_progression(&c);
  c.optimize_coding = o.optimise ? TRUE : FALSE;
  c.restart_in_rows = o.restart_rows;
  if (o.full_chroma) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(px) + static_cast<size_t>(c.next_scanline) * w * comps;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string s(reinterpret_cast<char*>(out), size);
  std::free(out);
  return s;
}

inline std::string jpeg_encode(int w, int h, int comps, const uint8_t* px, int quality = 100) {
  jpeg_options o;
  o.quality = quality;
  return jpeg_encode_with(w, h, comps, px, o);
}

inline std::string jpeg_encode_flat_grey(int w, int h, uint8_t v, int quality = 100) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h, v);
  return jpeg_encode(w, h, 1, px.data(), quality);
}
}  // namespace testsup
