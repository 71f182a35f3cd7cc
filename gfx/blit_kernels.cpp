// Row kernels of the blits and blitters. The fast blends through the colour table compute
// row[L][v] = v x L / 127 instead of looking it up (bit-exact when the table follows its
// formula), byte by byte with a per-byte level so the compiler vectorises them; the fourth
// byte takes level 0, which keeps the destination's byte. Saturating and folding adds work on
// whole pixels with the carries of each byte found by bit tricks.
#include "gfx/blit_kernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/coltab.h"

#include "gfx/kernel_clones.h"

namespace {
constexpr int kChunk = 256;  // pixels per pass through the per-byte work buffers

const std::vector<uint8_t>& formula_rows() {
  static const std::vector<uint8_t> rows = [] {
    std::vector<uint8_t> r(256 * 256);
    for (int k = 0; k < 256; ++k)
      for (int v = 0; v < 256; ++v) r[k * 256 + v] = coltab_formula(k, v);
    return r;
  }();
  return rows;
}

inline const uint8_t* ct_row(int L) { return coltab + L * 256; }

// One channel of the level blend, as the table defines it.
inline uint32_t ct_blend(int L, uint32_t s, uint32_t d) {
  return (ct_row(L)[s] + ct_row(127 - L)[d]) & 255u;
}

inline uint32_t level_pixel_ref(uint32_t dp, uint32_t sp, int L, uint32_t tint) {
  uint32_t out = dp & 0xFF000000u;
  for (int c = 0; c < 24; c += 8) {
    uint32_t s = (sp >> c) & 255, d = (dp >> c) & 255;
    if (tint) s = (s * ((tint >> c) & 255)) >> 8;
    out |= ct_blend(L, s, d) << c;
  }
  return out;
}

// n / 127 rounded down for n <= 32385 (255 x 127), and n / 255 for n <= 65025: one high
// multiply and a shift each (checked for every n in the tests of the kernels).
inline uint16_t mul_high(uint16_t n, uint16_t m) {
  return static_cast<uint16_t>((static_cast<uint32_t>(n) * m) >> 16);
}
inline uint16_t div127(uint16_t n) { return static_cast<uint16_t>(mul_high(n, 33027) >> 6); }
inline uint16_t div255(uint16_t n) { return static_cast<uint16_t>(mul_high(n, 32897) >> 7); }

// Per byte: (s x L) / 127 + (d x (127 - L)) / 127, each quotient rounded down.
SORM_CLONES void blend_bytes(uint8_t* d, const uint8_t* sv, const uint8_t* lv, int32_t nb) {
  for (int32_t j = 0; j < nb; ++j) {
    const uint16_t L = lv[j];
    const uint16_t a = div127(static_cast<uint16_t>(sv[j] * L));
    const uint16_t b = div127(static_cast<uint16_t>(d[j] * (127 - L)));
    d[j] = static_cast<uint8_t>(a + b);
  }
}

// Per byte, with the fourth byte of every pixel kept (k = 0xFF there):
// min(255, s x d / 127), the formula of coltab row s at column d.
SORM_CLONES void multiply_bytes(uint8_t* d, const uint8_t* s, const uint8_t* k, int32_t nb) {
  for (int32_t j = 0; j < nb; ++j) {
    const uint16_t p = static_cast<uint16_t>(s[j] * d[j]);
    const uint8_t r = static_cast<uint8_t>(div127(std::min<uint16_t>(p, 32385)));
    d[j] = static_cast<uint8_t>((r & ~k[j]) | (d[j] & k[j]));
  }
}

// Per byte: v x c / 255 (c = 0 in the fourth byte).
SORM_CLONES void shade_bytes(uint8_t* out, const uint8_t* v, const uint8_t* c, int32_t nb) {
  for (int32_t j = 0; j < nb; ++j)
    out[j] = static_cast<uint8_t>(div255(static_cast<uint16_t>(v[j] * c[j])));
}

// Per byte: min(255, d + ((v x amount) >> 8) x c / 255) (c = 0 in the fourth byte).
SORM_CLONES void add_mask_bytes(uint8_t* d, const uint8_t* v, const uint8_t* c, uint16_t amount,
                                int32_t nb) {
  for (int32_t j = 0; j < nb; ++j) {
    const uint16_t t = static_cast<uint16_t>(v[j] * amount) >> 8;
    const uint16_t a = div255(static_cast<uint16_t>(t * c[j]));
    d[j] = static_cast<uint8_t>(std::min<uint16_t>(255, d[j] + a));
  }
}

// Per byte: ((s x t) >> 8) x L / 127 + (d x (127 - L)) / 127, each quotient rounded down.
SORM_CLONES void blend_bytes_tinted(uint8_t* d, const uint8_t* s, const uint8_t* t,
                                    const uint8_t* lv, int32_t nb) {
  for (int32_t j = 0; j < nb; ++j) {
    const uint16_t L = lv[j];
    const uint16_t sv = static_cast<uint16_t>(s[j] * t[j]) >> 8;
    const uint16_t a = div127(static_cast<uint16_t>(sv * L));
    const uint16_t b = div127(static_cast<uint16_t>(d[j] * (127 - L)));
    d[j] = static_cast<uint8_t>(a + b);
  }
}

// Level 127 of the formula is the source's colour over the destination's fourth byte.
SORM_CLONES void copy_rgb(uint32_t* d, const uint32_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = (s[i] & 0x00FFFFFFu) | (d[i] & 0xFF000000u);
}

SORM_CLONES void alpha_levels(uint32_t* lw, const uint32_t* s, int32_t n, uint32_t mul) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t L = ((s[i] >> 24) * mul) >> 9;
    lw[i] = L | L << 8 | L << 16;
  }
}

