// Loops of the luma and colour-key modes over the frame as one run of pixels. The channel
// tests are branch-free masks and the coltab blends are computed (row k scales v by k / 127,
// rounded down, which (v x k x 33027) >> 22 gives exactly for v x k <= 32385), so the
// compiler vectorises them; per-pixel levels are first spread into a chunk of per-byte levels.
// The computed blends hold only while the table's rows 0..127 follow that formula: with any
// other coltab.dat the plain forms read the table itself.
#include "mixer/xfade/luma_cut.h"

#include "core/mem.h"
#include "gfx/blit_kernels.h"
#include "gfx/coltab.h"
#include "gfx/kernel_clones.h"
#include "mixer/xfade/lumakey_tables.h"
#include "mixer/xfade/xfade.h"

namespace {

inline int32_t luma_sum(uint32_t px) {
  return static_cast<int32_t>((px & 0xff) + ((px >> 8) & 0xff) + ((px >> 16) & 0xff));
}

// First and last index of the interior run, or first > last when it is empty.
inline void interior_run(int32_t w, int32_t h, int64_t* first, int64_t* last) {
  *first = int64_t{w} + 1;
  *last = (int64_t{h} - 1) * w - 2;
}

}  // namespace

namespace {

// The outline over the interior run; `below` picks the dark test sum < t, else sum > t.
template <bool below>
SORM_CLONES void outline_luma_run(uint32_t* dst, const uint32_t* src, int64_t first,
                                  int64_t last, int32_t w, int32_t t, uint32_t colour) {
  for (int64_t i = first; i <= last; ++i) {
    const int32_t s0 = luma_sum(src[i - 1]), s1 = luma_sum(src[i + 1]),
                  s2 = luma_sum(src[i - w]), s3 = luma_sum(src[i + w]);
    const bool hit = below ? ((s0 < t) | (s1 < t) | (s2 < t) | (s3 < t))
                           : ((s0 > t) | (s1 > t) | (s2 > t) | (s3 > t));
    dst[i] = hit ? colour : dst[i];
  }
}

}  // namespace

void xfade_outline_luma_wh(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h,
                           int32_t level, bool below, uint32_t colour) {
  if (!dst || !src || w <= 0 || h <= 0) return;
  int64_t first, last;
  interior_run(w, h, &first, &last);
  if (below)
    outline_luma_run<true>(dst, src, first, last, w, 3 * level, colour);
  else
    outline_luma_run<false>(dst, src, first, last, w, 765 - 3 * level, colour);
}

void mix_outline_luma(uint32_t* dst, const uint32_t* src, int32_t level, uint32_t colour) {
  xfade_outline_luma_wh(dst, src, screen_width, screen_height, level, false, colour);
}

namespace {

// Mask of the bytes B, G, R of px that pass the channel test, without branches: a byte v is
// bright when v + level carries past 255, dark when v + 256 - level does not. Two bytes go
// through each 16-bit lane pair at once.
struct channel_test {
  uint32_t add, flip;
};
inline channel_test channel_test_for(int32_t level, bool below) {
  if (level < 0) level = 0;
  if (level > 256) level = 256;
  const uint32_t add = static_cast<uint32_t>(below ? 256 - level : level);
  return {add * 0x00010001u, below ? 0x00FFFFFFu : 0u};
}
inline uint32_t channel_pass(uint32_t px, channel_test t) {
  const uint32_t cx = ((px & 0x00FF00FFu) + t.add) & 0x01000100u;
  const uint32_t cy = (((px >> 8) & 0x00FF00FFu) + t.add) & 0x01000100u;
  const uint32_t m = ((cx >> 8) * 0xFFu) | (((cy >> 8) * 0xFFu) << 8);
  return (m & 0x00FFFFFFu) ^ t.flip;
}

}  // namespace

