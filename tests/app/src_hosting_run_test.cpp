// The source-panel columns' «none» and «init» buttons in an engine run with the GUI composed,
// driven with the desktop's keys and pointer: each row's window shows them while its row has
// an occupant and never for an empty row, whichever column emptied the row and whichever rows
// the column showed in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/disp.h"
#include "app/eng_run.h"
#include "app/ui.h"
#include "core/globals.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "console/src_panels.h"
#include "platform/plat_video.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Key positions (USB usage codes) the desktop reports.
constexpr int kLeftAlt = 226, kF1 = 58, kF3 = 60;
// A column's window at cell (81 + 48 x column, 62); its none and init buttons at cells (12, 6)
// and (12, 8) of the window, seven cells wide.
constexpr int32_t kButtonsCol = 81 + 12, kButtonsRow = 62 + 6;

class SrcHostingRun : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  testsup::ScratchDir dir;
  void TearDown() override { eng_shutdown(); }
  static void start() {
    testsup::write_file("sormandelix.ini", "display_secondary=gui\nnosound\nfps25\nres_x=160\nres_y=96\n"
                                           "interactive\nrender_mth=0\nsource_noise\n");
    eng_run_options opt;
    opt.tokens = "win";
    opt.displays = 1;
    opt.idle = app_ui_pump_once;
    opt.light = 1;
    ASSERT_EQ(eng_run_start(opt), 1);
    ASSERT_EQ(gui_present, 1);
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) {
      app_ui_pump_once();
      ASSERT_EQ(eng_run_frames(1), 1);
    }
  }
  // Alt + a function key, as the desktop sends it; frames after it.
  static void alt_key(int key) {
    ASSERT_EQ(plat_inject_key(kLeftAlt, 1), 1);
    ASSERT_EQ(plat_inject_key(key, 1), 1);
    ASSERT_EQ(plat_inject_key(key, 0), 1);
    ASSERT_EQ(plat_inject_key(kLeftAlt, 0), 1);
    frames(3);
  }
  static void click(int32_t x, int32_t y) {
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 0, 0), 1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 1), 1);
    frames(1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 0), 1);
    frames(3);
  }
  // Whether the column's window for `row` shows its none and init buttons.
  static bool buttons_shown(int32_t column, int32_t row) {
    const source_panel_column& k = gui_srcpanel_columns[column];
    for (const gui_widget* g = k.windows[row].widgets; g; g = g->next)
      if (g->descriptor == &k.none_init) return g->visible != 0;
    ADD_FAILURE() << "no buttons widget";
    return false;
  }
  // The GUI window's pixels of the buttons' cells (7 x 3 cells) in a column.
  static std::vector<uint32_t> buttons_pixels(int32_t column) {
    std::vector<uint32_t> shown(size_t(1600) * 900);
    EXPECT_EQ(app_ui_window_read(gui_window_handle, shown.data(), 1600, 900), 1);
    std::vector<uint32_t> out;
    const int32_t x0 = 8 * (kButtonsCol + 48 * column), y0 = 8 * kButtonsRow;
    for (int32_t y = y0; y < y0 + 24; ++y)
      for (int32_t x = x0; x < x0 + 56; ++x) out.push_back(shown[size_t(y) * 1600 + x] & 0xFFFFFF);
    return out;
  }
  static int32_t lit(const std::vector<uint32_t>& px) {
    int32_t n = 0;
    for (uint32_t p : px) n += p != 0;
    return n;
  }
};

TEST_F(SrcHostingRun, AnEmptiedRowShowsNoButtonsWhenTheColumnComesBack) {
  start();
  const int32_t noise = src_registry_find("noise");
  ASSERT_GE(noise, 0);
  ASSERT_EQ(src_row_load(0, noise), 1);
  frames(4);  // the GUI's first two passes only clear the display
  // Both columns on Source 1: the noise row's buttons show in both.
  ASSERT_EQ(gui_srcpanel_columns[0].row, 0);
  ASSERT_EQ(gui_srcpanel_columns[1].row, 0);
  EXPECT_TRUE(buttons_shown(0, 0));
  EXPECT_TRUE(buttons_shown(1, 0));
  const std::vector<uint32_t> with_buttons = buttons_pixels(0);
  EXPECT_GT(lit(with_buttons), 20);
  EXPECT_EQ(buttons_pixels(1), with_buttons);

  // Alt+F3: the first column on the empty Source 3.
  alt_key(kF3);
  ASSERT_EQ(gui_srcpanel_columns[0].row, 2);
  EXPECT_FALSE(buttons_shown(0, 2));
  // The second column's «none» empties Source 1.
  click(8 * (kButtonsCol + 48) + 4, 8 * kButtonsRow + 3);
  ASSERT_EQ(source_rows[0].source, -1);
  EXPECT_FALSE(buttons_shown(1, 0));
  const std::vector<uint32_t> empty_row = buttons_pixels(1);
  EXPECT_NE(empty_row, with_buttons);

  // Alt+F1: the first column back on Source 1, now empty, looks as the second column does.
  alt_key(kF1);
  ASSERT_EQ(gui_srcpanel_columns[0].row, 0);
  EXPECT_FALSE(buttons_shown(0, 0));
  EXPECT_EQ(buttons_pixels(0), empty_row);

  // Noise again in Source 1: both columns show the buttons once more.
  ASSERT_EQ(src_row_load(0, noise), 1);
  frames(4);
  EXPECT_TRUE(buttons_shown(0, 0));
  EXPECT_TRUE(buttons_shown(1, 0));
  EXPECT_EQ(buttons_pixels(0), with_buttons);
}
}  // namespace
