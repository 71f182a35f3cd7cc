// The stroke painter: random start pixels of a source frame, arcs walked outward to a pixel of
// similar colour, then a line, chain, triangle, rectangle or ring drawn in the start colour.
// The clip player's paint mode calls it and records the strokes as vectors.
#pragma once
#include <cstdint>

// Told of every drawn chain line (kind 4: x1, y1 -> x2, y2; x3 = y3 = 0) and every filled
// triangle (kind 1: three corners), with the colour as r, g, b and an opacity.
using pe_stroke_fn = void (*)(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              int32_t x3, int32_t y3, const uint8_t* rgb, uint8_t opacity);
using pe_gpf_recorder = pe_stroke_fn;

// dst and src are screen_width x screen_height frames; slot chooses the triangle filler's edge
// tables (the caller's row or stage). kind: 0 tested line, 1 triangle, 2 rectangle, 3 ring,
// 4 chain of up to `segments` lines; others search and draw nothing. Kinds 0 and 1 replace a
// stroke whose similarity test fails, within at most four times `strokes` attempts a call.
// Uses the engine's random generator: two numbers per attempt and one per radius searched.
void pe_gpf_paint(uint32_t* dst, int32_t slot, const uint32_t* src, int32_t strokes,
                  int32_t segments, int32_t kind, int32_t opacity, int32_t fill,
                  int32_t inner_radius, int32_t outer_radius, int32_t start_angle,
                  int32_t angle_spread, int32_t arc_length, int32_t tolerance, int32_t reserved,
                  int32_t distance_fade, pe_stroke_fn recorder);

// Similarity of the source along a line (20 samples, far end left out) or over a triangle
// (400 samples, edge p1-p2 left out) to colour c; each matching sample pulls c halfway to it
// (c[0] against byte 0). 1, with c replaced by the blend, when at least `percent` of the samples
// match; else 0 and c untouched.
int32_t pe_gpf_line_test(int32_t tolerance, int32_t percent, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, uint8_t* c, const uint32_t* src);
int32_t pe_gpf_triangle_test(int32_t tolerance, int32_t percent, int32_t x0, int32_t y0,
                             int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t* c,
                             const uint32_t* src);
