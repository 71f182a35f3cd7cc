// The vector-video replay source ("vectvid"): triangle vector videos drawn over a turning,
// receding model, their triangles melting into the model's faces some seconds after a restart.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

struct vectvid_params {
  int32_t frame;     // vector frame to draw
  int32_t clip;      // 0 or 1
  float position;    // frames, with the fraction
  int32_t start;     // eng_time_ms of the last (re)start
};
static_assert(sizeof(vectvid_params) == 16);

int vectvid_proc(int32_t msg, source_ctx* ctx);

// Test view: frames of clip 0..1 after init (0 for a clip that failed to load).
int32_t vectvid_clip_frames(int32_t clip);
