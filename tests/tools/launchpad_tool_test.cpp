// The launchpad tool's timed random launches with their preset transition, and the spectrum
// bands written into the faders' cross-fade generators.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "control/control.h"
#include "control/launcher.h"
#include "control/lp_grid.h"
#include "core/midi_controls.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/rng.h"
#include "mixer/mixer_state.h"
#include "mixer/transitions/transitions.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"
#include "tools/launchpad_tool.h"

namespace {
class LaunchpadTool : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  launchpad_params p{};
  void SetUp() override {
    cfg_reset();
    lp_grid_free();
    rec_clear();
    std::memset(sound_spectrum, 0, sizeof sound_spectrum);
    mix_state.cross_fade_gen = param_gen{};
    mix_state.cross_fade2_gen = param_gen{};
    mix_state.cross_fade3_gen = param_gen{};
    mix_transition_state = 0;
    eng_time_ms = 0;
    source_ctx ctx{};
    launchpad_last_launch = 0;
    launchpad_proc(SRC_MSG_INIT, &ctx);
    EXPECT_EQ(ctx.tool_flag, 1);
    EXPECT_EQ(ctx.block_size, int32_t(sizeof(launchpad_params)));
    p = launchpad_live;
  }
  void TearDown() override {
    lp_grid_free();
    rec_clear();
    cfg_reset();
    std::memset(sound_spectrum, 0, sizeof sound_spectrum);
    mix_transition_state = 0;
    lp_pending_record = nullptr;
    eng_time_ms = 0;
    launchpad_last_launch = 0;
  }
  void tick(int32_t t) {
    eng_time_ms = t;
    source_ctx ctx{};
    ctx.params = &p;
    launchpad_proc(SRC_MSG_TICK, &ctx);
  }
  static void latched(int32_t status, int32_t data1, int32_t data2) {
    lp_latch_message(static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2));
    int32_t s = 0, d1 = 0, d2 = 0;
    ASSERT_EQ(lp_latch_take(&lp_latch, &s, &d1, &d2), 1);
    lp_handle_message(s, d1, d2);
  }
  // One record target on page 4, enabled by the pads through the latch: page 4, sub-bank 1,
  // then the pad.
  void one_record_pad() {
    std::filesystem::create_directories("dat/sormandelix/launcher/records");
    testsup::write_file("dat/sormandelix/launcher/records/r0.crs", "log,picked");
    testsup::write_file("dat/sormandelix/launcher/list.txt", "$scene,records\n_ r0.crs\n");
    lp_startup();
    ASSERT_EQ(lp_grid.lp_record_count, 1);
    latched(176, 108, 127);
    latched(144, 16 * 1 + 8, 127);
    latched(144, 0, 127);
    ASSERT_EQ(lp_grid.lp_enabled[lp_pad_index(4, 0, 0)], 1);
    lp_pending_record = nullptr;
  }
};

TEST_F(LaunchpadTool, DefaultsOfTheBlock) {
  EXPECT_EQ(p.interval, 10000);
  EXPECT_EQ(p.fade, 250);
  EXPECT_EQ(p.position[0], 0);
  EXPECT_EQ(p.position[1], 256);
  EXPECT_EQ(p.position[2], 512);
  EXPECT_EQ(p.randomize, 0);
  EXPECT_EQ(p.gain[0], 0);
}

// Interval 1000, spread 0: the first tick past 1000 ms launches, with the transition pending
// in the state that takes the snapshot; the picked target applies in the launcher's runner.
TEST_F(LaunchpadTool, LaunchesPastTheIntervalWithATransition) {
  one_record_pad();
  p.randomize = 1;
  p.crossfade = 1;
  p.interval = 1000;
  p.spread = 0;
  p.transition = 2;
  p.fade = 400;
  for (int32_t t : {0, 500, 1000}) {
    tick(t);
    EXPECT_EQ(lp_pending_record, nullptr) << t;
    EXPECT_EQ(mix_transition_state, 0) << t;
  }
  tick(1020);
  ASSERT_NE(lp_pending_record, nullptr);
  EXPECT_EQ(launchpad_last_launch, 1020);
  EXPECT_EQ(mix_transition_state, 3);
  EXPECT_EQ(mix_transition_index, 2);
  EXPECT_EQ(mix_transition_duration, 400);
  EXPECT_EQ(mix_transition_param, 100);
  rec_clear();
  lp_run_pending();
  EXPECT_EQ(lp_pending_record, nullptr);
  ASSERT_NE(rec_list.tail, &rec_list.head);
  EXPECT_STREQ(rec_list.head.name, "log");
  // The next launch waits for another full interval.
  mix_transition_state = 0;
  tick(2020);
  EXPECT_EQ(lp_pending_record, nullptr);
  tick(2021);
  EXPECT_NE(lp_pending_record, nullptr);
}

TEST_F(LaunchpadTool, CrossfadeWithoutRandomizeLaunchesNothing) {
  one_record_pad();
  p.crossfade = 1;
  p.interval = 100;
  tick(5000);
  EXPECT_EQ(lp_pending_record, nullptr);
  EXPECT_EQ(mix_transition_state, 0);
}

TEST_F(LaunchpadTool, SpectrumBandsIntoTheGenerators) {
  for (int i = 0; i < sound_spectrum_size; ++i) sound_spectrum[i] = i >= 768 ? 0.01f : 0.0f;
  // Band 3 from 768 sums 768..1023: 256 x 0.01.
  EXPECT_NEAR(launchpad_band_sum(768), 2.56f, 1e-4f);
  EXPECT_NEAR(launchpad_band_sum(512), 0.0f, 1e-6f);
  mix_state.cross_fade_gen.sin = 77;
  mix_state.cross_fade2_gen.freq = 55;
  p.fft = 1;
  p.gain[0] = 0;  // band 1 off: fader 1 untouched
  p.target[0] = 1;
  p.gain[1] = 10000;
  p.position[1] = 0;  // all zero: the target becomes 0
  p.target[1] = 2;
  p.gain[2] = 10000;  // saturates
  p.position[2] = 768;
  p.target[2] = 0;
  tick(0);
  EXPECT_EQ(mix_state.cross_fade_gen.sin, 77);
  EXPECT_EQ(mix_state.cross_fade2_gen.freq, 0);
  EXPECT_EQ(mix_state.cross_fade3_gen.rand, 128);
  // A moderate gain: (int)(20 x 2.56) = 51.
  p.gain[2] = 20;
  p.target[2] = 1;
  tick(20);
  EXPECT_EQ(mix_state.cross_fade3_gen.sin, 51);
  // A target above 2 writes nothing.
  p.target[2] = 3;
  p.gain[2] = 30;
  tick(40);
  EXPECT_EQ(mix_state.cross_fade3_gen.sin, 51);
  EXPECT_EQ(mix_state.cross_fade3_gen.rand, 128);
}
}  // namespace
