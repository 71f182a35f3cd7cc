/*
 * Replays triangle frames from two clips over a 3D model and, as time passes since the last
 * restart, pulls the triangles' corners towards the model's faces. Init comes first and loads the
 * clips, the models and the camera. Ticks then advance a fractional position in the parameter
 * block, and a render draws the frame it selects. The clips and the camera are shared by the rows
 * and only read while rendering, whereas each row has its own model. Without a block in the
 * context, the shared live one is used.
 */
#include "sources/media/vectvid.h"

#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/matrix.h"
#include "gfx/model.h"
#include "gfx/model3d.h"
#include "gfx/project.h"
#include "gfx/raster.h"
#include "gfx/render_mesh.h"
#include "gfx/render_slot.h"
#include "gfx/trifill.h"
#include "sources/media/vec_file.h"
#include "sources/media/media_panels.h"

namespace {
constexpr int32_t kClips = 2;
constexpr int32_t kRows = 6;  // rows 0..5 may run a source
const char* const kClipFiles[kClips] = {"demos/drovnik/aviplay.vec", "demos/drovnik/aviplay3.vec"};
// Frames advanced per unit of time_step: a step of 20 moves clip 0 by 0.05 * 20 = 1 frame and clip
// 1 by 0.7.
const double kClipStep[kClips] = {0.05, 0.035};

struct clip {
  uint8_t* data = nullptr;
  int32_t size = 0;
  vec_frame frames[vec_max_frames];
  int32_t count = 0;
};
clip clips[kClips];
// One model per row: a render rewrites the mesh's matrix, transformed vertices and face flags,
// so rows rendering on different threads must not share it.
model models[kRows];
uint8_t model_ok[kRows];
mat4 camera;
vectvid_params live;

vectvid_params* params_of(source_ctx* ctx) {
  return ctx->params ? static_cast<vectvid_params*>(ctx->params) : &live;
}

// Both the model's movement and the melting are timed from start, so choosing a clip, even the one
// already running, begins them again too.
void restart(vectvid_params* p, int32_t clip_no) {
  p->frame = 0;
  p->clip = clip_no;
  p->position = 0.0f;
  p->start = eng_time_ms;
}

// Lit by how squarely the face looks at the camera; the model has no colours of its own.
void shade_face(uint32_t* dst, int32_t slot, face* f) {
  float l = f->normal ? std::fabs(f->normal->tz) : 1.0f;
  // Written as a negation so that NaN also ends up as 1. v then stays within 40..190 and fits a
  // byte; l = 0.5 gives 115 and the colour 115, 103, 80.
  if (!(l <= 1.0f)) l = 1.0f;
  const int32_t v = 40 + static_cast<int32_t>(l * 150.0f);
  const uint8_t rgb[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v * 9 / 10),
                          static_cast<uint8_t>(v * 7 / 10)};
  gfx_fill_face(dst, slot, f, rgb);
}

// May run again: earlier clip data and models are released before they are reloaded. A clip that
// fails to load keeps count 0, which leaves its position at 0 and its renders with the model
// alone.
void init() {
  for (int32_t c = 0; c < kClips; ++c) {
    clip& k = clips[c];
    if (k.data) file_free(k.data, k.size);
    k = clip{};
    uint8_t* data = nullptr;
    const int32_t n = file_load_max(kClipFiles[c], &data, 0, file_max_vector);
    if (n < 0) {
      log_msg("error loading vector video");
      continue;
    }
    k.data = data;
    k.size = n;
    k.count = vec_split_triangles(data, n, k.frames, vec_max_frames);
  }
  for (int32_t r = 0; r < kRows; ++r) {
    if (model_ok[r]) mdl_free(&models[r]);
    model_ok[r] = mdl_load_3d("demos/drovnik/lotus.3d", &models[r]) ? 1 : 0;
    // render takes meshes[0] without looking at the count, so a model with no mesh is treated as
    // not loaded.
    if (model_ok[r] && models[r].mesh_count < 1) {
      mdl_free(&models[r]);
      model_ok[r] = 0;
    }
  }
  for (int32_t s = 0; s < r3d_drawer_slots; ++s) r3d_set_face_drawer(s, shade_face);
  mat_identity(&camera);
  mat_translate(&camera, 0.0f, 0.0f, -70.0f);
}

void tick(vectvid_params* p, int32_t step) {
  const int32_t c = p->clip < 0 || p->clip >= kClips ? 0 : p->clip;
  const int32_t n = clips[c].count;
  if (n <= 0) {
    p->frame = 0;
    p->position = 0.0f;
    return;
  }
  double pos = static_cast<double>(p->position) + kClipStep[c] * step;
  // Wraps at the clip's end and keeps the fraction: with 10 frames, 9.8 plus 0.5 becomes 0.3,
  // which is frame 0.
  pos = std::fmod(pos, static_cast<double>(n));
  if (!(pos >= 0.0)) pos = 0.0;
  p->position = static_cast<float>(pos);
  p->frame = static_cast<int32_t>(p->position);
  // A double just under n can round up to n when stored as a float, which would be one past the
  // last frame.
  if (p->frame >= n) p->frame = n - 1;
}

// First face from k on (wrapping) that the cull kept; -1 when none is visible.
int32_t target_face(const mesh& m, int32_t k) {
  for (int32_t i = 0; i < m.face_count; ++i) {
    const int32_t f = (k + i) % m.face_count;
    if (m.faces[f].state == 1) return f;
  }
  return -1;
}

