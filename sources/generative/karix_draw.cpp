// The karix render: layers 0..127 of the world as isometric boxes, back to front, and the
// cursor outline. Rows never written since the last clear are skipped whole.
#include <cstring>

#include "core/mem.h"
#include "core/num.h"
#include "core/rng.h"
#include "gfx/lines.h"
#include "gfx/polyfill.h"
#include "gfx/raster.h"
#include "sources/generative/karix.h"

namespace karix_draw_in {
constexpr double cos30f = 0.8660253965;  // cos 30 degrees in single precision

void box_faces(poly_point f[3][4], int32_t X, int32_t Y, float w, float h, float d) {
  const int32_t n = num_trunc_i32(w), m = num_trunc_i32(h);
  const float a = static_cast<float>(static_cast<int32_t>(cos30f * n));
  const float b = static_cast<float>(-(n / 2));
  const float c = static_cast<float>(-static_cast<int32_t>(cos30f * m));
  const float e = static_cast<float>(-(m / 2));
  const float x = static_cast<float>(X), y = static_cast<float>(Y);
  const poly_point right[4] = {{x, y - d}, {x + a, y - d + b}, {x + a, y + b}, {x, y}};
  const poly_point left[4] = {{x, y - d}, {x + c, y - d + e}, {x + c, y + e}, {x, y}};
  const poly_point top[4] = {{x, y - d}, {x + a, y - d + b}, {x + a + c, y - d + b + e}, {x + c, y - d + e}};
  std::memcpy(f[0], right, sizeof right);
  std::memcpy(f[1], left, sizeof left);
  std::memcpy(f[2], top, sizeof top);
}

void edges(uint32_t* frame, const poly_point* p, const uint8_t* rgb) {
  for (int k = 0; k < 4; ++k) {
    const poly_point& a = p[k];
    const poly_point& b = p[(k + 1) & 3];
    gfx_line_aa(frame, num_trunc_i32(a.x), num_trunc_i32(a.y), num_trunc_i32(b.x), num_trunc_i32(b.y), rgb,
                255, 0);
  }
}
}  // namespace karix_draw_in
using namespace karix_draw_in;

void karix_draw_box(karix_params* p, uint32_t* frame, int32_t x, int32_t y, float w, float h, float d,
                    int32_t entry) {
  poly_point f[3][4];
  box_faces(f, x, y, w, h, d);
  for (int t = 0; t < 3; ++t) {
    gfx_fill_polygon(frame, p->palette[t][entry], f[t], 4, 255);
    edges(frame, f[t], p->palette[t][entry]);
  }
}

void karix_draw_box_outline(uint32_t* frame, int32_t x, int32_t y, float w, float h, float d,
                            const uint8_t* rgb) {
  poly_point f[3][4];
  box_faces(f, x, y, w, h, d);
  for (int t = 0; t < 3; ++t) edges(frame, f[t], rgb);
}

void karix_shade(karix_params* p, int32_t shade, int32_t x, int32_t y, int32_t z) {
  int32_t k1, k2;
  switch (shade) {
    case 1: k1 = x, k2 = 0; break;
    case 2: k1 = 255 - x, k2 = 0; break;
    case 3: k1 = y, k2 = 0; break;
    case 4: k1 = 255 - y, k2 = 0; break;
    case 5: k1 = z, k2 = 0; break;
    case 6: k1 = 255 - z, k2 = 0; break;
    case 7: k1 = x, k2 = 255 - x; break;
    case 8: k1 = 255 - x, k2 = x; break;
    case 9: k1 = y, k2 = 255 - y; break;
    case 10: k1 = 255 - y, k2 = y; break;
    case 11: k1 = z, k2 = 255 - z; break;
    case 12: k1 = 255 - z, k2 = z; break;
    default: return;  // 0 flat; 13..31 are drawn flat too
  }
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 3; ++k) {
      uint8_t& c = p->palette[t][32][k];
      c = static_cast<uint8_t>(c * k1 / 255 + k2);
    }
}