constexpr int32_t kClearBlock = 32;  // divides kChunk

// True when every pixel of s[0 .. n) has fourth byte 0.
inline bool alpha_clear(const uint32_t* s, int32_t n) {
  uint32_t any = 0;
  if (n == kClearBlock) {
    // A fixed count the compiler turns into a few vector ors.
    for (int32_t i = 0; i < kClearBlock; ++i) any |= s[i];
  } else {
    for (int32_t i = 0; i < n; ++i) any |= s[i];
  }
  return (any >> 24) == 0;
}

SORM_CLONES void grey_expand(uint32_t* out, const uint8_t* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = v[i] * 0x010101u;
}

void fill_pattern(uint8_t* buf, uint32_t px) {
  for (int i = 0; i < kChunk; ++i) std::memcpy(buf + 4 * i, &px, 4);
}

// Per-byte sum of two pixels with the carry out of each byte as 0xFF / 0x00.
inline void add_bytes(uint32_t a, uint32_t b, uint32_t* sum, uint32_t* carry_mask) {
  const uint32_t low = (a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu);
  *sum = low ^ ((a ^ b) & 0x80808080u);
  const uint32_t carry = ((a & b) | ((a | b) & low)) & 0x80808080u;
  *carry_mask = (carry >> 7) * 255u;
}

inline uint32_t sat_add(uint32_t a, uint32_t b) {
  uint32_t s, m;
  add_bytes(a, b, &s, &m);
  return s | m;
}

// (channel x amount) >> 8 for B, G, R; the fourth byte becomes 0.
inline uint32_t scale_rgb(uint32_t s, uint32_t amount) {
  const uint32_t rb = (((s & 0x00FF00FFu) * amount) >> 8) & 0x00FF00FFu;
  const uint32_t g = (((s >> 8) & 0xFFu) * amount) & 0xFF00u;
  return rb | g;
}

struct tint_tables {
  uint8_t sat[512], scale[256], tb[256], tg[256], tr[256];
};

void build_mask8_tables(tint_tables* t, int amount, const uint8_t* colour) {
  for (int i = 0; i < 512; ++i) t->sat[i] = static_cast<uint8_t>(i < 256 ? i : 255);
  for (int i = 0; i < 256; ++i) t->scale[i] = static_cast<uint8_t>((i * amount) >> 8);
  if (colour)
    for (int i = 0; i < 256; ++i) {
      t->tr[i] = static_cast<uint8_t>(i * colour[0] / 255);
      t->tg[i] = static_cast<uint8_t>(i * colour[1] / 255);
      t->tb[i] = static_cast<uint8_t>(i * colour[2] / 255);
    }
}
}  // namespace

