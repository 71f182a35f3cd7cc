// The named MIDI controls, the controller dispatch with its relative knobs and touch-pad, the
// mapper's start-up, the per-frame MIDI input and the replay of recorded controller lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/evt_apply.h"
#include "control/launcher.h"
#include "control/lp_grid.h"
#include "core/midi_controls.h"
#include "control/midi_in.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "console/presets_panel.h"
#include "control/mix_control.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "posteffects/combo/combo.h"
#include "platform/plat_midi.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {

// What stage 0's chain saw of the input record while a message was dispatched.
struct seen_t {
  // These four are plain copies of the record's fields. The tests use 4 for a controller message
  // and 3 for a mouse event.
  int32_t kind, cc, value;
  // The first index is the relative bank, the second the controller's offset from that bank's
  // base: with base 16, controller 18 lands in [0][2].
  int8_t delta[4][8];
  uint8_t knob_changed[4][8];
  uint8_t changed;  // the changed flag of the message's controller
  uint8_t left_ctrl;
};
// Grows by one entry per input message that reaches row 0. Tests clear it before a dispatch when
// they need the count for that dispatch alone.
std::vector<seen_t> seen;
// Stands in for src_pfx_proc. It copies the record at the moment of the call because the changed
// flags are cleared again once the dispatch returns, so a check made afterwards on app_input could
// not see them. Other rows are skipped, which is why a test can expect exactly one entry for one
// controller message.
int recording_chain(int32_t msg, source_ctx* ctx) {
  if (msg != SRC_MSG_INPUT || !ctx || !ctx->input || ctx->row != 0) return 0;
  const input_record& in = *ctx->input;
  seen_t s{};
  s.kind = in.kind;
  s.cc = in.midi_cc;
  s.value = in.midi_value;
  std::memcpy(s.delta, in.knob_delta, sizeof s.delta);
  std::memcpy(s.knob_changed, in.knob_changed, sizeof s.knob_changed);
  s.changed = in.midi_cc_changed[in.midi_cc];
  s.left_ctrl = in.left_ctrl;
  seen.push_back(s);
  return 0;
}

// Flattens the recorded lines into name and value pairs. The head is a node inside the list itself
// and the tail is an end mark that holds no line, so the walk stops before it and gives nothing
// when the tail is the head. Null strings become empty ones, since std::string cannot be built
// from null.
std::vector<std::pair<std::string, std::string>> events() {
  std::vector<std::pair<std::string, std::string>> out;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    out.push_back({e->name ? e->name : "", e->value ? e->value : ""});
  return out;
}

// Gives each test the same global state, since the mapper, the pad, the recorder and the mixer all
// live in globals. Teardown runs the same reset and then puts the real chain back, so later tests
// in the program are unaffected.
class Midi : public ::testing::Test {
 protected:
  source_proc saved_chain_ = nullptr;
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    src_pfx_proc = saved_chain_;
  }
  void reset() {
    // Saved on the first call only. By the time TearDown calls reset again, src_pfx_proc is
    // already recording_chain, and saving that would lose the real one.
    if (!saved_chain_) saved_chain_ = src_pfx_proc;
    src_pfx_proc = recording_chain;
    seen.clear();
    cfg_reset();
    midi_controls_unbind();
    midi_touchpad_reset();
    rec_clear();
    mix_reset();
    app_input = input_record{};
    lp_grid_free();
    lp_latch.pending = 0;
    midi_note_latch.pending = 0;
    // With -1 the mapper does no launch pad start-up; MapperTouchPadBanksAndLog stores 1 to get
    // it.
    midi_launch_device.store(-1);
  }
  // Adds to whatever is already configured and then binds. The order matters because
  // midi_mapper_init works from the lines present when it runs. A test that wants a fresh set
  // calls cfg_reset first.
  void config(std::initializer_list<const char*> lines) {
    for (const char* l : lines) cfg_add_line(l);
    midi_mapper_init();
  }
  // A touch-pad button pressed and let go: the press is applied with the release.
  void press(uint8_t cc) {
    midi_dispatch_cc(cc, 127);
    midi_dispatch_cc(cc, 0);
  }
};

