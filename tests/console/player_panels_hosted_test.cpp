// The two-picture overlay's panels hosted by the main GUI's source-panel columns: each column
// shows one row and its pads edit that row's copy only.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "control/control.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "gui/gui_surface.h"
#include "console/src_panels.h"
#include "sources/host/source_host.h"
#include "sources/media/alfapic.h"
#include "tests/console/hosted_fixture.h"

namespace {
class HostedMediaPanels : public ::testing::Test {
 protected:
  static constexpr int32_t kW = hosted::kW;
  source_entry saved[src_registry_count + 1];
  source_proc saved_chain = nullptr;
  int32_t keep_w = screen_width, keep_h = screen_height;
  uint32_t* keep_output = frame_output;
  std::vector<uint32_t> frame;

  void SetUp() override {
    std::memcpy(static_cast<void*>(saved), source_registry, sizeof saved);
    saved_chain = src_pfx_proc;
    cfg_reset();
    rec_clear();
    eng_time_ms = 0;
    screen_width = 64;
    screen_height = 48;
    frame.assign(64 * 48, 0xFF102030u);
    frame_output = frame.data();
    for (source_entry& e : source_registry) e.load_state = 0;
    cfg_add_line("source_alfapic");
    hosted::start(2);  // the display's two start clears
  }
  void TearDown() override {
    hosted::stop();
    std::memcpy(static_cast<void*>(source_registry), saved, sizeof saved);
    src_pfx_proc = saved_chain;
    cfg_reset();
    rec_clear();
    frame_output = keep_output;
    screen_width = keep_w;
    screen_height = keep_h;
  }
  void step() { hosted::step(); }
  uint32_t px(int32_t x, int32_t y) const { return gui_main_pixels[size_t(y) * kW + x] & 0xFFFFFF; }
  // Pointer at (x, y) of column c's hosted panel (panel cell 0, 0 at column cell 81 + 48c, 72).
  void panel_pointer(int32_t c, int32_t x, int32_t y, int32_t left, int32_t right) {
    gui_input = gui_input_t{};
    gui_input.x = 8 * (81 + 48 * c) + x;
    gui_input.y = 8 * 72 + y;
    gui_input.left_held = gui_input.left_pressed = left;
    gui_input.right_held = gui_input.right_pressed = right;
    gui_dispatch_input();
  }
  const alfapic_params& row_block(int32_t r) const {
    return *reinterpret_cast<const alfapic_params*>(source_rows[r].params);
  }
};

TEST_F(HostedMediaPanels, EachColumnsPadEditsItsOwnRow) {
  const int32_t e = src_registry_find("alfapic");
  ASSERT_GE(e, 0);
  ASSERT_EQ(source_registry[e].load_state, 1) << source_registry[e].name;
  ASSERT_NE(source_registry[e].panel1, nullptr);
  ASSERT_NE(source_registry[e].panel2, nullptr);
  ASSERT_EQ(src_row_load(0, e), 1);
  ASSERT_EQ(src_row_load(1, e), 1);
  step();
  step();
  gui_input = gui_input_t{};
  gui_input.kind = 1;
  gui_input.key_code = 0x3C;  // Alt + Ctrl + F2: column 1 on Source 2
  gui_input.alt = gui_input.ctrl = 1;
  gui_dispatch_input();
  ASSERT_EQ(gui_srcpanel_columns[1].row, 1);
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(gui_srcpanel_columns[0].child.child, source_registry[e].panel1);
  EXPECT_EQ(gui_srcpanel_columns[1].child.child, source_registry[e].panel2);
  // Layer 1's pad sits at panel cell 1, 0: right click in column 0 centres row 0's layer 1.
  panel_pointer(0, 8 + 20, 20, 0, 1);
  panel_pointer(0, 8 + 20, 20, 0, 0);
  EXPECT_EQ(row_block(0).x1, 512);
  EXPECT_EQ(row_block(0).y1, 512);
  EXPECT_EQ(row_block(1).x1, 0);
  // Column 1: a press at the pad's right edge sets row 1's x1 to 1024.
  panel_pointer(1, 8 + 64, 32, 1, 0);
  panel_pointer(1, 8 + 64, 32, 0, 0);
  EXPECT_EQ(row_block(1).x1, 1024);
  EXPECT_EQ(row_block(1).y1, 512);
  EXPECT_EQ(row_block(0).x1, 512);
  step();
  step();
  // Each column's pad shows its own row: the dot at the centre in column 0, at the right in 1.
  EXPECT_EQ(px(8 * (81 + 1) + 32, 8 * 72 + 32), 0xFFFFFFu);
  EXPECT_EQ(px(8 * (81 + 48 + 1) + 64, 8 * 72 + 32), 0xFFFFFFu);
  EXPECT_NE(px(8 * (81 + 48 + 1) + 32, 8 * 72 + 32), 0xFFFFFFu);
}
}  // namespace
