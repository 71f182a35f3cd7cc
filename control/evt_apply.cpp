// The interpreter's frame: the name table in matching order, field splitting, the word sets
// and the events with small effects.
#include "control/evt_apply.h"

#include <cstring>

#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/evt_script.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "core/sound.h"
#include "core/str.h"
#include "gui/gui.h"
#include "control/mix_control.h"
#include "sources/host/source_host.h"

// The order is the matching order; names are compared exactly.
const evt_entry evt_table[evt_name_count] = {
    {"source", evt_source, 1},
    {"key_down", evt_key_event, 1},
    {"key_up", evt_key_event, 1},
    {"mixer", evt_mixer, 1},
    {"value", evt_mixer, 1},
    {"fader", evt_fader, 1},
    {"fader2", evt_fader, 1},
    {"fader3", evt_fader, 1},
    {"fader_param", evt_fader_param, 1},
    {"fader_seq", evt_fader_seq, 1},
    {"fader_param_seq", evt_fader_param_seq, 1},
    {"fader2_param", evt_fader_param, 1},
    {"fader2_seq", evt_fader_seq, 1},
    {"fader2_param_seq", evt_fader_param_seq, 1},
    {"fader3_param", evt_fader_param, 1},
    {"fader3_seq", evt_fader_seq, 1},
    {"fader3_param_seq", evt_fader_param_seq, 1},
    {"blur", evt_blur, 1},
    {"blur_seq", evt_blur_seq, 1},
    {"midiOFF", evt_midi_off, 1},
    {"mouse_position", evt_mouse_position, 1},
    {"mouse_buttons", evt_mouse_buttons, 1},
    {"mouse_wheel", evt_mouse_wheel, 1},
    {"mouse_wheel_button", evt_mouse_wheel_button, 1},
    {"posteffect", evt_posteffect, 1},
    {"combo", evt_combo, 1},
    {"state", evt_state, 1},
    {"insert", evt_insert, 1},
    {"insert+", evt_insert_plus, 1},
    {"insert_rand", evt_insert_rand, 1},
    {"goto", evt_goto, 0},
    {"seek", evt_seek, 0},
    {"forget", evt_forget, 0},
    {"replay_loop", evt_replay_loop, 0},
    {"music", evt_nothing, 0},
    {"music_play", evt_nothing, 0},
    {"music_replay", evt_nothing, 0},
    {"music_stop", evt_music_stop, 0},
    {"module_position", evt_module_position, 1},
    {"module_instrument", evt_module_instrument, 1},
    {"log", evt_log, 1},
    {"time", evt_time, 0},
    {"date", evt_time, 0},
    {"screen_snap", evt_screenshot, 0},
    {"state_snap", evt_state_snap, 0},
    {"timeline_delete_up", evt_timeline_delete_up, 0},
    {"tolvek", evt_tolvek, 0},
    {"nop", evt_nothing, 0},
    {"end", evt_end, 0},
    {"cmd", evt_cmd, 1},
    {"record", evt_record, 0},
    {"screenshot", evt_screenshot, 0},
    {"eof", evt_nothing, 0},
    {"fx_scene_fade", evt_scene_fade, 1},
    {"fx_overlay", evt_overlay, 1},
    {"$define", evt_define, 1},
    {"preset", evt_preset, 1},
    {"shader", evt_shader, 1},
    {"engine", evt_engine, 1},
};

// Returns the index in evt_table, or -1 for a null or unknown name. "midioff" misses the exact
// match and is looked up again as "midiOFF", which the table holds, so the recursion ends after
// one step.
int evt_find(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < evt_name_count; ++i)
    if (std::strcmp(name, evt_table[i].name) == 0) return i;
  // Lines read from files are lower-cased, so a saved controller line arrives as "midioff".
  if (std::strcmp(name, "midioff") == 0) return evt_find("midiOFF");
  return -1;
}

// Unknown names are dropped without a log line. An entry marked as needing a value is skipped when
// the event has none, which is why a handler such as evt_log can use ev->value unchecked.
void evt_apply(rec_event* ev) {
  if (!ev) return;
  const int i = evt_find(ev->name);
  if (i < 0) return;
  if (evt_table[i].needs_value && !ev->value) return;
  evt_table[i].handler(ev);
}

// Copies the comma-separated field n, counted from 0, without the blanks around it: field 1 of "7,
// shift-100" is "shift-100". A null value, a negative n or too few commas leave `out` empty, so
// callers need no check of their own.
void evt_field(const char* value, int n, char (&out)[evt_field_size]) {
  out[0] = 0;
  if (!value || n < 0) return;
  const char* p = value;
  for (; n > 0; --n) {
    p = std::strchr(p, ',');
    if (!p) return;
    ++p;
  }
  // The last field has no comma after it and runs to the end of the text, so a line end left there
  // is trimmed as well.
  const char* end = std::strchr(p, ',');
  if (!end) end = p + std::strlen(p);
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
  // Both trims stop where p meets end, so a field of blanks alone gives length 0. A longer field
  // is cut to leave room for the terminator.
  size_t len = static_cast<size_t>(end - p);
  if (len > evt_field_size - 1) len = evt_field_size - 1;
  std::memcpy(out, p, len);
  out[len] = 0;
}

// Points into `value` itself, so it lives no longer than that text. Blanks after the comma stay:
// "a, b" gives " b". No comma gives null, while "a," gives an empty string.
const char* evt_rest(const char* value) {
  if (!value) return nullptr;
  const char* c = std::strchr(value, ',');
  return c ? c + 1 : nullptr;
}

