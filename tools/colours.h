// The colours tool: a panel over five shared colours that source panels copy with their
// "col" buttons, and the three dot-sprite groups the 3D viewer draws its points with.
#pragma once
#include <cstdint>

struct source_ctx;
struct gui_window;

struct tool_colour {
  int32_t b, g, r, spare;
};
// Five edited colours and a sixth that nothing edits or reads; all start white.
extern tool_colour tool_colours[6];

struct dot_set_t {
  int32_t col;   // 0..31, a colour of gfx_dot_sprites
  int32_t size;  // 0..39
  uint8_t size_wrap;
  int32_t sin, amp, mul, zsub;
  int32_t size_sin, size_amp, size_mul;
};
extern dot_set_t dot_set[3];
// The start values of all shared values (a run's start, tests).
void colours_reset();

int colors_proc(int32_t msg, source_ctx* ctx);
// Builds panel n (0 or 1) and returns it.
gui_window* colors_build_panel(int32_t n);
