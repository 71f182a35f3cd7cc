// The "sarvelo" source: a painted night landscape of six picture layers (sky, stars, moon,
// mountains, village, rock) drifting left in parallax, panned by the panel's pad.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"

constexpr int32_t sarvelo_layer_count = 6;
constexpr int32_t sarvelo_star_count = 96;

struct sarvelo_block {
  int32_t start_ms;
  float x[sarvelo_layer_count];      // drifts left, wraps by the tile step
  float drift[sarvelo_layer_count];  // vertical offset added to the base
  int32_t base_y[sarvelo_layer_count];
  float slide[3];  // kept and advanced, drawn by nothing
  int32_t hold[3];
  int32_t fx_mode;   // 0..10, kept, drawn by nothing
  float fx_level;    // 0..96
  int32_t view_x;    // pad pan, 0..640
  int32_t view_y;    // 0..360
};
static_assert(sizeof(sarvelo_block) == 29 * 4);

struct sarvelo_star {
  int32_t x, y, kind;
};

int sarvelo_proc(int32_t msg, source_ctx* ctx);

void sarvelo_tick(sarvelo_block* b, int32_t dt);
void sarvelo_render(const sarvelo_block* b, uint32_t* frame);
// The loaded layer pictures (an unloaded one has no pixels) and the star table.
const image* sarvelo_layer(int32_t i);
const sarvelo_star* sarvelo_stars();
