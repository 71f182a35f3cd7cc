// Colour reduction of one 32-bit frame to at most 256 colours (Wu's variance-minimising box
// cutting over cumulative moment tables, 5 bits per channel), for animated GIF frames.
#pragma once
#include <cstdint>

#include "gfx/gif.h"

// Cell coordinates run 0..32 per axis (0 is the empty border the cumulative sums need);
// cell number = r x 1089 + g x 33 + b, red slowest.
constexpr int32_t kQuantCells = 33 * 33 * 33;
constexpr int32_t kQuantMaxColours = 256;

// Axis codes.
constexpr int32_t kQuantBlue = 0;
constexpr int32_t kQuantGreen = 1;
constexpr int32_t kQuantRed = 2;

// Cells r0 < r <= r1, g0 < g <= g1, b0 < b <= b1; vol counts cells, not pixels.
struct gif_quant_box {
  int32_t r0, r1, g0, g1, b0, b1, vol;
};

// The five moment tables. Sums are 64-bit so that any pixel count stays exact.
struct gif_quant_tables {
  int64_t weight[kQuantCells];
  int64_t red[kQuantCells];
  int64_t green[kQuantCells];
  int64_t blue[kQuantCells];
  float squared[kQuantCells];  // r² + g² + b², summed in single precision
};

// Reduces `count` pixels (bytes B, G, R, fourth byte ignored) to palette->count colours
// (1..256): indices[i] receives pixel i's entry, entries 0..count-1 get red, green, blue (the
// flag bytes and the count are left alone). Entries past the number of boxes made are black.
// Calls are serialised: the moment tables are shared static storage.
// Returns the number of colours made (1..256); 0 when nothing was written: out of memory
// ("Gif quantizer: out of memory" logged) or a palette without entries.
int32_t gif_quantize(const uint8_t* pixels, int32_t count, uint8_t* indices,
                     gif_palette* palette);

// The steps of gif_quantize, open for tests.
// Clears the tables and counts every pixel into its cell; cells[i] receives pixel i's cell.
void gif_quant_histogram(gif_quant_tables* t, const uint8_t* pixels, int32_t count,
                         uint16_t* cells);
// Cumulative form: each entry becomes the sum over all cells at or below it on every axis.
void gif_quant_moments(gif_quant_tables* t);
int64_t gif_quant_volume(const gif_quant_box& box, const int64_t* table);
float gif_quant_volume(const gif_quant_box& box, const float* table);
// Sum over the lower part of a box cut at `position` = bottom + top(position).
int64_t gif_quant_bottom(const gif_quant_box& box, int32_t axis, const int64_t* table);
int64_t gif_quant_top(const gif_quant_box& box, int32_t axis, int32_t position,
                      const int64_t* table);
// Best cut along one axis for positions first..last-1: the criterion (0 when no position
// leaves pixels on both sides) and the position (-1 then).
float gif_quant_maximize(const gif_quant_tables& t, const gif_quant_box& box, int32_t axis,
                         int32_t first, int32_t last, int32_t* position, int64_t whole_red,
                         int64_t whole_green, int64_t whole_blue, int64_t whole_weight);
// Cuts `box` in two (box keeps the lower part); 1 cut, 0 when it cannot be cut.
int32_t gif_quant_cut(const gif_quant_tables& t, gif_quant_box* box, gif_quant_box* next);
float gif_quant_variance(const gif_quant_tables& t, const gif_quant_box& box);
void gif_quant_label_box(const gif_quant_box& box, uint8_t label, uint8_t* labels);
