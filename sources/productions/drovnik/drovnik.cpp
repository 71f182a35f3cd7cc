/*
 * Answers the source's messages and keeps the settings that the tick and frame functions work
 * from. A reset refills the one live block, while loaded lines and ticks work on the block the
 * context carries. A scene line lays a preset over that block and sets its particles back to
 * waiting. The depth order is defined here too: the comparison puts the greatest depth first, so a
 * pass through the sorted items goes from far to near.
 */
#include "sources/productions/drovnik/drovnik.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/str.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"

drovnik_block drovnik_live{};

namespace {
gui_window panel{};
const gui_layout_row panel_rows[] = {{-1, 0, 0, nullptr}};

void build_panel(source_ctx* ctx) {
  src_panel_build(&panel, "BLACK", panel_rows);
  ctx->panel1 = &panel;
  ctx->panel2 = nullptr;
}

// Presets of the "scene" line; NAN leaves the field as it is.
struct preset {
  int32_t faces_on, node_mode, particles_on;
  float rot_x, shift_y, cam_z, speed;
  int32_t type, overlay_frames;
};
// Marks an integer field to leave alone, so a preset cannot store -1 itself: preset 2 sets type to
// 0 but leaves node_mode.
constexpr int32_t keep = -1;
const preset presets[5] = {
    {1, 1, 1, -1.0471976f, NAN, -2048.0f, NAN, keep, keep},
    {1, 1, 1, NAN, -30000.0f, -14500.0f, 8.0f, keep, keep},
    {0, keep, 0, NAN, NAN, -520.0f, NAN, 0, keep},
    {0, 2, 0, NAN, NAN, -1024.0f, NAN, keep, keep},
    {1, 0, keep, NAN, 0.0f, -14000.0f, 8.0f, keep, 0},
};

void set_i(int32_t* f, int32_t v) {
  if (v != keep) *f = v;
}
void set_f(float* f, float v) {
  if (!std::isnan(v)) *f = v;
}

void apply_scene(drovnik_block* b, int32_t n) {
  if (n >= 0 && n < 5) {
    const preset& p = presets[n];
    b->scene = n;
    set_i(&b->faces_on, p.faces_on);
    set_i(&b->node_mode, p.node_mode);
    set_i(&b->particles_on, p.particles_on);
    set_f(&b->rot_x, p.rot_x);
    set_f(&b->shift_y, p.shift_y);
    set_f(&b->cam_z, p.cam_z);
    set_f(&b->speed, p.speed);
    set_i(&b->type, p.type);
    set_i(&b->overlay_frames, p.overlay_frames);
  }
  // Runs for numbers without a preset too: scene 9 changes no setting but still resets the
  // particles.
  for (drovnik_particle_pose& q : b->particles) q.state = 0;
}
}  // namespace

int drovnik_depth_compare(const void* a, const void* b) {
  const float da = static_cast<const drovnik_item*>(a)->depth;
  const float db = static_cast<const drovnik_item*>(b)->depth;
  // NaN counts as minus infinity, so the order stays strict and weak.
  const bool na = std::isnan(da), nb = std::isnan(db);
  // A plain comparison would make NaN equal to every number, an inconsistent order that qsort does
  // not allow. Depths 5, NaN, 9 sort as 9, 5, NaN.
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  if (da < db) return 1;
  if (da > db) return -1;
  return 0;
}

void drovnik_sort_items(drovnik_item* items, int32_t n) {
  std::qsort(items, static_cast<size_t>(n), sizeof(drovnik_item), drovnik_depth_compare);
}

void drovnik_reset() {
  std::memset(&drovnik_live, 0, sizeof drovnik_live);
  drovnik_live.start_ms = eng_time_ms;
  drovnik_live.focal = 512.0f;
  drovnik_live.scene = 1;
  // Lies above the 777777 limit for loaded lines, so no line can set this value again.
  drovnik_live.fade_time = 7777777;
}

void drovnik_load_line(source_ctx* ctx) {
  if (!ctx || !ctx->line || !ctx->params) return;
  auto* b = static_cast<drovnik_block*>(ctx->params);
  char key[64];
  char value[128];
  str_field0(ctx->line, key);
  // Longer keys are dropped before matching; the rest are lowered, so Scene and scene are the same
  // key.
  if (std::strlen(key) > 31) return;
  for (char* c = key; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  str_field1(ctx->line, value);
  if (!std::strcmp(key, "scene")) {
    apply_scene(b, str_atoi_clamped(value, 0, 255));
  } else if (!std::strcmp(key, "crash")) {
    b->crash_on = 1;
    b->crash_ms = eng_time_ms;
  } else if (!std::strcmp(key, "type")) {
    b->type = str_atoi_clamped(value, 0, 255);
  } else if (!std::strcmp(key, "fade_time")) {
    b->fade_time = str_atoi_clamped(value, 0, 777777);
  }
}

int drovnik_proc(int32_t msg, source_ctx* ctx) {
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      drovnik_init();
      break;
    case SRC_MSG_RESET:
      drovnik_reset();
      break;
    case SRC_MSG_TICK:
      if (ctx && ctx->params) {
        // Held to 0 .. 255, so a negative step becomes 0 and time does not run backwards in the
        // tick.
        const int32_t step = ctx->time_step < 0 ? 0 : (ctx->time_step > 255 ? 255 : ctx->time_step);
        drovnik_tick(static_cast<drovnik_block*>(ctx->params), step);
      }
      break;
    case SRC_MSG_RENDER:
      drovnik_frame(ctx);
      break;
    case SRC_MSG_LOAD_LINE:
      drovnik_load_line(ctx);
      break;
    case SRC_MSG_BUILD_PANEL:
      if (ctx) build_panel(ctx);
      break;
    default:
      break;
  }
  if (ctx) {
    ctx->live_block = &drovnik_live;
    ctx->block_size = sizeof drovnik_live;
  }
  return 0;
}