void karix_draw(karix_params* p, uint32_t* frame, bool use_index) {
  gfx_clear(frame);
  eng_srand(123);
  if (!karix_world) return;
  const float s = p->scale;
  const float hx = static_cast<float>(2.0 * s * 0.8660254038);
  bool seen = false;
  int32_t ax = 0, ay = 0;
  for (int32_t z = 0; z < 128; ++z) {
    float ys = static_cast<float>(p->pan_y - 360) - static_cast<float>(z) * s;
    for (int32_t y = 0; y < 256; ++y, ys += s / 2) {
      const int32_t row = y + 256 * z;
      if (use_index && !karix_row_used(row)) continue;
      float xs = static_cast<float>(screen_width + p->pan_x) - s;
      if (y & 1) xs -= hx / 2;
      const int32_t Y = num_trunc_i32(ys);
      const karix_cell* c = &karix_world[int64_t{row} * 256];
      for (int32_t x = 0; x < 256; ++x, xs -= hx) {
        if (!c[x].obj || !(xs > 0) || !(ys > 0)) continue;
        for (int t = 0; t < 3; ++t) std::memcpy(p->palette[t][32], p->palette[t][c[x].col & 31], 3);
        karix_shade(p, c[x].shade, x, y, z);
        const int32_t X = num_trunc_i32(xs);
        karix_draw_box(p, frame, X, Y, c[x].size_x * s, c[x].size_y * s, c[x].size_z * s, 32);
        if (int64_t{row} * 256 + x == p->cur_index) {
          seen = true;
          ax = X;
          ay = Y;
        }
      }
    }
  }
  if (seen && p->cur_index >= 0 && p->cur_index < karix_cells) {
    const karix_cell& c = karix_world[p->cur_index];
    static const uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
    karix_draw_box_outline(frame, ax, ay, c.size_x * s + 2, c.size_y * s + 2, c.size_z * s + 2, white);
    karix_draw_box_outline(frame, ax, ay, c.size_x * s + 1, c.size_y * s + 1, c.size_z * s + 1, red);
  }
}

void karix_render(source_ctx* ctx) {
  auto* p = static_cast<karix_params*>(ctx->params);
  if (p && ctx->frame && *ctx->frame) karix_draw(p, *ctx->frame, true);
}

void karix_build_face_outline(karix_params* p, int32_t edge) {
  const float e = static_cast<float>(edge);
  const float pp = static_cast<float>(static_cast<int32_t>(edge * 0.8660253965));
  const float q = static_cast<float>(static_cast<int32_t>(edge * 0.5000000126));
  const karix_point f[3][4] = {{{0, 0}, {pp, -q}, {pp, -q - e}, {0, -e}},
                               {{0, 0}, {-pp, -q}, {-pp, -q - e}, {0, -e}},
                               {{0, -e}, {pp, -q - e}, {0, -2 * e}, {-pp, -q - e}}};
  std::memcpy(p->face_outline, f, sizeof f);
}

void karix_paint_face_outline(const karix_params* p, uint32_t* frame, int32_t x, int32_t y, float scale,
                              uint8_t* rgb) {
  for (int t = 0; t < 3; ++t) {
    if (t == 1) rgb[0] = 0;
    if (t == 2) rgb[2] = 0;
    poly_point q[4];
    for (int k = 0; k < 4; ++k)
      q[k] = {x + p->face_outline[t][k].x * scale / 100, y + p->face_outline[t][k].y * scale / 100};
    gfx_fill_polygon(frame, rgb, q, 4, 255);
  }
}

int32_t karix_find_obj_cell(int32_t obj, int32_t n) {
  if (!karix_world) return -1;
  for (int32_t r = 0; r < karix_rows; ++r) {
    if (!karix_row_used(r)) continue;
    const karix_cell* c = &karix_world[int64_t{r} * 256];
    for (int32_t x = 0; x < 256; ++x)
      if (c[x].obj == obj && n-- == 0) return r * 256 + x;
  }
  return -1;
}

int32_t karix_walk_to_obj(int32_t obj, int32_t x, int32_t y, int32_t z, int32_t dy1, int32_t dy2,
                          int32_t dz, int32_t* steps) {
  if (!karix_world || !steps) return -1;
  const int32_t budget = *steps;
  for (int32_t k = 1; k <= budget; ++k) {
    if (dy2) {
      y += dy2;
      if (dy2 > 0 && (y & 1)) --x;
      if (dy2 < 0 && !(y & 1)) ++x;
    } else if (dy1) {
      y += dy1;
      if (dy1 < 0 && (y & 1)) --x;
      if (dy1 > 0 && !(y & 1)) ++x;
    } else {
      z += dz;
    }
    if (x < 0 || x > 255 || y < 0 || y > 255 || z < 0 || z > 255) return -1;
    const int32_t i = x + 256 * y + 65536 * z;
    if (karix_world[i].obj == obj) {
      *steps = k;
      return i;
    }
  }
  return -1;
}