TEST_F(Midi, TableOrderAndNames) {
  int32_t n = 0;
  // The table ends at a row whose name is null, and the count must leave that row out.
  for (const midi_control* c = midi_controls; c->name; ++c, ++n) {
    EXPECT_EQ(std::strncmp(c->name, "midi_", 5), 0) << c->name;
    // Controls are looked up by name, so a second row with the same name could not be told from
    // the first.
    for (const midi_control* d = c + 1; d->name; ++d) EXPECT_STRNE(c->name, d->name);
  }
  EXPECT_EQ(n, midi_control_count);
  const struct {
    int32_t row;
    const char* name;
  } rows[] = {{0, "midi_mixer_xfade"},        {7, "midi_mixer_blur"},        {14, "midi_monoscope"},
              {69, "midi_mixer_mouse_gen_sin"}, {79, "midi_posteffects_outline"}, {88, "midi_touchpad_x"},
              {102, "midi_touchpad_but12"},     {106, "midi_relative_master"}};
  for (const auto& r : rows) {
    EXPECT_STREQ(midi_controls[r.row].name, r.name);
    // The result must be the address of the table row itself, not merely a row with the same name.
    EXPECT_EQ(midi_control_find(r.name), &midi_controls[r.row]);
  }
}

TEST_F(Midi, QueriesWhileTheControllerIsChanged) {
  config({"midi_mixer_blur=7", "midi_mixer_contrast=7"});
  // A control that is not in the table, or not configured, never answers.
  int32_t t = 33;
  uint8_t b = 33;
  // Controller 0 is made to look changed on purpose. Unconfigured controls sit on 0, so without a
  // check of the enabled state midi_mixer_xfade would answer here with 90.
  app_input.midi_cc_changed[0] = 1;
  app_input.midi_cc_value[0] = 90;
  EXPECT_EQ(midi_control_changed("midi_nothing"), 0);
  EXPECT_EQ(midi_control_value("midi_nothing"), -1);
  EXPECT_EQ(midi_control_cc("midi_nothing"), -1);
  EXPECT_EQ(midi_control_assigned("midi_nothing"), 0);
  EXPECT_EQ(midi_control_changed("midi_mixer_xfade"), 0);  // controller 0, unconfigured
  midi_control_read("midi_mixer_xfade", &t);
  midi_control_toggle("midi_nothing", &t);
  midi_control_read_byte("midi_nothing", &b);
  // The readers leave the target alone when they have no answer, so callers can pass a variable
  // that already holds its default.
  EXPECT_EQ(t, 33);
  EXPECT_EQ(b, 33);
  app_input.midi_cc_changed[0] = 0;

  // Scaling is lo + value * (hi - lo) / 127 with the fraction dropped. 64 over 0..100 is 50.39 and
  // gives 50; 63 is 49.6 and gives 49. A range may run backwards: 126 over 10..0 is 10 - 9.92,
  // where the step is cut to 9 and leaves 1. For 0..255, 64 gives 128 and 127 gives 255.
  const struct {
    int32_t value;
    int32_t lo, hi;
    int32_t read, r255, range;
  } cases[] = {{127, 0, 255, 127, 255, 255}, {126, 10, 0, 126, 252, 1}, {0, 0, 255, 0, 0, 0},
               {64, 0, 255, 64, 128, 128},   {63, 0, 100, 63, 126, 49}, {64, 0, 100, 64, 128, 50},
               {1, 10, 0, 1, 2, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    app_input.midi_cc_value[7] = static_cast<uint8_t>(c.value);
    // Outside a dispatch nothing is changed.
    EXPECT_EQ(midi_control_changed("midi_mixer_blur"), 0);
    // Set by hand here; in real use the dispatch raises this flag around the call of the chain.
    app_input.midi_cc_changed[7] = 1;
    EXPECT_EQ(midi_control_changed("midi_mixer_blur"), 1);
    EXPECT_EQ(midi_control_changed("midi_mixer_contrast"), 1);  // both on one controller
    EXPECT_EQ(midi_control_value("midi_mixer_blur"), c.value);
    // The -9 start values lie outside every expected result, so a reader that wrote nothing would
    // show up.
    int32_t r = -9, r255 = -9, range = -9, flag = 0;
    // flagb starts at 1 and flag at 0, so the two toggles together cover both directions.
    uint8_t rb = 0, r255b = 0, rangeb = 0, flagb = 1;
    midi_control_read("midi_mixer_blur", &r);
    midi_control_read_255("midi_mixer_blur", &r255);
    midi_control_read_range("midi_mixer_blur", &range, c.lo, c.hi);
    midi_control_read_byte("midi_mixer_blur", &rb);
    midi_control_read_255_byte("midi_mixer_blur", &r255b);
    midi_control_read_range_byte("midi_mixer_blur", &rangeb, c.lo, c.hi);
    midi_control_toggle("midi_mixer_blur", &flag);
    midi_control_toggle_byte("midi_mixer_blur", &flagb);
    EXPECT_EQ(r, c.read);
    EXPECT_EQ(r255, c.r255);
    EXPECT_EQ(range, c.range);
    EXPECT_EQ(rb, c.read);
    EXPECT_EQ(r255b, c.r255 & 255);
    EXPECT_EQ(rangeb, c.range & 255);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(flagb, 0);
    app_input.midi_cc_changed[7] = 0;
  }
}

TEST_F(Midi, NameByController) {
  config({"midi_mixer_blur=7", "midi_mixer_key_up=7", "midi_mixer_xfade2=9"});
  // Row 1 is the control bound to 9 above, which is why looking up 9 finds nothing.
  midi_controls[1].enabled = 0;  // a disabled control is never named
  // The name comes back without its "midi_" prefix. Of the two controls on 7, blur is the one
  // named. Controller 0 gives null although unconfigured controls carry that number, because they
  // are not enabled.
  const struct {
    int32_t cc;
    const char* name;
  } rows[] = {{7, "mixer_blur"}, {9, nullptr}, {0, nullptr}, {200, nullptr}};
  for (const auto& r : rows) {
    const char* got = midi_control_name_by_cc(r.cc);
    if (r.name) EXPECT_STREQ(got, r.name) << r.cc;
    else EXPECT_EQ(got, nullptr) << r.cc;
  }
}

TEST_F(Midi, TouchPadParameters) {
  int32_t t = 5;
  // The return value says whether the number is a touch-pad parameter at all, not whether the
  // target was written: 12 gives 0, while 76 gives 1 even with the pad inactive.
  EXPECT_EQ(midi_touchpad_param(0, &t, 12, 0, 100), 0);
  EXPECT_EQ(midi_touchpad_param(0, &t, 76, 0, 100), 1);  // inactive: untouched
  EXPECT_EQ(t, 5);
  midi_touchpad.active = 1;
  midi_touchpad.param_target = 2;
  midi_touchpad.x = 64;
  midi_touchpad.y = 127;
  EXPECT_EQ(midi_touchpad_param(1, &t, 76, 0, 100), 1);  // another stage
  EXPECT_EQ(t, 5);
  midi_touchpad_param(2, &t, 76, 0, 100);
  // 76 follows X: 64 * 100 / 127 is 50.39, cut to 50.
  EXPECT_EQ(t, 50);
  midi_touchpad_param(2, &t, 77, -96, 96);
  // 77 follows Y: 127 is the top of the range, so -96..96 gives 96.
  EXPECT_EQ(t, 96);
  midi_touchpad.mouse_target = 3;
  EXPECT_EQ(midi_touchpad_targets(3), 1);
  // Stage 2 is still the parameter target, but this query looks at the mouse target alone.
  EXPECT_EQ(midi_touchpad_targets(2), 0);
  midi_touchpad.active = 0;
  EXPECT_EQ(midi_touchpad_targets(3), 0);
}

TEST_F(Midi, MapperBindings) {
  // A value that is not a number is taken as the name of another key and resolved one level deep,
  // so "knob" in the second case is read as a number and gives 0. Numbers keep their low 8 bits:
  // 300 - 256 = 44, and -1 becomes 255. The key's presence is what enables a control, even with no
  // usable value.
  const struct {
    std::vector<const char*> lines;
    int32_t cc;
    uint8_t enabled;
  } cases[] = {
      {{"midi_mixer_xfade=slider", "slider=7"}, 7, 1},
      {{"midi_mixer_xfade=slider", "slider=knob", "knob=9"}, 0, 1},  // followed once only
      {{"midi_mixer_xfade=300"}, 44, 1},
      {{"midi_mixer_xfade=-1"}, 255, 1},
      {{"midi_mixer_xfade"}, 0, 1},
      {{"midi_mixer_xfade=x"}, 0, 1},
      {{"slider=7"}, 0, 0},
  };
  for (const auto& c : cases) {
    cfg_reset();
    for (const char* l : c.lines) cfg_add_line(l);
    // The last case follows six that enabled the control and still expects 0 and 0, so the mapper
    // has to drop earlier bindings each time it runs.
    midi_mapper_init();
    EXPECT_EQ(midi_controls[0].cc, c.cc) << c.lines[0];
    EXPECT_EQ(midi_controls[0].enabled, c.enabled) << c.lines[0];
  }
}

TEST_F(Midi, MapperTouchPadBanksAndLog) {
  // No MIDI keys: the one log line, nothing enabled, no bank on.
  int mark = log_count();
  config({});
  EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{"> midi_mapper < init"});
  for (const midi_control* c = midi_controls; c->name; ++c) EXPECT_EQ(c->enabled, 0) << c->name;
  for (const midi_relative_bank_t& b : midi_relative_bank) EXPECT_EQ(b.on, 0);
  EXPECT_EQ(int32_t(midi_touchpad.configured), 0);
  EXPECT_FALSE(testsup::log_has_since(mark, "> midi < launch pad init"));

  cfg_reset();
  mark = log_count();
  config({"midi_touchpad_on", "midi_touchpad_x=1", "midi_touchpad_y=2", "midi_touchpad_onoff=3",
          "midi_relative_source2=40"});
  // Compares the full list, so an extra log line fails too. The figures in the text are the X and
  // Y controllers and then the on/off controller.
  EXPECT_EQ(testsup::log_lines_since(mark),
            (std::vector<std::string>{"> midi_mapper < init", "> midi_mapper < touchpad on (1+2 @ 3)"}));
  EXPECT_EQ(int32_t(midi_touchpad.configured), 1);
  EXPECT_EQ(midi_touchpad.mode, 1);
  EXPECT_EQ(int32_t(midi_touchpad.active), 0);
  EXPECT_EQ(int32_t(midi_touchpad.mouse_target), -1);
  EXPECT_EQ(int32_t(midi_touchpad.param_target), -1);
  EXPECT_EQ(midi_relative_bank[0].on, 0);
  // The keys count banks from 1 and the array from 0, so source2 sets element 1.
  EXPECT_EQ(midi_relative_bank[1].on, 1);
  EXPECT_EQ(midi_relative_bank[1].base, 40);
  // A controller of an unset bank is no knob.
  midi_dispatch_cc(2, 70);
  // An unset bank must be skipped by its on flag; if a base of 0 were enough, controller 2 would
  // be its third knob and get a step of 6.
  EXPECT_EQ(app_input.knob_delta[0][2], 0);

  mark = log_count();
  midi_launch_device.store(1);
  // The device is stored before the mapper runs, since the launch pad start-up is decided inside
  // it.
  midi_mapper_init();
  EXPECT_TRUE(testsup::log_has_since(mark, "> midi < launch pad init"));
  lp_grid_free();
}

