// Fast forms of the colour kernels. Where the processor has byte permutes over 128 bytes
// (AVX-512 VBMI), a 256-entry byte table is four registers and a lookup of 64 bytes is two
// permutes and a blend; the hue rotation looks every byte up in its two colour-table rows and
// adds the two results after turning the channels within each pixel. Elsewhere the hue
// rotation folds its six colour-table reads into three 32-bit tables, one per input channel,
// whose entries already sit in their output bytes: the colour table's rows k and 127 - k never
// sum past 255, so the three entries add without carries (checked when the tables are made; a
// table that could carry takes the plain loop). Curves use the same three-table form;
// posterize divides by a reciprocal in 16-bit lanes the compiler vectorises.
#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/kernels/mix_clones.h"
#include "posteffects/kernels/pe_colour.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PE_HAVE_VBMI 1
#define PE_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#endif

int32_t pe_colour_permutes = 1;

namespace {
#ifdef PE_HAVE_VBMI
bool has_vbmi() {
  static const bool ok = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  return ok && pe_colour_permutes;
}

constexpr unsigned long long kRgbBytes = 0x7777777777777777ull;  // B, G, R of 16 pixels

// Whole groups of 16 pixels: B, G and R through t; returns the pixels done.
PE_VBMI int64_t curve_vbmi(uint32_t* px, int64_t n, const uint8_t* t) {
  const __m512i t0 = _mm512_loadu_si512(t), t1 = _mm512_loadu_si512(t + 64);
  const __m512i t2 = _mm512_loadu_si512(t + 128), t3 = _mm512_loadu_si512(t + 192);
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i v = _mm512_loadu_si512(px + i);
    const __m512i lo = _mm512_permutex2var_epi8(t0, v, t1);
    const __m512i hi = _mm512_permutex2var_epi8(t2, v, t3);
    _mm512_mask_storeu_epi8(px + i, kRgbBytes, _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), lo, hi));
  }
  return i;
}

// Output byte o of each pixel takes ra's byte src_a[o] plus rl's byte src_l[o].
PE_VBMI int64_t hue_vbmi(uint32_t* px, int64_t n, const uint8_t* ra, const uint8_t* rl, const int* src_a,
                         const int* src_l) {
  alignas(64) uint8_t ca[64], cl[64];
  for (int j = 0; j < 64; ++j) {
    const int o = j & 3, base = j & 12;  // byte index within the 16-byte lane
    ca[j] = static_cast<uint8_t>(o == 3 ? 0x80 : base + src_a[o]);
    cl[j] = static_cast<uint8_t>(o == 3 ? 0x80 : base + src_l[o]);
  }
  const __m512i sa = _mm512_load_si512(ca), sl = _mm512_load_si512(cl);
  const __m512i a0 = _mm512_loadu_si512(ra), a1 = _mm512_loadu_si512(ra + 64);
  const __m512i a2 = _mm512_loadu_si512(ra + 128), a3 = _mm512_loadu_si512(ra + 192);
  const __m512i l0 = _mm512_loadu_si512(rl), l1 = _mm512_loadu_si512(rl + 64);
  const __m512i l2 = _mm512_loadu_si512(rl + 128), l3 = _mm512_loadu_si512(rl + 192);
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i v = _mm512_loadu_si512(px + i);
    const __mmask64 top = _mm512_movepi8_mask(v);
    const __m512i x = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(a0, v, a1), _mm512_permutex2var_epi8(a2, v, a3));
    const __m512i y = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(l0, v, l1), _mm512_permutex2var_epi8(l2, v, l3));
    const __m512i r = _mm512_add_epi8(_mm512_shuffle_epi8(x, sa), _mm512_shuffle_epi8(y, sl));
    _mm512_mask_storeu_epi8(px + i, kRgbBytes, r);
  }
  return i;
}
#endif

int64_t pixel_count(int64_t count) {
  const int64_t all = static_cast<int64_t>(screen_width) * screen_height;
  return count < 0 || count > all ? all : count;
}

struct channel_tables {
  uint32_t b[256], g[256], r[256];
};

void apply_tables(uint32_t* pixels, int64_t n, const channel_tables& t) {
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t p0 = pixels[i], p1 = pixels[i + 1], p2 = pixels[i + 2], p3 = pixels[i + 3];
    pixels[i] = (p0 & 0xFF000000u) + t.b[p0 & 255] + t.g[(p0 >> 8) & 255] + t.r[(p0 >> 16) & 255];
    pixels[i + 1] = (p1 & 0xFF000000u) + t.b[p1 & 255] + t.g[(p1 >> 8) & 255] + t.r[(p1 >> 16) & 255];
    pixels[i + 2] = (p2 & 0xFF000000u) + t.b[p2 & 255] + t.g[(p2 >> 8) & 255] + t.r[(p2 >> 16) & 255];
    pixels[i + 3] = (p3 & 0xFF000000u) + t.b[p3 & 255] + t.g[(p3 >> 8) & 255] + t.r[(p3 >> 16) & 255];
  }
  for (; i < n; ++i) {
    const uint32_t p = pixels[i];
    pixels[i] = (p & 0xFF000000u) + t.b[p & 255] + t.g[(p >> 8) & 255] + t.r[(p >> 16) & 255];
  }
}

int row_max(const uint8_t* row) {
  int m = 0;
  for (int v = 0; v < 256; ++v) m = row[v] > m ? row[v] : m;
  return m;
}

