// The mixer's keyboard commands, the typed event line, the state browser and the named MIDI
// controls of the mixer.
#pragma once
#include <cstdint>

// Keyboard (engine thread): the mixer keyboard for the key in app_input.
void mix_key_input();
extern int32_t state_browser_index;  // file last chosen by the browser
extern int32_t focus_press_time;     // eng_time_ms of the last Right Ctrl + Right that gave focus 3
extern uint8_t line_entry_on;        // 1 while an event line is typed
constexpr int line_entry_max = 64;
extern char line_entry_text[line_entry_max + 1];

// The character receiver installed while a line is typed.
void mix_line_entry_char(int32_t ch);
// Next (dir > 0) or previous (dir < 0) ".crs" file of "browse_states_dir" (a folder under the
// loose-file folder), else of the folder states are saved into ("state_dir"), inserted as an
// "insert" event not yet played. Does nothing when the folder has none.
void mix_state_browse(int dir);
// Right Ctrl + R: the mixer reset and the switches that go with it.
void mix_reset_all_keys();

// MIDI. A control acts when the controller of the message is the one its configuration key
// of the same name assigns (0..127).
enum mix_midi_reading : uint8_t {
  midi_read,         // v
  midi_read_255,     // v x 2, 127 gives 255
  midi_read_maps,    // 0 .. fader maps - 1 spread over 0..127
  midi_toggle,       // flips a 32-bit switch
  midi_toggle_byte,  // flips an 8-bit switch
  midi_changed,      // runs once per message
  midi_value,        // the action scales v itself
  midi_row_ctrl,     // v into the "rand" variable while a Ctrl key is held, else the plain one
};
struct mix_midi_control {
  const char* name;
  mix_midi_reading reading;
  int32_t* target;          // int targets (null for actions)
  int32_t* target_ctrl;     // midi_row_ctrl: the Ctrl-held target
  uint8_t* target_byte;     // midi_toggle_byte
  void (*action)(int32_t v);
};
extern const mix_midi_control mix_midi_controls[];  // ended by a row with a null name
extern const int mix_midi_control_count;

// The controller the mapper bound a control to, -1 when unassigned or not 0..127.
int32_t mix_midi_control_cc(const char* name);
// One controller value to every control assigned to `cc`, in table order.
void mix_midi_cc(int32_t cc, int32_t value);
// The mixer's step of a controller dispatch: every control of the table that is changed.
void mix_midi_input();
// Applies one named control as if its controller sent `value`; 0 when no control has the name.
int mix_midi_control_apply(const char* name, int32_t value);
// A MIDI pad: the launcher slot whose note it is becomes the selected preset and is scheduled;
// with preset cross-fades on the scene change is recorded with its transition.
void mix_launch_preset(uint8_t note);

extern int32_t mix_master_volume;  // 0..100