TEST_F(Midi, RelativeKnobsDuringTheDispatchOnly) {
  config({"midi_relative_source1=0"});
  // The step is the value less 64, so 64 means no movement. The ends, -64 and 63, fit the signed
  // byte.
  const struct {
    uint8_t cc, value;
    int8_t step;
  } cases[] = {{3, 0, -64}, {3, 63, -1}, {3, 64, 0}, {3, 65, 1}, {3, 127, 63}, {7, 70, 6}};
  for (const auto& c : cases) {
    seen.clear();
    midi_dispatch_cc(c.cc, c.value);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, 4);
    EXPECT_EQ(seen[0].cc, c.cc);
    EXPECT_EQ(seen[0].changed, 1);
    EXPECT_EQ(seen[0].delta[0][c.cc], c.step) << int(c.value);
    EXPECT_EQ(seen[0].knob_changed[0][c.cc], 1);
    // After it: not changed any more, the step and the value stay.
    EXPECT_EQ(app_input.knob_changed[0][c.cc], 0);
    EXPECT_EQ(app_input.knob_delta[0][c.cc], c.step);
    EXPECT_EQ(app_input.midi_cc_changed[c.cc], 0);
    EXPECT_EQ(app_input.midi_cc_value[c.cc], c.value);
  }
  // The first bank that holds a controller takes it.
  cfg_reset();
  // Both banks start at 16, so controller 18 is knob 2 of either. The search stops at bank 0 and
  // bank 1 sees nothing.
  config({"midi_relative_source1=16", "midi_relative_source2=16"});
  seen.clear();
  midi_dispatch_cc(18, 66);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].knob_changed[0][2], 1);
  EXPECT_EQ(seen[0].knob_changed[1][2], 0);
}

