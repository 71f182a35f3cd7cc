// The named mixer parameters: one static table over the int fields of the mixer state, with
// ranges and text forms. Events, saved states, the recorder, MIDI and the GUI use it.
#pragma once
#include <cstdint>

struct mixer_param {
  const char* name;
  int32_t* value;
  int32_t last;  // last recorded or set by name; -1 in the static table
  int32_t min;
  int32_t max;
  int32_t (*from_text)(const char* text, int32_t min, int32_t max);
  void (*to_text)(int32_t value, char* buf, int buf_size);
};

// 122 rows in state-file order, ended by a row with a null name.
extern mixer_param mixer_params[];
constexpr int mixer_param_count = 122;
// Room for any value an event line carries (a line holds at most 1,023 characters), so a
// long map name is never cut into another map's or none.
constexpr int mix_param_text_size = 1024;

mixer_param* mix_param_find(const char* name);
// Sets the variable from an event value (clamped, words for switches, directions and the
// time distort kind) and stores it as the row's last recorded value. A direction row takes
// "down" as -1 and any other text as 1.
void mix_param_set_text(mixer_param* row, const char* text);
// The variable's text form: a map name for the map rows, else the decimal number.
void mix_param_text(const mixer_param* row, char* buf, int buf_size);

// Fader-map names <-> indexes of the loaded fader maps.
int32_t fadermap_from_text(const char* text, int32_t min, int32_t max);
void fadermap_to_text(int32_t index, char* buf, int buf_size);
int32_t fader_rotate_pos_set(const char* text, int32_t min, int32_t max);
int32_t fader2_rotate_pos_set(const char* text, int32_t min, int32_t max);
int32_t fader3_rotate_pos_set(const char* text, int32_t min, int32_t max);

// The "mixer" / "value" event: "name,value", both trimmed; an unknown name does nothing.
void mix_event_value(const char* value);
// The event-line entry: 1 when `name` is "mixer" or "value" (and the value was applied).
int mix_event_apply(const char* name, const char* value);
// After start-up: every row's last recorded value := its variable, so nothing is recorded.
void mix_params_mark_start();
// The recorder's walk: for every row whose variable differs from its last recorded value,
// `emit` gets the name and "name,text" (may be null to only update), then last := variable.
using mix_param_emit = void (*)(const char* event_value);
void mix_params_record_changes(mix_param_emit emit);
