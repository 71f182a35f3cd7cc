// Model records: face normals (unit, wound by the corner order, zero for degenerate faces) and
// the mesh allocation that keeps the memory total exact.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mem.h"
#include "gfx/model.h"

namespace {
struct normal_case {
  float a[3], b[3], c[3];
  float want[3];
};
}  // namespace

TEST(Model, FaceNormalsFollowTheWindingAndDegenerateFacesGetZero) {
  // The expected normal is (b - a) x (c - a) divided by its length. In the fourth case (3, 0, 4) x
  // (0, 7, 0) = (-28, 0, 21) with length 35, which gives (-0.8, 0, 0.6). Swapping b and c flips
  // the sign, as the first two cases show.
  const normal_case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{1, 1, 1}, {1, 1, 5}, {1, 9, 1}, {-1, 0, 0}},
      {{0, 0, 0}, {3, 0, 4}, {0, 7, 0}, {-0.8f, 0, 0.6f}},
      {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {0, 0, 0}},  // two equal corners
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},  // corners on one line
      {{0, 0, 0}, {1e30f, 0, 0}, {0, 1e30f, 0}, {0, 0, 0}},  // length overflows
  };
  const int64_t start = mem_total.load();
  for (const normal_case& c : cases) {
    mesh m;
    ASSERT_EQ(mdl_mesh_alloc(&m, 3, 1), 1);
    EXPECT_EQ(m.vertex_count, 4);
    EXPECT_EQ(m.faces[0].normal, &m.vertices[3]);
    vertex* v = m.vertices;
    for (int k = 0; k < 3; ++k) {
      (&v[0].x)[k] = c.a[k];
      (&v[1].x)[k] = c.b[k];
      (&v[2].x)[k] = c.c[k];
    }
    // The allocation links the normal but the corners are set by the caller, and this has to
    // happen before the normals are computed.
    m.faces[0].a = &v[0];
    m.faces[0].b = &v[1];
    m.faces[0].c = &v[2];
    mdl_face_normals(&m);
    EXPECT_EQ(v[3].kind, 1);
    EXPECT_FLOAT_EQ(v[3].x, c.want[0]);
    EXPECT_FLOAT_EQ(v[3].y, c.want[1]);
    EXPECT_FLOAT_EQ(v[3].z, c.want[2]);
    mdl_mesh_free(&m);
  }
  EXPECT_EQ(mem_total.load(), start);
}

TEST(Model, MeshWithoutFacesAndRefusedSizes) {
  const int64_t start = mem_total.load();
  mesh m;
  ASSERT_EQ(mdl_mesh_alloc(&m, 5, 0), 1);
  // Without faces no normal slots are added, so the count stays at 5.
  EXPECT_EQ(m.vertex_count, 5);
  EXPECT_EQ(m.face_count, 0);
  EXPECT_EQ(m.matrix.m[0], 1.0f);
  EXPECT_EQ(m.matrix.m[15], 1.0f);
  EXPECT_NE(m.work_vertices, nullptr);
  mdl_mesh_free(&m);
  // A refused size leaves the memory total unchanged, so no free follows this call.
  EXPECT_EQ(mdl_mesh_alloc(&m, -1, 0), 0);
  EXPECT_EQ(mem_total.load(), start);
}
