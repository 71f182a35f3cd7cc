// The general blit of a 32-bit picture into a frame (copy through the colour table at an
// opacity, per-pixel source alpha, colour tint), its layer twin, and the clipping rule that
// every blit of a picture shares.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// A rectangle after clipping: destination (x, y), source (sx, sy), size w x h, both > 0.
struct blit_rect {
  int32_t x, y, w, h, sx, sy;
};

// Clips a picture rectangle against the frame [0, screen_width) x [0, screen_height) and
// the picture. -1 for w or h means the picture's size; a negative sx or sy is clipped like a
// negative x or y. 0 when nothing is left to draw (or the picture has no pixels).
int blit_clip(int32_t x, int32_t y, int32_t w, int32_t h, const image* img, int32_t sx,
              int32_t sy, blit_rect* out);

// The same against a target of dst_w x dst_h pixels.
int blit_clip_sized(int32_t dst_w, int32_t dst_h, int32_t x, int32_t y, int32_t w, int32_t h,
                    const image* img, int32_t sx, int32_t sy, blit_rect* out);

// The members that read 32-bit pixels draw nothing of an 8-bit picture: its block holds a
// quarter of the bytes they would read.
inline bool blit_reads_as_32(const image* img) { return img && img->kind != 1; }

// Copies the clipped rectangle's rows whole, fourth bytes included.
void copy_rows(uint32_t* dst, const image* img, const blit_rect& r);

void gfx_blit(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
              int32_t sx, int32_t sy, uint8_t use_alpha, uint32_t tint, uint8_t opacity);
// Into a target of dst_w x dst_h pixels (a canvas larger than the frame, say).
void gfx_blit_sized(uint32_t* dst, int32_t dst_w, int32_t dst_h, int32_t x, int32_t y, int32_t w,
                    int32_t h, const image* img, int32_t sx, int32_t sy, uint8_t use_alpha,
                    uint32_t tint, uint8_t opacity);
// Into a screen-size layer whose fourth bytes collect the coverage of what was drawn.
void gfx_blit_layer(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                    int32_t sx, int32_t sy, uint8_t use_alpha, uint32_t tint, uint8_t opacity);