TEST_F(Midi, TouchPadButtonsAndModes) {
  config({"midi_touchpad_on", "midi_touchpad_x=1", "midi_touchpad_y=2", "midi_touchpad_onoff=3",
          "midi_touchpad_but1=20", "midi_touchpad_but5=24", "midi_touchpad_but6=25",
          "midi_touchpad_but9=28", "midi_touchpad_but10=29"});
  midi_touchpad_t& t = midi_touchpad;
  // The steps depend on one another, as the pad keeps its state between them. Button 5 alternates
  // modes 5 and 6, button 6 modes 7 and 8. Button 9 picks stage 0 and swaps it between mouse and
  // parameter target on each press; button 10 does so for stage 1. Going back to mode 1 clears
  // both targets.
  const struct {
    uint8_t button_cc;
    uint8_t mode;
    int32_t mouse, param;
  } steps[] = {{24, 5, -1, -1}, {24, 6, -1, -1}, {25, 7, -1, -1}, {25, 8, -1, -1},
               {28, 10, 0, -1}, {28, 10, -1, 0}, {28, 10, 0, -1}, {29, 11, 1, -1},
               {20, 1, -1, -1}};
  for (const auto& s : steps) {
    press(s.button_cc);
    EXPECT_EQ(t.mode, s.mode) << int(s.button_cc);
    EXPECT_EQ(int32_t(t.mouse_target), s.mouse) << int(s.button_cc);
    EXPECT_EQ(int32_t(t.param_target), s.param) << int(s.button_cc);
  }
  // Inactive: the pad moves nothing; the on/off control switches it.
  midi_dispatch_cc(1, 127);
  EXPECT_EQ(mix_state.cross_fade2, 0);
  midi_dispatch_cc(3, 127);
  EXPECT_EQ(int32_t(t.active), 1);
  midi_dispatch_cc(1, 127);
  // The pad is in mode 1 after the last step, where X drives cross_fade2 and Y cross_fade, scaled
  // as 127 to 255 and 64 to 128.
  EXPECT_EQ(mix_state.cross_fade2, 255);
  midi_dispatch_cc(2, 64);
  EXPECT_EQ(mix_state.cross_fade, 128);
  // Mode 8 has no X; its Y sets the row size.
  press(25);
  press(25);
  ASSERT_EQ(t.mode, 8);
  // Both start at 3, so the X message of 90 would be seen if it reached either of them.
  mix_state.effect_row_size = 3;
  mix_state.effect_row_pos_add = 3;
  midi_dispatch_cc(1, 90);
  EXPECT_EQ(mix_state.effect_row_pos_add, 3);
  EXPECT_EQ(mix_state.effect_row_size, 3);
  midi_dispatch_cc(2, 90);
  EXPECT_EQ(mix_state.effect_row_size, 90);
  // Modes 10..13 move the pad position the targets follow.
  press(28);
  midi_dispatch_cc(1, 100);
  midi_dispatch_cc(2, 20);
  EXPECT_EQ(int32_t(t.x), 100);
  EXPECT_EQ(int32_t(t.y), 20);
  // The value decides the state: 0 turns the pad off and 127 turned it on, so this is a switch and
  // not a toggle.
  midi_dispatch_cc(3, 0);
  EXPECT_EQ(int32_t(t.active), 0);
}

