// The operator GUI of an engine run: its lasting surface, the bring-up (one builder call per
// window), the per-frame pass and the page flags, view state and pointer routing it shares
// with the shell.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_window.h"

// View state and the pages over the preview.
extern int32_t gui_preview_col;      // horizontal offset of the main windows in 160-pixel steps
extern uint8_t gui_view_changed;
extern uint8_t gui_row_previews;     // no row-preview column is drawn: stays 0
extern uint8_t gui_menu_open, gui_structure_open, gui_about_open;
// Set when a page over the preview is closed for another: the next pass paints the preview once
// more before the cells, under the page that took its place, so nothing the closed page drew
// stays (the preview is not painted under an open page otherwise).
extern uint8_t gui_preview_repaint;
extern uint8_t gui_presets_shown, gui_timeline_shown;
// Pointer routing of the mouse step: 0 none, 1 over the preview, 2 over the row previews.
extern int32_t gui_preview_mouse_mode;
extern int32_t gui_preview_mouse_target;  // input index, 10 + input from the row column, -1

// The lasting GUI surface (gui_display_width x gui_display_height, rows 4 x width bytes).
extern uint32_t* gui_main_pixels;

// The shell copies the preview picture of a view mode into the surface (it owns the fitting
// kernels). dst is the preview's top-left pixel; pitch in bytes. Null: no picture.
using gui_preview_fill_fn = void (*)(uint32_t* dst, int32_t pitch, int32_t w, int32_t h);
extern gui_preview_fill_fn gui_preview_fill;

// Brings the main GUI up once on a w x h surface: text screen, every window builder, the
// present flag and a full redraw.
void gui_main_bringup(int32_t w, int32_t h);
// Frees the surface and forgets the windows (end of a run).
void gui_main_shutdown();
// The per-frame main-GUI pass into the surface: the display pass (gui/gui_surface.h) with the
// main GUI's hooks, which the bring-up installs.
void gui_main_frame(uint32_t* surface, int32_t pitch);
// Draws every main window that exists.
void gui_redraw_all();
// `format` with the leading zeros and the rate ("%.1f", capped at 999.0) as two %s arguments.
void gui_format_fps(char* out, int32_t size, const char* format, float rate);

// Window builders, in the order of the bring-up.
void gui_view_build();
void gui_upbar_build();
void gui_infoview_build();
void gui_menu_build();
void gui_about_build();
void gui_structure_build();

// The windows (tests and the redraw reach them).
extern gui_window gui_view_window, gui_upbar_window, gui_infoview_window;
extern gui_window gui_menu_window, gui_about_window, gui_structure_window;

// View window.
extern const uint8_t gui_view_tab_modes[9];
extern image gui_view_tab_picture, gui_preview_underlay, gui_marker_strip;
void gui_view_select(int32_t index);
void gui_view_keys();
// Preview letterbox of the current frame size (ph, off), as the markers compute it.
void gui_preview_letterbox(int32_t* ph, int32_t* off);
// The view mode's border colour (r, g, b).
void gui_view_border_colour(int32_t mode, uint8_t* rgb);
int32_t gui_view_tab_selected();

// Toolbar.
extern image gui_upbar_graph;
void gui_upbar_fps_graph_step(float fps);
// Loads an icon of exactly w x h into pic (allocated); a missing icon or one of another size
// leaves pic blank (all zero) and logs it. 1 loaded.
int gui_icon_load(const char* name, image* pic, int32_t w, int32_t h);

// Information view.
extern int32_t gui_infoview_page;
extern intptr_t gui_infoview_shown;
extern int32_t gui_infoview_scroll;
extern image gui_infoview_text, gui_infoview_histo, gui_infoview_tabs;
extern uint8_t gui_infoview_shade[34][34];
void gui_infoview_select(int32_t index);
// Paints the current page into its picture (what the page painter does before the blit).
void gui_infoview_paint();

// Pages.
void gui_menu_reset_click(int32_t index);
const char* gui_avg_fps_text(uintptr_t, uint8_t*);
struct structure_node {
  int32_t id, column;
  uint8_t rgb[3];
  int32_t in1, in2;
  int32_t x, y;
};
extern structure_node gui_structure_diagrams[4][14];
structure_node* gui_structure_table(uint8_t with_fx, uint8_t last);
void gui_structure_paint(int32_t x0, int32_t y0, structure_node* table);
void gui_structure_draw();

// The per-frame pass of a GUI drawn into a window bitmap: the due cells, then the update pass.
void gui_frame(uint8_t* pixels, int32_t zero, int32_t pitch_bytes);
// The setup screen brought up on a gui_display_width x gui_display_height screen (1024 x 768
// when unset): SETUP MAIN listed and drawn (console/setup).
void gui_setup_init(uint8_t new_config);
