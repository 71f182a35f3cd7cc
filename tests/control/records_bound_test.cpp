// The bound on live lines the record list holds: its log line under a flood that keeps the list
// at the bound, and the sweep's marks on the lines the bound or "forget" frees.
#include <gtest/gtest.h>

#include <string>

#include "control/control.h"
#include "core/log.h"
#include "tests/test_support.h"

namespace {
// Its own names: the test files of a folder are compiled as one.
namespace records_bound {

class RecordBound : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    rec_clear();
    rec_recording_on = 1;
    rec_recording_off = 0;
    rec_seek_keep_max = rec_seek_keep_max_default;
    rec_range_loop = {};
    rec_insert_origin = rec_origin_live;
    rec_insert_marks = {};
  }
};

int no_special(rec_event*) { return 0; }

// One frame as the frame update runs it: the playback, then the sweep.
void frame(int32_t now) {
  rec_play_due(now, no_special, nullptr);
  rec_free_played(now);
}

int bound_lines(int mark, int32_t bound) {
  const std::string line = "! record list: more than " + std::to_string(bound) +
                           " live lines held for seeks back - the oldest are let go";
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) n += l.find(line) != std::string::npos;
  return n;
}

// Bursts of live lines every 20 s hold more than the bound would keep for a minute: each burst
// lets the oldest go, and a frame later the sweep frees the few that fell out of the minute a
// live seek reaches, so the list stays just under the bound between bursts. The line comes once
// for all those minutes; once the input stops long enough for the list to empty and comes back,
// it comes once more.
TEST_F(RecordBound, AFloodHeldAtTheBoundLogsOnceAndAgainAfterFallingWellBelow) {
  constexpr int32_t bound = 1000, burst = 300;
  rec_seek_keep_max = bound;
  const int mark = log_count();
  int32_t now = 0, fewest_after_bound = bound;
  bool reached = false;
  auto flood = [&](int32_t until) {
    for (; now < until; now += 40) {
      if (now % 20000 == 0)
        for (int i = 0; i < burst; ++i) rec_insert(now, "mixer", "brightness,1", 1);
      frame(now);
      reached = reached || rec_list.live == bound;
      if (reached) fewest_after_bound = std::min(fewest_after_bound, rec_list.live);
    }
  };
  flood(300000);
  ASSERT_TRUE(reached);
  // It stayed near the bound, dipping under it between bursts.
  EXPECT_LT(fewest_after_bound, bound);
  EXPECT_GT(fewest_after_bound, bound * 3 / 4);
  EXPECT_EQ(bound_lines(mark, bound), 1);
  // Two minutes without input: what a live seek reaches has passed, the list lets go of all.
  for (const int32_t until = now + 120000; now < until; now += 40) frame(now);
  EXPECT_LE(rec_list.live, rec_keep_recent);
  EXPECT_EQ(bound_lines(mark, bound), 1);
  now = (now / 20000 + 1) * 20000;
  flood(now + 120000);
  EXPECT_EQ(bound_lines(mark, bound), 2);
}

// The sweep's marks stand on played lines it has looked at (the first it still keeps for a live
// seek, the first of the newest it leaves for the displays). When the bound or "forget" frees
// the lines they stand on, the marks pass on: the next sweep and an insert among them walk only
// what the list holds (AddressSanitizer reads a freed line as a fault).
TEST_F(RecordBound, TheSweepsMarksPassOnWhenTheirLinesAreFreed) {
  for (const bool by_forget : {false, true}) {
    SCOPED_TRACE(by_forget ? "forget" : "the bound");
    reset();
    constexpr int32_t held = 80;
    rec_seek_keep_max = by_forget ? rec_seek_keep_max_default : held;
    int32_t now = 0;
    // A line a frame: the sweep keeps them all (within the minute) and leaves the newest 32.
    for (int i = 0; i < held; ++i, now += 40) {
      rec_insert(now, "mixer", ("brightness," + std::to_string(i)).c_str(), 1);
      frame(now);
    }
    ASSERT_EQ(rec_list.live, held);
    if (by_forget) {
      rec_forget_live();
      frame(now);  // frees them all, the lines the marks stand on among them
    } else {
      // Lets the oldest 60 go at once: the first kept line and the first of the newest 32.
      for (int i = 0; i < 60; ++i) rec_insert(now, "mixer", "contrast,1", 1);
    }
    for (int f = 0; f < 3; ++f, now += 40) {
      frame(now);
      // Among the lines the marks stood on, and at the frame's own time.
      rec_insert(now - 3000, "mixer", "blur,1", 1);
      rec_insert(now, "mixer", "blur,2", 0);
    }
    frame(now);
    int32_t live = 0, count = 0;
    for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) {
      live += e->held;
      ++count;
    }
    EXPECT_EQ(live, rec_list.live);
    EXPECT_EQ(count, rec_list.count);
    EXPECT_LE(rec_list.live, by_forget ? 6 + 2 : held);
  }
}

}  // namespace records_bound
}  // namespace