bool coltab_rows_follow_formula(int first, int count) {
  if (!coltab || first < 0 || count < 0 || first + count > 256) return false;
  return std::memcmp(coltab + first * 256, formula_rows().data() + first * 256,
                     static_cast<size_t>(count) * 256) == 0;
}

void blit_row_level_ref(uint32_t* d, const uint32_t* s, int32_t n, int L, uint32_t tint) {
  for (int32_t i = 0; i < n; ++i) d[i] = level_pixel_ref(d[i], s[i], L, tint);
}

void blit_row_level_fast(uint32_t* d, const uint32_t* s, int32_t n, int L, uint32_t tint) {
  if (!tint && L == 0) return;  // row 0 adds nothing and row 127 keeps the destination
  if (!tint && L == 127) {
    copy_rgb(d, s, n);
    return;
  }
  alignas(64) uint8_t lv[kChunk * 4], tv[kChunk * 4];
  fill_pattern(lv, static_cast<uint32_t>(L) * 0x010101u);
  if (tint) fill_pattern(tv, tint & 0xFFFFFFu);
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    const int32_t m = std::min(kChunk, n - i0);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(s + i0);
    uint8_t* dst = reinterpret_cast<uint8_t*>(d + i0);
    if (tint)
      blend_bytes_tinted(dst, src, tv, lv, m * 4);
    else
      blend_bytes(dst, src, lv, m * 4);
  }
}

void blit_row_alpha_ref(uint32_t* d, const uint32_t* s, int32_t n, int op, uint32_t tint) {
  const uint32_t mul = (tint || op == 255) ? 256u : static_cast<uint32_t>(op & 255);
  for (int32_t i = 0; i < n; ++i) {
    const int L = static_cast<int>(((s[i] >> 24) * mul) >> 9);
    d[i] = level_pixel_ref(d[i], s[i], L, tint);
  }
}

