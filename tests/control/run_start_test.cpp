// The run start's replay (start and restart times) and export settings, and the run end's save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/control.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "tests/test_support.h"

namespace {
// An empty store filled with the lines of the text.
void configure(const std::string& lines) {
  cfg_reset();
  // A text without a final newline makes find return npos, so n becomes the size and p ends one
  // past it, which stops the loop. Blank lines add nothing, so "" leaves the store empty.
  for (size_t p = 0; p <= lines.size();) {
    size_t n = lines.find('\n', p);
    if (n == std::string::npos) n = lines.size();
    if (n > p) cfg_add_line(lines.substr(p, n - p).c_str());
    p = n + 1;
  }
}

class RunStart : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_reset();
    rec_clear();
    clock_reset();
    std::filesystem::create_directories("dat");
    // Five events come out of these lines, as EOF adds none. Two share 65000 ms, the start and a
    // log behind it, to show that events at the start's own time stay unplayed.
    testsup::write_file("dat/show.ctl",
                        "00:00:10.000,log,early\n00:00:30.000,log,thirty\n"
                        "00:01:05.000,start\n00:01:05.000,log,at start\n00:01:06.000,log,late\nEOF\n");
    testsup::write_file("dat/nostart.ctl", "00:00:01.000,log,a\n00:00:02.000,log,b\n");
  }
  void TearDown() override {
    cfg_reset();
    rec_clear();
    clock_reset();
  }
  // Gives each event's time in list order, with a star if it is played. The tail is the end mark
  // and no event, so an empty list gives "".
  static std::string flags() {
    std::string f;
    for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
      f += std::to_string(e->time) + (rec_is_played(e) ? "* " : " ");
    return f;
  }
  testsup::ScratchDir dir;
};

TEST_F(RunStart, ReplayStartsAtItsStartOrRestart) {
  const struct {
    const char* config;
    const char* file;
    // 00:01:05.000 is 65000 ms. Without a start event the time stays -1 and the offset 0. With
    // restart_time the time is still the start's 65000, and only the offset moves to 30000.
    int32_t time, offset;
    const char* flags;
    const char* logged;
  } rows[] = {
      {"", "show.ctl", 65000, 65000, "10000* 30000* 65000 65000 66000 ", "> REPLAY < show.ctl"},
      {"", "nostart.ctl", -1, 0, "1000 2000 ", "> REPLAY < nostart.ctl"},
      {"restart\nrestart_time=30000", "show.ctl", 65000, 30000,
       "10000* 30000 30000* 65000 65000 66000 ", ">> RESTART = 30000"},
      {"restart", "show.ctl", 65000, 65000, "10000* 30000* 65000 65000 66000 ", "!! NO_RESTART_TIME !!"},
      {"", "missing.ctl", -1, 0, "", "> REPLAY < missing.ctl"},
  };
  for (const auto& r : rows) {
    configure(r.config);
    const int mark = log_count();
    // Only the settings are reset between rows, so the exact flags also show that each replay
    // replaces the list before it, even when the file is missing.
    replay_start(r.file);
    EXPECT_EQ(eng_time_ms, r.time) << r.config << " " << r.file;
    EXPECT_EQ(clock_offset_ms, r.offset) << r.config << " " << r.file;
    EXPECT_EQ(flags(), r.flags) << r.config << " " << r.file;
    EXPECT_TRUE(testsup::log_has_since(mark, r.logged)) << r.logged;
  }
  // The restart event has no value.
  cfg_add_line("restart");
  cfg_add_line("restart_time=30000");
  replay_start("show.ctl");
  // The restart event goes in behind the log already at 30000, so it is third. It is the starred
  // one, while that log is still to play.
  ASSERT_EQ(rec_list.head.next->next->time, 30000);
  EXPECT_STREQ(rec_list.head.next->next->name, "restart");
  EXPECT_EQ(rec_list.head.next->next->value, nullptr);
}

TEST_F(RunStart, ExportSettingsFromTheKeys) {
  const struct {
    const char* config;
    // A palette position is x + y * 720, and 0,0 counts as not set. The export area is cut to the
    // frame: x 1200 leaves 1280 - 1200 = 80 of the 300 asked for, and a width of 0 becomes 1. The
    // pixel offset is y * 1280 + x.
    int32_t pal_offset, x, y, width, height, pixel_offset;
  } rows[] = {
      {"", 34600, 0, 0, 1280, 720, 0},
      {"saveavi_pal_x=100", 79, 0, 0, 1280, 720, 0},
      {"saveavi_pal_x=10\nsaveavi_pal_y=2", 10 + 2 * 720, 0, 0, 1280, 720, 0},
      {"saveavi_pal_x=0\nsaveavi_pal_y=0", 34600, 0, 0, 1280, 720, 0},
      {"saveavi_x=1200\nsaveavi_wid=300", 34600, 1200, 0, 80, 720, 1200},
      {"saveavi_y=700\nsaveavi_x=-5", 34600, 0, 700, 1280, 20, 700 * 1280},
      {"saveavi_wid=0\nsaveavi_hei=9999", 34600, 0, 0, 1, 720, 0},
  };
  for (const auto& r : rows) {
    configure(r.config);
    const export_settings_t e = export_settings_from_config(1280, 720);
    EXPECT_EQ(e.pal_offset, r.pal_offset) << r.config;
    EXPECT_EQ(e.x, r.x) << r.config;
    EXPECT_EQ(e.y, r.y) << r.config;
    EXPECT_EQ(e.width, r.width) << r.config;
    EXPECT_EQ(e.height, r.height) << r.config;
    EXPECT_EQ(e.pixel_offset, r.pixel_offset) << r.config;
    EXPECT_EQ(e.drive, '/');
  }
  cfg_reset();
  // A key without a value switches its setting on, so four settings of 1 add up to 4.
  for (const char* k : {"saveavi", "saveavi_nosplit", "saveavi_pal", "saveavi_16:9"}) cfg_add_line(k);
  const export_settings_t e = export_settings_from_config(64, 48);
  EXPECT_EQ(e.export_mode + e.no_split + e.pal + e.wide, 4);
}
}  // namespace
