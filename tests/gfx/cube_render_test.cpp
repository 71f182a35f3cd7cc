/*
 * Renders a turning cube for 30 frames at each listed frame size and checks the pixels. A pass
 * rebuilds the matrix from identity, transforms and projects the corners, fills the faces, then
 * outlines them. Corners are asserted to lie inside the frame before drawing starts. A finished
 * frame must leave the spare row zero, light over a hundredth of the pixels and differ from the
 * frame before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "gfx/project.h"
#include "gfx/trifill.h"
#include "tests/gfx/raster_fixture.h"

namespace {
// A cube of edge 200 around its origin: 8 corners, 12 faces.
void build_cube(mesh* m) {
  ASSERT_EQ(mdl_mesh_alloc(m, 8, 12), 1);
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i pick the signs of x, y and z: corner 5 (binary 101) is (100, -100,
    // 100).
    vertex& v = m->vertices[i];
    v.x = (i & 1) ? 100.0f : -100.0f;
    v.y = (i & 2) ? 100.0f : -100.0f;
    v.z = (i & 4) ? 100.0f : -100.0f;
    v.index = i;
    v.intensity = 255;
  }
  // Neighbours in a row differ in one bit, so each row walks round a square, and the 0-2 diagonal
  // splits it into two triangles. All six rows wind the same way seen from outside.
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (int q = 0; q < 6; ++q) {
    face* f = &m->faces[2 * q];
    f[0].a = &m->vertices[quads[q][0]], f[0].b = &m->vertices[quads[q][1]], f[0].c = &m->vertices[quads[q][2]];
    f[1].a = &m->vertices[quads[q][0]], f[1].b = &m->vertices[quads[q][2]], f[1].c = &m->vertices[quads[q][3]];
    for (int k = 0; k < 2; ++k) {
      // No channel reaches zero (green falls from 200 to 50), so an opaque face cannot pass for
      // black background.
      f[k].color = face_color{static_cast<uint8_t>(40 + 35 * q), static_cast<uint8_t>(200 - 30 * q),
                              static_cast<uint8_t>(90 + 20 * k)};
      f[k].state = 1;
    }
  }
  mdl_face_normals(m);
}

class CubeRender : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(CubeRender, ThirtyFramesNotBlackAndChanging) {
  const auto [w, h] = GetParam();
  ScreenSize s(w, h);
  gfx_init();
  mesh cube{};
  build_cube(&cube);
  mat4 camera;
  mat_identity(&camera);
  // The frame pool's layout: one spare row below the last.
  std::vector<uint32_t> frame(static_cast<size_t>(w) * (h + 1));
  std::vector<uint32_t> previous;
  const uint8_t white[3] = {255, 255, 255};
  for (int n = 0; n < 30; ++n) {
    std::fill(frame.begin(), frame.end(), 0u);
    mat_identity(&cube.matrix);
    mat_translate(&cube.matrix, 0.0f, 0.0f, 2500.0f);
    mat_rotate_y(&cube.matrix, 0.11f * n);
    mat_rotate_x(&cube.matrix, 0.07f * n + 0.3f);
    r3d_transform_all_deform(&cube, &camera, nullptr);
    r3d_project_all(&cube);
    for (int i = 0; i < 8; ++i) {
      const vertex& v = cube.vertices[i];
      ASSERT_TRUE(v.tz > 0.0f && v.sx >= 0 && v.sx < w && v.sy >= 0 && v.sy < h)
          << "vertex " << i << " frame " << n << " at " << v.sx << "," << v.sy;
    }
    const int32_t slot = n % gfx_render_slots;
    for (int i = 0; i < cube.face_count; ++i) {
      const face* f = &cube.faces[i];
      const uint8_t col[3] = {f->color.r, f->color.g, f->color.b};
      if (i % 3 == 2)
        gfx_fill_face_alpha(frame.data(), slot, f, col, 160);
      else
        gfx_fill_face(frame.data(), slot, f, col);
    }
    for (int i = 0; i < cube.face_count; ++i) gfx_face_outline_aa(frame.data(), &cube.faces[i], white);
    // At 1280 x 720 this scans indices 921600 to 922879.
    for (size_t k = static_cast<size_t>(w) * h; k < frame.size(); ++k) {
      ASSERT_EQ(frame[k], 0u) << "spare row written";
    }
    size_t lit = 0;
    // The mask drops the top byte, so a pixel with only that byte set counts as black.
    for (size_t k = 0; k < static_cast<size_t>(w) * h; ++k) lit += (frame[k] & 0xffffff) != 0;
    EXPECT_GT(lit, static_cast<size_t>(w) * h / 100) << "frame " << n;
    if (!previous.empty()) {
      EXPECT_NE(frame, previous) << "frame " << n;
    }
    previous = frame;
  }
  mdl_mesh_free(&cube);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CubeRender,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(1366, 768),
                                           std::make_pair(4096, 2160)));
}  // namespace