MIX_CLONES void posterize_bytes(uint8_t* b, int64_t n, uint16_t level, uint16_t recip) {
  for (int64_t i = 0; i < n; ++i) {
    const uint16_t q = static_cast<uint16_t>((static_cast<uint32_t>(b[i]) * recip) >> 16);
    b[i] = static_cast<uint8_t>(q * level);
  }
}
}  // namespace

void pe_hue_rotate(uint32_t* pixels, int32_t level, int64_t count) {
  if (!pixels || !coltab || level < 0 || level > 383 || count == 0) return;
  const int32_t sector = level / 128, L = level - 128 * sector, a = 127 - L;
  const uint8_t* ta = coltab + a * 256;
  const uint8_t* tl = coltab + L * 256;
  const int64_t n = pixel_count(count);
#ifdef PE_HAVE_VBMI
  if (has_vbmi()) {
    // Output o (B 0, G 1, R 2) takes input (o - sector) mod 3 through row a and
    // (o - sector - 1) mod 3 through row L.
    int src_a[3], src_l[3];
    for (int o = 0; o < 3; ++o) {
      src_a[o] = (o - sector + 6) % 3;
      src_l[o] = (o - sector + 5) % 3;
    }
    const int64_t done = hue_vbmi(pixels, n, ta, tl, src_a, src_l);
    if (done < n) pe_hue_rotate_ref(pixels + done, level, n - done);
    return;
  }
#endif
  if (row_max(ta) + row_max(tl) > 255) {
    pe_hue_rotate_ref(pixels, level, count);
    return;
  }
  // Output byte shifts: R 16, G 8, B 0. Sector 0: R <- a R + L G, G <- a G + L B, B <- a B + L R.
  // Input channel c feeds through row a the output it lands on with the sector's turn, and
  // through row L the output before that one.
  static constexpr int shift_of[3] = {0, 8, 16};  // channel 0 B, 1 G, 2 R
  channel_tables t;
  uint32_t* dst[3] = {t.b, t.g, t.r};
  for (int c = 0; c < 3; ++c) {
    // Sector s: output o takes input (o + s) through row a and (o + s + 1) through row L
    // (channels in the order R, G, B as the rows of the formula turn: R -> G -> B -> R).
    // In B, G, R numbering (B 0, G 1, R 2) the turn R -> G -> B is c -> c - 1.
    const int oa = ((c + sector) % 3);      // output fed by row a from input c
    const int ol = ((c + sector + 1) % 3);  // output fed by row L from input c
    for (int v = 0; v < 256; ++v)
      dst[c][v] = static_cast<uint32_t>(ta[v]) << shift_of[oa] | static_cast<uint32_t>(tl[v]) << shift_of[ol];
  }
  apply_tables(pixels, n, t);
}

void pe_curve_rgb(uint32_t* pixels, const uint8_t* table, int64_t count) {
  if (!pixels || !table) return;
  int64_t n = pixel_count(count);
#ifdef PE_HAVE_VBMI
  if (has_vbmi()) {
    const int64_t done = curve_vbmi(pixels, n, table);
    pixels += done;
    n -= done;
  }
#endif
  channel_tables t;
  for (int v = 0; v < 256; ++v) {
    t.b[v] = table[v];
    t.g[v] = static_cast<uint32_t>(table[v]) << 8;
    t.r[v] = static_cast<uint32_t>(table[v]) << 16;
  }
  apply_tables(pixels, n, t);
}

void pe_posterize(uint32_t* pixels, int32_t level, int64_t count) {
  if (!pixels || level < 1 || level > 255) return;
  if (level == 1) return;  // v / 1 x 1 = v
#ifdef PE_HAVE_VBMI
  if (has_vbmi()) {
    uint8_t t[256];
    for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(v / level * level);
    pe_curve_rgb(pixels, t, count);
    return;
  }
#endif
  // ceil(65536 / level): exact for v <= 255 since v x (recip x level - 65536) < 65536.
  const uint16_t recip = static_cast<uint16_t>((65536 + level - 1) / level);
  const int64_t n = pixel_count(count);
  uint8_t* b = reinterpret_cast<uint8_t*>(pixels);
  // The fourth byte goes through too and is put back: one flat byte loop vectorises.
  int64_t i = 0;
  constexpr int64_t kChunk = 1024;
  uint8_t keep[kChunk];
  for (; i < n; i += kChunk) {
    const int64_t m = n - i < kChunk ? n - i : kChunk;
    for (int64_t k = 0; k < m; ++k) keep[k] = b[(i + k) * 4 + 3];
    posterize_bytes(b + i * 4, m * 4, static_cast<uint16_t>(level), recip);
    for (int64_t k = 0; k < m; ++k) b[(i + k) * 4 + 3] = keep[k];
  }
}

void pe_palette_plane(uint32_t* dst, const uint8_t* plane, const uint32_t* palette, int64_t count) {
  if (!dst || !plane || !palette) return;
  const int64_t n = pixel_count(count);
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    dst[i] = palette[plane[i]];
    dst[i + 1] = palette[plane[i + 1]];
    dst[i + 2] = palette[plane[i + 2]];
    dst[i + 3] = palette[plane[i + 3]];
  }
  for (; i < n; ++i) dst[i] = palette[plane[i]];
}
