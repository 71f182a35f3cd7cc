// Start-up resources of the chain: shared tables, the font and offset lists, the emboss light
// and the overlay picture list.
#pragma once
#include <cstdint>

#include "gfx/image.h"

extern uint8_t pe_grey_of_sum[768];
extern int32_t* pe_row_bytes;  // one per frame row: y x W x 4
extern uint8_t* pe_sat_diff;   // 256 x 256: max(a - b, 0) at 256 a + b
extern image pe_emboss_light;

struct pe_font {
  uint8_t* glyphs;
  int32_t size;  // bytes of glyph data
  char name[16];
  uint8_t map[256];  // brightness -> glyph
  int32_t width;
  int32_t height;
};
constexpr int32_t pe_font_max = 32;
extern pe_font pe_fonts[pe_font_max];

struct pe_offset_entry {
  image pic1, pic2;  // 8-bit, W x H
  image thumb;       // 32 x 24, 8-bit
  int32_t* map;      // W x H, level 255 smoothed: built at start-up, read-only after
};
constexpr int32_t pe_offset_max = 32;
extern pe_offset_entry pe_offsets[pe_offset_max];
// Every entry holds its two pictures and its full-level map (6 bytes a pixel): the list takes
// the entries whose total stays within this budget (all 32 at 1280x720, 5 at 3840x2160) and
// logs the pairs it leaves out.
constexpr int32_t pe_offset_entry_bytes_per_pixel = 6;
extern int64_t pe_offset_budget_bytes;

constexpr int32_t pe_overlay_max = 512;
extern int32_t pe_overlay_list[pe_overlay_max];
extern int32_t pe_overlay_count;
extern uint8_t pe_gens_all;

// One font record from its file bytes (taken over on success) and size word ("8x8", "16x16",
// "8x16"); false (nothing kept) for another size or a file without one whole glyph.
bool pe_font_from_bytes(pe_font* f, const char* file_name, const char* size_word, uint8_t* data, int32_t bytes);
// An 8-bit W x H plane from any loaded picture (grey from colour, rescaled by nearest sample).
bool pe_plane8_screen(image* img);
// The 32 x 24 thumbnail of an offset pair (samples clamped inside the pictures).
void pe_offset_thumb(const image* p1, const image* p2, image* thumb);