TEST_F(Midi, TouchPadAsMouse) {
  config({"midi_touchpad_on", "midi_touchpad_x=1", "midi_touchpad_y=2", "midi_touchpad_onoff=3",
          "midi_touchpad_but5=24"});
  midi_dispatch_cc(3, 127);
  press(24);
  ASSERT_EQ(midi_touchpad.mode, 5);
  // Each controller moves one axis and the other comes from here. The Y cases still expect 7 after
  // X has been sent to 639, so the dispatch must leave the record's own mouse position as it was.
  app_input.mouse_x = 7;
  app_input.mouse_y = 5;
  // X is value * 639 / 127, so 64 gives 322. Y runs upwards on the pad and downwards on the
  // screen: 479 - 64 * 479 / 127 is 479 - 241 = 238.
  const struct {
    uint8_t cc, value;
    const char* text;
  } cases[] = {{1, 0, "0,5"},   {1, 64, "322,5"}, {1, 127, "639,5"},
               {2, 0, "7,479"}, {2, 64, "7,238"}, {2, 127, "7,0"}};
  for (const auto& c : cases) {
    rec_clear();
    seen.clear();
    midi_dispatch_cc(c.cc, c.value);
    const auto ev = events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].first, "mouse_position");
    EXPECT_EQ(ev[0].second, c.text);
    // The focus and then the rows and stages get it as a mouse event.
    ASSERT_FALSE(seen.empty());
    for (const seen_t& m : seen) EXPECT_EQ(m.kind, 3);
  }
}

TEST_F(Midi, UnconfiguredTouchPadStaysAsItWas) {
  // The on/off and button controllers are bound but midi_touchpad_on is absent, and without it
  // neither may change the pad.
  config({"midi_touchpad_x=1", "midi_touchpad_onoff=3", "midi_touchpad_but1=20"});
  midi_dispatch_cc(3, 127);
  midi_dispatch_cc(20, 127);
  midi_dispatch_cc(20, 0);
  EXPECT_EQ(int32_t(midi_touchpad.active), 0);
  EXPECT_EQ(midi_touchpad.mode, 0);
  EXPECT_EQ(midi_touchpad.pending_button, 0);
}

