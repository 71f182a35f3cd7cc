// The information overlay drawn over a 640 x 480 frame: loop bar, fader gauge, log view,
// MIDI monitor and the command prompt, by their pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/osd.h"
#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/midi_in.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "gui/gui_font.h"
#include "control/mix_control.h"
#include "mixer/mixer_state.h"
#include "platform/plat_midi.h"

namespace {
// Draws the overlay into a private frame in memory and judges it by pixels. Each test puts the
// engine globals the drawing reads into a known state, calls one of the drawing functions and then
// probes single pixels, counts lit ones in a rectangle, or compares with text rendered separately.
// The frame starts all zero, so any nonzero pixel was drawn. Those globals outlive a test, so the
// fixture resets them on both sides.
class Osd : public ::testing::Test {
 protected:
  // Taken while the fixture is constructed, before SetUp overwrites the size.
  int32_t saved_w = screen_width, saved_h = screen_height;
  std::vector<uint32_t> frame = std::vector<uint32_t>(640 * 480, 0);
  void SetUp() override {
    screen_width = 640;
    screen_height = 480;
    eng_time_ms = 0;
    rec_range_loop = {};
    mix_state.cross_fade = 0;
    midi_in_open = 0;
    line_entry_on = 0;
  }
  void TearDown() override {
    screen_width = saved_w;
    screen_height = saved_h;
    eng_time_ms = 0;
    rec_range_loop = {};
    mix_state.cross_fade = 0;
    midi_in_open = 0;
    midi_monitor.list_count = 0;
    line_entry_on = 0;
    line_entry_text[0] = 0;
    overlay_info_on = 0;
  }
  // No bounds check: x must stay in 0..639 and y in 0..479.
  uint32_t at(int x, int y) const { return frame[size_t(y) * 640 + x]; }
  // Lit pixels in the rectangle [x0, x1) x [y0, y1).
  int lit(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) != 0;
    return n;
  }
};

TEST_F(Osd, LoopBarAndFaderGauge) {
  rec_range_loop.on = 1;
  rec_range_loop.start = 1000;
  rec_range_loop.end = 5000;
  // Halfway through the loop: (3000 - 1000) / (5000 - 1000) = 1/2, where the bar lights x up to
  // 159 and leaves 160 dark.
  eng_time_ms = 3000;
  mix_state.cross_fade = 255;
  osd_draw_info(frame.data());
  for (int x = 152; x < 160; ++x)
    for (int y = 466; y <= 469; ++y) EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(at(160, 467), 0u);
  EXPECT_EQ(at(1, 464), 0xFFFFFFu);  // 479 - 255 / 16
  EXPECT_EQ(at(2, 465), 0xFFFFFFu);
  EXPECT_EQ(at(1, 463), 0u);
  // Wiped so that pixels of the first drawing can't be counted for the second.
  std::fill(frame.begin(), frame.end(), 0);
  rec_range_loop.end = 1000;  // end equal to start: no bar
  osd_draw_info(frame.data());
  EXPECT_EQ(lit(152, 466, 170, 470), 0);
}

TEST_F(Osd, ShownOnlyWithOneOfItsFlags) {
  // TearDown doesn't restore this flag, so the test does; the checks are EXPECTs, which let it run
  // on to that line.
  const uint8_t saved = osd_show_cfg;
  osd_show_cfg = 0;
  overlay_info_on = 0;
  osd_draw(frame.data());
  EXPECT_EQ(lit(0, 0, 640, 480), 0);
  overlay_info_on = 1;
  osd_draw(frame.data());
  EXPECT_GT(lit(0, 0, 640, 480), 0);
  osd_show_cfg = saved;
}

TEST_F(Osd, LogViewShowsTheNewest32Lines) {
  for (int i = 0; i < 40; ++i) log_msg("######## %d%%", i);
  osd_draw_log(frame.data());
  EXPECT_GT(lit(320, 400, 640, 406), 0);            // newest
  EXPECT_GT(lit(320, 400 - 8 * 31, 640, 406 - 8 * 31), 0);  // 32nd
  EXPECT_EQ(lit(320, 400 - 8 * 32, 640, 406 - 8 * 32), 0);  // no 33rd
  EXPECT_GT(lit(320, 416, 400, 422), 0);            // "^^^ log"
}

