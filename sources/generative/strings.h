// The "strings" source: strings that vibrate with the sound spectrum. Five white strings in
// perspective (type 0), or one string close up over a warped dotted grid with blades standing
// out of it (any other type).
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

constexpr int32_t strings_history_size = 1280;  // five groups of 256
constexpr int32_t strings_point_count = 191;    // 95 quadratic pieces
constexpr float strings_focal = 1024.0f;

struct strings_path {
  float segments;  // 95 once built
  float points[strings_point_count][3];  // even: on the curve; odd: control points
};

struct strings_block {
  int32_t type;      // 0 five strings, else one string
  int32_t start_ms;  // engine time of the last reset or "type" line: the blades' timing origin
  int32_t fade;      // 0 blades uncovered by a wipe, else blades that grow
  float history[strings_history_size];
  strings_path paths[5];
};

// Blades of one single-string frame, for tests: drawn, left out by the wipe, left out for want
// of a normal; the rightmost projected base of a drawn blade and the leftmost of a hidden one.
struct strings_blade_stats {
  int32_t drawn = 0;
  int32_t hidden = 0;
  int32_t flat = 0;
  float drawn_max_x = -1e30f;
  float hidden_min_x = 1e30f;
};

int strings_proc(int32_t msg, source_ctx* ctx);

// Shifts the current mode's history by one frame, stores the new bins and rebuilds the paths.
// `spectrum` holds at least 20 values.
void strings_update(strings_block* b, const float* spectrum);
// One path from the flat history values of one group (97 are read). single: the close-up
// string, else one of the five.
void strings_path_build(strings_path* p, float a, float b, const float* h, float c, bool single);
// The 3D point of a path at t (0 to just under its segment count).
void strings_sample(const strings_path* p, float t, float out[3]);
// The frame: update, clear, then the mode's drawing. `row` is the triangle filler's slot.
void strings_render(strings_block* b, uint32_t* frame, int32_t row);
// Single-string mode's background: the undulating dotted grid of the engine time.
void strings_grid_draw(uint32_t* frame);
// One dotted line of the grid: screen ends (cut toward zero) and opacity.
struct strings_grid_line {
  int32_t x0, y0, x1, y1, opacity;
};
// The grid's lines in drawing order, at most `room` of them into `out`; returns how many the
// grid draws at this frame size and engine time.
int32_t strings_grid_lines(strings_grid_line* out, int32_t room);
// The five strings, then the output-shader choice of the mode.
void strings_five_draw(uint32_t* frame, const strings_block* b);
strings_blade_stats strings_single_draw(uint32_t* frame, const strings_block* b, int32_t row);
