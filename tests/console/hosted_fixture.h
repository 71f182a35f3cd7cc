// The main GUI over the sources a test configured: the loaded entries build their panels and the
// source-panel columns host them, on a 1600 x 900 surface of the GUI's own; the post-effect
// chain gets the small block of a stand-in procedure.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "control/control.h"
#include "core/cfg.h"
#include "core/mem.h"
#include "gfx/scale.h"
#include "console/gui_main.h"
#include "gui/gui_window.h"
#include "sources/host/source_host.h"

namespace hosted {
constexpr int32_t kW = 1600, kH = 900;

inline uint8_t chain_block[8];
inline int chain_stub(int32_t, source_ctx* c) {
  c->live_block = chain_block;
  c->block_size = sizeof chain_block;
  return 0;
}

inline void step() { gui_main_frame(gui_main_pixels, kW * 4); }

// Loads the configured entries into fresh rows, gives the chain its block and brings the GUI
// up, then runs its first `passes` passes (the first two only clear the display).
inline void start(int32_t passes) {
  src_rows_init();
  src_load_all();
  src_pfx_proc = chain_stub;
  source_ctx c{};
  chain_stub(SRC_MSG_INIT, &c);
  src_pfx_stages_alloc(c.block_size);
  live_stage_block = c.live_block;
  gui_main_bringup(kW, kH);
  ASSERT_NE(gui_main_pixels, nullptr);
  for (int32_t i = 0; i < passes; ++i) step();
}

// A pointer event at (x, y) of the GUI surface: the left button pressed in it or not, and the
// wheel's notches.
inline void pointer(int32_t x, int32_t y, int32_t pressed, int32_t wheel = 0) {
  gui_input = gui_input_t{};
  gui_input.kind = 0;
  gui_input.x = x;
  gui_input.y = y;
  gui_input.left_held = pressed;
  gui_input.left_pressed = pressed;
  gui_input.wheel = wheel;
  gui_dispatch_input();
}

// The GUI shut down, every entry unloaded, the rows fresh and empty.
inline void stop() {
  gui_main_shutdown();
  src_unload_all();
  src_rows_release();
  src_rows_init();
  live_stage_block = nullptr;
}
}  // namespace hosted

// Real entries of the table on a 160 x 120 frame: nothing loaded and the configuration empty
// until the test names its lines to `start`; the frame, the chain and the table's load states
// put back afterwards.
class HostedSourcesTest : public ::testing::Test {
 protected:
  static constexpr int32_t kW = hosted::kW;
  source_proc saved_chain = src_pfx_proc;
  int32_t keep_w = screen_width, keep_h = screen_height;
  uint32_t* keep_output = frame_output;
  std::vector<uint32_t> frame;

  void SetUp() override {
    cfg_reset();
    rec_clear();
    for (source_entry& e : source_registry) e.load_state = 0;
    screen_width = 160;
    screen_height = 120;
    frame.assign(160 * 120, 0xFF102030u);
    frame_output = frame.data();
    img_build_bilinear_weights();
  }
  void start(const std::vector<const char*>& lines, int32_t passes) {
    for (const char* k : lines) cfg_add_line(k);
    hosted::start(passes);
  }
  void TearDown() override {
    hosted::stop();
    for (source_entry& e : source_registry) e.load_state = 0;
    src_pfx_proc = saved_chain;
    cfg_reset();
    rec_clear();
    frame_output = keep_output;
    screen_width = keep_w;
    screen_height = keep_h;
  }
  void step() { hosted::step(); }
  uint32_t px(int32_t x, int32_t y) const { return gui_main_pixels[size_t(y) * kW + x] & 0xFFFFFF; }
};
