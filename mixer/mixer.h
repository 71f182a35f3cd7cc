// The mixer as the engine shell sees it: the rows' channel buffers, the cross-fade values and
// the per-frame entry points. This is the least mixer: fader 1 between rows 0 and 1.
#pragma once
#include <cstdint>

#include "mixer/mix_kernels.h"

extern int32_t cross_fade;           // fader 1, 0..255
extern int32_t mix_master_volume;    // 0..100
// Rendered pictures of rows 0..3: [row][0] current, [row][1] the frame before.
extern uint32_t* channel_buffers[4][2];

// Named integer mixer parameters, ended by a row with a null name.
struct mixer_param {
  const char* name;
  int32_t* value;
  int32_t start;
};
extern mixer_param mixer_params[];

void faders_init();
void faders_release();
void mix_init();
void mix_reset();
void mix_frame(int32_t elapsed_ms);
void mix_swap_xfade_values();
void mix_apply_xfade_gens();
void mix_tick(int32_t elapsed_ms);
void mix_input_reset();
void mix_input_to_row(int32_t view);
void fader_mode_input(int32_t view);
// The mixer keyboard while a mix view has the focus; `input` is the current input record.
void mix_key_input(const void* input);
// Swaps a row's current and previous channel buffers (start of its render in a pass).
void mix_channel_swap(int row);
