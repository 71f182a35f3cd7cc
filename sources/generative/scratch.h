// The "scratch" source: film scratches on black, 24 short wandering strokes that flicker and
// 12 soft vertical lines that drift and jump.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

constexpr int32_t scratch_strokes = 24;
constexpr int32_t scratch_lines = 12;

struct scratch_stroke {
  float segments;  // 5 once spawned; 0 draws nothing
  struct {
    float x, y;
  } points[16];
  int32_t life;     // ms left, 50..449 at spawn
  int32_t opacity;  // centre line, 32..223
};

struct scratch_line {
  float x;          // centre column
  float speed;      // pixels per ms
  int32_t opacity;  // 32..159
  int32_t life;     // ms left, 200..599 at spawn
};

struct scratch_state {
  scratch_stroke strokes[scratch_strokes];
  scratch_line lines[scratch_lines];
};

int scratch_proc(int32_t msg, source_ctx* ctx);

void scratch_spawn_stroke(scratch_stroke* s);
void scratch_spawn_line(scratch_line* l);
void scratch_tick(scratch_state* s, int32_t dt);
void scratch_render(const scratch_state* s, uint32_t* frame);
