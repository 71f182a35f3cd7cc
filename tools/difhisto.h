// The difference histogram: a batch analysis of a numbered frame sequence that charts how
// much each colour channel changed from one frame to the next.
#pragma once
#include <cstdint>

constexpr int32_t difhisto_frames = 3583;
constexpr int32_t difhisto_height = 512;

// Reads "difhisto/corvane_exp_0000.png", "..._0001.png" ... from the working folder until one
// is missing or undecodable, and writes the chart "difoutput.tga" there (3583 x 512, 24-bit).
// Returns the TGA writer's result: 0 written, 1 the file can't be created, -1 no memory.
int difhisto_run();

// The chart of three value arrays (red, green, blue changes by frame) into a 32-bit picture of
// difhisto_frames x difhisto_height pixels: bars standing on row 255 above, a colour strip
// below.
void difhisto_chart(const int32_t* red, const int32_t* green, const int32_t* blue, uint32_t* chart);
// Mean absolute difference of channel c (0 R, 1 G, 2 B) of two RGBA pictures over their
// overlap (the rows and columns both have).
int32_t difhisto_mean_diff(const uint8_t* a, int32_t aw, int32_t ah, const uint8_t* b, int32_t bw,
                           int32_t bh, int32_t c);
