#include "console/gui_main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/globals.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "console/mixer_panel.h"
#include "console/presets_panel.h"
#include "console/timeline_panel.h"
#include "console/pfx_windows.h"
#include "console/pfx_combo_page.h"
#include "console/pfx_pipeline.h"
#include "console/src_panels.h"
#include "sources/host/source_host.h"

int32_t gui_preview_col = 0;
uint8_t gui_view_changed = 0;
uint8_t gui_row_previews = 0;
uint8_t gui_menu_open = 0, gui_structure_open = 0, gui_about_open = 0;
uint8_t gui_preview_repaint = 0;
uint8_t gui_presets_shown = 0, gui_timeline_shown = 0;
int32_t gui_preview_mouse_mode = 0;
int32_t gui_preview_mouse_target = -1;
uint32_t* gui_main_pixels = nullptr;
gui_preview_fill_fn gui_preview_fill = nullptr;

namespace {
int64_t surface_bytes = 0;

// The builders, in order; later panels add their rows here.
using gui_builder = void (*)();
constexpr gui_builder builders[] = {
    gui_view_build, gui_upbar_build, gui_infoview_build,
    gui_menu_build, gui_about_build, gui_structure_build,
    gui_mixer_build, gui_info_line_build,
    gui_presets_build, gui_timeline_build,
    gui_pfx_build,
    gui_build_source_panels, gui_srcpanels_build,
};

bool page_open() { return gui_menu_open || gui_structure_open || gui_about_open; }

// Hiding (Shift+F12 or the mixer's F12) leaves only the view window on a cleared screen; the
// other windows take no input until the redraw that shows them again.
uint8_t hidden_shown = 0;
void follow_hidden() {
  if (gui_hidden == hidden_shown) return;
  hidden_shown = gui_hidden;
  if (gui_hidden)
    for (gui_window* w : {&gui_upbar_window, &gui_infoview_window, &gui_menu_window,
                          &gui_about_window, &gui_structure_window, &gui_presets_window, &gui_timeline_window})
      w->open = 0;
  if (gui_hidden) gui_mixer_hide();
  if (gui_hidden) gui_pfx_hide();
  if (gui_hidden) gui_srcpanels_close();
  gui_full_redraw = static_cast<uint8_t>(redraw_count);
}

// The main GUI's share of the display pass.
void pass_update() {
  if (gui_hidden) {
    if (gui_view_window.open) gui_window_update(&gui_view_window);
  } else {
    gui_update_all();
  }
}
// The preview picture, or black without one.
void paint_preview() {
  uint32_t* at = gui_surface.pixels + 160 * gui_preview_col;
  if (gui_preview_fill) {
    gui_preview_fill(at, gui_surface.pitch, 640, 480);
    return;
  }
  const int32_t w = std::min(640, gui_display_width - 160 * gui_preview_col), h = std::min(480, gui_display_height);
  for (int32_t y = 0; y < h && w > 0; ++y)
    std::memset(reinterpret_cast<uint8_t*>(at) + int64_t{y} * gui_surface.pitch, 0, size_t(w) * 4);
}
// The preview goes over the (blank) cells under it and before the widgets, which draw the
// markers over it; a page lying over the preview keeps its cells.
void pass_preview() {
  if (gui_preview_fill && !page_open()) paint_preview();
}
// A page's text is drawn again every pass, shaded over the output frame; a closed page's
// pixels go under the preview first, the cells a page left empty show it.
void pass_overlay() {
  if (gui_preview_repaint && !gui_hidden) paint_preview();
  gui_preview_repaint = 0;
  if (page_open() && !gui_hidden)
    gui_cells_overlay(gui_menu_window.x, gui_menu_window.y, gui_menu_window.w, gui_menu_window.h);
}
void pass_structure() {
  if (gui_structure_open && !gui_hidden) gui_structure_draw();
}
}  // namespace

