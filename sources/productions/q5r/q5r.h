// The "q5r" source: figures of eleven kinds (1..13, no 4 or 11), each owning one slot, switched
// on, restarted and off by a timed event table read once from "demos/q5r/inst.dat" or by the
// letter keys. The slots, the table and its index, the cell list and the figures' own variables
// exist once per process (one show per program run); rows showing the source render it in
// row order. The "q5rintro" title source sits beside it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sources/host/source_host.h"

struct q5r_slot {
  int32_t launch;  // non-zero: start (again) in this frame
  int32_t active;  // 0: skipped; the figure's answer after each step
  int32_t param;   // carried from the table, read by no figure
  int32_t size;    // kind 7 arm length factor, kind 12 spread
};

struct q5r_event {
  int32_t time;  // ms after the reset
  int32_t slot;
  q5r_slot state;
};

struct q5r_chain_ring {
  int32_t x, y, speed;
};
struct q5r_star_point {
  double a, b, c, dx, dy, angle;
};
struct q5r_pinwheel {
  int32_t live;
  float shape_x[16];
  float shape_y[16];
  float scale;
  float rate;
};
struct q5r_burst_arm {
  float angle, spin, bend, bend_speed, length;
};
struct q5r_point {
  int32_t x, y;
};
struct q5r_target {
  int32_t x, y, age;
};

struct q5r_block {
  int32_t step_count;
  q5r_chain_ring chain_rings[240];
  q5r_star_point star_points[16];
  int32_t cell_count;
  int32_t cell_total;
  int32_t spot_x, spot_y;
  q5r_pinwheel pinwheels[16];
  int32_t drift_x[64], drift_y[64], drift_age[64];
  q5r_burst_arm burst_arms[32];
  int32_t bead_x[64], bead_y[64];
  int32_t bead_next;
  q5r_point fractal_prev, fractal_cur;
  int32_t bolt_built, bolt_count;
  q5r_target targets[16];
  int32_t centre_x, centre_y;
  int32_t start_ms;
};

// The figures' colours, r, g, b.
inline constexpr uint8_t q5r_white[3] = {255, 255, 255};
inline constexpr uint8_t q5r_amber[3] = {255, 192, 0};
inline constexpr uint8_t q5r_yellow[3] = {255, 255, 0};
inline constexpr uint8_t q5r_blue[3] = {0, 104, 208};
inline constexpr uint8_t q5r_pink[3] = {255, 0, 132};
inline constexpr uint8_t q5r_green[3] = {128, 255, 0};

constexpr int32_t q5r_slot_count = 64;
constexpr int32_t q5r_event_count = 11677;
constexpr int32_t q5r_record_bytes = 24;
constexpr int64_t q5r_table_bytes = int64_t{q5r_event_count} * q5r_record_bytes;  // 280,248
constexpr int32_t q5r_cell_count = 5461;
constexpr int32_t q5r_bolt_max = 4095;
extern const char q5r_table_name[];  // "demos/q5r/inst.dat"

extern q5r_block q5r_live;
extern q5r_slot q5r_slots[q5r_slot_count];
extern q5r_event q5r_events[q5r_event_count];
extern int32_t q5r_event_total;  // records the table holds (0 after a failed read)
extern int32_t q5r_event_next;
extern q5r_point q5r_cells[q5r_cell_count];
extern const int32_t q5r_draw_order[11];

// The figures' own variables (no reset touches them).
extern int32_t q5r_trail_start, q5r_trail_fade;
extern int32_t q5r_pinwheel_next, q5r_pinwheel_steps;
extern float q5r_pinwheel_turn;
extern int32_t q5r_spiral_fade;
extern float q5r_spiral_phase;
extern int32_t q5r_burst_fade, q5r_burst_count;
extern float q5r_burst_radius;
extern float q5r_fractal_size, q5r_fractal_growth, q5r_fractal_divisor, q5r_fractal_angle;
extern int32_t q5r_fractal_turn;
extern int32_t q5r_chain_cursor;
extern int32_t q5r_bolt_steps;
struct q5r_bolt_segment {
  int32_t x0, y0, x1, y1, x2, y2, depth;
};
extern q5r_bolt_segment q5r_bolt_segments[q5r_bolt_max];
extern int32_t q5r_star_scale;
extern int32_t q5r_target_head, q5r_target_corner;

int q5r_proc(int32_t msg, source_ctx* ctx);
int q5rintro_proc(int32_t msg, source_ctx* ctx);

// Decodes up to 11,677 whole records of six little-endian 32-bit fields into the table and
// rewinds its index; returns the records kept. Records past the data stay zero.
int32_t q5r_load_table(const uint8_t* data, size_t size);
// Init: the table from the data files; a missing or short file logs and leaves it empty.
void q5r_init();
// Puts every process-wide record and variable back to its program-start state.
void q5r_state_clear();
void q5r_reset(q5r_block* b, source_ctx* ctx);
// Applies the records due at eng_time_ms in file order (slots outside 0..63 skipped).
void q5r_apply_events(const q5r_block* b);
// A key press on the source's row.
void q5r_input(const input_record* in);
// One frame: clear, due records, the draw order.
void q5r_frame(q5r_block* b, uint32_t* frame);
void q5r_split_quadrants(q5r_block* b, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t depth);

// Figure steps: each draws one step and answers 1 (go on) or 0 (ended).
int32_t q5r_draw_spiral(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps);
int32_t q5r_draw_cell_trail(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps);
int32_t q5r_draw_pinwheel_tunnel(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps);
int32_t q5r_draw_drift_rings(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps);
int32_t q5r_draw_targets(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps);
int32_t q5r_draw_star(q5r_block* b, uint32_t* f, int32_t launch, int32_t size, int32_t steps);
int32_t q5r_draw_bolt(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps);
void q5r_bolt_grow(q5r_block* b, int32_t x, int32_t y, float angle, float length, int32_t depth);
int32_t q5r_draw_ring_chains(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps);
int32_t q5r_draw_ring_fractal(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps);
int32_t q5r_draw_ray_burst(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps, int32_t size);
// One arm of the burst, a spiral walked outward from `start` in steps of 0.2 pixel turning by
// `step` each, and its tip ring.
void q5r_draw_burst_arm(const q5r_block* b, uint32_t* f, float angle, float step, float length, float start,
                        const uint8_t* col);
int32_t q5r_draw_rising_beads(q5r_block* b, uint32_t* f, int32_t launch, int32_t steps);

// The title's strokes: {x0, y0, x1, y1} in a 128 x 19 box, ended by -1.
extern const int32_t q5rintro_segments[];
struct q5rintro_block {
  int32_t start_ms;
};
extern q5rintro_block q5rintro_live;
void q5rintro_draw(uint32_t* frame, int32_t start_ms);
