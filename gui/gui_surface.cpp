/*
 * Runs the GUI's pass over a display buffer and keeps the state it shares: the surface, the
 * pointer and the dirty list. A pass points gui_surface at the buffer, takes the old pointer off,
 * redraws cells and then widgets, and draws the pointer last over the finished picture. With
 * gui_dirty_on set the software pointer is skipped and changed rectangles are recorded instead.
 * gui_surface_reset prepares the sizes, text screen and pointer sprite that the passes rely on.
 */
#include "gui/gui_surface.h"

#include <algorithm>
#include <cstring>

#include "core/globals.h"

#include "core/mem.h"
#include "gui/gui.h"
#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"

// The first two display passes after start clear the surface.
gui_surface_t gui_surface = [] {
  gui_surface_t g{};
  g.clear_frames = 2;
  return g;
}();
gui_pass_hooks_t gui_pass_hooks = {};
gui_cell_pos gui_origin = {0, 0};
gui_cell_size gui_area = {0, 0};
uint8_t& gui_dirty_on = gui_dirty_mode;
dirty_rect dirty_rects[dirty_max];
int32_t dirty_count = 0;

void disp_dirty_add(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Nothing is recorded while a full redraw is pending, and a full list drops further rectangles.
  if (gui_full_redraw || dirty_count < 0 || dirty_count >= dirty_max) return;
  dirty_rects[dirty_count++] = dirty_rect{x, y, w, h};
}

void disp_dirty_add_merged(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (gui_full_redraw || dirty_count < 0 || dirty_count >= dirty_max) return;
  if (dirty_count > 0) {
    dirty_rect& last = dirty_rects[dirty_count - 1];
    // Cells painted left to right join up: {16, 8, 8, 8} followed by x = 24 on the same rows
    // becomes {16, 8, 16, 8}.
    if (x == last.x + last.w && y == last.y && h == last.h) {
      last.w += w;
      return;
    }
  }
  dirty_rects[dirty_count++] = dirty_rect{x, y, w, h};
}

void gui_dirty(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (gui_dirty_on) disp_dirty_add(x, y, w, h);
}

namespace {
// Computes the freed size from the current sprite, so it must run before the sprite is freed or
// replaced.
void free_pointer_buffers() {
  for (uint32_t*& p : gui_surface.saved_pixels) {
    if (p) mem_free(p, int64_t{gui_surface.pointer_sprite.width} * gui_surface.pointer_sprite.height * 4);
    p = nullptr;
  }
}

// A 12 x 19 arrow: white inside a black edge; the rest transparent (opaque black).
const char* const kArrow[19] = {
    "X           ", "XX          ", "X.X         ", "X..X        ", "X...X       ",
    "X....X      ", "X.....X     ", "X......X    ", "X.......X   ", "X........X  ",
    "X.........X ", "X......XXXXX", "X...X..X    ", "X..XX..X    ", "X.X  X..X   ",
    "XX   X..X   ", "X     X..X  ", "      X..X  ", "       XX   "};
}  // namespace

void gui_pointer_sprite_make() {
  free_pointer_buffers();
  image& s = gui_surface.pointer_sprite;
  img_free(&s);
  s = image{};
  if (!img_alloc32(&s, 12, 19)) return;
  uint32_t* p = reinterpret_cast<uint32_t*>(s.pixels);
  // The drawing code compares whole 32-bit values with 0xFF000000, so only that exact value is
  // see-through and the near-black edge is painted.
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 12; ++x)
      p[y * 12 + x] = kArrow[y][x] == '.' ? 0x00FFFFFFu : kArrow[y][x] == 'X' ? 0x00010101u : 0xFF000000u;
}

void gui_pointer_sprite_drop() {
  free_pointer_buffers();
  img_free(&gui_surface.pointer_sprite);
  gui_surface.pointer_sprite = image{};
  // With the sprite's size now 0 this empties the slots and allocates nothing, which makes restore
  // and draw leave the pixels alone.
  gui_pointer_buffers_init();
}

void gui_pointer_buffers_init() {
  free_pointer_buffers();
  const image& s = gui_surface.pointer_sprite;
  for (int i = 0; i < 4; ++i) {
    // UINTPTR_MAX marks a slot no buffer has claimed; the saved x of -1 tells gui_pointer_restore
    // that nothing was saved.
    gui_surface.buffers[i] = UINTPTR_MAX;
    gui_surface.saved_x[i] = -1;
    gui_surface.saved_y[i] = -1;
    if (s.width > 0 && s.height > 0) mem_alloc(&gui_surface.saved_pixels[i], int64_t{s.width} * s.height * 4, 1);
  }
}

