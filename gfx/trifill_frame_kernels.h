// Per-run pixel kernels of the frame and tint fillers: a plain reference and a fast form of
// each, which must give the same bytes.
#pragma once
#include <cstdint>

// Per colour byte dst = (coltab[level][src] + coltab[127 - level][dst]) & 255; the fourth byte
// becomes 255. level is 0..127.
void span_frame_blend_ref(uint32_t* dst, const uint32_t* src, int32_t n, int32_t level);
void span_frame_blend(uint32_t* dst, const uint32_t* src, int32_t n, int32_t level);

// B = coltab[b >> 1][B], G = coltab[g >> 1][G], R = coltab[r >> 1][R]; the fourth byte becomes 0.
void span_tint_ref(uint32_t* dst, int32_t n, uint8_t r, uint8_t g, uint8_t b);

// The fast tint reads three 256-entry tables of the finished channel already in place, or, where
// the processor permutes bytes over 128 bytes, the same tables as bytes (four registers each).
// Where the three rows follow the colour table's rule and the processor multiplies 32 words at
// once, it works the rule out instead and the tables are left unfilled (`scale` holds the rows).
struct span_tint_tables {
  uint32_t b[256], g[256], r[256];
  uint8_t bytes_b[256], bytes_g[256], bytes_r[256];
  uint64_t scale;  // words b >> 1, g >> 1, r >> 1, 0 when `worked`
  bool worked;
};
void span_tint_tables_build(span_tint_tables* t, uint8_t r, uint8_t g, uint8_t b);
void span_tint(uint32_t* dst, int32_t n, const span_tint_tables* t);
