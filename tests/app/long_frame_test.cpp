// The log line a stalled frame gets: its rule with the pass's ends given, and a pass of an
// engine run held for over a second.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "app/eng_loop.h"
#include "app/eng_run.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/time_text.h"
#include "tests/test_support.h"

namespace {
std::string newest() {
  const char* l = log_newest();
  return l ? l : "";
}

// A pass of a second or more is named once with its show time; the long passes of the next
// 10 s are counted into the next line; shorter passes say nothing, and the timer's wrap is a
// pass like any other.
TEST(LongFrame, NamedWithItsShowTimeAndFoldedFor10Seconds) {
  eng_long_frame_reset();
  const int mark = log_count();
  eng_long_frame_note(5000, 5999, 1000);
  EXPECT_EQ(log_count(), mark) << newest();
  eng_long_frame_note(10000, 11000, 160003);
  EXPECT_EQ(log_count(), mark + 1);
  EXPECT_EQ(newest(), "! a frame took 1000 ms (show time 00:02:40.003)");
  eng_long_frame_note(12000, 14500, 162000);
  eng_long_frame_note(15000, 16200, 165000);
  eng_long_frame_note(19000, 19900, 169000);  // short: not counted
  EXPECT_EQ(log_count(), mark + 1) << newest();
  eng_long_frame_note(19900, 20999, 170000);  // 9,999 ms after the line: still folded
  eng_long_frame_note(22000, 24000, 172000);
  EXPECT_EQ(log_count(), mark + 2);
  EXPECT_EQ(newest(),
            "! a frame took 2000 ms (show time 00:02:52.000); 3 more of 1000 ms or more since the "
            "last such line");
  eng_long_frame_note(0xFFFFFF00u, 0x00000400u, 3600000);  // 1,280 ms across the wrap
  EXPECT_EQ(log_count(), mark + 3);
  EXPECT_EQ(newest(), "! a frame took 1280 ms (show time 01:00:00.000)");
  eng_long_frame_reset();
}

// The run's sixth pass is held 1.1 s inside the loop (its sound analysis step): the log names
// it with the show time the pass ended at. Passes of a small light run take milliseconds. An
// export's pass is not watched live: however long it takes, it is no stall.
constexpr int64_t stalled_pass = 5;
void stall_one_pass(float*, int32_t, int64_t frame) {
  if (frame == stalled_pass) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

TEST(LongFrameRun, AStalledPassIsNamedWithTheShowTimeItEndedAtUnlessExported) {
  const struct {
    const char* what;
    const char* keys;
    int named;
  } rows[] = {
      {"live", "", 1},
      {"exported", "saveavi\nfps_video=25\n", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testsup::VideoKept video;
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", std::string("nosound\nres_x=64\nres_y=48\nrender_mth=0\n") + r.keys);
    eng_run_options opt;
    opt.light = 1;
    opt.spectrum = stall_one_pass;
    ASSERT_EQ(eng_run_start(opt), 1);
    ASSERT_EQ(eng_run_frames(stalled_pass), stalled_pass);
    const int mark = log_count();
    ASSERT_EQ(eng_run_frames(1), 1);
    EXPECT_EQ(eng_video_export, r.named ? 0 : 1);
    char at[16];
    rec_format_time(at, eng_time_ms);
    eng_shutdown();
    int stalls = 0;
    for (const std::string& line : testsup::log_lines_since(mark)) {
      const std::string head = "! a frame took ", tail = std::string(" ms (show time ") + at + ")";
      if (line.rfind(head, 0) != 0) continue;
      ++stalls;
      ASSERT_GT(line.size(), head.size() + tail.size()) << line;
      EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
      const std::string ms = line.substr(head.size(), line.size() - head.size() - tail.size());
      EXPECT_GE(std::stoi(ms), 1100) << line;
    }
    EXPECT_EQ(stalls, r.named);
  }
}
}  // namespace
