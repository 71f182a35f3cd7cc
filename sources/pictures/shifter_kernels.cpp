/*
 * Rewrites 32-bit pixels in bulk: a colour look-up and a fire blur work in place, while two remaps
 * copy from one frame to another. Tables and sizes are taken as given, without bounds checks, and
 * the one piece of shared state is the switch that allows the wide fade. Fade and fire each keep a
 * plain scalar form beside the fast one.
 */
#include "sources/pictures/shifter_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

bool shifter_lanes_allowed = true;

void shifter_fade_ref(uint32_t* frame, size_t n, const uint8_t* row) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = frame[i];
    frame[i] = (p & 0xFF000000u) | (uint32_t{row[(p >> 16) & 255]} << 16) |
               (uint32_t{row[(p >> 8) & 255]} << 8) | row[p & 255];
  }
}

#if defined(__x86_64__)
namespace {
// 64 bytes a step: two 128-entry byte permutes cover the row, the top bit of each byte picks
// between them, and the fourth bytes keep their value.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void fade_vbmi(uint32_t* frame, size_t n,
                                                                        const uint8_t* row) {
  // The permute ignores the top bit of an index, hence two halves. Byte 200 has low bits 72, which
  // pick t3[8], that is row[200]; its set top bit then takes `high`.
  const __m512i t0 = _mm512_loadu_si512(row), t1 = _mm512_loadu_si512(row + 64);
  const __m512i t2 = _mm512_loadu_si512(row + 128), t3 = _mm512_loadu_si512(row + 192);
  const __mmask64 colour = 0x7777777777777777ull;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i v = _mm512_loadu_si512(frame + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, v, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, v, t3);
    const __mmask64 top = _mm512_movepi8_mask(v);
    const __m512i looked = _mm512_mask_blend_epi8(top, low, high);
    _mm512_storeu_si512(frame + i, _mm512_mask_blend_epi8(colour, v, looked));
  }
  // The last 0 to 15 pixels go one by one, so no vector load or store passes the frame's end.
  shifter_fade_ref(frame + i, n - i, row);
}
}  // namespace
#endif

void shifter_fade(uint32_t* frame, size_t n, const uint8_t* row) {
#if defined(__x86_64__)
  static const bool vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  if (vbmi && shifter_lanes_allowed) {
    fade_vbmi(frame, n, row);
    return;
  }
#endif
  shifter_fade_ref(frame, n, row);
}

// dst must not overlap src, or later pixels would read ones already replaced.
void shifter_twirl(uint32_t* dst, const uint32_t* src, const int32_t* table, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = src[table[i]];
}

void shifter_shift(uint32_t* dst, const uint32_t* src, const uint8_t* map, size_t n) {
  // A map byte is at most 255, so from pixel 255 on the source can't fall before the frame and the
  // test is dropped. At i = 10 a map value of 12 gives src[0], 4 gives src[6].
  const size_t head = n < 255 ? n : 255;
  for (size_t i = 0; i < head; ++i) dst[i] = map[i] > i ? src[0] : src[i - map[i]];
  for (size_t i = head; i < n; ++i) dst[i] = src[i - map[i]];
}

void shifter_fire_ref(uint32_t* frame, int32_t w, int32_t h) {
  // Sources lie in lower rows, not yet rewritten in this order, so the pass reads only old values.
  for (int32_t y = 0; y + 3 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x) {
      const auto at = [&](int32_t px, int32_t py) { return frame[int64_t{py} * w + px]; };
      uint32_t out = at(x, y) & 0xFF000000u;
      for (int c = 0; c < 24; c += 8) {
        const uint32_t s = ((at(x, y + 1) >> c) & 255) / 4 + ((at(x - 1, y + 2) >> c) & 255) / 4 +
                           ((at(x + 1, y + 2) >> c) & 255) / 4 + ((at(x, y + 3) >> c) & 255) / 4;
        out |= s << c;
      }
      frame[int64_t{y} * w + x] = out;
    }
}

// Each byte's quarter is taken with a mask before the sum, so four quarters of at most 63
// add up inside their byte and the three colour bytes go in one word.
void shifter_fire(uint32_t* frame, int32_t w, int32_t h) {
  for (int32_t y = 0; y + 3 < h; ++y) {
    uint32_t* d = frame + int64_t{y} * w;
    const uint32_t* r1 = d + w;
    const uint32_t* r2 = r1 + w;
    const uint32_t* r3 = r2 + w;
    for (int32_t x = 1; x + 1 < w; ++x) {
      // The shift drops two bits of each byte into the one below; 0x3F clears them.
      const uint32_t s = ((r1[x] >> 2) & 0x3F3F3Fu) + ((r2[x - 1] >> 2) & 0x3F3F3Fu) +
                         ((r2[x + 1] >> 2) & 0x3F3F3Fu) + ((r3[x] >> 2) & 0x3F3F3Fu);
      d[x] = (d[x] & 0xFF000000u) | s;
    }
  }
}
