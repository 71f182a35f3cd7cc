// The mixer keyboard: a table of keys with modifiers and the variable each one changes, the
// mode, map and blur keys through their tables, arrows and row operations, F-key sources,
// the typed event line and the state browser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/disp.h"
#include "app/engine.h"
#include "app/input.h"
#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/rec_line.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "gui/gui_text.h"
#include "mixer/master/master.h"
#include "control/mix_control.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/xfade.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {

// A copy of one list event, with its strings owned here, so the results stay readable after
// rec_clear() has emptied the list.
struct recorded {
  std::string name, value;
  int32_t time;
  uint8_t played;
};
// Walks from the head up to the tail without including it, so a list whose tail is the head gives
// an empty vector. A missing value becomes "", so callers cannot tell "no value" from an empty
// one.
std::vector<recorded> record_list() {
  std::vector<recorded> out;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    out.push_back({e->name ? e->name : "", e->value ? e->value : "", e->time, rec_is_played(e)});
  return out;
}

// Modifier letters: s Shift, l left Ctrl, r right Ctrl, a Alt, g right Alt (with a), w left
// Windows key, e Enter pressed.
void press(uint8_t key, const char* mods = "") {
  // Overwrites the shared input record in place. Each modifier flag below is assigned from the
  // letters, set or cleared, so a modifier held in one press() cannot leak into the next.
  input_record& in = app_input;
  in.kind = 2;
  in.key = key;
  const std::string m = mods;
  in.shift = m.find('s') != std::string::npos;
  in.left_ctrl = m.find('l') != std::string::npos;
  in.right_ctrl = m.find('r') != std::string::npos;
  // The combined flag follows the two sides: "l" and "r" both set it, as a handler testing ctrl
  // alone would need.
  in.ctrl = in.left_ctrl || in.right_ctrl;
  in.right_alt = m.find('g') != std::string::npos;
  // Right Alt implies Alt, so "rg" alone means right Ctrl + right Alt and needs no "a".
  in.alt = in.right_alt || m.find('a') != std::string::npos;
  in.win = m.find('w') != std::string::npos;
  in.enter = m.find('e') != std::string::npos;
  // The handler runs synchronously on the caller's thread, so a test may read the changed
  // variables directly after press() returns.
  mix_key_input();
}

// The keys act on process-wide globals, so the fixture saves the ones it replaces, puts them in a
// known state through fresh() and restores them afterwards. Tests that replace more, such as
// registry entries or F-key names, must save and restore those themselves.
class MixKeys : public ::testing::Test {
 protected:
  // Saving comes before fresh(), which overwrites the focus, the map keys and the map count.
  // Called the other way round, TearDown would restore the test values.
  void SetUp() override {
    saved_w_ = screen_width;
    saved_h_ = screen_height;
    screen_width = 128;
    screen_height = 64;
    keep_focus_ = input_focus;
    keep_maps_ = fader_map_count;
    for (int i = 0; i < 3; ++i) keep_keys_[i] = fader_maps[i].key;
    for (int r = 0; r < 4; ++r) keep_source_[r] = source_rows[r].source;
    fresh();
  }
  // The start state of every case (without saving what the fixture restores).
  void fresh() {
    // Three maps keyed 'D', '3', 'Z' (indices 0, 1, 2).
    fader_maps[0].key = 'D';
    fader_maps[1].key = '3';
    fader_maps[2].key = 'Z';
    fader_map_count = 3;
    // Emptying the first byte makes the pending source name an empty string, so the F-key test can
    // tell a name left over by a key from an old one.
    for (int r = 0; r < 4; ++r) source_rows[r].pending[0] = 0;
    // Puts the mixer variables back to their defaults: the tests below rely on it for cleared
    // switches and for the faders' "cross" mode.
    mix_reset();
    rec_clear();
    app_input = {};
    // Focus 5, 6 and 7 are the mix views of faders 1, 2 and 3; 0 to 3 are the source rows. Cases
    // that do not set a focus therefore act on fader 1.
    input_focus = 5;
    // Far from the focus_press_time of 0 set below, so a first right Ctrl + Right is not taken for
    // a double press. It is also the time the mode key test expects on its events.
    eng_time_ms = 10000;
    overlay_info_on = 0;
    osd_mouse_cursor = 0;
    overlay_on = 0;
    mix_monoscope = 0;
    snap_state_request = snap_extra_request = snap_screen_request = 0;
    line_entry_on = 0;
    line_entry_text[0] = 0;
    // With no receiver and line entry off, keys reach the mixer commands instead of the typed
    // line.
    key_char_receiver = nullptr;
    state_browser_index = 0;
    focus_press_time = 0;
    gui_f12_flag = 0;
    gui_full_redraw = 0;
    eng_video_export = 0;
    eng_row_ops[0] = {};
    eng_row_ops[1] = {};
    // Starts at 1 so that the 0 expected after a row copy must have been written by the key.
    eng_row_op_slot = 1;
  }
  // Clears what the keys may have left behind as well as restoring the saved values. The mixer is
  // reset once more so that no switch or mode carries over into a later test.
  void TearDown() override {
    for (int i = 0; i < 3; ++i) fader_maps[i].key = keep_keys_[i];
    fader_map_count = keep_maps_;
    for (int r = 0; r < 4; ++r) {
      source_rows[r].source = keep_source_[r];
      source_rows[r].pending[0] = 0;
    }
    input_focus = keep_focus_;
    line_entry_on = 0;
    key_char_receiver = nullptr;
    eng_video_export = 0;
    eng_row_ops[0] = {};
    eng_row_op_slot = 0;
    overlay_on = 0;
    mix_monoscope = 0;
    app_input = {};
    rec_clear();
    mix_reset();
    screen_width = saved_w_;
    screen_height = saved_h_;
  }
  int32_t saved_w_ = 0, saved_h_ = 0, keep_focus_ = 0, keep_maps_ = 0;
  int32_t keep_source_[4] = {};
  uint8_t keep_keys_[3] = {};
};

