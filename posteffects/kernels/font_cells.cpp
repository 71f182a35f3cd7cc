/*
 * Redraws the frame as a grid of character cells: each cell is averaged, the average picks a glyph
 * through a 256-entry map, and the glyph's set bits are painted in the average colour over the
 * cell's own pixels. The luma members use one glyph per cell, the rgb members one glyph per colour
 * channel. The exported functions fix the cell size and go through a dispatcher that chooses AVX2,
 * SSE2 or plain code, all giving the same pixels. Cells do not overlap and each is summed
 * completely before it is written, so working in place is possible.
 */
#include "posteffects/kernels/font_cells.h"

#include "core/mem.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Read on every call, so a change takes effect at the next one. Clearing it sends the x86 kernels
// to the SSE2 path even where AVX2 exists; it cannot turn AVX2 on where the processor lacks it.
bool pe_font_lanes_allowed = true;

namespace {
// Glyph layout and the averaging shift of a cell size.
template <int CW, int CH>
struct cell_shape {
  // A glyph takes 32 bytes at 16x16, 16 at 8x16 and 8 at 8x8, with rows stored top to bottom.
  static constexpr int row_bytes = CW / 8, glyph_bytes = row_bytes * CH;
  // The shift is the base-2 logarithm of the pixel count, so sum >> shift is the truncated
  // average. The last case is right for 64 pixels only; another cell size needs its own entry
  // here.
  static constexpr int shift = CW * CH == 256 ? 8 : CW * CH == 128 ? 7 : 6;
};

// Every whole cell, bands from the top, cells left to right: draw(cell top-left, row pitch).
template <int CW, int CH, typename Draw>
void each_cell(uint32_t* frame, const uint8_t* glyphs, const uint8_t* map, Draw draw) {
  const int64_t W = screen_width, H = screen_height;
  // Columns and rows beyond the last whole cell are left as they were: at a width of 1366 and
  // 16-pixel cells, 85 cells cover 1360 columns and 6 remain untouched.
  const int64_t nx = W / CW, ny = H / CH;
  if (!frame || !glyphs || !map || nx == 0 || ny == 0) return;
  for (int64_t k = 0; k < ny; ++k)
    for (int64_t i = 0; i < nx; ++i) draw(frame + k * CH * W + i * CW, W);
}

template <int CW, int CH, bool RGB>
void cells_ref(uint32_t* frame, const uint8_t* glyphs, const uint8_t* map) {
  using S = cell_shape<CW, CH>;
  each_cell<CW, CH>(frame, glyphs, map, [&](uint32_t* cell, int64_t W) {
    constexpr int row_bytes = S::row_bytes, glyph_bytes = S::glyph_bytes, shift = S::shift;
    // A 16x16 cell sums to at most 256 x 255 = 65280 per channel.
    uint32_t sb = 0, sg = 0, sr = 0;
    for (int y = 0; y < CH; ++y)
      for (int x = 0; x < CW; ++x) {
        const uint32_t p = cell[y * W + x];
        sb += p & 255;
        sg += (p >> 8) & 255;
        sr += (p >> 16) & 255;
      }
    const uint32_t ab = sb >> shift, ag = sg >> shift, ar = sr >> shift;
    auto bit = [&](uint8_t g, int x, int y) {
      // Bit 7 is the leftmost pixel of a glyph byte. glyphs must reach past the highest glyph
      // number found in map: number 255 at 16x16 ends at byte 8191.
      return (glyphs[g * glyph_bytes + y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
    };
    if (!RGB) {
      // Averages of 200, 100 and 60 look up map[120]. Unset bits write 0 to the whole pixel and
      // set ones carry no fourth byte either, so this form clears that byte.
      const uint8_t g = map[(ab + ag + ar) / 3];
      const uint32_t colour = ar << 16 | ag << 8 | ab;
      for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) cell[y * W + x] = bit(g, x, y) ? colour : 0;
    } else {
      // Each channel picks its glyph from its own average, so the three shapes overlap and mix in
      // colour. Unlike the luma form, this one keeps the fourth byte of each pixel.
      const uint8_t gb = map[ab], gg = map[ag], gr = map[ar];
      for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) {
          uint32_t& p = cell[y * W + x];
          p = (p & 0xFF000000u) | (bit(gr, x, y) ? ar << 16 : 0) | (bit(gg, x, y) ? ag << 8 : 0) |
              (bit(gb, x, y) ? ab : 0);
        }
    }
  });
}

// Eight all-ones or all-zeros pixel masks per glyph byte, bit 7 first.
// The same masks kept to one channel byte (B, G, R) each, for the rgb members.
struct byte_masks {
  // Eight pixels fill 32 bytes, so every row of both tables starts on a 32-byte boundary, as the
  // aligned loads in mask8 and ink require.
  alignas(32) uint32_t m[256][8];
  alignas(32) uint32_t channel[3][256][8];
  byte_masks() {
    for (int b = 0; b < 256; ++b)
      for (int x = 0; x < 8; ++x) {
        m[b][x] = (b >> (7 - x)) & 1 ? 0xFFFFFFFFu : 0;
        for (int c = 0; c < 3; ++c) channel[c][b][x] = m[b][x] & (0xFFu << (8 * c));
      }
  }
};
// Filled once during static initialisation and only read afterwards. The vector kernels depend on
// it being ready before their first call.
const byte_masks masks;

#if defined(__x86_64__)
// B, G, R, fourth sums of a cell: bytes widened to 16 bits, two pixels a lane group. A lane
// holds at most half the cell's pixels x 255 (128 x 255 for 16x16), so 16 bits never wrap.
template <int CW, int CH>
inline void cell_sums(const uint32_t* cell, int64_t W, uint32_t* sb, uint32_t* sg, uint32_t* sr) {
  const __m128i z = _mm_setzero_si128();
  __m128i acc = z;
  for (int y = 0; y < CH; ++y) {
    const __m128i* r = reinterpret_cast<const __m128i*>(cell + y * W);
    for (int q = 0; q < CW / 4; ++q) {
      const __m128i p = _mm_loadu_si128(r + q);
      // Widening puts two pixels side by side as B, G, R, fourth, so adding the low and high
      // halves gathers even columns in lanes 0..3 and odd ones in lanes 4..7. The pairs are joined
      // in 32 bits after the loop.
      acc = _mm_add_epi16(acc, _mm_add_epi16(_mm_unpacklo_epi8(p, z), _mm_unpackhi_epi8(p, z)));
    }
  }
  alignas(16) uint16_t l[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(l), acc);
  *sb = uint32_t{l[0]} + l[4];
  *sg = uint32_t{l[1]} + l[5];
  *sr = uint32_t{l[2]} + l[6];
}

// half 0 covers bits 7..4, the left four pixels, and half 1 bits 3..0. The offset of 16 bytes
// keeps the load aligned.
inline __m128i mask4(const uint8_t g, int half) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(masks.m[g] + half * 4));
}

