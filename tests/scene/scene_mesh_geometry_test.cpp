// Measuring and reshaping a mesh: bounds, normalising, moving, flipping, group centres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "scene/toolkit/scene_mesh.h"

namespace {
mesh_vertex vertex_at(float x, float y, float z) {
  mesh_vertex v{};
  v.position[0] = x, v.position[1] = y, v.position[2] = z;
  return v;
}

// A box's eight corners spanning [lo, hi] and two triangles: group 0 the first, group 1 the second.
void fill_box(scene_mesh* m, const float lo[3], const float hi[3]) {
  m->vertices.clear();
  // Bit 0 of i picks x, bit 1 y and bit 2 z, so corner 0 is lo and corner 7 is hi.
  for (int i = 0; i < 8; ++i)
    m->vertices.push_back(vertex_at(i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]));
  m->indices = {0, 1, 2, 5, 6, 7};
  // Starts count triangles, not indices, and the last entry is the end of the last group.
  m->group_starts = {0, 1, 2};
  m->loaded = 1;
}

void span(const scene_mesh& m, int axis, float* lo, float* hi) {
  *lo = 1e9f, *hi = -1e9f;
  for (const mesh_vertex& v : m.vertices) {
    *lo = std::min(*lo, v.position[axis]);
    *hi = std::max(*hi, v.position[axis]);
  }
}
}  // namespace

TEST(SceneMeshGeometry, Normalise) {
  // The sides are 4, 2 and 1, so a target of 1 scales by 0.25. Centred, z runs from -0.125 to
  // 0.125; otherwise the scaling is about the origin and z runs from 0 to 0.25. In x and y the box
  // is centred already.
  const float lo[3] = {-2, -1, 0}, hi[3] = {2, 1, 1};
  struct Case {
    bool centre;
    float lo[3], hi[3], centre_after[3];
  } cases[] = {
      {true, {-0.5f, -0.25f, -0.125f}, {0.5f, 0.25f, 0.125f}, {0, 0, 0}},
      {false, {-0.5f, -0.25f, 0}, {0.5f, 0.25f, 0.25f}, {0, 0, 0.125f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centre);
    scene_mesh m;
    fill_box(&m, lo, hi);
    scene_mesh_normalise(&m, 1, c.centre);
    for (int a = 0; a < 3; ++a) {
      float l, h;
      span(m, a, &l, &h);
      EXPECT_FLOAT_EQ(l, c.lo[a]);
      EXPECT_FLOAT_EQ(h, c.hi[a]);
      EXPECT_FLOAT_EQ(m.centre[a], c.centre_after[a]);
    }
    EXPECT_FLOAT_EQ(m.size[0], 1);
    EXPECT_FLOAT_EQ(m.size[1], 0.5f);
    EXPECT_FLOAT_EQ(m.size[2], 0.25f);
    EXPECT_FLOAT_EQ(m.max_size, 1);
  }
  // All positions equal: no extent, no NaN, nothing moves.
  scene_mesh flat;
  const float p[3] = {3, -4, 5};
  fill_box(&flat, p, p);
  // The longest side is 0, so 2 / 0 must not become the scale. Centring is skipped too, though
  // asked for, and the centre is stored as measured.
  scene_mesh_normalise(&flat, 2, true);
  for (const mesh_vertex& v : flat.vertices) {
    EXPECT_EQ(v.position[0], 3.0f);
    EXPECT_EQ(v.position[1], -4.0f);
    EXPECT_EQ(v.position[2], 5.0f);
  }
  EXPECT_EQ(flat.max_size, 0.0f);
  EXPECT_EQ(flat.centre[1], -4.0f);
  // No vertices: nothing to move, zero bounds stored.
  scene_mesh none;
  none.centre[0] = 9;
  scene_mesh_normalise(&none, 1, true);
  EXPECT_EQ(none.centre[0], 0.0f);
}

TEST(SceneMeshGeometry, BoundsMoveAndScale) {
  scene_mesh m;
  // With both x limits negative, a maximum begun at 0 would make the x size 7 instead of 4.
  const float lo[3] = {-7, 1, 2}, hi[3] = {-3, 2, 6};
  fill_box(&m, lo, hi);
  scene_mesh_compute_bounds(&m);
  scene_vec3f c;
  float sx = 0, sy = 0, sz = 0, largest = 0;
  scene_vec3f& r = scene_mesh_get_bounds(&m, c, sx, sy, sz, largest);
  EXPECT_EQ(&r, &c);
  EXPECT_EQ(c.x, -5.0f);
  EXPECT_EQ(c.y, 1.5f);
  EXPECT_EQ(c.z, 4.0f);
  EXPECT_EQ(sx, 4.0f);  // the least negative x is the maximum
  EXPECT_EQ(sy, 1.0f);
  EXPECT_EQ(sz, 4.0f);
  EXPECT_EQ(largest, 4.0f);
  EXPECT_EQ(c.x, m.centre[0]);
  EXPECT_EQ(largest, m.max_size);

  // The offset is added before scaling: (-7 + 1) * 2 = -12, where scaling first would give -13.
  scene_mesh_translate_scale(&m, 2, scene_vec3f(1, -1, 0.5f));
  EXPECT_EQ(m.vertices[0].position[0], -12.0f);
  EXPECT_EQ(m.vertices[0].position[1], 0.0f);
  EXPECT_EQ(m.vertices[0].position[2], 5.0f);
  EXPECT_EQ(m.vertices[7].position[0], -4.0f);
  EXPECT_EQ(m.centre[0], -5.0f);  // the stored bounds are not updated
  // get_bounds measures the vertices again, so it sees the doubled size that the stored bounds
  // missed.
  scene_mesh_get_bounds(&m, c, sx, sy, sz, largest);
  EXPECT_EQ(sx, 8.0f);
}

TEST(SceneMeshGeometry, FlipTwiceRestoresEveryByte) {
  scene_mesh m;
  const float lo[3] = {0, 0, 0}, hi[3] = {1, 2, 3};
  fill_box(&m, lo, hi);
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    mesh_vertex& v = m.vertices[i];
    for (int a = 0; a < 3; ++a) {
      v.normal[a] = 0.1f * static_cast<float>(i + a) - 0.3f;
      // The zero turns into -0 when negated once and back into 0 the second time, which only the
      // byte comparison below can check.
      v.tangent[a] = a == 1 ? 0.0f : 1.0f / static_cast<float>(i + 3);
      v.bitangent[a] = 0.7f;
    }
    v.tangent_sign = -1;
  }
  m.indices.push_back(3);  // an unfinished triangle stays as it is
  const std::vector<mesh_vertex> before = m.vertices;
  const std::vector<uint32_t> indices = m.indices;
  scene_mesh_flip(&m);
  // Each whole triangle swaps its second and third corners, which reverses its winding; normals
  // and tangents are negated, bitangents and tangent signs kept.
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 2, 1, 5, 7, 6, 3}));
  EXPECT_EQ(m.vertices[2].normal[0], -before[2].normal[0]);
  EXPECT_EQ(m.vertices[2].tangent[2], -before[2].tangent[2]);
  EXPECT_EQ(m.vertices[2].bitangent[0], before[2].bitangent[0]);
  EXPECT_EQ(m.vertices[2].tangent_sign, -1.0f);
  EXPECT_EQ(m.vertices[2].position[1], before[2].position[1]);
  scene_mesh_flip(&m);
  EXPECT_EQ(m.indices, indices);
  EXPECT_EQ(std::memcmp(m.vertices.data(), before.data(), before.size() * sizeof(mesh_vertex)), 0);
}

