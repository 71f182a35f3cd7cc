// Hosting the occupants' own panels in the source-panel columns: every loaded entry builds its
// two panels once (message 11); a column hosts panel 1 (column 0) or panel 2 (column 1) of the
// row it shows, with the row's parameter copy loaded into the live block around each pass.
#include <cstdio>
#include <cstring>

#include "gui/gui_prims.h"
#include "gui/gui_text.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "console/src_panels.h"
#include "sources/host/source_host.h"

namespace {
char scratch[32];

void enter(int32_t c) {
  gui_srcpanel_column = c;
  src_row_load_params(gui_srcpanel_columns[c].row);
}
void leave(int32_t c) {
  gui_srcpanel_column = c;
  src_row_save_params(gui_srcpanel_columns[c].row);
}

// Puts window p into the column's child slot of window w, hiding the old one first. Nothing
// of the old panel stays: its cells are cleared now and the area's ground is painted again on
// the passes the new panel draws in (a panel need not paint a ground of its own).
void host(gui_window* w, source_panel_column& k, gui_window* p) {
  gui_widget_hide(w, &k.child);
  gui_srcpanel_clear_child(w->x, w->y + 10, nullptr);
  k.child_back.pixel_countdown = redraw_count;
  k.child.child = p;
  gui_widget_show(w, &k.child);
}

// Whether window w shows the widget of descriptor d (each window keeps its own flag).
bool shown_in(const gui_window* w, const void* d) {
  for (const gui_widget* g = w->widgets; g; g = g->next)
    if (g->descriptor == d) return g->visible != 0;
  return false;
}

void cross_fill(int32_t x, int32_t y) {
  src_panel_fill(x, y, nullptr);
  gui_srcpanel_columns[gui_srcpanel_column & 1].border.pixel_countdown = redraw_count;
}
}  // namespace

void gui_build_source_panels() {
  for (int32_t i = 0; i < src_registry_count; ++i) {
    if (!source_registry[i].name) continue;
    source_entry& e = source_registry[i];
    if (e.load_state == 0 || !e.proc) continue;
    source_ctx ctx{};
    ctx.name = e.name;
    ctx.panel1 = ctx.panel2 = nullptr;
    e.proc(SRC_MSG_BUILD_PANEL, &ctx);
    if (ctx.panel1) gui_window_set_callbacks(ctx.panel1, gui_srcpanel_enter0, gui_srcpanel_leave0);
    if (ctx.panel2) gui_window_set_callbacks(ctx.panel2, gui_srcpanel_enter1, gui_srcpanel_leave1);
    e.panel1 = ctx.panel1;
    e.panel2 = ctx.panel2;
  }
}

void gui_release_source_panels() {
  for (int32_t i = 0; i < src_registry_count; ++i) {
    source_entry& e = source_registry[i];
    for (gui_window* p : {e.panel1, e.panel2})
      if (p) src_panel_release(p);
    e.panel1 = e.panel2 = nullptr;
  }
}

const char* gui_srcpanel_occupant(uintptr_t, uint8_t*) {
  const int32_t c = gui_srcpanel_column & 1;
  source_panel_column& k = gui_srcpanel_columns[c];
  const int32_t r = k.row;
  if (r < 0 || r > 5) return "";
  gui_window* w = gui_srcpanel_window_of(c, r);
  const int32_t idx = source_rows[r].source;
  if (idx < 0 || idx >= src_registry_count) {
    if (k.last_hosted != -1) {
      host(w, k, &k.none_window);
      k.last_hosted = -1;
    }
    // The column's hosted index says nothing of this window: it may have shown the row's earlier
    // occupant while the column showed another row, where the row was emptied.
    if (shown_in(w, &k.none_init)) gui_widget_hide(w, &k.none_init);
    return "~151~#05#~174~none~175~    ";
  }
  if (idx == k.last_hosted) {
    gui_widget_show(w, &k.none_init);
    return k.label;
  }
  const source_entry& e = source_registry[idx];
  // Column 1 hosts panel 2 only when the entry built it: a lone panel 1 is not hosted twice.
  gui_window* p = c == 0 ? e.panel1 : (e.panel1 ? e.panel2 : nullptr);
  host(w, k, p ? p : &k.nogui_window);
  const char* name = e.short_name ? e.short_name : "";
  const int32_t n = static_cast<int32_t>(strnlen(name, 10));
  char fill[11] = {};
  std::memset(fill, 165, size_t(10 - n));
  std::snprintf(scratch, sizeof scratch, "%c#01#%.*s#00#%s", 151, n, name, fill);
  for (char& ch : scratch)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  std::memcpy(k.label, scratch, sizeof k.label);
  k.last_hosted = idx;
  return k.label;
}

void gui_srcpanel_enter0() { enter(0); }
void gui_srcpanel_enter1() { enter(1); }
void gui_srcpanel_leave0() { leave(0); }
void gui_srcpanel_leave1() { leave(1); }

void gui_srcpanel_draw_none(int32_t x, int32_t y, gui_w_custom*) {
  cross_fill(x, y);
  const uint8_t* c = gui_srcpanel_line_colour(gui_srcpanel_columns[gui_srcpanel_column & 1].row);
  gui_line_dotted(x, y - 3, x + 374, y + 182, 2, c);
  gui_line_dotted(x + 1, y + 182, x + 375, y - 3, 2, c);
}

void gui_srcpanel_draw_nogui(int32_t x, int32_t y, gui_w_custom*) {
  static const uint8_t white[3] = {0xFF, 0xFF, 0xFF};
  cross_fill(x, y);
  gui_line(x + 16, y + 16, x + 360, y + 168, white);
  gui_line(x + 16, y + 168, x + 360, y + 16, white);
}

void gui_srcpanel_draw_child_back(int32_t x, int32_t y, gui_w_custom*) { cross_fill(x, y); }

void gui_srcpanel_clear_child(int32_t col, int32_t row, gui_w_custom*) {
  gui_cells_clear(col + 1, row, 45, 22);
}
