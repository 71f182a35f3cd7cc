/*
 * Writes one colour over a run of 32-bit pixels, either flat or mixed with what is there. For the
 * fast blend, span_blend_tables_build does the arithmetic once per colour and level, and
 * span_blend then only looks up and ORs, so the tables must be built first and again whenever
 * either changes.
 */
#include "gfx/trifill_kernels.h"

#include <cstring>

#include "gfx/coltab.h"

void span_fill_ref(uint32_t* dst, int32_t n, uint32_t value) {
  for (int32_t i = 0; i < n; ++i) dst[i] = value;
}

void span_fill(uint32_t* dst, int32_t n, uint32_t value) {
  // Eight pixels per block copy, which the compiler turns into wide stores.
  uint32_t block[8];
  for (uint32_t& v : block) v = value;
  int32_t i = 0;
  // With n = 11 this copies one block and the loop below stores the last three pixels.
  for (; i + 8 <= n; i += 8) std::memcpy(dst + i, block, sizeof block);
  for (; i < n; ++i) dst[i] = value;
}

void span_blend_ref(uint32_t* dst, int32_t n, uint8_t r, uint8_t g, uint8_t b, int32_t level) {
  const uint8_t* keep = coltab + (127 - level) * 256;
  const uint8_t* col = coltab + level * 256;
  const uint8_t sb = col[b], sg = col[g], sr = col[r];
  uint8_t* p = reinterpret_cast<uint8_t*>(dst);
  for (int32_t i = 0; i < n; ++i, p += 4) {
    // The sum wraps instead of saturating: 200 + 100 stores 44.
    p[0] = static_cast<uint8_t>(sb + keep[p[0]]);
    p[1] = static_cast<uint8_t>(sg + keep[p[1]]);
    p[2] = static_cast<uint8_t>(sr + keep[p[2]]);
    p[3] = 255;
  }
}

void span_blend_tables_build(span_blend_tables* t, uint8_t r, uint8_t g, uint8_t b, int32_t level) {
  const uint8_t* keep = coltab + (127 - level) * 256;
  const uint8_t* col = coltab + level * 256;
  const uint8_t sb = col[b], sg = col[g], sr = col[r];
  for (int v = 0; v < 256; ++v) {
    t->b[v] = static_cast<uint8_t>(sb + keep[v]);
    t->g[v] = static_cast<uint32_t>(static_cast<uint8_t>(sg + keep[v])) << 8;
    // Narrowing to a byte before the shift drops the carry, which would otherwise spill into the
    // next channel.
    t->r[v] = static_cast<uint32_t>(static_cast<uint8_t>(sr + keep[v])) << 16 | 0xff000000u;
  }
}

void span_blend(uint32_t* dst, int32_t n, const span_blend_tables* t) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = dst[i];
    dst[i] = t->r[(p >> 16) & 255] | t->g[(p >> 8) & 255] | t->b[p & 255];
  }
}
