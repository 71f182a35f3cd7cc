// The mapping source's triangles and parameter block, for the tests that drive it.
#pragma once
#include <cstdint>

#include "gfx/model.h"

struct mapping_tri {
  vertex corner[3];  // x, y, z and u, v set; the render fills the screen and transformed places
  uint8_t reserved[12];
  int32_t pic;       // index into the picture table
};

constexpr int32_t mapping_max = 32;

struct mapping_params {
  int32_t active;  // triangle being edited, 1..count
  int32_t count;   // triangles drawn, 1..32
  mapping_tri tri[mapping_max + 1];  // 0 is the edit slot
};

// The panel's buttons (0 "add", 1 "del", 2 "cpy") and its "active" number's setter, on the
// live block.
void mapping_button(int32_t index);
void mapping_select(int32_t active);
int32_t mapping_picture_count();
