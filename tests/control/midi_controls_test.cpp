// The mixer's named MIDI controls fed as controller messages: each control of the table moves
// its variable (or its stand-in target) to the value its reading gives; pads launch presets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/engine.h"
#include "app/input.h"
#include "app/ui.h"
#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/launcher.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "console/presets_panel.h"
#include "control/timeline.h"
#include "control/mix_control.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

namespace {

// Feeds controller values to the mixer's table of MIDI controls and checks which variable moves
// and to what value. A control is bound by a configuration line of the form name=number followed
// by midi_mapper_init; after that mix_midi_cc acts on the controls bound to that number, while
// mix_midi_control_apply reaches one by name. Pads take another path, from a note through the
// launcher banks to a pending script and, with cross-fades on, a recorded fade event. All of this
// state is global, so a midi_world resets it when a test begins and again when it ends.
std::vector<std::pair<std::string, std::string>> events() {
  std::vector<std::pair<std::string, std::string>> out;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    out.push_back({e->name ? e->name : "", e->value ? e->value : ""});
  return out;
}

// The assignments a test makes, removed again at its end.
struct midi_world {
  // The names assigned so far. The destructor removes them from the configuration, so no binding
  // leaks into the next test or table row.
  std::vector<std::string> keys;
  // This initializer runs before the constructor's body, so it catches the real map count before
  // the body replaces it with 10.
  int32_t keep_maps = fader_map_count;
  midi_world() {
    mix_reset();
    rec_clear();
    app_input = {};
    mix_monoscope = 0;
    eng_video_export = 0;
    eng_video_frames = 0;
    snap_screen_request = snap_state_request = 0;
    gui_presets_reset();
    lp_free_banks();
    mix_master_volume = 100;
    // A fixed count makes the map controls predictable: a value selects map value * 9 / 127,
    // rounded down. 14 gives 0, 15 gives 1, 64 gives 4 and 127 gives 9.
    fader_map_count = 10;
  }
  // Removes the lines from the configuration and then unbinds the controls, so neither the text
  // nor the numbers already read from it remain. The map count goes back to what it was before the
  // constructor.
  ~midi_world() {
    for (const std::string& k : keys) cfg_remove(k.c_str());
    midi_controls_unbind();
    fader_map_count = keep_maps;
    mix_monoscope = 0;
    eng_video_export = 0;
    rec_clear();
    mix_reset();
    lp_free_banks();
    gui_presets_reset();
  }
  // The mapper must run after the line is added, because the numbers are taken from the
  // configuration only then. It may be called several times in one test, also with the same
  // controller for different controls.
  void assign(const char* name, int cc) {
    char line[128];
    std::snprintf(line, sizeof line, "%s=%d", name, cc);
    cfg_add_line(line);
    keys.push_back(name);
    midi_mapper_init();
  }
};

// One message and its effect. The setup runs after the reset and the assignment but before the
// message. The reader turns whatever the control moves, a field, a flag or an atomic, into one
// int32_t, so that a single table can hold them all.
struct midi_case {
  const char* control;
  int32_t value;
  std::function<void()> setup;
  std::function<int32_t()> read;
  int32_t expect;
};

// The rows show a few kinds of reading. Plain levels take the value as it is. Doubled ones give 2
// * value, with 127 raised from 254 to 255 so the full range is reached. Volume is value * 100 /
// 127 rounded down, so 64 gives 50 and 1 gives 0. The preset times are value * 250, so 127 gives
// 31750, and the autochange time is held to at least 1.
TEST(MixMidi, EveryControlOfTheTable) {
  // A reference to the global state, so setups and readers that use it work on the live values at
  // the moment they are called, not on those from when the table was built.
  mixer_state& s = mix_state;
  // For rows that start from the plain reset state. Switches flip on any value, 0 included:
  // fader_rotate goes from 0 to 1 and back, and the direction changes between 1 and -1 whatever
  // the controller sends.
  auto none = [] {};
  // Builds a reader from a pointer to a member. The pointer is captured by value, because the
  // returned lambda outlives the call that made it.
  auto m = [](int32_t mixer_state::*f) { return [f] { return mix_state.*f; }; };
  // Two kinds of rows need a closer look. The video rows pack two variables into one number,
  // export * 1000 + frames: 1000 means state 1 with the frame count cleared, 2050 means state 2
  // with the 50 frames kept. The row controls write to their _rand field while ctrl is held, and
  // one row checks that the plain field then keeps its 7.
  const midi_case cases[] = {
      {"midi_mixer_xfade", 127, none, m(&mixer_state::cross_fade), 255},
      {"midi_mixer_xfade", 64, none, m(&mixer_state::cross_fade), 128},
      {"midi_mixer_xfade", 0, [&] { s.cross_fade = 90; }, m(&mixer_state::cross_fade), 0},
      {"midi_mixer_xfade", 126, none, m(&mixer_state::cross_fade), 252},
      {"midi_mixer_blur", 127, none, m(&mixer_state::blur), 127},
      {"midi_mixer_tdistort", 33, none, m(&mixer_state::time_distort), 33},
      {"midi_mixer_xfade2", 1, none, m(&mixer_state::cross_fade2), 2},
      {"midi_mixer_xfade3", 127, none, m(&mixer_state::cross_fade3), 255},
      {"midi_mixer_contrast", 5, none, m(&mixer_state::contrast), 5},
      {"midi_mixer_brightness", 100, none, m(&mixer_state::brightness), 100},
      {"midi_mixer_colorize", 7, none, m(&mixer_state::colorize), 7},
      {"midi_mixer_colorize_color", 10, none, m(&mixer_state::colorize_color), 20},
      {"midi_snap_screen", 0, [] { app_print_request = 1; }, [] { return int32_t{snap_screen_request}; }, 1},
      {"midi_snap_screen", 9, [] { app_print_request = 1; }, [] { return int32_t{app_print_request.load()}; }, 0},
      {"midi_snap_state", 0, none, [] { return int32_t{snap_state_request}; }, 1},
      {"midi_save_avi", 0, [] { eng_video_frames = 50; }, [] { return eng_video_export * 1000 + eng_video_frames; }, 1000},
      {"midi_save_avi", 3, [] { eng_video_export = 1; eng_video_frames = 50; }, [] { return eng_video_export * 1000 + eng_video_frames; }, 2050},
      {"midi_save_avi", 3, [] { eng_video_export = 2; }, [] { return int32_t{eng_video_export}; }, 2},
      {"midi_mixer_tdistort_map", 14, none, m(&mixer_state::time_distort_map), 0},
      {"midi_mixer_tdistort_map", 15, none, m(&mixer_state::time_distort_map), 1},
      {"midi_mixer_tdistort_map", 127, none, m(&mixer_state::time_distort_map), 9},
      {"midi_mixer_fader_fmap_3rd", 0, none, m(&mixer_state::fader_map_3rd), 1},
      {"midi_mixer_fader_fmap_3rd", 127, [&] { s.fader_map_3rd = 1; }, m(&mixer_state::fader_map_3rd), 0},
      {"midi_monoscope", 0, none, [] { return int32_t{mix_monoscope}; }, 1},
      {"midi_monoscope", 64, [] { mix_monoscope = 1; }, [] { return int32_t{mix_monoscope}; }, 0},
      {"midi_mixer_fader_fmap", 64, none, m(&mixer_state::fader_map), 4},
      {"midi_mixer_fader_key_level", 127, none, m(&mixer_state::fader_key_level), 127},
      {"midi_mixer_fader_outline", 0, none, m(&mixer_state::fader_outline), 1},
      {"midi_mixer_fader_outline_r", 127, none, m(&mixer_state::fader_outline_r), 255},
      {"midi_mixer_fader_outline_g", 3, none, m(&mixer_state::fader_outline_g), 6},
      {"midi_mixer_fader_outline_b", 64, none, m(&mixer_state::fader_outline_b), 128},
      {"midi_mixer_fader_rotate", 0, none, m(&mixer_state::fader_rotate), 1},
      {"midi_mixer_fader_rotate", 0, [&] { s.fader_rotate = 1; }, m(&mixer_state::fader_rotate), 0},
      {"midi_mixer_fader_rotate_add", 90, none, m(&mixer_state::fader_rotate_add), 90},
      {"midi_mixer_fader_rotate_dir", 0, [&] { s.fader_rotate_dir = 1; }, m(&mixer_state::fader_rotate_dir), -1},
      {"midi_mixer_fader_rotate_dir", 127, [&] { s.fader_rotate_dir = -1; }, m(&mixer_state::fader_rotate_dir), 1},
      {"midi_mixer_fader_seq", 5, none, m(&mixer_state::fader_seq_play), 1},
      {"midi_mixer_fader_seq_delay", 12, none, m(&mixer_state::fader_seq_delay), 12},
      {"midi_mixer_fader2_fmap", 127, none, m(&mixer_state::fader2_map), 9},
      {"midi_mixer_fader2_key_level", 8, none, m(&mixer_state::fader2_key_level), 8},
      {"midi_mixer_fader2_outline", 1, none, m(&mixer_state::fader2_outline), 1},
      {"midi_mixer_fader2_outline_r", 127, none, m(&mixer_state::fader2_outline_r), 255},
      {"midi_mixer_fader2_outline_g", 1, none, m(&mixer_state::fader2_outline_g), 2},
      {"midi_mixer_fader2_outline_b", 2, none, m(&mixer_state::fader2_outline_b), 4},
      {"midi_mixer_fader2_rotate", 0, none, m(&mixer_state::fader2_rotate), 1},
      {"midi_mixer_fader2_rotate_add", 3, none, m(&mixer_state::fader2_rotate_add), 3},
      {"midi_mixer_fader2_rotate_dir", 0, [&] { s.fader2_rotate_dir = 1; }, m(&mixer_state::fader2_rotate_dir), -1},
      {"midi_mixer_fader2_seq", 0, none, m(&mixer_state::fader2_seq_play), 1},
      {"midi_mixer_fader2_seq_delay", 99, none, m(&mixer_state::fader2_seq_delay), 99},
      {"midi_mixer_fader3_fmap", 0, [&] { s.fader3_map = 5; }, m(&mixer_state::fader3_map), 0},
      {"midi_mixer_fader3_key_level", 17, none, m(&mixer_state::fader3_key_level), 17},
      {"midi_mixer_fader3_outline", 0, none, m(&mixer_state::fader3_outline), 1},
      {"midi_mixer_fader3_outline_r", 5, none, m(&mixer_state::fader3_outline_r), 10},
      {"midi_mixer_fader3_outline_g", 127, none, m(&mixer_state::fader3_outline_g), 255},
      {"midi_mixer_fader3_outline_b", 100, none, m(&mixer_state::fader3_outline_b), 200},
      {"midi_mixer_fader3_rotate", 0, none, m(&mixer_state::fader3_rotate), 1},
      {"midi_mixer_fader3_rotate_add", 127, none, m(&mixer_state::fader3_rotate_add), 127},
      {"midi_mixer_fader3_rotate_dir", 0, [&] { s.fader3_rotate_dir = -1; }, m(&mixer_state::fader3_rotate_dir), 1},
      {"midi_mixer_fader3_seq", 0, none, m(&mixer_state::fader3_seq_play), 1},
      {"midi_mixer_fader3_seq_delay", 1, none, m(&mixer_state::fader3_seq_delay), 1},
      {"midi_mixer_fader_gen_rnd", 11, none, [&] { return s.cross_fade_gen.rand; }, 11},
      {"midi_mixer_fader_gen_sin", 12, none, [&] { return s.cross_fade_gen.sin; }, 12},
      {"midi_mixer_fader_gen_frq", 13, none, [&] { return s.cross_fade_gen.freq; }, 13},
      {"midi_mixer_fader_gen_dly", 14, none, [&] { return s.cross_fade_gen.hold; }, 14},
      {"midi_mixer_fader2_gen_rnd", 21, none, [&] { return s.cross_fade2_gen.rand; }, 21},
      {"midi_mixer_fader2_gen_sin", 22, none, [&] { return s.cross_fade2_gen.sin; }, 22},
      {"midi_mixer_fader2_gen_frq", 23, none, [&] { return s.cross_fade2_gen.freq; }, 23},
      {"midi_mixer_fader2_gen_dly", 24, none, [&] { return s.cross_fade2_gen.hold; }, 24},
      {"midi_mixer_fader3_gen_rnd", 31, none, [&] { return s.cross_fade3_gen.rand; }, 31},
      {"midi_mixer_fader3_gen_sin", 32, none, [&] { return s.cross_fade3_gen.sin; }, 32},
      {"midi_mixer_fader3_gen_frq", 33, none, [&] { return s.cross_fade3_gen.freq; }, 33},
      {"midi_mixer_fader3_gen_dly", 34, none, [&] { return s.cross_fade3_gen.hold; }, 34},
      {"midi_mixer_mouse_gen_rnd", 41, none, [&] { return s.mouse_gen.rand; }, 41},
      {"midi_mixer_mouse_gen_sin", 42, none, [&] { return s.mouse_gen.sin; }, 42},
      {"midi_mixer_mouse_gen_frq", 43, none, [&] { return s.mouse_gen.freq; }, 43},
      {"midi_mixer_mouse_gen_dly", 44, none, [&] { return s.mouse_gen.hold; }, 44},
      {"midi_mixer_key_down", 127, none, m(&mixer_state::key_down), 255},
      {"midi_mixer_key_up", 50, none, m(&mixer_state::key_up), 100},
      {"midi_mixer_key_color", 0, [&] { s.key_color = 9; }, m(&mixer_state::key_color), 0},
      {"midi_mixer_row_start", 60, none, m(&mixer_state::effect_row_start_add), 60},
      {"midi_mixer_row_start", 61, [] { app_input.ctrl = 1; }, m(&mixer_state::effect_row_start_add_rand), 61},
      {"midi_mixer_row_pos", 62, none, m(&mixer_state::effect_row_pos_add), 62},
      {"midi_mixer_row_pos", 63, [] { app_input.ctrl = 1; }, m(&mixer_state::effect_row_pos_add_rand), 63},
      {"midi_mixer_row_size", 64, none, m(&mixer_state::effect_row_size), 64},
      {"midi_mixer_row_size", 65, [] { app_input.ctrl = 1; }, m(&mixer_state::effect_row_size_rand), 65},
      {"midi_mixer_row_size", 65, [&] { app_input.ctrl = 1; s.effect_row_size = 7; }, m(&mixer_state::effect_row_size), 7},
      {"midi_mixer_master_level", 127, none, m(&mixer_state::mix_master_level), 255},
      {"midi_generators_master_level", 70, none, m(&mixer_state::mix_gen_master_level), 70},
      {"midi_mixer_master_volume", 127, none, [] { return mix_master_volume; }, 100},
      {"midi_mixer_master_volume", 64, none, [] { return mix_master_volume; }, 50},
      {"midi_mixer_master_volume", 1, none, [] { return mix_master_volume; }, 0},
      {"midi_presets_autochange", 0, none, [] { return int32_t{presets_state.autochange}; }, 1},
      {"midi_presets_autochange", 0, [] { presets_state.autochange = 1; }, [] { return int32_t{presets_state.autochange}; }, 0},
      {"midi_presets_autochange_time", 127, none, [] { return presets_state.autochange_time; }, 31750},
      {"midi_presets_autochange_time", 0, [] { presets_state.autochange_time = 500; }, [] { return presets_state.autochange_time; }, 1},
      {"midi_presets_autochange_xfade", 3, none, [] { return int32_t{presets_state.xfade}; }, 1},
      {"midi_presets_autochange_xfade_time", 8, none, [] { return presets_state.xfade_time; }, 2000},
  };
  int cc = 0;
  for (const midi_case& c : cases) {
    // Many controls appear in several rows, so the value is part of the trace; the name alone
    // would not tell which row failed.
    SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.value));
    // A new world for each row: the previous assignment is gone and the mixer is reset, so rows do
    // not depend on their order.
    midi_world w;
    // 37 and 128 have no common factor, so the numbers run 37, 74, 111, 20 and so on, and do not
    // repeat within 128 rows.
    cc = (cc + 37) % 128;  // a different controller each time
    w.assign(c.control, cc);
    // Has to come after the world is made, since its reset would wipe the values set here.
    c.setup();
    // Sent first on the neighbouring number, with 127 wrapping to 0. If it acted as well, a switch
    // would flip twice and end where it began, and the check below would fail.
    mix_midi_cc((cc + 1) % 128, c.value);  // another controller: nothing moves
    mix_midi_cc(cc, c.value);
    EXPECT_EQ(c.read(), c.expect);
  }
}

