/*
 * Projects one grid mesh six times as the faces of a swinging box and joins matching points of the
 * faces with lines. Initialisation loads the model, and each render rebuilds the six layers from
 * the clock before drawing from them, so no animation state is carried between frames. The model
 * and layers are shared by the rows, while colours, type and distance come from the block in
 * ctx->params. Reset and panel work on the live block instead; save and load use the row's block.
 */
#include "sources/generative/gridconnect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/str.h"
#include "gfx/image.h"
#include "gfx/lines.h"
#include "gfx/matrix.h"
#include "gfx/model.h"
#include "gfx/model3d.h"
#include "gfx/project.h"
#include "gfx/render_mesh.h"
#include "gfx/render_slot.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"

gridconnect_params gridconnect_live{};

namespace gridconnect_in {
gridconnect_params& live = gridconnect_live;
// One model and one set of layers for every row: the host renders the rows one at a time.
model grid_model{};
gridconnect_point layers[6][gridconnect_max_points];
int32_t layer_points = 0;

constexpr double pi = 3.141592653, two_pi = 6.283185306;

void face_outline(uint32_t* frame, int32_t, face* f) {
  static const uint8_t white[3] = {255, 255, 255};
  gfx_face_outline_aa_alpha(frame, f, white, 255);
}

void save(const gridconnect_params* p, src_line_writer write) {
  // The keys must match those in load(), which reads these "key,value" lines back one at a time.
  const struct {
    const char* key;
    int32_t v;
  } f[8] = {{"type", p->type},         {"col_bg_r", p->col_bg_r},   {"col_bg_g", p->col_bg_g},
            {"col_bg_b", p->col_bg_b}, {"col_pen_r", p->col_pen_r}, {"col_pen_g", p->col_pen_g},
            {"col_pen_b", p->col_pen_b}, {"distance", p->distance}};
  char line[64];
  for (const auto& e : f) {
    std::snprintf(line, sizeof line, "%s,%d", e.key, e.v);
    write(line);
  }
}

void load(gridconnect_params* p, const char* text) {
  char key[64], value[64];
  str_field0(text, key);
  if (std::strlen(key) > 31) return;
  str_field1(text, value);
  const struct {
    const char* key;
    int32_t* field;
    int32_t lo, hi;
  } f[8] = {{"type", &p->type, 0, 1},           {"col_bg_r", &p->col_bg_r, 0, 255},
            {"col_bg_g", &p->col_bg_g, 0, 255}, {"col_bg_b", &p->col_bg_b, 0, 255},
            {"col_pen_r", &p->col_pen_r, 0, 255}, {"col_pen_g", &p->col_pen_g, 0, 255},
            {"col_pen_b", &p->col_pen_b, 0, 255}, {"distance", &p->distance, -1000, 1000}};
  // A value outside its range is clamped, and a line with an unknown key changes nothing.
  for (const auto& e : f)
    if (!std::strcmp(key, e.key)) {
      *e.field = str_atoi_clamped(value, e.lo, e.hi);
      return;
    }
}

// Swings between -pi and pi once per period: with 50000, t = 12500 gives about pi and t = 25000
// about 0. Taking the remainder first keeps the sine's argument within one turn.
float angle(int32_t t, int32_t period) {
  return static_cast<float>(pi * std::sin(two_pi * static_cast<double>(t % period) / period));
}

void line(uint32_t* frame, float x0, float y0, float x1, float y1, const uint8_t* rgb) {
  gfx_line_aa(frame, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
              static_cast<int32_t>(y1), rgb, 64, 0);
}

gui_window gridconnect_panel{};  // one panel; the second column shows that there is none
// The pickers point straight at the live block's fields, red first although the struct stores blue
// first.
gui_w_palette picks[2] = {{&live.col_bg_r, &live.col_bg_g, &live.col_bg_b, -1, "^HELP^", 0, {}, 0, 0},
                          {&live.col_pen_r, &live.col_pen_g, &live.col_pen_b, -1, "^HELP^", 0, {}, 0, 0}};
gui_w_slider dist{};
gui_w_number type_number{};
gui_layout_row rows[5];

// The widgets and rows have static storage because the rows hold pointers to them. The row with
// kind -1 ends the list.
void build_panel(source_ctx* ctx) {
  dist = gui_slider_bar(0, "dist", 4, 8, -1000, 1000, &live.distance, "");
  type_number = {"#0e#~169~~170~TYPE", 0, 1, &live.type, -1, "^HELP^", -1};
  rows[0] = {GUI_W_PALETTE, 1, 0, &picks[0]};
  rows[1] = {GUI_W_PALETTE, 7, 0, &picks[1]};
  rows[2] = {GUI_W_SLIDER, 1, 12, &dist};
  rows[3] = {GUI_W_NUMBER, 1, 10, &type_number};
  rows[4] = {-1, 0, 0, nullptr};
  src_panel_answer(ctx, &gridconnect_panel, nullptr, "BLACK", rows);
}
}  // namespace gridconnect_in
using namespace gridconnect_in;

