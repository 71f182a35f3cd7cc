// 36 x 27 icons for source panels and lists, and pictures drawn rotated and zoomed.
#pragma once
#include <cstdint>

#include "gfx/image.h"

constexpr int32_t icon_width = 36;
constexpr int32_t icon_height = 27;
constexpr int32_t icon_pixels = icon_width * icon_height;  // 972

// The image becomes a fresh 36 x 27 32-bit icon resampled bilinearly from sw x sh pixels (row
// length sw), fourth bytes 255; flip non-zero turns it upside down (frames stored bottom row
// first). A block the image held is released first. Without memory the image keeps no block.
void img_thumb36x27(const uint32_t* src, int32_t sw, int32_t sh, image* icon, int32_t flip);
// Icon pixel k = 80 x 60 picture pixel gfx_icon_remap[k] (nearest sampling, all four bytes).
void img_remap_36x27(image* dst, const image* src);
// Entry r x 36 + c: index in a w x h picture of the pixel icon pixel (c, r) shows.
void gfx_build_icon_grid(int32_t* grid, int32_t w, int32_t h, int32_t flip);
// The grid of an 80 x 60 picture, not flipped: the values of gfx_icon_remap.
void gfx_build_icon_remap(int32_t* table);

// Screen corners of the rotated, zoomed picture, in the order top left, top right, bottom
// left, bottom right: xy[2k], xy[2k + 1].
void gfx_sprite_rotozoom_corners(int32_t w, int32_t h, int32_t cx, int32_t cy, float zoom,
                                 float angle, int32_t xy[8]);
// Draws a 32-bit image rotated about its centre (positive angle: clockwise on the screen) and
// zoomed at (cx, cy), as two textured triangles through the render slot's row table.
void gfx_sprite_rotozoom(uint32_t* frame, int32_t slot, int32_t cx, int32_t cy, float zoom,
                         float angle, const image* img);