template <int CW, int CH, bool RGB>
void cells_sse2(uint32_t* frame, const uint8_t* glyphs, const uint8_t* map) {
  using S = cell_shape<CW, CH>;
  each_cell<CW, CH>(frame, glyphs, map, [&](uint32_t* cell, int64_t W) {
    constexpr int row_bytes = S::row_bytes, glyph_bytes = S::glyph_bytes, shift = S::shift;
    uint32_t sb, sg, sr;
    cell_sums<CW, CH>(cell, W, &sb, &sg, &sr);
    const uint32_t ab = sb >> shift, ag = sg >> shift, ar = sr >> shift;
    if (!RGB) {
      const uint8_t* g = glyphs + map[(ab + ag + ar) / 3] * glyph_bytes;
      const __m128i colour = _mm_set1_epi32(static_cast<int32_t>(ar << 16 | ag << 8 | ab));
      for (int y = 0; y < CH; ++y) {
        __m128i* r = reinterpret_cast<__m128i*>(cell + y * W);
        // One glyph byte spans two steps of four pixels: in a 16-pixel row, q = 0..3 reads bytes
        // 0, 0, 1, 1 and halves 0, 1, 0, 1.
        for (int q = 0; q < CW / 4; ++q)
          _mm_storeu_si128(r + q, _mm_and_si128(colour, mask4(g[y * row_bytes + q / 2], q & 1)));
      }
    } else {
      const uint8_t* gb = glyphs + map[ab] * glyph_bytes;
      const uint8_t* gg = glyphs + map[ag] * glyph_bytes;
      const uint8_t* gr = glyphs + map[ar] * glyph_bytes;
      // Each colour register holds a single channel's bits, so the full-pixel masks cannot let one
      // glyph touch another channel.
      const __m128i cb = _mm_set1_epi32(static_cast<int32_t>(ab)), cg = _mm_set1_epi32(static_cast<int32_t>(ag << 8));
      const __m128i cr = _mm_set1_epi32(static_cast<int32_t>(ar << 16));
      const __m128i top = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
      for (int y = 0; y < CH; ++y) {
        __m128i* r = reinterpret_cast<__m128i*>(cell + y * W);
        for (int q = 0; q < CW / 4; ++q) {
          const int at = y * row_bytes + q / 2, half = q & 1;
          __m128i v = _mm_and_si128(_mm_loadu_si128(r + q), top);
          v = _mm_or_si128(v, _mm_and_si128(cb, mask4(gb[at], half)));
          v = _mm_or_si128(v, _mm_and_si128(cg, mask4(gg[at], half)));
          v = _mm_or_si128(v, _mm_and_si128(cr, mask4(gr[at], half)));
          _mm_storeu_si128(r + q, v);
        }
      }
    }
  });
}
// The target attribute allows AVX2 instructions in this function alone, so the rest can be built
// for processors without them. Callers need the same target for it to be inlined.
__attribute__((target("avx2"))) inline __m256i mask8(uint8_t g) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.m[g]));
}
__attribute__((target("avx2"))) inline __m256i ink(int c, uint8_t g) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.channel[c][g]));
}

