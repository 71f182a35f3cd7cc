/*
 * Handles the messages of the spectrum source and prepares the data its scenes draw. The init
 * message allocates the buffers and loads the shapes, ticks advance the line angle and the scroll,
 * and input changes the parameter block. Each render copies the engine's spectrum, scrolled and
 * with the floor taken off, into the row slot's working row and then calls the drawing function
 * for scenes 0, 1 and 4. The shapes, camera, sample ring and snapshot are shared through one state
 * struct, which release empties and init refills.
 */
#include "sources/scenes/spectrum/spectrum.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "gfx/matrix.h"
#include "gfx/model3d.h"

spectrum_params spectrum_live;
spectrum_state spectrum_shared;

namespace {
float rows_of[spectrum_row_slots][spectrum_history * spectrum_bins];
// Next free place in the sample ring. It is atomic because rows render on different threads and
// each render sets it to 0.
std::atomic<int32_t> ring_position{0};

const char* const kShapeFiles[spectrum_shapes] = {"spectrum/sphere.3d", "spectrum/geosph.3d", "spectrum/pyramid.3d",
                                                  "spectrum/line_128.3d", "spectrum/plane.3d"};

void defaults(spectrum_params* p) {
  *p = spectrum_params{};
  // Fields not named from here on stay zero: scene 0, no floor and no scrolling.
  p->center_x = 320;
  p->center_y = 240;
  p->outline_alpha = 16;
  p->shape_bits = 1;
  p->line_gain = 500;
  p->bar_lines = p->bar_blue = p->bar_green = p->bar_red = 1;
  p->scene3_count = 4;
  p->scene3_size = 32;
  p->scene3_select = 1;
  p->shape_amplitude = 3.0f;
  p->scene5_level = 10.0f;
  // 30 degrees in radians.
  p->scene5_angle = 0.5235988f;
  p->scene5_count = 2;
  p->scene5_value = 16.0f;
}

// Rows outside 0..3 share slot 0.
int32_t slot_of(int32_t row) { return row >= 0 && row < spectrum_row_slots ? row : 0; }

void init() {
  // Frees what an earlier init made, so a repeated init does not leak.
  spectrum_release();
  spectrum_state& s = spectrum_shared;
  mem_alloc(&s.ring, spectrum_ring_bytes, 1);
  mem_alloc(&s.snapshot, spectrum_snapshot_bytes, 1);
  for (int32_t k = 0; k < spectrum_shapes; ++k) {
    mdl_load_3d(kShapeFiles[k], &s.rest[k]);
    // Each slot gets its own copy to work on, while the rest shape stays as loaded.
    for (int32_t r = 0; r < spectrum_row_slots; ++r) mdl_copy(&s.work[r][k], &s.rest[k]);
  }
  mat_identity(&s.camera);
  mat_translate(&s.camera, 0, 0, -300);
  s.initialised = true;
}

void tick(spectrum_params* p, int32_t t) {
  const double d = p->angle_reverse ? -1.0 : 1.0;
  // Each time unit adds 0.0005, so 20 units turn by 0.01. Adding them one at a time gives the same
  // rounding however the time is split over ticks.
  for (int32_t k = 0; k < t; ++k) p->line_angle = static_cast<float>(p->line_angle + d * 0.025 / 50);
  // The scroll moves once per tick, whatever its length. The sum is 64-bit because the speed can
  // reach the int32_t limits, and a negative remainder is lifted back into range: 10 - 30 = -20
  // becomes 1004.
  const int64_t pos = (int64_t{p->scroll_pos} + p->scroll_speed) % spectrum_bins;
  p->scroll_pos = static_cast<int32_t>(pos < 0 ? pos + spectrum_bins : pos);
}

void toggle(uint8_t& v) { v = v ? 0 : 1; }

// Copies the frame only when the switch goes on; the switch changes even if there is nothing to
// copy.
void snapshot_toggle(spectrum_params* p) {
  toggle(p->snapshot_on);
  if (!p->snapshot_on || !spectrum_shared.snapshot || !frame_target) return;
  // Never more than the frame holds.
  const int64_t frame_bytes = int64_t{screen_width} * screen_height * 4;
  std::memcpy(spectrum_shared.snapshot, frame_target,
              static_cast<size_t>(std::clamp<int64_t>(frame_bytes, 0, spectrum_snapshot_bytes)));
}

void scene_key(spectrum_params* p, uint8_t k) {
  switch (p->scene_no) {
    case 0: {
      static const char keys[] = "QWASERT";
      // strchr also finds the terminating zero, so without the test of k a key code of 0 would
      // count as a match one past the last letter. The same test guards the other lookups, where
      // that index would fall outside the array.
      if (const char* c = std::strchr(keys, k); c && k) {
        const uint8_t bit = static_cast<uint8_t>(1 << (c - keys));
        // With clear_frame on, the key picks a single shape; otherwise it adds or removes one. 'A'
        // is bit 4, so bits of 1 become 4 in the first case and 5 in the second.
        p->shape_bits = p->clear_frame ? bit : static_cast<uint8_t>(p->shape_bits ^ bit);
      } else if (k == 'P') {
        p->shape_random = 1;
      } else if (k == 'C') {
        p->shape_bits = 1;
        p->shape_random = 0;
      } else if (k == ' ') {
        toggle(p->angle_reverse);
      }
      break;
    }
    case 1:
      if (k == 'Q') p->bar_lines ^= 1;
      if (k == 'W') p->bar_lines ^= 2;
      if (k == 'J') toggle(p->bar_blue);
      if (k == 'K') toggle(p->bar_green);
      if (k == 'L') toggle(p->bar_red);
      break;
    case 2:
      if (k == 'S') snapshot_toggle(p);
      break;
    case 3: {
      static const char select[] = "MNBVXZ", switches[] = "LKHJ";
      if (const char* c = std::strchr(select, k); c && k) p->scene3_select = static_cast<uint8_t>(1 << (c - select));
      if (const char* c = std::strchr(switches, k); c && k) toggle(p->scene3_switch[c - switches]);
      break;
    }
    case 4: {
      static const char keys[] = "HMOSRXPT";
      uint8_t* flags[8] = {&p->depth_from_y, &p->height_abs, &p->use_geosphere, &p->height_flip,
                           &p->tilt_z,       &p->tilt_x,     &p->use_pyramid,   &p->shape_twist};
      if (const char* c = std::strchr(keys, k); c && k) toggle(*flags[c - keys]);
      break;
    }
    case 5: {
      static const char switches[] = "FMS";
      if (k == 'Q' && p->scene5_count > 2) --p->scene5_count;
      if (k == 'W' && p->scene5_count < 32) ++p->scene5_count;
      if (const char* c = std::strchr(switches, k); c && k) toggle(p->scene5_switch[c - switches]);
      if (k == 'V') toggle(p->scene5_switch_v);
      if (k == 'P') toggle(p->history_shift);
      break;
    }
    default: break;
  }
}

// The scene's keys run first and see the old scene number. The common keys then act on the same
// press, so 'C' in scene 0 resets the shapes and also flips clear_frame, and 'V' in scene 5 flips
// its switch and also stops the scroll.
void key(spectrum_params* p, uint8_t k) {
  scene_key(p, k);
  if (k >= '1' && k <= '7') p->scene_no = static_cast<uint8_t>(k - '1');
  if (k == 'C') toggle(p->clear_frame);
  if (k == 'V') p->scroll_speed = p->scroll_pos = 0;
}

// d x step added in double precision, stored as a float, held within lo..hi.
float stepped(float v, double add, double lo, double hi) {
  return static_cast<float>(std::clamp(static_cast<double>(v) + add, lo, hi));
}

void knobs(spectrum_params* p, const input_record* in, int32_t row) {
  // Only these four rows have knobs.
  if (row < 0 || row >= 4) return;
  const bool coarse = in->left_ctrl;
  // Just under the largest float, so the result stays finite when stepped converts it back.
  const double huge = 3.4e38;
  for (int k = 0; k < 3; ++k) {
    if (!in->knob_changed[row][k]) continue;
    const int32_t d = in->knob_delta[row][k];
    // With right ctrl held, the knobs set values common to all scenes, and the scene's own
    // settings are skipped.
    if (in->right_ctrl) {
      if (k == 0) p->floor_level = static_cast<float>(p->floor_level + d * 0.000001);
      if (k == 1) p->outline_alpha = std::clamp(p->outline_alpha + d, 1, 127);
      if (k == 2) p->scroll_speed = static_cast<int32_t>(std::clamp<int64_t>(int64_t{p->scroll_speed} + d, INT32_MIN, INT32_MAX));
      continue;
    }
    switch (p->scene_no) {
      case 0:
        if (k == 0) p->line_gain = std::clamp(p->line_gain + d * (coarse ? 200 : 50), 0, 4000);
        break;
      case 3:
        if (k == 1) p->scene3_count = std::clamp(p->scene3_count + d, 1, 64);
        if (k == 2) p->scene3_size = std::clamp(p->scene3_size + d * (coarse ? 16 : 4), 1, 128);
        break;
      case 4:
        if (k == 0) p->shape_amplitude = stepped(p->shape_amplitude, d * (coarse ? 1.0 : 0.5), 0.1, 1000);
        break;
      case 5:
        if (k == 0) p->scene5_level = stepped(p->scene5_level, d * (coarse ? 2.5 : 0.5), 0.1, 1000);
        if (k == 1) p->scene5_value = stepped(p->scene5_value, d * (coarse ? 5.0 : 1.0), 0, huge);
        if (k == 2) p->scene5_value2 = stepped(p->scene5_value2, d * (coarse ? 10.0 : 2.0), -huge, huge);
        break;
      default: break;
    }
  }
}

void input(spectrum_params* p, const input_record* in, int32_t row) {
  if (in->kind == 2) {
    if (!in->ctrl) key(p, in->key);
  } else if (in->kind == 3) {
    p->center_x = in->mouse_x;
    p->center_y = in->mouse_y;
    // One wheel unit turns the angle by pi/128, or ten times that with left ctrl.
    if (p->scene_no == 5 && in->wheel != 0)
      p->scene5_angle = static_cast<float>(p->scene5_angle + in->wheel * 0.0245436926015625 * (in->left_ctrl ? 10 : 1));
  } else if (in->kind == 4) {
    knobs(p, in, row);
  }
}

void render(spectrum_params* p, int32_t row, uint32_t* frame) {
  const int32_t slot = slot_of(row);
  float* w = rows_of[slot];
  const float* s = eng_spectrum();
  // Brings the position into 0..1023 even if the block holds a negative one.
  const int64_t shift = ((int64_t{p->scroll_pos} % spectrum_bins) + spectrum_bins) % spectrum_bins;
  for (int32_t i = 0; i < spectrum_bins; ++i) {
    // The spectrum wraps round: with a shift of 1000, bin 100 reads bin 76.
    const float v = s[(i + shift) % spectrum_bins];
    // A floor of 0 passes values through unchanged; any other floor is subtracted and the result
    // held at 0 or above.
    w[i] = p->floor_level == 0 ? v : std::max(0.0f, v - p->floor_level);
  }
  // Moves rows 0..30 to 1..31, dropping the oldest. The ranges overlap, hence memmove. It runs
  // after the working row is filled, so row 1 also holds the current spectrum.
  if (p->history_shift)
    std::memmove(w + spectrum_bins, w, sizeof(float) * spectrum_bins * (spectrum_history - 1));
  switch (p->scene_no) {
    case 0: spectrum_draw_shape(p, w, frame); break;
    case 1: spectrum_scene_bars(p, w, frame); break;
    case 4: spectrum_scene_shape(p, w, slot, frame); break;
    default: break;
  }
  // Samples pushed after a render start again at the beginning of the ring.
  ring_position.store(0, std::memory_order_relaxed);
}
}  // namespace

