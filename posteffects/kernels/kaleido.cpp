/*
 * Covers the destination with a grid of textured triangles that show a small patch around the
 * middle of src. Each entry point works out the tile grid and builds one set of vertices in units
 * of half a tile, with fixed texture coordinates. For every tile it then recomputes only the
 * screen positions and hands the triangles to the face drawer, one at a time. Neighbouring columns
 * are mirrored through the sign given to place_all, and the whole grid is turned about the screen
 * centre.
 */
#include "posteffects/kernels/kaleido.h"

#include <cmath>

#include "core/mem.h"
#include "gfx/model.h"
#include "gfx/texture_tri.h"

namespace {
struct tex_point {
  float u, v;
};

struct common {
  int32_t half;
  float h, cx, cy, co, si, hw;
  int32_t xoff;
};

common common_of(int32_t size, int32_t pos_x, int32_t rot) {
  common c{};
  c.half = size / 2;
  c.h = static_cast<float>(c.half);
  c.cx = static_cast<float>(screen_width / 2);
  c.cy = static_cast<float>(screen_height / 2);
  // The factor is pi / 64, so rot 32 is a quarter turn and 64 a half turn.
  const float angle = static_cast<float>(rot * 0.049087385203125);
  c.co = std::cos(angle);
  c.si = std::sin(angle);
  // Half a tile's width as a fraction of the screen width. On a source of the frame size, 0.5 - hw
  // to 0.5 + hw therefore spans as many pixels as a tile is wide.
  c.hw = c.h / static_cast<float>(screen_width);
  // pos_x 64 shifts the grid left by half a tile; with size 256 and pos_x 32 the shift is -64
  // pixels.
  c.xoff = (-pos_x * c.half) / 64;
  return c;
}

// Places vertex v of a tile at origin (col_x, row_y): mirrored across by sgn, moved by e, then
// turned about the screen centre.
void place(vertex& v, const common& c, int32_t col_x, int32_t row_y, float sgn, float e) {
  // e is added after the mirroring, so an offset row moves the same way in mirrored and plain
  // columns.
  const float px = static_cast<float>(col_x) + sgn * (v.x * c.h) + e;
  const float py = static_cast<float>(row_y) + v.y * c.h;
  const float dx = px - c.cx, dy = py - c.cy;
  // The conversion drops the fraction towards zero, so positions left of or above the screen round
  // towards it.
  v.sx = static_cast<int32_t>(c.cx + c.co * dx - c.si * dy);
  v.sy = static_cast<int32_t>(c.cy + c.si * dx + c.co * dy);
}

using v4f = float __attribute__((vector_size(16)));
using v4i = int32_t __attribute__((vector_size(16)));

// The same for four vertices at once (the same single-precision steps in each lane).
void place4(vertex* v, const common& c, int32_t col_x, int32_t row_y, float sgn, float e) {
  const v4f mx = {v[0].x, v[1].x, v[2].x, v[3].x}, my = {v[0].y, v[1].y, v[2].y, v[3].y};
  const v4f px = static_cast<float>(col_x) + sgn * (mx * c.h) + e;
  const v4f py = static_cast<float>(row_y) + my * c.h;
  const v4f dx = px - c.cx, dy = py - c.cy;
  const v4i sx = __builtin_convertvector(c.cx + c.co * dx - c.si * dy, v4i);
  const v4i sy = __builtin_convertvector(c.cy + c.si * dx + c.co * dy, v4i);
  for (int i = 0; i < 4; ++i) {
    v[i].sx = sx[i];
    v[i].sy = sy[i];
  }
}

// Vertices 0..n-1: groups of four, the rest singly.
void place_all(vertex* v, int32_t n, const common& c, int32_t col_x, int32_t row_y, float sgn, float e) {
  // Nine vertices make two groups and one single, seven make one group and three singles.
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) place4(v + i, c, col_x, row_y, sgn, e);
  for (; i < n; ++i) place(v[i], c, col_x, row_y, sgn, e);
}

// Sets everything that stays the same from tile to tile; place and place4 later change only sx and
// sy, which is why one vertex array serves the whole grid.
void init_vertex(vertex& v, float mx, float my, tex_point t, float h) {
  v = vertex{};
  v.x = mx;
  v.y = my;
  v.tx = mx * h;
  v.ty = my * h;
  v.tz = 1.0f;
  v.u = t.u;
  v.v = t.v;
}

