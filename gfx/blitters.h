// Fixed-mode blitters of a picture region into a frame: copy, saturating and scaled adds,
// multiply through the colour table, folding add, keyed copy, and for 8-bit pictures grey,
// grey at an opacity, keyed grey, colour shading and additive masks. All clip as gfx_blit.
#pragma once
#include <cstdint>

#include "gfx/image.h"

void gfx_blit_copy(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                   int32_t sx, int32_t sy);
void gfx_blit_add(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                  int32_t sx, int32_t sy);
void gfx_blit_add_scaled(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                         const image* img, int32_t sx, int32_t sy, int32_t amount);
void gfx_blit_multiply(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                       const image* img, int32_t sx, int32_t sy);
// Draws into frame_target.
void gfx_blit_add_fold(int32_t x, int32_t y, int32_t w, int32_t h, const image* img, int32_t sx,
                       int32_t sy);
// key: 0xRRGGBB; source pixels equal to key | 0xFF000000 are skipped.
void gfx_blit_keyed(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                    int32_t sx, int32_t sy, uint32_t key);
void gfx_blit_grey8(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                    int32_t sx, int32_t sy);
void gfx_blit_grey8_alpha(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                          const image* img, int32_t sx, int32_t sy, int32_t opacity);
void gfx_blit_grey8_keyed(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                          const image* img, int32_t sx, int32_t sy, int32_t key);
// colour: r, g, b.
void gfx_blit_mask8_colour(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                           const image* img, int32_t sx, int32_t sy, const uint8_t* colour);
// colour: r, g, b, or null for no tint.
void gfx_blit_add_mask8(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                        const image* img, int32_t sx, int32_t sy, int32_t amount,
                        const uint8_t* colour);
