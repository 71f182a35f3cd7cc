// The "gridconnect" source: one grid model projected in six placements of a box swinging about
// its pivot, the six layers of points joined by pulsing translucent lines.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

struct gridconnect_params {
  int32_t type;  // 0 opposite layers, 1 a ring
  int32_t col_bg_b, col_bg_g, col_bg_r;
  int32_t col_pen_b, col_pen_g, col_pen_r;
  int32_t distance;  // camera z, -1000..1000
};

constexpr int32_t gridconnect_max_points = 1024;

struct gridconnect_point {
  float x, y;
};

// The live block the reset writes and the panel edits.
extern gridconnect_params gridconnect_live;

int gridconnect_proc(int32_t msg, source_ctx* ctx);
void gridconnect_render(source_ctx* ctx);
// Loads the model from a name (the source's own is "gridconnect/grid.3d"); false without a mesh.
bool gridconnect_load(const char* name);
// The six layers (each gridconnect_max_points) and the points each holds.
const gridconnect_point* gridconnect_layer(int32_t k);
int32_t gridconnect_layer_points();
