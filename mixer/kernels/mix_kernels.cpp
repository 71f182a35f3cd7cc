// Fast forms of the full-frame blend, add, subtract, key and displace kernels. The byte loops are written in
// 16-bit unsigned arithmetic the compiler vectorises: a blend d + floor((s - d) x L / 256) is
// (d x (256 - L) + s x L) >> 8, which never leaves 0..65280; the folds are a compare and a
// mirror. Kernels that look levels up per pixel first fill a chunk of levels (one per pixel
// half), then blend the chunk in one vector loop.
#include <cstddef>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/kernels/kernel_par.h"
#include "mixer/kernels/mix_clones.h"
#include "mixer/kernels/mix_kernels.h"

namespace {
constexpr int kChunk = 256;  // pixels per pass through the per-byte level buffer

inline int64_t whole() { return static_cast<int64_t>(screen_width) * screen_height; }
inline uint8_t* bytes(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
inline const uint8_t* bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }
// Leaves out the fourth byte, so the sum runs from 0 to 765; the key tables and thresholds below
// rely on that range.
inline uint32_t sum3(uint32_t p) { return (p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255); }

// The two weights add up to 256, which gives the same bytes as a floored signed step without going
// negative: d 200, s 100, L 64 make 38400 + 6400 = 44800, and >> 8 is 175, the same as 200 - 25.
MIX_CLONES void blend_bytes(uint8_t* d, const uint8_t* s, int64_t n, uint16_t L) {
  const uint16_t iL = static_cast<uint16_t>(256 - L);
  for (int64_t i = 0; i < n; ++i)
    d[i] = static_cast<uint8_t>(static_cast<uint16_t>(d[i] * iL + s[i] * L) >> 8);
}

// Plain loop: gathers are slower than scalar loads here.
void lumakey_levels(uint32_t* L, const uint32_t* src, const uint32_t* t, int n) {
  // The caller has already moved t to the fade position, so the pixel's sum alone is the index.
  for (int k = 0; k < n; ++k) L[k] = t[sum3(src[k])];
}

// Fades from dst to the product d x s and on to src. Level 0 keeps dst and 128 is exactly the
// product. Level 255 still weighs the product by 2 of 256, so a source byte of 200 over black ends
// at 50800 >> 8 = 198.
MIX_CLONES void multiply_bytes(uint8_t* d, const uint8_t* s, int64_t n, int lv) {
  if (lv < 128) {
    const uint16_t L = static_cast<uint16_t>(2 * lv), iL = static_cast<uint16_t>(256 - 2 * lv);
    for (int64_t i = 0; i < n; ++i) {
      // The product is at most 65025 and fits 16 bits, so the cast drops nothing and the loop can
      // stay in 16-bit lanes.
      uint16_t m = static_cast<uint16_t>(d[i] * s[i]) >> 8;
      d[i] = static_cast<uint8_t>(static_cast<uint16_t>(d[i] * iL + m * L) >> 8);
    }
  } else {
    const uint16_t L = static_cast<uint16_t>(2 * lv - 256),
                   iL = static_cast<uint16_t>(512 - 2 * lv);
    for (int64_t i = 0; i < n; ++i) {
      uint16_t m = static_cast<uint16_t>(d[i] * s[i]) >> 8;
      d[i] = static_cast<uint8_t>(static_cast<uint16_t>(m * iL + s[i] * L) >> 8);
    }
  }
}

// Below 128 dst stays whole while src grows by lv / 128; from 128 on src is whole and dst shrinks
// by (255 - lv) / 128. Level 64 adds 100 for a source byte of 200, and level 255 leaves src alone.
MIX_CLONES void add_sat_bytes(uint8_t* d, const uint8_t* s, int64_t n, int lv) {
  if (lv < 128) {
    const uint16_t L = static_cast<uint16_t>(lv);
    for (int64_t i = 0; i < n; ++i) {
      uint16_t v = static_cast<uint16_t>(d[i] + (static_cast<uint16_t>(s[i] * L) >> 7));
      d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  } else {
    const uint16_t L = static_cast<uint16_t>(255 - lv);
    for (int64_t i = 0; i < n; ++i) {
      uint16_t v = static_cast<uint16_t>(s[i] + (static_cast<uint16_t>(d[i] * L) >> 7));
      d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
}

MIX_CLONES void add_fold_bytes(uint8_t* d, const uint8_t* s, int64_t n, int lv) {
  // The halves meet at 127, not at 128 as in the saturating form. There the second branch has L =
  // 128, which keeps dst whole, so the fold sees the full sum d + s.
  if (lv < 127) {
    const uint16_t L = static_cast<uint16_t>(lv);
    for (int64_t i = 0; i < n; ++i) {
      uint16_t v = static_cast<uint16_t>(d[i] + (static_cast<uint16_t>(s[i] * L) >> 7));
      // The sum is at most 510, so the mirror stays in a byte: 256 becomes 255 and 510 becomes 1.
      d[i] = static_cast<uint8_t>(v > 255 ? 511 - v : v);
    }
  } else {
    const uint16_t L = static_cast<uint16_t>(255 - lv);
    for (int64_t i = 0; i < n; ++i) {
      uint16_t v = static_cast<uint16_t>(s[i] + (static_cast<uint16_t>(d[i] * L) >> 7));
      d[i] = static_cast<uint8_t>(v > 255 ? 511 - v : v);
    }
  }
}

// -v - 1 is ~v: the fold of a negative difference is its complement.
MIX_CLONES void sub_fold_bytes(uint8_t* d, const uint8_t* s, int64_t n, int lv) {
  // The differences go below zero, hence signed lanes. The largest product is 255 x 128 = 32640 at
  // level 127, which still fits int16; a larger factor would overflow.
  if (lv < 127) {
    const int16_t L = static_cast<int16_t>(lv);
    for (int64_t i = 0; i < n; ++i) {
      int16_t v = static_cast<int16_t>(d[i] - (static_cast<int16_t>(s[i] * L) >> 7));
      d[i] = static_cast<uint8_t>(v < 0 ? ~v : v);
    }
  } else {
    const int16_t L = static_cast<int16_t>(255 - lv);
    for (int64_t i = 0; i < n; ++i) {
      // At level 255 the dst part is gone and v is -s, so a source byte of 10 ends as 9, while 0
      // stays 0.
      int16_t v = static_cast<int16_t>((static_cast<int16_t>(d[i] * L) >> 7) - s[i]);
      d[i] = static_cast<uint8_t>(v < 0 ? ~v : v);
    }
  }
}

MIX_CLONES void copy_above(uint32_t* d, const uint32_t* s, int64_t n, uint32_t T) {
  // The whole pixel is taken, fourth byte included. Both this test and the one in copy_below are
  // strict, so a pixel whose sum equals T is copied by neither.
  for (int64_t i = 0; i < n; ++i) d[i] = sum3(s[i]) > T ? s[i] : d[i];
}

MIX_CLONES void copy_below(uint32_t* d, const uint32_t* s, int64_t n, uint32_t T) {
  for (int64_t i = 0; i < n; ++i) d[i] = sum3(s[i]) < T ? s[i] : d[i];
}
}  // namespace

void mix_blend_frames(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels) {
  if (!dst || !src) return;
  int64_t n = mix_pixel_count(pixels) & ~int64_t{1};
  const uint16_t L = static_cast<uint16_t>(mix_clamp(level, 0, 256));
  // Blocks cover separate pixel ranges and each byte depends on its own position alone, so the
  // split does not change the result. The factor 4 turns pixels into bytes.
  mix_for_blocks(n, 2, [&](int64_t lo, int64_t hi) {
    blend_bytes(bytes(dst + lo), bytes(src + lo), (hi - lo) * 4, L);
  });
}

void mix_blend_lumakey(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position,
                       int64_t pixels) {
  // The slot must pass this test before it indexes the table array.
  if (slot < 0 || slot >= mix_lumakey_slots) return;
  mix_blend_lumakey_with(mix_lumakey_tables[slot], dst, src, position, pixels);
}

void mix_blend_lumakey_with(const mix_lumakey_slot& tables, uint32_t* dst, const uint32_t* src,
                            int32_t position, int64_t pixels) {
  if (!dst || !src) return;
  // Each position step slides the window by 6 entries. The highest index is 6 x 255 + 765 = 2295,
  // so the table must hold at least 2296 entries.
  const uint32_t* t = tables.level8 + 6 * mix_clamp(position, 0, 255);
  int64_t n = mix_pixel_count(pixels);
  // The 8-bit table holds L | L << 16: one entry is the level of both halves of a pixel.
  uint32_t L[kChunk];
  for (int64_t i = 0; i < n; i += kChunk) {
    // The last chunk is shorter: 600 pixels run as 256, 256 and 88. The count is not rounded to
    // pairs, so an odd last pixel is blended too.
    int m = static_cast<int>(n - i < kChunk ? n - i : kChunk);
    lumakey_levels(L, src + i, t, m);
    // The count is in 16-bit halves, two per pixel, each carrying two colour bytes blended by one
    // level.
    mix_blend_levels16(reinterpret_cast<mix_u16a*>(dst + i), reinterpret_cast<const mix_u16a*>(src + i),
                       reinterpret_cast<const mix_u16a*>(L), 2 * int64_t{m});
  }
}

void mix_lumashade(int32_t slot, uint32_t* dst, const uint32_t* src, int32_t position) {
  if (slot < 0 || slot >= mix_lumakey_slots) return;
  mix_lumashade_with(mix_lumakey_tables[slot], dst, src, position);
}

void mix_lumashade_with(const mix_lumakey_slot& tables, uint32_t* dst, const uint32_t* src,
                        int32_t position) {
  // Without the colour table there is nothing to look up, and dst stays as it was.
  if (!dst || !src || !coltab) return;
  const int32_t* t = tables.bright + 6 * mix_clamp(position, 0, 255);
  // Row 127 - v starts at 127 x 256 - (v x 256): the table already holds v x 256.
  const uint8_t* top = coltab + 127 * 256;
  int64_t n = whole();
  for (int64_t i = 0; i < n; ++i) {
    // A level of 0 selects row 127 and 127 selects row 0, the start of coltab; a larger table
    // entry would point before it.
    const uint8_t* row = top - t[sum3(src[i])];
    uint32_t p = dst[i];
    dst[i] = (p & 0xFF000000u) | static_cast<uint32_t>(row[(p >> 16) & 255]) << 16 |
             static_cast<uint32_t>(row[(p >> 8) & 255]) << 8 | row[p & 255];
  }
}

void mix_multiply_frames(uint32_t* dst, const uint32_t* src, int32_t level) {
  if (!dst || !src) return;
  // This range keeps both weights in multiply_bytes within 0..256 and their sum at 256, so its
  // 16-bit sums cannot overflow.
  const int lv = mix_clamp(level, 0, 255);
  mix_for_blocks(whole() & ~int64_t{1}, 2, [&](int64_t lo, int64_t hi) {
    multiply_bytes(bytes(dst + lo), bytes(src + lo), (hi - lo) * 4, lv);
  });
}

void mix_add_frames(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels) {
  if (!dst || !src) return;
  int64_t n = mix_pixel_count(pixels) & ~int64_t{1};
  const int lv = mix_clamp(level, 0, 255);
  mix_for_blocks(n, 2, [&](int64_t lo, int64_t hi) {
    add_sat_bytes(bytes(dst + lo), bytes(src + lo), (hi - lo) * 4, lv);
  });
}

void mix_add_frames_px(uint32_t* dst, const uint32_t* src, int32_t level, int64_t pixels) {
  if (!dst || !src) return;
  const int lv = mix_clamp(level, 0, 255);
  // Nothing is rounded to pairs, so an odd last pixel is faded too, unlike in mix_add_frames.
  mix_for_blocks(mix_pixel_count(pixels), 1, [&](int64_t lo, int64_t hi) {
    add_fold_bytes(bytes(dst + lo), bytes(src + lo), (hi - lo) * 4, lv);
  });
}

void mix_sub_frames(uint32_t* dst, const uint32_t* src, int32_t level) {
  if (!dst || !src) return;
  const int lv = mix_clamp(level, 0, 255);
  mix_for_blocks(whole(), 1, [&](int64_t lo, int64_t hi) {
    sub_fold_bytes(bytes(dst + lo), bytes(src + lo), (hi - lo) * 4, lv);
  });
}

void mix_displace_frame(uint32_t* out, const uint32_t* base, const uint32_t* map,
                        int32_t amount) {
  if (!out || !base || !map) return;
  // The amount wraps at 256 instead of clamping, so 256 displaces nothing.
  const uint32_t a = static_cast<uint32_t>(amount & 255);
  const int W = screen_width, H = screen_height;
  for (int y = 0; y < H; ++y) {
    const size_t row = static_cast<size_t>(y) * W;
    const int room_y = H - 1 - y;
    for (int x = 0; x < W; ++x) {
      uint32_t p = map[row + x];
      uint32_t g = (p >> 8) & 255;
      // The product is cut to 16 bits before the shift, so the shift stays in 0..127 and starts
      // again from 0 once the product passes 65535: a sum of 510 gives 127 at amount 128 but 0 at
      // 129. The result must keep this wrap to stay byte-equal.
      int dx = static_cast<int>((((p & 255) + g) * a & 0xFFFF) >> 9);
      int dy = static_cast<int>(((g + ((p >> 16) & 255)) * a & 0xFFFF) >> 9);
      // Displacement goes right and down, never left or up, so clamping to the room left before
      // the last column is enough; in that column the room is 0.
      int sx = x + (dx < W - 1 - x ? dx : W - 1 - x);
      int sy = y + (dy < room_y ? dy : room_y);
      out[row + x] = base[static_cast<size_t>(sy) * W + sx];
    }
  }
}

void mix_copy_above_luma(uint32_t* dst, const uint32_t* src, int32_t level) {
  if (!dst || !src) return;
  // A higher level copies more: level 0 gives 765, which no sum exceeds, 100 gives 465, and 255
  // gives 0, where everything but black is copied.
  int T = 765 - 3 * mix_clamp(level, 0, 255);
  copy_above(dst, src, whole(), static_cast<uint32_t>(T));
}

void mix_copy_below_luma(uint32_t* dst, const uint32_t* src, int32_t level) {
  if (!dst || !src) return;
  // Here a higher level copies less: level 0 takes all but pure white, and at 255 no sum is below
  // 0, so dst is unchanged.
  int T = 765 - 3 * mix_clamp(level, 0, 255);
  copy_below(dst, src, whole(), static_cast<uint32_t>(T));
}