TEST(MixMidi, EveryNamedControlIsInTheTableOnce) {
  // Both routes, by controller and by name, reach the same control.
  int seen = 0;
  // The table ends at an entry whose name is null. Each name is compared with the ones behind it,
  // so every pair is looked at once.
  for (const mix_midi_control* c = mix_midi_controls; c->name; ++c) {
    for (const mix_midi_control* d = c + 1; d->name; ++d) EXPECT_STRNE(c->name, d->name);
    ++seen;
  }
  // The published count leaves out the closing entry, just as the loop does.
  EXPECT_EQ(seen, mix_midi_control_count);
  midi_world w;
  // The route by name needs no assignment and gives the same reading, 127 to 255. It returns 1
  // when the control exists and 0 for an unknown or null name.
  EXPECT_EQ(mix_midi_control_apply("midi_mixer_xfade2", 127), 1);
  EXPECT_EQ(mix_state.cross_fade2, 255);
  EXPECT_EQ(mix_midi_control_apply("midi_nothing", 127), 0);
  EXPECT_EQ(mix_midi_control_apply(nullptr, 127), 0);
}

TEST(MixMidi, AssignmentsFromTheConfiguration) {
  midi_world w;
  // Only the low eight bits of the number count, and what is then above 127 means unassigned: 300
  // - 256 = 44 is a valid controller, while 128 and -1, which becomes 255, both give -1. Text that
  // is no number, such as "x", reads as 0 and so binds controller 0.
  const struct {
    const char* value;
    int32_t cc;
  } rows[] = {{"0", 0}, {"127", 127}, {"128", -1}, {"-1", -1}, {"", 0}, {"300", 44}, {"x", 0}};
  for (const auto& r : rows) {
    char line[64];
    std::snprintf(line, sizeof line, "midi_mixer_blur=%s", r.value);
    cfg_add_line(line);
    midi_mapper_init();
    EXPECT_EQ(mix_midi_control_cc("midi_mixer_blur"), r.cc) << r.value;
    // Removed in every round so that the next row's line is the only one with this name. The
    // mapper runs again at the top of the next round, and once more after the loop.
    cfg_remove("midi_mixer_blur");
  }
  midi_mapper_init();
  // With the line gone the control reads as unassigned, so -1 is not left over from an earlier
  // row: the last row had given 0.
  EXPECT_EQ(mix_midi_control_cc("midi_mixer_blur"), -1);
  // Unassigned controls never act; values outside 0..127 are held to it.
  mix_midi_cc(0, 100);
  EXPECT_EQ(mix_state.blur, 0);
  w.assign("midi_mixer_blur", 20);
  // Above the range the value is held at 127 and not wrapped, which would have given 300 - 256 =
  // 44.
  mix_midi_cc(20, 300);
  EXPECT_EQ(mix_state.blur, 127);
  mix_midi_cc(20, -5);
  EXPECT_EQ(mix_state.blur, 0);
  // 148 is 128 + 20. If the number were cut to seven bits it would hit controller 20 and set blur
  // to 50.
  mix_midi_cc(148, 50);  // not a controller number
  EXPECT_EQ(mix_state.blur, 0);
}