void gui_surface_reset(int32_t w, int32_t h) {
  free_pointer_buffers();
  img_free(&gui_surface.pointer_sprite);
  img_free(&gui_surface.background);
  // The display pass's buffer fields outlive the reset; the rest is zeroed once the memory it
  // points to has been freed.
  uint32_t* pixels = gui_surface.pixels;
  const int32_t pitch = gui_surface.pitch, xo = gui_surface.x_offset;
  const void* last = gui_surface.last_pixels;
  const int32_t slot = gui_surface.buffer_slot;
  gui_surface = gui_surface_t{};
  gui_surface.pixels = pixels;
  gui_surface.pitch = pitch;
  gui_surface.x_offset = xo;
  gui_surface.last_pixels = last;
  gui_surface.buffer_slot = slot;
  // A brought-up GUI starts on a cleared display: its first two display passes clear it.
  gui_surface.clear_frames = 2;
  gui_display_width = w;
  gui_display_height = h;
  gui_surface.display_w = w;
  gui_surface.display_h = h;
  gui_origin = {0, 0};
  gui_area = {w / 8, h / 8};
  gui_pointer_x = 512;
  gui_pointer_y = 384;
  gui_surface.clip_x0 = 0;
  gui_surface.clip_y0 = 0;
  gui_surface.clip_x1 = w - 1;
  gui_surface.clip_y1 = h - 1;
  redraw_count = 2;
  gui_dirty_on = 1;
  gui_textscreen_init(w, h);
  gui_windows_reset();
  if (!gui_pattern_table.pixels) gui_patterns_load();
  // The sprite comes first because the save buffers take their size from it.
  gui_pointer_sprite_make();
  gui_pointer_buffers_init();
  gui_widget_tables_make();
}

void gui_set_pointer(int32_t x, int32_t y) {
  // A size not yet set counts as 1, so the upper bound never falls to -1; on a width of 640, x =
  // 700 becomes 639.
  const int32_t dw = gui_surface.display_w > 0 ? gui_surface.display_w : 1;
  const int32_t dh = gui_surface.display_h > 0 ? gui_surface.display_h : 1;
  x = x <= 0 ? 0 : x;
  y = y <= 0 ? 0 : y;
  gui_pointer_x = x > dw - 1 ? dw - 1 : x;
  gui_pointer_y = y > dh - 1 ? dh - 1 : y;
}

int gui_mouse_in(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t mx = gui_input.x, my = gui_input.y;
  return mx >= x0 && my >= y0 && mx <= x1 && my <= y1 ? 1 : 0;
}

namespace {
inline uint32_t* surf_row(uint32_t* pixels, int32_t pitch, int32_t y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + int64_t{y} * (pitch & ~3));
}
}  // namespace

void gui_pointer_restore(uint32_t* pixels, int32_t pitch, uint8_t slot) {
  slot &= 3;
  const int32_t x = gui_surface.saved_x[slot], y = gui_surface.saved_y[slot];
  const image& s = gui_surface.pointer_sprite;
  const int32_t sw = s.width, sh = s.height;
  // Restores only what lies outside the top-left cw x ch area. For the 12 x 19 sprite with wide 0,
  // at x = 634 and y = 100 columns 6 to 11 (pixels 640 to 645) are put back; at x = 100, y = 470
  // it is rows 10 to 18.
  const int32_t cw = 640 + 160 * gui_surface.wide, ch = 480;
  if (x == -1 || !pixels || !gui_surface.saved_pixels[slot] || sw <= 0) return;
  if (x < cw - sw && y < ch - sh) return;
  const int32_t rows = std::min(sh, gui_surface.display_h - y);
  const int32_t cols = std::min(sw, gui_surface.display_w - x);
  const int32_t r0 = (y >= ch || x >= cw - sw) ? 0 : ch - y;
  for (int32_t r = r0 < 0 ? 0 : r0; r < rows; ++r) {
    if (y + r < 0) continue;
    const int32_t c0 = (y + r < ch && x < cw) ? cw - x : 0;
    if (c0 >= cols) continue;
    uint32_t* d = surf_row(pixels, pitch, y + r);
    for (int32_t c = c0 < 0 ? 0 : c0; c < cols; ++c)
      if (x + c >= 0) d[x + c] = gui_surface.saved_pixels[slot][r * sw + c];
  }
}

