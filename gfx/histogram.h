// Live RGB histogram of a frame over a sparse sampling grid, and its scaling to bar heights.
#pragma once
#include <cstdint>

// bins 0..255 blue, 256..511 green, 512..767 red.
constexpr int histogram_bins = 768;

// Clears the bins and counts about 160 x 120 samples of the screen-size frame, from (2, 2) in
// steps of width / 160 and height / 120 (at least 1).
void gfx_histogram_rgb(int32_t* histogram, const uint32_t* frame);
// Each channel in place to bar heights 0..height: inner bins smoothed with their right
// neighbour, all scaled by the inner peak (end bins clamped to it first).
void gfx_histogram_scale(int32_t* histogram, int32_t height);