TEST(MixMidi, OneControllerMovesEveryControlAssignedToIt) {
  midi_world w;
  w.assign("midi_mixer_xfade", 9);
  w.assign("midi_mixer_fader_rotate", 9);
  w.assign("midi_mixer_contrast", 9);
  // One message reaches all three controls, each with its own reading: the cross-fade doubles 100
  // to 200, the rotation flips on, and contrast takes 100 unchanged.
  mix_midi_cc(9, 100);
  EXPECT_EQ(mix_state.cross_fade, 200);
  EXPECT_EQ(mix_state.fader_rotate, 1);
  EXPECT_EQ(mix_state.contrast, 100);
  // Value 0 is no release that gets ignored: the switch acts on every message, so the second one
  // turns the rotation off again.
  mix_midi_cc(9, 0);
  EXPECT_EQ(mix_state.fader_rotate, 0);
}

TEST(MixMidi, SaveAviThreeTimesFromZero) {
  midi_world w;
  w.assign("midi_save_avi", 4);
  // Each message moves the export one state further, from 0 to 1 to 2. There it stays, so a third
  // press does not start over.
  const uint8_t want[] = {1, 2, 2};
  for (uint8_t v : want) {
    mix_midi_cc(4, 127);
    EXPECT_EQ(eng_video_export, v);
  }
  eng_video_export = 0;
}

