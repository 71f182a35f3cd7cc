// The panels of shifter, lumatron, twister and mapping: titles, the widgets bound to the live
// block and their buttons.
#include <string>

#include "gui/gui_pickers.h"
#include "gui/gui_widgets.h"
#include "sources/pictures/mapping.h"
#include "sources/pictures/shifter.h"
#include "tests/pictures/panel_fixture.h"
#include "tests/pictures/pic_fixture.h"

namespace {
class FeedbackPanels : public pictest::PanelPictures {
 protected:
  FeedbackPanels()
      : PanelPictures(2, "other",
                      {lumatron_pool_release,
                       mapping_pool_release,
                       twister_pool_release}) {}
};

TEST_F(FeedbackPanels, TitlesWidgetsAndButtons) {
  struct panel_case {
    source_proc proc;
    const char* title;
    bool second;
  } cases[] = {{shifter_proc, "SHIFTER", true}, {lumatron_proc, "lumatron", true},
               {twister_proc, "BLACK", false},  {mapping_proc, "MAPPING", false}};
  for (const panel_case& c : cases) {
    source_ctx ctx{};
    c.proc(SRC_MSG_POOL_READY, &ctx);
    c.proc(SRC_MSG_RESET, &ctx);
    c.proc(SRC_MSG_BUILD_PANEL, &ctx);
    ASSERT_NE(ctx.panel1, nullptr) << c.title;
    EXPECT_EQ(std::string(ctx.panel1->title), c.title);
    EXPECT_EQ(ctx.panel2 != nullptr, c.second) << c.title;
  }
  // The shifter's reset buttons act on the live block.
  source_ctx s{};
  shifter_proc(SRC_MSG_RESET, &s);
  shifter_proc(SRC_MSG_BUILD_PANEL, &s);
  auto* live = static_cast<shifter_params*>(s.live_block);
  auto* buttons = static_cast<gui_w_buttons*>(pictest::widget_at(s.panel1, GUI_W_BUTTONS, 13, 5)->descriptor);
  live->shift_x = 5;
  live->shift_y = 6;
  buttons->click(1);
  EXPECT_EQ(live->shift_x, 0);
  EXPECT_EQ(live->shift_y, 6);
  buttons->click(0);
  EXPECT_EQ(live->shift_y, 0);
  // Lumatron's picture steps wrap inside its two pictures; "col" copies the picked colour.
  source_ctx l{};
  lumatron_proc(SRC_MSG_BUILD_PANEL, &l);
  auto* pic1 = static_cast<int32_t*>(l.live_block);
  auto* step = static_cast<gui_w_buttons*>(pictest::widget_at(l.panel1, GUI_W_BUTTONS, 20, 10)->descriptor);
  EXPECT_EQ(static_cast<gui_w_number*>(pictest::widget_at(l.panel1, GUI_W_NUMBER, 30, 10)->descriptor)->maximum, 1);
  *pic1 = -4;
  step->click(1);
  EXPECT_EQ(*pic1, -1);  // (-4 + 1) remainder 2, the sign of the dividend
  *pic1 = 1;
  step->click(1);
  EXPECT_EQ(*pic1, 0);
  step->click(0);
  EXPECT_EQ(*pic1, 1);
  // Mapping's "add" grows the count and the "active" number's range.
  source_ctx m{};
  mapping_proc(SRC_MSG_RESET, &m);
  mapping_proc(SRC_MSG_BUILD_PANEL, &m);
  auto* add = static_cast<gui_w_buttons*>(pictest::widget_at(m.panel1, GUI_W_BUTTONS, 23, 1)->descriptor);
  add->click(0);
  add->click(0);
  EXPECT_EQ(static_cast<mapping_params*>(m.live_block)->count, 3);
  EXPECT_EQ(static_cast<gui_w_numberfn*>(pictest::widget_at(m.panel1, GUI_W_NUMBERFN, 1, 1)->descriptor)->maximum, 3);
  ASSERT_NE(pictest::widget_at(m.panel1, GUI_W_FLOAT, 25, 9), nullptr);
  EXPECT_EQ(static_cast<gui_w_number*>(pictest::widget_at(m.panel1, GUI_W_NUMBER, 1, 11)->descriptor)->maximum, 1);
}
}  // namespace
