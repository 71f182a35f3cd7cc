// Parameter generators: beat-mode waves, random parts, duty, hold, the free-running mode,
// applying with wrap and clamp, and the cross-fade generators of the mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/engine.h"
#include "core/clock.h"
#include "core/rng.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/param_gen.h"

namespace {

struct GenScope {
  int32_t ticks = clock_tick_count;
  uint8_t old = eng_gen_old;
  int32_t delta = eng_frame_delta;
  GenScope() {
    mix_reset();
    mix_xfade_gen_rest_reset();
    clock_tick_count = 0;
    eng_gen_old = 0;
  }
  ~GenScope() {
    clock_tick_count = ticks;
    eng_gen_old = old;
    eng_frame_delta = delta;
    mix_reset();
  }
};

param_gen make(int32_t wave, int32_t sin, int32_t freq) {
  param_gen g;
  gen_init(&g);
  g.wave = wave;
  g.sin = sin;
  g.freq = freq;
  return g;
}

TEST(ParamGen, InitClearsAndSetsFreqAndLen) {
  param_gen g;
  std::memset(&g, 0x33, sizeof g);
  gen_init(&g);
  EXPECT_EQ(g.on, 0);
  EXPECT_EQ(g.freq, 8);
  EXPECT_EQ(g.len, 127);
  EXPECT_EQ(g.hold, 0);
  EXPECT_EQ(g.phase, 0.0f);
  EXPECT_EQ(g.out1, 0);
  EXPECT_EQ(g.inv, 0);
}

// Beat-mode waves at chosen clock positions; A = scale x sin.
TEST(ParamGen, BeatWaves) {
  GenScope scope;
  struct Case {
    int32_t wave, sin, freq, scale, ticks;
    uint8_t inv, neg;
    int32_t out1, out2;
  };
  const Case cases[] = {
      {0, 10, 0, 1, 500, 0, 0, 0, 10},      // freq 0 keeps the phase at 0: sine 0, cosine A
      {2, 10, 0, 2, 500, 0, 0, 20, 0},      // square at phase 0
      {2, 10, 1, 1, 384, 0, 0, 0, 10},      // square past half the cycle
      {1, 100, 1, 1, 384, 0, 0, 50, 50},    // saw at half the cycle
      {3, 50, 1, 2, 192, 0, 0, 50, 50},     // triangle at a quarter: half way up
      {5, 50, 1, 2, 576, 0, 0, 49, 51},     // three quarters: the float phase lies just past
      {2, 10, 0, 2, 0, 1, 0, 0, 20},        // inverted square
      {2, 10, 0, 2, 0, 1, 1, 0, -20},       // inverted, then negated
      {2, 10, 0, 2, 0, 0, 1, -20, 0},       // negated
      {2, 0, 0, 2, 0, 1, 0, 0, 0},          // sin 0: no wave, inversion of nothing
      {2, 10, 8, 1, 24 * 2, 0, 0, 0, 10},   // freq 8: 4 beats a cycle, beat 2 is its middle
  };
  for (const Case& c : cases) {
    param_gen g = make(c.wave, c.sin, c.freq);
    g.inv = c.inv;
    g.neg = c.neg;
    clock_tick_count = c.ticks;
    gen_step(&g, 0, c.scale);
    EXPECT_EQ(g.out1, c.out1) << "wave " << c.wave << " ticks " << c.ticks;
    EXPECT_EQ(g.out2, c.out2) << "wave " << c.wave << " ticks " << c.ticks;
  }
}

TEST(ParamGen, OffsetShiftsThePhase) {
  GenScope scope;
  // off 64 is half of the 32-beat cycle: at tick 0 a freq-1 square is in its second half.
  param_gen g = make(2, 10, 1);
  g.off = 64;
  gen_step(&g, 0, 1);
  EXPECT_EQ(g.out1, 0);
  EXPECT_EQ(g.out2, 10);
}

TEST(ParamGen, DutyRunsTheWaveEarlyThenRests) {
  GenScope scope;
  param_gen g = make(2, 10, 1);
  g.len = 0;  // whole wave within 1/128 of the cycle, then its end value
  clock_tick_count = 100;
  gen_step(&g, 0, 1);
  EXPECT_FLOAT_EQ(g.phase, 6.283185306f);
  EXPECT_EQ(g.out1, 0);
  EXPECT_EQ(g.out2, 10);
  clock_tick_count = 0;
  gen_step(&g, 0, 1);
  EXPECT_EQ(g.phase, 0.0f);
  EXPECT_EQ(g.out1, 10);
}

TEST(ParamGen, RandomParts) {
  GenScope scope;
  param_gen g = make(0, 0, 8);
  g.rand = 1;  // R mod 1 is 0: always +scale
  for (int i = 0; i < 5; ++i) {
    gen_step(&g, 0, 3);
    EXPECT_EQ(g.out1, 3);
    EXPECT_EQ(g.out2, 3);
  }
  g.rand = 2;  // 2 x scale or 0
  bool saw[2] = {false, false};
  for (int i = 0; i < 64; ++i) {
    gen_step(&g, 0, 2);
    ASSERT_TRUE(g.out1 == 4 || g.out1 == 0) << g.out1;
    ASSERT_TRUE(g.out2 == 4 || g.out2 == 0) << g.out2;
    saw[g.out1 == 4] = true;
  }
  EXPECT_TRUE(saw[0] && saw[1]);
}

TEST(ParamGen, MasterLevelScalesBeatModeOnly) {
  GenScope scope;
  param_gen g = make(2, 100, 0);  // square at phase 0: r1 = 200
  mix_state.mix_gen_master_level = 0;
  gen_step(&g, 0, 2);
  EXPECT_EQ(g.out1, 0);
  EXPECT_EQ(g.out2, 0);
  mix_state.mix_gen_master_level = 64;
  gen_step(&g, 0, 2);
  EXPECT_EQ(g.out1, 200 * 64 / 127);
  g.offset = 5;
  gen_step(&g, 0, 2);
  EXPECT_EQ(g.out1, 205 * 64 / 127);
  EXPECT_EQ(g.out2, 5 * 64 / 127);
  eng_gen_old = 1;
  mix_state.mix_gen_master_level = 0;
  g = make(0, 10, 0);
  gen_step(&g, 1000, 1);
  EXPECT_EQ(g.out1, 0);
  EXPECT_EQ(g.out2, 10);
}

TEST(ParamGen, FreeRunningSineAndCosine) {
  GenScope scope;
  eng_gen_old = 1;
  param_gen g = make(2, 10, 0);  // the wave field is not used in this mode
  gen_step(&g, 1000, 1);         // uses phase 0, then advances by 1000 x 1 / 1000
  EXPECT_EQ(g.out1, 0);
  EXPECT_EQ(g.out2, 10);
  EXPECT_FLOAT_EQ(g.phase, 1.0f);
  gen_step(&g, 0, 1);
  EXPECT_EQ(g.out1, 8);  // sin(1) x 10
  EXPECT_EQ(g.out2, 5);  // cos(1) x 10
  g.phase = 6.0f;
  gen_step(&g, 1000, 1);  // 7.0 passes 2 pi once
  EXPECT_FLOAT_EQ(g.phase, 7.0f - 6.283185306f);
}

TEST(ParamGen, HoldWaitsForTheSummedSteps) {
  GenScope scope;
  param_gen g = make(2, 10, 1);
  g.hold = 5;
  clock_tick_count = 0;
  const int32_t steps[] = {3, 3, 3, 1, 4, 6};
  const int32_t out1[] = {0, 0, 0, 20, 20, 0};  // changes once 10 units have passed
  const float phase_before = g.phase;
  for (int i = 0; i < 6; ++i) {
    if (i == 4) clock_tick_count = 384;  // the wave moves on, the held output waits
    gen_step(&g, steps[i], 2);
    EXPECT_EQ(g.out1, out1[i]) << i;
    if (i < 3) {
      EXPECT_EQ(g.phase, phase_before) << i;
    }
  }
}

// The units past a full hold count toward the next one: a step that overshoots by 4 leaves 4.
TEST(ParamGen, HoldKeepsTheOvershoot) {
  GenScope scope;
  param_gen g = make(2, 10, 1);
  g.hold = 5;  // x scale 2: 10 units
  struct {
    int32_t dt;
    bool fires;
    int32_t count;
  } steps[] = {{7, false, 7}, {7, true, 4}, {6, true, 0}, {9, false, 9}, {25, true, 24}, {0, true, 14}};
  for (const auto& st : steps) {
    g.out1 = -999;
    gen_step(&g, st.dt, 2);
    EXPECT_EQ(g.out1 != -999, st.fires) << st.dt;
    EXPECT_EQ(g.hold_count, st.count) << st.dt;
  }
}

TEST(ParamGen, ApplyWrapsOrClamps) {
  struct Case { int32_t value, out1, lo, hi, wrap, result; };
  const Case cases[] = {
      {250, 20, 0, 255, 1, 14},  {250, 20, 0, 255, 0, 255}, {-300, 0, 0, 255, 1, 212},
      {-300, 0, 0, 255, 0, 0},   {5, -10, 0, 7, 1, 3},      {100, 0, 0, 127, 0, 100},
      {7, 1, 0, 7, 1, 0},        {3, 0, 5, 2, 0, 5},        // an empty range gives its min
      {2147483647, 2147483647, 0, 255, 1, (2147483647LL * 2) % 256},
  };
  for (const Case& c : cases) {
    param_gen g;
    gen_init(&g);
    g.out1 = c.out1;
    EXPECT_EQ(gen_apply(c.value, &g, c.lo, c.hi, c.wrap), c.result) << c.value << "+" << c.out1;
  }
}

// Offsets make exact, wave-free generator outputs for the fader tests below.
TEST(MixTick, CrossFadeGeneratorsMoveTheWorkingPositions) {
  GenScope scope;
  eng_frame_delta = 40;
  mix_state.cross_fade = 250;
  mix_state.cross_fade_gen.offset = 20;
  mix_state.cross_fade2 = 10;
  mix_state.cross_fade2_gen.offset = -300;
  mix_state.cross_fade3 = 99;
  mix_state.cross_fade3_gen.offset = 50;
  mix_state.cross_fade3_gen.on = 0;
  mix_apply_xfade_gens();
  EXPECT_EQ(mix_state.cross_fade_work, 255);
  EXPECT_EQ(mix_state.cross_fade2_work, 0);
  EXPECT_EQ(mix_state.cross_fade3_work, 99);  // stepped, but off
  EXPECT_EQ(mix_state.cross_fade3_gen.out1, 50);
  EXPECT_EQ(mix_state.cross_fade, 250);  // events and the recorder see the operator's values
  EXPECT_EQ(mix_state.cross_fade2, 10);
  mix_swap_xfade_values();
  EXPECT_EQ(mix_state.cross_fade, 250);
  EXPECT_EQ(mix_state.cross_fade_work, 255);
  EXPECT_EQ(mix_state.eng_frame_delta, 40);
}

TEST(MixTick, GeneratorScalesAndSteps) {
  GenScope scope;
  eng_frame_delta = 45;
  mix_state.mix_gen.sin = 10;  // square at phase 0: scale x sin
  mix_state.mix_gen.wave = 2;
  mix_state.mouse_gen.sin = 10;
  mix_state.mouse_gen.wave = 2;
  mix_state.cross_fade_gen.sin = 10;
  mix_state.cross_fade_gen.wave = 2;
  mix_state.cross_fade = 100;
  mix_apply_xfade_gens();
  EXPECT_EQ(mix_state.mix_gen.out1, 10);
  EXPECT_EQ(mix_state.mouse_gen.out1, 40);
  EXPECT_EQ(mix_state.cross_fade_gen.out1, 20);
  EXPECT_EQ(mix_state.cross_fade_work, 120);
}

// At 60 frames a second every frame step is below 20 ms. The leftover milliseconds are kept,
// so a held cross-fade generator still changes (a whole unit every 20 ms of frames).
TEST(MixTick, HeldCrossFadeGeneratorChangesAt60Fps) {
  GenScope scope;
  mix_state.cross_fade_gen.offset = 30;
  mix_state.cross_fade_gen.hold = 1;  // changes once 2 units (40 ms) have passed
  const int32_t deltas[] = {16, 17, 16, 17, 16, 17};
  const int32_t work[] = {0, 0, 30, 30, 30, 30};
  for (int i = 0; i < 6; ++i) {
    eng_frame_delta = deltas[i];
    mix_apply_xfade_gens();
    EXPECT_EQ(mix_state.cross_fade_work, work[i]) << "frame " << i;
  }
}

}  // namespace
