// Output fill kernels: how a finished frame becomes the picture of an output surface.
// Plain functions of explicit arguments, so the fill callbacks and the tests share them.
#pragma once
#include <cstdint>

struct disp_output_params {
  int32_t frame_w, frame_h;    // the frame (rows frame_w pixels apart)
  int32_t surf_w, surf_h;      // the surface (the output mode)
  uint8_t nostretch;           // letterbox
  uint8_t keep_aspect;         // crop crop_x0 columns on each side
  int32_t crop_x0;
  int32_t scan_first, scan_last;  // frame rows shown
};

// Fills a surface of surf_w x surf_h pixels (rows `pitch` bytes apart) from `frame`:
// straight copy when the sizes match and no scan-line window is set, else a bilinear letterbox,
// scan-line window or keep-aspect crop. Reads only inside the frame and writes only inside the
// surface whatever the settings. Returns the kind used: 0 nothing, 1 copy, 2 letterbox,
// 3 scan-line window, 4 full frame (cropped or not).
int disp_output_fill(uint8_t* bits, int32_t pitch, const uint32_t* frame,
                     const disp_output_params& p);
int disp_output_fill_ref(uint8_t* bits, int32_t pitch, const uint32_t* frame,
                         const disp_output_params& p);

// Copies rows rows of `width` pixels from src (rows src_w pixels apart) to dst (rows pitch
// bytes apart); the fourth byte is copied too.
void disp_copy_block(uint8_t* dst, int32_t pitch, const uint32_t* src, int32_t src_w,
                     int32_t width, int32_t rows);
void disp_copy_block_ref(uint8_t* dst, int32_t pitch, const uint32_t* src, int32_t src_w,
                         int32_t width, int32_t rows);
