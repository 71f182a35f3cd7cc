// The one state record of the mixer: fader positions, modes and their histories, per-fader
// settings, the master stage's settings and the mixer's five generators. Most int fields are
// the variables of the named mixer parameters (mix_params.h). Plain data: the reset clears it
// with one fill.
#pragma once
#include <cstdint>

#include "gfx/hue_palette.h"
#include "gfx/image.h"
#include "mixer/param_gen.h"

constexpr int mix_text_len = 30;  // mode names, parameter texts, blur method names
constexpr int mix_history_len = 8;

struct fader_mode_state {
  char name[mix_text_len];   // cross-fade mode name, "cross" at reset
  char param[mix_text_len];  // its parameter text
};

struct mixer_state {
  // Per-frame bookkeeping.
  uint8_t mix_row_rendered[4];       // row 0..3 rendered in this frame
  uint8_t mix_input_requests[4][4];  // [requesting row][input 0..3]
  uint8_t mix_input_wanted[4];       // per input, the rows asking for it

  // Fader positions: the operator's values and this frame's (plus the generators).
  int32_t cross_fade, cross_fade2, cross_fade3;
  int32_t cross_fade_work, cross_fade2_work, cross_fade3_work;
  int32_t eng_frame_delta;  // ms since the previous frame

  // Maps, master settings.
  int32_t fader_map, fader_map_3rd, fader2_map, fader3_map;
  int32_t blur, blur_gen;
  int32_t time_distort, time_distort_gen, time_distort_map;
  int32_t contrast, contrast_gen;
  int32_t brightness, brightness_gen;  // 64 is neutral
  int32_t colorize, colorize_gen, colorize_color, colorize_color_gen;
  int32_t key_down, key_up, key_color;

  fader_mode_state fader_state[3];

  // Fader 1.
  int32_t fader_mix, fader_invert, fader_outline, fader_outline_fade, fader_outline_fade_dir;
  int32_t fader_rotate, fader_rotate_dir;
  float fader_rotate_accum;
  int32_t fader_rotate_pos, fader_rotate_gen, fader_rotate_add;
  char fader_seq[mix_history_len][mix_text_len];
  char fader_param_seq[mix_history_len][mix_text_len];
  int32_t fader_seq_index, fader_seq_play;
  float fader_seq_pos;
  int32_t fader_seq_delay;
  // Fader 2.
  int32_t fader2_mix, fader2_invert, fader2_outline, fader2_outline_fade, fader2_outline_fade_dir;
  int32_t fader2_rotate, fader2_rotate_dir;
  float fader2_rotate_accum;
  int32_t fader2_rotate_pos, fader2_rotate_gen, fader2_rotate_add;
  char fader2_seq[mix_history_len][mix_text_len];
  char fader2_param_seq[mix_history_len][mix_text_len];
  int32_t fader2_seq_index, fader2_seq_play;
  float fader2_seq_pos;
  int32_t fader2_seq_delay;
  // Fader 3.
  int32_t fader3_mix, fader3_invert, fader3_outline, fader3_outline_fade, fader3_outline_fade_dir;
  int32_t fader3_rotate, fader3_rotate_dir;
  float fader3_rotate_accum;
  int32_t fader3_rotate_pos, fader3_rotate_gen, fader3_rotate_add;
  char fader3_seq[mix_history_len][mix_text_len];
  char fader3_param_seq[mix_history_len][mix_text_len];
  int32_t fader3_seq_index, fader3_seq_play;
  float fader3_seq_pos;
  int32_t fader3_seq_delay;

  int32_t fader_key_level, fader2_key_level, fader3_key_level;
  char blur_method[mix_text_len];
  char blur_method_history[mix_history_len][mix_text_len];
  int32_t blur_method_history_pos;
  int32_t blur_seq_play;
  float blur_seq_pos;
  int32_t fader_outline_r, fader_outline_g, fader_outline_b;
  int32_t fader2_outline_r, fader2_outline_g, fader2_outline_b;
  int32_t fader3_outline_r, fader3_outline_g, fader3_outline_b;
  mix_rgb fader_outline_colour, fader2_outline_colour, fader3_outline_colour;
  param_gen cross_fade_gen, cross_fade2_gen, cross_fade3_gen, mouse_gen, mix_gen;
  uint8_t mix_scanline_blank;
  int32_t mix_scanline_blank_top, mix_scanline_blank_bottom;
  int32_t key_level_clear;
  int32_t time_distort_type;  // 0 off, 1 "norm", 2 "fast", 3 "framemap"
  int32_t gray;
  int32_t effect_row_start, effect_row_start_add, effect_row_start_add_rand;
  int32_t effect_row_pos, effect_row_pos_add, effect_row_pos_add_rand;
  int32_t effect_row_size, effect_row_size_rand;
  int32_t mix_master_level;      // 255 leaves the output unchanged
  int32_t mix_gen_master_level;  // 0..127, scales every generator's outputs
  int32_t midi_note;             // 255 for none
};

extern mixer_state mix_state;

// One fader's own settings by pointer, so code that treats the three alike need not spell
// out fader_, fader2_ and fader3_. `f` is 0..2; anything else gives fader 1's.
struct fader_refs {
  int32_t* position;  // cross_fade, cross_fade2, cross_fade3
  int32_t* work;      // cross_fade_work ..
  int32_t* map;
  int32_t* mix;
  int32_t* invert;
  int32_t* outline;
  int32_t* outline_fade;
  int32_t* outline_fade_dir;
  int32_t* rotate;
  int32_t* rotate_dir;
  float* rotate_accum;
  int32_t* rotate_pos;
  int32_t* rotate_gen;
  int32_t* rotate_add;
  char (*seq)[mix_text_len];
  char (*param_seq)[mix_text_len];
  int32_t* seq_index;
  int32_t* seq_play;
  float* seq_pos;
  int32_t* seq_delay;
  int32_t* key_level;
  int32_t* outline_r;
  int32_t* outline_g;
  int32_t* outline_b;
  mix_rgb* outline_colour;
  param_gen* gen;
  fader_mode_state* state;
};
fader_refs mix_fader(int f);

// Puts the whole record into its start state.
void mix_reset();

// Mixer globals outside the record, made once by mix_init at the screen size and never freed.
// A buffer whose allocation failed stays null; its users skip their step.
// One pool-sized frame (frame_bytes()): the master blur's feedback picture; it exchanges
// roles with frame_target. The time-distortion ring belongs to its callers (master stage).
extern uint32_t* mix_blur_buffer;
extern uint8_t mix_grey_lut[768];   // indexed by B + G + R
extern uint8_t mix_sat_table[512];  // saturating byte sum
extern char mix_fkey_sources[11][64];       // F1..F10 ("f%d"), entry 0 unused
extern char mix_ctrl_fkey_sources[11][64];  // Ctrl+F1..F10 ("cf%d")
extern image mix_mask;              // "motionblur/mask.tga" at the screen size, or empty
// The mixer's start-up: mask, buffers, tables, F-key sources, then the transitions' data and
// the overlay buffers. Once, after faders_init and before mix_reset.
void mix_init();
// 1 when every start-up buffer exists.
int mix_init_ok();
// Hooks of the preset transitions and the overlay generators, empty until they exist.
void mix_transitions_init();
void overlay_gen_init();
