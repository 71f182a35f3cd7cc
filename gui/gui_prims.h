// Pixel primitives on the GUI surface: print at a widget's cell, lines and outlines (plain and
// stepped), fills, patterns, the six picture copies, widget pictures, the cursor wrappers,
// the crosshair and the picture overlay list. Nothing is written outside the surface.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// Colours are three bytes r, g, b (pixel r << 16 | g << 8 | b).
void gui_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* rgb);
void gui_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);
void gui_line_dotted(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, const uint8_t* rgb);
void gui_rect_dotted(int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, const uint8_t* rgb);
// Refused (nothing drawn) when x or y < 0 or the rectangle reaches the right or bottom edge.
void gui_fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);

// 32 patterns of 16 x 16 side by side in a 512 x 16 32-bit picture; 0 pixels transparent.
extern image gui_pattern_table;
// Loads "sormandelix/gui/patterns.tga"; 1 done, 0 (logged) when missing.
int gui_patterns_load();
void gui_fill_pattern(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n);
void gui_frame_pattern(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n);
inline void gui_pattern_frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n) {
  gui_frame_pattern(x, y, w, h, n);
}

// Copies of a part of a picture (w, h -1 = the picture's size), clipped to the clip rectangle.
void gui_blit(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx, int32_t sy);
void gui_blit_keyed(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx,
                    int32_t sy, uint32_t key);
void gui_blit_grey(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx, int32_t sy);
void gui_blit_grey_keyed(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx,
                         int32_t sy, uint8_t key);
void gui_blit_ramp(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx,
                   int32_t sy, const uint8_t* rgb);
void gui_blit_tinted(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx,
                     int32_t sy, uint8_t key, uint8_t index, const uint8_t* rgb);
// The whole picture at a cell relative to the origin: 32-bit as is, 8-bit as grey.
void gui_picture_at_cell(int32_t col, int32_t row, const image* pic);
inline void gui_blit_at_cell(int32_t col, int32_t row, const image* pic) { gui_picture_at_cell(col, row, pic); }
// Releases the pixels (lowering mem_total) and clears the pointer; kind and size stay.
void gui_picture_free(image* pic);

void gui_cursor_at(int32_t col, int32_t row);
void gui_cursor_on();
void gui_cursor_off();
inline void gui_cursor_show() { gui_cursor_on(); }
inline void gui_cursor_hide() { gui_cursor_off(); }
// Column and row n / 2 of an n x n 8-bit picture to 128 (clipped to the picture).
void img_crosshair(image* pic, int32_t n);
inline void gui_image_cross(image* pic, int32_t n) { img_crosshair(pic, n); }

// Cell-aligned pictures painted for two passes after they are touched.
struct gui_overlay_picture {
  int32_t w, h;  // cells
  uint32_t* pixels;
};
struct gui_overlay {
  int32_t col, row;
  gui_overlay_picture* picture;
  int32_t countdown;
  gui_overlay* next;
};
extern gui_overlay* gui_overlay_list;
void gui_overlay_touch(const gui_overlay_picture* picture);
void gui_overlays_paint();
