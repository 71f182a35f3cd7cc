#include "tools/panel_frame.h"

#include "gui/gui_prims.h"
#include "gui/gui_text.h"

gui_w_slider tool_slider(int32_t* value, const char* label, int32_t lo, int32_t hi, uint8_t kind,
                         uint8_t w, uint8_t h, const char* help) {
  gui_w_slider s{};
  s.flags = kind;
  s.label = label;
  s.w = w;
  s.h = h;
  s.minimum = lo;
  s.maximum = hi;
  s.value = value;
  s.shown = -1;
  s.help = help;
  return s;
}

gui_w_toggle tool_toggle(uint8_t* value, const char* off_label, const char* on_label) {
  return gui_w_toggle{value, -1, off_label, "^HELP^", on_label, "^HELP^"};
}

void tool_build_window(gui_window* w, const char* title, const gui_layout_row* rows) {
  // A new build starts the window afresh (its earlier widget list and copies go).
  if (w->widgets) {
    gui_window_destroy_widgets(w);
    gui_window_release(w);
  }
  *w = gui_window{};
  gui_window_create(w, title, 0, 0, 0, 0);
  gui_window_add_layout(w, rows);
  gui_window_create_widgets(w);
  gui_window_private(w);
}
