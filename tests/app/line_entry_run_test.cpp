// The typed event line in an engine run on the offscreen driver: keys go in as the desktop
// would send them (pushed events, pumped by the UI side), the overlay shows the prompt and
// Enter plays the line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/ui.h"
#include "control/requests.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gui/gui_font.h"
#include "control/mix_control.h"
#include "mixer/mixer_state.h"
#include "platform/plat_video.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Key positions (USB usage codes) the desktop reports.
constexpr int kRightCtrl = 228, kEnter = 40, kComma = 54;

int key_position(char c) {
  if (c >= 'a' && c <= 'z') return 4 + (c - 'a');
  if (c >= '1' && c <= '9') return 30 + (c - '1');
  if (c == '0') return 39;
  if (c == ',') return kComma;
  return 0;
}

class LineEntryRun : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  void SetUp() override {
    if (!plat_video_ready()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  void TearDown() override {
    eng_shutdown();
    input_focus = 0;
    overlay_info_on = 0;
    line_entry_on = 0;
    line_entry_text[0] = 0;
    key_char_receiver = nullptr;
  }
  // The UI side turns the pushed events into the key queue before the engine's next pass.
  static void press(int position) {
    ASSERT_EQ(plat_inject_key(position, 1), 1);
    ASSERT_EQ(plat_inject_key(position, 0), 1);
  }
  static void frame() {
    app_ui_pump_once();
    ASSERT_EQ(eng_run_frames(1), 1);
  }
  static uint32_t out(int x, int y) { return frame_pool.frame_output[size_t(y) * screen_width + x]; }
};

TEST_F(LineEntryRun, TypedLineShowsAsPromptAndEnterPlaysIt) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\ninteractive\nfps25\nres_x=640\n"
                                         "res_y=480\nrender_mth=0\n");
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(screen_width, 640);
  ASSERT_EQ(screen_height, 480);
  app_background.store(0);
  input_focus = 5;  // the first fader's mix view takes the mixer's keys
  const int32_t blur_before = mix_state.blur;
  ASSERT_NE(blur_before, 10);

  ASSERT_EQ(plat_inject_key(kRightCtrl, 1), 1);
  press(key_position('i'));
  ASSERT_EQ(plat_inject_key(kRightCtrl, 0), 1);
  frame();
  ASSERT_EQ(overlay_info_on, 1);
  press(kEnter);
  frame();
  ASSERT_EQ(line_entry_on, 1);
  for (const char c : std::string("mixer,blur,10")) press(key_position(c));
  frame();
  EXPECT_STREQ(line_entry_text, "mixer,blur,10");

  // The prompt with the cursor as this frame's time shows it, over the black output.
  std::vector<uint32_t> want(size_t(640) * 480, 0);
  gui_frame_printf(want.data(), 0, 432, 1, "> mixer,blur,10%c", eng_time_ms % 500 < 250 ? '_' : ' ');
  int lit = 0;
  for (int y = 432; y < 440; ++y)
    for (int x = 0; x < 136; ++x) {
      ASSERT_EQ(out(x, y) & 0xFFFFFFu, want[size_t(y) * 640 + x] & 0xFFFFFFu) << x << "," << y;
      lit += want[size_t(y) * 640 + x] != 0;
    }
  EXPECT_GT(lit, 0);

  press(kEnter);
  frame();
  EXPECT_EQ(line_entry_on, 0);
  ASSERT_EQ(eng_run_frames(1), 1);  // the inserted line is due now or on the next pass
  EXPECT_EQ(mix_state.blur, 10);
}
}  // namespace
