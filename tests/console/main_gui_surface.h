// The main GUI on a 1600 x 900 surface over an output frame of the test's own: brought up
// past the display's start clears, and the output frame, the screen and the display sizes
// put back after it is shut.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/gui_main.h"
#include "core/mem.h"
#include "gui/gui.h"

class MainGuiSurface : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 1600, kH = 900;
  std::vector<uint32_t> frame;
  uint32_t* keep_output = frame_output;
  int32_t keep_w = screen_width, keep_h = screen_height;
  int32_t keep_gw = gui_display_width, keep_gh = gui_display_height;

  // A w x h output frame of one colour (rows: w x h, or more for a spare row).
  void use_frame(int32_t w, int32_t h, uint32_t fill = 0xFF102030u, int32_t rows = 0) {
    screen_width = w;
    screen_height = h;
    frame.assign(size_t(w) * (rows ? rows : h), fill);
    frame_output = frame.data();
  }
  void bring_up() {
    gui_main_bringup(kW, kH);
    ASSERT_NE(gui_main_pixels, nullptr);
    step();  // the display's two start clears
    step();
    step();
    step();
  }
  void put_back() {
    frame_output = keep_output;
    screen_width = keep_w;
    screen_height = keep_h;
    gui_display_width = keep_gw;
    gui_display_height = keep_gh;
  }
  void step() { gui_main_frame(gui_main_pixels, kW * 4); }
  uint32_t px(int32_t x, int32_t y) const { return gui_main_pixels[size_t(y) * kW + x] & 0xFFFFFF; }
};
