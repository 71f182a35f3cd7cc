// The plasma's row walk: n output pixels copied whole from a picture of `total` pixels,
// starting at `pos`; after each pixel the position jumps by jump[its blue byte] + 1, and a
// position at or past the end (or below 0) restarts at 0. Jumps must be 0 or more.
#pragma once
#include <cstdint>

// The reference: one row.
void picplasma_row(uint32_t* out, const uint32_t* picture, int64_t total, int64_t pos,
                   const int32_t* jump, int32_t n);

// `rows` rows at once, row r written at out + r * stride from pos[r] with the table jump[r],
// whose entries are at most max_jump. Each step of a walk waits on the picture read before
// it; walking rows side by side lets those reads overlap. Same pixels as picplasma_row row by
// row.
constexpr int32_t picplasma_lanes = 8;
void picplasma_rows(uint32_t* out, int64_t stride, const uint32_t* picture, int64_t total,
                    const int64_t* pos, const int32_t* const* jump, int64_t max_jump, int32_t rows,
                    int32_t n);
