// The text screen: a grid of 8 x 8 cells over the GUI surface, written with inline colour,
// glyph and mode codes and repainted only where cells changed, with a blinking cursor.
#pragma once
#include <cstdint>

#include "gfx/image.h"

extern int32_t gui_cols, gui_rows;
// Passes a changed cell is painted on (2 after a bring-up); widgets arm their picture
// countdowns with it too.
extern int32_t redraw_count;
// Written and drawn characters and colours, flags (bit 7 no opaque background, bit 6 shaded,
// bits 0..5 redraw countdown); cols x rows each, row-major.
struct gui_cell_arrays {
  uint8_t* chr;
  uint8_t* colour;
  uint8_t* drawn_chr;
  uint8_t* drawn_colour;
  uint8_t* flags;
};
extern gui_cell_arrays gui_cell;
extern uint32_t gui_fg_palette[16];
extern uint32_t gui_bg_palette[16];
struct gui_text_cursor_t {
  int32_t col, row, prev_col, prev_row, phase, enabled;
};
extern gui_text_cursor_t gui_text_cursor;
extern uint8_t gui_screen_font[2048];
extern image gui_glyph_masks[256];

void gui_textscreen_init(int32_t width, int32_t height);
void gui_text_out(int32_t col, int32_t row, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// The printer without formatting: the text is written as it stands.
void gui_text_write(int32_t col, int32_t row, const char* text);
int32_t gui_text_len(const char* text);
void gui_text_prepare(char* text);
void gui_cells_fill(int32_t col, int32_t row, int32_t w, int32_t h, uint8_t chr, uint8_t colour);
void gui_cells_clear(int32_t col, int32_t row, int32_t w, int32_t h);
void gui_cells_invalidate(int32_t col, int32_t row, int32_t w, int32_t h);
void gui_cells_overlay(int32_t col, int32_t row, int32_t w, int32_t h);
void gui_cells_redraw(uint32_t* surface, int32_t pitch);
// Paints the cells of the rectangle that show a character (not the empty 255) at once, as last
// drawn, leaving their redraw countdowns alone.
void gui_cells_paint_text(int32_t col, int32_t row, int32_t w, int32_t h, uint32_t* surface, int32_t pitch);
void gui_set_fg_colour(int32_t index, uint32_t colour);
void gui_set_bg_colour(int32_t index, uint32_t colour);
void gui_cursor_set_cell(int32_t col, int32_t row);
void gui_cursor_enable();
void gui_cursor_disable();
void gui_cursor_draw(int32_t col, int32_t row, uint32_t* surface, int32_t pitch);
void gui_cells_flag_changed();
void gui_cells_fill_bg(uint32_t* surface, int32_t pitch);
