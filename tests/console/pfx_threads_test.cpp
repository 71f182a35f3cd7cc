// GUI edits of a post-effect stage that two rows chain, while render workers run the rows:
// every edit reaches both rows' next frames (ThreadSanitizer stage).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/disp.h"
#include "app/eng_run.h"
#include "app/engine.h"
#include "app/input.h"
#include "app/ui.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/mem.h"
#include "console/gui_main.h"
#include "console/pfx_windows.h"
#include "mixer/mix_frame.h"
#include "posteffects/chain/pe_settings.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Each pixel's colour depends on its position, so a shifted or stale picture shows as mismatches.
// At 160 x 96, (10, 5) gives red 10 * 255 / 160 = 15, green 5 and blue 15: 0x0F050F.
uint32_t stripe(int32_t x, int32_t y) {
  return uint32_t(x * 255 / screen_width) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
}
void stripes(int32_t, uint32_t* frame) {
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x) frame[int64_t{y} * screen_width + x] = 0xFF000000u | stripe(x, y);
}

class PfxGuiThreads : public ::testing::Test {
 protected:
  // The engine goes down before the render hook is cleared, so the hook stays set for as long as
  // the run is up.
  void TearDown() override {
    eng_shutdown();
    src_set_test_render(nullptr);
  }
  // A click takes two engine frames, one for each button event. A failed ASSERT here leaves only
  // this helper, and the test body carries on.
  static void press(int32_t x, int32_t y) {
    // The position is packed as in a mouse message's lParam: y in the high 16 bits, x in the low.
    const uint32_t at = uint32_t(y) << 16 | uint32_t(x);
    app_queue_win_event(win_event{gui_window_handle.load(), wm_lbuttondown, 1, at});
    ASSERT_EQ(eng_run_frames(1), 1);
    app_queue_win_event(win_event{gui_window_handle.load(), wm_lbuttonup, 0, at});
    ASSERT_EQ(eng_run_frames(1), 1);
  }
  // Rows 0 and 1 as their stage 2 chain leaves them: negated or not.
  static int32_t rows_matching(bool negated) {
    int32_t bad = 0;
    for (int32_t row = 0; row < 2; ++row) {
      const uint32_t* f = mix_row_buffer(row);
      // A missing buffer gives -1, so it can't pass for the 0 mismatches the callers expect.
      if (!f) return -1;
      for (int32_t y = 0; y < screen_height; y += 5)
        for (int32_t x = 0; x < screen_width; x += 3) {
          // Negation flips all 24 colour bits: 0x0F050F becomes 0xF0FAF0. Alpha is masked out of
          // the comparison.
          const uint32_t want = negated ? stripe(x, y) ^ 0xFFFFFFu : stripe(x, y);
          bad += (f[int64_t{y} * screen_width + x] & 0xFFFFFF) != want;
        }
    }
    return bad;
  }
};

TEST_F(PfxGuiThreads, EditsOfAChainedStageReachBothRowsUnderRenderWorkers) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "display_secondary=gui\nnosound\ntimeline_play\nfps25\nres_x=160\n"
                                         "res_y=96\nrender_mth=4\n");
  src_set_test_render(stripes);
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(gui_present, 1);
  EXPECT_EQ(eng_render_mode, 4);
  for (int32_t s = 0; s < 2; ++s) {
    auto* b = reinterpret_cast<pe_settings*>(stage_blocks[s]);
    b->plusfx = 1;
    b->plusfx_pos = 2;
  }
  ASSERT_EQ(eng_run_frames(2), 2);
  // This baseline shows that the rows start out not negated, so the first round's change comes
  // from the click.
  EXPECT_EQ(rows_matching(false), 0);
  // The stage strip's third zone shows stage 2; NEGA on its SET 1 page.
  press(8 * 81 + 192 + 20, 8 * 60 + 3);
  ASSERT_EQ(gui_pfx_stage, 2);
  const int32_t nega_x = 8 * (81 + 33) + 2, nega_y = 8 * (6 + 3) + 4;
  // The button toggles, so rounds 0 and 2 switch NEGA on and rounds 1 and 3 switch it off again.
  for (int32_t round = 0; round < 4; ++round) {
    press(nega_x, nega_y);
    const bool on = round % 2 == 0;
    EXPECT_EQ(reinterpret_cast<pe_settings*>(stage_blocks[2])->nega, on ? 1 : 0) << round;
    ASSERT_EQ(eng_run_frames(1), 1);
    EXPECT_EQ(rows_matching(on), 0) << round;
    // The edit must land in the shared stage alone; a flag set in a row's own stage would also
    // alter its picture.
    for (int32_t s : {0, 1, 3}) EXPECT_EQ(reinterpret_cast<pe_settings*>(stage_blocks[s])->nega, 0) << s;
  }
}
}  // namespace
