// The five shared colours that source panels copy with their "col" buttons and the three
// dot-sprite groups the 3D viewer draws its points with. One store for every row: the colours
// tool edits it, the sources read it and the 3D viewer's "dot" lines write it.
#pragma once
#include <cstdint>

struct tool_colour {
  int32_t b, g, r, spare;
};
// Five edited colours and a sixth that nothing edits or reads; all start white.
extern tool_colour tool_colours[6];

struct dot_set_t {
  int32_t col;   // 0..31, a colour of the dot sprites (gfx_dot_sprite)
  int32_t size;  // 0..39
  uint8_t size_wrap;
  int32_t sin, amp, mul, zsub;
  int32_t size_sin, size_amp, size_mul;
};
extern dot_set_t dot_set[3];
// The start values of all shared values (a run's start, the end of a run, tests).
void colours_reset();