TEST(MixMidi, TimelineBpmControls) {
  midi_world w;
  w.assign("midi_timeline_play", 50);
  // midi_world does not reset this flag, so the test takes it as found and compares against it.
  // Two messages flip it there and back, which also leaves it unchanged for later tests.
  const uint8_t before = timeline_playing.load();
  mix_midi_cc(50, 0);
  EXPECT_NE(timeline_playing.load(), before);
  mix_midi_cc(50, 0);
  EXPECT_EQ(timeline_playing.load(), before);
}

// A used launcher slot of bank 0 with its own texts (released by lp_free_banks).
void put_slot(int32_t slot, uint8_t note, const char* name, const char* script) {
  lp_slot& p = lp_banks[0].slots[slot];
  p.used = 1;
  p.midi_note = note;
  // The texts are copied to the heap because the slot owns them and lp_free_banks releases them; a
  // string literal could not be freed.
  p.name = strdup(name);
  p.script = strdup(script);
}

TEST(MixMidi, PadsLaunchPresets) {
  midi_world w;
  // Gives every slot of bank 0 the no-note mark first, so that only the two slots filled below can
  // answer to a note.
  for (int32_t s = 0; s < lp_slots_per_bank; ++s) lp_banks[0].slots[s].midi_note = lp_no_note;
  put_slot(3, 36, "intro", "fader,cross");
  put_slot(7, 40, "drop", "fader,adds");
  // The page differs from the bank that holds the slots, so last_bank being 0 below shows that it
  // comes from the slot found and not from the page.
  presets_state.page = 2;
  presets_state.xfade_time = 2000;
  presets_state.param = 3;
  // The engine clock does not move during this test, so the pending times can be compared exactly.
  const int32_t now = eng_time_ms;

  // An unknown note must change nothing: no script is pending and the last preset name stays
  // empty.
  mix_launch_preset(99);  // no slot has it
  EXPECT_EQ(lp_pending_script, nullptr);
  EXPECT_STREQ(presets_state.last_name, "");

  // Cross-fades off: selected and scheduled at once, nothing recorded.
  mix_launch_preset(36);
  // Compares the text and not the pointer, since a pending launch keeps its own text even when the
  // slot's is replaced.
  EXPECT_STREQ(lp_pending_script, lp_banks[0].slots[3].script);
  EXPECT_EQ(lp_pending_time, now);
  EXPECT_STREQ(presets_state.last_name, "intro");
  EXPECT_EQ(presets_state.last_bank, 0);
  EXPECT_EQ(presets_state.last_slot, 3);
  // With cross-fades off the launch is only pending; no fade event goes into the recording.
  EXPECT_TRUE(events().empty());

  // The expected value is fade time, transition name and parameter, here 2000, the name and 3.
  // Transition 5 is the only one that holds the script back, by 1000 ms with the fade time used
  // here. Number 7 has no name, so its middle field stays empty.
  const struct {
    int32_t transition;
    int32_t delay;
    const char* value;
  } rows[] = {{0, 0, "2000,cross,3"},        {1, 0, "2000,adds,3"},
              {2, 0, "2000,blow,3"},         {3, 0, "2000,stripe_shift,3"},
              {4, 0, "2000,block_move,3"},   {5, 1000, "2000,motion,3"},
              {6, 0, "2000,adds_blur,3"},    {7, 0, "2000,,3"}};
  presets_state.xfade = 1;
  for (const auto& r : rows) {
    // Empties the recording before each launch, so the size check below means that this launch
    // added exactly one event.
    rec_clear();
    presets_state.xfade_type = r.transition;
    mix_launch_preset(40);
    EXPECT_STREQ(lp_pending_script, lp_banks[0].slots[7].script);
    // The fade is recorded at once, while the script itself waits for now + delay: 1000 ms later
    // for transition 5 and immediately for the others.
    EXPECT_EQ(lp_pending_time, now + r.delay) << r.transition;
    EXPECT_STREQ(presets_state.last_name, "drop");
    const auto ev = events();
    // Stops here if the event is missing, because the next two lines read the first element.
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].first, "fx_scene_fade");
    EXPECT_EQ(ev[0].second, r.value);
  }
}

}  // namespace
