// The fader input getters. A mode at position 0 asks only for input A and one at 255 only for
// input B, so each getter leaves the fader's whole result where input A lives; a row is
// rendered at most once per frame (its rendered byte), and frames move by pointer exchange.
#include <cstring>

#include "core/bands.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

uint8_t mix_mix_set_aside = 0;

namespace {
size_t frame_copy_bytes() {
  if (screen_width <= 0 || screen_height <= 0) return 0;
  return static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4;
}

// In bands over the idle workers where the engine thread copies a large frame.
void copy_frame(uint32_t* dst, const uint32_t* src) {
  if (dst && src && dst != src) bands_copy_pixels(dst, src, static_cast<int64_t>(frame_copy_bytes() / 4));
}

bool rendered(int row) { return mix_state.mix_row_rendered[row] != 0; }

// A row drawn in its own buffer (once per frame): a source that does not clear draws over its
// own picture of two frames before, whichever fader position asks for it.
uint32_t* own_row(int row) {
  if (!rendered(row)) mix_render_row(row, &mix_row_buffer(row));
  return mix_row_buffer(row);
}

// Row 1 or 2 as input B of its fader at position p; at 255 its picture becomes the mix.
uint32_t* fetch_row(int row, int32_t p) {
  uint32_t* own = own_row(row);
  if (p != 255) return own;
  copy_frame(frame_target, own);
  return frame_target;
}
}  // namespace

uint32_t*& mix_row_buffer(int row) { return mix_input_buffers[row & 3]; }
uint32_t*& mix_row_buffer_prev(int row) { return mix_input_buffers[4 + (row & 3)]; }

void mix_channel_swap(int row) {
  if (row < 0 || row > 3) return;
  mem_swap_ptr(mix_row_buffer(row), mix_row_buffer_prev(row));
}

uint32_t* mix_preview_frame() { return mix_input_buffers[8]; }

void mix_render_row(int row, uint32_t** var) {
  if (row < 0 || row > 3 || !var) return;
  if (row == 3 && !eng_master_with_fx)
    src_row_render_plain(3, var);
  else
    src_row_render(row, var);
  mix_state.mix_row_rendered[row] = 1;
  mix_row_gl_pass(row, *var);
}

void mix_row_gl_pass(int row, uint32_t* frame) {
  // Render workers draw every row before the mixer frame; the engine loop runs their pass.
  if (eng_render_mode != 0 || !glout_on || !mix_gl_pass_hook || row < 0 || row > 3) return;
  mix_gl_pass_hook(4 + row, eng_time_ms, frame, 0);
}

uint32_t* mix_fetch_input1() {
  // With render workers the row step has already copied row 0 into the current frame.
  if (!rendered(0)) copy_frame(frame_target, own_row(0));
  return frame_target;
}

uint32_t* mix_fetch_row1() { return fetch_row(1, mix_state.cross_fade_work); }

uint32_t* mix_fetch_mix() {
  if (mix_mix_set_aside) {
    mem_swap_ptr(frame_target, mix_row_buffer(0));
    mix_mix_set_aside = 0;
  }
  return frame_target;
}

uint32_t* mix_fetch_row2() { return fetch_row(2, mix_state.cross_fade2_work); }

uint32_t* mix_fetch_current() { return frame_target; }

uint32_t* mix_fetch_output() { return frame_output; }

uint32_t* mix_fetch_row3() {
  uint32_t* own = own_row(3);
  if (mix_state.cross_fade3_work != 255) return own;
  copy_frame(frame_target, own);
  copy_frame(frame_output, frame_target);
  return frame_target;
}
