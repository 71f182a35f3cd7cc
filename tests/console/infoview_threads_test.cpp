// The information view's log page painted on one thread while another thread logs: the walk
// reads only whole lines (ThreadSanitizer stage).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/log.h"
#include "core/mem.h"
#include "gui/gui_font.h"
#include "console/gui_main.h"

namespace {
// Repaints the log page while a second thread logs 3000 lines, then joins it, logs one last line
// and compares the two newest lines with the same text printed into a separate picture.
TEST(InfoviewThreads, LogPageWhileAnotherThreadLogs) {
  const int32_t keep_w = screen_width, keep_h = screen_height;
  gui_main_bringup(1600, 900);
  ASSERT_NE(gui_main_pixels, nullptr);
  gui_infoview_select(3);
  std::atomic<bool> done{false};
  std::thread logger([&] {
    for (int i = 0; i < 3000; ++i) log_msg("infoview line %d of %d%%", i, 3000);
    done = true;
  });
  int paints = 0;
  // At least ten paints run even if the logger finishes first.
  while (!done.load() || paints < 10) {
    gui_infoview_paint();
    ++paints;
  }
  logger.join();
  // Logged after the join, so no other line from the logger can follow it.
  log_msg("the last line 100%%");
  gui_infoview_paint();
  image expect{};
  img_alloc8(&expect, 152, 35);
  gui_image_print_text(&expect, 200, 0, 28, 0, "the last line 100%");
  gui_image_print_text(&expect, 200, 0, 21, 0, "infoview line 2999 of 3000%");
  // Lines are 7 pixels apart, so rows 21 to 34 hold the two newest; older lines above are not
  // compared.
  for (int32_t y = 21; y < 35; ++y)
    EXPECT_EQ(std::memcmp(expect.pixels + y * 152, gui_infoview_text.pixels + y * 152, 152), 0) << y;
  img_free(&expect);
  gui_main_shutdown();
  screen_width = keep_w;
  screen_height = keep_h;
}
}  // namespace
