// The presets' settings and the selection of a preset: the launcher slot with its scene fade,
// the automatic change the frame runs each tick, and the settings the PRESETS panel and the
// mixer's MIDI controls write. Engine thread only.
#pragma once
#include <cstdint>

#include "gfx/image.h"

struct presets_state_t {
  int32_t page;            // bank shown, 0..7
  char last_name[128];     // the last selected preset's name ("" none)
  uint8_t last_bank, last_slot;
  uint8_t autochange;      // the mixer changes presets by itself
  uint8_t xfade;           // every selection posts a scene fade
  uint8_t xfade_type;      // index into gui_presets_transitions
  int32_t autochange_mode;  // 0 up, 1 down, 2 up and down, 3 random
  int32_t autochange_time;  // ms a preset, kept >= 1
  int32_t autochange_timer;  // ms
  int32_t autochange_last_step;  // -1 none
  int32_t xfade_time;       // ms
  int32_t param;            // third value of the posted scene fade
  image name_picture;       // 8-bit 246 x 8: the last name as the panel shows it
};
extern presets_state_t presets_state;

// Zero settings (as before the panel was built) with the name picture released; page and last
// preset cleared too (tests, end of a run).
void gui_presets_reset();
void gui_presets_select(int32_t bank, int32_t slot);
void gui_presets_select_note(int32_t note);
// The automatic change's step for one tick of ms milliseconds (each frame's tick runs it).
void gui_presets_autochange(int32_t ms);
// Setting the autochange time through here keeps it at 1 ms or more.
void gui_presets_set_autochange_time(int32_t ms);
// A selection hands the preset's name to the console's panel (null: no panel).
using presets_name_fn = void (*)(const char* name);
extern presets_name_fn presets_name_hook;
// A state written or rewritten asks the console's presets grid to draw its icons again, so the
// state's icon shows at once (null: no panel).
using presets_redraw_fn = void (*)();
extern presets_redraw_fn presets_redraw_hook;
