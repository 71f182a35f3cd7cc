// A GUI brought up on a small surface of its own, with the GUI's globals put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/input.h"
#include "gui/gui.h"
#include "gui/gui_text.h"
#include "gui/gui_window.h"

// Gives each test a GUI drawing into a zeroed vector: bring_up sizes the vector, resets the
// surface, time, input and dirty list, and lends the pixels to gui_surface. A derived fixture that
// wants another size must go through bring_up, since resizing the vector alone leaves the lent
// pointer stale.
class GuiSurfaceTest : public ::testing::Test {
 public:
  static constexpr int32_t kW = 640, kH = 480;

 protected:
  std::vector<uint32_t> surface = std::vector<uint32_t>(size_t(kW) * kH, 0);
  // Read at construction, before SetUp changes the size.
  int32_t saved_w = gui_display_width, saved_h = gui_display_height;

  void SetUp() override { bring_up(kW, kH); }
  void bring_up(int32_t w, int32_t h) {
    surface.assign(size_t(w) * h, 0);
    gui_surface_reset(w, h);
    gui_surface.pixels = surface.data();
    gui_surface.pitch = w * 4;
    gui_dirty_on = 0;
    dirty_count = 0;
    eng_time_ms = 0;
    app_input = input_record{};
  }
  void TearDown() override {
    gui_windows_reset();
    gui_dirty_on = 0;
    dirty_count = 0;
    redraw_count = 2;
    eng_time_ms = 0;
    app_input = input_record{};
    gui_surface.pixels = nullptr;
    gui_display_width = saved_w;
    gui_display_height = saved_h;
  }
  // The pitch is in bytes, hence the division by 4.
  uint32_t px(int32_t x, int32_t y) const { return surface[size_t(y) * (gui_surface.pitch / 4) + x]; }
};
