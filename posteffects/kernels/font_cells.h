// FONT's glyph-cell kernels: the frame cut into whole cells from the top-left corner, each cell
// redrawn as the glyph its average picks through the 256-entry brightness map, in place.
// Glyphs are 1 bit a pixel, rows of cell-width / 8 bytes, bit 7 leftmost. The strip right of
// the last whole cell and below the last whole band keeps its pixels.
#pragma once
#include <cstdint>

// luma: one glyph by (avg B + avg G + avg R) / 3, ink the average colour (fourth byte 0),
// paper 0. rgb: a glyph per channel by that channel's average, each channel byte inked on its
// own; the fourth byte kept.
void pe_font_cells_16x16_luma(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_16x16_rgb(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_8x8_luma(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_8x8_rgb(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_8x16_luma(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_8x16_rgb(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);

void pe_font_cells_16x16_luma_ref(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_16x16_rgb_ref(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_8x8_luma_ref(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_8x8_rgb_ref(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_8x16_luma_ref(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
void pe_font_cells_8x16_rgb_ref(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);

// Whether the fast forms may take eight pixels a step with AVX2 (when the processor has it);
// off, they take four with SSE2. Both give the same bytes.
extern bool pe_font_lanes_allowed;

using pe_font_cells_fn = void (*)(uint32_t* frame, const uint8_t* glyphs, const uint8_t* glyph_map);
// The kernel for a face of width x height (8x8, 16x16, any other size the 8x16 pair) and mix
// (0 luma, 1 rgb).
pe_font_cells_fn pe_font_cells_for(int32_t width, int32_t height, int32_t mix);
