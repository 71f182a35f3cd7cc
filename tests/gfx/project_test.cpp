#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "gfx/project.h"
#include "tests/gfx/raster_fixture.h"
#include "tests/test_support.h"

namespace {
// A mesh of `v` model vertices at the given camera-space positions (no faces).
struct CamMesh {
  mesh m{};
  explicit CamMesh(const std::vector<std::array<float, 3>>& pts) {
    EXPECT_EQ(mdl_mesh_alloc(&m, static_cast<int32_t>(pts.size()), 0), 1);
    for (size_t i = 0; i < pts.size(); ++i) {
      m.vertices[i].tx = pts[i][0], m.vertices[i].ty = pts[i][1], m.vertices[i].tz = pts[i][2];
      m.vertices[i].index = static_cast<int32_t>(i);
      m.work_vertices[i] = &m.vertices[i];
    }
    m.work_vertex_count = static_cast<int32_t>(pts.size());
  }
  ~CamMesh() { mdl_mesh_free(&m); }
};

TEST(Project, ScreenPositions) {
  ScreenSize s(1280, 720);
  CamMesh cm({{100, 50, 4096}, {0, 0, 1000}, {1, 1, 8192}, {1, 1, 0}, {1, 1, -5}, {1, 1, 0.00001f},
              {1e30f, -1e30f, 1}});
  r3d_project_all(&cm.m);
  const vertex* v = cm.m.vertices;
  EXPECT_EQ(v[0].sx, 740);
  EXPECT_EQ(v[0].sy, 310);
  EXPECT_EQ(v[1].sx, 640);
  EXPECT_EQ(v[1].sy, 360);
  EXPECT_EQ(v[2].sx, 640);
  EXPECT_EQ(v[2].sy, 359);
  // At or behind the eye: projected as 0.00001 in front, never a division by <= 0.
  EXPECT_EQ(v[3].sx, v[5].sx);
  EXPECT_EQ(v[4].sy, v[5].sy);
  EXPECT_EQ(v[3].tz, 0.0f);  // the depth itself is kept for sorting
  EXPECT_EQ(v[6].sx, 1 << 30);
  EXPECT_EQ(v[6].sy, 1 << 30);

  ScreenSize odd(101, 100);
  CamMesh c2({{0, 0, 1}});
  r3d_project_visible(&c2.m);
  EXPECT_EQ(c2.m.vertices[0].sx, 50);
}

void shift_x(int32_t index, float& x, float&, float&, float ox, float, float) { x = ox + 10.0f * index; }

TEST(Transform, VisibleAndDeform) {
  mesh m{};
  ASSERT_EQ(mdl_mesh_alloc(&m, 2, 1), 1);
  m.vertices[0] = vertex{};
  m.vertices[0].x = 1, m.vertices[0].y = 2, m.vertices[0].z = 3, m.vertices[0].index = 0;
  m.vertices[1].x = -1, m.vertices[1].y = 0, m.vertices[1].z = 5, m.vertices[1].index = 1;
  m.vertices[2].x = 0, m.vertices[2].y = 0, m.vertices[2].z = 1, m.vertices[2].kind = 1;
  mat_translate(&m.matrix, 0, 0, 100);  // mesh 100 in front of the world origin
  mat4 cam;
  mat_identity(&cam);
  mat_translate(&cam, 5, 0, 0);  // camera moved right: the scene moves left
  m.work_vertices[0] = &m.vertices[0];
  m.work_vertex_count = 1;
  m.work_normals[0] = &m.vertices[2];
  m.work_normal_count = 1;
  r3d_transform_visible(&m, &cam);
  EXPECT_EQ(m.vertices[0].tx, -4.0f);
  EXPECT_EQ(m.vertices[0].ty, 2.0f);
  EXPECT_EQ(m.vertices[0].tz, 103.0f);
  EXPECT_EQ(m.vertices[1].tz, 0.0f);  // not listed
  EXPECT_EQ(m.vertices[2].tx, 0.0f);  // rotation only
  EXPECT_EQ(m.vertices[2].tz, 1.0f);

  m.vertices[0].outside = 1;
  m.vertices[0].tx = 77;
  r3d_transform_all_deform(&m, &cam, shift_x);
  EXPECT_EQ(m.vertices[0].tx, 77.0f);     // outside keeps its old values
  EXPECT_EQ(m.vertices[1].tx, 4.0f);      // -1 + 10 - 5
  EXPECT_EQ(m.vertices[1].x, -1.0f);      // the model position is never changed
  EXPECT_EQ(m.vertices[1].tz, 105.0f);

  mat4 singular{};
  m.vertices[1].tx = 12;
  r3d_transform_all_deform(&m, &singular, nullptr);
  EXPECT_EQ(m.vertices[1].tx, 12.0f);
  mdl_mesh_free(&m);
}

TEST(ModelOps, SettersStatsAndFaceLists) {
  const int64_t mem0 = mem_total.load();
  mesh m{};
  ASSERT_EQ(mdl_mesh_alloc(&m, 4, 2), 1);
  for (int i = 0; i < 4; ++i) m.vertices[i].index = i;
  m.faces[0].a = &m.vertices[0], m.faces[0].b = &m.vertices[1], m.faces[0].c = &m.vertices[2];
  m.faces[1].a = &m.vertices[1], m.faces[1].b = &m.vertices[3], m.faces[1].c = &m.vertices[2];
  const uint8_t col[3] = {9, 8, 7};
  mdl_set_color(&m, col);
  mdl_set_tag(&m, 0xabcd);
  EXPECT_EQ(m.faces[1].color.r, 9);
  EXPECT_EQ(m.faces[1].color.b, 7);
  EXPECT_EQ(m.faces[0].tag, 0xabcdu);

  const int mark = log_count();
  mdl_log_stats(&m);
  EXPECT_TRUE(testsup::log_has_since(mark, "face_num: 2 vertex_num: 6"));
  EXPECT_TRUE(testsup::log_has_since(mark, "face_paint: 0 face_clip: 0 vertex_rot: 0"));

  for (int run = 0; run < 2; ++run) {  // a rebuild replaces the lists
    mdl_build_face_lists(&m);
    const int want[6] = {1, 2, 2, 1, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.vertices[i].face_list_count, want[i]) << i;
    ASSERT_NE(m.vertices[1].face_list, nullptr);
    EXPECT_EQ(m.vertices[1].face_list->face, &m.faces[0]);
    EXPECT_EQ(m.vertices[1].face_list->next->face, &m.faces[1]);
  }

  for (int32_t len : {0, 1}) {
    std::vector<int32_t> out(6, -1);
    mdl_random_paths(out.data(), 6, &m, len);
    EXPECT_EQ(out, (std::vector<int32_t>{0, 1, 2, 1, 3, 2}));
  }
  std::vector<int32_t> paths(3 * 2 * 5, -1);
  mdl_random_paths(paths.data(), static_cast<int32_t>(paths.size()), &m, 5);
  for (size_t p = 0; p < paths.size(); p += 5)
    for (int k = 1; k < 5; ++k) {
      EXPECT_NE(paths[p + k], paths[p + k - 1]);
      EXPECT_TRUE(paths[p + k] >= 0 && paths[p + k] < 4);
    }
  std::vector<int32_t> small(4, -1);
  mdl_random_paths(small.data(), 4, &m, 5);  // room for no whole walk: nothing written
  EXPECT_EQ(small, (std::vector<int32_t>(4, -1)));
  mdl_mesh_free(&m);
  EXPECT_EQ(mem_total.load(), mem0);
}

TEST(ModelOps, DrawPath) {
  ScreenSize s(100, 100);
  mesh m{};
  ASSERT_EQ(mdl_mesh_alloc(&m, 8, 0), 1);
  for (int i = 0; i < 8; ++i) {
    m.vertices[i].tx = static_cast<float>((i % 2) * 6 - 3);
    m.vertices[i].ty = static_cast<float>(i - 4);
    m.vertices[i].tz = 1000.0f;
  }
  const int32_t path[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const int32_t bad[4] = {0, 1, 99, -4};
  struct Case {
    const int32_t* p;
    int32_t n, maximum;
    bool drawn;
  };
  const Case cases[] = {{path, 8, 4, true}, {path, 3, 4, false}, {path, 8, 256, false},
                        {path, 8, 1, false}, {bad, 4, 4, false}};
  for (const Case& c : cases) {
    TestFrame f(100, 100);
    mdl_draw_path(f.data(), &m, c.p, c.n, 510, 0.0f, c.maximum);
    int lit = 0;
    for (uint32_t v : f.px) lit += v != 0;
    EXPECT_EQ(lit > 0, c.drawn) << c.n << " " << c.maximum;
  }
  mdl_mesh_free(&m);
}
}  // namespace