float* spectrum_rows(int32_t slot) { return rows_of[slot_of(slot)]; }
int32_t spectrum_ring_position() { return ring_position.load(std::memory_order_relaxed); }

void spectrum_release() {
  spectrum_state& s = spectrum_shared;
  if (s.ring) mem_free(s.ring, spectrum_ring_bytes);
  if (s.snapshot) mem_free(s.snapshot, spectrum_snapshot_bytes);
  for (int32_t k = 0; k < spectrum_shapes; ++k) {
    mdl_free(&s.rest[k]);
    for (int32_t r = 0; r < spectrum_row_slots; ++r) mdl_free(&s.work[r][k]);
  }
  // Clearing the pointers lets release be called again without freeing the buffers twice.
  s = spectrum_state{};
  ring_position.store(0);
}

int32_t spectrum_push_samples(const uint8_t* samples, int32_t byte_count) {
  spectrum_state& s = spectrum_shared;
  if (!s.initialised || !s.ring || !samples || byte_count <= 0) return 0;
  if (byte_count > 32768) byte_count = 32767;
  int32_t n = byte_count / 2;
  int32_t pos = ring_position.load(std::memory_order_relaxed);
  const int32_t from = pos;
  // What does not fit is dropped: at 65000, 1000 samples store 536. The position then stays at
  // 65536, where further calls store 0, until a render resets it.
  if (pos + n > 65535) {
    n = 65536 - pos;
    pos = 65536;
  } else {
    pos += n;
  }
  // Keeps only the high byte of each sample, turned upside down: 0 gives 127, 127 gives 0 and -128
  // gives 255.
  for (int32_t j = 0; j < n; ++j) s.ring[from + j] = static_cast<uint8_t>(127 - static_cast<int8_t>(samples[2 * j + 1]));
  ring_position.store(pos, std::memory_order_relaxed);
  return n;
}

int spectrum_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<spectrum_params*>(ctx->params) : &spectrum_live;
  switch (msg & 0xff) {
    case SRC_MSG_INIT: init(); break;
    // Resets the live block, even when the context brings its own.
    case SRC_MSG_RESET: defaults(&spectrum_live); break;
    case SRC_MSG_TICK: tick(p, ctx->time_step); break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(p, ctx->input, ctx->row);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    default: break;
  }
  ctx->live_block = &spectrum_live;
  ctx->block_size = static_cast<int32_t>(sizeof spectrum_live);
  return 0;
}
