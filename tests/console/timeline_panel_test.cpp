// The TIMELINE panel on the main GUI: cues on the ruler at their pixels, dragging and saving
// them, the loop and cursor handles and the row of the selected cue.
#include "tests/console/panel_fixture.h"

#include "core/pack.h"
#include "core/pack_writer.h"

namespace {
using TimelinePanel = PanelTest;

constexpr int32_t ruler_x = 8, ruler_y = 8 * 100;  // the ruler's cell 1, 4 of the window at 0, 96
constexpr uint32_t loop_end_colour = 0xA0E0FF;

TEST_F(TimelinePanel, CueIsDrawnAtItsPixel) {
  put_slot(0, 0, "one.crs", "mixer,blur,1\r\n", 0x12AB34);
  timeline_cursor = 177800;
  gui_timeline_add_slot_cue(0, 0);
  timeline_cursor = 0;
  EXPECT_EQ(gui_timeline_pixel(177800, 1552), 776);
  step();
  step();
  const int32_t y = ruler_y + 16 + 20;
  EXPECT_NE(px(ruler_x + 775, y), 0x12AB34u);
  EXPECT_EQ(px(ruler_x + 776, y), 0x12AB34u);
  EXPECT_EQ(px(ruler_x + 815, y), 0x12AB34u);
  EXPECT_NE(px(ruler_x + 816, y), 0x12AB34u);
}

// A cue dragged along the ruler and saved with "save" is in dat/, and the next start reads that
// copy before the pack's.
TEST_F(TimelinePanel, DraggedCueIsSavedAndReadBeforeThePacksCopy) {
  cfg_add_line("timeline=timeline-marvolen.ctd");
  gui_timeline_load();
  testsup::write_file("one.crs", "mixer,blur,1\r\n");
  ASSERT_EQ(lp_add_preset("one.crs", 0), 0);
  timeline_cursor = 10000;
  gui_timeline_add_slot_cue(0, 0);
  timeline_cursor = 0;
  step();
  step();
  const int32_t x = ruler_x + gui_timeline_pixel(10000, 1552) + 20, y = ruler_y + 16 + 20;
  drag(x, y, x + 100, y);
  // 100 pixels at 262 pixels a minute.
  EXPECT_EQ(timeline_state.cues[0].time, 10000 + 100 * 60000 / 262);
  EXPECT_EQ(timeline_state.selected, 0);
  click(8 * 128 + 4, 8 * 110 + 4);  // "save"
  EXPECT_EQ(testsup::read_file("dat/timeline-marvolen.ctd"), "one.crs 32900 0 0 cross 1\r\n");
  std::vector<pack_source> src(1);
  src[0].name = "timeline-marvolen.ctd";
  const std::string old = "old.crs 5 0 0 cross 1\r\n";
  src[0].bytes.assign(old.begin(), old.end());
  std::string error;
  ASSERT_EQ(pack_write_file("test.dat", src, &error), 0) << error;
  ASSERT_EQ(pack_open("test.dat"), 0);
  gui_timeline_load();
  pack_close();
  ASSERT_EQ(timeline_state.count, 1);
  EXPECT_STREQ(timeline_state.cues[0].name, "one.crs");
  EXPECT_EQ(timeline_state.cues[0].time, 32900);
}

// The loop start dragged past the loop end leaves the end where it was.
TEST_F(TimelinePanel, LoopStartDraggedPastTheEndLeavesTheEnd) {
  ASSERT_EQ(timeline_state.loop_end, 60000);
  timeline_state.loop_start = 0;
  step();
  step();
  drag(ruler_x + 1, ruler_y + 62, ruler_x + 401, ruler_y + 62);
  EXPECT_EQ(timeline_state.loop_start, int32_t((int64_t{400} * 355419 + 1551) / 1552));
  EXPECT_EQ(gui_timeline_handles[1].get(1552), 400);
  EXPECT_EQ(timeline_state.loop_end, 60000);
  EXPECT_EQ(timeline_cursor, 0);
}

// A loop end outside the view has no handle; scrolled into the view it is drawn at its pixel.
TEST_F(TimelinePanel, LoopEndOutsideTheViewHasNoHandle) {
  timeline_state.loop_end = 400000;
  gui_timeline_ruler_redraw();
  step();
  step();
  EXPECT_EQ(gui_timeline_handles[2].get(1552), -1);
  for (int32_t x = 0; x < 1568; ++x) ASSERT_NE(px(x, ruler_y + 30), loop_end_colour) << x;
  gui_timeline_scroll = 1365;  // the view starts at 199951 ms
  step();
  step();
  const int32_t p = int32_t(int64_t{1552} * (400000 - 199951) / 355419);
  EXPECT_EQ(gui_timeline_handles[2].get(1552), p);
  EXPECT_EQ(px(ruler_x + p, ruler_y + 30), loop_end_colour);
}

// A press on the top band moves the cursor to the time of that very pixel.
TEST_F(TimelinePanel, PressOnTheTopBandMovesTheCursor) {
  click(ruler_x + 300, ruler_y + 2);
  EXPECT_EQ(timeline_cursor, int32_t((int64_t{300} * 355419 + 1551) / 1552));
  EXPECT_EQ(gui_timeline_handles[0].get(1552), 300);
}

// Selecting a cue shows its row; the row's "item" number reaches only cues that exist, and
// the row's edits write the selected cue.
TEST_F(TimelinePanel, RowItemStaysWithinTheCues) {
  put_slot(0, 0, "one.crs", "mixer,blur,1\r\n", 0x405060);
  for (int32_t t : {5000, 20000}) {
    timeline_cursor = t;
    gui_timeline_add_slot_cue(0, 0);
  }
  timeline_cursor = 0;
  step();
  step();
  click(ruler_x + gui_timeline_pixel(5000, 1552) + 20, ruler_y + 36);
  EXPECT_EQ(timeline_state.selected, 0);
  step();
  ASSERT_TRUE(gui_timeline_row_window.open);
  // The wheel on the "item" number (row cell 4, 0 at the window's cell 64, 98).
  for (int32_t n : {1, 5, 40}) {
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = 8 * (64 + 4) + 4;
    gui_input.y = 8 * 98 + 4;
    gui_input.wheel = n;
    gui_dispatch_input();
    EXPECT_EQ(timeline_state.selected, 1) << n;
  }
  timeline_state.edit_xfade_time = 0;
  // Delete takes the selected cue; the row goes.
  click(8 * (64 + 68) + 4, 8 * 98 + 4);
  EXPECT_EQ(timeline_state.count, 1);
  EXPECT_EQ(timeline_state.cues[0].time, 5000);
  EXPECT_EQ(timeline_state.selected, -1);
  step();
  EXPECT_FALSE(gui_timeline_row_window.open);
}
}  // namespace

namespace {
// The panels' black backgrounds are filled after the cells of the same pass: their labels are
// painted again over them, and the empty cells leave the pictures alone.
TEST_F(TimelinePanel, LabelsShowOverThePanelBackgroundsAndPicturesStay) {
  put_slot(0, 0, "one.crs", "mixer,blur,1\r\n", 0x12AB34);
  gui_presets_redraw();
  for (int i = 0; i < 4; ++i) step();
  auto lit = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
    int32_t n = 0;
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x) n += px(x, y) != 0;
    return n;
  };
  EXPECT_GT(lit(8 * 130, 8 * 57, 8 * 13, 8), 20);   // "TIMELINE mode" of PRESETS
  EXPECT_GT(lit(8 * 130, 8 * 55, 8 * 4, 8), 10);    // "last"
  EXPECT_GT(lit(8 * 13, 8 * 98, 8 * 4, 8), 10);     // "loop" of TIMELINE
  EXPECT_GT(lit(8 * 128, 8 * 110, 8 * 6, 8), 10);   // "save"
  EXPECT_EQ(px(icon_x(0) + 20, icon_y(0) + 20), 0x12AB34u);
  EXPECT_NE(lit(8, 8 * 98, 44, 11), 0);              // the play buttons
}
}  // namespace
