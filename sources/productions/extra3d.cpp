/*
 * Runs a source of animated 3D figures by messages: a script line picks a type and sets its start
 * values, and each tick then moves the values that type uses. Loading and ticking work on the
 * block behind ctx->params, while reset clears the static live block, whose address is handed to
 * the context after every message. A reset therefore belongs before the script lines, or it would
 * wipe what they set.
 */
#include "sources/productions/extra3d.h"

#include <cstring>

#include "core/clock.h"
#include "core/str.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"

extra3d_params extra3d_live{};

namespace {
gui_window panel{};
const gui_layout_row panel_rows[] = {{-1, 0, 0, nullptr}};

// Clears by the largest face count rather than the figure's own, at 4 bytes a face. An index
// outside 0 to 6, a null list or a zero count is skipped.
void clear_hits(int32_t i) {
  if (i >= 0 && i < 7 && extra3d_hit_times[i] && extra3d_max_faces > 0)
    std::memset(extra3d_hit_times[i], 0, static_cast<size_t>(extra3d_max_faces) * 4);
}

// A band position moved on, wrapped once when it passes the face count.
void band_step(float* pos, double by, int32_t faces) {
  *pos = static_cast<float>(*pos + by);
  // With 1000 faces, 998 plus 5 becomes 3; a position equal to the count stays.
  if (*pos > static_cast<float>(faces)) *pos -= static_cast<float>(faces);
}

void build_panel(source_ctx* ctx) {
  src_panel_build(&panel, "EXTRA3D", panel_rows);
  ctx->panel1 = &panel;
  ctx->panel2 = nullptr;
}
}  // namespace

void extra3d_reset() {
  // Type 0 has no case in the tick, so nothing moves until a type line arrives. The start time
  // must be set after the clearing.
  std::memset(&extra3d_live, 0, sizeof extra3d_live);
  extra3d_live.start_ms = eng_time_ms;
}

void extra3d_load_line(source_ctx* ctx) {
  if (!ctx || !ctx->line || !ctx->params) return;
  auto* p = static_cast<extra3d_params*>(ctx->params);
  // The key field holds 31 characters: a longer key is no key.
  char key[64];
  char value[120];
  str_field0(ctx->line, key);
  if (std::strlen(key) > 31) return;
  str_field1(ctx->line, value);
  if (!std::strcmp(key, "phase")) {
    p->phase = str_atoi_clamped(value, 0, 255);
    return;
  }
  if (std::strcmp(key, "type") != 0) return;
  // The type is stored even when no case below matches it. Repeating a type line restarts that
  // animation from its start values.
  p->type = str_atoi_clamped(value, 0, 255);
  switch (p->type) {
    case 2: {
      static const float depth[4] = {-75.0f, -375.0f, -675.0f, -975.0f};
      for (int i = 0; i < 4; ++i) p->figure_z[i] = depth[i];
      for (int i = 0; i < 4; ++i) {
        // Staggers the figures by a quarter of their own face count, divided as integers: with
        // 1002 faces each, the bands start at 0, 250, 501 and 751.
        p->band_pos[i] = static_cast<float>(i * extra3d_faces(&extra3d_humans[i]) / 4);
        clear_hits(i);
      }
      break;
    }
    case 3:
      clear_hits(0);
      p->band_pos[0] = 0.0f;
      break;
    case 4:
      for (int i = 0; i < 7; ++i) {
        p->band_pos[i] = static_cast<float>(i * extra3d_faces(&extra3d_head) / 7);
        clear_hits(i);
      }
      break;
    case 5:
      // Starts outside the swing's range of -50 to 50, so the first rise takes 3000 units and
      // later legs about 2000.
      p->swing = -100.0f;
      p->swing_down = 0;
      break;
    default:
      break;
  }
}

void extra3d_tick(source_ctx* ctx) {
  if (!ctx || !ctx->params) return;
  auto* p = static_cast<extra3d_params*>(ctx->params);
  // Bands wrap only at the top, so a negative step is taken as 0.
  const int32_t dt = ctx->time_step < 0 ? 0 : ctx->time_step;
  switch (p->type) {
    case 2:
      for (int i = 0; i < 4; ++i) {
        p->figure_z[i] = static_cast<float>(p->figure_z[i] + dt * 0.1);
        band_step(&p->band_pos[i], dt * 0.5, extra3d_faces(&extra3d_humans[i]));
      }
      break;
    case 3:
      band_step(&p->band_pos[0], 2 * dt, extra3d_faces(&extra3d_head2));
      break;
    case 4:
      for (int i = 0; i < 7; ++i) band_step(&p->band_pos[i], dt * 0.035, extra3d_faces(&extra3d_head));
      break;
    case 5:
      p->swing = static_cast<float>(p->swing_down ? p->swing - dt * 0.05 : p->swing + dt * 0.05);
      // The direction flips only after a limit is passed, so the value can overshoot by up to one
      // step.
      if (p->swing < -50.0f) p->swing_down = 0;
      if (p->swing > 50.0f) p->swing_down = 1;
      break;
    default:
      break;
  }
}

int extra3d_proc(int32_t msg, source_ctx* ctx) {
  // Only the low byte selects the message; higher bits are ignored.
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      if (!extra3d_scene_init() && ctx) ctx->init_error = 1;
      break;
    case SRC_MSG_RESET:
      extra3d_reset();
      break;
    case SRC_MSG_TICK:
      extra3d_tick(ctx);
      break;
    case SRC_MSG_RENDER:
      extra3d_render(ctx);
      break;
    case SRC_MSG_LOAD_LINE:
      extra3d_load_line(ctx);
      break;
    case SRC_MSG_BUILD_PANEL:
      if (ctx) build_panel(ctx);
      break;
    case SRC_MSG_SHUTDOWN:
      // Each run loads the store afresh, so a run leaves nothing behind.
      extra3d_scene_release();
      break;
    default:
      break;
  }
  if (ctx) {
    ctx->live_block = &extra3d_live;
    ctx->block_size = sizeof extra3d_live;
  }
  return 0;
}
