// The spectrum source: line patterns of the sound spectrum around a centre point (scene 0),
// the spectrum written into colour channels along a column and a row (scene 1) and a shape
// deformed by the spectrum, outlined by the row's render slot (scene 4). Steered only by keys,
// the mouse and the row's knobs; no panel and no parameter lines. Each mixer row keeps its own
// spectrum rows and working shapes, so rows render it at the same time on different threads.
#pragma once
#include <cstdint>

#include "gfx/model.h"
#include "sources/host/source_host.h"

struct spectrum_params {
  uint8_t scene_no;
  int32_t center_x, center_y;
  uint8_t clear_frame;
  float floor_level;
  int32_t outline_alpha;
  int32_t scroll_speed, scroll_pos;
  uint8_t shape_bits, shape_random;
  float line_angle;
  uint8_t angle_reverse;
  int32_t line_gain;
  uint8_t bar_lines, bar_blue, bar_green, bar_red;
  uint8_t snapshot_on;
  int32_t scene3_count, scene3_size;
  uint8_t scene3_switch[4];  // L, K, H, J
  uint8_t scene3_select;
  float shape_amplitude;
  uint8_t depth_from_y, height_abs, use_geosphere, height_flip, tilt_z, tilt_x, use_pyramid, shape_twist;
  float scene5_level, scene5_angle;
  int32_t scene5_count;
  uint8_t scene5_switch[3];  // F, M, S
  uint8_t history_shift;
  float scene5_value, scene5_value2;
  uint8_t scene5_switch_v;
};

constexpr int32_t spectrum_bins = 1024;
constexpr int32_t spectrum_history = 32;   // row 0 the working spectrum, 1..31 the history
constexpr int32_t spectrum_row_slots = 4;  // mixer rows 0..3 (higher rows render on the engine thread as row 0)
constexpr int32_t spectrum_shapes = 5;     // sphere, geosph, pyramid, line_128, plane
constexpr int32_t spectrum_snapshot_bytes = 640 * 480 * 4;
constexpr int32_t spectrum_ring_bytes = 65556;

extern spectrum_params spectrum_live;

int spectrum_proc(int32_t msg, source_ctx* ctx);
// Appends 16-bit little-endian samples to the sample ring (nothing calls it in the engine);
// returns how many were stored.
int32_t spectrum_push_samples(const uint8_t* samples, int32_t byte_count);

// The shared and per-row state, for the scenes and tests.
struct spectrum_state {
  model rest[spectrum_shapes];
  model work[spectrum_row_slots][spectrum_shapes];
  mat4 camera;
  uint8_t* ring;
  uint8_t* snapshot;
  bool initialised;
};
extern spectrum_state spectrum_shared;
// The spectrum rows of row slot r (spectrum_history x spectrum_bins floats).
float* spectrum_rows(int32_t slot);
int32_t spectrum_ring_position();
// Releases what message 0 made (tests).
void spectrum_release();

// Scenes (spectrum_scenes.cpp), drawn from the slot's working spectrum into a frame of
// screen_width x screen_height.
void spectrum_draw_shape(spectrum_params* p, const float* w, uint32_t* frame);
void spectrum_scene_bars(const spectrum_params* p, const float* w, uint32_t* frame);
void spectrum_scene_shape(const spectrum_params* p, const float* w, int32_t slot, uint32_t* frame);