void draw_faces(uint32_t* dst, int32_t slot, vertex* vs, const int32_t (*faces)[3], int32_t count,
                const image* src, face_drawer draw) {
  for (int32_t i = 0; i < count; ++i) {
    // The face is a local and its vertices are moved for the next tile, so the drawer must be done
    // with both when it returns.
    face f{};
    f.a = &vs[faces[i][0]];
    f.b = &vs[faces[i][1]];
    f.c = &vs[faces[i][2]];
    f.texture = const_cast<image*>(src);
    draw(dst, slot, &f);
  }
}

bool usable(const uint32_t* dst, const image* src, int32_t size) {
  // size >= 2 makes half at least 1, so the column step 2 * half is never 0.
  return dst && src && src->pixels && size >= 2 && screen_width > 0 && screen_height > 0;
}

// Indices into a 3 x 3 grid numbered row by row. With the texture points set in pe_kaleido_v1,
// each triangle has one corner at C, one at N and one at Wp or E, so all eight show one of just
// two source triangles.
constexpr int32_t v1_faces[8][3] = {{0, 1, 3}, {1, 4, 3}, {1, 5, 4}, {1, 2, 5},
                                    {3, 7, 6}, {3, 4, 7}, {4, 5, 7}, {5, 8, 7}};
// Vertices 0 to 3 form the diamond, and 0, 3, 2, 6, 5, 4 outline the six-sided shape below it.
// Both lists cover the same outlines but cut them differently: the diamond along 1-3 here and
// along 0-2 in the second list, which is the N to S line of the source in both cases.
constexpr int32_t v2_faces_a[6][3] = {{0, 1, 3}, {1, 2, 3}, {0, 5, 4}, {0, 3, 5}, {2, 3, 5}, {2, 6, 5}};
constexpr int32_t v2_faces_b[6][3] = {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}, {3, 5, 4}, {3, 2, 6}, {3, 6, 5}};
}  // namespace

void pe_kaleido_v1(uint32_t* dst, int32_t slot, const image* src, int32_t size, int32_t pos_x,
                   int32_t pos_y, int32_t rot, face_drawer draw) {
  if (!usable(dst, src, size)) return;
  if (!draw) draw = r3d_textured_face_drawer;
  const common c = common_of(size, pos_x, rot);
  const float H = static_cast<float>(screen_height);
  const float hh = static_cast<float>(static_cast<double>(c.h) * 0.866 / H);
  // Rows advance by whole pixels while the vertices keep the fraction. At half 128 a tile reaches
  // 110.848 up and down but rowh is 110, so unturned rows overlap slightly and leave no gap.
  const int32_t rowh = static_cast<int32_t>(static_cast<double>(c.h) * 0.866);
  // 0.01353125 is 0.866 / 64, so pos_y 64 shifts the grid up by about one rowh, half a tile's
  // height.
  const int32_t yoff = static_cast<int32_t>(
      static_cast<double>(static_cast<float>(c.half) * static_cast<float>(-pos_y)) * 0.01353125);
  const float fs = static_cast<float>(size), fhalf2 = static_cast<float>(2 * c.half);
  // The terms reduce to about -(half + size), so the grid starts off screen. On a 640-pixel width
  // at size 256, x0 is -384 and the columns run to 640; c0 is 1, so the first column is drawn
  // unmirrored.
  const int32_t x0 = static_cast<int32_t>(c.cx - fhalf2 - fs * ((c.cx - c.h) / fs + 1.0f));
  const int32_t c0 = static_cast<int32_t>((c.cx - c.h) / fs + 1.0f);
  const float frow2 = static_cast<float>(2 * rowh);
  const int32_t y0 = static_cast<int32_t>(c.cy - frow2 - frow2 * ((c.cy - static_cast<float>(rowh)) / frow2 + 1.0f));

  const tex_point C{0.5f, 0.5f}, N{0.5f, 0.5f - hh}, Wp{0.5f - c.hw, 0.5f}, E{0.5f + c.hw, 0.5f};
  const float ky = 0.866f;
  vertex vs[9];
  init_vertex(vs[0], -1, -ky, C, c.h);
  init_vertex(vs[1], 0, -ky, N, c.h);
  init_vertex(vs[2], 1, -ky, C, c.h);
  init_vertex(vs[3], -1, 0, Wp, c.h);
  init_vertex(vs[4], 0, 0, C, c.h);
  init_vertex(vs[5], 1, 0, E, c.h);
  init_vertex(vs[6], -1, ky, C, c.h);
  init_vertex(vs[7], 0, ky, N, c.h);
  init_vertex(vs[8], 1, ky, C, c.h);
  if (rowh <= 0 || c.half <= 0) return;
  for (int32_t y = y0; y < screen_height + 2 * rowh; y += 2 * rowh) {
    int32_t counter = c0;
    for (int32_t x = x0; x < screen_width + 2 * c.half; x += 2 * c.half, ++counter) {
      // The vertices with x = 1 of a plain tile and of the mirrored tile to its right fall on the
      // same edge, so both sides carry the same texture points there.
      const float sgn = (counter & 1) ? 1.0f : -1.0f;
      place_all(vs, 9, c, x + c.xoff, y + yoff, sgn, 0.0f);
      draw_faces(dst, slot, vs, v1_faces, 8, src, draw);
    }
  }
}

