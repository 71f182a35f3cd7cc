// The named MIDI controls of the mixer and the preset launch from MIDI pads.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/control.h"
#include "control/requests.h"
#include "control/launcher.h"
#include "core/midi_controls.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/input.h"
#include "gui/gui.h"
#include "control/presets.h"
#include "control/timeline.h"
#include "control/mix_control.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

// Starts at 100, which is also what act_master_volume gives for a controller at its top value,
// 127.
int32_t mix_master_volume = 100;

namespace {

// One controller step in milliseconds for both preset times: 4 gives 1000 ms and the top value 127
// gives 31750 ms.
constexpr int32_t presets_time_step_ms = 250;

// Takes no notice of the value, so a change to 0 asks for a snapshot as well. The release store
// lets a thread that reads the 0 with acquire see what this thread wrote before it.
void act_snap_screen(int32_t) {
  app_print_request.store(0, std::memory_order_release);
  snap_screen_request = 1;
  if (disp_has_gui) gui_snap_screen_start();
}
// Raises the same request and makes the same GUI call as Right Ctrl + S in right_ctrl_key; a
// change to one belongs in the other too.
void act_snap_state(int32_t) {
  snap_state_request = 1;
  if (disp_has_gui) gui_snap_state_start();
}
// One control both starts and stops an export. From 0 the state goes to 1 and the frame count
// starts again; from any other state it goes to 2, the value the End key writes for a running
// export. Another change while it is 2 leaves it at 2.
void act_save_avi(int32_t) {
  if (eng_video_export == 0) {
    eng_video_export = 1;
    eng_video_frames = 0;
  } else {
    eng_video_export = 2;
  }
}
// Multiplies before dividing, as v / 127 in integers would be 0 for everything below the top. 64
// gives 6400 / 127 = 50, and 127 gives exactly 100.
void act_master_volume(int32_t v) { mix_master_volume = v * 100 / 127; }
void act_timeline(int32_t) { gui_timeline_toggle(); }
void act_bpm_tap(int32_t) { clock_bpm_tap(); }
void act_bpm_sync(int32_t) { clock_phase_restart(); }
void act_autochange(int32_t) {
  presets_state.autochange = presets_state.autochange ? 0 : 1;
  // Switched on as the panel does: the sequence starts again.
  if (!presets_state.autochange) return;
  // Reached only when switching on; switching off has returned above and leaves the timer and the
  // last step as they were.
  presets_state.autochange_timer = 0;
  presets_state.autochange_last_step = -1;
}
// Goes through the GUI's setter, unlike act_xfade_time, which writes its field in presets_state
// directly.
void act_autochange_time(int32_t v) { gui_presets_set_autochange_time(v * presets_time_step_ms); }
void act_xfade(int32_t) { presets_state.xfade = presets_state.xfade ? 0 : 1; }
void act_xfade_time(int32_t v) { presets_state.xfade_time = v * presets_time_step_ms; }

// All three ways in (mix_midi_cc, mix_midi_input, mix_midi_control_apply) end here. The value must
// already be cut to 0..127, as the scalings below count on it. The reading decides which pointer
// of the row is followed, without a null check except for midi_changed, so a table row has to fill
// the one its reading uses.
void apply(const mix_midi_control& c, int32_t v) {
  switch (c.reading) {
    case midi_read: *c.target = v; break;
    // Doubling alone would stop at 254, so the top value is mapped to 255 by itself: 126 gives
    // 252, 127 gives 255.
    case midi_read_255: *c.target = v == 127 ? 255 : v * 2; break;
    // Spreads 0..127 over the map indices, rounding down, so only the top value selects the last
    // map. With 50 maps, 64 gives 49 * 64 / 127 = 24 and 127 gives 49.
    case midi_read_maps:
      // Without maps there is no valid index to write.
      if (fader_map_count > 0) *c.target = (fader_map_count - 1) * v / 127;
      break;
    // Flips on each call whatever the value is, 0 included. The target has to hold 0 or 1 for this
    // to work as a switch: a 2 would turn into 3 and back.
    case midi_toggle: *c.target ^= 1; break;
    case midi_toggle_byte: *c.target_byte ^= 1; break;
    // Two uses share this reading: a row with a target has its sign turned, as the rotation
    // directions need (1 becomes -1), and a row without one runs its action. A target of 0 would
    // stay 0.
    case midi_changed:
      if (c.target) *c.target = -*c.target;
      else c.action(v);
      break;
    case midi_value: c.action(v); break;
    // Ctrl on the keyboard redirects the same controller to the second target, here the random
    // amount of the row setting. The key is read when the value is applied, so it also counts for
    // values that come in by name.
    case midi_row_ctrl: *(app_input.ctrl ? c.target_ctrl : c.target) = v; break;
  }
}

}  // namespace

