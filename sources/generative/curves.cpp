/*
 * Builds random smooth paths, slides a short window along each and draws the part of the path
 * inside it. A reset fills the live block, while ticks and renders work on the block the host
 * passes in ctx->params. The tick alone moves the windows, so rendering the same block twice gives
 * the same strokes. A curve must be made before it can move or show, because its piece count is
 * zero until then.
 */
#include "sources/generative/curves.h"

#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "gfx/curves.h"
#include "gfx/lines.h"
#include "gfx/random.h"
#include "gfx/raster.h"
#include "gui/gui_window.h"

namespace {
curves_state live{};
gui_window panel{};
const gui_layout_row panel_rows[] = {{-1, 0, 0, nullptr}};
const uint8_t white[3] = {255, 255, 255};

// Points spread over twice the frame, centred on it; the path runs through the midpoints.
void make_curve(curves_curve* c) {
  c->position = 0.0f;
  c->length = 0.3f;
  const int32_t w = screen_width, h = screen_height;
  curves_point p[32];
  for (curves_point& q : p) {
    q.x = static_cast<float>(gfx_rand() % (2 * w) - (w >> 1));
    q.y = static_cast<float>(gfx_rand() % (2 * h) - (h >> 1));
  }
  c->points[0] = p[0];
  // Piece i uses points 2i, 2i + 1 and 2i + 2: start, control and end. Neighbours share a midpoint
  // lying between their two controls, so the path has no corner there. The last piece reads p[30]
  // and writes points[58], within both arrays.
  for (int i = 0; i < curves_pieces; ++i) {
    c->points[2 * i + 1] = p[i + 1];
    c->points[2 * i + 2] = {(p[i + 1].x + p[i + 2].x) * 0.5f, (p[i + 1].y + p[i + 2].y) * 0.5f};
  }
  c->segments = static_cast<float>(curves_pieces);
}
}  // namespace

void curves_reset(curves_state* s) {
  std::memset(s, 0, sizeof *s);
  for (curves_curve& c : s->curves) make_curve(&c);
}

void curves_tick(curves_state* s, int32_t dt) {
  for (curves_curve& c : s->curves) {
    // 500 units of dt move the window one piece, so the whole path of 29 takes 14500.
    c.position = static_cast<float>(dt * 0.002 + c.position);
    // A curve never made has no length to wrap by.
    if (c.segments <= 0.0f) continue;
    while (c.position > c.segments) c.position -= c.segments;
  }
}

void curves_render(const curves_state* s, uint32_t* frame) {
  gfx_clear(frame);
  for (const curves_curve& c : s->curves) {
    if (!(c.segments > 0.0f)) continue;
    const float end = c.position + c.length;
    bool have = false;
    int32_t px = 0, py = 0;
    // Sampling starts at 0 and not at the window, so the sample places stay fixed while the window
    // glides over them. The window isn't wrapped: at position 28.9 its end is 29.2, and the stroke
    // stops at 29.
    for (float t = 0.0f; t < c.segments; t = static_cast<float>(t + 0.05)) {
      if (!(c.position <= t && t < end)) continue;
      const int32_t p = static_cast<int32_t>(t);
      if (p >= curves_pieces) break;
      const float f = t - std::floor(t);
      const curves_point* q = &c.points[2 * p];
      const int32_t x = static_cast<int32_t>(gfx_bezier2(q[0].x, q[1].x, q[2].x, f));
      const int32_t y = static_cast<int32_t>(gfx_bezier2(q[0].y, q[1].y, q[2].y, f));
      // The first sample inside the window has no predecessor and just becomes the start of the
      // next line.
      if (have) gfx_line_aa(frame, px, py, x, y, white, 255, 0);
      px = x;
      py = y;
      have = true;
    }
  }
}

int curves_proc(int32_t msg, source_ctx* ctx) {
  switch (msg & 255) {
    case SRC_MSG_RESET: curves_reset(&live); break;
    case SRC_MSG_TICK:
      if (ctx->params) curves_tick(static_cast<curves_state*>(ctx->params), ctx->time_step);
      break;
    case SRC_MSG_RENDER:
      if (ctx->params && ctx->frame && *ctx->frame)
        curves_render(static_cast<const curves_state*>(ctx->params), *ctx->frame);
      break;
    // One empty panel: the second column shows that there is none.
    case SRC_MSG_BUILD_PANEL: src_panel_answer(ctx, &panel, nullptr, "BLACK", panel_rows); break;
    default: break;
  }
  // Handed back after each message, whichever case ran.
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}