namespace {

SORM_CLONES void outline_channels_run(uint32_t* dst, const uint32_t* src, int64_t first,
                                      int64_t last, int32_t w, channel_test t, uint32_t colour) {
  for (int64_t i = first; i <= last; ++i) {
    const uint32_t m = channel_pass(src[i - 1], t) | channel_pass(src[i + 1], t) |
                       channel_pass(src[i - w], t) | channel_pass(src[i + w], t);
    dst[i] = (dst[i] & ~m) | (colour & m);
  }
}

SORM_CLONES void copy_channels_run(uint32_t* dst, const uint32_t* src, int64_t n,
                                   channel_test t) {
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t m = channel_pass(src[i], t);
    dst[i] = (dst[i] & ~m) | (src[i] & m);
  }
}

}  // namespace

void xfade_outline_channels_wh(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h,
                               int32_t level, bool below, uint32_t colour) {
  if (!dst || !src || w <= 0 || h <= 0) return;
  int64_t first, last;
  interior_run(w, h, &first, &last);
  outline_channels_run(dst, src, first, last, w, channel_test_for(level, below), colour);
}

void xfade_copy_channels(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t level,
                         bool below) {
  if (!dst || !src) return;
  copy_channels_run(dst, src, pixels, channel_test_for(level, below));
}

namespace {

constexpr int kChunk = 256;  // pixels per pass through the per-byte level buffer

// floor(x / 127) for x in 0..32385: a 16-bit high multiply and a shift.
inline uint16_t div127(uint16_t x) {
  return static_cast<uint16_t>(static_cast<uint16_t>((uint32_t{x} * 33027u) >> 16) >> 6);
}

// d = floor(s x L / 127) + floor(d x (127 - L) / 127) per byte, L 0..127.
SORM_CLONES void blend127_bytes(uint8_t* d, const uint8_t* s, const uint8_t* L, int n) {
  for (int i = 0; i < n; ++i) {
    const uint16_t l = L[i];
    const uint16_t bs = static_cast<uint16_t>(s[i] * l);
    const uint16_t bd = static_cast<uint16_t>(d[i] * static_cast<uint16_t>(127 - l));
    d[i] = static_cast<uint8_t>(div127(bs) + div127(bd));
  }
}

// d = floor(d x (127 - L) / 127) per byte.
SORM_CLONES void shade127_bytes(uint8_t* d, const uint8_t* L, int n) {
  for (int i = 0; i < n; ++i)
    d[i] = static_cast<uint8_t>(div127(static_cast<uint16_t>(d[i] * static_cast<uint16_t>(127 - L[i]))));
}

// Per-byte levels of a chunk from the channel table: byte v of B, G, R reads entry v + 2 x
// position (a row offset, level x 256); the fourth byte gets level 0, which keeps dst.
void channel_levels(uint8_t* L, const uint32_t* src, int n, const uint8_t* lev) {
  for (int k = 0; k < n; ++k) {
    const uint32_t s = src[k];
    L[4 * k] = lev[s & 255];
    L[4 * k + 1] = lev[(s >> 8) & 255];
    L[4 * k + 2] = lev[(s >> 16) & 255];
    L[4 * k + 3] = 0;
  }
}

// The slot's per-channel levels at a position, as bytes; false for a slot that doesn't exist.
bool channel_level_table(int32_t slot, int32_t position, uint8_t lev[256]) {
  if (slot < 0 || slot >= mix_lumakey_slots) return false;
  position = position < 0 ? 0 : position > 254 ? 254 : position;
  const int32_t* chan = mix_lumakey_tables[slot].channel + 2 * position;
  for (int v = 0; v < 256; ++v) lev[v] = static_cast<uint8_t>(chan[v] >> 8);
  return true;
}

inline uint8_t* as_bytes(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
inline const uint8_t* as_bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }

}  // namespace

namespace {
inline uint32_t ct(int32_t row, uint32_t v) { return coltab[row * 256 + v]; }
inline bool table_is_formula() { return coltab_rows_follow_formula(0, 128); }
}  // namespace

void xfade_lumakey_channels_ref(int32_t slot, uint32_t* dst, const uint32_t* src,
                                int64_t pixels, int32_t position) {
  uint8_t lev[256];
  if (!dst || !src || !coltab || !channel_level_table(slot, position, lev)) return;
  for (int64_t i = 0; i < pixels; ++i) {
    const uint32_t s = src[i], d = dst[i];
    uint32_t out = d & 0xFF000000u;
    for (int c = 0; c < 24; c += 8) {
      const uint32_t sv = (s >> c) & 255, dv = (d >> c) & 255, l = lev[sv];
      out |= ((ct(l, sv) + ct(127 - l, dv)) & 255) << c;
    }
    dst[i] = out;
  }
}