// The same eight pixels a step with AVX2: one 32-byte mask per glyph byte, and the sums over
// four pixel slots (a quarter of the cell each, so 16-bit lanes never wrap).
template <int CW, int CH, bool RGB>
__attribute__((target("avx2"))) inline void cell_avx2(uint32_t* cell, int64_t W, const uint8_t* glyphs,
                                                      const uint8_t* map) {
  using S = cell_shape<CW, CH>;
  constexpr int row_bytes = S::row_bytes, glyph_bytes = S::glyph_bytes, shift = S::shift;
  const __m256i z = _mm256_setzero_si256();
  __m256i acc = z;
  for (int y = 0; y < CH; ++y) {
    const __m256i* r = reinterpret_cast<const __m256i*>(cell + y * W);
    for (int q = 0; q < CW / 8; ++q) {
      const __m256i p = _mm256_loadu_si256(r + q);
      // The unpacking works within each 128-bit half, which yields four slots of B, G, R, fourth.
      // In a 16x16 cell a slot collects 64 pixels, at most 16320 per lane.
      acc = _mm256_add_epi16(acc, _mm256_add_epi16(_mm256_unpacklo_epi8(p, z), _mm256_unpackhi_epi8(p, z)));
    }
  }
  // Fold the four slots in registers: B, G, R, fourth of the whole cell in one 64-bit word.
  __m128i h = _mm_add_epi16(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  // Adding the upper slot to the lower completes the sums. The largest, 65280, still fits 16 bits,
  // so no carry spills into the neighbouring channel of the 64-bit word.
  h = _mm_add_epi16(h, _mm_srli_si128(h, 8));
  const uint64_t sums = static_cast<uint64_t>(_mm_cvtsi128_si64(h));
  const uint32_t ab = static_cast<uint32_t>(sums & 0xFFFF) >> shift;
  const uint32_t ag = static_cast<uint32_t>((sums >> 16) & 0xFFFF) >> shift;
  const uint32_t ar = static_cast<uint32_t>((sums >> 32) & 0xFFFF) >> shift;
  if (!RGB) {
    const uint8_t* g = glyphs + map[(ab + ag + ar) / 3] * glyph_bytes;
    const __m256i colour = _mm256_set1_epi32(static_cast<int32_t>(ar << 16 | ag << 8 | ab));
    for (int y = 0; y < CH; ++y) {
      __m256i* r = reinterpret_cast<__m256i*>(cell + y * W);
      for (int q = 0; q < CW / 8; ++q)
        _mm256_storeu_si256(r + q, _mm256_and_si256(colour, mask8(g[y * row_bytes + q])));
    }
    return;
  }
  const uint8_t* gb = glyphs + map[ab] * glyph_bytes;
  const uint8_t* gg = glyphs + map[ag] * glyph_bytes;
  const uint8_t* gr = glyphs + map[ar] * glyph_bytes;
  const __m256i colour = _mm256_set1_epi32(static_cast<int32_t>(ar << 16 | ag << 8 | ab));
  const __m256i top = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  for (int y = 0; y < CH; ++y) {
    __m256i* r = reinterpret_cast<__m256i*>(cell + y * W);
    for (int q = 0; q < CW / 8; ++q) {
      const int at = y * row_bytes + q;
      // Each ink mask is confined to its own channel byte, so the three can be joined into one and
      // a single AND with the packed colour serves all channels.
      const __m256i m = _mm256_or_si256(_mm256_or_si256(ink(0, gb[at]), ink(1, gg[at])), ink(2, gr[at]));
      const __m256i v = _mm256_and_si256(_mm256_loadu_si256(r + q), top);
      _mm256_storeu_si256(r + q, _mm256_or_si256(v, _mm256_and_si256(colour, m)));
    }
  }
}

// The walk of each_cell inside the AVX2 code, so every cell's work is inlined into it.
template <int CW, int CH, bool RGB>
__attribute__((target("avx2"))) void cells_avx2(uint32_t* frame, const uint8_t* glyphs, const uint8_t* map) {
  // No test for an empty grid is needed here, as the loops do not run when the frame is smaller
  // than a cell.
  const int64_t W = screen_width, nx = W / CW, ny = screen_height / CH;
  if (!frame || !glyphs || !map) return;
  for (int64_t k = 0; k < ny; ++k)
    for (int64_t i = 0; i < nx; ++i) cell_avx2<CW, CH, RGB>(frame + k * CH * W + i * CW, W, glyphs, map);
}

template <int CW, int CH, bool RGB>
void cells_fast(uint32_t* frame, const uint8_t* glyphs, const uint8_t* map) {
  // The processor is asked once per instantiation and the answer kept, while the switch is tested
  // on each call. The AVX2 code may only be entered after this check, since its instructions fault
  // on a processor without them.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && pe_font_lanes_allowed)
    cells_avx2<CW, CH, RGB>(frame, glyphs, map);
  else
    cells_sse2<CW, CH, RGB>(frame, glyphs, map);
}
#else
template <int CW, int CH, bool RGB>
void cells_fast(uint32_t* frame, const uint8_t* glyphs, const uint8_t* map) {
  cells_ref<CW, CH, RGB>(frame, glyphs, map);
}
#endif
}  // namespace

