// The mixer panel of the main GUI: "MIXER ALL" with the three fader windows and "MIXER MASTER"
// as its children, and the one-row "INFO LINE" with the key and touch-pad focus. Widgets bind
// the mixer state through the mixer parameters' names; the callbacks below translate.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gui/gui_widgets.h"

struct param_gen;

// The 26 cross-fade modes in the mode table's order: name, 10-cell label, mode button or -1.
struct gui_fader_mode_row {
  const char* mode;
  const char* label;
  int32_t button;
};
extern const gui_fader_mode_row gui_fader_modes[26];

// Windows (tests reach them; fader 3's exists but is not shown while gui_preview_col is 0).
extern gui_window gui_mixer_all_window, gui_mixer_master_window, gui_info_line_window;
extern gui_window gui_mixer_fader_windows[3];

// Builders of the bring-up, and the main GUI's redraw, hide and end of run.
void gui_mixer_build();
void gui_info_line_build();
void gui_mixer_redraw();
void gui_mixer_hide();
void gui_mixer_shutdown();

// Fader callbacks, fader 1..3.
const char* gui_fader_mode_text_n(int32_t fader);
int32_t gui_fader_mode_index_n(int32_t fader);
// Selects the mode of button i and leaves a played "fader"/"fader2"/"fader3" line.
void gui_fader_mode_pick_n(int32_t fader, int32_t i);
// The map thumbnails (8-bit 32 x 24) and the index each last showed (-1: copy again).
extern image gui_fader_thumbs[3];
extern int32_t gui_fader_thumb_shown[3];
void gui_fader_map_wheel_n(int32_t fader, int32_t x, int32_t y, int32_t wheel);
void gui_fader_map_show_n(int32_t fader);
void gui_fader_invert_map();
// Generator wave name and its click (arg: the param_gen).
const char* gui_gen_wave_text(uintptr_t gen, uint8_t* force);
void gui_gen_wave_next(uintptr_t gen);

// Master callbacks.
int32_t gui_blur_type_index();
void gui_blur_type_pick(int32_t i);
int32_t gui_tdist_type_index();
void gui_tdist_type_pick(int32_t i);
void gui_slider_colorize_draw(gui_w_slider* d);
void gui_slider_colour_draw(gui_w_slider* d);
void gui_slider_keycol_draw(gui_w_slider* d);
// The colorize, colour and key-colour bars (tests read their pictures).
extern gui_w_slider gui_mixer_colorize_bar, gui_mixer_colour_bar, gui_mixer_keycol_bar;

// Info line callbacks.
const char* gui_key_focus_text(uintptr_t, uint8_t*);
void gui_key_focus_next(uintptr_t);
const char* gui_pad_focus_text(uintptr_t, uint8_t*);
