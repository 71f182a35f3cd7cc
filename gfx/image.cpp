/*
 * Allocates, releases, converts and resizes pictures whose pixels are one grey byte (kind 1) or
 * four bytes, and makes thumbnails, solid fills and fourth-byte changes. Kind and sides are also
 * the record of how large the pixel block is, so each function that replaces the block frees the
 * old one before changing them. The fitting functions work towards screen_width and screen_height
 * and leave a picture of exactly that size alone.
 */
#include "gfx/image.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/picture.h"

int64_t img_bytes(const image* img) {
  int64_t n = static_cast<int64_t>(img->width) * img->height;
  return img->kind == 1 ? n : n * 4;
}

void img_free(image* img) {
  if (!img || !img->pixels) return;
  // The size is worked out again from kind, width and height, which must therefore still be those
  // of the allocation.
  mem_free(img->pixels, img_bytes(img));
  img->pixels = nullptr;
}

namespace {
int img_alloc_kind(image* img, int32_t w, int32_t h, uint8_t kind) {
  img_free(img);
  // A negative side would give a bogus positive product: ask for a size mem_alloc refuses.
  int64_t size = (w < 0 || h < 0) ? -1 : static_cast<int64_t>(w) * h * (kind == 2 ? 4 : 1);
  int r = mem_alloc(&img->pixels, size, 1);
  // Kind and sides are stored whatever mem_alloc returned, so the result, not these fields, tells
  // whether there is a block.
  img->kind = kind;
  img->width = w;
  img->height = h;
  return r;
}
}  // namespace

int img_alloc32(image* img, int32_t w, int32_t h) { return img_alloc_kind(img, w, h, 2); }
int img_alloc8(image* img, int32_t w, int32_t h) { return img_alloc_kind(img, w, h, 1); }

void img_grey8_to_rgb32(image* img) {
  if (img->kind != 1 || !img->pixels) return;
  const int64_t n = static_cast<int64_t>(img->width) * img->height;
  uint32_t* out = nullptr;
  if (!mem_alloc(&out, n * 4, 1)) return;
  // The product repeats the grey byte in the three colour bytes and leaves the top one 0: 0x80
  // becomes 0x808080.
  for (int64_t i = 0; i < n; ++i) out[i] = img->pixels[i] * 0x010101u;
  // This must come before kind changes, or img_bytes would count four bytes for each grey pixel.
  img_free(img);
  img->pixels = reinterpret_cast<uint8_t*>(out);
  img->kind = 2;
}

void img_fit_screen_width(image* img) {
  const int32_t W = screen_width, H = screen_height;
  const int32_t w = img->width, h = img->height;
  if (w == W && h == H) return;
  // Nothing to sample from an empty picture.
  if (!img->pixels || w <= 0 || h <= 0) return;
  // A narrow picture would grow without end (1 x 400 pixels to 1280 x 512,000): the scaled
  // height stops at the largest side a picture may have, the picture pressed into it.
  const int64_t s = std::min<int64_t>(static_cast<int64_t>(h) * W / w, img_max_side);
  // The result is at least as high as the screen but may be higher. On a 640 x 480 screen, 320 x
  // 120 pixels scale to 240 rows, placed from row 120 of 480; 320 x 480 pixels give 960 rows.
  const int64_t N = std::max<int64_t>(H, s);
  const uint8_t kind = img->kind == 1 ? 1 : 2;
  const int64_t bpp = kind == 2 ? 4 : 1;
  uint8_t* out = nullptr;
  if (mem_alloc(&out, W * N * bpp, 1)) {
    const int64_t b = s < H ? (H - s) / 2 : 0;
    // Steps stop about two pixels short of the far edge; a picture of one pixel steps by 0
    // and its neighbours repeat the last column or row.
    const int64_t dy = (h >= 2 && s > 0) ? ((static_cast<int64_t>(h) << 16) - 0x20000) / s : 0;
    const int64_t dx = w >= 2 ? ((static_cast<int64_t>(w) << 16) - 0x20000) / W : 0;
    int64_t v = 0;
    for (int64_t r = 0; r < s; ++r, v += dy) {
      const int64_t y = v >> 16, y1 = std::min<int64_t>(y + 1, h - 1);
      // Positions are 16.16 fixed point, and the top four fraction bits choose one of 16 steps: a
      // fraction of 0x8000 gives 8.
      const int fy = static_cast<int>((v & 0xF000) >> 12);
      int64_t u = 0;
      for (int32_t c = 0; c < W; ++c, u += dx) {
        const int64_t x = u >> 16, x1 = std::min<int64_t>(x + 1, w - 1);
        const uint8_t* wt = gfx_bilinear_weights[fy * 16 + ((u & 0xF000) >> 12)];
        const int64_t o = ((b + r) * W + c) * bpp;
        // Only the three colour bytes are interpolated; the fourth byte of a 32-bit pixel is not
        // written here.
        const int channels = kind == 2 ? 3 : 1;
        for (int ch = 0; ch < channels; ++ch) {
          auto p = [&](int64_t yy, int64_t xx) {
            return static_cast<uint32_t>(img->pixels[(yy * w + xx) * bpp + ch]);
          };
          uint32_t sum = p(y, x) * wt[0] + p(y, x1) * wt[1] + p(y1, x) * wt[2] + p(y1, x1) * wt[3];
          out[o + ch] = static_cast<uint8_t>(sum >> 8);
        }
      }
    }
  }
  // This runs whether or not the allocation worked, so the source pixels are gone in both cases,
  // unlike in img_crop_to_screen, which keeps the picture when it gets no memory.
  img_free(img);
  img->pixels = out;
  img->kind = kind;
  img->width = W;
  img->height = static_cast<int32_t>(N);
}