void pe_kaleido_v2(uint32_t* dst, int32_t slot, const image* src, int32_t size, int32_t pos_x,
                   int32_t pos_y, int32_t rot, face_drawer draw) {
  if (!usable(dst, src, size)) return;
  if (!draw) draw = r3d_textured_face_drawer;
  const common c = common_of(size, pos_x, rot);
  const float hh = c.h / static_cast<float>(screen_height);
  const int32_t yoff = (-pos_y * c.half) / 64;
  // About 2.5 half-tiles, the depth of the model's lowest point. That point of one row meets a
  // side corner of the next row, which is moved across by half a tile, so the rows interlock. At
  // size 256 the step is 256 + 64 = 320.
  const int32_t step = (size & ~1) + (size >> 2);
  const float fhalf2 = static_cast<float>(2 * c.half), fstep = static_cast<float>(step);
  // Reduces to about -2 * size, as y0 does to -2 * step. On 640 x 480 at size 256 they are -512
  // and -640, with c0 = 4 and r0 = 2, so drawing starts with a mirrored column in an even row.
  const int32_t x0 = static_cast<int32_t>(c.cx - 2.0f * static_cast<float>(size) - (c.cx / fhalf2) * fhalf2);
  const int32_t c0 = static_cast<int32_t>(1.0f + (c.cx - static_cast<float>(x0)) / fhalf2);
  const int32_t y0 = static_cast<int32_t>(c.cy - 2.0f * fstep - (c.cy / fstep) * fstep);
  const int32_t r0 = static_cast<int32_t>((c.cy - static_cast<float>(y0)) / fstep);

  const tex_point N{0.5f, 0.5f - hh}, S{0.5f, 0.5f + hh}, Wp{0.5f - c.hw, 0.5f}, E{0.5f + c.hw, 0.5f};
  static constexpr float model[7][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 1.5f}, {0, 2.5f}, {1, 1.5f}};
  // Even rows show the source's central diamond upright. Odd rows use tb, which puts N at the left
  // corner and E at the top, a quarter turn counter-clockwise before any mirroring.
  const tex_point ta[7] = {Wp, N, E, S, E, N, Wp};
  const tex_point tb[7] = {N, E, S, Wp, S, E, N};
  vertex va[7], vb[7];
  for (int i = 0; i < 7; ++i) {
    init_vertex(va[i], model[i][0], model[i][1], ta[i], c.h);
    init_vertex(vb[i], model[i][0], model[i][1], tb[i], c.h);
  }
  if (step <= 0 || c.half <= 0) return;
  int32_t row_counter = r0;
  for (int32_t y = y0; y < screen_height + 2 * step; y += step, ++row_counter) {
    const bool odd = row_counter & 1;
    vertex* vs = odd ? vb : va;
    const float e = odd ? c.h : 0.0f;
    int32_t counter = c0;
    for (int32_t x = x0; x < screen_width + 2 * c.half; x += 2 * c.half, ++counter) {
      const float sgn = (counter & 1) ? 1.0f : -1.0f;
      place_all(vs, 7, c, x + c.xoff, y + yoff, sgn, e);
      draw_faces(dst, slot, vs, odd ? v2_faces_b : v2_faces_a, 6, src, draw);
    }
  }
}
