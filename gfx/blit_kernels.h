// Per-pixel row kernels of the blits, blitters and disc fill, apart from the clipping policy.
// Each `_ref` is the plain definition; each `_fast` gives the same bytes faster. The blends
// through `coltab` have their fast form only for a table that follows the built-in formula
// (coltab_rows_follow_formula); the callers check that and fall back to the reference.
#pragma once
#include <cstdint>

// True when coltab rows first .. first + count - 1 equal the built-in formula (rows 0..255).
bool coltab_rows_follow_formula(int first, int count);

// Shift blend of colour (r, g, b) into a pixel with weight w; the fourth byte is kept.
inline uint32_t shift_blend(uint32_t px, uint32_t r, uint32_t g, uint32_t b, uint32_t w) {
  w &= 255;
  const uint32_t iw = 255 - w;
  const uint32_t B = ((b * w) >> 8) + (((px & 255) * iw) >> 8);
  const uint32_t G = ((g * w) >> 8) + ((((px >> 8) & 255) * iw) >> 8);
  const uint32_t R = ((r * w) >> 8) + ((((px >> 16) & 255) * iw) >> 8);
  return (px & 0xFF000000u) | R << 16 | G << 8 | B;
}

// Level blend at one level L for the whole row; a non-zero tint scales the source
// ((s x t) >> 8 per channel). The destination's fourth byte is kept.
void blit_row_level_ref(uint32_t* d, const uint32_t* s, int32_t n, int L, uint32_t tint);
void blit_row_level_fast(uint32_t* d, const uint32_t* s, int32_t n, int L, uint32_t tint);
// Level from each source pixel's fourth byte: a >> 1 with a tint or at opacity 255, else
// (a x op) >> 9. The destination's fourth byte is kept.
void blit_row_alpha_ref(uint32_t* d, const uint32_t* s, int32_t n, int op, uint32_t tint);
void blit_row_alpha_fast(uint32_t* d, const uint32_t* s, int32_t n, int op, uint32_t tint);
// The same bytes for any colour table, two row lookups a pixel: for rows too short to pay
// for the table check the fast form needs, and for a table off its formula.
void blit_row_alpha_table(uint32_t* d, const uint32_t* s, int32_t n, int op, uint32_t tint);
// Coverage of the layer blit: fourth byte = min(255, d.a + ((a x op) >> 8)).
void layer_alpha_row(uint32_t* d, const uint32_t* s, int32_t n, int op);
// Grey v (v, v, v) blended at one level L; the fourth byte is kept.
void blit_row_grey_level_ref(uint32_t* d, const uint8_t* v, int32_t n, int L);
void blit_row_grey_level_fast(uint32_t* d, const uint8_t* v, int32_t n, int L);

// Blitter rules on B, G, R; the destination's fourth byte is kept.
void blit_row_add_ref(uint32_t* d, const uint32_t* s, int32_t n);
void blit_row_add_fast(uint32_t* d, const uint32_t* s, int32_t n);
void blit_row_add_scaled_ref(uint32_t* d, const uint32_t* s, int32_t n, int amount);
void blit_row_add_scaled_fast(uint32_t* d, const uint32_t* s, int32_t n, int amount);
void blit_row_multiply_ref(uint32_t* d, const uint32_t* s, int32_t n);
void blit_row_multiply_fast(uint32_t* d, const uint32_t* s, int32_t n);
void blit_row_add_fold_ref(uint32_t* d, const uint32_t* s, int32_t n);
void blit_row_add_fold_fast(uint32_t* d, const uint32_t* s, int32_t n);
// colour null = no tint.
void blit_row_add_mask8_ref(uint32_t* d, const uint8_t* v, int32_t n, int amount,
                            const uint8_t* colour);
void blit_row_add_mask8_fast(uint32_t* d, const uint8_t* v, int32_t n, int amount,
                             const uint8_t* colour);
// Pixel = (v x r / 255, v x g / 255, v x b / 255), fourth byte 0.
void blit_row_mask8_colour_ref(uint32_t* d, const uint8_t* v, int32_t n, const uint8_t* colour);
void blit_row_mask8_colour_fast(uint32_t* d, const uint8_t* v, int32_t n, const uint8_t* colour);

// Rules that are a copy or a select; one version each, written so the compiler vectorises.
void blit_row_keyed(uint32_t* d, const uint32_t* s, int32_t n, uint32_t key);
void blit_row_grey8(uint32_t* d, const uint8_t* v, int32_t n);
void blit_row_grey8_keyed(uint32_t* d, const uint8_t* v, int32_t n, uint8_t key);
