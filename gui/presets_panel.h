// The PRESETS panel: the launcher banks as an 8 x 8 thumbnail grid per bank, the selection of a
// preset (with its scene fade), the automatic preset change the mixer runs, and the panel's
// settings, which the mixer's MIDI controls write too. Engine thread only.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_window.h"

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
// The transitions by index, fields separated by '|'.
extern const char gui_presets_transitions[];
// "TIMELINE mode" of the panel is the timeline's `timeline_mode_on` (gui/timeline.h).

extern gui_window gui_presets_window;
// The auto-play frame and the thumbnail of a preset without picture (the timeline's ruler too).
extern image gui_presets_sel, gui_presets_noicon;

// Zero settings (as before the builder ran) with the name picture released; page and last
// preset cleared too (tests, end of a run).
void gui_presets_reset();
void gui_presets_build();
// Frees the panel's window and pictures (end of a run); the settings stay.
void gui_presets_release();
void gui_presets_select(int32_t bank, int32_t slot);
void gui_presets_select_note(int32_t note);
void gui_presets_redraw();
// The automatic change's step for one tick of ms milliseconds (the mixer tick calls it).
void gui_presets_autochange(int32_t ms);
// "c 3", "c#3" (the sharp written "##" for the printer), "none" for 128.
const char* gui_presets_note_label(int32_t option);
// Setting the autochange time through here keeps it at 1 ms or more.
void gui_presets_set_autochange_time(int32_t ms);
