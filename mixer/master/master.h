// The mixer's master stage: blur, colour stage, time distortion and output finishing. It runs
// on the engine thread inside the mixer frame, on frame_target and frame_pool.frame_output.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "mixer/mixer_state.h"

// ---- colour stage ----
extern const uint8_t mix_curve_bright[256];  // tone curve at brightness 127
extern const uint8_t mix_curve_dark[256];    // tone curve at brightness 0
// Channel tables [0] blue, [1] green, [2] red, rebuilt every normal frame.
extern uint8_t mix_colour_lut[3][256];

// The settings the tables are built from, after their generators.
struct mix_colour_settings {
  int32_t colorize_color, colorize, brightness, contrast;
  int32_t key_down, key_up, key_color, key_level_clear;
};
// The effective settings of this frame: the mixer parameters plus mix_gen's first output
// where the _gen switches say so (colour index wrapped by 255, strengths clamped).
mix_colour_settings mix_colour_settings_now();
// Builds channel tables and the 768-entry grey table from explicit settings.
void mix_colour_tables_from(const mix_colour_settings& s, uint8_t lut[3][256], uint8_t grey[768]);
// mix_colour_lut and mix_grey_lut from the mixer parameters.
void mix_colour_tables_build();
// frame_target -> frame_pool.frame_output through the tables (grey path when `gray` is on).
void mix_colour_apply();

// ---- blur ----
struct mix_blur_method {
  void (*proc)(int32_t strength);  // 1..127; leaves the blurred picture in frame_target
  const char* name;
  char key;
};
extern const mix_blur_method mix_blur_methods[];  // six rows and a null row
extern uint8_t mix_blur_primed;  // mix_blur_buffer holds the running blur's picture

void mix_blur_motion(int32_t strength);
void mix_blur_lumasatur(int32_t strength);
void mix_blur_luma(int32_t strength);
void mix_blur_horizontal(int32_t strength);
void mix_blur_vertical(int32_t strength);
void mix_blur_gausian(int32_t strength);
// Row index by exact name or by key character; -1 when none.
int mix_blur_find_name(const char* name);
int mix_blur_find_key(char key);

// This frame's method name (the sequencer's history entry while blur_seq_play is on, else
// blur_method); also kept for mix_master_stage.
const char* mix_blur_pick_method();
// The name the last pick gave ("motion" before the first).
const char* mix_blur_frame_method();
// 1 when the blur ran (the caller then owes mix_blur_end(1) after the colour stage).
int mix_blur_run(const char* name);
void mix_blur_end(int ran);

// ---- time distortion ----
// Ring, index, plane and plane cache of one caller: the mixer owns `mix_distort`, the copper
// source its own, so the two never step on each other's ring.
constexpr int mix_distort_slots = 17;
struct mix_distort_state {
  uint32_t* ring;  // 17 frames of screen_width x screen_height, slot k at k x W x H
  uint8_t* plane;  // one delay byte per pixel
  int32_t index;   // slot of the next frame
  uint8_t primed;
  uint8_t owned;   // ring and plane came from mix_distort_alloc
  int32_t cache_amount, cache_map;
  int64_t pixels;  // W x H the buffers were made for
};
extern mix_distort_state mix_distort;
// Own buffers at the current screen size; 1 done, 0 (logged, buffers null) out of memory.
int mix_distort_alloc(mix_distort_state* st);
void mix_distort_free(mix_distort_state* st);
// One step on a frame of the screen size: store, then (amount > 0) show each pixel from the
// frame its delay names. type 2 jumps in whole frames, every other type blends neighbours.
// `map_plane` is the delay source of types other than 3 (null: all delays 0); `map_index`
// keys the plane cache. The amount is clamped to 0..128.
void mix_distort_step(mix_distort_state* st, uint32_t* frame, int32_t amount, int32_t type,
                      int32_t map_index, const uint8_t* map_plane);
// With the mixer's parameters (time_distort, _gen, _map, _type); used by the copper source.
void mix_time_distort(mix_distort_state* st, uint32_t* frame);
// The mixer's step on frame_pool.frame_output; type 0 empties the ring logically.
void mix_time_distort_apply();

// ---- order and finishing ----
// The picture the mixer key 'L' shows additively at (560, 20) of the output; nothing loads
// one by default.
extern uint8_t overlay_on;
// The output shader picture (32-bit, screen-sized; "output_shader"), loaded at start-up.
extern image output_shader_image;
extern image overlay_picture;
void mix_overlay_picture_draw();
// Blur run, colour tables and apply, blur end, time distortion, overlay picture.
void mix_master_stage(int32_t delta_ms);
// Shift, output shader picture, master level, row blanking on frame_pool.frame_output.
void mix_output_finish();

// Older names of the same things.
using blur_mode_entry = mix_blur_method;
inline uint8_t (&master_table)[3][256] = mix_colour_lut;
inline const uint8_t (&brightness_up_curve)[256] = mix_curve_bright;
inline const uint8_t (&brightness_down_curve)[256] = mix_curve_dark;
inline const mix_blur_method* const blur_modes = mix_blur_methods;
inline uint8_t& blur_active = mix_blur_primed;
inline uint8_t& td_primed = mix_distort.primed;
inline int32_t& td_index = mix_distort.index;
inline void mix_colour_tables() {
  mix_colour_tables_build();
  mix_colour_apply();
}