TEST(SceneMeshGeometry, GroupCentre) {
  scene_mesh m;
  m.vertices = {vertex_at(0, 0, 0), vertex_at(3, 0, 0), vertex_at(0, 3, 0), vertex_at(6, 6, 3)};
  m.indices = {0, 1, 2, 1, 3, 2, 0, 1, 3};
  // Group 0 is triangle 0, group 1 is triangles 1 and 2, and group 2 is empty; the final 3 is only
  // an end, so there is no group 3.
  m.group_starts = {0, 1, 3, 3};
  m.loaded = 1;
  // A triangle's centre is its corner sum times this factor, and the group's is the plain mean of
  // those, whatever the areas: for group 1, y is (9k + 6k) / 2, about 2.5.
  const float k = 0.33333f;
  struct Case {
    int32_t group;
    float x, y, z;
  } cases[] = {
      {0, 3 * k, 3 * k, 0},                                // 0.99999, not 1
      {1, (9 * k + 9 * k) * 0.5f, (9 * k + 6 * k) * 0.5f, 1.5f * 2 * k},
      {2, 0, 0, 0},                                        // no triangles
      {3, 0, 0, 0},                                        // beyond the list
      {-1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    // The 7s and the state 0 show that out is overwritten, with zeros and state 1, even for a
    // group without triangles.
    scene_vec3 out{0, 7, 7, 7};
    scene_vec3& r = scene_mesh_group_centre(&m, out, c.group);
    EXPECT_EQ(&r, &out);
    EXPECT_EQ(out.state, 1);
    EXPECT_FLOAT_EQ(out.x, c.x);
    EXPECT_FLOAT_EQ(out.y, c.y);
    EXPECT_FLOAT_EQ(out.z, c.z);
  }
  scene_vec3 out{1, 0, 0, 0};
  scene_mesh_group_centre(&m, out, 0);
  EXPECT_FLOAT_EQ(out.x, 0.99999f);
  // Clearing loaded gives zero although the vertices and groups are still there.
  m.loaded = 0;
  scene_mesh_group_centre(&m, out, 0);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.state, 1);
}