void blit_row_alpha_table(uint32_t* d, const uint32_t* s, int32_t n, int op, uint32_t tint) {
  const uint32_t mul = (tint || op == 255) ? 256u : static_cast<uint32_t>(op & 255);
  // The tint's per-channel factors, 256 (no change) without one.
  const uint32_t tb = tint ? tint & 255 : 256, tg = tint ? (tint >> 8) & 255 : 256,
                 tr = tint ? (tint >> 16) & 255 : 256;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t sp = s[i], dp = d[i];
    const int L = static_cast<int>(((sp >> 24) * mul) >> 9);
    const uint8_t* up = ct_row(L);
    const uint8_t* down = ct_row(127 - L);
    const uint32_t b = (up[((sp & 255) * tb) >> 8] + down[dp & 255]) & 255u;
    const uint32_t g = (up[(((sp >> 8) & 255) * tg) >> 8] + down[(dp >> 8) & 255]) & 255u;
    const uint32_t r = (up[(((sp >> 16) & 255) * tr) >> 8] + down[(dp >> 16) & 255]) & 255u;
    d[i] = (dp & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

void blit_row_alpha_fast(uint32_t* d, const uint32_t* s, int32_t n, int op, uint32_t tint) {
  const uint32_t mul = (tint || op == 255) ? 256u : static_cast<uint32_t>(op & 255);
  alignas(64) uint32_t lw[kChunk];
  alignas(64) uint8_t tv[kChunk * 4];
  if (tint) fill_pattern(tv, tint & 0xFFFFFFu);
  int32_t i0 = 0;
  while (i0 < n) {
    // Source alpha 0 is level 0, which keeps the destination: pictures with wide clear
    // margins skip them a block at a time.
    while (i0 < n && alpha_clear(s + i0, std::min(kClearBlock, n - i0))) i0 += kClearBlock;
    if (i0 >= n) break;
    int32_t i1 = i0 + kClearBlock;
    while (i1 < n && i1 - i0 < kChunk && !alpha_clear(s + i1, std::min(kClearBlock, n - i1)))
      i1 += kClearBlock;
    const int32_t m = std::min(i1, n) - i0;
    alpha_levels(lw, s + i0, m, mul);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(s + i0);
    const uint8_t* lv = reinterpret_cast<const uint8_t*>(lw);
    uint8_t* dst = reinterpret_cast<uint8_t*>(d + i0);
    if (tint)
      blend_bytes_tinted(dst, src, tv, lv, m * 4);
    else
      blend_bytes(dst, src, lv, m * 4);
    i0 += m;
  }
}

SORM_CLONES void layer_alpha_row(uint32_t* d, const uint32_t* s, int32_t n, int op) {
  const uint32_t o = static_cast<uint32_t>(op & 255);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t a = std::min(255u, (d[i] >> 24) + (((s[i] >> 24) * o) >> 8));
    d[i] = (d[i] & 0x00FFFFFFu) | a << 24;
  }
}

void blit_row_grey_level_ref(uint32_t* d, const uint8_t* v, int32_t n, int L) {
  for (int32_t i = 0; i < n; ++i) d[i] = level_pixel_ref(d[i], v[i] * 0x010101u, L, 0);
}

void blit_row_grey_level_fast(uint32_t* d, const uint8_t* v, int32_t n, int L) {
  alignas(64) uint8_t lv[kChunk * 4];
  alignas(64) uint32_t sv[kChunk];
  fill_pattern(lv, static_cast<uint32_t>(L) * 0x010101u);
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    const int32_t m = std::min(kChunk, n - i0);
    grey_expand(sv, v + i0, m);
    blend_bytes(reinterpret_cast<uint8_t*>(d + i0), reinterpret_cast<const uint8_t*>(sv), lv,
                m * 4);
  }
}

void blit_row_add_ref(uint32_t* d, const uint32_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t out = d[i] & 0xFF000000u;
    for (int c = 0; c < 24; c += 8)
      out |= std::min(255u, ((s[i] >> c) & 255) + ((d[i] >> c) & 255)) << c;
    d[i] = out;
  }
}

SORM_CLONES void blit_row_add_fast(uint32_t* d, const uint32_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = sat_add(d[i], s[i] & 0x00FFFFFFu);
}

void blit_row_add_scaled_ref(uint32_t* d, const uint32_t* s, int32_t n, int amount) {
  uint8_t scale[256];
  for (int i = 0; i < 256; ++i) scale[i] = static_cast<uint8_t>((i * (amount & 255)) >> 8);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t out = d[i] & 0xFF000000u;
    for (int c = 0; c < 24; c += 8)
      out |= std::min(255u, scale[(s[i] >> c) & 255] + ((d[i] >> c) & 255)) << c;
    d[i] = out;
  }
}

SORM_CLONES void blit_row_add_scaled_fast(uint32_t* d, const uint32_t* s, int32_t n,
                                          int amount) {
  const uint32_t a = static_cast<uint32_t>(amount & 255);
  for (int32_t i = 0; i < n; ++i) d[i] = sat_add(d[i], scale_rgb(s[i], a));
}

void blit_row_multiply_ref(uint32_t* d, const uint32_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t out = d[i] & 0xFF000000u;
    for (int c = 0; c < 24; c += 8)
      out |= static_cast<uint32_t>(coltab[((s[i] >> c) & 255) * 256 + ((d[i] >> c) & 255)]) << c;
    d[i] = out;
  }
}

void blit_row_multiply_fast(uint32_t* d, const uint32_t* s, int32_t n) {
  alignas(64) uint8_t keep[kChunk * 4];
  fill_pattern(keep, 0xFF000000u);
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    const int32_t m = std::min(kChunk, n - i0);
    multiply_bytes(reinterpret_cast<uint8_t*>(d + i0), reinterpret_cast<const uint8_t*>(s + i0),
                   keep, m * 4);
  }
}