TEST_F(Osd, MidiMonitorLines) {
  osd_draw_info(frame.data());
  EXPECT_GT(lit(580, 32, 640, 38), 0);  // "no midi"
  EXPECT_EQ(lit(580, 38, 640, 44), 0);
  std::fill(frame.begin(), frame.end(), 0);
  midi_in_open = 1;
  midi_monitor.list_count = 2;
  std::strcpy(midi_monitor.list[0].name, "cc 1 (1)");
  std::strcpy(midi_monitor.list[1].name, "cc 7 (7)");
  osd_draw_info(frame.data());
  EXPECT_GT(lit(580, 32, 640, 38), 0);
  EXPECT_GT(lit(580, 38, 640, 44), 0);
  EXPECT_EQ(lit(580, 44, 640, 50), 0);
}

// The monitor as the MIDI layer fills it: two controllers injected into an opened test port.
TEST_F(Osd, MidiMonitorFromInjectedControllers) {
  // The configuration and the port must be in place before the reset and the opening that follow.
  cfg_reset();
  plat_midi_test_clear_ports();
  plat_midi_test_add_port("Test Keys");
  cfg_add_line("interactive");
  cfg_add_line("midi_control_device=test keys");
  app_midi_reset(0);
  osd_draw_info(frame.data());
  EXPECT_GT(lit(580, 32, 640, 38), 0);  // "no midi"
  EXPECT_EQ(lit(580, 38, 640, 44), 0);
  ASSERT_EQ(app_midi_in_open_all(), 1);
  // Control change messages on the first MIDI channel: controller 1 at 64, controller 7 at 100.
  const uint8_t first[] = {0xB0, 1, 64}, second[] = {0xB0, 7, 100};
  app_midi_set_engine_time(0);
  ASSERT_EQ(plat_midi_inject(0, first, 3, 0), 1);
  app_midi_set_engine_time(40);
  ASSERT_EQ(plat_midi_inject(0, second, 3, 0), 1);
  app_midi_frame();
  ASSERT_EQ(midi_monitor.list_count, 2);
  EXPECT_STREQ(midi_monitor.list[0].name, "cc 1 (1)");
  EXPECT_STREQ(midi_monitor.list[1].name, "cc 7 (7)");
  std::fill(frame.begin(), frame.end(), 0);
  osd_draw_info(frame.data());
  // The expected picture covers three 6-pixel rows, so a stray third entry would count as a
  // difference too.
  std::vector<uint32_t> want(640 * 480, 0);
  gui_frame_printf(want.data(), 580, 32, 0, "%s", midi_monitor.list[0].name);
  gui_frame_printf(want.data(), 580, 38, 0, "%s", midi_monitor.list[1].name);
  int differ = 0;
  for (int y = 32; y < 50; ++y)
    for (int x = 580; x < 640; ++x) differ += at(x, y) != want[size_t(y) * 640 + x];
  EXPECT_EQ(differ, 0);
  // Two blank areas would also compare equal; this rules that out.
  EXPECT_GT(lit(580, 38, 640, 44), 0);
  EXPECT_EQ(lit(580, 44, 640, 50), 0);
  app_midi_in_close_all();
  plat_midi_test_clear_ports();
  app_midi_reset(0);
  cfg_reset();
}

TEST_F(Osd, CommandPromptWithBlinkingCursor) {
  line_entry_on = 1;
  std::strcpy(line_entry_text, "mixer,blur,10");
  // A moment at which the blinking cursor is shown, hence the trailing underscore in the expected
  // text.
  eng_time_ms = 100;
  osd_draw_info(frame.data());
  std::vector<uint32_t> want(640 * 480, 0);
  gui_frame_printf(want.data(), 0, 432, 1, "> mixer,blur,10_");
  for (int y = 432; y < 438; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(at(x, y), want[size_t(y) * 640 + x]) << x << "," << y;
}
}  // namespace
