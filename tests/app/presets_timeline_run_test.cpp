// The mixer, PRESETS and TIMELINE panels in an engine run with the GUI window: a preset clicked
// through the platform's pointer injector reaches its row, the play button fires the first
// cue, the stop button keeps the take in dat/ and empties the list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "app/disp.h"
#include "app/eng_run.h"
#include "app/ui.h"
#include "control/control.h"
#include "control/launcher.h"
#include "core/globals.h"
#include "core/mem.h"
#include "core/clock.h"
#include "gui/gui.h"
#include "console/presets_panel.h"
#include "mixer/mixer_state.h"
#include "control/timeline.h"
#include "platform/plat_video.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
void stripes(int32_t, uint32_t* frame) {
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[int64_t{y} * screen_width + x] = 0xFF000000u | uint32_t(x * 255 / screen_width) << 16 | uint32_t(y & 0xFF);
}

// Two loaded sources other than `avoid`, by registry index.
bool two_sources(int32_t avoid, int32_t* a, int32_t* b) {
  *a = *b = -1;
  for (int32_t i = 0; i < src_registry_count; ++i) {
    const source_entry& e = source_registry[i];
    if (!e.name || e.load_state != 1 || i == avoid) continue;
    if (*a < 0) *a = i;
    else if (*b < 0) *b = i;
  }
  return *b >= 0;
}

class PresetsTimelineRun : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  void TearDown() override {
    eng_shutdown();
    src_set_test_render(nullptr);
  }
  static void pump(int n = 3) {
    for (int i = 0; i < n; ++i) app_ui_pump_once();
  }
  static void click(int32_t x, int32_t y) {
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 0, 0), 1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 1), 1);
    pump(2);
    ASSERT_EQ(eng_run_frames(1), 1);
    ASSERT_EQ(plat_inject_pointer(gui_window_handle, x, y, 1, 0), 1);
    pump(2);
  }
};

TEST_F(PresetsTimelineRun, PresetClickPlayAndStopThroughTheGuiWindow) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini",
                      "display_secondary=gui\nrecord=take.ctl\ntimeline=cues.ctd\nnosound\nfps25\n"
                      "res_x=160\nres_y=96\nrender_mth=4\n");
  ASSERT_EQ(::mkdir("dat", 0755), 0);
  testsup::write_file("dat/cues.ctd", "two.crs 400 0 0 cross 1\r\n");
  src_set_test_render(stripes);
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(gui_present, 1);
  ASSERT_EQ(eng_run_frames(2), 2);
  int32_t first = -1, second = -1;
  ASSERT_TRUE(two_sources(source_rows[1].source, &first, &second));
  testsup::write_file("one.crs", std::string("source,up,") + source_registry[first].name + "\r\n");
  testsup::write_file("two.crs", std::string("source,up,") + source_registry[second].name + "\r\n");
  ASSERT_EQ(lp_add_preset("one.crs", 0), 0);
  int32_t bank = -1, slot = -1;
  ASSERT_EQ(lp_find_by_name("one.crs", &bank, &slot), 0);
  ASSERT_EQ(bank, 0);
  ASSERT_EQ(eng_run_frames(1), 1);

  // Fader 2's "lum" button in the mixer panel sets its mode and leaves a played "fader2" line.
  click(8 * (20 + 1) + 3, 8 * (62 + 12) + 3);
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_STREQ(mix_state.fader_state[1].name, "lumakey");

  // The preset's icon on the grid (scene fade off): its source is in row 1 by the next frame.
  ASSERT_EQ(presets_state.xfade, 0);
  click(8 * 129 + 6 + 46 * (slot % 8) + 20, 8 * 7 + 46 * (slot / 8) + 20);
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(source_rows[1].source, first);
  EXPECT_STREQ(presets_state.last_name, "one.crs");

  // Play: the first cue's "insert" fires at its time.
  ASSERT_EQ(timeline_state.count, 1);
  click(8 + 5, 8 * 98 + 5);
  EXPECT_EQ(timeline_state.playing, 1);
  for (int i = 0; i < 30 && source_rows[1].source != second; ++i) ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(source_rows[1].source, second);
  EXPECT_GE(eng_time_ms, 400);
  bool fired = false;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    fired |= e->name && std::strcmp(e->name, "insert") == 0 && e->value && std::strcmp(e->value, "two.crs") == 0 &&
             rec_is_played(e) && e->time == 400;
  EXPECT_TRUE(fired);

  // Stop: the take is saved with its played lines, then the list is empty.
  click(8 + 11 + 5, 8 * 98 + 5);
  EXPECT_EQ(timeline_state.playing, 0);
  const std::string take = testsup::read_file("dat/take.ctl");
  EXPECT_NE(take.find("insert"), std::string::npos) << take;
  EXPECT_NE(take.find("two.crs"), std::string::npos) << take;
  EXPECT_NE(take.find("fader2"), std::string::npos) << take;
  EXPECT_EQ(rec_list.tail, &rec_list.head);
  ASSERT_EQ(eng_run_frames(2), 2);
}
}  // namespace
