// The 64-step shrink transition: a screen picture shrinks into the middle with trails.
#pragma once
#include <cstdint>

struct gui_shrink_t {
  uint32_t* snapshot;
  uint32_t* work;
  uint32_t* scaled;
  int32_t scaled_w, scaled_h;
};
extern gui_shrink_t gui_shrink;
// The trail: each snapshot row takes the new row half and half through the mixer's blend
// kernels, which the console hands in at start-up (none: the snapshot keeps its picture).
using gui_shrink_blend_fn = void (*)(uint32_t* snapshot_row, const uint32_t* row, int32_t width);
extern gui_shrink_blend_fn gui_shrink_blend;

// Step 0 takes the copy, 63 releases the buffers; steps between may be skipped.
void gui_shrink_step(uint32_t* picture, int32_t pitch, uint8_t step);
// A dense screen-sized picture, or null for the GUI surface itself.
void gui_shrink_step_screen(uint8_t step, uint32_t* picture);
