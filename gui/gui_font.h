// The six built-in bitmap fonts (constant data made at build time), the 8 x 8 cell drawers of
// the text screen and the glyph drawers into frames and pictures.
#pragma once
#include <cstdint>

#include "gfx/image.h"

struct gui_font {
  uint8_t width;         // fixed width, or the widest glyph of the proportional font
  uint8_t height;        // also the line height
  uint8_t row_bytes;     // 1 up to 8 pixels wide, 2 up to 16
  uint8_t proportional;  // non-zero: advances from the width table
  uint8_t first_code;
  uint8_t last_code;
  uint16_t widths_offset;  // width table offset in data (proportional font only)
  uint8_t data[8448];      // glyph rows (MSB leftmost), then the width table; rest zero
};

enum : uint8_t {
  GUI_FONT_6X6_PROP = 0,
  GUI_FONT_6X6 = 1,
  GUI_FONT_8X8 = 2,
  GUI_FONT_16X16 = 3,
  GUI_FONT_8X16 = 4,
  GUI_FONT_8X14 = 5,
};
constexpr int gui_font_count = 6;
extern const gui_font gui_fonts[gui_font_count];

// Colour 0xRRGGBB of the frame printer; per thread, since sources print on render threads.
extern thread_local uint32_t gui_text_colour;

// Cell drawers: exactly 8 x 8 pixels, no clipping (the text screen keeps cells on the surface).
void gui_glyph8_opaque(const uint8_t* font_bits, int32_t glyph_offset, uint32_t* surface,
                       int32_t pitch, int32_t cell_offset, uint32_t fg, uint32_t bg);
void gui_glyph8_transparent(const uint8_t* font_bits, int32_t glyph_offset, uint32_t* surface,
                            int32_t pitch, int32_t cell_offset, uint32_t fg);
// Unlit pixels: the frame_output pixel under the cell, each colour byte / 4, plus the addend.
void gui_glyph8_shaded(const uint8_t* font_bits, int32_t glyph_offset, uint32_t* surface,
                       int32_t pitch, int32_t cell_offset, int32_t source_offset, uint32_t fg,
                       uint32_t bg_addend);

// Advance of glyph number g in font f (0 for an unknown font).
int32_t gui_glyph_advance(uint8_t font, uint8_t glyph);
// Into a screen_width x screen_height frame through gfx_put_pixel (clipped pixel by pixel).
void gui_glyph(uint32_t* frame, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph,
               uint32_t colour);
void gui_glyph_2x(uint32_t* frame, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph,
                  uint32_t colour);
// Whole glyph or nothing; 8-bit pictures take the colour's low byte.
void gui_image_glyph(image* picture, uint32_t colour, uint16_t x, uint16_t y, uint8_t glyph,
                     uint8_t font);

// Printf-style pixel text; a line feed returns to x one font height lower.
void gui_frame_printf(uint32_t* frame, int32_t x, int32_t y, int32_t font, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
void gui_image_printf(image* picture, uint32_t colour, int32_t x, int32_t y, int32_t font,
                      const char* fmt, ...) __attribute__((format(printf, 6, 7)));
void gui_text_size(int32_t* width, int32_t* height, int32_t font, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// The same without formatting (text printed as it stands).
void gui_frame_print_text(uint32_t* frame, int32_t x, int32_t y, int32_t font, const char* text);
void gui_image_print_text(image* picture, uint32_t colour, int32_t x, int32_t y, int32_t font,
                          const char* text);