// The event borrows the caller's strings. They are literals here, so nothing may write to them or
// free them.
rec_event line(const char* name, const char* value) {
  rec_event e{};
  e.name = const_cast<char*>(name);
  e.value = const_cast<char*>(value);
  return e;
}

TEST_F(Midi, RecordedLinesReplay) {
  config({"midi_mixer_blur=7"});
  // The part before the comma is a controller number or a control name, and an unknown name falls
  // to controller 0. A "lctrl-" or "lctrlshift-" prefix on the value sets the modifiers.
  const struct {
    const char* value;
    int32_t cc, v;
    uint8_t lctrl;
  } cases[] = {{"17,lctrl-127", 17, 127, 1},
               {"midi_mixer_blur,64", 7, 64, 0},
               {"no_such_control,5", 0, 5, 0},
               {"20,lctrlshift-99", 20, 99, 1}};
  for (const auto& c : cases) {
    seen.clear();
    rec_event e = line("midioff", c.value);
    evt_apply(&e);
    ASSERT_EQ(seen.size(), 1u) << c.value;
    EXPECT_EQ(seen[0].cc, c.cc) << c.value;
    EXPECT_EQ(seen[0].value, c.v) << c.value;
    EXPECT_EQ(seen[0].left_ctrl, c.lctrl) << c.value;
    // The modifiers belong to the replayed line alone. Left set, they would change how the next
    // input is taken.
    EXPECT_EQ(app_input.left_ctrl, 0);
    EXPECT_EQ(app_input.shift, 0);
  }
  EXPECT_EQ(mix_state.blur, 64);
}

// A control bound above 127 is reached by its own number, not by the number's low 7 bits.
TEST_F(Midi, ReplayedLineAbove127DrivesItsOwnControl) {
  // 200 - 128 = 72, so contrast sits exactly where a number cut to 7 bits would land. It has to
  // stay unchanged.
  config({"midi_mixer_blur=200", "midi_mixer_contrast=72"});
  const int32_t contrast = mix_state.contrast;
  rec_event e = line("midioff", "midi_mixer_blur,64");
  evt_apply(&e);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].cc, 200);
  EXPECT_EQ(mix_state.blur, 64);
  EXPECT_EQ(mix_state.contrast, contrast);
}

// Adds a test port, so messages travel the whole path: injected bytes, the queue, then
// midi_frame_input, which records and dispatches them.
class MidiFrame : public Midi {
 protected:
  void SetUp() override {
    // The base set-up comes first because it empties the configuration; the lines added below
    // would be lost the other way round. The port and the lines must both be there before the
    // devices are opened.
    Midi::SetUp();
    plat_midi_test_clear_ports();
    plat_midi_test_add_port("Test Keys");
    cfg_add_line("interactive");
    // Written in lower case while the port is "Test Keys", so the match has to ignore case.
    cfg_add_line("midi_control_device=test keys");
    app_midi_reset(0);
    ASSERT_EQ(app_midi_in_open_all(), 1);
  }
  void TearDown() override {
    app_midi_in_close_all();
    plat_midi_test_clear_ports();
    app_midi_reset(0);
    Midi::TearDown();
  }
  static void cc(uint8_t c, uint8_t v) {
    // 0xB0 is a control change on the first MIDI channel, followed by the controller and its
    // value.
    const uint8_t bytes[3] = {0xB0, c, v};
    plat_midi_inject(0, bytes, 3, 0);
  }
};

