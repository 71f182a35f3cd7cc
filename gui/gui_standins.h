// Least stand-ins for GUI state that the mixer's key and MIDI commands write before the GUI's
// panels exist: the redraw counter, the F12 flag and the PRESETS panel's settings and
// selection. Tests read them directly.
#pragma once
#include <cstdint>

extern int32_t redraw_count;  // a full redraw when gui_full_redraw reaches it
extern uint8_t gui_f12_flag;  // toggled by F12 and by Right Ctrl + 4

struct gui_presets_t {
  uint8_t autochange;
  int32_t autochange_time;  // ms
  uint8_t xfade;            // preset cross-fades on
  int32_t xfade_time;       // ms
  int32_t transition;       // index into gui_presets_transitions
  int32_t param;
  int32_t page;             // the page shown
  char selected_name[64];
  int32_t selected_page;
  int32_t selected_slot;    // -1 none
  int32_t name_shown;       // the name widget's last shown value (redraw when it differs)
};
extern gui_presets_t gui_presets;
// The transitions by index, fields separated by '|'.
extern const char gui_presets_transitions[];
void gui_presets_reset();