void render(const vectvid_params* p, int32_t row, uint32_t* frame) {
  if (!frame) return;
  gfx_clear(frame);
  const int32_t slot = row;
  const int32_t t = eng_time_ms - p->start;
  mesh* m = nullptr;
  if (row >= 0 && row < kRows && model_ok[row]) m = &models[row].meshes[0];
  if (m) {
    r3d_set_near(slot, 0);
    r3d_set_far(slot, 1000);
    // The offset stays at 10 for the first 7.5 seconds, then is 10 + t / 500 in whole steps: 25 at
    // 7500 ms, 26 at 8000.
    const int32_t e = t < 7500 ? 0 : t;
    mat_identity(&m->matrix);
    mat_translate(&m->matrix, 0.0f, 0.0f, static_cast<float>(10 + e / 500));
    mat_rotate_x(&m->matrix, 1.5707964f);
    mat_rotate_y(&m->matrix, static_cast<float>(t) / 5000.0f);
    // The order matters: flags and projected points must be ready before the faces are drawn, and
    // the triangle loop below reads both again through target_face and the sx, sy of the face
    // corners.
    r3d_flag_visible_faces(slot, m, &camera);
    r3d_transform_all_deform(m, &camera, nullptr);
    r3d_project_all(m);
    r3d_draw_visible_faces(frame, slot, m);
  }
  float g = 0.0f;
  // The share of the way from a triangle's own corner to the face's corner: 0 until 5500 ms, 0.5
  // at 14250, and held at 0.95 from 22125 on, so the clip's motion never quite disappears.
  if (t > 5500) g = std::fmin(static_cast<float>(t - 5500) / 17500.0f, 0.95f);
  const int32_t c = p->clip < 0 || p->clip >= kClips ? 0 : p->clip;
  const clip& k = clips[c];
  // The frame number comes from the parameter block and may not fit the clip; then only the model,
  // already drawn, is shown.
  if (k.count <= 0 || p->frame < 0 || p->frame >= k.count) return;
  const vec_frame& f = k.frames[p->frame];
  for (int32_t i = 0; i < f.items; ++i) {
    const uint8_t* rec = k.data + f.start + static_cast<int64_t>(i) * vec_triangle_size;
    int32_t x[3], y[3];
    for (int32_t j = 0; j < 3; ++j) {
      x[j] = vec_coord_pixel(rec[j * 2], screen_width);
      y[j] = vec_coord_pixel(rec[j * 2 + 1], screen_height);
    }
    int32_t grey = rec[6];
    if (c == 1) {
      // Brightens clip 1 by about 1.58: 100 becomes 158, and values from 162 up reach the 255
      // limit.
      grey = static_cast<int32_t>(std::sqrt(2.5 * grey * grey));
      if (grey > 255) grey = 255;
    }
    // The recorded shade, not the brightened one, picks the face, so triangles of equal shade
    // gather on the same one: shade 200 with 64 faces starts the search at face 8. Without a model
    // or a visible face the triangle keeps its place.
    const int32_t target = (m && g > 0.0f && m->face_count > 0) ? target_face(*m, rec[6] % m->face_count) : -1;
    if (target >= 0) {
      const face& tf = m->faces[target];
      const vertex* v[3] = {tf.a, tf.b, tf.c};
      for (int32_t j = 0; j < 3; ++j) {
        x[j] = static_cast<int32_t>(static_cast<float>(x[j]) + static_cast<float>(v[j]->sx - x[j]) * g);
        y[j] = static_cast<int32_t>(static_cast<float>(y[j]) + static_cast<float>(v[j]->sy - y[j]) * g);
      }
    }
    vertex corner[3] = {};
    for (int32_t j = 0; j < 3; ++j) {
      corner[j].sx = x[j];
      corner[j].sy = y[j];
    }
    face tri = {};
    tri.a = &corner[0];
    tri.b = &corner[1];
    tri.c = &corner[2];
    const uint8_t rgb[3] = {static_cast<uint8_t>(grey), static_cast<uint8_t>(grey),
                            static_cast<uint8_t>(grey)};
    gfx_fill_face(frame, slot, &tri, rgb);
  }
}
}  // namespace

int32_t vectvid_clip_frames(int32_t c) { return c >= 0 && c < kClips ? clips[c].count : 0; }

int vectvid_proc(int32_t msg, source_ctx* ctx) {
  vectvid_params* p = params_of(ctx);
  // Senders may set bits above the message number: only the low 8 bits name it.
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      init();
      break;
    case SRC_MSG_RESET:
      // Resets the live block even when the context brings its own parameters.
      restart(&live, 0);
      break;
    case SRC_MSG_TICK:
      tick(p, ctx->time_step);
      break;
    case SRC_MSG_INPUT: {
      const input_record* in = ctx->input;
      if (in && in->kind == 2 && !in->ctrl) {
        // The codes of the digits 1 and 2, for clips 0 and 1.
        if (in->key == 0x31) restart(p, 0);
        if (in->key == 0x32) restart(p, 1);
      }
      break;
    }
    case SRC_MSG_RENDER:
      if (ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_LOAD_LINE: {
      if (!ctx->line) break;
      char key[64], value[64];
      str_field0(ctx->line, key);
      if (std::strcmp(key, "vid") != 0) break;
      str_field1(ctx->line, value);
      // Only two clips exist: a higher number shows the last one.
      int32_t c = str_atoi_clamped(value, 0, 255);
      if (c >= kClips) c = kClips - 1;
      restart(p, c);
      break;
    }
    case SRC_MSG_BUILD_PANEL: vectvid_build_panel(ctx); break;
    default:
      break;
  }
  ctx->live_block = &live;
  ctx->block_size = sizeof live;
  return 0;
}
