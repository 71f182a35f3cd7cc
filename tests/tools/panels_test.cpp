// The tools' panels built at message 11 and used on the GUI surface: what they show and what
// pointer clicks on their widgets change.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/clock.h"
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

uint32_t fake_ms = 0;
uint32_t fake_timer() { return fake_ms; }

// The ways a pointer opens a line besides the middle button: a double click on it (two left
// presses on the same line within half a second), or a click on a folder's glyph. A slow
// second press, a press on another line, a click on a file's first cell or a double click
// below the last line only moves the cursor. A picture opened is loaded, not yet added.
TEST_F(ToolPanels, BrowserDoubleClickOrGlyphClickOpens) {
  testsup::ScratchDir dir;
  fs::create_directories("pics/sub/deeper");
  // A 1 x 1 RGB PNG.
  testsup::write_file("pics/one.png", std::string(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01"
      "\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41"
      "\x54\x78\x9c\x63\x10\x50\x30\x00\x00\x00\xa4\x00\x61\x34\x66\x7d\x72\x00\x00\x00"
      "\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      69));
  testsup::write_file("pics/two.txt", "x");
  const std::string folder = fs::current_path().string() + "/pics/";
  clock_set_timer(fake_timer);
  browser_default_path(&browser_live);
  show(browser_proc, "BROWSER");
  struct Step {
    int32_t c, r;       // window cell clicked
    uint32_t after_ms;  // since the click before
    const char* then;   // the folder shown after it, relative to pics/
    int32_t cursor;     // the cursor's entry after it
    uint8_t loaded;     // a picture held after it
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } const cases[] = {
      // "..", one.png, sub, two.txt
      {"double click on a folder", {{3, 5, 1000, "", 2, 0}, {3, 5, 300, "sub/", 0, 0}}},
      {"double click at the edge of the time", {{8, 5, 1000, "", 2, 0}, {8, 5, 500, "sub/", 0, 0}}},
      {"slow second click", {{3, 5, 1000, "", 2, 0}, {3, 5, 501, "", 2, 0}}},
      {"second click on another line", {{3, 4, 1000, "", 1, 0}, {3, 5, 100, "", 2, 0}}},
      {"click on the folder's glyph", {{1, 5, 1000, "sub/", 0, 0}}},
      {"click on a picture's first cell", {{1, 4, 1000, "", 1, 0}}},
      {"double click on a picture", {{5, 4, 1000, "", 1, 0}, {5, 4, 100, "", 1, 1}}},
      {"double click below the last line", {{3, 12, 1000, "", 3, 0}, {3, 12, 100, "", 3, 0}}},
      {"double click on the parent", {{3, 3, 1000, "", 0, 0}, {3, 3, 100, "..", 0, 0}}},
      {"three clicks open once", {{3, 5, 1000, "", 2, 0}, {3, 5, 100, "sub/", 0, 0}, {3, 3, 100, "sub/", 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::snprintf(browser_live.folder, sizeof browser_live.folder, "%s", folder.c_str());
    if (browser_live.loaded) img_free(&browser_live.picture);
    browser_live.loaded = 0;
    browser_list_free();
    frame();
    ASSERT_EQ(browser_list.count, 4);
    for (const Step& s : c.steps) {
      fake_ms += s.after_ms;
      click(s.c, s.r);
      frame();
      const std::string want = std::string(s.then) == ".." ? fs::current_path().string() + "/" : folder + s.then;
      EXPECT_EQ(std::string(browser_live.folder), want) << s.c << "," << s.r;
      EXPECT_EQ(browser_selected_index(), s.cursor) << s.c << "," << s.r;
      EXPECT_EQ(browser_live.loaded, s.loaded) << s.c << "," << s.r;
    }
  }
  if (browser_live.loaded) img_free(&browser_live.picture);
  browser_live.loaded = 0;
  clock_set_timer(nullptr);
}

}  // namespace
