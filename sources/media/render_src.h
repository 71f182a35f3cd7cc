// The "render" source: replays one of the last eight frames the mixer stored in its render
// ring, so a row can feed the engine's own picture back into the mix or delay it.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

struct render_params {
  int32_t skip;        // non-zero: the next render copies nothing (set after a reset)
  int32_t render_pos;  // 0..7 stores back, 0 the newest
  uint8_t clear;       // non-zero: the next render first clears the frame
};

extern render_params render_live;

int render_proc(int32_t msg, source_ctx* ctx);
// One parameter line ("store_point", "render_pos", "clear") onto a row's copy.
void render_load_line(render_params* p, const char* line);
