// The q5r source through the engine's run entry at 320 x 180 with the built table: black
// before the first record's time, figures after it; the title source beside it.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/clock.h"
#include "sources/host/source_host.h"
#include "sources/productions/q5r/q5r.h"
#include "tests/source_fixture.h"

namespace {
int64_t q5r_run_lit(const testsup::SourceRun& run) {
  int64_t n = 0;
  const uint32_t* f = run.picture();
  for (size_t i = 0; i < run.pixels(); ++i) n += (f[i] & 0xFFFFFF) != 0;
  return n;
}

TEST(Q5rRun, TheWholeShowPlaysThroughTheEngine) {
  q5r_state_clear();
  testsup::SourceRun run;
  testsup::source_run_options opt;
  opt.width = 320;
  opt.height = 180;
  ASSERT_TRUE(run.start("q5r", 0, opt));
  ASSERT_EQ(q5r_event_total, q5r_event_count);
  eng_fps_video = 50;  // the fixed clock in 20-ms frames, one tick each
  const int32_t first = q5r_events[0].time;
  const int32_t start = eng_time_ms;
  int black_before = 0, frames_before = 0, lit_after = 0, frames_after = 0;
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(run.frames(1), 1);
    const bool lit = q5r_run_lit(run) > 0;
    if (eng_time_ms - start < first) {
      ++frames_before;
      black_before += !lit;
    } else {
      ++frames_after;
      lit_after += lit;
    }
  }
  EXPECT_GT(frames_before, 0);
  EXPECT_EQ(black_before, frames_before);
  EXPECT_GT(lit_after, frames_after / 2);
  EXPECT_GT(q5r_event_next, 100);
  EXPECT_EQ(eng_time_ms - start, 3000 * 20);  // frames of 20 ms
  q5r_state_clear();
}

TEST(Q5rRun, TheTitleShowsThenGoesBlack) {
  testsup::SourceRun run;
  testsup::source_run_options opt;
  opt.width = 320;
  opt.height = 180;
  ASSERT_TRUE(run.start("q5rintro", 0, opt));
  const int32_t start = eng_time_ms;
  int64_t lit_early = 0;
  while (eng_time_ms - start < 1400) {
    ASSERT_EQ(run.frames(1), 1);
    lit_early += q5r_run_lit(run);
  }
  EXPECT_GT(lit_early, 0);
  while (eng_time_ms - start < 3300) ASSERT_EQ(run.frames(1), 1);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(run.frames(1), 1);
    EXPECT_EQ(q5r_run_lit(run), 0);
  }
}
}  // namespace