void xfade_lumashade_channels_ref(int32_t slot, uint32_t* dst, const uint32_t* src,
                                  int64_t pixels, int32_t position) {
  uint8_t lev[256];
  if (!dst || !src || !coltab || !channel_level_table(slot, position, lev)) return;
  for (int64_t i = 0; i < pixels; ++i) {
    const uint32_t s = src[i], d = dst[i];
    uint32_t out = d & 0xFF000000u;
    for (int c = 0; c < 24; c += 8) out |= ct(127 - lev[(s >> c) & 255], (d >> c) & 255) << c;
    dst[i] = out;
  }
}

void xfade_lumakey_channels(int32_t slot, uint32_t* dst, const uint32_t* src, int64_t pixels,
                            int32_t position) {
  if (!table_is_formula()) {
    xfade_lumakey_channels_ref(slot, dst, src, pixels, position);
    return;
  }
  uint8_t lev[256];
  if (!dst || !src || !channel_level_table(slot, position, lev)) return;
  alignas(64) uint8_t L[4 * kChunk];
  for (int64_t i = 0; i < pixels; i += kChunk) {
    const int n = static_cast<int>(pixels - i < kChunk ? pixels - i : kChunk);
    channel_levels(L, src + i, n, lev);
    blend127_bytes(as_bytes(dst + i), as_bytes(src + i), L, 4 * n);
  }
}

void xfade_lumashade_channels(int32_t slot, uint32_t* dst, const uint32_t* src,
                              int64_t pixels, int32_t position) {
  if (!table_is_formula()) {
    xfade_lumashade_channels_ref(slot, dst, src, pixels, position);
    return;
  }
  uint8_t lev[256];
  if (!dst || !src || !channel_level_table(slot, position, lev)) return;
  alignas(64) uint8_t L[4 * kChunk];
  for (int64_t i = 0; i < pixels; i += kChunk) {
    const int n = static_cast<int>(pixels - i < kChunk ? pixels - i : kChunk);
    channel_levels(L, src + i, n, lev);
    shade127_bytes(as_bytes(dst + i), L, 4 * n);
  }
}

void xfade_alfa_blend_ref(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t position) {
  if (!dst || !src || !coltab) return;
  position = position < 0 ? 0 : position > 255 ? 255 : position;
  for (int64_t i = 0; i < pixels; ++i) {
    const uint32_t s = src[i], d = dst[i];
    const int32_t a = static_cast<int32_t>(((s >> 24) * static_cast<uint32_t>(position)) >> 9);
    uint32_t out = d & 0xFF000000u;
    for (int c = 0; c < 24; c += 8)
      out |= ((ct(a, (s >> c) & 255) + ct(127 - a, (d >> c) & 255)) & 255) << c;
    dst[i] = out;
  }
}

void xfade_alfa_blend(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t position) {
  if (table_is_formula())
    xfade_alfa_blend_fast(dst, src, pixels, position);
  else
    xfade_alfa_blend_ref(dst, src, pixels, position);
}

void xfade_colorkey_outline_wh(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h,
                               const uint8_t* set, uint32_t colour) {
  if (!dst || !src || !set || w <= 0 || h <= 0) return;
  int64_t first, last;
  interior_run(w, h, &first, &last);
  for (int64_t i = first; i <= last; ++i)
    if (!set[xfade_colour_class(src[i - 1])] || !set[xfade_colour_class(src[i + 1])] ||
        !set[xfade_colour_class(src[i - w])] || !set[xfade_colour_class(src[i + w])])
      dst[i] = colour;
}

void xfade_colorkey_copy(uint32_t* dst, const uint32_t* src, int64_t pixels, const uint8_t* set) {
  if (!dst || !src || !set) return;
  for (int64_t i = 0; i < pixels; ++i)
    if (!set[xfade_colour_class(src[i])]) dst[i] = src[i];
}
