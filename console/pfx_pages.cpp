/*
 * Owns the three SET page windows, draws their dotted separators and adapts widget ranges to the
 * screen and the loaded lists. gui_pfx_pages_build releases earlier pages, clears gui_pfx_fit and
 * then runs the three builders. gui_pfx_fit_ranges works through the pointers in gui_pfx_fit and
 * skips null ones, so it can be called with no pages built.
 */
#include "console/pfx_pages.h"

#include "gui/gui_prims.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "console/pfx_labels.h"
#include "console/pfx_page_back.h"
#include "console/pfx_windows.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/chain/pe_settings.h"
#include "posteffects/chain/pe_startup.h"
#include "core/mem.h"

gui_pfx_fitted gui_pfx_fit{};

namespace {
gui_window pages[3] = {};
bool pages_built = false;

void dotted(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  gui_line_dotted(x0, y0, x1, y1, 2, gui_pfx_shown_look().rgb);
}

// Separator rows per page: across, columns 0..15, 16..31, 32..46; -1 ends a list.
struct separators {
  // Each list needs its -1: elements left out become 0, which is a valid row and would not stop
  // the loop.
  int32_t across[8], left[10], middle[10], right[8];
};
const separators page_rows[3] = {
    {{6, 10, 16, 28, 38, 46, -1}, {23, 33, -1}, {33, 42, 44, -1}, {34, -1}},
    {{46, -1}, {5, 10, 15, 20, 26, 31, 36, 41, -1}, {5, 10, 15, 20, 26, 31, 36, 41, -1}, {8, 10, 14, 22, 35, -1}},
    {{46, -1}, {5, 10, 14, 34, -1}, {12, 25, 32, 34, -1}, {17, 19, 25, 32, -1}},
};
}  // namespace

gui_window* gui_pfx_set1_page() { return pages_built ? &pages[0] : nullptr; }
gui_window* gui_pfx_set2_page() { return pages_built ? &pages[1] : nullptr; }
gui_window* gui_pfx_set3_page() { return pages_built ? &pages[2] : nullptr; }

void gui_pfx_pages_build() {
  gui_pfx_pages_release();
  gui_pfx_fit = gui_pfx_fitted{};
  static const char* const titles[3] = {"POSTEFFECTS SET 1", "POSTEFFECTS SET 2", "POSTEFFECTS SET 3"};
  for (int32_t i = 0; i < 3; ++i) gui_window_create(&pages[i], titles[i], 0, 0, 0, 0);
  gui_pfx_set1_build(&pages[0]);
  gui_pfx_set2_build(&pages[1]);
  gui_pfx_set3_build(&pages[2]);
  // Set last, so the page getters return null while the builders run.
  pages_built = true;
}

// Descriptors are not freed here; gui_pfx_groups_clear does that and must come later. Clearing
// gui_pfx_fit drops its pointers before then.
void gui_pfx_pages_release() {
  if (!pages_built) return;
  for (gui_window& w : pages) gui_pfx_page_forget(&w);
  pages_built = false;
  gui_pfx_fit = gui_pfx_fitted{};
}

void gui_pfx_page_separators(int32_t x, int32_t y, int32_t page) {
  if (page >= 0 && page < 3) {
    const separators& s = page_rows[page];
    for (const int32_t* r = s.across; *r >= 0; ++r) dotted(x, y + 8 * *r + 3, x + 375, y + 8 * *r + 3);
    for (const int32_t* r = s.left; *r >= 0; ++r) dotted(x, y + 8 * *r + 3, x + 127, y + 8 * *r + 3);
    for (const int32_t* r = s.middle; *r >= 0; ++r) dotted(x + 128, y + 8 * *r + 3, x + 255, y + 8 * *r + 3);
    for (const int32_t* r = s.right; *r >= 0; ++r) dotted(x + 256, y + 8 * *r + 3, x + 375, y + 8 * *r + 3);
  }
  dotted(x + 128, y + (page == 0 ? 51 : 1), x + 128, y + 371);
  dotted(x + 256, y + 1, x + 256, y + 371);
  dotted(x + 160, y + 371, x + 160, y + 424);
  dotted(x + 320, y + 371, x + 320, y + 419);
  dotted(x + 320, y + 395, x + 375, y + 395);
  if (page == 0) {
    dotted(x + 256, y + 19, x + 323, y + 19);
    dotted(x + 256, y + 35, x + 323, y + 35);
    dotted(x + 322, y + 1, x + 322, y + 35);
  }
}

void gui_pfx_fit_ranges() {
  const int32_t w = screen_width, h = screen_height;
  gui_pfx_fitted& f = gui_pfx_fit;
  // Positions count from 0, so a width of 1920 gives a maximum of 1919.
  if (f.zoom_x) f.zoom_x->maximum = w - 1;
  if (f.zoom_y) f.zoom_y->maximum = h - 1;
  if (f.pos_x) f.pos_x->maximum = w - 1;
  if (f.pos_y) f.pos_y->maximum = h - 1;
  if (f.pos_pad) {
    f.pos_pad->x_max = w - 1;
    f.pos_pad->y_max = h - 1;
  }
  // An empty list keeps the old limit, as count - 1 would be -1. The font choice below takes the
  // count itself.
  if (f.offset_map && pe_offset_entry_count > 0) f.offset_map->maximum = pe_offset_entry_count - 1;
  if (f.grad_map && fader_map_count > 0) f.grad_map->maximum = fader_map_count - 1;
  if (f.font && pe_font_face_count > 0) f.font->n = pe_font_face_count;
  if (f.overlay_pic && pe_overlay_count > 0) f.overlay_pic->maximum = pe_overlay_count - 1;
}