void gui_main_bringup(int32_t w, int32_t h) {
  gui_main_shutdown();
  if (w < 8 || h < 8) return;
  surface_bytes = int64_t{w} * h * 4;
  if (!mem_alloc(&gui_main_pixels, surface_bytes, 1)) {
    surface_bytes = 0;
    return;
  }
  gui_surface.pixels = gui_main_pixels;
  gui_surface.pitch = w * 4;
  gui_surface_reset(w, h);
  // The windows show whole surfaces: no dirty list; and the system's own pointer.
  gui_dirty_on = 0;
  gui_pointer_sprite_drop();
  gui_view_changed = 0;
  gui_menu_open = gui_structure_open = gui_about_open = 0;
  gui_preview_repaint = 0;
  gui_row_previews = 0;
  gui_preview_mouse_mode = 0;
  gui_preview_mouse_target = -1;
  gui_hidden = 0;
  hidden_shown = 0;
  for (gui_builder b : builders) b();
  gui_presets_shown = 1;
  gui_timeline_shown = 1;
  gui_present = 1;
  gui_full_redraw = static_cast<uint8_t>(redraw_count);
  gui_pass_hooks = {follow_hidden, gui_redraw_all, pass_overlay, pass_preview, pass_update, pass_structure};
}

void gui_main_shutdown() {
  gui_present = 0;
  gui_pass_hooks = {};
  if (gui_main_pixels && gui_surface.pixels == gui_main_pixels) gui_surface.pixels = nullptr;
  if (gui_main_pixels) mem_free(gui_main_pixels, surface_bytes);
  gui_main_pixels = nullptr;
  surface_bytes = 0;
  gui_windows_reset();
  gui_mixer_shutdown();
  gui_presets_release();
  gui_timeline_release();
  gui_pfx_release();
  gui_pfx_pipeline_release();
  gui_pfx_combo_release();
  gui_srcpanels_release();
  for (gui_window* w : {&gui_view_window, &gui_upbar_window, &gui_infoview_window, &gui_menu_window,
                        &gui_about_window, &gui_structure_window}) {
    gui_window_release(w);
    w->open = 0;
  }
  gui_menu_open = gui_structure_open = gui_about_open = 0;
  gui_presets_shown = gui_timeline_shown = 0;
  gui_full_redraw = 0;
}

void gui_redraw_all() {
  gui_window_draw(&gui_view_window);
  if (gui_hidden) return;
  gui_window_draw(&gui_upbar_window);
  gui_window_draw(&gui_infoview_window);
  gui_mixer_redraw();
  if (gui_menu_open) gui_window_draw(&gui_menu_window);
  if (gui_structure_open) gui_window_draw(&gui_structure_window);
  if (gui_about_open) gui_window_draw(&gui_about_window);
  if (gui_presets_shown) gui_window_draw(&gui_presets_window);
  if (gui_timeline_shown) gui_window_draw(&gui_timeline_window);
  gui_pfx_redraw();
  gui_srcpanels_redraw();
}

void gui_main_frame(uint32_t* surface, int32_t pitch) { gui_display_pass(surface, 0, pitch); }

void gui_format_fps(char* out, int32_t size, const char* format, float rate) {
  if (!out || size <= 0) return;
  if (rate > 999.0f) rate = 999.0f;
  char number[32];
  std::snprintf(number, sizeof number, "%.1f", static_cast<double>(rate));
  const int32_t n = static_cast<int32_t>(std::strlen(number));
  char zeros[8] = "";
  if (n < 5) {
    std::memcpy(zeros, "0000", size_t(5 - n));
    zeros[5 - n] = 0;
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(out, size_t(size), format, zeros, number);
#pragma GCC diagnostic pop
}

void gui_frame(uint8_t* pixels, int32_t, int32_t pitch_bytes) {
  gui_surface.pixels = reinterpret_cast<uint32_t*>(pixels);
  gui_surface.pitch = pitch_bytes;
  gui_cells_redraw(gui_surface.pixels, pitch_bytes);
  gui_update_all();
}
