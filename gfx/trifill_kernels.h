// Per-run pixel kernels of the triangle fillers: a plain reference and a fast form of each,
// which must give the same bytes.
#pragma once
#include <cstdint>

// Stores `value` into n pixels.
void span_fill_ref(uint32_t* dst, int32_t n, uint32_t value);
void span_fill(uint32_t* dst, int32_t n, uint32_t value);

// Colour-table blend at level `level` (0..127) of colour r, g, b into n pixels; the fourth
// byte becomes 255.
void span_blend_ref(uint32_t* dst, int32_t n, uint8_t r, uint8_t g, uint8_t b, int32_t level);

// The fast blend works from three 256-entry tables of the finished channel already in place:
// b[v] = (coltab[L][cb] + coltab[127 - L][v]) & 255, g[v] the same shifted by 8, r[v] by 16
// with the fourth byte 255 folded in.
struct span_blend_tables {
  uint32_t b[256], g[256], r[256];
};
void span_blend_tables_build(span_blend_tables* t, uint8_t r, uint8_t g, uint8_t b, int32_t level);
void span_blend(uint32_t* dst, int32_t n, const span_blend_tables* t);