void blit_row_add_fold_ref(uint32_t* d, const uint32_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t out = d[i] & 0xFF000000u;
    for (int c = 0; c < 24; c += 8) {
      const uint32_t t = ((s[i] >> c) & 255) + ((d[i] >> c) & 255);
      out |= (t <= 255 ? t : 511 - t) << c;
    }
    d[i] = out;
  }
}

// 511 - t for t = 256..510 is the low byte of t inverted.
SORM_CLONES void blit_row_add_fold_fast(uint32_t* d, const uint32_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t sum, m;
    add_bytes(d[i], s[i] & 0x00FFFFFFu, &sum, &m);
    d[i] = sum ^ m;
  }
}

void blit_row_add_mask8_ref(uint32_t* d, const uint8_t* v, int32_t n, int amount,
                            const uint8_t* colour) {
  tint_tables t;
  build_mask8_tables(&t, amount & 255, colour);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t sv = t.scale[v[i]], px = d[i];
    const uint32_t B = px & 255, G = (px >> 8) & 255, R = (px >> 16) & 255;
    uint32_t b2, g2, r2;
    if (colour) {
      b2 = t.sat[B + t.tb[sv]];
      g2 = t.sat[G + t.tg[sv]];
      r2 = t.sat[R + t.tr[sv]];
    } else {
      b2 = t.sat[B + sv];
      g2 = t.sat[G + sv];
      r2 = t.sat[R + sv];
    }
    d[i] = (px & 0xFF000000u) | r2 << 16 | g2 << 8 | b2;
  }
}

void blit_row_add_mask8_fast(uint32_t* d, const uint8_t* v, int32_t n, int amount,
                             const uint8_t* colour) {
  alignas(64) uint8_t cp[kChunk * 4];
  alignas(64) uint32_t vv[kChunk];
  // Without a colour every channel adds t x 255 / 255 = t.
  fill_pattern(cp, colour ? static_cast<uint32_t>(colour[0]) << 16 | colour[1] << 8 | colour[2]
                          : 0x00FFFFFFu);
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    const int32_t m = std::min(kChunk, n - i0);
    grey_expand(vv, v + i0, m);
    add_mask_bytes(reinterpret_cast<uint8_t*>(d + i0), reinterpret_cast<const uint8_t*>(vv), cp,
                   static_cast<uint16_t>(amount & 255), m * 4);
  }
}

void blit_row_mask8_colour_ref(uint32_t* d, const uint8_t* v, int32_t n, const uint8_t* colour) {
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i)
    palette[i] = (i * colour[0] / 255) << 16 | (i * colour[1] / 255) << 8 | (i * colour[2] / 255);
  for (int32_t i = 0; i < n; ++i) d[i] = palette[v[i]];
}

void blit_row_mask8_colour_fast(uint32_t* d, const uint8_t* v, int32_t n, const uint8_t* colour) {
  alignas(64) uint8_t cp[kChunk * 4];
  alignas(64) uint32_t vv[kChunk];
  fill_pattern(cp, static_cast<uint32_t>(colour[0]) << 16 | colour[1] << 8 | colour[2]);
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    const int32_t m = std::min(kChunk, n - i0);
    grey_expand(vv, v + i0, m);
    shade_bytes(reinterpret_cast<uint8_t*>(d + i0), reinterpret_cast<const uint8_t*>(vv), cp,
                m * 4);
  }
}

SORM_CLONES void blit_row_keyed(uint32_t* d, const uint32_t* s, int32_t n, uint32_t key) {
  const uint32_t k = key | 0xFF000000u;
  for (int32_t i = 0; i < n; ++i) d[i] = s[i] == k ? d[i] : s[i];
}

SORM_CLONES void blit_row_grey8(uint32_t* d, const uint8_t* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = v[i] * 0x010101u;
}

SORM_CLONES void blit_row_grey8_keyed(uint32_t* d, const uint8_t* v, int32_t n, uint8_t key) {
  for (int32_t i = 0; i < n; ++i) d[i] = v[i] == key ? d[i] : v[i] * 0x010101u;
}