// `dst` needs room for 30 bytes: at most 29 characters and the terminator. A null `src` gives an
// empty text.
void evt_text_copy(char* dst, const char* src) {
  constexpr size_t limit = 29;
  size_t n = src ? std::strlen(src) : 0;
  if (n > limit) n = limit;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Gives the index in source_rows whose long or short word matches exactly, or -1.
int evt_row_word(const char* word) {
  if (!word) return -1;
  for (int r = 0; r < 4; ++r)
    if (std::strcmp(source_rows[r].word, word) == 0 || std::strcmp(source_rows[r].short_word, word) == 0)
      return r;
  return -1;
}

// The index in `words` is the result, so the order of the pairs matters: "right" and "s3" both
// give 2.
int evt_stage_word(const char* word) {
  static const char* const words[4][2] = {{"down", "s1"}, {"up", "s2"}, {"right", "s3"}, {"master", "mst"}};
  if (!word) return -1;
  for (int s = 0; s < 4; ++s)
    if (std::strcmp(word, words[s][0]) == 0 || std::strcmp(word, words[s][1]) == 0) return s;
  return -1;
}

// A single stage gives 0 to 3, the down and up pair gives 4 and "all" gives 32; anything else,
// null included, gives -1.
int evt_target_word(const char* word) {
  const int s = evt_stage_word(word);
  if (s >= 0) return s;
  if (!word) return -1;
  if (!std::strcmp(word, "downup") || !std::strcmp(word, "updown") || !std::strcmp(word, "s1s2")) return 4;
  if (!std::strcmp(word, "all")) return 32;
  return -1;
}

// The state is saved before anything changes, and each call must be paired with
// evt_modifiers_restore. Names are found anywhere in the text, so "lctrl-shift-64" sets both ctrl
// and shift. The combined ctrl and alt are not saved, as the restore derives them from the left
// and right keys.
evt_modifiers_saved evt_modifiers_hold(const char* text) {
  input_record& in = app_input;
  const evt_modifiers_saved saved{in.left_ctrl, in.right_ctrl, in.left_alt, in.right_alt, in.shift};
  in.ctrl = in.alt = in.shift = 0;
  if (!text) return saved;
  if (std::strstr(text, "lctrl")) in.ctrl = in.left_ctrl = 1;
  if (std::strstr(text, "rctrl")) in.ctrl = in.right_ctrl = 1;
  if (std::strstr(text, "lalt")) in.alt = in.left_alt = 1;
  if (std::strstr(text, "ralt")) in.alt = in.right_alt = 1;
  if (std::strstr(text, "shift")) in.shift = 1;
  return saved;
}

// Rebuilds ctrl and alt from the saved sides, so either side held before the call sets them again.
void evt_modifiers_restore(const evt_modifiers_saved& s) {
  input_record& in = app_input;
  in.left_ctrl = s.lctrl;
  in.right_ctrl = s.rctrl;
  in.left_alt = s.lalt;
  in.right_alt = s.ralt;
  in.shift = s.shift;
  in.ctrl = (s.lctrl || s.rctrl) ? 1 : 0;
  in.alt = (s.lalt || s.ralt) ? 1 : 0;
}

// Lets names such as "nop" and "eof" be known to the table without any effect.
void evt_nothing(rec_event*) {}

void evt_music_stop(rec_event*) { snd_stop(0); }

// The value is passed as an argument, not as the format, so a percent sign in it is logged as it
// stands.
void evt_log(rec_event* ev) { log_msg("%s", ev->value); }

void evt_time(rec_event*) {
  char stamp[64];
  str_timestamp(stamp, sizeof stamp);
  log_msg("%s", stamp);
}

void evt_end(rec_event*) { eng_state = 2; }

// Serves both "screen_snap" and "screenshot".
void evt_screenshot(rec_event*) {
  app_print_request = 0;
  snap_screen_request = 1;
  if (gui_present) gui_snap_screen_start();
}

// Just raises a flag, so repeats before it is taken count as one request.
void evt_state_snap(rec_event*) { snap_state_request = 1; }

// From the next frame the clock advances by the export step; a second "record" starts the
// count again.
void evt_record(rec_event*) {
  app_print_request = 0;
  eng_video_export = 1;
  eng_video_frames = 0;
}

// A controller message as the MIDI input records it: "control or number, [modifiers-]value",
// with the line's modifiers held for the call.
void evt_midi_off(rec_event* ev) {
  char control[evt_field_size], text[evt_field_size];
  evt_field(ev->value, 0, control);
  evt_field(ev->value, 1, text);
  // A control name first (table order), else the number the text gives (0 for none).
  int32_t cc = midi_control_cc(control);
  // A negative result means the field is no control name. Numbers outside 0..255 become 0 here;
  // the cast below would otherwise wrap 300 to 44.
  if (cc < 0) cc = str_atoi(control);
  if (cc < 0 || cc > 255) cc = 0;
  // The value follows the last dash, since modifiers may bring several: "lctrl-shift-64" gives 64.
  // Without a dash the whole text is read.
  const char* dash = std::strrchr(text, '-');
  const int32_t value = str_atoi_clamped(dash ? dash + 1 : text, 0, 127);
  const evt_modifiers_saved saved = evt_modifiers_hold(text);
  midi_dispatch_cc(static_cast<uint8_t>(cc), static_cast<uint8_t>(value));
  evt_modifiers_restore(saved);
}
