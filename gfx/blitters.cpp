/*
 * Draws clipped rectangles of 32-bit and 8-bit pictures onto a frame whose rows are screen_width
 * pixels apart. Each blit here picks a per-pixel rule and hands it as a lambda to for_rows, which
 * clips once and calls a kernel per row; the plain copy clips for itself and moves memory instead.
 * A null destination or an empty clip draws nothing. The rules that go through coltab also need
 * that table loaded, and choose between the formula and table kernels before the first row is
 * blended.
 */
#include "gfx/blitters.h"

#include <cstring>

#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/blit_kernels.h"
#include "gfx/coltab.h"

namespace {
// The multiply blend's table check reads 64 KB: worth it only for large regions.
constexpr int64_t kMultiplyFastMin = 16384;

// Calls row(destination row, source row) for every row of the clipped region; Px is the
// source pixel type (uint32_t for 32-bit pictures, uint8_t for 8-bit ones).
template <typename Px, typename Row>
void for_rows(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
              int32_t sx, int32_t sy, Row row) {
  blit_rect r;
  if constexpr (sizeof(Px) == 4)
    if (!blit_reads_as_32(img)) return;
  // The destination is tested first, so a blit to a null frame ends before any clipping. Past this
  // line r lies inside both frame and picture, and the row pointers below rely on that without
  // further checks.
  if (!dst || !blit_clip(x, y, w, h, img, sx, sy, &r)) return;
  const Px* src = reinterpret_cast<const Px*>(img->pixels);
  for (int32_t j = 0; j < r.h; ++j)
    row(dst + (static_cast<int64_t>(r.y) + j) * screen_width + r.x,
        src + (static_cast<int64_t>(r.sy) + j) * img->width + r.sx, r.w, r);
}
}  // namespace

// Expects r already clipped and the picture already known to read as 32-bit, since it tests
// neither. All four bytes of a pixel are copied, the fourth included.
void copy_rows(uint32_t* dst, const image* img, const blit_rect& r) {
  uint32_t* d = dst + static_cast<int64_t>(r.y) * screen_width + r.x;
  const uint32_t* s = reinterpret_cast<const uint32_t*>(img->pixels) +
                      static_cast<int64_t>(r.sy) * img->width + r.sx;
  // Full-width rows of a picture as wide as the frame are one block.
  if (r.w == screen_width && r.w == img->width) {
    std::memcpy(d, s, static_cast<size_t>(r.w) * r.h * 4);
    return;
  }
  // The two pointers advance by different strides, the frame's width and the picture's.
  for (int32_t j = 0; j < r.h; ++j, d += screen_width, s += img->width)
    std::memcpy(d, s, static_cast<size_t>(r.w) * 4);
}

void gfx_blit_copy(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                   int32_t sx, int32_t sy) {
  blit_rect r;
  if (!dst || !blit_reads_as_32(img) || !blit_clip(x, y, w, h, img, sx, sy, &r)) return;
  copy_rows(dst, img, r);
}

void gfx_blit_add(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                  int32_t sx, int32_t sy) {
  for_rows<uint32_t>(dst, x, y, w, h, img, sx, sy,
                     [](uint32_t* d, const uint32_t* s, int32_t n, const blit_rect&) {
                       blit_row_add_fast(d, s, n);
                     });
}

void gfx_blit_add_scaled(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                         const image* img, int32_t sx, int32_t sy, int32_t amount) {
  for_rows<uint32_t>(dst, x, y, w, h, img, sx, sy,
                     [amount](uint32_t* d, const uint32_t* s, int32_t n, const blit_rect&) {
                       // Only the low byte of amount counts: 256 acts as 0 and adds nothing, and
                       // at 255 a source channel of 255 adds 254.
                       blit_row_add_scaled_fast(d, s, n, amount & 255);
                     });
}

void gfx_blit_multiply(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                       const image* img, int32_t sx, int32_t sy) {
  // Needed even though the fast kernel never reads the table: the reference kernel does.
  if (!coltab) return;
  int fast = -1;  // decided once the region's size is known
  for_rows<uint32_t>(dst, x, y, w, h, img, sx, sy,
                     [&fast](uint32_t* d, const uint32_t* s, int32_t n, const blit_rect& r) {
                       // Runs on the first row and is kept through the reference capture for the
                       // rest. A 128 x 128 region reaches the minimum and pays for the table
                       // check; 128 x 127 (16256 pixels) goes straight to the reference kernel.
                       if (fast < 0)
                         fast = static_cast<int64_t>(r.w) * r.h >= kMultiplyFastMin &&
                                coltab_rows_follow_formula(0, 256);
                       if (fast)
                         blit_row_multiply_fast(d, s, n);
                       else
                         blit_row_multiply_ref(d, s, n);
                     });
}