void gui_pointer_draw(uint32_t* pixels, int32_t pitch, uint8_t slot) {
  slot &= 3;
  const int32_t x = gui_pointer_x, y = gui_pointer_y;
  const image& s = gui_surface.pointer_sprite;
  const int32_t sw = s.width, sh = s.height;
  // The sprite copy clamps to the display (a start at 512, 384 on a smaller one draws nothing).
  const int32_t cols = std::min(sw, gui_surface.display_w - x);
  const int32_t rows = std::min(sh, gui_surface.display_h - y);
  if (pixels && s.pixels && gui_surface.saved_pixels[slot] && x >= 0 && y >= 0 && cols > 0) {
    const uint32_t* sp = reinterpret_cast<const uint32_t*>(s.pixels);
    for (int32_t r = 0; r < rows; ++r) {
      uint32_t* d = surf_row(pixels, pitch, y + r);
      // Each row is saved before the sprite covers it; the stride stays sw even when the right
      // edge cuts cols, as gui_pointer_restore reads it that way.
      std::memcpy(gui_surface.saved_pixels[slot] + r * sw, d + x, size_t(cols) * 4);
      for (int32_t c = 0; c < cols; ++c)
        if (sp[r * sw + c] != 0xFF000000u) d[x + c] = sp[r * sw + c];
    }
  }
  gui_surface.saved_x[slot] = x;
  gui_surface.saved_y[slot] = y;
}

namespace {
void clear_display(uint32_t* pixels, int32_t pitch) {
  const int32_t dw = gui_surface.display_w, dh = gui_surface.display_h;
  const image& bgp = gui_surface.background;
  // A background smaller than the display is not used, as the row copies would read past it; the
  // display goes black instead.
  if (gui_surface.background_present && bgp.pixels && bgp.width >= dw && bgp.height >= dh) {
    for (int32_t r = 0; r < dh; ++r)
      std::memcpy(surf_row(pixels, pitch, r), bgp.pixels + int64_t{r} * bgp.width * 4, size_t(dw) * 4);
  } else {
    std::memset(pixels, 0, size_t(dh) * size_t(pitch));
  }
}

uint8_t choose_slot(uint32_t* arg, uint32_t* gui_pixels) {
  // A repeat of the last pass's pointer swaps within a pair of slots, 0 with 1 or 2 with 3.
  // Otherwise the slot follows the buffer's address, and a new address takes a free slot among the
  // first three or else slot 3.
  if (arg == gui_surface.last_pixels) return static_cast<uint8_t>(gui_surface.buffer_slot ^ 1);
  const uintptr_t key = reinterpret_cast<uintptr_t>(gui_pixels);
  for (int i = 0; i < 4; ++i)
    if (gui_surface.buffers[i] == key) return static_cast<uint8_t>(i);
  for (int i = 0; i < 3; ++i)
    if (gui_surface.buffers[i] == UINTPTR_MAX) {
      gui_surface.buffers[i] = key;
      return static_cast<uint8_t>(i);
    }
  gui_surface.buffers[3] = key;
  return 3;
}
}  // namespace

void gui_display_pass(uint32_t* pixels, int32_t x_offset, int32_t pitch) {
  if (!pixels) return;
  if (eng_state.load() == 2) return;
  if (gui_surface.clear_frames > 0) {
    clear_display(pixels, pitch);
    --gui_surface.clear_frames;
    // With dirty mode off a clearing pass ends here; with it on the clear is followed by normal
    // drawing in the same call.
    if (!gui_dirty_on) return;
    disp_dirty_add(0, 0, gui_display_width, gui_display_height);
  }
  const gui_pass_hooks_t& h = gui_pass_hooks;
  gui_surface.pitch = pitch;
  gui_surface.x_offset = x_offset;
  gui_surface.pixels = pixels + x_offset;
  gui_surface.buffer_slot = choose_slot(pixels, gui_surface.pixels);
  const uint8_t slot = static_cast<uint8_t>(gui_surface.buffer_slot);
  // Before any drawing, or the saved pixels would overwrite what this pass paints.
  if (!gui_dirty_on) gui_pointer_restore(gui_surface.pixels, pitch, slot);
  if (h.begin) h.begin();
  if (gui_dispatch_hooks.begin) gui_dispatch_hooks.begin();
  if (gui_full_redraw > 0) {
    clear_display(pixels, pitch);
    gui_cells_clear(0, 0, gui_display_width >> 3, gui_display_height >> 3);
    if (h.draw_all) h.draw_all();
    else gui_window_list_draw_all();
    // Lowered after the windows are drawn, so disp_dirty_add still ignores the rectangles they
    // report.
    gui_full_redraw = static_cast<uint8_t>(gui_full_redraw - 1);
  }
  // The due cells before the widgets: a picture the GUI puts under its widgets (the preview)
  // goes over the blank cells it lies on, and the widgets draw over both.
  if (h.overlay) h.overlay();
  gui_cells_redraw(gui_surface.pixels, pitch);
  if (h.before_update) h.before_update();
  if (h.update) h.update();
  else gui_update_all();
  if (gui_dispatch_hooks.end) gui_dispatch_hooks.end();
  if (h.after_update) h.after_update();
  // The caller's pointer without x_offset, which is what choose_slot compares.
  gui_surface.last_pixels = pixels;
  if (!gui_dirty_on) gui_pointer_draw(gui_surface.pixels, pitch, slot);
}