// Each row: focus, key, modifiers, a setup, the variable read back and the value expected.
struct key_case {
  // Shown by SCOPED_TRACE when the row fails, since the line number of the check is the same for
  // the whole table.
  const char* what;
  int32_t focus;
  uint8_t key;
  const char* mods;
  // Runs after fresh() and after the focus is set, so it can place a start value that the reset
  // would otherwise wipe out.
  std::function<void()> setup;
  // Called after the press. It returns int32_t so that byte flags, atomics and a scaled float can
  // share one comparison.
  std::function<int32_t()> read;
  int32_t expect;
};

// Rows come in groups: one shows what a key changes, its neighbours show the focus, modifier or
// start value for which it does something else or nothing.
TEST_F(MixKeys, KeyTable) {
  // The lambdas capture this reference, so they read the live mixer state when they run, not the
  // values from when the table was built.
  mixer_state& s = mix_state;
  auto none = [] {};
  // Some rows fix a rule by its edges. Right Ctrl + T toggles type 1 against 0: from 0 it gives 1,
  // from 1 it gives 0, and from 2 it gives 1 because another type was active. The rotate step
  // saturates: Shift + Delete takes 127 to 128 but leaves 255, Shift + Insert takes 5 to 4 but
  // leaves 0. The accumulator is read times ten, so an untouched 3.5 would show as 35 instead of
  // 0.
  const key_case cases[] = {
      // Right Ctrl switches (mix focus only).
      {"rctrl B monoscope", 5, 'B', "r", none, [] { return int32_t{mix_monoscope}; }, 1},
      {"rctrl B monoscope off", 6, 'B', "r", [] { mix_monoscope = 1; }, [] { return int32_t{mix_monoscope}; }, 0},
      {"rctrl C key_level_clear", 7, 'C', "r", none, [&] { return s.key_level_clear; }, 1},
      {"rctrl G gray", 5, 'G', "r", none, [&] { return s.gray; }, 1},
      {"rctrl G outside mix focus", 0, 'G', "r", none, [&] { return s.gray; }, 0},
      {"rctrl I info overlay", 5, 'I', "r", none, [] { return int32_t{overlay_info_on}; }, 1},
      {"rctrl L overlay picture", 5, 'L', "r", none, [] { return int32_t{overlay_on}; }, 1},
      {"rctrl P pointer", 5, 'P', "r", none, [] { return int32_t{osd_mouse_cursor}; }, 1},
      {"rctrl T from 0", 5, 'T', "r", none, [&] { return s.time_distort_type; }, 1},
      {"rctrl T from 1", 5, 'T', "r", [&] { s.time_distort_type = 1; }, [&] { return s.time_distort_type; }, 0},
      {"rctrl T from 2", 5, 'T', "r", [&] { s.time_distort_type = 2; }, [&] { return s.time_distort_type; }, 1},
      {"rctrl U", 5, 'U', "r", none, [&] { return s.time_distort_type; }, 3},
      {"rctrl U from 3", 5, 'U', "r", [&] { s.time_distort_type = 3; }, [&] { return s.time_distort_type; }, 0},
      {"rctrl Y", 5, 'Y', "r", none, [&] { return s.time_distort_type; }, 2},
      {"rctrl Z scanline blank", 5, 'Z', "r", none, [&] { return int32_t{s.mix_scanline_blank}; }, 1},
      {"rctrl Z leaves blur", 5, 'Z', "r", none, [&] { return s.blur_method_history_pos; }, 0},
      {"rctrl S state snap", 5, 'S', "r", none, [] { return int32_t{snap_state_request}; }, 1},
      {"rctrl ralt S extra snap", 5, 'S', "rg", none, [] { return int32_t{snap_extra_request}; }, 1},
      {"rctrl ralt S no state snap", 5, 'S', "rg", none, [] { return int32_t{snap_state_request}; }, 0},
      {"rctrl ralt G does nothing", 5, 'G', "rg", none, [&] { return s.gray; }, 0},
      {"rctrl F full redraw", 5, 'F', "r", none, [] { return int32_t{gui_full_redraw.load()}; }, redraw_count},
      {"rctrl 4 flag on", 5, '4', "r", none, [] { return int32_t{gui_f12_flag}; }, 1},
      {"rctrl 4 flag off redraws", 5, '4', "r", [] { gui_f12_flag = 1; }, [] { return int32_t{gui_full_redraw.load()}; }, 1},
      {"rctrl R resets gray", 5, 'R', "r", [&] { s.gray = 1; }, [&] { return s.gray; }, 0},
      {"rctrl R info off", 5, 'R', "r", [] { overlay_info_on = 1; }, [] { return int32_t{overlay_info_on}; }, 0},
      {"rctrl R browser index", 5, 'R', "r", [] { state_browser_index = 4; }, [] { return state_browser_index; }, 0},
      {"rctrl R test card off", 5, 'R', "r", [] { mix_monoscope = 1; }, [] { return int32_t{mix_monoscope}; }, 0},
      {"rctrl R cross fade", 5, 'R', "r", [&] { s.cross_fade = 77; }, [&] { return s.cross_fade; }, 0},
      // Left Ctrl + 3 at focus 5 switches the third input.
      {"lctrl 3 map 3rd", 5, '3', "l", none, [&] { return s.fader_map_3rd; }, 1},
      {"lctrl 3 at focus 6", 6, '3', "l", none, [&] { return s.fader_map_3rd; }, 0},
      // Shift: fader maps by key; Alt: the time-distortion map.
      {"shift 3 fader map", 5, '3', "s", none, [&] { return s.fader_map; }, 1},
      {"shift 3 keeps mode", 5, '3', "s", none, [&] { return int32_t{std::strcmp(s.fader_state[0].name, "cross") == 0}; }, 1},
      {"shift Z fader2 map", 6, 'Z', "s", none, [&] { return s.fader2_map; }, 2},
      {"shift D fader3 map", 7, 'D', "s", [&] { s.fader3_map = 2; }, [&] { return s.fader3_map; }, 0},
      {"shift unknown map key", 5, 'X', "s", [&] { s.fader_map = 2; }, [&] { return s.fader_map; }, 2},
      {"alt Z distort map", 5, 'Z', "a", none, [&] { return s.time_distort_map; }, 2},
      {"alt 3 at focus 2", 2, '3', "a", none, [&] { return s.time_distort_map; }, 0},
      // Arrows.
      {"down", 5, 40, "", none, [] { return input_focus; }, 0},
      {"up", 5, 38, "", none, [] { return input_focus; }, 1},
      {"right", 5, 39, "", none, [] { return input_focus; }, 2},
      {"left", 0, 37, "", none, [] { return input_focus; }, 5},
      {"rctrl left", 0, 37, "r", none, [] { return input_focus; }, 6},
      {"lctrl left", 1, 37, "l", none, [] { return input_focus; }, 1},
      {"shift down", 5, 40, "s", none, [] { return input_focus; }, 0},
      // The sequencer key, Ctrl allowed.
      {"0 fader seq", 5, '0', "", none, [&] { return s.fader_seq_play; }, 1},
      {"0 fader2 seq", 6, '0', "", none, [&] { return s.fader2_seq_play; }, 1},
      {"lctrl 0 fader3 seq", 7, '0', "l", none, [&] { return s.fader3_seq_play; }, 1},
      {"shift 0 no seq", 5, '0', "s", none, [&] { return s.fader_seq_play; }, 0},
      {"alt 0 no seq", 5, '0', "a", none, [&] { return s.fader_seq_play; }, 0},
      {"0 outside mix focus", 2, '0', "", none, [&] { return s.fader_seq_play; }, 0},
      // End stops a running export.
      {"end while exporting", 2, 35, "", [] { eng_video_export = 1; }, [] { return int32_t{eng_video_export}; }, 2},
      {"end idle", 2, 35, "", none, [] { return int32_t{eng_video_export}; }, 0},
      // Home, Insert, Delete, Pause: fader 2 at focus 6, fader 1 otherwise.
      {"home invert", 5, 36, "", none, [&] { return s.fader_invert; }, 1},
      {"home dir from 1", 5, 36, "", [&] { s.fader_rotate_dir = 1; }, [&] { return s.fader_rotate_dir; }, -1},
      {"home dir from -1", 5, 36, "", [&] { s.fader_rotate_dir = -1; }, [&] { return s.fader_rotate_dir; }, 1},
      {"shift home keeps dir", 5, 36, "s", [&] { s.fader_rotate_dir = 1; }, [&] { return s.fader_rotate_dir; }, 1},
      {"shift home invert", 5, 36, "s", none, [&] { return s.fader_invert; }, 1},
      {"home focus 6", 6, 36, "", none, [&] { return s.fader2_invert; }, 1},
      {"insert focus 6", 6, 45, "", none, [&] { return s.fader2_rotate; }, 1},
      {"insert focus 6 leaves fader 1", 6, 45, "", none, [&] { return s.fader_rotate; }, 0},
      {"insert focus 7 is fader 1", 7, 45, "", none, [&] { return s.fader_rotate; }, 1},
      {"insert any focus", 0, 45, "", [&] { s.fader_rotate = 1; }, [&] { return s.fader_rotate; }, 0},
      {"shift insert at 0", 5, 45, "s", [&] { s.fader_rotate_add = 0; }, [&] { return s.fader_rotate_add; }, 0},
      {"shift insert at 5", 5, 45, "s", [&] { s.fader_rotate_add = 5; }, [&] { return s.fader_rotate_add; }, 4},
      {"shift delete at 255", 5, 46, "s", [&] { s.fader_rotate_add = 255; }, [&] { return s.fader_rotate_add; }, 255},
      {"shift delete at 127", 5, 46, "s", [&] { s.fader_rotate_add = 127; }, [&] { return s.fader_rotate_add; }, 128},
      {"delete rotate off", 5, 46, "", [&] { s.fader_rotate = 1; }, [&] { return s.fader_rotate; }, 0},
      {"delete add 1", 5, 46, "", [&] { s.fader_rotate_add = 9; }, [&] { return s.fader_rotate_add; }, 1},
      {"delete dir 1", 5, 46, "", [&] { s.fader_rotate_dir = -1; }, [&] { return s.fader_rotate_dir; }, 1},
      {"delete pos 0", 5, 46, "", [&] { s.fader_rotate_pos = 40; }, [&] { return s.fader_rotate_pos; }, 0},
      {"delete accum 0", 5, 46, "", [&] { s.fader_rotate_accum = 3.5f; }, [&] { return int32_t(s.fader_rotate_accum * 10); }, 0},
      {"delete focus 6", 6, 46, "", [&] { s.fader2_rotate_add = 9; }, [&] { return s.fader2_rotate_add; }, 1},
      {"pause outline", 5, 19, "", none, [&] { return s.fader_outline; }, 1},
      {"shift pause outline fade", 5, 19, "s", none, [&] { return s.fader_outline_fade; }, 1},
      {"shift pause keeps outline", 5, 19, "s", none, [&] { return s.fader_outline; }, 0},
      {"alt pause dir", 5, 19, "a", [&] { s.fader_outline_fade_dir = 1; }, [&] { return s.fader_outline_fade_dir; }, -1},
      {"alt pause keeps fade", 5, 19, "a", none, [&] { return s.fader_outline_fade; }, 0},
      {"alt shift pause fade", 5, 19, "as", none, [&] { return s.fader_outline_fade; }, 1},
      {"alt shift pause dir", 5, 19, "as", [&] { s.fader_outline_fade_dir = -1; }, [&] { return s.fader_outline_fade_dir; }, 1},
      {"pause focus 6", 6, 19, "", none, [&] { return s.fader2_outline; }, 1},
      // Blur sequencer with any modifiers.
      {"M blur seq", 5, 'M', "", none, [&] { return s.blur_seq_play; }, 1},
      {"shift ctrl M blur seq", 6, 'M', "sl", none, [&] { return s.blur_seq_play; }, 1},
      {"M outside mix focus", 1, 'M', "", none, [&] { return s.blur_seq_play; }, 0},
      {"win M reopens midi", 5, 'M', "w", [] { midi_reopen_count = 0; }, [] { return midi_reopen_count; }, 1},
      {"win M outside mix focus", 1, 'M', "w", [] { midi_reopen_count = 0; }, [] { return midi_reopen_count; }, 0},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Many of these keys are toggles, so without a reset for every row the outcome would depend on
    // the rows before it.
    fresh();
    input_focus = c.focus;
    // Must stay between fresh() and press(): earlier it would be overwritten, later the key would
    // not see it.
    c.setup();
    press(c.key, c.mods);
    EXPECT_EQ(c.read(), c.expect);
  }
}