bool gridconnect_load(const char* name) {
  // The previous model goes first, and the layers are cleared with it so that no points of the old
  // model remain readable.
  mdl_free(&grid_model);
  mdl_load_3d(name, &grid_model);
  layer_points = 0;
  std::memset(layers, 0, sizeof layers);
  return grid_model.mesh_count > 0 && grid_model.meshes;
}

// k must be 0 to 5. The contents last until the next render or load overwrites them.
const gridconnect_point* gridconnect_layer(int32_t k) { return layers[k]; }
int32_t gridconnect_layer_points() { return layer_points; }

void gridconnect_render(source_ctx* ctx) {
  auto* p = static_cast<gridconnect_params*>(ctx->params);
  if (!p || !ctx->frame || !*ctx->frame) return;
  uint32_t* frame = *ctx->frame;
  gfx_fill_screen(frame, static_cast<uint8_t>(p->col_bg_r), static_cast<uint8_t>(p->col_bg_g),
                  static_cast<uint8_t>(p->col_bg_b));
  if (grid_model.mesh_count < 1 || !grid_model.meshes) return;  // no model: the background alone
  // Rows from 4 upwards share slot 0.
  const int32_t slot = ctx->row < 4 ? ctx->row : 0;
  const int32_t t = eng_time_ms;
  r3d_set_near(slot, 10);
  r3d_set_far(slot, 2000);
  r3d_set_face_drawer(slot, face_outline);
  mat4 camera;
  mat_identity(&camera);
  mat_translate(&camera, 0, 100, static_cast<float>(p->distance));
  mesh* m = &grid_model.meshes[0];
  // The placements below accumulate in this matrix, so it has to start from the identity each
  // frame.
  mat_identity(&m->matrix);
  mat_translate(&m->matrix, 0, 100, 0);
  // Periods of 50, 40 and 30 seconds bring the three swings back together only after 600 seconds.
  mat_rotate_x(&m->matrix, angle(t, 50000));
  mat_rotate_y(&m->matrix, angle(t, 40000));
  mat_rotate_z(&m->matrix, angle(t, 30000));
  const float quarter = static_cast<float>(pi / 2);
  int32_t n = 0;
  // Each case moves on from the placement before it, so the order can't change. Faces 0 and 1 lie
  // 200 apart; case 2 goes back 100 to the middle, 100 outwards and makes a quarter turn for the
  // next pair, and case 4 does the same for the last. Cases 3 and 5 cross 200 to the opposite
  // face.
  for (int k = 0; k < 6; ++k) {
    switch (k) {
      case 1: mat_translate(&m->matrix, 0, -200, 0); break;
      case 2:
        mat_translate(&m->matrix, 0, 100, -100);
        mat_rotate_x(&m->matrix, quarter);
        break;
      case 3: mat_translate(&m->matrix, 0, 200, 0); break;
      case 4:
        mat_translate(&m->matrix, 100, -100, 0);
        mat_rotate_z(&m->matrix, quarter);
        break;
      case 5: mat_translate(&m->matrix, 0, 200, 0); break;
      default: break;
    }
    r3d_cull_mesh(slot, m, &camera);
    r3d_transform_visible(m, &camera);
    r3d_project_visible(m);
    n = 0;
    // Vertices of another kind are skipped and the rest packed, so point j is the j-th one kept,
    // not vertex j. The limit on n keeps large models inside the layer.
    for (int32_t v = 0; v < m->vertex_count && n < gridconnect_max_points; ++v)
      if (m->vertices[v].kind == 0)
        layers[k][n++] = {static_cast<float>(m->vertices[v].sx), static_cast<float>(m->vertices[v].sy)};
  }
  // The count comes from the sixth placement and serves as the point count of each layer below.
  layer_points = n;
  const uint8_t pen[3] = {static_cast<uint8_t>(p->col_pen_r), static_cast<uint8_t>(p->col_pen_g),
                          static_cast<uint8_t>(p->col_pen_b)};
  if (p->type == 0) {
    const int pairs[3][2] = {{0, 1}, {2, 3}, {4, 5}};
    for (const auto& pr : pairs)
      for (int32_t j = 0; j < n; ++j) {
        const gridconnect_point A = layers[pr[0]][j], B = layers[pr[1]][j];
        const float dx = A.x - B.x, dy = A.y - B.y;
        // Each point runs 10 ms ahead of the one before, so the pulse travels through the grid. In
        // 64 bits the sum can't overflow near the end of the clock.
        const int64_t mm = int64_t{t} + 10 * j;
        const float sx = static_cast<float>(std::sin(two_pi * static_cast<double>(mm % 3000) / 3000) * dx);
        const float sy = static_cast<float>(std::sin(two_pi * static_cast<double>(mm % 4000) / 4000) * dy);
        // The ends trade places as the sine goes from 0 to 1. With A.x = 100 and B.x = 40, dx is
        // 60: sine 0 draws from 100 to 40, 0.5 shrinks it to 70 at both ends, 1 gives 40 to 100,
        // and -1 stretches it from 160 to -20. The different periods for x and y make the line
        // turn as well as shrink.
        line(frame, A.x - sx, A.y - sy, B.x + sx, B.y + sy, pen);
      }
  } else {
    // The order steps between adjacent faces and doesn't join an opposite pair (0-1, 2-3, 4-5)
    // directly. The repeated 0 closes the ring when k is 5.
    const int ring[7] = {0, 2, 4, 1, 3, 5, 0};
    for (int32_t j = 0; j < n; ++j)
      for (int k = 0; k < 6; ++k) {
        const gridconnect_point A = layers[ring[k]][j], B = layers[ring[k + 1]][j];
        line(frame, A.x, A.y, B.x, B.y, pen);
      }
  }
}

int gridconnect_proc(int32_t msg, source_ctx* ctx) {
  auto* row = static_cast<gridconnect_params*>(ctx->params);
  switch (msg & 255) {
    case SRC_MSG_INIT: gridconnect_load("gridconnect/grid.3d"); break;
    // Values follow the struct's field order: type 0, black background, light grey pen, distance
    // -150.
    case SRC_MSG_RESET: live = {0, 0, 0, 0, 192, 192, 192, -150}; break;
    case SRC_MSG_RENDER: gridconnect_render(ctx); break;
    case SRC_MSG_SAVE:
      if (row && ctx->write_line) save(row, ctx->write_line);
      break;
    case SRC_MSG_LOAD_LINE:
      if (row && ctx->line) load(row, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL: build_panel(ctx); break;
    default: break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}
