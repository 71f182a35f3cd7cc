// Animated GIF recording: one looping animation at a time is built in memory frame by frame,
// each frame reduced to its own 256-colour table by the quantiser, and written on request.
// One global animation without a lock: drive it from one thread.
#pragma once
#include <cstdint>

#include "gfx/gif.h"

struct gif_anim_state {
  int32_t open;
  gif_file* animation;   // owned while open
  gif_palette palette;   // the current 3-3-2 palette (256 entries once built)
  int32_t width;
  int32_t height;
};
extern gif_anim_state gif_anim;

// Builds the fixed 256-colour palette (red = (i & 7) x 32, green = ((i >> 3) & 7) x 32,
// blue = (i >> 6) x 64) and makes it the current palette. 0 done, -1 out of memory.
int32_t gif_palette_332();

// Starts a new animation of width x height frames (1..16384 each) repeating `loop_count` times
// (low 16 bits; 0 endless); an open one is dropped unwritten. 1 done, 0 on a bad size or out
// of memory (no animation open then).
int32_t gif_anim_begin(int32_t width, int32_t height, int32_t loop_count);
// Appends one frame of width x height 32-bit pixels (B, G, R, fourth byte ignored; rows
// without gaps) shown for `delay` hundredths of a second (low 16 bits). The pixels are read
// only during the call. 1 added; 0 with no animation open or when memory runs out (the
// animation is left as it was).
int32_t gif_anim_add_frame(const uint32_t* pixels, int32_t delay);
// Writes the animation (it stays open). With none open the file is left empty. 1 written,
// 0 failed ("error saving %s" logged, an existing file untouched).
int32_t gif_anim_save(const char* path);
// Discards the animation, if one is open.
void gif_anim_close();
