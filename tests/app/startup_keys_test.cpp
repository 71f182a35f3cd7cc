// The start-up keys one at a time: each written alone into the working folder's
// "sormandelix.ini" (beside a small frame size), the engine started up to its settings, and
// every setting compared with the built-in configuration's: the key's own setting takes the
// value typed here, and no other setting moves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "app/entry.h"
#include "control/control.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "platform/plat_process.h"
#include "tests/test_support.h"

namespace {

using settings = std::map<std::string, int64_t>;

// Every setting the start-up reads from the configuration, by a name of its own.
settings settings_now(int log_mark) {
  return {
      {"render_mode", eng_render_mode},
      {"fps25", eng_fps25},
      {"fps_nolimit", eng_fps_nolimit},
      {"fps_max", eng_fps_max},
      {"fps_video", eng_fps_video},
      {"display_primary", disp_primary_role},
      {"display_secondary", disp_secondary_role},
      {"has_gui", disp_has_gui},
      {"gui_only", disp_gui_only},
      {"gui_windowed", gui_windowed_on},
      {"output_width", output_width},
      {"output_height", output_height},
      {"output_nostretch", output_nostretch},
      {"output_keep_aspect", output_keep_aspect},
      {"output_crop_x0", output_crop_x0},
      {"output_crop_x1", output_crop_x1},
      {"scanline_first", output_scanline_first},
      {"scanline_last", output_scanline_last},
      {"output_shift_x", output_shift_x},
      {"output_shift_y", output_shift_y},
      {"info_show", osd_show},
      {"interactive", eng_interactive},
      {"norecord", eng_norecord},
      {"recording_off", rec_recording_off},
      {"app_switch_on", eng_app_switch_on},
      {"mac_keyb", eng_mac_keyb},
      {"master_with_fx", eng_master_with_fx},
      {"master_last", eng_master_last},
      {"mmx", eng_mmx},
      {"bpm", clock_bpm},
      {"bpm_hold", clock_bpm_hold},
      {"timeline_midi_start", eng_timeline_midi_start},
      {"gen_old", eng_gen_old},
      {"screen_width", screen_width},
      {"screen_height", screen_height},
      {"sound", testsup::log_has_since(log_mark, "> sound < init") ? 1 : 0},
  };
}

// "auto" takes four render threads with four processors this process may use, two with two,
// else none.
int64_t render_mode_by_machine() {
  const int n = plat_cpu_count();
  return n >= 4 ? 4 : n >= 2 ? 2 : 0;
}

// The built-in lines with the display token "fs" ("display_primary=output") and the 64 x 48
// frame: "master_with_fx", "mmx", "render_mth=4", "fps_max=60", "bpm=132", "bpm_sync=int".
const settings& builtin() {
  static const settings s = {
      {"render_mode", 4},     {"fps25", 0},           {"fps_nolimit", 0},        {"fps_max", 60},
      {"fps_video", 25},      {"display_primary", 0}, {"display_secondary", -1}, {"has_gui", 0},
      {"gui_only", 0},        {"gui_windowed", 0},    {"output_width", 64},      {"output_height", 48},
      {"output_nostretch", 0}, {"output_keep_aspect", 0}, {"output_crop_x0", 0}, {"output_crop_x1", 0},
      {"scanline_first", 0},  {"scanline_last", 47},  {"output_shift_x", 0},     {"output_shift_y", 0},
      {"info_show", 0},       {"interactive", 0},     {"norecord", 0},           {"recording_off", 0},
      {"app_switch_on", 0},   {"mac_keyb", 0},        {"master_with_fx", 1},     {"master_last", 0},
      {"mmx", 1},             {"bpm", 132},           {"bpm_hold", 0},           {"timeline_midi_start", 0},
      {"gen_old", 0},         {"screen_width", 64},   {"screen_height", 48},     {"sound", 1},
  };
  return s;
}

struct key_case {
  const char* line;    // the one key of the file ("" for none)
  const char* tokens;  // the display token
  settings changed;    // the settings that differ from the built-in ones, and their values
};

std::vector<key_case> cases() {
  return {
      {"", "fs", {}},
      {"", "2", {{"display_primary", -1}, {"display_secondary", 0}}},
      {"render_cores=3", "fs", {{"render_mode", 2}}},
      {"render_cores=9", "fs", {{"render_mode", 4}}},
      {"render_cores=auto", "fs", {{"render_mode", render_mode_by_machine()}}},
      {"render_mth=1", "fs", {{"render_mode", 0}}},
      {"fps25", "fs", {{"fps25", 1}}},
      {"fps_nolimit", "fs", {{"fps_nolimit", 1}}},
      {"fps_max=30", "fs", {{"fps_max", 30}}},
      {"fps_max=150", "fs", {{"fps_max", 99}}},
      {"fps_video=30", "fs", {{"fps_video", 30}}},
      {"fps_video=2000", "fs", {{"fps_video", 1000}}},
      {"saveavi_fps=50", "fs", {{"fps_video", 50}}},
      {"display_secondary=gui", "fs", {{"display_secondary", 1}, {"has_gui", 1}}},
      {"display_secondary=output", "fs", {{"display_secondary", 0}}},
      {"display_primary=gui", "2", {{"display_primary", 1}, {"display_secondary", 0}, {"has_gui", 1}}},
      {"gui_windowed", "fs", {{"gui_windowed", 1}, {"display_primary", 1}}},
      {"output_mode=1024x768", "fs", {{"output_width", 1024}, {"output_height", 768}}},
      {"output_mode=3", "fs", {{"output_width", 800}, {"output_height", 600}}},
      {"output_mode_width=1000", "fs", {{"output_width", 1000}}},
      {"output_mode_width=100", "fs", {{"output_width", 320}}},
      {"output_mode_height=300", "fs", {{"output_height", 300}}},
      {"output_mode_height=5000", "fs", {{"output_height", 1920}}},
      {"output_mode_nostretch", "fs", {{"output_nostretch", 1}}},
      // 48 x 64 / 48 = 64 columns shown: nothing cropped.
      {"output_mode_keep_aspect", "fs", {{"output_keep_aspect", 1}, {"output_crop_x1", 64}}},
      {"output_scanline_start=10", "fs", {{"scanline_first", 10}}},
      {"output_scanline_start=60", "fs", {{"scanline_first", 47}}},
      {"output_scanline_end=20", "fs", {{"scanline_last", 20}}},
      {"output_scanline_end=99", "fs", {}},
      {"output_shift_x=5", "fs", {{"output_shift_x", 5}}},
      {"output_shift_x=70", "fs", {{"output_shift_x", 63}}},
      {"output_shift_y=9", "fs", {{"output_shift_y", 9}}},
      {"output_shift_y=100", "fs", {{"output_shift_y", 47}}},
      {"info_show", "fs", {{"info_show", 1}}},
      {"interactive", "fs", {{"interactive", 1}}},
      {"norecord", "fs", {{"norecord", 1}, {"recording_off", 1}}},
      {"app_switch_on", "fs", {{"app_switch_on", 1}}},
      {"mac_keyb", "fs", {{"mac_keyb", 1}}},
      {"master_last", "fs", {{"master_last", 1}}},
      {"bpm=100", "fs", {{"bpm", 100}}},
      {"bpm=0", "fs", {{"bpm", 1}}},
      {"bpm=5000", "fs", {{"bpm", 999}}},
      {"bpm_sync=ext", "fs", {{"bpm_hold", 1}}},
      {"timeline_midi_start_play", "fs", {{"timeline_midi_start", 1}}},
      {"gen_old", "fs", {{"gen_old", 1}}},
      {"res_x=96", "fs", {{"screen_width", 96}, {"output_width", 96}}},
      {"res_y=40", "fs", {{"screen_height", 40}, {"output_height", 40}, {"scanline_last", 39}}},
      {"resolution=800x600", "fs",
       {{"screen_width", 800}, {"screen_height", 600}, {"output_width", 800}, {"output_height", 600},
        {"scanline_last", 599}}},
      {"nosound", "fs", {{"sound", 0}}},
  };
}

class StartupKeys : public ::testing::Test {
 protected:
  void TearDown() override { eng_shutdown(); }
};

TEST_F(StartupKeys, EachKeyAloneChangesItsOwnSetting) {
  for (const key_case& c : cases()) {
    SCOPED_TRACE(std::string(c.line) + " with " + c.tokens);
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", std::string(c.line) + "\nres_x=64\nres_y=48\n");
    const int mark = log_count();
    eng_run_options opt;
    opt.tokens = c.tokens;
    opt.light = 1;
    opt.quit_after_step = 5;  // the settings and the sound are in place by then
    EXPECT_EQ(eng_run_start(opt), 0);
    settings want = builtin();
    for (const auto& [name, value] : c.changed) {
      ASSERT_TRUE(want.count(name)) << name;
      want[name] = value;
    }
    const settings got = settings_now(mark);
    for (const auto& [name, value] : want) EXPECT_EQ(got.at(name), value) << name;
    eng_shutdown();
  }
}

// "sources_off" loads none of the sources the configuration lists (the built-in ones are left
// out of this light start; "source_black" is listed in the file). The run's end unloads them
// again, so the log tells.
TEST_F(StartupKeys, SourcesOffLoadsNoListedSource) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "sources_off" : "without sources_off");
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", std::string(off ? "sources_off\n" : "") + "source_black\nres_x=64\nres_y=48\n");
    const int mark = log_count();
    eng_run_options opt;
    opt.light = 1;
    opt.quit_after_step = 6;  // the sources are loaded by then
    EXPECT_EQ(eng_run_start(opt), 0);
    EXPECT_EQ(testsup::log_has_since(mark, "SOURCE > black < loading"), !off);
    eng_shutdown();
  }
}

}  // namespace
