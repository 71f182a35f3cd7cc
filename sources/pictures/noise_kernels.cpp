/*
 * Blends a row of picture pixels into a work row, adding a scaled old byte to a scaled new byte
 * for each colour channel. There are two table-driven forms, one by bytes and one by whole pixels,
 * and an SSE form that computes the scaling and takes 32-bit pictures only. The SSE entry point
 * picks a narrow or a wide version by the levels, and both finish the last pixels with the scalar
 * formula. The work row is both input and output, so blending a row twice gives a different
 * result.
 */
#include "sources/pictures/noise_kernels.h"

#include <cstring>

#include <immintrin.h>

#include "gfx/coltab_formula.h"

void noise_blend_row_ref(uint32_t* work, const uint8_t* picture, uint8_t kind, int32_t n,
                         const uint8_t* old_row, const uint8_t* new_row) {
  for (int32_t x = 0; x < n; ++x) {
    uint8_t* w = reinterpret_cast<uint8_t*>(work + x);
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = kind == 1 ? picture[x] : picture[x * 4 + c];
      // The cast drops the carry, so each channel wraps by itself: 200 + 100 becomes 44.
      w[c] = static_cast<uint8_t>(old_row[w[c]] + new_row[v]);
    }
  }
}

// Whole pixels at a time: three pairs of table reads and one store per pixel.
void noise_blend_row(uint32_t* work, const uint8_t* picture, uint8_t kind, int32_t n,
                     const uint8_t* old_row, const uint8_t* new_row) {
  if (kind == 1) {
    for (int32_t x = 0; x < n; ++x) {
      const uint32_t w = work[x];
      // One read serves all three channels, because an 8-bit picture is grey here.
      const uint32_t v = new_row[picture[x]];
      const uint32_t b = (old_row[w & 255] + v) & 255;
      const uint32_t g = (old_row[(w >> 8) & 255] + v) & 255;
      const uint32_t r = (old_row[(w >> 16) & 255] + v) & 255;
      work[x] = (w & 0xFF000000u) | r << 16 | g << 8 | b;
    }
    return;
  }
  for (int32_t x = 0; x < n; ++x) {
    const uint32_t w = work[x];
    uint32_t p;
    // Copied with memcpy because picture is a byte pointer with no promise of 4-byte alignment.
    std::memcpy(&p, picture + size_t(x) * 4, 4);
    const uint32_t b = (old_row[w & 255] + new_row[p & 255]) & 255;
    const uint32_t g = (old_row[(w >> 8) & 255] + new_row[(p >> 8) & 255]) & 255;
    const uint32_t r = (old_row[(w >> 16) & 255] + new_row[(p >> 16) & 255]) & 255;
    work[x] = (w & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

namespace {
// v * k / 127 rounded down, v * k at most 255 * 255: the high half of a product, then a
// correction step that keeps every quotient exact.
inline __m128i div127(__m128i a) {
  // For a 16320, q is 128, half the difference is 8096, and 8224 >> 6 gives 128, the floor of
  // 16320 / 127. Halving the difference keeps the sum within 16 bits.
  const __m128i q = _mm_mulhi_epu16(a, _mm_set1_epi16(517));
  return _mm_srli_epi16(_mm_add_epi16(q, _mm_srli_epi16(_mm_sub_epi16(a, q), 1)), 6);
}

// Levels up to 127 keep v * k within 32385, where one high product is exact; past 127 the
// rule saturates at 255.
template <bool wide>
inline __m128i scale(__m128i v, __m128i k) {
  // The low half is the whole product, since 255 * 255 = 65025 still fits an unsigned 16-bit lane.
  const __m128i a = _mm_mullo_epi16(v, k);
  if (!wide) return _mm_srli_epi16(_mm_mulhi_epu16(a, _mm_set1_epi16(static_cast<short>(33027))), 6);
  // The signed minimum is enough because quotients stay at or below 512. For v 200 at level 255,
  // 51000 / 127 gives 401, which is cut to 255.
  return _mm_min_epi16(div127(a), _mm_set1_epi16(255));
}

// The narrow version needs both ko and kn below 128, because its scale neither divides exactly nor
// saturates beyond that.
template <bool wide>
void blend_levels(uint32_t* work, const uint8_t* picture, int32_t n, int32_t ko, int32_t kn) {
  const __m128i KO = _mm_set1_epi16(static_cast<short>(ko));
  const __m128i KN = _mm_set1_epi16(static_cast<short>(kn));
  // low masks each sum before the pack, which would otherwise saturate it: 300 has to become 44,
  // not 255.
  const __m128i z = _mm_setzero_si128(), low = _mm_set1_epi16(255);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + x));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + size_t(x) * 4));
    const __m128i lo = _mm_add_epi16(scale<wide>(_mm_unpacklo_epi8(w, z), KO),
                                     scale<wide>(_mm_unpacklo_epi8(p, z), KN));
    const __m128i hi = _mm_add_epi16(scale<wide>(_mm_unpackhi_epi8(w, z), KO),
                                     scale<wide>(_mm_unpackhi_epi8(p, z), KN));
    // The sum wraps at 256, as the byte sum of the table rows does.
    __m128i r = _mm_packus_epi16(_mm_and_si128(lo, low), _mm_and_si128(hi, low));
    // The fourth byte was scaled along with the colours; that result is dropped and the work row's
    // own byte put back.
    r = _mm_or_si128(_mm_andnot_si128(alpha, r), _mm_and_si128(alpha, w));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(work + x), r);
  }
  // Handles the up to three pixels left over, so no load or store reaches past n.
  for (; x < n; ++x) {
    uint8_t* wb = reinterpret_cast<uint8_t*>(work + x);
    for (int c = 0; c < 3; ++c)
      wb[c] = static_cast<uint8_t>(coltab_formula(ko, wb[c]) + coltab_formula(kn, picture[x * 4 + c]));
  }
}
}  // namespace

void noise_blend_row_levels(uint32_t* work, const uint8_t* picture, int32_t n, int32_t old_level,
                            int32_t new_level) {
  const int32_t ko = old_level < 0 ? 0 : old_level > 255 ? 255 : old_level;
  const int32_t kn = new_level < 0 ? 0 : new_level > 255 ? 255 : new_level;
  // One level of 128 or more sends both through the wide version, which is exact for small levels
  // too.
  if (ko < 128 && kn < 128)
    blend_levels<false>(work, picture, n, ko, kn);
  else
    blend_levels<true>(work, picture, n, ko, kn);
}
