#include "mixer/xfade/mode_frames.h"

#include <cstddef>
#include <cstring>

#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/mode_kernels.h"
#include "mixer/xfade/xfade.h"

namespace {
size_t frame_size() {
  return static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4;
}
}  // namespace

// The mixer's own scratch frame, never a row's work frame: the clip player keeps row 0's last
// picture in that one between frames.
uint32_t*& xfade_work_frame() { return frame_work; }

uint32_t** xfade_result_var(const uint32_t* a) {
  if (!a) return nullptr;
  if (xfade_result && *xfade_result == a) return xfade_result;
  if (a == frame_target) return &frame_target;
  if (a == frame_pool.frame_output) return &frame_pool.frame_output;
  return nullptr;
}

void xfade_take_work(uint32_t* a) {
  uint32_t*& work = xfade_work_frame();
  if (!a || !work || a == work) return;
  if (uint32_t** var = xfade_result_var(a)) {
    mem_swap_ptr(*var, work);
    return;
  }
  std::memcpy(a, work, frame_size());
}

void xfade_show_b(const uint32_t* b) {
  // Fader 2 keeps the mix aside until its A getter runs; B replaces the mix, so take it back
  // first, or the mixer would restore the mix over B afterwards.
  if (mix_mix_set_aside && mix_row_buffer(0)) {
    mem_swap_ptr(frame_target, mix_row_buffer(0));
    mix_mix_set_aside = 0;
  }
  uint32_t* out = xfade_result ? *xfade_result : frame_target;
  if (!b || !out || b == out) return;
  std::memcpy(out, b, frame_size());
}

const uint8_t* xfade_map_plane(const uint32_t* source3) {
  if (mix_state.fader_map_3rd) {
    uint32_t* work = xfade_work_frame();
    if (!source3 || !work) return nullptr;
    uint8_t* plane = reinterpret_cast<uint8_t*>(work);
    mix_frame_to_luma8(plane, source3);
    return plane;
  }
  // Map numbers reach 0..255 from events while fewer maps are loaded: take the nearest one.
  const fader_map_entry* e = fader_map_get_clamped(mix_state.fader_map);
  if (!e || !e->picture.pixels || e->picture.kind != 1 || e->picture.width != screen_width ||
      e->picture.height < screen_height)
    return nullptr;
  return e->picture.pixels;
}

uint8_t xfade_alpha_table[3][256];

int xfade_mapalfa_render(xfade_ctx* ctx, int mirrored) {
  uint8_t* table = xfade_alpha_table[ctx->fader_slot == 2 ? 2 : 1];
  xfade_mapalfa_table(table, ctx->position, mix_state.fader_rotate_pos, mirrored);
  if (xfade_ends_only(ctx->position)) return 0;
  uint32_t* a = nullptr;
  const uint32_t* b = nullptr;
  if (!xfade_fetch_both(&a, &b)) return 0;
  const uint32_t* source3 = nullptr;
  if (mix_state.fader_map_3rd) {
    // Row 2 of this frame, rendered here only when nothing has rendered it yet: a row never
    // renders twice in a frame, and its buffer is never copied over input A.
    if (!mix_state.mix_row_rendered[2] && mix_row_buffer(2)) mix_render_row(2, &mix_row_buffer(2));
    source3 = mix_row_buffer(2);
  }
  const uint8_t* map = xfade_map_plane(source3);
  if (!map) return 0;
  mix_blend_by_map(a, b, map, table);
  return 0;
}

uint32_t xfade_outline_word() {
  const mix_rgb& c = mix_state.fader_outline_colour;
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

void xfade_render_in_place(int32_t position, xfade_in_place_body body) {
  if (xfade_ends_only(position)) return;
  uint32_t* a = nullptr;
  const uint32_t* b = nullptr;
  if (!xfade_fetch_both(&a, &b)) return;
  body(a, b, screen_width, screen_height, position, mix_state.fader_outline, xfade_outline_word());
}

void xfade_render_push(int32_t position, xfade_push_body body) {
  uint32_t* a = nullptr;
  const uint32_t* b = nullptr;
  uint32_t* work = xfade_work_frame();
  if (!xfade_fetch_both(&a, &b) || !work) return;
  body(work, a, b, screen_width, screen_height, position);
  xfade_take_work(a);
}