TEST_F(MidiFrame, EachMessageRecordedThenDispatched) {
  config({"midi_mixer_blur=7"});
  eng_time_ms = 1234;
  app_midi_set_engine_time(1234);
  // A line carries the control's name if there is one and the bare number otherwise, with the
  // modifiers in front of the value. Controller 0 is written as midi_mixer_xfade although that
  // control is not enabled, unlike the answer of midi_control_name_by_cc.
  const struct {
    uint8_t c, v;
    uint8_t lctrl, shift;
    const char* text;
  } cases[] = {{7, 64, 0, 0, "midi_mixer_blur,64"},
               {20, 64, 0, 0, "20,64"},
               {17, 127, 1, 1, "17,lctrlshift-127"},
               {0, 5, 0, 0, "midi_mixer_xfade,5"}};  // unconfigured controls sit on 0
  for (const auto& c : cases) {
    rec_clear();
    app_input.left_ctrl = app_input.ctrl = c.lctrl;
    app_input.shift = c.shift;
    cc(c.c, c.v);
    midi_frame_input();
    ASSERT_NE(rec_list.head.next, nullptr);
    const auto ev = events();
    ASSERT_EQ(ev.size(), 1u) << c.text;
    EXPECT_EQ(ev[0].first, "midi");
    EXPECT_EQ(ev[0].second, c.text);
    // The message has already been dispatched live, so its line goes in marked as played.
    EXPECT_EQ(rec_is_played(&rec_list.head), 1);
    EXPECT_EQ(rec_list.head.time, 1234);
    EXPECT_EQ(rec_list.head.origin, rec_origin_midi);
  }
  EXPECT_EQ(mix_state.blur, 64);
  // Three waiting messages: three lines of one time, dispatched in arrival order.
  rec_clear();
  seen.clear();
  app_input.left_ctrl = app_input.ctrl = app_input.shift = 0;
  cc(30, 1);
  cc(31, 2);
  cc(32, 3);
  midi_frame_input();
  const auto ev = events();
  EXPECT_EQ(ev, (std::vector<std::pair<std::string, std::string>>{{"midi", "30,1"}, {"midi", "31,2"}, {"midi", "32,3"}}));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].cc, 30);
  EXPECT_EQ(seen[2].cc, 32);
  EXPECT_EQ(app_midi_queue_count(), 0);
  // The fixture's reset does not touch the clock, so the test puts it back itself.
  eng_time_ms = 0;
}

TEST_F(MidiFrame, ScriptLineHasTheSameEffect) {
  config({"midi_mixer_blur=7"});
  // Inserted at the current time so that it is due at once. No controller message is injected;
  // blur can change only through the playback.
  rec_insert(eng_time_ms, "midioff", "midi_mixer_blur,64", 0);
  rec_play_due(eng_time_ms, evt_special, evt_apply_entry);
  EXPECT_EQ(mix_state.blur, 64);
}

TEST_F(MidiFrame, MapperEmptiesTheQueue) {
  cc(40, 1);
  cc(41, 1);
  ASSERT_EQ(app_midi_queue_count(), 2);
  midi_mapper_init();
  EXPECT_EQ(app_midi_queue_count(), 0);
  midi_frame_input();
  // Nothing is recorded either, so messages that arrived before the bindings were made are dropped
  // and not merely delayed.
  EXPECT_TRUE(events().empty());
}

TEST_F(Midi, LaunchpadLatchRouting) {
  // Controllers 104 to 111 choose pages 0 to 7 whatever the value, and 112 is past the end. Status
  // 177 is another channel and changes nothing. Notes choose the sub-bank by row in column 8: 120
  // = 7 * 16 + 8 gives 7, and 8 gives 0. A note with velocity 0 is a release and is ignored. State
  // carries over from case to case.
  const struct {
    int32_t status, d1, d2;
    int32_t page, sub_bank_of_page, sub_bank;
  } cases[] = {
      {176, 104, 0, 0, 0, 0},    {176, 111, 127, 7, 7, 0}, {176, 112, 127, 7, 7, 0},
      {177, 105, 127, 7, 7, 0},  // channel 2
      {144, 120, 127, 7, 7, 7},  {144, 8, 127, 7, 7, 0},    {144, 120, 0, 7, 7, 0},
  };
  lp_grid.lp_page = 3;
  for (const auto& c : cases) {
    lp_latch_message(uint8_t(c.status), uint8_t(c.d1), uint8_t(c.d2));
    midi_frame_input();
    // The latch is emptied for ignored messages too, or they would come round again next frame.
    EXPECT_EQ(int32_t(lp_latch.pending), 0);
    EXPECT_EQ(lp_grid.lp_page, c.page) << c.status << " " << c.d1 << " " << c.d2;
    EXPECT_EQ(lp_grid.lp_sub_bank[c.sub_bank_of_page], c.sub_bank) << c.status << " " << c.d1;
  }
}

