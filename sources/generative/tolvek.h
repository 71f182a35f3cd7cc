// The "tolvek" source: the maker-logo screen the mixer shows instead of the rows while the
// "tolvek" event has it on. A turning textured logo outlined in red, a light streak from its
// middle row, rising fire trails of a dotted wireframe, a brightness-driven blur, and a layer
// laid out in 640 x 360 (row-shifted logo, terminal lines, product logo) enlarged to the frame.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"
#include "sources/host/source_host.h"

struct face;

struct tolvek_state_t {
  float angle_z;       // turn about z, radians
  float angle_x;       // turn about x, radians
  float blur_phase;    // phase of the blur radius and the row-shift amplitude
  float face_phase;    // phase of the outline shrink and the dotted zoom
  uint8_t step_count;  // 0..31, sets the dotted step
  int32_t scroll_row;  // first texture row of the window, 0..127
  mat4 logo_camera;
};
extern tolvek_state_t tolvek_state;

int tolvek_proc(int32_t msg, source_ctx* ctx);

// Message bodies.
void tolvek_reset();
void tolvek_tick(int32_t dt);
void tolvek_render(source_ctx* ctx);
// The same frame with every whole-frame step over the whole frame at once, in order: the plain
// form the render, whose steps go in bands of rows, must match bit for bit.
void tolvek_render_ref(source_ctx* ctx);

// Dotted step of a step count: 2, 3 .. 17, 17, 16 .. 2 over 0..31.
int32_t tolvek_dotted_step(uint8_t step_count);
// The terminal lines (first character picks the colour), ended by a null entry.
extern const char* const tolvek_terminal_lines[37];
// Colour of a terminal line by its first character (r, g, b); false for no colour.
bool tolvek_line_colour(char first, uint8_t* rgb);

// Face drawers the render installs in its slot.
void tolvek_draw_textured(uint32_t* frame, int32_t slot, face* f);
void tolvek_draw_outline(uint32_t* frame, int32_t slot, face* f);
void tolvek_draw_dotted(uint32_t* frame, int32_t slot, face* f);

// The largest radius of the logo's brightness blur at a blur phase: 32 .. 96.
int32_t tolvek_blur_radius(float blur_phase);
// The sideways move of each of the h rows of the shifted logo, from the brightness of the
// composite `c` (w x h) at column 320 (the last column of narrower frames) and the blur phase.
void tolvek_row_shifts(const uint32_t* c, int32_t w, int32_t h, float blur_phase, int32_t* shift);

// The enlarged layer: the top-left 640 x 360 of `src` (less on smaller frames) over the whole
// screen-size `dst`; at 640 x 360 a plain copy.
void tolvek_enlarge(uint32_t* dst, const uint32_t* src);

// The text layer the trails live in (screen size; null before init or when it could not be made).
uint32_t* tolvek_layer();
// Its size in pixels (0 without one).
int64_t tolvek_layer_pixels();
