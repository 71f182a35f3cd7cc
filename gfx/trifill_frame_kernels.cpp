#include "gfx/trifill_frame_kernels.h"

#include "gfx/coltab.h"
#include "gfx/kernel_clones.h"

void span_frame_blend_ref(uint32_t* dst, const uint32_t* src, int32_t n, int32_t level) {
  const uint8_t* col = coltab + level * 256;
  const uint8_t* keep = coltab + (127 - level) * 256;
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
  for (int32_t i = 0; i < n; ++i, d += 4, s += 4) {
    d[0] = static_cast<uint8_t>(col[s[0]] + keep[d[0]]);
    d[1] = static_cast<uint8_t>(col[s[1]] + keep[d[1]]);
    d[2] = static_cast<uint8_t>(col[s[2]] + keep[d[2]]);
    d[3] = 255;
  }
}

SORM_CLONES void span_frame_blend(uint32_t* dst, const uint32_t* src, int32_t n, int32_t level) {
  const uint8_t* col = coltab + level * 256;
  const uint8_t* keep = coltab + (127 - level) * 256;
  // Whole-word loads and one store per pixel instead of four byte stores.
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t s = src[i], d = dst[i];
    const uint32_t b = (col[s & 255] + keep[d & 255]) & 255u;
    const uint32_t g = (col[(s >> 8) & 255] + keep[(d >> 8) & 255]) & 255u;
    const uint32_t r = (col[(s >> 16) & 255] + keep[(d >> 16) & 255]) & 255u;
    dst[i] = 0xff000000u | r << 16 | g << 8 | b;
  }
}

void span_tint_ref(uint32_t* dst, int32_t n, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t* rb = coltab + (b >> 1) * 256;
  const uint8_t* rg = coltab + (g >> 1) * 256;
  const uint8_t* rr = coltab + (r >> 1) * 256;
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  for (int32_t i = 0; i < n; ++i, d += 4) {
    d[0] = rb[d[0]];
    d[1] = rg[d[1]];
    d[2] = rr[d[2]];
    d[3] = 0;
  }
}

void span_tint_tables_build(span_tint_tables* t, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t* rb = coltab + (b >> 1) * 256;
  const uint8_t* rg = coltab + (g >> 1) * 256;
  const uint8_t* rr = coltab + (r >> 1) * 256;
  for (int v = 0; v < 256; ++v) {
    t->b[v] = rb[v];
    t->g[v] = static_cast<uint32_t>(rg[v]) << 8;
    t->r[v] = static_cast<uint32_t>(rr[v]) << 16;
  }
}

SORM_CLONES void span_tint(uint32_t* dst, int32_t n, const span_tint_tables* t) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = dst[i];
    dst[i] = t->r[(p >> 16) & 255] | t->g[(p >> 8) & 255] | t->b[p & 255];
  }
}
