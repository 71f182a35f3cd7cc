// The maker-logo screen's kernels. The fire pass: every byte of a pixel becomes an eighth of
// the light of five pixels below it, so the picture rises and softens; the border is then
// cleared.
#pragma once
#include <cstdint>

// In place over a w x h layer (row y reads rows y + 1 and y + 2 only, so top-down in place
// equals a pass from a copy). Frames under 3 x 3 are only cleared at the border.
void tolvek_fire_pass(uint32_t* layer, int32_t w, int32_t h);
void tolvek_fire_pass_ref(uint32_t* layer, int32_t w, int32_t h);

// Rows y0 .. y1 - 1 of two frames of screen_width pixels a row: dst's B, G and R are src's row
// moved sideways by shift[y], each channel as the post-effects' pe_row_channel_shift moves it
// (dst pixel x takes src pixel x + shift[y] inside the row, else 0, for |shift[y]| < W / 2);
// dst's fourth bytes stay. src and dst do not overlap.
void tolvek_shift_rows(const uint32_t* src, uint32_t* dst, const int32_t* shift, int32_t y0, int32_t y1);

// Rows y0 .. y1 - 1 of `out` as tolvek_fire_pass leaves them in a w x h layer, read from an
// untouched copy of the layer instead: rows of the pass may then go to any thread in any order.
void tolvek_fire_rows(uint32_t* out, const uint32_t* layer, int32_t w, int32_t h, int32_t y0, int32_t y1);

// n pixels of dst plus src at level (0..255), each byte saturated, as mix_add_frames adds (an
// odd count's last pixel too):
// below 128 d + (s x level) / 128, from 128 on s + (d x (255 - level)) / 128, quotients
// rounded down.
void tolvek_add(uint32_t* dst, const uint32_t* src, int32_t level, int64_t n);

// The add at level 128 twice in one pass: each byte d of dst's n pixels becomes
// a + d x 127 / 128, then b + that x 127 / 128, each saturated and the quotients rounded down
// (as tolvek_add(dst, a, 128, n) then tolvek_add(dst, b, 128, n)). With `keep`, keep takes
// dst's pixels as they were first. keep does not overlap dst, a or b.
void tolvek_add_twice(uint32_t* dst, const uint32_t* a, const uint32_t* b, int64_t n, uint32_t* keep);
void tolvek_add_twice_ref(uint32_t* dst, const uint32_t* a, const uint32_t* b, int64_t n, uint32_t* keep);
