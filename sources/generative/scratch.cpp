/*
 * Draws short-lived white marks on a cleared frame: curved strokes that stay in place and vertical
 * lines that drift sideways. Reset fills the live state with fresh marks. Each tick ages the marks
 * in the state passed in and respawns expired ones in their own slots, so the arrays never grow or
 * shrink. Rendering reads that state without changing it.
 */
#include "sources/generative/scratch.h"

#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "gfx/curves.h"
#include "gfx/lines.h"
#include "gfx/random.h"
#include "gfx/raster.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"

namespace {
scratch_state live{};
gui_window panel{};
const gui_layout_row panel_rows[] = {{-1, 0, 0, nullptr}};
const uint8_t white[3] = {255, 255, 255};
}  // namespace

// A random walk of eight steps, biased downwards; the stroke runs through its midpoints.
void scratch_spawn_stroke(scratch_stroke* s) {
  int32_t x = gfx_rand() % screen_width, y = gfx_rand() % screen_height;
  const int32_t h = gfx_rand() % 128 + 32;
  float px[8], py[8];
  for (int k = 0; k < 8; ++k) {
    px[k] = static_cast<float>(x);
    py[k] = static_cast<float>(y);
    if (gfx_rand() % 8 != 1) {
      // For non-negative draws and h = 100, x moves by -50..49 but y by -25..74, which gives the
      // downward bias. When this step is skipped, the next point may coincide with the current
      // one.
      x += gfx_rand() % h - (h >> 1);
      y += gfx_rand() % h - (h >> 2);
    }
    if (gfx_rand() % 4 == 1) y += gfx_rand() % h - (h >> 1);
  }
  s->points[0] = {px[0], py[0]};
  // Even entries are curve ends and odd ones control points; curve i uses entries 2i to 2i + 2.
  // Ending at midpoints makes neighbouring curves meet with the same direction, so the stroke has
  // no corners there.
  for (int i = 0; i < 5; ++i) {
    s->points[2 * i + 1] = {px[i + 1], py[i + 1]};
    s->points[2 * i + 2] = {(px[i + 1] + px[i + 2]) * 0.5f, (py[i + 1] + py[i + 2]) * 0.5f};
  }
  s->segments = 5.0f;
  s->life = gfx_rand() % 400 + 50;
  s->opacity = gfx_rand() % 192 + 32;
}

void scratch_spawn_line(scratch_line* l) {
  // Non-negative draws give about -0.0625 to 0.0615 pixels per time unit. The one-in-three branch
  // below widens that to about -0.1875 to 0.1846.
  const float s = static_cast<float>(gfx_rand() % 128) * 0.0009765625f - 0.0625f;
  l->speed = s;
  if (gfx_rand() % 3 == 1)
    l->speed = static_cast<float>(s - 0.125 + static_cast<float>(gfx_rand() % 128) * 0.001953125f);
  l->x = static_cast<float>(gfx_rand() % screen_width);
  l->life = gfx_rand() % 400 + 200;
  l->opacity = gfx_rand() % 128 + 32;
}

void scratch_tick(scratch_state* s, int32_t dt) {
  for (scratch_stroke& k : s->strokes) {
    k.life -= dt;
    if (k.life < 0) scratch_spawn_stroke(&k);
  }
  for (scratch_line& l : s->lines) {
    l.x += static_cast<float>(dt) * l.speed;
    l.life -= dt;
    // A life of exactly 0 still lasts until the next tick. The line may drift out of the frame
    // meanwhile, since x is not wrapped.
    if (l.life < 0) scratch_spawn_line(&l);
  }
}

void scratch_render(const scratch_state* s, uint32_t* frame) {
  gfx_clear(frame);
  for (const scratch_stroke& k : s->strokes) {
    // Written as a negation so that a NaN count is skipped too, along with zero and negative ones.
    if (!(k.segments > 0.0f)) continue;
    const int32_t a = k.opacity;
    bool have = false;
    float px = 0.0f, py = 0.0f;
    for (float t = 0.0f; t < k.segments; t = static_cast<float>(t + 0.05)) {
      const int32_t p = static_cast<int32_t>(t);
      // Curve 4 reads entries 8 to 10, the last ones the spawn fills, so a larger segment count
      // must not get past here. For t = 2.35, p is 2 and f is 0.35, on entries 4 to 6.
      if (p >= 5) break;
      const float f = t - std::floor(t);
      const auto* q = &k.points[2 * p];
      const float x = gfx_bezier2(q[0].x, q[1].x, q[2].x, f);
      const float y = gfx_bezier2(q[0].y, q[1].y, q[2].y, f);
      if (have) {
        const int32_t y0 = static_cast<int32_t>(py), y1 = static_cast<int32_t>(y);
        // Four parallel lines give the stroke soft, uneven edges: opacity 200 draws 100, 200, 100
        // and 50 from left to right.
        gfx_line_aa(frame, static_cast<int32_t>(px - 1.0f), y0, static_cast<int32_t>(x - 1.0f), y1, white, a >> 1, 1);
        gfx_line_aa(frame, static_cast<int32_t>(px), y0, static_cast<int32_t>(x), y1, white, a, 1);
        gfx_line_aa(frame, static_cast<int32_t>(px + 1.0f), y0, static_cast<int32_t>(x + 1.0f), y1, white, a >> 1, 1);
        gfx_line_aa(frame, static_cast<int32_t>(px + 2.0f), y0, static_cast<int32_t>(x + 2.0f), y1, white, a >> 2, 1);
      }
      px = x;
      py = y;
      have = true;
    }
  }
  const int32_t h = screen_height;
  for (const scratch_line& l : s->lines) {
    const int32_t a = l.opacity;
    // Offsets -2 to 2 index this as o + 2. Opacity 160 gives 20, 40, 160, 80, 40, brightest at the
    // line's own column.
    const int32_t alpha[5] = {a >> 3, a >> 2, a, a >> 1, a >> 2};
    for (int o = -2; o <= 2; ++o) {
      const int32_t c = static_cast<int32_t>(l.x + static_cast<float>(o));
      gfx_line_aa(frame, c, 0, c, h, white, alpha[o + 2], 0);
    }
  }
}

int scratch_proc(int32_t msg, source_ctx* ctx) {
  switch (msg & 255) {
    case SRC_MSG_RESET:
      std::memset(&live, 0, sizeof live);
      for (scratch_stroke& k : live.strokes) scratch_spawn_stroke(&k);
      for (scratch_line& l : live.lines) scratch_spawn_line(&l);
      break;
    case SRC_MSG_TICK:
      if (ctx->params) scratch_tick(static_cast<scratch_state*>(ctx->params), ctx->time_step);
      break;
    case SRC_MSG_RENDER:
      if (ctx->params && ctx->frame && *ctx->frame)
        scratch_render(static_cast<const scratch_state*>(ctx->params), *ctx->frame);
      break;
    case SRC_MSG_BUILD_PANEL:  // one empty panel: the second column shows that there is none
      src_panel_build(&panel, "BLACK", panel_rows);
      ctx->panel1 = &panel;
      break;
    default: break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}