// Draws to frame_target. A channel sum above 255 folds back down instead of saturating: 200 + 100
// = 300 gives 511 - 300 = 211.
void gfx_blit_add_fold(int32_t x, int32_t y, int32_t w, int32_t h, const image* img, int32_t sx,
                       int32_t sy) {
  for_rows<uint32_t>(frame_target, x, y, w, h, img, sx, sy,
                     [](uint32_t* d, const uint32_t* s, int32_t n, const blit_rect&) {
                       blit_row_add_fold_fast(d, s, n);
                     });
}

void gfx_blit_keyed(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                    int32_t sx, int32_t sy, uint32_t key) {
  for_rows<uint32_t>(dst, x, y, w, h, img, sx, sy,
                     [key](uint32_t* d, const uint32_t* s, int32_t n, const blit_rect&) {
                       // A source pixel is skipped only when it equals the key with fourth byte
                       // 255; the same colour with another fourth byte is copied.
                       blit_row_keyed(d, s, n, key);
                     });
}

void gfx_blit_grey8(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h, const image* img,
                    int32_t sx, int32_t sy) {
  for_rows<uint8_t>(dst, x, y, w, h, img, sx, sy,
                    [](uint32_t* d, const uint8_t* v, int32_t n, const blit_rect&) {
                      blit_row_grey8(d, v, n);
                    });
}

void gfx_blit_grey8_alpha(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                          const image* img, int32_t sx, int32_t sy, int32_t opacity) {
  const int op = opacity & 255;
  // Full opacity overwrites the pixel and leaves its fourth byte 0, whereas the blend below keeps
  // the destination's.
  if (op == 255) {
    gfx_blit_grey8(dst, x, y, w, h, img, sx, sy);
    return;
  }
  if (!coltab) return;
  const int L = op >> 1;
  // The blend reads just these two rows, so checking them costs 512 bytes and needs no size
  // threshold. Opacity 128 gives L = 64 and rows 64 and 63.
  const bool fast = coltab_rows_follow_formula(L, 1) && coltab_rows_follow_formula(127 - L, 1);
  for_rows<uint8_t>(dst, x, y, w, h, img, sx, sy,
                    [L, fast](uint32_t* d, const uint8_t* v, int32_t n, const blit_rect&) {
                      if (fast)
                        blit_row_grey_level_fast(d, v, n, L);
                      else
                        blit_row_grey_level_ref(d, v, n, L);
                    });
}

void gfx_blit_grey8_keyed(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                          const image* img, int32_t sx, int32_t sy, int32_t key) {
  // Some grey is always the key: -1 wraps to 255.
  const uint8_t k = static_cast<uint8_t>(key & 255);
  for_rows<uint8_t>(dst, x, y, w, h, img, sx, sy,
                    [k](uint32_t* d, const uint8_t* v, int32_t n, const blit_rect&) {
                      blit_row_grey8_keyed(d, v, n, k);
                    });
}

void gfx_blit_mask8_colour(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                           const image* img, int32_t sx, int32_t sy, const uint8_t* colour) {
  // The colour is three bytes in the order r, g, b. A mask value of 0 still writes, turning the
  // pixel to 0.
  if (!colour) return;
  for_rows<uint8_t>(dst, x, y, w, h, img, sx, sy,
                    [colour](uint32_t* d, const uint8_t* v, int32_t n, const blit_rect&) {
                      blit_row_mask8_colour_fast(d, v, n, colour);
                    });
}

void gfx_blit_add_mask8(uint32_t* dst, int32_t x, int32_t y, int32_t w, int32_t h,
                        const image* img, int32_t sx, int32_t sy, int32_t amount,
                        const uint8_t* colour) {
  for_rows<uint8_t>(dst, x, y, w, h, img, sx, sy,
                    [amount, colour](uint32_t* d, const uint8_t* v, int32_t n, const blit_rect&) {
                      // A null colour is allowed and adds the scaled mask equally to B, G and R.
                      // Mask 200 at amount 128 scales to 100, and a colour channel of 51 cuts that
                      // to 20 before the saturating add.
                      blit_row_add_mask8_fast(d, v, n, amount & 255, colour);
                    });
}