// Columns: name, reading, target, target while Ctrl is held, byte target, action. The null name in
// the last row ends the loops of mix_midi_cc and mix_midi_control_apply, so new rows go above it.
// The names are the keys for the lookups in the named MIDI controls and have to match them
// exactly.
const mix_midi_control mix_midi_controls[] = {
    {"midi_mixer_xfade", midi_read_255, &mix_state.cross_fade, nullptr, nullptr, nullptr},
    {"midi_mixer_blur", midi_read, &mix_state.blur, nullptr, nullptr, nullptr},
    {"midi_mixer_tdistort", midi_read, &mix_state.time_distort, nullptr, nullptr, nullptr},
    {"midi_mixer_xfade2", midi_read_255, &mix_state.cross_fade2, nullptr, nullptr, nullptr},
    {"midi_mixer_xfade3", midi_read_255, &mix_state.cross_fade3, nullptr, nullptr, nullptr},
    {"midi_mixer_contrast", midi_read, &mix_state.contrast, nullptr, nullptr, nullptr},
    {"midi_mixer_brightness", midi_read, &mix_state.brightness, nullptr, nullptr, nullptr},
    {"midi_mixer_colorize", midi_read, &mix_state.colorize, nullptr, nullptr, nullptr},
    {"midi_mixer_colorize_color", midi_read_255, &mix_state.colorize_color, nullptr, nullptr, nullptr},
    {"midi_snap_screen", midi_changed, nullptr, nullptr, nullptr, act_snap_screen},
    {"midi_snap_state", midi_changed, nullptr, nullptr, nullptr, act_snap_state},
    {"midi_save_avi", midi_changed, nullptr, nullptr, nullptr, act_save_avi},
    {"midi_mixer_tdistort_map", midi_read_maps, &mix_state.time_distort_map, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_fmap_3rd", midi_toggle, &mix_state.fader_map_3rd, nullptr, nullptr, nullptr},
    {"midi_monoscope", midi_toggle_byte, nullptr, nullptr, &mix_monoscope, nullptr},
    {"midi_mixer_fader_fmap", midi_read_maps, &mix_state.fader_map, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_key_level", midi_read, &mix_state.fader_key_level, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_outline", midi_toggle, &mix_state.fader_outline, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_outline_r", midi_read_255, &mix_state.fader_outline_r, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_outline_g", midi_read_255, &mix_state.fader_outline_g, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_outline_b", midi_read_255, &mix_state.fader_outline_b, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_rotate", midi_toggle, &mix_state.fader_rotate, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_rotate_add", midi_read, &mix_state.fader_rotate_add, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_rotate_dir", midi_changed, &mix_state.fader_rotate_dir, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_seq", midi_toggle, &mix_state.fader_seq_play, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_seq_delay", midi_read, &mix_state.fader_seq_delay, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_fmap", midi_read_maps, &mix_state.fader2_map, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_key_level", midi_read, &mix_state.fader2_key_level, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_outline", midi_toggle, &mix_state.fader2_outline, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_outline_r", midi_read_255, &mix_state.fader2_outline_r, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_outline_g", midi_read_255, &mix_state.fader2_outline_g, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_outline_b", midi_read_255, &mix_state.fader2_outline_b, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_rotate", midi_toggle, &mix_state.fader2_rotate, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_rotate_add", midi_read, &mix_state.fader2_rotate_add, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_rotate_dir", midi_changed, &mix_state.fader2_rotate_dir, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_seq", midi_toggle, &mix_state.fader2_seq_play, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_seq_delay", midi_read, &mix_state.fader2_seq_delay, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_fmap", midi_read_maps, &mix_state.fader3_map, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_key_level", midi_read, &mix_state.fader3_key_level, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_outline", midi_toggle, &mix_state.fader3_outline, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_outline_r", midi_read_255, &mix_state.fader3_outline_r, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_outline_g", midi_read_255, &mix_state.fader3_outline_g, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_outline_b", midi_read_255, &mix_state.fader3_outline_b, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_rotate", midi_toggle, &mix_state.fader3_rotate, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_rotate_add", midi_read, &mix_state.fader3_rotate_add, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_rotate_dir", midi_changed, &mix_state.fader3_rotate_dir, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_seq", midi_toggle, &mix_state.fader3_seq_play, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_seq_delay", midi_read, &mix_state.fader3_seq_delay, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_gen_rnd", midi_read, &mix_state.cross_fade_gen.rand, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_gen_sin", midi_read, &mix_state.cross_fade_gen.sin, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_gen_frq", midi_read, &mix_state.cross_fade_gen.freq, nullptr, nullptr, nullptr},
    {"midi_mixer_fader_gen_dly", midi_read, &mix_state.cross_fade_gen.hold, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_gen_rnd", midi_read, &mix_state.cross_fade2_gen.rand, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_gen_sin", midi_read, &mix_state.cross_fade2_gen.sin, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_gen_frq", midi_read, &mix_state.cross_fade2_gen.freq, nullptr, nullptr, nullptr},
    {"midi_mixer_fader2_gen_dly", midi_read, &mix_state.cross_fade2_gen.hold, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_gen_rnd", midi_read, &mix_state.cross_fade3_gen.rand, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_gen_sin", midi_read, &mix_state.cross_fade3_gen.sin, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_gen_frq", midi_read, &mix_state.cross_fade3_gen.freq, nullptr, nullptr, nullptr},
    {"midi_mixer_fader3_gen_dly", midi_read, &mix_state.cross_fade3_gen.hold, nullptr, nullptr, nullptr},
    {"midi_mixer_mouse_gen_rnd", midi_read, &mix_state.mouse_gen.rand, nullptr, nullptr, nullptr},
    {"midi_mixer_mouse_gen_sin", midi_read, &mix_state.mouse_gen.sin, nullptr, nullptr, nullptr},
    {"midi_mixer_mouse_gen_frq", midi_read, &mix_state.mouse_gen.freq, nullptr, nullptr, nullptr},
    {"midi_mixer_mouse_gen_dly", midi_read, &mix_state.mouse_gen.hold, nullptr, nullptr, nullptr},
    {"midi_mixer_key_down", midi_read_255, &mix_state.key_down, nullptr, nullptr, nullptr},
    {"midi_mixer_key_up", midi_read_255, &mix_state.key_up, nullptr, nullptr, nullptr},
    {"midi_mixer_key_color", midi_read_255, &mix_state.key_color, nullptr, nullptr, nullptr},
    {"midi_mixer_row_start", midi_row_ctrl, &mix_state.effect_row_start_add, &mix_state.effect_row_start_add_rand, nullptr, nullptr},
    {"midi_mixer_row_pos", midi_row_ctrl, &mix_state.effect_row_pos_add, &mix_state.effect_row_pos_add_rand, nullptr, nullptr},
    {"midi_mixer_row_size", midi_row_ctrl, &mix_state.effect_row_size, &mix_state.effect_row_size_rand, nullptr, nullptr},
    {"midi_mixer_master_level", midi_read_255, &mix_state.mix_master_level, nullptr, nullptr, nullptr},
    {"midi_generators_master_level", midi_read, &mix_state.mix_gen_master_level, nullptr, nullptr, nullptr},
    {"midi_mixer_master_volume", midi_value, nullptr, nullptr, nullptr, act_master_volume},
    {"midi_timeline_play", midi_changed, nullptr, nullptr, nullptr, act_timeline},
    {"midi_bpm_tap", midi_changed, nullptr, nullptr, nullptr, act_bpm_tap},
    {"midi_bpm_sync", midi_changed, nullptr, nullptr, nullptr, act_bpm_sync},
    {"midi_presets_autochange", midi_changed, nullptr, nullptr, nullptr, act_autochange},
    {"midi_presets_autochange_time", midi_value, nullptr, nullptr, nullptr, act_autochange_time},
    {"midi_presets_autochange_xfade", midi_changed, nullptr, nullptr, nullptr, act_xfade},
    {"midi_presets_autochange_xfade_time", midi_value, nullptr, nullptr, nullptr, act_xfade_time},
    {nullptr, midi_read, nullptr, nullptr, nullptr, nullptr},
};
// Leaves out the closing row with the null name.
const int mix_midi_control_count =
    static_cast<int>(sizeof mix_midi_controls / sizeof mix_midi_controls[0]) - 1;

// Gives -1 both for a control with no assignment and for a number outside 0..127, so callers have
// one value to test.
int32_t mix_midi_control_cc(const char* name) {
  const int32_t cc = midi_control_assigned(name) ? midi_control_cc(name) : -1;
  return cc >= 0 && cc <= 127 ? cc : -1;
}

// Applies one controller message to the table by looking up each row's assignment at the time of
// the call. The loop does not stop at the first match: controls that share a number are all
// applied, in table order.
void mix_midi_cc(int32_t cc, int32_t value) {
  // This check also keeps out -1, which would otherwise equal the result of mix_midi_control_cc
  // for every unassigned control and set them all at once.
  if (cc < 0 || cc > 127) return;
  const int32_t v = value < 0 ? 0 : value > 127 ? 127 : value;
  for (const mix_midi_control* c = mix_midi_controls; c->name; ++c)
    if (mix_midi_control_cc(c->name) == cc) apply(*c, v);
}

// Polls the changed flags of app_input, where mix_midi_cc is handed a single message. A message
// that went through both would be applied twice, and a toggle would end where it began.
void mix_midi_input() {
  // Each mixer control's row of the named controls, found once (the names never change).
  static const auto rows = [] {
    // Filled on the first call and kept for the rest of the run, so the named controls have to be
    // in place by then and must not move in memory. A name that was not found stays null and is
    // skipped in each later call. The array has one entry more than the loop fills, for the
    // closing row.
    std::array<const midi_control*, sizeof mix_midi_controls / sizeof mix_midi_controls[0]> r{};
    for (int i = 0; i < mix_midi_control_count; ++i) r[static_cast<size_t>(i)] = midi_control_find(mix_midi_controls[i].name);
    return r;
  }();
  const input_record& in = app_input;
  for (int i = 0; i < mix_midi_control_count; ++i) {
    const midi_control* m = rows[static_cast<size_t>(i)];
    // The order matters: the row is tested for null and for being enabled before its controller
    // number is used as an index.
    if (!m || !m->enabled || !in.midi_cc_changed[m->cc]) continue;
    const int32_t v = in.midi_cc_value[m->cc];
    // Cut to the range apply works with: 128 would come out as 256 under midi_read_255 and as an
    // index past the last map for some map counts.
    apply(mix_midi_controls[i], v > 127 ? 127 : v);
  }
}

// Sets a control by its exact, case-sensitive name, with no regard to a controller assignment or
// the enabled flag. Values are cut to 0..127, so 300 acts as 127 and -5 as 0. Returns 1 when the
// name is in the table, and 0 for an unknown or null name, with nothing changed.
int mix_midi_control_apply(const char* name, int32_t value) {
  if (!name) return 0;
  const int32_t v = value < 0 ? 0 : value > 127 ? 127 : value;
  for (const mix_midi_control* c = mix_midi_controls; c->name; ++c) {
    if (std::strcmp(c->name, name) != 0) continue;
    apply(*c, v);
    return 1;
  }
  return 0;
}

// Hands the note on as it is; the choice of preset is made in gui_presets_select_note.
void mix_launch_preset(uint8_t note) { gui_presets_select_note(note); }
