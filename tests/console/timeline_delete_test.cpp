// Deleting a cue from the TIMELINE PRESET row leaves no cue of the ruler framed as hovered: the
// hover goes with the deleted cue, also when the list is left empty and a cue is added after;
// and the row it hides leaves no text on the screen.
#include <cstdint>
#include <vector>

#include "tests/console/panel_fixture.h"

namespace {
using TimelineDelete = PanelTest;

constexpr int32_t del_ruler_x = 8, del_ruler_y = 8 * 100;  // the ruler's cell 1, 4 of the window at 0, 96
constexpr uint32_t del_thumb = 0x12AB34, del_hover_frame = 0xFFFFFF;
constexpr int32_t del_button_x = 8 * (64 + 68) + 4, del_row_y = 8 * 98 + 4;

TEST_F(TimelineDelete, TheLastCueDeletedTakesItsHoverAlong) {
  put_slot(0, 0, "one.crs", "mixer,blur,1\r\n", del_thumb);
  timeline_cursor = 5000;
  gui_timeline_add_slot_cue(0, 0);
  timeline_cursor = 0;
  step();
  step();
  const int32_t first = gui_timeline_pixel(5000, 1552);
  click(del_ruler_x + first + 20, del_ruler_y + 36);
  ASSERT_EQ(timeline_state.selected, 0);
  step();
  step();
  // Pointed at, the cue is framed.
  EXPECT_EQ(px(del_ruler_x + first, del_ruler_y + 16), del_hover_frame);
  click(del_button_x, del_row_y);
  ASSERT_EQ(timeline_state.count, 0);
  EXPECT_EQ(gui_timeline_ruler.hovered_id, -1);
  step();
  step();
  // A cue added from the PRESETS panel in TIMELINE mode, the pointer far from the ruler.
  click(preset_cell_x(1), preset_cell_y(52));
  ASSERT_EQ(timeline_mode_on, 1);
  timeline_cursor = 20000;
  click(icon_x(0) + 20, icon_y(0) + 20);
  ASSERT_EQ(timeline_state.count, 1);
  timeline_cursor = 0;  // its handle off the cue
  step();
  step();
  const int32_t added = gui_timeline_pixel(20000, 1552);
  for (int32_t dx : {0, 20, 39}) EXPECT_EQ(px(del_ruler_x + added + dx, del_ruler_y + 16), del_thumb) << dx;
  EXPECT_EQ(px(del_ruler_x + added + 20, del_ruler_y + 36), del_thumb);
}

// With cues left, the one after the deleted cue moves into its index: it is not framed.
TEST_F(TimelineDelete, TheCueAfterTheDeletedOneIsNotFramed) {
  put_slot(0, 0, "one.crs", "mixer,blur,1\r\n", del_thumb);
  for (int32_t t : {5000, 20000}) {
    timeline_cursor = t;
    gui_timeline_add_slot_cue(0, 0);
  }
  timeline_cursor = 0;
  step();
  step();
  click(del_ruler_x + gui_timeline_pixel(5000, 1552) + 20, del_ruler_y + 36);
  ASSERT_EQ(timeline_state.selected, 0);
  step();
  // The press on "delete", frames drawn before the pointer is let go.
  pointer(del_button_x, del_row_y, 1, 1);
  ASSERT_EQ(timeline_state.count, 1);
  EXPECT_EQ(gui_timeline_ruler.hovered_id, -1);
  step();
  step();
  const int32_t next = gui_timeline_pixel(20000, 1552);
  for (int32_t dx : {0, 20, 39}) EXPECT_EQ(px(del_ruler_x + next + dx, del_ruler_y + 16), del_thumb) << dx;
  pointer(del_button_x, del_row_y, 0, 0);
}

// The row that a delete hides leaves no text behind: its band shows what it showed before a
// cue was selected, also when other cues are left.
TEST_F(TimelineDelete, TheHiddenRowLeavesNoTextOnScreen) {
  // The row's band of the screen (cells 64..151 of row 98) as pixels.
  auto row_band = [this] {
    std::vector<uint32_t> out;
    for (int32_t y = 8 * 98; y < 8 * 99; ++y)
      for (int32_t x = 8 * 64; x < 8 * 152; ++x) out.push_back(px(x, y));
    return out;
  };
  put_slot(0, 0, "one.crs", "mixer,blur,1\r\n", del_thumb);
  for (int32_t left : {0, 1}) {
    SCOPED_TRACE(left);
    for (int32_t t : {5000, 20000}) {
      if (t == 20000 && !left) continue;
      timeline_cursor = t;
      gui_timeline_add_slot_cue(0, 0);
    }
    timeline_cursor = 0;
    step();
    step();
    const std::vector<uint32_t> before = row_band();
    click(del_ruler_x + gui_timeline_pixel(5000, 1552) + 20, del_ruler_y + 36);
    ASSERT_EQ(timeline_state.selected, 0);
    step();
    step();
    ASSERT_NE(row_band(), before) << "the row is not shown";
    click(del_button_x, del_row_y);
    ASSERT_EQ(timeline_state.count, left);
    for (int i = 0; i < 4; ++i) step();
    EXPECT_EQ(row_band(), before);
    while (timeline_state.count > 0) {
      timeline_state.selected = 0;
      gui_timeline_delete_cue();
    }
    step();
    step();
  }
}
}  // namespace
