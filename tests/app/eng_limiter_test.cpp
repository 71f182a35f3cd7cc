// The frame limiter's arithmetic and the Print Screen chord choice (no timing).
#include <gtest/gtest.h>

#include "app/engine.h"

namespace {
TEST(Limiter, PeriodIsIntegerDivision) {
  EXPECT_EQ(eng_limiter_period(50), 20u);
  EXPECT_EQ(eng_limiter_period(60), 16u);
  EXPECT_EQ(eng_limiter_period(99), 10u);
  EXPECT_EQ(eng_limiter_period(1), 1000u);
  EXPECT_EQ(eng_limiter_period(0), 1000u);  // never a division by zero
}

TEST(Limiter, DueAndSleep) {
  struct Case { uint32_t now, last, period; int due; uint32_t sleep; };
  const Case cases[] = {
      {1000, 1000, 16, 0, 15},   // a whole period left: sleep all but the last millisecond
      {1010, 1000, 16, 0, 5},
      {1014, 1000, 16, 0, 1},
      {1015, 1000, 16, 0, 0},    // only the last millisecond: spin
      {1016, 1000, 16, 1, 0},
      {1100, 1000, 16, 1, 0},    // a long pass: no wait at all
      {2, 0xFFFFFFF0u, 20, 0, 1},  // across the timer's wrap: 18 ms gone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eng_limiter_due(c.now, c.last, c.period), c.due) << c.now;
    if (!c.due) {
      EXPECT_EQ(eng_limiter_sleep_ms(c.now, c.last, c.period), c.sleep) << c.now;
    }
  }
}

TEST(Limiter, WrappedTimerIsMeasuredUnsigned) {
  EXPECT_EQ(eng_limiter_due(4, 0xFFFFFFF0u, 20), 1);   // 20 ms across the wrap
  EXPECT_EQ(eng_limiter_due(3, 0xFFFFFFF0u, 20), 0);
  EXPECT_EQ(eng_limiter_sleep_ms(3, 0xFFFFFFF0u, 20), 0u);
}

TEST(PrintChord, Table) {
  struct Case { uint8_t ctrl, lctrl, rctrl, alt, lalt, shift, exporting; eng_print_chord want; };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0, eng_chord_screen_snap},
      {0, 0, 0, 0, 0, 1, 0, eng_chord_none},          // Shift alone: stays pending
      {1, 1, 0, 1, 1, 0, 0, eng_chord_state_snap},
      {1, 1, 0, 0, 0, 0, 0, eng_chord_start_export},
      {1, 1, 0, 0, 0, 0, 1, eng_chord_none},          // export already runs
      {1, 0, 1, 0, 0, 0, 0, eng_chord_toggle_fps25},
      {1, 0, 1, 0, 0, 0, 1, eng_chord_none},          // right Ctrl while exporting: pending
      {0, 0, 0, 1, 0, 0, 0, eng_chord_none},          // right Alt alone
  };
  for (const Case& c : cases)
    EXPECT_EQ(eng_print_chord_for(c.ctrl, c.lctrl, c.rctrl, c.alt, c.lalt, c.shift, c.exporting),
              c.want);
}
}  // namespace
