// Engine clock and tempo: fixed steps, real time through an injected timer, seeks, beat ticks,
// tap tempo and hold, the spectrum range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/clock.h"

namespace {
uint32_t fake_now = 0;
uint32_t fake_timer() { return fake_now; }

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_reset();
    clock_set_timer(fake_timer);
    fake_now = 100000;
    eng_fps25 = 0;
    eng_video_export = 0;
    eng_fps_video = 25;
  }
  void TearDown() override {
    clock_set_timer(nullptr);
    clock_reset();
    eng_fps25 = 0;
    eng_video_export = 0;
    eng_fps_video = 25;
  }
};

TEST_F(ClockTest, FixedStepAdvancesExactlyPerFrame) {
  struct Case { int fps; int frames; int expect_ms; };
  for (Case c : {Case{25, 100, 4000}, Case{30, 3, 100}, Case{1000, 7, 7}}) {
    clock_reset();
    eng_fps25 = 1;
    eng_fps_video = c.fps;
    for (int i = 0; i < c.frames; ++i) {
      fake_now += 5;  // real time does not matter in fixed-step mode
      clock_update();
    }
    EXPECT_EQ(eng_time_ms, c.expect_ms) << "fps " << c.fps;
  }
}

TEST_F(ClockTest, ThirtyFpsStepsThirtyThreeOrThirtyFour) {
  eng_video_export = 1;  // frame export alone switches to fixed steps
  eng_fps_video = 30;
  int32_t prev = 0;
  for (int i = 1; i <= 30; ++i) {
    clock_update();
    int32_t d = eng_time_ms - prev;
    EXPECT_TRUE(d == 33 || d == 34) << d;
    EXPECT_NEAR(eng_time_d, i * (1000.0 / 30), 1e-6);
    prev = eng_time_ms;
  }
  EXPECT_NEAR(eng_time_ms, 1000, 1);
}

TEST_F(ClockTest, RealTimeFollowsTheTimerFromTheBase) {
  clock_start_tick = fake_now;
  clock_update();  // takes the base
  EXPECT_EQ(eng_time_ms, 0);
  fake_now += 20;
  clock_update();
  EXPECT_EQ(eng_time_ms, 20);
  EXPECT_EQ(clock_real_ms, 20);
  EXPECT_EQ(eng_frame_delta, 20 - clock_last_frame_ms);
}

TEST_F(ClockTest, SeekIntoThePastKeepsTheRealFrameDelta) {
  clock_start_tick = fake_now;
  clock_update();
  fake_now += 15000;
  clock_update();
  clock_last_frame_ms = eng_time_ms;  // the frame update stores it
  ASSERT_EQ(eng_time_ms, 15000);
  clock_seek(5000);
  fake_now += 20;
  clock_update();
  EXPECT_EQ(eng_time_ms, 5020);
  EXPECT_EQ(eng_frame_delta, 20);
}

// Seeks hold their target to what the clock can hold, 00:00:00.000 .. 99:59:59.999, in both
// clock modes; the fixed step then goes on from there.
TEST_F(ClockTest, SeeksAreHeldWithinTheClock) {
  const struct {
    int32_t target, held;
  } rows[] = {{0, 0}, {359999999, 359999999}, {360000000, 359999999}, {INT32_MAX, 359999999},
              {-1, 0}, {INT32_MIN, 0}, {1234, 1234}};
  for (uint8_t fixed : {0, 1}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::to_string(r.target) + (fixed ? " fixed" : " real"));
      clock_reset();
      eng_fps25 = fixed;
      clock_start_tick = fake_now;
      clock_update();
      clock_last_frame_ms = eng_time_ms;  // the frame update stores it
      clock_seek(r.target);
      EXPECT_EQ(eng_time_ms, r.held);
      EXPECT_EQ(eng_time_d, r.held);
      fake_now += 40;
      clock_update();
      EXPECT_EQ(eng_time_ms, r.held + 40);
      EXPECT_EQ(eng_frame_delta, 40);
    }
  }
}

// The fixed step's double never becomes an int32 it cannot hold: past the range it holds at the
// edge (the cast alone is undefined and sticks at INT32_MIN in release builds).
TEST_F(ClockTest, FixedStepPastTheInt32RangeHoldsAtTheEdge) {
  eng_fps25 = 1;
  const struct {
    double time;
    int32_t want;
  } rows[] = {{2147483600.0, 2147483640}, {2147483647.0, INT32_MAX}, {1e12, INT32_MAX},
              {-1e12, INT32_MIN}, {-2147483600.0, -2147483560}, {-2147483700.0, INT32_MIN}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.time);
    eng_time_d = r.time;
    clock_real_d = r.time;
    clock_last_tick_d = r.time;  // the beat kept up with the long run
    clock_update();
    EXPECT_EQ(eng_time_ms, r.want);
    EXPECT_EQ(clock_real_ms, r.want);
  }
}

TEST_F(ClockTest, RebaseBackToRealTime) {
  eng_fps25 = 1;
  for (int i = 0; i < 10; ++i) clock_update();
  ASSERT_EQ(eng_time_ms, 400);
  eng_fps25 = 0;
  clock_time_rebase();
  EXPECT_EQ(clock_last_frame_ms, 360);
  fake_now += 7;
  clock_update();  // takes a new base: no jump
  EXPECT_EQ(eng_time_ms, 400);
  fake_now += 10;
  clock_update();
  EXPECT_EQ(eng_time_ms, 410);
  eng_fps25 = 1;
  clock_time_rebase();
  EXPECT_EQ(eng_time_d, 410.0);
  EXPECT_EQ(eng_fps_now, 25.0f);
}

