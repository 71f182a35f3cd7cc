// Preset transitions: a short animation from a snapshot of the outgoing picture to the live mix
// of the incoming preset. One runs at a time; the mixer frame calls the snapshot hook first and
// the step once per frame on its normal path.
#pragma once
#include <cstdint>

#include "gfx/model.h"

using trans_init_fn = void (*)(uint32_t* snapshot);
using trans_render_fn = void (*)(uint32_t* dst, uint32_t* snapshot, const uint32_t* current,
                                 int32_t elapsed, int32_t duration, int32_t param);
using trans_param_fn = int32_t (*)(const char* text);

struct preset_transition {
  const char* name;  // null ends the table
  trans_init_fn init;
  uint8_t takes_snapshot;
  trans_render_fn render;
  trans_param_fn param;
};

// Seven kinds and a terminating row; the row index is the kind number.
constexpr int32_t preset_transition_count = 7;
extern const preset_transition preset_transitions[preset_transition_count + 1];
// The transitions by index as the presets panel and the timeline list them, fields separated by '|'.
extern const char gui_presets_transitions[];

enum : uint8_t {
  trans_kind_cross = 0,
  trans_kind_adds = 1,
  trans_kind_blow = 2,
  trans_kind_stripe_shift = 3,
  trans_kind_block_move = 4,
  trans_kind_motion = 5,
  trans_kind_adds_blur = 6,
};

// 0 idle, 1 start requested, 2 running, 3 start requested by the launchpad's preset change.
extern uint8_t mix_transition_state;
extern uint8_t mix_transition_index;
extern int32_t mix_transition_param;
extern int32_t mix_transition_duration;
extern int32_t mix_transition_start;

// Longest transition; longer requests are cut to it so progress products stay small.
constexpr int32_t mix_transition_duration_max = 86400000;

// Row of `name` (exact, case-sensitive), -1 when absent.
int32_t mix_transition_find(const char* name);
// Stores a request (state 1 or 3); a kind outside the table is ignored. 1 stored.
int mix_transition_request(int32_t kind, int32_t duration, int32_t param, uint8_t state);
// The "fx_scene_fade" event: "duration, name, parameter". 1 when a request was stored.
int mix_event_scene_fade(const char* value);
// The duration field: a script constant "[+|-]$name" or a decimal integer (leading digits;
// none gives 0).
int32_t mix_transition_duration_text(const char* text);

// Hooks of the mixer frame.
void mix_transition_snapshot();
void mix_transition_step();
// level = elapsed x 255 / duration in 64 bits (0 for a duration <= 0).
int32_t mix_transition_level(int64_t elapsed, int64_t duration);

// Kinds.
void mix_trans_cross(uint32_t* dst, uint32_t* snapshot, const uint32_t* current, int32_t elapsed,
                     int32_t duration, int32_t param);
void mix_trans_adds(uint32_t* dst, uint32_t* snapshot, const uint32_t* current, int32_t elapsed,
                    int32_t duration, int32_t param);
void mix_trans_adds_blur(uint32_t* dst, uint32_t* snapshot, const uint32_t* current,
                         int32_t elapsed, int32_t duration, int32_t param);
void mix_trans_stripe_shift_init(uint32_t* snapshot);
void mix_trans_stripe_shift(uint32_t* dst, uint32_t* snapshot, const uint32_t* current,
                            int32_t elapsed, int32_t duration, int32_t param);
int32_t mix_trans_stripe_shift_param(const char* text);
void mix_trans_block_move_init(uint32_t* snapshot);
void mix_trans_block_move(uint32_t* dst, uint32_t* snapshot, const uint32_t* current,
                          int32_t elapsed, int32_t duration, int32_t param);
void mix_trans_blow_init(uint32_t* snapshot);
void mix_trans_blow(uint32_t* dst, uint32_t* snapshot, const uint32_t* current, int32_t elapsed,
                    int32_t duration, int32_t param);
void mix_trans_motion_init(uint32_t* snapshot);
void mix_trans_motion(uint32_t* dst, uint32_t* snapshot, const uint32_t* current,
                      int32_t elapsed, int32_t duration, int32_t param);

// block_move data.
extern uint8_t mix_block_dirs[1200];
extern const int8_t mix_block_offsets[8][2];

// blow mesh (built by mix_transitions_init).
struct mix_blow_piece {
  float vx, vy;  // pixels per millisecond
  float px, py;  // pivot
  float spin;    // radians per millisecond
};
constexpr int32_t mix_blow_cols = 40, mix_blow_rows = 30;
constexpr int32_t mix_blow_face_count = 2 * mix_blow_cols * mix_blow_rows;
extern vertex mix_blow_vertices[(mix_blow_rows + 1) * (mix_blow_cols + 1)];
extern face mix_blow_faces[mix_blow_face_count];
extern mix_blow_piece mix_blow_pieces[mix_blow_face_count];

// motion buffer.
constexpr int32_t mix_motion_max = 70;
extern int32_t mix_motion_capacity;  // frames that really exist
extern uint32_t* mix_motion_frames[mix_motion_max];
extern int32_t mix_motion_times[mix_motion_max];
extern int32_t mix_motion_count;
// The tempo a motion transition overrides, given back when it ends (-1: none held).
extern int32_t mix_motion_bpm_keep;
// Test seam: the motion buffer's n-th frame allocation (0-based) fails; -1 never.
extern int32_t mix_motion_alloc_fail_at;

// Builds the blow mesh and (re)allocates the motion buffer at the screen size.
void mix_transitions_init();
// Frees the motion buffer and the snapshot copy (engine end, tests).
void mix_transitions_release();
// Gives back a tempo held by a motion transition that no longer runs.
void mix_motion_tempo_release();