// Runs every entry of the mode table on each of the three faders. The mixer is not reset between
// keys, so each mode is selected on top of the previous one.
TEST_F(MixKeys, ModeKeysSelectThroughTheTableAndRecord) {
  // Indexed by focus - 5, like fader_state below: focus 6 gives "fader2" and fader_state[1].
  const char* events[3] = {"fader", "fader2", "fader3"};
  for (int focus = 5; focus <= 7; ++focus) {
    for (int i = 0; i < xfade_mode_count; ++i) {
      const uint8_t key = static_cast<uint8_t>(xfade_modes[i].key);
      SCOPED_TRACE(std::string(xfade_modes[i].name) + " focus " + std::to_string(focus));
      // Emptied for each key so that the last event in the list can only come from this press.
      rec_clear();
      input_focus = focus;
      press(key);
      const fader_mode_state& st = mix_state.fader_state[focus - 5];
      EXPECT_STREQ(st.name, xfade_modes[i].name);
      const auto ev = record_list();
      // Stops the test here, because back() on an empty vector is undefined.
      ASSERT_FALSE(ev.empty());
      EXPECT_EQ(ev.back().name, events[focus - 5]);
      // A mode with parameters is recorded as "name,parameters", one without as the bare name with
      // no trailing comma.
      const std::string want =
          st.param[0] ? std::string(st.name) + "," + st.param : std::string(st.name);
      EXPECT_EQ(ev.back().value, want);
      EXPECT_EQ(ev.back().time, 10000);
      // The press has already switched the mode, as checked above, so its event enters the list
      // marked as played. Compare the typed event line, whose event goes in unplayed.
      EXPECT_EQ(ev.back().played, 1);
    }
  }
  // The 3 key alone: stripe on fader 1, recorded as "fader" with "stripe"; the other faders stay.
  fresh();
  // The map keyed '3' in fresh() must not matter here: plain 3 selects a mode, and Shift is what
  // turns the same key into a map choice.
  press('3');
  EXPECT_STREQ(mix_state.fader_state[0].name, "stripe");
  EXPECT_STREQ(mix_state.fader_state[1].name, "cross");
  // With a modifier, or outside the mix views, no mode changes.
  const struct {
    int32_t focus;
    const char* mods;
  } quiet[] = {{5, "s"}, {5, "a"}, {5, "r"}, {2, ""}, {8, ""}};
  for (const auto& q : quiet) {
    fresh();
    input_focus = q.focus;
    press('2', q.mods);
    EXPECT_STREQ(mix_state.fader_state[0].name, "cross") << q.focus << q.mods;
    // Other events are allowed, since a modified key may be a different command; what must be
    // absent is a mode change of fader 1.
    for (const recorded& r : record_list()) EXPECT_NE(r.name, "fader");
  }
}

