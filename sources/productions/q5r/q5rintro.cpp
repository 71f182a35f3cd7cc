// The "q5rintro" source: the q5r title in green strokes growing from the frame centre for 1.6 s,
// flickering out with rings, black from 3.2 s on. A pure function of the time since the row's
// reset and the thread's random numbers; the row's copy holds the start time.
#include <cstring>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/lines.h"
#include "gfx/random.h"
#include "gfx/raster.h"
#include "gfx/rings.h"
#include "sources/productions/q5r/q5r.h"

q5rintro_block q5rintro_live{};

// "Q5R INTRO" in strokes, 12 units wide letters, 16 high on the line y = 16, Q's tail to 18.
const int32_t q5rintro_segments[] = {
    // Q
    3, 0, 9, 0, 9, 0, 12, 3, 12, 3, 12, 13, 12, 13, 9, 16, 9, 16, 3, 16, 3, 16, 0, 13, 0, 13, 0, 3,
    0, 3, 3, 0, 7, 12, 12, 18,
    // 5
    27, 2, 27, 0, 27, 0, 15, 0, 15, 0, 15, 7, 15, 7, 24, 7, 24, 7, 27, 10, 27, 10, 27, 13, 27, 13,
    24, 16, 24, 16, 15, 16,
    // R
    30, 16, 30, 0, 30, 0, 39, 0, 39, 0, 42, 3, 42, 3, 42, 5, 42, 5, 39, 8, 39, 8, 30, 8, 35, 8, 39,
    12, 39, 12, 42, 16,
    // I
    57, 0, 65, 0, 61, 0, 61, 16, 57, 16, 65, 16,
    // N
    70, 16, 70, 0, 70, 0, 82, 16, 82, 16, 82, 0,
    // T
    85, 0, 97, 0, 91, 0, 91, 16, 89, 16, 93, 16,
    // R
    100, 16, 100, 0, 100, 0, 109, 0, 109, 0, 112, 3, 112, 3, 112, 5, 112, 5, 109, 8, 109, 8, 100,
    8, 105, 8, 109, 12, 109, 12, 112, 16,
    // O
    118, 0, 124, 0, 124, 0, 127, 3, 127, 3, 127, 13, 127, 13, 124, 16, 124, 16, 118, 16, 118, 16,
    115, 13, 115, 13, 115, 3, 115, 3, 118, 0,
    -1};

void q5rintro_draw(uint32_t* frame, int32_t start_ms) {
  static const uint8_t green[3] = {0, 255, 0};
  gfx_clear(frame);
  const int32_t w = screen_width;
  const int32_t dv = w == 1280 ? 10 : w == 1920 ? 4 : 15;
  const int32_t rv = w == 1280 ? 2 : w == 1920 ? 1 : 3;
  const int32_t t = static_cast<int32_t>((int64_t{eng_time_ms} - start_ms) >> 4);
  const int32_t base = w / 80;
  const float s = static_cast<float>(t) / static_cast<float>(dv);
  const float cx = static_cast<float>(w >> 1), cy = static_cast<float>(screen_height >> 1);
  // A clock far from the reset scales the title past any int: the ends are held in range
  // (the lines are clipped to the frame anyway).
  auto pix = [](float v) { return static_cast<int32_t>(v < -1e9f ? -1e9f : v > 1e9f ? 1e9f : v); };
  auto px = [&](int32_t x) { return pix(static_cast<float>(x - 64) * s + cx); };
  auto py = [&](int32_t y) { return pix(static_cast<float>(y - 8) * s + cy); };
  for (const int32_t* g = q5rintro_segments; *g != -1; g += 4) {
    const int32_t x0 = px(g[0]), y0 = py(g[1]), x1 = px(g[2]), y1 = py(g[3]);
    if (t < 100 || t - 100 < (gfx_rand() % 3) * 50) {
      gfx_line_aa(frame, x0, y0, x1, y1, green, 255, 0);
    } else if (gfx_rand() % 8 == 7 && t < (gfx_rand() % 5) * 50) {
      const int32_t r = (t - 100) / rv + base;
      gfx_ring_alpha(frame, x0, y0, r, green, 255);
      gfx_ring_alpha(frame, x1, y1, r, green, 255);
    }
  }
}

int q5rintro_proc(int32_t msg, source_ctx* ctx) {
  switch (msg & 0xFF) {
    case SRC_MSG_RESET:
      q5rintro_live.start_ms = eng_time_ms;
      break;
    case SRC_MSG_RENDER:
      if (ctx && ctx->params && ctx->frame && *ctx->frame)
        q5rintro_draw(*ctx->frame, static_cast<const q5rintro_block*>(ctx->params)->start_ms);
      break;
    default:
      break;
  }
  if (ctx) {
    ctx->live_block = &q5rintro_live;
    ctx->block_size = sizeof q5rintro_live;
  }
  return 0;
}
