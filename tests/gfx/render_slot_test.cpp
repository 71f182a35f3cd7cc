// Render slots, the two culls and the renderer's clipping, sorting and drawing counts, from
// hand-placed triangles with known outcomes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/project.h"
#include "gfx/render_mesh.h"
#include "gfx/render_slot.h"
#include "tests/gfx/raster_fixture.h"

namespace {
// A mesh of triangles given in model space (engine axes), laid out as the loaders lay it out.
struct TriMesh {
  mesh m{};
  explicit TriMesh(const std::vector<float>& xyz) {
    const int32_t v = static_cast<int32_t>(xyz.size() / 3), f = v / 3;
    EXPECT_EQ(mdl_mesh_alloc(&m, v, f), 1);
    for (int32_t j = 0; j < v; ++j) {
      vertex& p = m.vertices[j];
      p.x = xyz[j * 3], p.y = xyz[j * 3 + 1], p.z = xyz[j * 3 + 2];
      p.u = static_cast<float>(j % 3) * 0.5f;
      p.v = 1.0f - static_cast<float>(j % 3) * 0.5f;
      p.intensity = static_cast<uint8_t>(j % 3 == 0 ? 200 : 100);
      p.index = j;
    }
    for (int32_t i = 0; i < f; ++i) {
      m.faces[i].a = &m.vertices[3 * i];
      m.faces[i].b = &m.vertices[3 * i + 1];
      m.faces[i].c = &m.vertices[3 * i + 2];
    }
    mdl_face_normals(&m);
  }
  ~TriMesh() { mdl_mesh_free(&m); }
};

// Keeps the slot's near and far for the test and puts them back.
struct SlotDistances {
  int32_t slot, n, f;
  SlotDistances(int32_t s, int32_t near_dist, int32_t far_dist)
      : slot(s), n(r3d_slots[s].near_dist), f(r3d_slots[s].far_dist) {
    r3d_set_near(s, near_dist);
    r3d_set_far(s, far_dist);
  }
  ~SlotDistances() {
    r3d_set_near(slot, n);
    r3d_set_far(slot, f);
  }
};

mat4 identity() {
  mat4 m;
  mat_identity(&m);
  return m;
}

// What the recording drawer saw.
struct seen_face {
  float depth;
  int32_t index;
  vertex a, b, c;
};
std::vector<seen_face> seen;
void record(uint32_t*, int32_t, face* f) { seen.push_back({f->depth, f->index, *f->a, *f->b, *f->c}); }

void render(int32_t slot, mesh* m, int32_t mode = 0, int32_t amount = 0) {
  const mat4 cam = identity();
  seen.clear();
  r3d_cull_mesh(slot, m, &cam);
  r3d_transform_visible(m, &cam);
  r3d_project_visible(m);
  r3d_set_face_drawer(slot, record);
  r3d_render_mesh(nullptr, slot, m, mode, amount);
  r3d_set_face_drawer(slot, nullptr);
}

TEST(RenderSlot, CameraPlanesFromTheScreenSize) {
  ScreenSize s(640, 480);
  SlotDistances d(2, 10, 1000);
  frustum_plane p[6];
  r3d_camera_planes(2, p);
  const float ax = static_cast<float>(std::atan2(320.0, 4096.0) - 0.001);
  const float ay = static_cast<float>(std::atan2(240.0, 4096.0) - 0.001);
  EXPECT_EQ(p[0].nx, std::cos(ax));
  EXPECT_EQ(p[0].nz, std::sin(ax));
  EXPECT_EQ(p[1].nx, -std::cos(ax));
  EXPECT_EQ(p[2].ny, std::cos(ay));
  EXPECT_EQ(p[3].ny, -std::cos(ay));
  EXPECT_EQ(p[3].nz, std::sin(ay));
  EXPECT_EQ(p[4].d, -10.0f);
  EXPECT_EQ(p[5].nz, -1.0f);
  EXPECT_EQ(p[5].d, 1000.0f);
  // The margin keeps the side planes about 4 pixels inside the edges.
  const float x_edge = std::tan(ax) * 4096.0f;
  EXPECT_GT(x_edge, 315.0f);
  EXPECT_LT(x_edge, 317.0f);
}

TEST(RenderSlot, SlotsOutsideTheRangeAreRefused) {
  EXPECT_EQ(r3d_set_near(10, 5), 0);
  EXPECT_EQ(r3d_set_far(-1, 5), 0);
  EXPECT_EQ(r3d_set_near(3, r3d_slots[3].near_dist), r3d_slots[3].near_dist);
  TriMesh t({0, 0, 1000, 100, 0, 1000, 0, 100, 1000});
  t.m.work_vertex_count = 5;
  const mat4 cam = identity();
  r3d_cull_mesh(10, &t.m, &cam);
  r3d_flag_visible_faces(-3, &t.m, &cam);
  EXPECT_EQ(t.m.work_vertex_count, 5);
  EXPECT_EQ(t.m.faces[0].state, 0);
  r3d_set_face_drawer(4, record);  // slots 4..9 have no drawer
  EXPECT_EQ(r3d_slots[4].drawer, nullptr);
  r3d_render_mesh(nullptr, 12, &t.m, 0, 0);
  r3d_draw_visible_faces(nullptr, -1, &t.m);
}

TEST(RenderSlot, FullCullStates) {
  ScreenSize s(640, 480);
  SlotDistances d(1, 500, 2000);
  const mat4 cam = identity();
  {  // wholly inside
    TriMesh t({0, 0, 1000, 50, 0, 1000, 0, 50, 1000, -50, 0, 1200, -50, -50, 1200, 0, -50, 1500});
    r3d_cull_mesh(1, &t.m, &cam);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(t.m.vertices[j].outside, 0);
    EXPECT_EQ(t.m.faces[0].state, 1);
    EXPECT_EQ(t.m.faces[1].state, 1);
    ASSERT_EQ(t.m.work_vertex_count, 6);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(t.m.work_vertices[j], &t.m.vertices[j]);
    ASSERT_EQ(t.m.work_face_count, 2);
    EXPECT_EQ(t.m.work_faces[1], &t.m.faces[1]);
    ASSERT_EQ(t.m.work_normal_count, 2);
    EXPECT_EQ(t.m.work_normals[0], &t.m.vertices[6]);
    EXPECT_EQ(t.m.clip_face_count, 0);
  }
  {  // one corner behind the camera; a vertex exactly on the near plane is inside
    TriMesh t({0, 0, 500, 100, 0, 1000, 0, 0, -100});
    r3d_cull_mesh(1, &t.m, &cam);
    EXPECT_EQ(t.m.vertices[0].outside, 0);
    EXPECT_EQ(t.m.vertices[2].outside, 1);
    EXPECT_EQ(t.m.faces[0].state, 2);
    ASSERT_EQ(t.m.work_vertex_count, 3);
    EXPECT_EQ(t.m.work_vertices[2], &t.m.vertices[2]);
    EXPECT_EQ(t.m.work_face_count, 0);
    EXPECT_EQ(t.m.work_normal_count, 1);
    EXPECT_EQ(t.m.clip_face_count, 1);
  }
  {  // three corners outside on different sides while the interior covers the screen
    TriMesh t({-100000, -100000, 1000, 100000, -100000, 1000, 0, 100000, 1000});
    r3d_cull_mesh(1, &t.m, &cam);
    EXPECT_EQ(t.m.faces[0].state, 0);
    EXPECT_EQ(t.m.work_vertex_count, 0);
    EXPECT_EQ(t.m.work_normal_count, 0);
    EXPECT_EQ(t.m.clip_face_count, 0);
  }
  {  // a mesh placed by its matrix: the planes move into model space
    TriMesh t({0, 0, 0, 50, 0, 0, 0, 50, 0});
    mat_translate(&t.m.matrix, 0, 0, 1000);
    r3d_cull_mesh(1, &t.m, &cam);
    EXPECT_EQ(t.m.faces[0].state, 1);
    mat_identity(&t.m.matrix);
    mat_translate(&t.m.matrix, 0, 0, 3000);  // beyond far
    r3d_cull_mesh(1, &t.m, &cam);
    EXPECT_EQ(t.m.faces[0].state, 0);
  }
}

TEST(RenderSlot, FarZeroRejectsEverythingInFront) {
  ScreenSize s(640, 480);
  SlotDistances d(9, 0, 0);
  TriMesh t({0, 0, 10, 1, 0, 10, 0, 1, 10});
  const mat4 cam = identity();
  r3d_cull_mesh(9, &t.m, &cam);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(t.m.vertices[j].outside, 1);
  EXPECT_EQ(t.m.faces[0].state, 0);
}

TEST(RenderSlot, WorkListsStopAt32768) {
  ScreenSize s(640, 480);
  SlotDistances d(1, 500, 2000);
  std::vector<float> xyz;
  for (int i = 0; i < 11000; ++i) {
    const float x = static_cast<float>(i % 100) - 50.0f, y = static_cast<float>(i / 100) - 55.0f;
    const float q[9] = {x, y, 1000, x + 1, y, 1000, x, y + 1, 1000};
    xyz.insert(xyz.end(), q, q + 9);
  }
  TriMesh t(xyz);
  const mat4 cam = identity();
  r3d_cull_mesh(1, &t.m, &cam);
  EXPECT_EQ(t.m.work_vertex_count, 32768);
  EXPECT_EQ(t.m.work_face_count, 11000);
  EXPECT_EQ(t.m.work_normal_count, 11000);
  r3d_transform_visible(&t.m, &cam);
  // Vertices past the list were not transformed.
  EXPECT_EQ(t.m.vertices[32768].tz, 0.0f);
  EXPECT_EQ(t.m.vertices[32767].tz, 1000.0f);
}

TEST(RenderSlot, SimpleCullKeepsWholeFacesOnly) {
  ScreenSize s(640, 480);
  SlotDistances d(1, 500, 2000);
  TriMesh t({0, 0, 1000, 50, 0, 1000, 0, 50, 1000, 0, 0, 1000, 50, 0, 1000, 0, 0, 100});
  t.m.work_vertex_count = 3, t.m.work_face_count = 4, t.m.work_normal_count = 5;
  const mat4 cam = identity();
  r3d_flag_visible_faces(1, &t.m, &cam);
  EXPECT_EQ(t.m.faces[0].state, 1);
  EXPECT_EQ(t.m.faces[1].state, 0);
  EXPECT_EQ(t.m.vertices[5].outside, 1);
  EXPECT_EQ(t.m.work_vertex_count, 3);
  EXPECT_EQ(t.m.work_face_count, 4);
  EXPECT_EQ(t.m.work_normal_count, 5);
}

// One plane z >= 10; corners in camera space with exact crossings at t = 0.5.
struct ClipCase {
  int outside_mask;  // corners below the plane: 1 a, 2 b, 4 c
  int faces;
  float expect[2][3][2];  // per face, per corner: tx, tz
};

TEST(RenderSlot, ClipListAgainstOnePlane) {
  const frustum_plane p{0, 0, 1, -10};
  const ClipCase cases[] = {
      // a out: (N2, b, c) and (N2, N1, b); N1 on a->b, N2 on c->a
      {1, 2, {{{1, 10}, {4, 20}, {0, 20}}, {{1, 10}, {3, 10}, {4, 20}}}},
      // b out: (a, N2, c) and (N1, N2, a); N1 on a->b, N2 on b->c
      {2, 2, {{{2, 20}, {2, 10}, {0, 20}}, {{3, 10}, {2, 10}, {2, 20}}}},
      // c out: (a, b, N2) and (b, N1, N2); N1 on b->c, N2 on c->a
      {4, 2, {{{2, 20}, {4, 20}, {1, 10}}, {{4, 20}, {2, 10}, {1, 10}}}},
      // only a inside: (a, N1, N2)
      {6, 1, {{{2, 20}, {3, 10}, {1, 10}}, {}}},
      // only b inside: (N1, b, N2)
      {5, 1, {{{3, 10}, {4, 20}, {2, 10}}, {}}},
      // only c inside: (N1, N2, c)
      {3, 1, {{{2, 10}, {1, 10}, {0, 20}}, {}}},
      {0, 1, {{{2, 20}, {4, 20}, {0, 20}}, {}}},
      {7, 0, {}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.outside_mask);
    vertex v[3] = {};
    const float xs[3] = {2, 4, 0};
    for (int i = 0; i < 3; ++i) {
      v[i].tx = xs[i];
      v[i].tz = (c.outside_mask >> i) & 1 ? 0.0f : 20.0f;
      v[i].u = static_cast<float>(i) * 0.25f;
      v[i].intensity = static_cast<uint8_t>(100 * i);
    }
    face f{};
    f.a = &v[0], f.b = &v[1], f.c = &v[2];
    f.index = 42;
    mesh m{};
    m.faces = &f;
    m.face_count = 1;
    f.state = 2;
    clip_node* head = nullptr;
    ASSERT_EQ(r3d_collect_clip_faces(&m, &head), 1);
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head->f->a, &v[0]);  // private copies
    r3d_clip_list(&head, p);
    int n = 0;
    for (clip_node* k = head; k; k = k->next, ++n) {
      ASSERT_LT(n, c.faces);
      EXPECT_EQ(k->f->index, 42);
      const vertex* cs[3] = {k->f->a, k->f->b, k->f->c};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cs[i]->tx, c.expect[n][i][0]) << "face " << n << " corner " << i;
        EXPECT_EQ(cs[i]->tz, c.expect[n][i][1]) << "face " << n << " corner " << i;
      }
    }
    EXPECT_EQ(n, c.faces);
    r3d_free_clip_list(&head);
    EXPECT_EQ(head, nullptr);
  }
}

