// The tools' panels built at message 11 and used on the GUI surface: what they show and what
// pointer clicks on their widgets change.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/mem.h"
#include "gfx/gif_anim.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "sources/host/source_host.h"
#include "tests/gui/gui_fixture.h"
#include "tests/test_support.h"
#include "tools/browser.h"
#include "tools/clipboard.h"
#include "tools/gifmaker.h"

namespace fs = std::filesystem;

namespace {

class ToolPanels : public GuiSurfaceTest {
 protected:
  gui_window* panel = nullptr;
  static constexpr int32_t kCol = 2, kRow = 2;

  void TearDown() override {
    gui_capture.held = 0;
    clipboard_release();
    gif_anim_close();
    browser_list_free();
    GuiSurfaceTest::TearDown();
  }
  // Message 11 to the tool; its first panel shown at cell (kCol, kRow) as a host would.
  void show(source_proc proc, const char* title) {
    source_ctx c{};
    proc(SRC_MSG_BUILD_PANEL, &c);
    ASSERT_NE(c.panel1, nullptr);
    ASSERT_NE(c.panel2, nullptr);
    ASSERT_NE(c.panel1, c.panel2);
    EXPECT_STREQ(c.panel1->title, title);
    EXPECT_STREQ(c.panel2->title, title);
    panel = c.panel1;
    panel->x = kCol;
    panel->y = kRow;
    panel->w = 47;
    panel->h = 24;
    gui_window_enlist(panel);
    gui_window_draw(panel);
    frame();
  }
  void frame() {
    gui_cells_redraw(gui_surface.pixels, gui_surface.pitch);
    gui_update_all();
  }
  std::string text(int32_t c, int32_t r, int32_t n) const {
    return std::string(reinterpret_cast<const char*>(gui_cell.chr + (kRow + r) * gui_cols + kCol + c), size_t(n));
  }
  // A click of the left button at window cell (c, r).
  void click(int32_t c, int32_t r, int middle = 0, int right = 0) {
    for (int phase = 0; phase < 2; ++phase) {
      gui_input = gui_input_t{};
      gui_input.x = 8 * (kCol + c) + 2;
      gui_input.y = 8 * (kRow + r) + 2;
      gui_input.left_held = gui_input.left_pressed = phase == 0 && !middle && !right;
      gui_input.right_held = gui_input.right_pressed = phase == 0 && right;
      gui_input.third_held = phase == 0 && middle;
      gui_dispatch_input();
    }
    frame();
  }
};

TEST_F(ToolPanels, ClipboardButtonsAndSwitches) {
  clipboard_defaults(&clipboard_live);
  show(clipboard_proc, "CLIPBOARD");
  EXPECT_EQ(text(1, 3, 9), "paste src");
  EXPECT_EQ(text(2, 1, 4), "copy");
  click(2, 1);  // "copy"
  EXPECT_EQ(clipboard_snapshot.have_copy, 1);
  click(12, 3);  // the mixer switch
  EXPECT_EQ(clipboard_live.mixer_on, 1);
  click(14, 8);  // source switch of output 2
  EXPECT_EQ(clipboard_live.src_on[1], 1);
  EXPECT_EQ(clipboard_live.src_on[0], 0);
  tool_paste_request = 0;
  click(12, 1);  // "paste"
  EXPECT_EQ(tool_paste_request, 1);
  tool_paste_request = 0;
}

TEST_F(ToolPanels, GifMakerButtonsSetRequests) {
  gifmaker_defaults(&gifmaker_live);
  show(gifmaker_proc, "GIFMAKER");
  EXPECT_EQ(text(20, 3, 6), "create");
  EXPECT_EQ(text(30, 3, 9), "add frame");
  struct Case {
    int32_t c, r;
    uint8_t gifmaker_params::*request;
  } cases[] = {{31, 3, &gifmaker_params::add_request},
               {21, 5, &gifmaker_params::save_request},
               {31, 5, &gifmaker_params::erase_request},
               {21, 3, &gifmaker_params::erase_request}};
  for (const Case& c : cases) {
    gifmaker_live.add_request = gifmaker_live.save_request = gifmaker_live.erase_request = 0;
    click(c.c, c.r);
    EXPECT_EQ(gifmaker_live.*c.request, 1) << c.c << "," << c.r;
  }
  click(21, 7);  // auto snap
  EXPECT_EQ(gifmaker_live.auto_snap, 1);
}

TEST_F(ToolPanels, BrowserListsTheFolderAndMovesItsCursor) {
  testsup::ScratchDir dir;
  fs::create_directories("pics/sub");
  testsup::write_file("pics/one.png", "x");
  testsup::write_file("pics/two.png", "x");
  browser_default_path(&browser_live);
  const std::string folder = fs::current_path().string() + "/pics/";
  std::snprintf(browser_live.folder, sizeof browser_live.folder, "%s", folder.c_str());
  show(browser_proc, "BROWSER");
  frame();
  ASSERT_TRUE(browser_list.present);
  ASSERT_EQ(browser_list.count, 4);  // "..", one.png, sub, two.png (byte order)
  EXPECT_EQ(text(1, 2, int32_t(std::min<size_t>(folder.size(), 45))), folder.substr(0, 45));
  EXPECT_EQ(text(1, 3, 2), "..");
  EXPECT_EQ(text(1, 4, 7), "one.png");
  EXPECT_EQ(text(2, 5, 3), "SUB");  // after the folder glyph
  EXPECT_EQ(browser_selected_index(), 0);
  click(5, 0);  // cursor down
  EXPECT_EQ(browser_selected_index(), 1);
  click(3, 6);  // a left click in the list puts the cursor on that line
  EXPECT_EQ(browser_selected_index(), 3);
  click(3, 5, /*middle=*/1);  // the middle button opens the folder
  EXPECT_EQ(std::string(browser_live.folder), folder + "sub/");
  frame();
  EXPECT_TRUE(browser_list.present);
  EXPECT_EQ(browser_list.count, 1);
}

}  // namespace
