// The GUI surface: where GUI drawing goes, the pointer and its sprite, the clip rectangle, the
// current widget's cell origin and window area, the capture, and the dirty-rectangle list.
// One state (aliases): the screen size is gui_display_width x gui_display_height (gui/gui.h),
// the dirty flag `gui_dirty_on` is gui_dirty_mode, `redraw_count` is the text screen's (gui/gui_text.h).
#pragma once
#include <cstdint>

#include "gfx/image.h"

struct gui_surface_t {
  uint32_t* pixels;  // first pixel of the GUI surface
  int32_t pitch;     // bytes per row
  int32_t x_offset;
  int32_t display_w, display_h;  // bound of the pointer
  int32_t wide;
  int32_t clip_x0, clip_y0, clip_x1, clip_y1;  // inclusive
  image pointer_sprite;  // opaque black (0xFF000000) is transparent
  uint8_t background_present;
  image background;
  uintptr_t buffers[4];  // display-pass buffers, UINTPTR_MAX = empty
  int32_t buffer_slot;
  const void* last_pixels;
  int32_t saved_x[4], saved_y[4];
  uint32_t* saved_pixels[4];
  int32_t clear_frames;
};
extern gui_surface_t gui_surface;

struct gui_cell_pos {
  int32_t col, row;
};
struct gui_cell_size {
  int32_t w, h;
};
extern gui_cell_pos gui_origin;  // cell of the widget being served
extern gui_cell_size gui_area;   // its window's size in cells
extern uint8_t& gui_dirty_on;

// Dirty rectangles recorded while gui_dirty_on is set; the shell copies them to its window.
struct dirty_rect {
  int32_t x, y, w, h;
  bool operator==(const dirty_rect&) const = default;
};
constexpr int dirty_max = 16384;
extern dirty_rect dirty_rects[dirty_max];
extern int32_t dirty_count;
void disp_dirty_add(int32_t x, int32_t y, int32_t w, int32_t h);
// Joins a rectangle to the last one when it continues it to the right on the same rows.
void disp_dirty_add_merged(int32_t x, int32_t y, int32_t w, int32_t h);
// Records only while gui_dirty_on is set.
void gui_dirty(int32_t x, int32_t y, int32_t w, int32_t h);

// GUI state to a known start for a screen of w x h pixels (no windows, text screen made).
void gui_surface_reset(int32_t w, int32_t h);
// Pixel step between surface rows.
inline int32_t gui_row_pixels() { return (gui_surface.pitch & ~3) >> 2; }
void gui_set_pointer(int32_t x, int32_t y);
int gui_mouse_in(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void gui_pointer_restore(uint32_t* pixels, int32_t pitch, uint8_t slot);
void gui_pointer_draw(uint32_t* pixels, int32_t pitch, uint8_t slot);
// The per-buffer pointer state of the display pass: empty entries and save buffers.
void gui_pointer_buffers_init();
// The one GUI pass of a display surface: the start clears (the first two passes after a
// bring-up), the software pointer per buffer, the live post-effect block around the panels
// (gui_dispatch_hooks), full redraws, the cells over a page, the due cells and the update
// pass. The engine's GUI runs it every frame through the hooks below.
void gui_display_pass(uint32_t* pixels, int32_t x_offset, int32_t pitch);
// What the GUI on top of the toolkit adds to the display pass; a null member does the
// toolkit's own step (begin and overlay: nothing).
struct gui_pass_hooks_t {
  void (*begin)();          // before anything is decided (the console follows its hide switch)
  void (*draw_all)();       // the full redraw's windows (default: every listed window)
  void (*overlay)();        // flags the cells of a page over the output frame for shaded painting
  void (*before_update)();  // after the due cells, before the widgets (the preview picture)
  void (*update)();         // the update pass (default: gui_update_all)
  void (*after_update)();   // last (the structure page's diagram)
};
extern gui_pass_hooks_t gui_pass_hooks;
// The default software pointer: a small arrow made in code.
void gui_pointer_sprite_make();
// No software pointer (a window shows the system's own): the pointer steps draw nothing.
void gui_pointer_sprite_drop();