TEST(RenderSlot, ClippedCornersInterpolateAndProjectIntoTheFrame) {
  ScreenSize s(640, 480);
  SlotDistances d(0, 100, 2000);
  {  // one corner on the eye, behind the near plane: two triangles
    TriMesh t({0, 0, 1000, 50, 0, 1000, 0, 0, 0});
    render(0, &t.m);
    ASSERT_EQ(seen.size(), 2u);
    for (const seen_face& f : seen) {
      for (const vertex* v : {&f.a, &f.b, &f.c}) {
        EXPECT_GE(v->tz, 100.0f - 0.01f);
        EXPECT_GE(v->sx, 0);
        EXPECT_LT(v->sx, 640);
        EXPECT_GE(v->sy, 0);
        EXPECT_LT(v->sy, 480);
      }
    }
    // The new corner on c -> a (t = 0.1): u from 1 to 0, v from 0 to 1, intensity 100 to 200.
    int found = 0;
    for (const seen_face& f : seen)
      for (const vertex* v : {&f.a, &f.b, &f.c})
        if (v->tx == 0.0f && std::fabs(v->tz - 100.0f) < 0.01f) {
          EXPECT_NEAR(v->u, 0.9f, 1e-6f);
          EXPECT_NEAR(v->v, 0.1f, 1e-6f);
          EXPECT_EQ(v->intensity, 110);
          EXPECT_EQ(v->sx, 320);
          EXPECT_EQ(v->sy, 240);
          ++found;
        }
    EXPECT_EQ(found, 2);  // in both pieces
  }
  {  // two corners behind the near plane: one triangle
    TriMesh t({0, 0, 1000, 0, 2, 50, 2, 0, 50});
    render(0, &t.m);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].b.tz, 100.0f, 0.01f);
    EXPECT_NEAR(seen[0].c.tz, 100.0f, 0.01f);
  }
  {  // across a side plane and the near plane: pieces stay inside both
    TriMesh t({0, 0, 1000, 5000, 0, 1000, 0, 50, -300});
    render(0, &t.m);
    ASSERT_GE(seen.size(), 1u);
    for (const seen_face& f : seen)
      for (const vertex* v : {&f.a, &f.b, &f.c}) {
        EXPECT_GE(v->tz, 100.0f - 0.01f);
        EXPECT_GE(v->sx, 0);
        EXPECT_LT(v->sx, 640);
        EXPECT_GE(v->sy, 0);
        EXPECT_LT(v->sy, 480);
      }
  }
}

