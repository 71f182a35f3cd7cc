// The panels of picmaze, picwave, genetron and mtadist: titles, picture numbers bounded by the
// list, and the buttons on the live block (none of them faults with an empty list).
#include <string>

#include "gui/gui_widgets.h"
#include "gui/gui_pickers.h"
#include "sources/scenes/mtadist/mtadist.h"
#include "tests/pictures/panel_fixture.h"
#include "tests/pictures/pic_fixture.h"

namespace {
struct panel_case {
  source_proc proc;
  const char* title;
  int32_t number_col, number_row;  // the first picture number
  int32_t buttons_col, buttons_row;  // its "prev" / "next" buttons, or -1
  int32_t pic_offset;                // the picture's byte offset in the block
};
const panel_case kCases[] = {
    {picmaze_proc, "PICMAZE", 30, 10, 20, 10, -1},
    {picwave_proc, "PICWAVE", 30, 10, 20, 10, 0},
    {genetron_proc, "genetron", 30, 12, 20, 12, 0},
    {mtadist_proc, "BLACK", 20, 10, -1, -1, 48},
};

class Panels2 : public pictest::PanelPictures {
 protected:
  Panels2()
      : PanelPictures(3, "mtadist",
                      {picmaze_pool_release,
                       picwave_pool_release,
                       genetron_pool_release,
                       mtadist_pool_release}) {}
};

TEST_F(Panels2, TitlesNumbersAndButtons) {
  for (const panel_case& c : kCases) {
    for (int round = 0; round < 2; ++round) {
      // First with the three pictures, then with an empty list.
      source_ctx ctx{};
      if (round == 0) c.proc(SRC_MSG_POOL_READY, &ctx);
      c.proc(SRC_MSG_RESET, &ctx);
      c.proc(SRC_MSG_BUILD_PANEL, &ctx);
      ASSERT_NE(ctx.panel1, nullptr) << c.title;
      ASSERT_NE(ctx.panel2, nullptr) << c.title;
      EXPECT_EQ(std::string(ctx.panel1->title), c.title);
      gui_widget* n = pictest::widget_at(ctx.panel1, GUI_W_NUMBER, c.number_col, c.number_row);
      ASSERT_NE(n, nullptr) << c.title;
      if (round == 0) { EXPECT_EQ(static_cast<gui_w_number*>(n->descriptor)->maximum, 2) << c.title; }
      if (c.buttons_col >= 0) {
        gui_widget* b = pictest::widget_at(ctx.panel1, GUI_W_BUTTONS, c.buttons_col, c.buttons_row);
        ASSERT_NE(b, nullptr) << c.title;
        auto* buttons = static_cast<gui_w_buttons*>(b->descriptor);
        auto* live = static_cast<uint8_t*>(ctx.live_block);
        buttons->click(1);
        buttons->click(0);
        buttons->click(0);
        if (c.pic_offset >= 0) { EXPECT_EQ(*reinterpret_cast<int32_t*>(live + c.pic_offset), round == 0 ? 2 : -1) << c.title; }
      }
      picmaze_pool_release();
      picwave_pool_release();
      genetron_pool_release();
      mtadist_pool_release();
    }
  }
  // picmaze's type buttons flip between strips and lines.
  source_ctx ctx{};
  picmaze_proc(SRC_MSG_RESET, &ctx);
  picmaze_proc(SRC_MSG_BUILD_PANEL, &ctx);
  gui_widget* t = pictest::widget_at(ctx.panel1, GUI_W_BUTTONS, 20, 12);
  ASSERT_NE(t, nullptr);
  auto* type = reinterpret_cast<int32_t*>(static_cast<uint8_t*>(ctx.live_block) + 4);
  static_cast<gui_w_buttons*>(t->descriptor)->click(1);
  EXPECT_EQ(*type, 1);
  static_cast<gui_w_buttons*>(t->descriptor)->click(1);
  EXPECT_EQ(*type, 0);
  static_cast<gui_w_buttons*>(t->descriptor)->click(0);
  EXPECT_EQ(*type, 1);
}
}  // namespace
