// The master blur: six methods by name, a sequencer over the method history, and the
// feedback buffer that three of the methods keep between frames.
#include <algorithm>
#include <cstring>

#include "core/bands.h"
#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/master/master.h"
#include "mixer/master/master_kernels.h"
#include "mixer/mixer_state.h"
#include "gfx/pe_kernels.h"

uint8_t mix_blur_primed = 0;

const mix_blur_method mix_blur_methods[] = {
    {mix_blur_motion, "motion", 'Z'},
    {mix_blur_lumasatur, "lumasatur", 'X'},
    {mix_blur_luma, "luma", 'C'},
    {mix_blur_horizontal, "horizontal", 'V'},
    {mix_blur_vertical, "vertical", 'B'},
    {mix_blur_gausian, "gausian", 'N'},
    {nullptr, nullptr, 0},
};

namespace {
char picked[mix_text_len] = "motion";
inline int64_t pixels() { return static_cast<int64_t>(screen_width) * screen_height; }
}  // namespace

void mix_blur_motion(int32_t strength) {
  // At full strength the buffer stands still: the picture freezes.
  const int32_t level = strength >= 127 ? 0 : 255 - 2 * std::max(strength, 0);
  mix_blend_frames(mix_blur_buffer, frame_target, level, -1);
  mem_swap_ptr(frame_target, mix_blur_buffer);
}

// The buffer's pixels each depend on their own place only: bands over the idle workers.
void mix_blur_lumasatur(int32_t strength) {
  uint32_t* buf = mix_blur_buffer;
  const uint32_t* frame = frame_target;
  auto band = [&](int64_t lo, int64_t hi) { mix_blur_lumasatur_px(buf + lo, frame + lo, strength, hi - lo); };
  bands_for(pixels(), 16, band);
  mem_swap_ptr(frame_target, mix_blur_buffer);
}

void mix_blur_luma(int32_t strength) {
  uint32_t* buf = mix_blur_buffer;
  const uint32_t* frame = frame_target;
  auto band = [&](int64_t lo, int64_t hi) { mix_blur_luma_px(buf + lo, frame + lo, strength, hi - lo); };
  bands_for(pixels(), 16, band);
  mem_swap_ptr(frame_target, mix_blur_buffer);
}

void mix_blur_horizontal(int32_t strength) { pe_box_blur_hor(&frame_target, strength, 0); }
void mix_blur_vertical(int32_t strength) { pe_box_blur_ver(&frame_target, strength, 0); }
void mix_blur_gausian(int32_t strength) { pe_box_blur_2d(&frame_target, strength, 0); }

int mix_blur_find_name(const char* name) {
  if (!name) return -1;
  for (int i = 0; mix_blur_methods[i].proc; ++i)
    if (std::strcmp(mix_blur_methods[i].name, name) == 0) return i;
  return -1;
}

int mix_blur_find_key(char key) {
  for (int i = 0; mix_blur_methods[i].proc; ++i)
    if (mix_blur_methods[i].key == key) return i;
  return -1;
}

const char* mix_blur_pick_method() {
  mixer_state& m = mix_state;
  const char* name = m.blur_method;
  if (m.blur_seq_play) {
    // A position from a state file may be anything: bring it into the eight entries.
    float pos = m.blur_seq_pos;
    if (!(pos >= 0.0f && pos < 8.0f)) pos = 0.0f;
    name = m.blur_method_history[static_cast<int>(pos)];
    pos += 1.0f;
    if (pos >= 8.0f) pos -= 8.0f;
    m.blur_seq_pos = pos;
  }
  std::memcpy(picked, name, mix_text_len);
  picked[mix_text_len - 1] = 0;
  return picked;
}

const char* mix_blur_frame_method() { return picked; }

int mix_blur_run(const char* name) {
  const mixer_state& m = mix_state;
  int32_t s = m.blur_gen ? m.blur + m.mix_gen.out1 : m.blur;
  s = std::clamp(s, 0, 127);
  if (s == 0) {
    mix_blur_primed = 0;
    return 0;
  }
  // Without its buffer the blur cannot keep a picture: the frame goes on unblurred.
  if (!mix_blur_buffer || !frame_target) return 0;
  const int row = mix_blur_find_name(name);
  if (row >= 0) {
    if (!mix_blur_primed)
      std::memcpy(mix_blur_buffer, frame_target, static_cast<size_t>(pixels()) * 4);
    mix_blur_methods[row].proc(s);
  }
  mix_blur_primed = 1;
  return 1;
}

void mix_blur_end(int ran) {
  if (ran && mix_blur_buffer && frame_target) mem_swap_ptr(frame_target, mix_blur_buffer);
}
