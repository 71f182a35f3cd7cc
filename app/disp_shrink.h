// Fixed-size shrink and fit kernels for small preview surfaces. Each reads a frame of the size
// in its name (rows of that width) and refuses (returns 0) when the frame is another size;
// 1 when drawn. The destination is a surface with `pitch` bytes per row.
#pragma once
#include <cstdint>

int disp_shrink_1280x720_to_320x240(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_1920x1080_to_320x240(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_640x480_to_320x240(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_800x600_to_320x240(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_1280x720_to_320x240_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_1920x1080_to_320x240_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_1280x720_to_160x120_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_1920x1080_to_160x120_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_640x480_to_160x120_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_800x600_to_160x120_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_1280x720_to_640x480_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_1920x1080_to_640x480_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_640x480_to_320x240_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);
int disp_shrink_800x600_to_320x240_mean(const uint32_t* src, uint8_t* dst, int32_t pitch);

// Nearest-neighbour kernels of a screen_width x screen_height frame.
int disp_scale_to_640x480(const uint32_t* src, uint8_t* dst, int32_t pitch);
// Frame rows y0..y1 stretched over dw x dh.
int disp_scale_window(const uint32_t* src, uint8_t* dst, int32_t dw, int32_t dh, int32_t y0,
                      int32_t y1, int32_t pitch);
// Keeps the frame's aspect inside dw x dh (centred across, or bars above and below).
int disp_fit(const uint32_t* src, uint8_t* dst, int32_t dw, int32_t dh, int32_t pitch);
int disp_fit_1024x768(const uint32_t* src, uint8_t* dst, int32_t pitch);

// Nearest neighbour of the frame over dw x min(dh, dw / 1.3333334) at the top of a dw x dh
// surface; the rows below the picture are not written.
int disp_fit_4x3(const uint32_t* src, uint8_t* dst, int32_t dw, int32_t dh, int32_t pitch);
// Bilinear stretch of the frame to 1024 x 768 through pe_bilinear_weights; the last row is not
// written. B, G and R are written, the fourth byte keeps its value. dw x dh is the surface:
// only the part of the picture inside it is written. Refuses (0) until the post-effect start-up
// has built the weights.
int disp_scale_bilinear_1024x768(const uint32_t* src, uint8_t* dst, int32_t pitch,
                                 int32_t dw = 1024, int32_t dh = 768);
