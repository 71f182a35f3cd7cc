/*
 * Turns each frame into its brightening against a kept copy of the previous one, in place, then
 * stores the received pixels as the next copy. That kept frame is state carried between calls, so
 * the result depends on the order of frames. The colour pair treats every byte alike; the grey
 * pair reads only the lowest byte and looks types other than 0 up in coltab.
 */
#include "posteffects/kernels/difference.h"

#include "core/mem.h"
#include "gfx/coltab.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
// Any negative count selects the whole screen, while 0 stays 0 and leaves both frames alone. The
// cast comes before the product so that it is formed in 64 bits.
int64_t pixels_of(int64_t count) {
  return count < 0 ? static_cast<int64_t>(screen_width) * screen_height : count;
}

// With c = 200 and p = 150, d is 50 and types 0, 1 and 2 give 50, 250 and 150. Where nothing got
// brighter d is 0, so type 0 gives 0 and the others return c.
inline uint8_t diff_byte(uint8_t c, uint8_t p, int32_t type) {
  const int32_t d = c > p ? c - p : 0;
  if (type == 0) return static_cast<uint8_t>(d);
  if (type == 1) return static_cast<uint8_t>(c + d > 255 ? 255 : c + d);
  return static_cast<uint8_t>(c - d);
}

inline uint32_t grey_pixel(uint32_t c32, uint32_t p32, int32_t type) {
  const int32_t c = c32 & 255, p = p32 & 255;
  const int32_t d = c > p ? c - p : 0;
  uint32_t v;
  if (type == 0) v = static_cast<uint32_t>(d);
  else if (type == 1) v = coltab[(128 + d / 2) * 256 + c];
  else v = coltab[(127 - d / 2) * 256 + c];
  return v << 16 | v << 8 | v;
}
}  // namespace

void pe_difference_kernel_ref(uint32_t* still, int32_t type, uint32_t* frame, int64_t count) {
  if (!still || !frame) return;
  const int64_t n = pixels_of(count) * 4;
  uint8_t* f = reinterpret_cast<uint8_t*>(frame);
  uint8_t* s = reinterpret_cast<uint8_t*>(still);
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t c = f[i];
    f[i] = diff_byte(c, s[i], type);
    // The kept byte takes the saved c, since f[i] already holds the result.
    s[i] = c;
  }
}

void pe_difference_kernel(uint32_t* still, int32_t type, uint32_t* frame, int64_t count) {
  if (!still || !frame) return;
  const int64_t n = pixels_of(count);
  int64_t i = 0;
#if defined(__x86_64__)
  // Sixteen bytes a step with saturating byte arithmetic: d = c -sat p.
  auto* f = reinterpret_cast<__m128i*>(frame);
  auto* s = reinterpret_cast<__m128i*>(still);
  const int64_t v = n / 4;
  for (int64_t k = 0; k < v; ++k) {
    const __m128i c = _mm_loadu_si128(f + k), p = _mm_loadu_si128(s + k);
    const __m128i d = _mm_subs_epu8(c, p);
    // c - max(0, c - p) equals min(c, p), so type 2 needs no second subtraction.
    const __m128i out = type == 0 ? d : type == 1 ? _mm_adds_epu8(c, d) : _mm_min_epu8(c, p);
    _mm_storeu_si128(f + k, out);
    _mm_storeu_si128(s + k, c);
  }
  i = v * 4;
#endif
  // One to three pixels remain after the vector steps, or all of them on other processors. The
  // test also means the count passed on is positive and cannot be taken for the whole screen.
  if (i < n) pe_difference_kernel_ref(still + i, type, frame + i, n - i);
}

void pe_difference_grey_kernel_ref(uint32_t* still, int32_t type, uint32_t* frame, int64_t count) {
  if (!still || !frame || !coltab) return;
  const int64_t n = pixels_of(count);
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t c = frame[i];
    frame[i] = grey_pixel(c, still[i], type);
    still[i] = c;
  }
}

void pe_difference_grey_kernel(uint32_t* still, int32_t type, uint32_t* frame, int64_t count) {
  if (!still || !frame || !coltab) return;
  const int64_t n = pixels_of(count);
  if (type != 0) {
    // Two table rows per d: the row pointer is chosen once per pixel from d / 2.
    const uint8_t* base = type == 1 ? coltab + 128 * 256 : coltab + 127 * 256;
    const int32_t dir = type == 1 ? 256 : -256;
    for (int64_t i = 0; i < n; ++i) {
      const uint32_t c32 = frame[i];
      const int32_t c = c32 & 255, p = still[i] & 255;
      const int32_t d = c > p ? c - p : 0;
      // d >> 1 is at most 127, so type 1 stays in table rows 128..255 and the others in 127..0.
      // With d = 50, type 1 reads row 153.
      const uint32_t v = base[(d >> 1) * dir + c];
      frame[i] = v * 0x010101u;
      still[i] = c32;
    }
    return;
  }
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t c32 = frame[i];
    const uint32_t c = c32 & 255, p = still[i] & 255;
    const uint32_t d = c > p ? c - p : 0;
    frame[i] = d * 0x010101u;
    still[i] = c32;
  }
}