void pe_font_cells_16x16_luma(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_fast<16, 16, false>(f, g, m); }
void pe_font_cells_16x16_rgb(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_fast<16, 16, true>(f, g, m); }
void pe_font_cells_8x8_luma(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_fast<8, 8, false>(f, g, m); }
void pe_font_cells_8x8_rgb(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_fast<8, 8, true>(f, g, m); }
void pe_font_cells_8x16_luma(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_fast<8, 16, false>(f, g, m); }
void pe_font_cells_8x16_rgb(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_fast<8, 16, true>(f, g, m); }

// The _ref members go straight to the plain loops, whatever the processor or the switch, which
// gives a fixed result to compare the fast ones with.
void pe_font_cells_16x16_luma_ref(uint32_t* f, const uint8_t* g, const uint8_t* m) {
  cells_ref<16, 16, false>(f, g, m);
}
void pe_font_cells_16x16_rgb_ref(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_ref<16, 16, true>(f, g, m); }
void pe_font_cells_8x8_luma_ref(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_ref<8, 8, false>(f, g, m); }
void pe_font_cells_8x8_rgb_ref(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_ref<8, 8, true>(f, g, m); }
void pe_font_cells_8x16_luma_ref(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_ref<8, 16, false>(f, g, m); }
void pe_font_cells_8x16_rgb_ref(uint32_t* f, const uint8_t* g, const uint8_t* m) { cells_ref<8, 16, true>(f, g, m); }

// Any size other than 8x8 and 16x16 falls through to 8x16, so the result is never null; 16x8, for
// one, also gets the 8x16 kernel. A nonzero mix selects the rgb form.
pe_font_cells_fn pe_font_cells_for(int32_t width, int32_t height, int32_t mix) {
  if (width == 8 && height == 8) return mix ? pe_font_cells_8x8_rgb : pe_font_cells_8x8_luma;
  if (width == 16 && height == 16) return mix ? pe_font_cells_16x16_rgb : pe_font_cells_16x16_luma;
  return mix ? pe_font_cells_8x16_rgb : pe_font_cells_8x16_luma;
}
