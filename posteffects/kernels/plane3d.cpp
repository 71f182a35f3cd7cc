/*
 * Turns a flat rectangle about its centre, projects its corners to whole screen pixels, and hands
 * out either those positions or two textured triangles. Both entry points share one corner
 * routine, so the reported corners match the drawn ones.
 */
#include "posteffects/kernels/plane3d.h"

#include "core/mem.h"
#include "gfx/matrix.h"
#include "gfx/model.h"
#include "gfx/texture_tri.h"

namespace {
void corners(vertex v[4], float ax, float ay, float az, float zoom, int32_t ox, int32_t oy) {
  const int32_t w = screen_width, h = screen_height;
  // Whole-number division: 1280x720 gives 18, while a height that doesn't divide evenly loses its
  // fraction.
  const float hh = static_cast<float>((32 * h) / w);
  const float mx[4] = {-32.0f, 32.0f, 32.0f, -32.0f};
  const float my[4] = {-hh, -hh, hh, hh};
  const float tu[4] = {0.0025f, 0.9975f, 0.9975f, 0.0025f};
  const float tv[4] = {0.0025f, 0.0025f, 0.9975f, 0.9975f};
  mat4 m;
  mat_identity(&m);
  mat_rotate_x(&m, ax);
  mat_rotate_y(&m, ay);
  mat_rotate_z(&m, az);
  const float s = static_cast<float>(w) * zoom;
  for (int c = 0; c < 4; ++c) {
    vertex& p = v[c];
    p = vertex{};
    p.x = mx[c];
    p.y = my[c];
    p.u = tu[c];
    p.v = tv[c];
    p.tx = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z;
    p.ty = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z;
    // The 64 is added after the turns, so the rectangle spins about its own centre rather than the
    // viewer.
    p.tz = m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + 64.0f;
    // Unturned at zoom 1 and 1280 wide, the left corner gives -32 * 1280 / 64 + 640 = 0. Offsets
    // come off afterwards in pixels, unscaled by zoom; positive ones move the picture left and up.
    p.sx = static_cast<int32_t>(p.tx * s / p.tz + static_cast<float>(w >> 1)) - ox;
    p.sy = static_cast<int32_t>(p.ty * s / p.tz + static_cast<float>(h >> 1)) - oy;
  }
}
}  // namespace

void pe_3dplane_project(float ax, float ay, float az, float zoom, int32_t offset_x, int32_t offset_y,
                        int32_t sx[4], int32_t sy[4]) {
  vertex v[4];
  corners(v, ax, ay, az, zoom, offset_x, offset_y);
  for (int c = 0; c < 4; ++c) {
    sx[c] = v[c].sx;
    sy[c] = v[c].sy;
  }
}

void pe_3dplane_draw(uint32_t* frame, int32_t slot, image* texture, float ax, float ay, float az,
                     float zoom, int32_t offset_x, int32_t offset_y) {
  vertex v[4];
  corners(v, ax, ay, az, zoom, offset_x, offset_y);
  face f0{}, f1{};
  f0.a = &v[0];
  f0.b = &v[1];
  f0.c = &v[2];
  f0.texture = texture;
  // Shares the diagonal v[2]-v[0] with the first triangle and keeps its winding.
  f1.a = &v[2];
  f1.b = &v[3];
  f1.c = &v[0];
  f1.texture = texture;
  r3d_draw_face_textured(frame, slot, &f0, 0);
  r3d_draw_face_textured(frame, slot, &f1, 0);
}
