// Whole-frame loops of the luma and colour-key cross-fade modes, apart from the procedures
// that fetch their inputs. Frames are w x h 32-bit pixels (B, G, R, fourth byte) in one run;
// `dst` is written, `src` only read, and the two are different frames. An outline writes the
// colour on the interior run w + 1 .. (h - 1) x w - 2, whose neighbours i - 1, i + 1, i - w,
// i + w lie inside the frame (a pixel at a row end takes its side neighbour across the wrap).
#pragma once
#include <cstdint>

// Bright: B + G + R > 765 - 3 x level. Screen-size frames.
void mix_outline_luma(uint32_t* dst, const uint32_t* src, int32_t level, uint32_t colour);

// The same tests on any frame size. `below` picks the dark test B + G + R < 3 x level.
void xfade_outline_luma_wh(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h,
                           int32_t level, bool below, uint32_t colour);
// Per byte B, G, R: bright is v > 255 - level, dark (`below`) is v < level. The outline puts
// the matching byte of `colour` into each byte whose neighbours pass; the copy takes each
// passing byte of src. The fourth byte of dst is never touched.
void xfade_outline_channels_wh(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h,
                               int32_t level, bool below, uint32_t colour);
void xfade_copy_channels(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t level,
                         bool below);

// Per byte B, G, R, l = the slot's channel level at byte(src) + 2 x position (a coltab row
// offset): lumakey blends coltab[l][src] + coltab[127 - l][dst], lumashade writes
// coltab[127 - l][dst]. Position 1..254. The table's formula is computed while rows 0..127
// follow it; otherwise the _ref forms, which read the table, run.
void xfade_lumakey_channels(int32_t slot, uint32_t* dst, const uint32_t* src, int64_t pixels,
                            int32_t position);
void xfade_lumashade_channels(int32_t slot, uint32_t* dst, const uint32_t* src,
                              int64_t pixels, int32_t position);
void xfade_lumakey_channels_ref(int32_t slot, uint32_t* dst, const uint32_t* src,
                                int64_t pixels, int32_t position);
void xfade_lumashade_channels_ref(int32_t slot, uint32_t* dst, const uint32_t* src,
                                  int64_t pixels, int32_t position);

// a = floor(fourth byte of src x position / 512); B, G, R of dst become
// (coltab[a][src] + coltab[127 - a][dst]) & 255; the fourth byte of dst stays. The _fast form
// computes the formula (exact while rows 0..127 follow it, which xfade_alfa_blend checks);
// the _ref form reads the table.
void xfade_alfa_blend(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t position);
void xfade_alfa_blend_ref(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t position);
void xfade_alfa_blend_fast(uint32_t* dst, const uint32_t* src, int64_t pixels, int32_t position);

// Colour class (R >> 2) << 12 | (G >> 2) << 6 | B >> 2; `set` holds one byte per class.
inline uint32_t xfade_colour_class(uint32_t px) {
  return ((px >> 18) & 0x3fu) << 12 | ((px >> 10) & 0x3fu) << 6 | ((px >> 2) & 0x3fu);
}
// Outline where a neighbour's class is not keyed; then src wherever its class is not keyed.
void xfade_colorkey_outline_wh(uint32_t* dst, const uint32_t* src, int32_t w, int32_t h,
                               const uint8_t* set, uint32_t colour);
void xfade_colorkey_copy(uint32_t* dst, const uint32_t* src, int64_t pixels, const uint8_t* set);
