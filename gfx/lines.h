// Line primitives: each segment is cut to the screen, then stepped along its longer axis with
// the other coordinate in 16.16 fixed point from the exact start (no half pixel). Colours point
// at three bytes r, g, b. Opacity uses its low 8 bits. Out-of-range arguments are clamped:
// levels to 0..127, steps to at least 1, skip to 0 or 1; a null frame draws nothing.
#pragma once
#include <cstdint>

struct face;

// Per-step colour of gfx_line_aa_callback: (byte offset of the near pixel from the frame start,
// x, y, user value, opacity) -> A << 24 | R << 16 | G << 8 | B.
using gfx_line_color_fn = uint32_t (*)(int32_t offset, int32_t x, int32_t y, uint32_t user,
                                       int32_t opacity);

// Opaque one-pixel line; pixels become r << 16 | g << 8 | b (fourth byte 0).
void gfx_line(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              const uint8_t* colour);
// Opaque, every step-th step only.
void gfx_line_step(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step,
                   const uint8_t* colour);
// Anti-aliased pair per step (near pixel and the next one across), 16-bit weights adding to
// 65535; end points are first lowered to W - 2, H - 2 so the far pixel stays in the frame.
// Skip 1 leaves out the first step (polyline joints).
void gfx_line_aa(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 const uint8_t* colour, int32_t opacity, int32_t skip);
void gfx_line_aa_step(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      int32_t step, const uint8_t* colour, int32_t opacity, int32_t skip);
// gfx_line_aa with skip 1 between each pair of neighbouring points (x, y) of `xy` that is not a
// single point, in order: a path curve's pieces.
void gfx_line_aa_chain(uint32_t* frame, const int32_t* xy, int32_t points, const uint8_t* colour,
                       int32_t opacity);
// gfx_line_aa with skip 1 between each pair of neighbouring points (x, y) of `xy`, in order,
// segment i (points i and i + 1) in colours[i] = r << 16 | g << 8 | b.
void gfx_line_aa_path(uint32_t* frame, const int32_t* xy, const uint32_t* colours, int32_t points,
                      int32_t opacity);
// The ends gfx_line_aa steps between for this segment, cut to the screen and lowered as it
// does; false when it draws nothing (the ends are then unspecified).
bool gfx_line_aa_ends(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
// Anti-aliased pair whose colour and alpha come from `fn` per step; also raises the fourth byte.
// Lowers its end points like gfx_line_aa, so frames without a spare row are safe.
void gfx_line_aa_callback(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          gfx_line_color_fn fn, uint32_t user, int32_t opacity, int32_t skip);
// Colour-table blend at `level` (0..127); the fourth byte is kept.
void gfx_line_blend(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const uint8_t* colour, int32_t level);
// Dotted lines into frame_target.
void gfx_line_dots2(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour);
void gfx_line_blend_dots2(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                          int32_t level);
void gfx_line_dots3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour);

// Outlines of a projected face: a->b, a->c, c->b as anti-aliased lines, skip 0.
void gfx_face_outline_aa(uint32_t* frame, const face* f, const uint8_t* colour);
void gfx_face_outline_aa_alpha(uint32_t* frame, const face* f, const uint8_t* colour,
                               int32_t opacity);
void gfx_face_outline_aa_step(uint32_t* frame, const face* f, int32_t step, const uint8_t* colour,
                              int32_t opacity);

// Cuts the segment to the screen and walks it like the fillers' edge walk into the caller's
// tables (at least screen_height entries each), only lowering min and raising max.
// 1 when the segment lies wholly outside (nothing recorded), else 0.
int32_t gfx_edge_add_clipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* min_x,
                             int32_t* max_x);