// A press on a pad does what its page holds: a source launch, a combo, a record target.
TEST_F(Midi, LaunchpadPadsByPage) {
  // Filled with white so that a cleared frame can be told from an untouched one.
  std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0xFFFFFFu);
  // Put back at the end, because the vector dies with the test and frame_target would point to
  // freed memory.
  uint32_t* const kept_target = frame_target;
  frame_target = frame.data();
  auto press_pad = [](int32_t page, int32_t sub_bank, uint8_t note) {
    lp_grid.lp_page = uint8_t(page);
    lp_grid.lp_sub_bank[page] = uint8_t(sub_bank);
    lp_latch_message(144, note, 127);
    midi_frame_input();
  };
  // Page 0, sub-bank 3: pad 0x25 (row 2, column 5) is pad 21 of the second target row, for row 1.
  lp_grid.lp_target[lp_pad_index(1, 0, 21)] = strdup("source,%source%,gen");
  press_pad(0, 3, 0x25);
  // Compares addresses: the pending launch points at the grid's own string, so it must be dropped
  // before that string is released.
  EXPECT_EQ(lp_pending_launch.target, lp_grid.lp_target[lp_pad_index(1, 0, 21)]);
  EXPECT_EQ(lp_pending_launch.half, 1);
  lp_pending_launch = {nullptr, 0};
  press_pad(0, 3, 0x26);  // no target there
  EXPECT_EQ(lp_pending_launch.target, nullptr);

  // Page 1: pad n is the n-th used combo of the table; past the count nothing happens.
  combo_table[3].used = 1;
  combo_table[7].used = 1;
  combo_count = 2;
  press_pad(1, 2, 0x02);  // stage 1, lower half, n = 2
  EXPECT_EQ(lp_pending_combo.stage, 1);
  // Slots 3 and 7 are the used ones, and the second of them is 7.
  EXPECT_EQ(lp_pending_combo.slot, 7);
  // A slot of -1 stands for no pending combo, so the next press is seen to leave it alone.
  lp_pending_combo = {0, -1};
  press_pad(1, 2, 0x03);  // n = 3 > 2 used
  EXPECT_EQ(lp_pending_combo.slot, -1);
  combo_table[3].used = combo_table[7].used = 0;
  combo_count = 0;

  // Page 3: a pad below the toggle count flips the byte its target points to (0 to 1, any
  // other value to 0); a pad at or past the count does nothing.
  lp_grid.lp_toggle_count = 3;
  // The string's first byte serves as the switch. 'x' is neither 0 nor 1, so the first press gives
  // 0 and the second 1.
  char* toggle = lp_grid.lp_target[lp_pad_index(3, 0, 2)] = strdup("x");
  lp_grid.lp_target[lp_pad_index(3, 0, 3)] = strdup("x");
  press_pad(3, 0, 0x02);
  EXPECT_EQ(toggle[0], 0);
  press_pad(3, 0, 0x02);
  EXPECT_EQ(toggle[0], 1);
  press_pad(3, 0, 0x03);
  EXPECT_EQ(lp_grid.lp_target[lp_pad_index(3, 0, 3)][0], 'x');
  press_pad(3, 0, 0x01);  // no target: selected, nothing flipped
  EXPECT_EQ(lp_grid.lp_selected[3][0].column, 1);
  lp_grid.lp_toggle_count = 0;

  // Page 4: sub-bank 1 flips the pad's switch and clears the frame; sub-bank 0 launches.
  const int32_t pad = lp_pad_index(4, 2, 5);
  lp_grid.lp_target[pad] = strdup("fader,cross");
  press_pad(4, 1, 0x25);
  EXPECT_EQ(lp_grid.lp_enabled[pad], 1);
  EXPECT_EQ(lp_pending_record, nullptr);
  EXPECT_EQ(frame[0], 0u);
  // White again, so that the second press has to clear the frame itself.
  frame.assign(frame.size(), 0xFFFFFFu);
  press_pad(4, 0, 0x25);
  EXPECT_EQ(lp_grid.lp_enabled[pad], 1);
  EXPECT_EQ(lp_pending_record, lp_grid.lp_target[pad]);
  EXPECT_EQ(frame[frame.size() - 1], 0u);
  // This points into the grid, so it is dropped before lp_grid_free below.
  lp_pending_record = nullptr;
  frame_target = kept_target;
  lp_grid_free();
}

TEST_F(Midi, LatchedNoteLaunchesItsPreset) {
  lp_free_banks();
  // Leaves slot 4 as the single possible match for note 36 in this bank.
  for (int32_t s = 0; s < lp_slots_per_bank; ++s) lp_banks[0].slots[s].midi_note = lp_no_note;
  lp_slot& p = lp_banks[0].slots[4];
  p.used = 1;
  p.midi_note = 36;
  p.name = strdup("intro");
  p.script = strdup("fader,cross");
  gui_presets_reset();
  // Starts as another kind, so the 5 checked below must come from the note's launch.
  app_input.kind = 2;
  midi_latch_note(144, 36, 0);  // velocity is not examined
  midi_frame_input();
  EXPECT_EQ(int32_t(midi_note_latch.pending), 0);
  EXPECT_STREQ(lp_pending_script, lp_banks[0].slots[4].script);
  EXPECT_EQ(app_input.midi_note, 36);
  EXPECT_EQ(app_input.kind, 5);  // the record now speaks of the note until the frame's end
  lp_free_banks();
  gui_presets_reset();
}

}  // namespace
