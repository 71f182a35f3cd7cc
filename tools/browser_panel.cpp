// The browser's panel: the folder list drawn in cells, its clicks, the six buttons and the
// update hook that builds the list when it is absent.
#include <cstdio>

#include "core/clock.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "sources/host/source_host.h"
#include "tools/browser.h"

namespace {

gui_w_hook hook_w{1u << GUI_MSG_UPDATE, browser_update_hook};
gui_w_custom list_w{0, nullptr, browser_draw_list, browser_list_click, 0};
const gui_button_item buttons[] = {{0, 0, "#0a#~17~", ""},      {4, 0, "#0a#~16~", ""},
                                   {8, 0, "#0a#~17~~17~", ""},  {12, 0, "#0a#~16~~16~", ""},
                                   {16, 0, "#0a#R", ""},        {20, 0, "#0a#add", ""}};
gui_w_buttons buttons_w{6, browser_button, buttons};
gui_window panels[2];

// A second left press on the same line within this time opens it, as a double click does.
constexpr uint32_t double_click_ms = 500;
struct last_press_t {
  int32_t entry = -1;  // -1: none that a second press could complete
  uint32_t ms = 0;
} last_press;

// The list's lines start at these cells; a folder's or drive's line starts with its glyph.
constexpr int32_t line_cells[2] = {1, 24};

bool on_glyph(int32_t x, const browser_entry& e) {
  const int32_t cell = x / 8;
  return (cell == line_cells[0] || cell == line_cells[1]) && (e.flags & (BROWSER_FOLDER | BROWSER_DRIVE));
}

}  // namespace

void browser_update_hook(int32_t) {
  if (!browser_list.present) browser_list_build(browser_live.folder);
  if (browser_list.refresh) {
    list_w.cell_countdown = redraw_count;
    // The panels keep private copies: each takes the countdown when its copies are loaded.
    for (gui_window& w : panels)
      for (gui_widget* g = w.widgets; g; g = g->next)
        if (g->descriptor == &list_w && g->private_copy)
          static_cast<gui_w_custom*>(g->private_copy)->cell_countdown = redraw_count;
    browser_list.refresh = 0;
  }
}

void browser_draw_list(int32_t col, int32_t row, gui_w_custom*) {
  gui_cells_fill(col + 1, row + 2, 45, 20, ' ', 0);
  // Printing is relative to the widget's origin; filling takes whole-screen cells.
  gui_print(1, 2, "#04#%.45s", browser_live.folder);
  for (int32_t k = 0; k < 38; ++k) {
    const int32_t i = browser_list.top + k;
    if (i >= browser_list.count) break;
    const browser_entry& e = browser_list.entries[i];
    char prefix[5] = "#00#";
    if (e.flags & BROWSER_CURSOR) prefix[1] = '1';
    if (e.flags & BROWSER_TAGGED) prefix[2] = '1';
    char shown[32];
    browser_shown_name(e.name, e.flags, shown, sizeof shown);
    const int32_t c = k < 19 ? 1 : 24, r = 3 + k % 19;
    if (e.flags & BROWSER_FOLDER) gui_print(c, r, "#0a#~16~%s%s", prefix, shown);
    else if (e.flags & BROWSER_DRIVE) gui_print(c, r, "#0a#~143~%s%s", prefix, shown);
    else gui_print(c, r, "%s%s", prefix, shown);
  }
}

// The pass hands the pointer over relative to the widget already (the arguments are its origin).
void browser_list_click(int32_t, int32_t, gui_w_custom*) {
  const int32_t x = gui_input.x, y = gui_input.y;
  if (x < 8 || x > 360 || y < 24 || y > 176) return;
  const bool left = gui_input.left_pressed, right = gui_input.right_pressed, middle = gui_input.third_held;
  if (!left && !right && !middle) return;
  const int32_t target = browser_list.top + 19 * (((x - 8) / 8) / 22) + (y - 24) / 8;
  const int32_t i = browser_selected_index();
  if (i >= 0) browser_move_cursor(target - i);
  browser_list.refresh = 1;
  // Besides the middle button, a double click on a line or a click on a folder's glyph opens
  // it; only a line that holds an entry counts, not the blank below the last.
  bool open = middle;
  if (left) {
    const bool on_entry = i >= 0 && target >= 0 && target < browser_list.count;
    const uint32_t now = clock_timer();
    const bool twice = on_entry && last_press.entry == target && now - last_press.ms <= double_click_ms;
    open = open || twice || (on_entry && on_glyph(x, browser_list.entries[target]));
    last_press = {on_entry && !twice ? target : -1, now};
  }
  if (open) {
    last_press.entry = -1;
    browser_open_selected(&browser_live);
  }
  if (right) browser_toggle_tag();
}

void browser_button(int32_t index) {
  switch (index) {
    case 0: browser_move_cursor(-1); break;
    case 1: browser_move_cursor(1); break;
    case 2: browser_move_cursor(-19); break;
    case 3: browser_move_cursor(19); break;
    case 4:
      browser_list_free();
      browser_list.refresh = 1;
      break;
    case 5: browser_add_to_pool(&browser_live); break;
    default: break;
  }
}

void browser_build_panels(source_ctx* ctx) {
  static const gui_layout_row rows[] = {
      {GUI_W_HOOK, 0, 0, &hook_w},
      {GUI_W_CUSTOM, 0, 0, &list_w},
      {GUI_W_BUTTONS, 1, 0, &buttons_w},
      {-1, 0, 0, nullptr},
  };
  src_panel_answer(ctx, &panels[0], &panels[1], "BROWSER", rows);
}
