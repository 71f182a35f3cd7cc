/*
 * Plays a shrinking-screen transition one step at a time. Step 0 copies the caller's picture into
 * a snapshot; each step scales the snapshot down, centres it on black in a work buffer and copies
 * the result back over the caller's picture. The finished frame is then blended into the snapshot,
 * so what later steps scale already carries the trails. A run must begin with step 0, which
 * allocates the buffers, and ends with step 63, which frees them.
 */
#include "gui/gui_shrink.h"

#include <cstring>

#include "core/mem.h"
#include "gfx/scale.h"
#include "gui/gui.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"

gui_shrink_blend_fn gui_shrink_blend = nullptr;
gui_shrink_t gui_shrink = {};

namespace {
int64_t held_bytes = 0;  // size of each buffer as allocated (the screen may change meanwhile)
int32_t held_w = 0, held_h = 0;  // the screen size of step 0, which the buffers are made for
int64_t buffer_bytes() { return int64_t{gui_display_width} * 4 * gui_display_height; }

void release(uint32_t*& p) {
  if (p) mem_free(p, held_bytes);
  p = nullptr;
}

void release_all() {
  release(gui_shrink.snapshot);
  release(gui_shrink.work);
  release(gui_shrink.scaled);
}

inline uint32_t* row(uint32_t* picture, int32_t pitch, int32_t y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(picture) + int64_t{y} * pitch);
}
}  // namespace

void gui_shrink_step(uint32_t* picture, int32_t pitch, uint8_t step) {
  if (step != 0 && gui_shrink.snapshot && (gui_display_width != held_w || gui_display_height != held_h)) {
    // The buffers hold the screen of step 0: a new size ends the transition.
    release_all();
    return;
  }
  const int32_t W = gui_display_width, H = gui_display_height;
  if (!picture || W <= 0 || H <= 0 || step > 63 || pitch < W * 4) return;
  if (step == 0) {
    img_build_bilinear_weights();  // the GUI may run before the engine builds them
    // Freed before held_bytes takes the new size, because release hands that size to mem_free.
    release_all();
    held_bytes = buffer_bytes();
    held_w = W;
    held_h = H;
    if (!mem_alloc(&gui_shrink.snapshot, buffer_bytes(), 1) || !mem_alloc(&gui_shrink.work, buffer_bytes(), 1)) {
      release_all();
      return;
    }
    // Row by row, since the caller's pitch may exceed the snapshot's W * 4 bytes.
    for (int32_t y = 0; y < H; ++y) std::memcpy(gui_shrink.snapshot + int64_t{y} * W, row(picture, pitch, y), size_t(W) * 4);
    if (!mem_alloc(&gui_shrink.scaled, buffer_bytes(), 1)) {
      release_all();
      return;
    }
  }
  if (!gui_shrink.snapshot || !gui_shrink.work || !gui_shrink.scaled) return;
  // Size in 64ths of the screen: at 1024 x 768 step 16 gives s = 48, a 768 x 576 picture and
  // margins ox = 128, oy = 96.
  const int32_t s = 64 - step;
  gui_shrink.scaled_w = s * W / 64;
  gui_shrink.scaled_h = s * H / 64;
  const int32_t sw = gui_shrink.scaled_w, sh = gui_shrink.scaled_h;
  if (sw > 0 && sh > 0) img_scale_bilinear_opaque(gui_shrink.scaled, sw, sh, gui_shrink.snapshot, W, H, W);
  // gui_blit draws to gui_surface, so that is pointed at the work buffer for the copy and must be
  // put back before returning.
  uint32_t* const kept_pixels = gui_surface.pixels;
  const int32_t kept_pitch = gui_surface.pitch;
  gui_surface.pixels = gui_shrink.work;
  gui_surface.pitch = W * 4;
  const int32_t ox = (W - sw) >> 1, oy = (H - sh) >> 1;
  uint32_t* work = gui_shrink.work;
  for (int32_t i = 0; i < oy; ++i) {
    std::memset(work + int64_t{i} * W, 0, size_t(W) * 4);
    std::memset(work + int64_t{H - 1 - i} * W, 0, size_t(W) * 4);
  }
  for (int32_t y = oy; y < H - oy; ++y) {
    std::memset(work + int64_t{y} * W, 0, size_t(ox) * 4);
    std::memset(work + int64_t{y} * W + (W - ox), 0, size_t(ox) * 4);
  }
  if (sw > 0 && sh > 0) {
    const image scaled{2, sw, sh, reinterpret_cast<uint8_t*>(gui_shrink.scaled), nullptr, nullptr, 0};
    gui_blit(ox, oy, -1, -1, &scaled, 0, 0);
  }
  for (int32_t y = 0; y < H; ++y) std::memcpy(row(picture, pitch, y), work + int64_t{y} * W, size_t(W) * 4);
  for (int32_t y = 0; y < H; ++y) {
    uint32_t* snap = gui_shrink.snapshot + int64_t{y} * W;
    const uint32_t* src = work + int64_t{y} * W;
    if (gui_shrink_blend) gui_shrink_blend(snap, src, W);
  }
  gui_surface.pixels = kept_pixels;
  gui_surface.pitch = kept_pitch;
  // A run that stops earlier keeps its buffers until the next step 0 or a step after a size
  // change.
  if (step == 63) release_all();
}

void gui_shrink_step_screen(uint8_t step, uint32_t* picture) {
  if (picture) {
    gui_shrink_step(picture, gui_display_width * 4, step);
  } else {
    gui_shrink_step(gui_surface.pixels, gui_surface.pitch, step);
  }
}
