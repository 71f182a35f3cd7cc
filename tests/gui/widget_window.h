// One window of widgets on the test surface, driven by pointer events through the dispatcher.
#pragma once
#include <string>

#include "gui/gui_surface.h"
#include "gui/gui_widgets.h"
#include "tests/gui/gui_fixture.h"

// An engine int behind a getter and a setter that counts its calls.
namespace bound_fn {
inline int32_t value, sets;
inline int32_t get() { return value; }
inline void set(int32_t v) {
  value = v;
  ++sets;
}
}  // namespace bound_fn

class WidgetWindow : public GuiSurfaceTest {
 protected:
  gui_window win{};

  // Destroys the window's widgets while their descriptors still live: declare it after them.
  struct shown_window {
    gui_window* w;
    explicit shown_window(gui_window* window) : w(window) {}
    shown_window(const shown_window&) = delete;
    ~shown_window() {
      gui_capture.held = 0;
      gui_window_destroy_widgets(w);
      gui_window_release(w);
      *w = gui_window{};
      gui_windows_reset();
    }
  };
  // A window at cell (col, row) of w x h cells holding one widget at its cell (wc, wr).
  [[nodiscard]] shown_window one(int32_t type, void* descriptor, int32_t col = 4, int32_t row = 4, int32_t wc = 0, int32_t wr = 0,
           int32_t w = 40, int32_t h = 20) {
    gui_window_create(&win, "W", col, row, w, h);
    gui_window_add(&win, wc, wr, descriptor, type);
    gui_window_enlist(&win);
    gui_window_create_widgets(&win);
    gui_window_draw(&win);
    return shown_window{&win};
  }
  // One GUI frame: the text cells, then the update pass.
  void frame() {
    gui_cells_redraw(gui_surface.pixels, gui_surface.pitch);
    gui_update_all();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // A pointer event at (x, y) relative to the widget's cell at window cell (wc, wr).
  void at(int32_t x, int32_t y, int32_t held = 0, int32_t pressed = 0, int32_t wheel = 0, int32_t right = 0,
          int32_t wc = 0, int32_t wr = 0) {
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = 8 * (win.x + wc) + x;
    gui_input.y = 8 * (win.y + wr) + y;
    gui_input.left_held = held;
    gui_input.left_pressed = pressed;
    gui_input.right_held = right;
    gui_input.wheel = wheel;
    gui_dispatch_input();
  }
  // A click: press and release at one place.
  void click(int32_t x, int32_t y, int32_t wc = 0, int32_t wr = 0) {
    at(x, y, 1, 1, 0, 0, wc, wr);
    at(x, y, 0, 0, 0, 0, wc, wr);
  }
  void wheel(int32_t x, int32_t y, int32_t n, int32_t wc = 0, int32_t wr = 0) { at(x, y, 0, 0, n, 0, wc, wr); }
  // Characters written at window cell (c, r), n of them.
  std::string text(int32_t c, int32_t r, int32_t n) const {
    return std::string(reinterpret_cast<const char*>(gui_cell.chr + (win.y + r) * gui_cols + win.x + c), size_t(n));
  }
  // A surface pixel relative to the widget's cell.
  uint32_t wpx(int32_t x, int32_t y, int32_t wc = 0, int32_t wr = 0) const {
    return px(8 * (win.x + wc) + x, 8 * (win.y + wr) + y);
  }
};