// Checks the current method, the ring of eight recent names and the recorded event together,
// because one key press updates all three.
TEST_F(MixKeys, BlurKeysSetMethodHistoryAndRecord) {
  const struct {
    uint8_t key;
    const char* name;
  } rows[] = {{'Z', "motion"}, {'X', "lumasatur"}, {'C', "luma"},
              {'V', "horizontal"}, {'B', "vertical"}, {'N', "gausian"}};
  int pos = 0;
  // Two rounds of six keys make 12 presses, more than the eight places of the history. The ninth
  // press writes place 0 again and the twelfth writes place 3, leaving the position at 4.
  for (int round = 0; round < 2; ++round) {
    for (const auto& r : rows) {
      rec_clear();
      press(r.key);
      EXPECT_STREQ(mix_state.blur_method, r.name);
      // The name goes into the place the position had before the press; the position moves on
      // afterwards.
      EXPECT_STREQ(mix_state.blur_method_history[pos], r.name);
      pos = (pos + 1) % 8;
      EXPECT_EQ(mix_state.blur_method_history_pos, pos);
      const auto ev = record_list();
      ASSERT_EQ(ev.size(), 1u);
      EXPECT_EQ(ev[0].name, "blur");
      EXPECT_EQ(ev[0].value, r.name);
    }
  }
  // A modifier or a key without a method leaves the method alone.
  const char* before = "gausian";
  press('Z', "s");
  press('Z', "l");
  press('Z', "a");
  press('J');
  EXPECT_STREQ(mix_state.blur_method, before);
  // An out-of-range history position from a state line wraps instead of writing outside.
  mix_state.blur_method_history_pos = 13;
  press('C');
  // 13 modulo 8 is 5, so the name lands in place 5 and the position moves on to 6.
  EXPECT_STREQ(mix_state.blur_method_history[5], "luma");
  EXPECT_EQ(mix_state.blur_method_history_pos, 6);
}

