// The mixer as the engine shell sees it: the per-frame entry points, the state record, the
// named parameters and the rows' channel buffers.
#pragma once
#include <cstdint>

#include "mixer/mix_frame.h"
#include "mixer/mix_kernels.h"
#include "mixer/mix_params.h"
#include "mixer/mixer_state.h"
#include "mixer/param_gen.h"

// Rendered pictures of rows 0..3 (channel_buffers): mix_input_buffers 0..3, the frames before
// them 4..7 (mixer/xfade/fader_maps.h; mix_row_buffer / mix_row_buffer_prev in mix_frame.h).

void faders_init();
void faders_release();
void mix_frame(int32_t elapsed_ms);
// Once per frame before the rows render: steps the five generators and leaves this frame's
// fader positions in cross_fade*_work; cross_fade* keep the operator's values.
void mix_apply_xfade_gens();
// Clears the cross-fade generators' leftover milliseconds (a new run).
void mix_xfade_gen_rest_reset();
// Kept for the engine loop's order; the working positions already stand apart.
void mix_swap_xfade_values();
// Sends the tick to the rows, the tool row, the over-control source and the post-effect chains.
void mix_tick(int32_t elapsed_ms);
void mix_input_reset();
void mix_input_to_row(int32_t view);
void fader_mode_input(int32_t view);
// Lines the mixer plays by itself (a fader mode chosen by key, a mode's own edit) go into the
// event list as played lines; control installs the recorder at start-up (none: not recorded).
using mix_record_fn = void (*)(int32_t time_ms, const char* name, const char* value);
extern mix_record_fn mix_record_hook;
// The GL output pass at a mix point: glout/ installs it when its shaders start.
using mix_gl_pass_fn = void (*)(int32_t mix_point, int32_t time_ms, uint32_t* frame, int32_t no_swap);
extern mix_gl_pass_fn mix_gl_pass_hook;
// Fader automation, normal path only: rotation, map inversion and the mode sequencers (this
// frame's mode and parameter text of each fader), then the outline colours.
void fader_auto_prepare(int32_t delta_ms);
void fader_auto_outline_colours();
// The mode name / parameter text fader f (0..2) runs in this frame: its fader_state, or the
// history entry its sequencer plays. Valid until the next fader_auto_prepare.
const char* fader_frame_mode(int f);
const char* fader_frame_param(int f);
// Swaps a row's current and previous channel buffers (start of its render in a pass).
void mix_channel_swap(int row);

// Older names of the same things. Fields of mix_state:
//   fetched = mix_row_rendered, input_requests = mix_input_requests,
//   inputs_wanted = mix_input_wanted, xfade_pos[0..2] = cross_fade_work .. cross_fade3_work,
//   frame_step_ms = eng_frame_delta, outline_colour[f] = fader_outline_colour ..,
//   fader_block[f].x = fader_x / fader2_x / fader3_x (mix_fader(f) gives them by pointer),
//   rotate_pos_f = fader_rotate_accum, history_index = fader_seq_index,
//   mode_history = fader_seq, param_history = fader_param_seq, seq_pos_f = fader_seq_pos,
//   blur_mode = blur_method, blur_mode_history = blur_method_history,
//   blur_history_index = blur_method_history_pos, blur_seq_pos_f = blur_seq_pos,
//   scanline_blank* = mix_scanline_blank*, master_level = mix_master_level,
//   gen_master_level = mix_gen_master_level.
// Globals: monoscope_on = mix_monoscope, logo_screen_on = maker_logo_on = mix_logo_screen
//   (mix_frame.h), tolvek_proc (the pointer) = mix_logo_proc;
//   td_* = the master stage's mix_distort (mixer/master/master.h).
// Input getters: mix_fetch_input2 = mix_fetch_row1, mix_fetch_input3 = mix_fetch_row2,
//   mix_fetch_input4 = mix_fetch_row3 (mix_frame.h).
inline uint8_t (&grey_table)[768] = mix_grey_lut;
inline uint8_t (&sat_table)[512] = mix_sat_table;
inline uint32_t*& mix_work_frame = mix_blur_buffer;
inline char (&fkey_sources)[11][64] = mix_fkey_sources;
inline char (&ctrl_fkey_sources)[11][64] = mix_ctrl_fkey_sources;
