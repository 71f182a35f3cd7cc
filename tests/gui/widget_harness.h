// One window holding the widgets under test, driven the way the shell drives the GUI: events
// through gui_dispatch_input, frames through the update pass; cells and pixels read back.
#pragma once
#include <string>

#include "gui/gui_widgets.h"
#include "tests/gui/gui_fixture.h"

class WidgetHarness : public GuiSurfaceTest {
 protected:
  gui_window win{};
  int32_t surface_w = kW, surface_h = kH;  // set in a fixture's constructor for another size
  void SetUp() override {
    GuiSurfaceTest::SetUp();
    if (surface_w != kW || surface_h != kH) bring_up(surface_w, surface_h);
    gui_window_create(&win, "widgets", 0, 0, surface_w / 8, surface_h / 8);
    gui_window_enlist(&win);
  }
  // Descriptors that own memory are fixture members: their fixture sends the destroy message.
  void TearDown() override {
    gui_window_release(&win);
    GuiSurfaceTest::TearDown();
  }
  gui_widget* add(int32_t col, int32_t row, void* descriptor, int32_t type) {
    return gui_window_add(&win, col, row, descriptor, type);
  }
  // Create and draw every widget, then the update passes that follow a draw.
  void show() {
    gui_window_create_widgets(&win);
    gui_window_draw(&win);
    frames(1);
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) gui_update_all();
  }
  static void pointer(int32_t x, int32_t y, int32_t held = 0, int32_t pressed = 0, int32_t wheel = 0) {
    gui_input.kind = 0;
    gui_input.x = x;
    gui_input.y = y;
    gui_input.left_held = held;
    gui_input.left_pressed = pressed;
    gui_input.wheel = wheel;
    gui_dispatch_input();
    gui_input.left_pressed = 0;
    gui_input.wheel = 0;
  }
  static void click(int32_t x, int32_t y) {
    pointer(x, y, 1, 1);
    pointer(x, y, 0, 0);
  }
  static void character(uint8_t ch, uint8_t key_code = 0x1E) {
    gui_input.kind = 4;
    gui_input.character = ch;
    gui_input.key_code = key_code;
    gui_dispatch_input();
    gui_input.kind = 0;
  }
  static uint8_t chr(int32_t col, int32_t row) { return gui_cell.chr[row * gui_cols + col]; }
  static uint8_t colour(int32_t col, int32_t row) { return gui_cell.colour[row * gui_cols + col]; }
  // The characters of a row of cells as written (glyph codes as their bytes).
  static std::string cells(int32_t col, int32_t row, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i) s.push_back(static_cast<char>(chr(col + i, row)));
    return s;
  }
};