// Right Ctrl + Right goes to focus 3, and a second press less than 200 ms later goes to focus 7.
// With right Alt added it goes to focus 8.
TEST_F(MixKeys, RightCtrlRightDoublePress) {
  // Starts at engine time 0: the first press is already a double press.
  eng_time_ms = 100;
  input_focus = 0;
  press(39, "r");
  EXPECT_EQ(input_focus, 7);
  // A completed double press clears the stored time, so a quick third press counts as a first one
  // again.
  EXPECT_EQ(focus_press_time, 0);
  // 5199 is 199 ms after 5000 and counts as double. 5300 follows a cleared time, so it is single.
  // The right Alt press at 5350 disarms the one at 5300, or 5400 would be double. 5600 is exactly
  // 200 ms after 5400 and so single, and 5799 is 199 ms after that and double.
  const struct {
    int32_t time;
    const char* mods;
    int32_t focus;
  } seq[] = {{5000, "r", 3}, {5199, "r", 7}, {5300, "r", 3}, {5350, "rg", 8},
             {5400, "r", 3}, {5600, "r", 3}, {5799, "r", 7}};
  for (const auto& p : seq) {
    eng_time_ms = p.time;
    press(39, p.mods);
    EXPECT_EQ(input_focus, p.focus) << p.time;
  }
}

// Up copies row 0 into row 1, Down copies row 1 into row 0 and Tab swaps them. The keys leave a
// request in eng_row_ops, which is what gets checked; op 1 is a copy and op 2 a swap.
TEST_F(MixKeys, RowOperations) {
  source_rows[0].source = 0;
  // A source index of -1 marks an empty row; 0 is a valid source.
  source_rows[1].source = -1;
  // Set beforehand so that the check after the copy shows the request still carries the flag.
  eng_row_ops[0].with_post_effects = 1;
  press(40, "r");  // row 1 empty: no copy into row 0
  EXPECT_EQ(eng_row_ops[0].op, 0);
  press(38, "r");  // copy row 0 into row 1
  EXPECT_EQ(eng_row_ops[0].op, 1);
  EXPECT_EQ(eng_row_ops[0].from_row, 0);
  EXPECT_EQ(eng_row_ops[0].to_row, 1);
  EXPECT_EQ(eng_row_ops[0].with_post_effects, 1);
  EXPECT_EQ(eng_row_op_slot, 0);
  EXPECT_EQ(input_focus, 5);  // Ctrl arrows keep the focus
  // Filled by hand because the request above is not carried out here, and an empty row 1 would
  // block the copy back.
  source_rows[1].source = 0;
  press(40, "r");
  EXPECT_EQ(eng_row_ops[0].from_row, 1);
  EXPECT_EQ(eng_row_ops[0].to_row, 0);
  press(9);  // Tab swaps rows 0 and 1
  EXPECT_EQ(eng_row_ops[0].op, 2);
  EXPECT_EQ(eng_row_ops[0].from_row, 0);
  EXPECT_EQ(eng_row_ops[0].to_row, 1);
  // Cleared so that a Tab with Ctrl or Alt, which must request nothing, would show up as a new op.
  eng_row_ops[0].op = 0;
  press(9, "l");
  press(9, "a");
  EXPECT_EQ(eng_row_ops[0].op, 0);
}

// Counters at file scope, because the registry holds a plain function pointer and spy_source has
// no object to keep them in. Tests zero them before use.
int spy_resets = 0, spy_closes = 0;
// A place of the table whose own entry these tests do not need (saved and restored).
constexpr int32_t spy_place = 2;

// Stands in as a source's message handler: it counts resets and closes and answers 0 to any
// message without touching the context.
int spy_source(int32_t msg, source_ctx*) {
  if (msg == SRC_MSG_RESET) ++spy_resets;
  if (msg == SRC_MSG_CLOSE) ++spy_closes;
  return 0;
}