TEST_F(ClockTest, BeatTickLengthIsIntegerArithmetic) {
  struct Case { int bpm; double tick; };
  for (Case c : {Case{132, 18.0}, Case{999, 2.0}, Case{90, 27.0}}) {
    clock_reset();
    eng_fps25 = 1;
    eng_fps_video = 1000;  // 1 ms a frame
    clock_bpm = c.bpm;
    clock_update();
    EXPECT_EQ(clock_tick_ms, c.tick) << c.bpm;
  }
}

TEST_F(ClockTest, SeveralTicksInOneFrameAreAllCounted) {
  eng_fps25 = 1;
  eng_fps_video = 10;  // 100 ms frames
  clock_bpm = 132;     // 18 ms ticks
  clock_update();      // real 100 ms: ticks at 18, 36, 54, 72, 90
  EXPECT_EQ(clock_tick_count, 5);
  EXPECT_EQ(clock_beat_tick, 5);
  for (int i = 0; i < 9; ++i) clock_update();  // real 1000 ms: 55 ticks (990 < 1000)
  EXPECT_EQ(clock_tick_count, 55);
  EXPECT_EQ(clock_beat_tick, 55 % 24);
}

TEST_F(ClockTest, ZeroBpmStandsStill) {
  eng_fps25 = 1;
  clock_bpm = 0;
  for (int i = 0; i < 10; ++i) clock_update();
  EXPECT_EQ(clock_tick_count, 0);
}

TEST_F(ClockTest, TapTempo) {
  clock_bpm = 120;  // the tempo in force is the first run's base
  clock_real_ms = 1000;
  clock_bpm_tap();  // first tap: only remembered
  EXPECT_EQ(clock_bpm, 120);
  clock_real_ms = 1500;
  clock_bpm_tap();  // 500 ms: (120 + 120) / 2
  EXPECT_EQ(clock_bpm, 120);
  clock_real_ms = 1900;
  clock_bpm_tap();  // 400 ms: (150 + 120) / 2
  EXPECT_EQ(clock_bpm, 135);
  EXPECT_EQ(clock_beat_tick, 0);
  EXPECT_EQ(clock_last_tick_d, 1900.0);
  clock_real_ms = 1900 + 10001;
  clock_bpm_tap();  // more than 10 s later: only the tap memory changes
  EXPECT_EQ(clock_bpm, 135);
  EXPECT_EQ(clock_tap_last, 11901);
}

// A tapping run averages its first tempo with the tempo in force, whenever it starts: in the
// run's first 10 s (nothing tapped yet), more than 10 s after the last tap, after a beat
// restart or a hold. Two taps 500 ms apart give 120: at 132 that is (120 + 132) / 2.
TEST_F(ClockTest, TappingStartsFromTheTempoInForce) {
  const struct {
    const char* when;
    int32_t bpm;
    int32_t first_tap;
    void (*before)();
    int32_t want;
  } cases[] = {
      {"first 10 s", 132, 3000, nullptr, 126},
      {"first 10 s, another tempo", 90, 500, nullptr, 105},
      {"after 10 s", 132, 12000, nullptr, 126},
      {"after a beat restart", 132, 4000, [] { clock_bpm_tap(); clock_beat_restart(); }, 126},
      {"after a hold", 132, 4000, [] { clock_bpm_tap(); clock_bpm_hold_toggle(); clock_bpm_hold_toggle(); }, 126},
  };
  for (const auto& c : cases) {
    clock_reset();
    clock_bpm = c.bpm;
    clock_real_ms = c.first_tap - 1500;
    if (c.before) c.before();
    clock_real_ms = c.first_tap;
    clock_bpm_tap();
    EXPECT_EQ(clock_bpm, c.bpm) << c.when;
    clock_real_ms = c.first_tap + 500;
    clock_bpm_tap();
    EXPECT_EQ(clock_bpm, c.want) << c.when;
  }
}

TEST_F(ClockTest, HoldStopsTicksAndTaps) {
  eng_fps25 = 1;
  clock_bpm = 132;
  clock_bpm_hold_toggle();
  ASSERT_EQ(clock_bpm_hold, 1);
  for (int i = 0; i < 5; ++i) clock_update();
  EXPECT_EQ(clock_tick_count, 0);
  clock_real_ms = 5000;
  clock_tap_last = clock_tap_last_gap = 4500;
  clock_bpm_tap();
  EXPECT_EQ(clock_bpm, 132);
  clock_bpm_hold_toggle();  // released: the beat restarts at tick 0 from now
  EXPECT_EQ(clock_beat_tick, 0);
  EXPECT_EQ(clock_last_tick_d, 5000.0);
  EXPECT_EQ(clock_tap_last_gap, 0);
}

TEST_F(ClockTest, TempoKeysNeedTheLeftWindowsKey) {
  clock_bpm_key('B', 0);
  EXPECT_EQ(clock_bpm_hold, 0);
  clock_bpm_key('B', 1);
  EXPECT_EQ(clock_bpm_hold, 1);
  clock_bpm_key('X', 1);
  EXPECT_EQ(clock_bpm_hold, 1);
}

TEST_F(ClockTest, SpectrumRange) {
  std::memset(sound_spectrum, 0, sizeof sound_spectrum);
  float lo = 1, hi = 1, range = 1;
  eng_spectrum_range(&lo, &hi, &range);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 0.0f);
  EXPECT_EQ(range, 0.0f);
  sound_spectrum[3] = 0.75f;
  sound_spectrum[300] = 5.0f;  // beyond the first 256: not read
  eng_spectrum_range(&lo, &hi, &range);
  EXPECT_EQ(hi, 0.75f);
  EXPECT_EQ(range, 0.75f);
  std::memset(sound_spectrum, 0, sizeof sound_spectrum);
}
}  // namespace
