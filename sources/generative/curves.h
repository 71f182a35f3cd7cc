// The "curves" source: 32 short white strokes gliding along random paths of quadratic pieces
// laid over an area twice the frame's size, on black.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

constexpr int32_t curves_count = 32;
constexpr int32_t curves_pieces = 29;

struct curves_point {
  float x, y;
};

struct curves_curve {
  float position;   // start of the drawn window along the path, in pieces
  float segments;   // 29 once made; 0 draws nothing
  float length;     // window length in pieces
  curves_point points[64];
};

struct curves_state {
  curves_curve curves[curves_count];
};

int curves_proc(int32_t msg, source_ctx* ctx);

// Reset (the live block), tick and render of one block.
void curves_reset(curves_state* s);
void curves_tick(curves_state* s, int32_t dt);
void curves_render(const curves_state* s, uint32_t* frame);