// Points two F keys at names, one of a spy source and one that matches nothing, and checks which
// rows take the source for each focus.
TEST_F(MixKeys, FKeysLoadConfiguredSources) {
  // The whole entry is copied, so the one assignment at the end restores each field changed below.
  const source_entry keep = source_registry[spy_place];
  source_registry[spy_place].proc = spy_source;
  source_registry[spy_place].name = "kbspy";
  // Marks the entry as loaded, which an F key requires; the last part of the test sets 0 and
  // expects a refusal.
  source_registry[spy_place].load_state = 1;
  source_registry[spy_place].live_block = nullptr;
  char keep_f[2][64];
  std::memcpy(keep_f[0], mix_fkey_sources[3], 64);
  std::memcpy(keep_f[1], mix_ctrl_fkey_sources[10], 64);
  // The name tables are indexed by F-key number. F3 has key code 114 and F1 has 112, so the place
  // is 114 - 111 = 3; F10 with code 121 gives place 10 in the Ctrl table.
  std::snprintf(mix_fkey_sources[3], 64, "kbspy");
  std::snprintf(mix_ctrl_fkey_sources[10], 64, "nosuchsource");
  for (int r = 0; r < 4; ++r) source_rows[r].source = -1;
  spy_resets = spy_closes = 0;

  input_focus = 2;
  press(114);  // F3
  EXPECT_EQ(source_rows[2].source, spy_place);
  // The source is in place when the key returns, and no name is left waiting in the row.
  EXPECT_EQ(source_rows[2].pending[0], 0);
  EXPECT_EQ(spy_resets, 1);
  auto ev = record_list();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].name, "source");
  EXPECT_EQ(ev[0].value, "right,kbspy");

  // Focus 4: rows 0 and 1 both; Ctrl + F10 names no loaded source: nothing changes.
  rec_clear();
  input_focus = 4;
  press(121, "l");
  EXPECT_EQ(source_rows[0].source, -1);
  EXPECT_EQ(source_rows[1].source, -1);
  // An unknown name must not stay pending either, or it could still be applied to the row later.
  EXPECT_EQ(source_rows[0].pending[0], 0);
  EXPECT_TRUE(record_list().empty());
  press(114);
  EXPECT_EQ(source_rows[0].source, spy_place);
  EXPECT_EQ(source_rows[1].source, spy_place);
  // Mix focus, Shift, Alt: F keys do nothing.
  rec_clear();
  source_rows[3].source = -1;
  for (const char* mods : {"", "s", "a"}) {
    // The empty modifier string is tried at focus 5 to cover the mix views. Shift and Alt are
    // tried at focus 3, where a plain F3 would load the source, so there the modifier alone is
    // what stops it.
    input_focus = mods[0] ? 3 : 5;
    press(114, mods);
  }
  EXPECT_EQ(source_rows[3].source, -1);
  EXPECT_TRUE(record_list().empty());
  // A source that is not loaded is never taken.
  source_registry[spy_place].load_state = 0;
  input_focus = 3;
  press(114);
  EXPECT_EQ(source_rows[3].source, -1);

  // Rows are emptied before the entry is restored, so none keeps pointing at a place whose handler
  // has been swapped underneath it.
  for (int r = 0; r < 4; ++r) source_rows[r].source = -1;
  source_registry[spy_place] = keep;
  std::memcpy(mix_fkey_sources[3], keep_f[0], 64);
  std::memcpy(mix_ctrl_fkey_sources[10], keep_f[1], 64);
}

int spy_chain_resets = 0;
// Takes the place of src_pfx_proc and counts the resets that reach it.
int spy_chain(int32_t msg, source_ctx*) {
  if (msg == SRC_MSG_RESET) ++spy_chain_resets;
  return 0;
}

// Right Ctrl + A does what right Ctrl + R does to the mixer, overlay and browser index, and closes
// the sources of all four rows as well.
TEST_F(MixKeys, RightCtrlAEmptiesTheRowsAndResets) {
  const source_entry keep = source_registry[spy_place];
  const source_proc keep_pfx = src_pfx_proc;
  source_registry[spy_place].proc = spy_source;
  source_registry[spy_place].live_block = nullptr;
  src_pfx_proc = spy_chain;
  // All four rows share one source, so the counts below show that closing goes by row and not once
  // per source.
  for (int r = 0; r < 4; ++r) source_rows[r].source = spy_place;
  spy_closes = spy_chain_resets = 0;
  mix_state.gray = 1;
  overlay_info_on = 1;
  state_browser_index = 3;
  press('A', "r");
  for (int r = 0; r < 4; ++r) EXPECT_EQ(source_rows[r].source, -1) << r;
  EXPECT_EQ(spy_closes, 4);
  // One reset per emptied row, so no row keeps the effect state of the source it lost.
  EXPECT_EQ(spy_chain_resets, 4);
  EXPECT_EQ(mix_state.gray, 0);
  EXPECT_EQ(overlay_info_on, 0);
  EXPECT_EQ(state_browser_index, 0);
  src_pfx_proc = keep_pfx;
  source_registry[spy_place] = keep;
}

