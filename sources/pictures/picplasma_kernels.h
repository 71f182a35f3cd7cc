// The plasma's row walk: n output pixels copied whole from a picture of `total` pixels,
// starting at `pos`; after each pixel the position jumps by jump[its blue byte] + 1, and a
// position at or past the end restarts at 0. Jumps must be 0 or more.
#pragma once
#include <cstdint>

void picplasma_row(uint32_t* out, const uint32_t* picture, int64_t total, int64_t pos,
                   const int32_t* jump, int32_t n);