void img_crop_to_screen(image* img) {
  const int32_t W = screen_width, H = screen_height;
  const int32_t w = img->width, h = img->height;
  if (w == W && h == H) return;
  log_msg("fit640480");
  if (!img->pixels || w <= 0 || h <= 0) return;
  uint32_t* canvas = nullptr;
  if (!mem_alloc(&canvas, static_cast<int64_t>(W) * 4 * H, 1)) return;
  // Positive differences crop and negative ones centre. With a screen height of 480, a height of
  // 600 gives e = 120 and starts at source row 60; a height of 400 gives e = -80 and starts at
  // canvas row 40.
  const int32_t e = h - H, ev = e >> 1;
  const int32_t rows = e < 0 ? h : H, dst_row0 = e < 0 ? -ev : 0, src_row0 = e < 0 ? 0 : ev;
  // Columns follow the same rule, independently of the rows, so a picture can be cropped one way
  // and centred the other.
  const int32_t g = (w - W) >> 1;
  const int32_t cols = w < W ? w : W, dst_col0 = w < W ? -g : 0, src_col0 = w < W ? 0 : g;
  for (int32_t r = 0; r < rows; ++r) {
    uint32_t* d = canvas + static_cast<int64_t>(dst_row0 + r) * W + dst_col0;
    const int64_t src_index = static_cast<int64_t>(src_row0 + r) * w + src_col0;
    if (img->kind == 1) {
      const uint8_t* sp = img->pixels + src_index;
      for (int32_t c = 0; c < cols; ++c) d[c] = sp[c] * 0x010101u;
    } else {
      // 32-bit rows are copied whole, fourth bytes included, whereas grey pixels get a fourth byte
      // of 0.
      std::memcpy(d, img->pixels + src_index * 4, static_cast<size_t>(cols) * 4);
    }
  }
  img_free(img);
  img->pixels = reinterpret_cast<uint8_t*>(canvas);
  img->width = W;
  img->height = H;
  img->kind = 2;
}

void gfx_thumb32x24_plane8(const uint8_t* src, uint8_t* dst) {
  // Each thumbnail pixel is the top left one of its cell, without averaging. A 640 x 480 screen
  // gives cells of 20 x 20.
  const int64_t W = screen_width, sx = W >> 5, sy = screen_height / 24;
  for (int j = 0; j < 24; ++j)
    for (int i = 0; i < 32; ++i) dst[j * 32 + i] = src[(j * sy) * W + i * sx];
}

void gfx_thumb80x60(uint32_t* dst, const uint32_t* frame) {
  // On a 640 x 480 screen this takes every eighth pixel of every eighth row.
  const int64_t W = screen_width, sx = W / 80, sy = screen_height / 60;
  for (int j = 0; j < 60; ++j)
    for (int i = 0; i < 80; ++i) dst[j * 80 + i] = frame[(j * sy) * W + i * sx];
}

void gfx_fill_screen(uint32_t* frame, uint8_t r, uint8_t g, uint8_t b) {
  gfx_fill_screen_sized(frame, screen_width, screen_height, r, g, b);
}

void gfx_fill_screen_sized(uint32_t* frame, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  if (!frame || w <= 0 || h <= 0) return;
  const uint32_t v = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
  std::fill_n(frame, static_cast<int64_t>(w) * h, v);
}

void img_set_alpha(image* img, uint8_t a) {
  if (!img->pixels) return;
  const int64_t n = static_cast<int64_t>(img->width) * img->height;
  // The picture must have four bytes per pixel; kind is not looked at.
  for (int64_t i = 0; i < n; ++i) img->pixels[i * 4 + 3] = a;
}

void img_alpha_from_grey8(image* dst, image* grey, uint8_t keep) {
  if (!dst->pixels || !grey->pixels) return;
  // The sides of dst set the count, so grey must hold at least that many pixels.
  const int64_t n = static_cast<int64_t>(dst->width) * dst->height;
  for (int64_t i = 0; i < n; ++i) dst->pixels[i * 4 + 3] = grey->pixels[i];
  // With keep at 0 the grey picture is used up here, and its pixels pointer is null afterwards.
  if (!keep) img_free(grey);
}

void img_alpha_from_grey8_lut(image* dst, const image* grey, const uint8_t* table) {
  if (!dst->pixels || !grey->pixels) return;
  const int64_t n = static_cast<int64_t>(dst->width) * dst->height;
  // The grey value is the index, so the table needs an entry for each value that occurs, up to
  // 256.
  for (int64_t i = 0; i < n; ++i) dst->pixels[i * 4 + 3] = table[grey->pixels[i]];
}