// Follows one line through its life: Enter opens it, characters go through key_char_receiver, and
// a second Enter closes it and inserts the text as an event.
TEST_F(MixKeys, LineEntryTypesAndRunsOneEventLine) {
  overlay_info_on = 1;
  press(13, "e");
  EXPECT_EQ(line_entry_on, 1);
  // While the line is open, typed characters are delivered through this pointer; closing sets it
  // back to null.
  EXPECT_EQ(key_char_receiver, &mix_line_entry_char);
  mix_line_entry_char(8);  // Backspace on an empty line
  EXPECT_STREQ(line_entry_text, "");
  for (const char* p = "mixer,grayX"; *p; ++p) key_char_receiver(*p);
  // Character 8 is Backspace and removes the X, leaving "mixer,gray" for the next loop to extend.
  key_char_receiver(8);
  for (const char* p = ",1"; *p; ++p) key_char_receiver(*p);
  // Enter also arrives as character 13. It must not end up in the text; running the line is the
  // job of the key press below.
  key_char_receiver(13);
  EXPECT_STREQ(line_entry_text, "mixer,gray,1");
  // Keys while typing change nothing.
  press('3');
  press(37);
  press('M');
  // Without line entry, 3 would have chosen "stripe" and M would have started the blur sequencer.
  EXPECT_STREQ(mix_state.fader_state[0].name, "cross");
  EXPECT_EQ(input_focus, 5);
  EXPECT_EQ(mix_state.blur_seq_play, 0);
  EXPECT_TRUE(record_list().empty());
  // Changed after the typing, so the time checked below proves that the event is stamped when the
  // line is run.
  eng_time_ms = 4321;
  press(13, "e");
  EXPECT_EQ(line_entry_on, 0);
  EXPECT_EQ(key_char_receiver, nullptr);
  const auto ev = record_list();
  ASSERT_EQ(ev.size(), 1u);
  // The line is split at its first comma, so the rest, "gray,1", stays together as the value.
  EXPECT_EQ(ev[0].name, "mixer");
  EXPECT_EQ(ev[0].value, "gray,1");
  EXPECT_EQ(ev[0].time, 4321);
  // Unplayed, because the line has only been inserted and its effect is still to come.
  EXPECT_EQ(ev[0].played, 0);
  // Without the information overlay Enter opens nothing.
  overlay_info_on = 0;
  press(13, "e");
  EXPECT_EQ(line_entry_on, 0);
}

// Feeds the receiver directly, without opening the line, since the limit lies in that function.
TEST_F(MixKeys, LineEntryKeepsSixtyFourCharacters) {
  for (int i = 0; i < 70; ++i) mix_line_entry_char('a' + i % 26);
  EXPECT_EQ(std::strlen(line_entry_text), 64u);
  // Characters past the limit are dropped and the first 64 stay. The last one kept is number 63,
  // and 63 modulo 26 is 11, the letter l; of the 70 typed, six are lost.
  EXPECT_EQ(line_entry_text[63], 'a' + 63 % 26);
  mix_line_entry_char(8);
  EXPECT_EQ(std::strlen(line_entry_text), 63u);
  // Character 0 is ignored: it neither lengthens the text nor removes anything.
  mix_line_entry_char(0);
  EXPECT_EQ(std::strlen(line_entry_text), 63u);
  line_entry_text[0] = 0;
}

// A folder under the loose-file folder with three states, made in an unsorted order.
struct states_folder {
  std::string dir;
  // Paths are relative to the working folder. The mkdir results are ignored, so folders that
  // already exist are simply used.
  explicit states_folder(const char* name, std::vector<const char*> files) : dir(name) {
    mkdir("dat", 0755);
    mkdir(("dat/" + dir).c_str(), 0755);
    for (const char* f : files) {
      FILE* fp = std::fopen(("dat/" + dir + "/" + f).c_str(), "w");
      if (fp) std::fclose(fp);
      made.push_back(f);
    }
  }
  // The files go first because rmdir removes only an empty folder. "dat" itself is left in place,
  // as other tests may use it.
  ~states_folder() {
    for (const std::string& f : made) unlink(("dat/" + dir + "/" + f).c_str());
    rmdir(("dat/" + dir).c_str());
  }
  std::vector<std::string> made;
};

// Searches from the newest event back and returns "" if there is no insert. The " played" suffix
// makes an event already marked as played differ from the bare path the callers expect.
std::string last_insert() {
  const auto ev = record_list();
  for (auto it = ev.rbegin(); it != ev.rend(); ++it)
    if (it->name == "insert") return it->value + (it->played ? " played" : "");
  return "";
}

// Q and W step back and forward through the .crs files in name order, wrap at both ends and record
// an insert of the file reached.
TEST_F(MixKeys, StateBrowserWalksFilesSortedByName) {
  states_folder f("kbstates", {"c.crs", "a.crs", "notes.txt", "b.crs"});
  // The trailing backslash is deliberate: the recorded paths must still come out with a single
  // forward slash.
  cfg_add_line("browse_states_dir=kbstates\\");
  const struct {
    const char* mods;
    uint8_t key;
    const char* path;
    int32_t index;
  } steps[] = {{"r", 'W', "kbstates/b.crs", 1}, {"r", 'W', "kbstates/c.crs", 2},
               {"r", 'W', "kbstates/a.crs", 0}, {"r", 'Q', "kbstates/c.crs", 2},
               {"r", 'Q', "kbstates/b.crs", 1}};
  for (const auto& s : steps) {
    press(s.key, s.mods);
    EXPECT_EQ(last_insert(), s.path);
    EXPECT_EQ(state_browser_index, s.index);
  }
  // An index beyond the folder (files removed meanwhile) steps back to the last file.
  state_browser_index = 9;
  press('Q', "r");
  // Three files are left to choose from, so 9 becomes 2 and not 8.
  EXPECT_EQ(state_browser_index, 2);
  // Right Ctrl + R starts the walk again.
  press('R', "r");
  EXPECT_EQ(state_browser_index, 0);
  // The setting is global, and the later test of the unset case depends on it being gone.
  cfg_remove("browse_states_dir");
}