TEST(RenderSlot, NothingAtOrBehindTheEyeReachesADrawer) {
  ScreenSize s(640, 480);
  SlotDistances d(2, 0, 2000);  // near 0 lets corners sit on the eye
  TriMesh t({0, 0, 0, 100, 0, 1000, 0, 100, 1000, 10, 10, 500, 20, 10, 500, 10, 20, -500});
  render(2, &t.m);
  for (const seen_face& f : seen)
    for (const vertex* v : {&f.a, &f.b, &f.c}) EXPECT_GT(v->tz, 0.0f);
}

TEST(RenderSlot, SortOrderAndDrawCounts) {
  ScreenSize s(640, 480);
  SlotDistances d(3, 100, 5000);
  std::vector<float> xyz;
  const float depths[10] = {700, 300, 900, 1200, 200, 1500, 400, 1100, 600, 800};
  for (float z : depths) {
    const float q[9] = {0, 0, z, 10, 0, z - 50, 0, 10, z};
    xyz.insert(xyz.end(), q, q + 9);
  }
  TriMesh t(xyz);
  render(3, &t.m);
  ASSERT_EQ(seen.size(), 10u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i - 1].depth, seen[i].depth);
  EXPECT_EQ(seen[0].depth, 1500.0f);
  const struct {
    int32_t mode, amount;
    size_t drawn;
  } counts[] = {{1, 5000, 5}, {1, 0, 0}, {1, 10000, 10}, {1, 999, 0}, {1, 1000, 1},
                {1, 250000, 10}, {1, -5, 0}, {2, 10000, 0}, {-1, 0, 0}};
  for (const auto& c : counts) {
    render(3, &t.m, c.mode, c.amount);
    EXPECT_EQ(seen.size(), c.drawn) << c.mode << " " << c.amount;
    if (c.mode == 1 && c.drawn == 5) {
      EXPECT_EQ(seen.back().depth, 800.0f);
    }
  }
  EXPECT_NE(r3d_slots[3].sort_buffer, nullptr);
}

TEST(RenderSlot, VisibleFacesWindowIsExclusiveAtEightFrames) {
  ScreenSize s(100, 50);
  vertex v[6] = {};
  for (vertex& p : v) p.tz = 10;
  v[0].sx = 800, v[1].sx = 0, v[2].sx = 0;     // x = 8W: left out
  v[3].sx = -800, v[4].sx = 0, v[5].sy = -400;  // x = -8W, y = -8H: kept
  face f[2] = {};
  f[0].a = &v[0], f[0].b = &v[1], f[0].c = &v[2], f[0].state = 1, f[0].index = 0;
  f[1].a = &v[3], f[1].b = &v[4], f[1].c = &v[5], f[1].state = 1, f[1].index = 1;
  mesh m{};
  m.faces = f;
  m.face_count = 2;
  seen.clear();
  r3d_set_face_drawer(1, record);
  r3d_draw_visible_faces(nullptr, 1, &m);
  r3d_set_face_drawer(1, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].index, 1);
}
}  // namespace
