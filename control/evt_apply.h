// The event-line interpreter: every due event of the record list that the special step leaves
// is carried out here, by exact name through one table of 56 names in matching order.
#pragma once
#include <cstdint>

#include "control/control.h"

struct source_ctx;

using evt_handler = void (*)(rec_event* ev);
struct evt_entry {
  const char* name;
  evt_handler handler;
  uint8_t needs_value;  // 1: an event without a value does nothing
};
constexpr int evt_name_count = 59;
extern const evt_entry evt_table[evt_name_count];

// Carries out one event; a name outside the table is ignored without a word.
void evt_apply(rec_event* ev);
// Table index of an exact name (and the lower-case "midioff" a script line becomes), -1 none.
int evt_find(const char* name);

// Fields of a value: comma-separated, trimmed, at most 128 characters (longer ones are cut).
constexpr int evt_field_size = 129;
void evt_field(const char* value, int n, char (&out)[evt_field_size]);
// The untrimmed rest after the value's first comma; null when there is no comma.
const char* evt_rest(const char* value);
// Copies at most 29 characters: the size of the mixer's mode, parameter and blur texts.
void evt_text_copy(char* dst, const char* src);

// Word sets naming mixer rows; -1 selects nothing.
int evt_row_word(const char* word);     // a row's word or short word, rows 0..3
int evt_stage_word(const char* word);   // down/s1 0, up/s2 1, right/s3 2, master/mst 3
int evt_target_word(const char* word);  // the stage words, downup/updown/s1s2 4, all 32

// Small events.
void evt_nothing(rec_event* ev);
void evt_music_stop(rec_event* ev);
void evt_log(rec_event* ev);
void evt_time(rec_event* ev);
void evt_end(rec_event* ev);
void evt_screenshot(rec_event* ev);
void evt_state_snap(rec_event* ev);
void evt_record(rec_event* ev);
void evt_midi_off(rec_event* ev);

// Rows, sources and input.
void evt_source(rec_event* ev);
void evt_key_event(rec_event* ev);  // "key_down" and "key_up"
void evt_mouse_position(rec_event* ev);
void evt_mouse_buttons(rec_event* ev);
void evt_mouse_wheel(rec_event* ev);
void evt_mouse_wheel_button(rec_event* ev);
// A replay that ends (nothing of its origin waits to play), seeks or is replaced lets go of the
// buttons its mouse lines hold; buttons held by live lines (OSC, MIDI, typed) stay down until a
// line lets go. Once a frame, after the playback and the replay loop.
void evt_line_buttons_check();
void evt_posteffect(rec_event* ev);
void evt_combo(rec_event* ev);
void evt_state(rec_event* ev);

// Mixer, faders and show effects.
void evt_mixer(rec_event* ev);  // "mixer" and "value"
void evt_fader(rec_event* ev);  // "fader", "fader2", "fader3"
void evt_fader_param(rec_event* ev);
void evt_fader_seq(rec_event* ev);
void evt_fader_param_seq(rec_event* ev);
void evt_blur(rec_event* ev);
void evt_blur_seq(rec_event* ev);
void evt_tolvek(rec_event* ev);
void evt_scene_fade(rec_event* ev);
void evt_overlay(rec_event* ev);
void evt_shader(rec_event* ev);
void evt_engine(rec_event* ev);

// The single modifier bytes of the input record, saved while an event holds the modifiers its
// key text names ("lctrl", "rctrl", "lalt", "ralt", "shift" anywhere in the text).
struct evt_modifiers_saved {
  uint8_t lctrl, rctrl, lalt, ralt, shift;
};
evt_modifiers_saved evt_modifiers_hold(const char* key_text);
// Puts the saved bytes back and derives any-ctrl and any-alt from them.
void evt_modifiers_restore(const evt_modifiers_saved& saved);