// With a folder that does not exist, both keys record nothing and leave the index at 0, so there
// is no step into an empty list.
TEST_F(MixKeys, StateBrowserEmptyOrUnsetFolder) {
  cfg_add_line("browse_states_dir=kbnosuchfolder");
  press('W', "r");
  press('Q', "r");
  EXPECT_EQ(last_insert(), "");
  EXPECT_EQ(state_browser_index, 0);
  cfg_remove("browse_states_dir");
}

// Unset (the built-in configuration): the browser walks the folder Right Ctrl + S and
// "state_snap" save into ("state_dir", in the working folder), so it finds those states under
// the names they were saved as; states of the loose-file folder are not its business then.
TEST_F(MixKeys, StateBrowserFindsSavedStates) {
  testsup::ScratchDir dir;
  char keep[sizeof rec_state_dir];
  // The whole buffer is saved, as each case writes another folder name into it.
  std::memcpy(keep, rec_state_dir, sizeof keep);
  const struct {
    const char* state_dir;
    const char* first;
    const char* second;
  } cases[] = {{"state", "state/vexa-151226-170001.crs", "state/vexa-151226-170002.crs"},
               {"shows/Night", "shows/Night/vexa-a.crs", "shows/Night/vexa-b.crs"}};
  // A decoy in the loose-file folder: if the browser looked there, its path would turn up in the
  // checks below.
  testsup::write_file("dat/loose.crs", "log,loose\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state_dir);
    std::snprintf(rec_state_dir, sizeof rec_state_dir, "%s", c.state_dir);
    // The second file is written before the first, so the expected order can come from the names
    // and not from the order of creation.
    testsup::write_file(c.second, "log,two\n");
    testsup::write_file(c.first, "log,one\n");
    state_browser_index = 0;
    // From index 0, W goes to the second file and Q then returns to the first, so both files are
    // reached.
    press('W', "r");
    EXPECT_EQ(last_insert(), c.second);
    press('Q', "r");
    EXPECT_EQ(last_insert(), c.first);
  }
  std::memcpy(rec_state_dir, keep, sizeof keep);
}

// Each row feeds one line to rec_parse_line() at time 1000 and checks the result, the time left
// behind and the inserted events.
TEST_F(MixKeys, EventLineForms) {
  const struct {
    const char* line;
    // Nonzero lets one line hold several events separated by semicolons. An empty piece ends it,
    // so "a,1;;b,2" inserts just a.
    int list;
    // A leading "+250" adds to the running time and gives 1250, while "00:01:02.500" replaces it
    // with 62500. Adding 2147483647 to 1000 would overflow, so the time stops at the largest
    // int32_t. A time with no comma after it is an ordinary name.
    int32_t time_after;
    // 0 means that EOF was met and reading should stop; events before it on the line are still
    // inserted. Notes, blank lines and lines without a name return 1.
    int result;
    const char* events;  // "time name=value|..." ("name" alone: no value)
  } rows[] = {
      {"mixer,cross_fade,128", 0, 1000, 1, "1000 mixer=cross_fade,128|"},
      {"  00:01:02.500,fader,cross ", 0, 62500, 1, "62500 fader=cross|"},
      {"00:01:02.500,blackout", 0, 62500, 1, "62500 blackout|"},
      {"+250,key_down,up,A", 0, 1250, 1, "1250 key_down=up,a|"},
      {"blackout", 0, 1000, 1, "1000 blackout|"},
      {"00:01:02.500", 0, 1000, 1, "1000 00:01:02.500|"},
      {"+100,a,1;b,2;EOF;c,3", 1, 1100, 0, "1100 a=1|1100 b=2|"},
      {"a,1;;b,2", 1, 1000, 1, "1000 a=1|"},
      {"# note", 0, 1000, 1, ""},
      {"; note", 1, 1000, 1, ""},
      {"   ", 0, 1000, 1, ""},
      {"EOF", 0, 1000, 0, ""},
      {"+2147483647,late", 0, 2147483647, 1, "2147483647 late|"},
      {",novalue", 0, 1000, 1, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    rec_clear();
    // The parser takes a non-const buffer, so the literal is copied into one first.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s", r.line);
    int32_t t = 1000;
    EXPECT_EQ(rec_parse_line(&t, buf, r.list), r.result);
    EXPECT_EQ(t, r.time_after);
    std::string got;
    for (const recorded& e : record_list()) {
      got += std::to_string(e.time) + " " + e.name;
      if (!e.value.empty()) got += "=" + e.value;
      got += "|";
      EXPECT_EQ(e.played, 0);
    }
    EXPECT_EQ(got, r.events);
  }
  // A name longer than 128 characters is not inserted.
  rec_clear();
  std::string long_name(129, 'n');
  int32_t t = 0;
  // The result is still 1, so an overlong name costs that one event and does not end the reading.
  EXPECT_EQ(rec_parse_line(&t, long_name.data(), 0), 1);
  EXPECT_TRUE(record_list().empty());
}

}  // namespace
