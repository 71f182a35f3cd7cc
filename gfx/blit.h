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

// The same against a target of dst_w x dst_h pixels (inline: callers clip many small blocks).
inline int blit_clip_sized(int32_t dst_w, int32_t dst_h, int32_t x0, int32_t y0, int32_t w0, int32_t h0,
                           const image* img, int32_t sx0, int32_t sy0, blit_rect* out) {
  if (!img || !img->pixels || img->width <= 0 || img->height <= 0) return 0;
  const int64_t W = dst_w, H = dst_h, IW = img->width, IH = img->height;
  if (W <= 0 || H <= 0) return 0;
  int64_t x = x0, y = y0, w = w0 == -1 ? IW : w0, h = h0 == -1 ? IH : h0, sx = sx0, sy = sy0;
  if (sx < 0) { w += sx; x -= sx; sx = 0; }
  if (sy < 0) { h += sy; y -= sy; sy = 0; }
  if (x + w < 0 || x >= W || y + h < 0 || y >= H || w <= 0 || h <= 0) return 0;
  if (x < 0) { w += x; sx -= x; x = 0; }
  if (y < 0) { h += y; sy -= y; y = 0; }
  if (sx + w > IW) w = IW - sx;
  if (sy + h > IH) h = IH - sy;
  if (sx >= IW || sy >= IH || w <= 0 || h <= 0) return 0;
  if (x + w > W) w = W - x;
  if (y + h > H) h = H - y;
  if (w <= 0 || h <= 0) return 0;
  *out = {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
          static_cast<int32_t>(h), static_cast<int32_t>(sx), static_cast<int32_t>(sy)};
  return 1;
}

// The members that read 32-bit pixels draw nothing of an 8-bit picture: its block holds a
// quarter of the bytes they would read.
inline bool blit_reads_as_32(const image* img) { return img && img->kind != 1; }

// Copies the clipped rectangle's rows whole, fourth bytes included.
void copy_rows(uint32_t* dst, const image* img, const blit_rect& r);

// The one blend level of a blit without source alpha.
inline int blit_level(uint32_t tint, uint8_t opacity) { return tint ? 127 : (opacity * 255) >> 9; }

void gfx_blit(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
              int32_t sx, int32_t sy, uint8_t use_alpha, uint32_t tint, uint8_t opacity);
// Into a target of dst_w x dst_h pixels (a canvas larger than the frame, say).
void gfx_blit_sized(uint32_t* dst, int32_t dst_w, int32_t dst_h, int32_t x, int32_t y, int32_t w,
                    int32_t h, const image* img, int32_t sx, int32_t sy, uint8_t use_alpha,
                    uint32_t tint, uint8_t opacity);
// True when the source-alpha blits may take the fast row kernel: one check of the colour table
// for many small blits, which gfx_blit makes per call and only from 1024 pixels up.
bool gfx_blit_alpha_fast_allowed();
// gfx_blit with source alpha and no tint, `fast` from gfx_blit_alpha_fast_allowed (the same
// pixels either way).
void gfx_blit_alpha_checked(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img, int32_t sx,
                            int32_t sy, uint8_t opacity, bool fast);
// Into a screen-size layer whose fourth bytes collect the coverage of what was drawn.
void gfx_blit_layer(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                    int32_t sx, int32_t sy, uint8_t use_alpha, uint32_t tint, uint8_t opacity);
