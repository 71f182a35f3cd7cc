// The panels of copper, picliner, picslicer and rotozoom: titles, one or two windows, their
// widgets in place, the picture buttons (also with an empty list) and picslicer's "col".
#include <string>

#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "sources/scenes/scene_colours.h"
#include "tests/pictures/panel_fixture.h"
#include "tests/pictures/pic_fixture.h"

namespace {
struct panel3_case {
  source_proc proc;
  const char* title;
  bool two;
  int widgets;  // the background included
  int32_t type, col, row;  // one widget that must be there
};
const panel3_case kPanels[] = {
    {copper_proc, "XJ-COPPER", false, 43, GUI_W_TOGGLE, 35, 21},
    {picliner_proc, "BLACK", true, 23, GUI_W_BUTTONS, 20, 10},
    {picslicer_proc, "BLACK", false, 30, GUI_W_BUTTON, 43, 21},
    {rotozoom_proc, "BLACK", true, 22, GUI_W_XYPAD, 1, 10},
};

// Three pictures make the last valid picture number 2. The pools listed here are released in
// TearDown before the cached pictures are freed.
class Panels3 : public pictest::PanelPictures {
 protected:
  Panels3()
      : PanelPictures(3, "browser",
                      {picliner_pool_release,
                       picslicer_pool_release,
                       rotozoom_pool_release}) {}
};

TEST_F(Panels3, WindowsAndWidgets) {
  for (const panel3_case& c : kPanels) {
    source_ctx ctx{};
    ctx.name = "rotozoom";
    c.proc(SRC_MSG_RESET, &ctx);
    c.proc(SRC_MSG_BUILD_PANEL, &ctx);
    ASSERT_NE(ctx.panel1, nullptr) << c.title;
    EXPECT_EQ(std::string(ctx.panel1->title), c.title);
    // Compared as a bool, so an unexpected second window fails as well as a missing one.
    EXPECT_EQ(ctx.panel2 != nullptr, c.two) << c.title;
    int n = 0;
    // Walks the first window's list only; widgets of a second window are not in the count.
    for (gui_widget* g = ctx.panel1->widgets; g; g = g->next) ++n;
    EXPECT_EQ(n, c.widgets) << c.title;
    EXPECT_NE(pictest::widget_at(ctx.panel1, c.type, c.col, c.row), nullptr) << c.title;
  }
  // copper's w and h stop at the frame.
  source_ctx ctx{};
  copper_proc(SRC_MSG_BUILD_PANEL, &ctx);
  gui_widget* w = pictest::widget_at(ctx.panel1, GUI_W_SLIDER, 3, 10);
  ASSERT_NE(w, nullptr);
  // 64 is the screen width set by the fixture.
  EXPECT_EQ(static_cast<gui_w_slider*>(w->descriptor)->maximum, 64);
  // rotozoom's pads paint a grey cross through their centre.
  rotozoom_proc(SRC_MSG_BUILD_PANEL, &ctx);
  // The same ctx is reused, so panel1 now has to be rotozoom's window and no longer copper's.
  gui_widget* pad = pictest::widget_at(ctx.panel1, GUI_W_XYPAD, 1, 0);
  ASSERT_NE(pad, nullptr);
  auto* d = static_cast<gui_w_xypad*>(pad->descriptor);
  // An odd width leaves a true centre: pixel 32 has 32 pixels on either side.
  EXPECT_EQ(d->width, 65);
  EXPECT_EQ(d->x_min, -1024);
  ASSERT_NE(d->background, nullptr);
  image p8{};
  img_alloc8(&p8, 65, 65);
  // Painting goes through a copy of the descriptor, so the panel's own picture field stays as it
  // was. The copy shares p8's pixels, which is why the result can be read from p8 and is freed
  // once.
  gui_w_xypad probe = *d;
  probe.picture = p8;
  probe.background(&probe);
  // Column 32 of the top row lies on the upright arm, column 3 of row 32 on the level arm, and
  // column 3 of the top row on neither.
  EXPECT_EQ(p8.pixels[32], 128);
  EXPECT_EQ(p8.pixels[32 * 65 + 3], 128);
  EXPECT_EQ(p8.pixels[3], 0);
  img_free(&p8);
}

TEST_F(Panels3, PictureButtonsAndColour) {
  // Round 0 fills the pools with three pictures; round 1 skips that after the releases below, so
  // the steps meet an empty list and must leave the number at 0.
  for (int round = 0; round < 2; ++round) {
    source_ctx ctx{};
    if (round == 0) {
      picliner_proc(SRC_MSG_POOL_READY, &ctx);
      picslicer_proc(SRC_MSG_POOL_READY, &ctx);
    }
    picliner_proc(SRC_MSG_RESET, &ctx);
    auto* liner_photo = static_cast<int32_t*>(ctx.live_block);
    picliner_photo_step(0);
    // Argument 0 steps back, wrapping from 0 to 2; argument 1 steps forward, from 2 to 0.
    EXPECT_EQ(*liner_photo, round == 0 ? 2 : 0);
    picliner_photo_step(1);
    EXPECT_EQ(*liner_photo, 0);
    picslicer_proc(SRC_MSG_RESET, &ctx);
    // picslicer keeps its picture number in the second int32 of its block, picliner in the first.
    auto* slicer_photo = static_cast<int32_t*>(ctx.live_block) + 1;
    picslicer_photo_step(1);
    EXPECT_EQ(*slicer_photo, round == 0 ? 1 : 0);
    picslicer_photo_step(0);
    picslicer_photo_step(0);
    // One step forward and two back run 0, 1, 0, 2.
    EXPECT_EQ(*slicer_photo, round == 0 ? 2 : 0);
    picliner_pool_release();
    picslicer_pool_release();
  }
  const tool_colour keep = tool_colours[0];
  tool_colours[0].r = 300;
  tool_colours[0].g = 20;
  tool_colours[0].b = 7;
  picslicer_col_button();
  // The collected lines are shared by the tests, so leftovers would upset the count and the
  // indices below.
  pictest::lines().clear();
  source_ctx ctx{};
  ctx.write_line = pictest::collect;
  picslicer_proc(SRC_MSG_SAVE, &ctx);
  // Restored ahead of the checks, since a failing ASSERT returns at once and would leave the
  // global colour changed.
  tool_colours[0] = keep;
  const auto& lines = pictest::lines();
  ASSERT_EQ(lines.size(), 31u);
  // Only the low byte of the red survives: 300 - 256 = 44, while 20 and 7 already fit.
  EXPECT_EQ(lines[28], "col_r,44");
  EXPECT_EQ(lines[29], "col_g,20");
  EXPECT_EQ(lines[30], "col_b,7");
}
}  // namespace
