#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gfx/project.h"
#include "gfx/random.h"

namespace {
// A mesh of `nv` vertices (index i) and the faces given as corner triples.
struct WalkMesh {
  mesh m{};
  WalkMesh(int32_t nv, const std::vector<std::array<int, 3>>& faces) {
    EXPECT_EQ(mdl_mesh_alloc(&m, nv, static_cast<int32_t>(faces.size())), 1);
    for (int32_t i = 0; i < nv; ++i) m.vertices[i].index = i;
    for (size_t f = 0; f < faces.size(); ++f) {
      m.faces[f].a = &m.vertices[faces[f][0]];
      m.faces[f].b = &m.vertices[faces[f][1]];
      m.faces[f].c = &m.vertices[faces[f][2]];
      m.faces[f].index = static_cast<int32_t>(f);
    }
  }
  ~WalkMesh() { mdl_mesh_free(&m); }
};

void expect_no_repeats(const std::vector<int32_t>& out, int64_t n, int32_t run) {
  for (int64_t p = 0; p < n; p += run)
    for (int32_t k = 1; k < run; ++k) ASSERT_NE(out[p + k], out[p + k - 1]) << p << " " << k;
}

// A strip of n triangles over vertices 0..n+1.
std::vector<std::array<int, 3>> strip(int n) {
  std::vector<std::array<int, 3>> f;
  for (int i = 0; i < n; ++i) f.push_back({i, i + 1, i + 2});
  return f;
}

TEST(MeshWalks, StepsAndLengths) {
  struct Case {
    int faces, face_step, corner_step, length;
    int64_t written;
  };
  const Case cases[] = {
      {4, 4, 3, 64, 64},  {5, 4, 3, 64, 128}, {8, 4, 3, 64, 128}, {9, 4, 3, 64, 192},
      {3, 1, 1, 1, 9},    {3, 1, 1, 0, 9},    {3, 2, 2, 5, 20},   {2, 0, -3, 4, 24},
      {0, 4, 3, 64, 0},
  };
  for (const Case& c : cases) {
    WalkMesh w(c.faces + 2, strip(c.faces));
    std::vector<int32_t> out(4096, -7);
    gfx_srand(5);
    const int64_t n = mdl_mesh_walks(out.data(), static_cast<int64_t>(out.size()), &w.m, c.face_step,
                                     c.corner_step, c.length, mdl_walk_avoid::first_face);
    ASSERT_EQ(n, c.written) << c.faces << " " << c.length;
    EXPECT_EQ(out[n], -7);
    const int32_t run = c.length > 1 ? c.length : 1;
    expect_no_repeats(out, n, run);
    for (int64_t p = 0; p < n; ++p) EXPECT_TRUE(out[p] >= 0 && out[p] < c.faces + 2);
  }
  // Walks start at the listed faces' corners in order.
  WalkMesh w(7, strip(5));
  std::vector<int32_t> out(256);
  ASSERT_EQ(mdl_mesh_walks(out.data(), 256, &w.m, 4, 3, 64, mdl_walk_avoid::first_face), 128);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[64], 4);
  // Only whole walks are written.
  std::vector<int32_t> small(100, -7);
  EXPECT_EQ(mdl_mesh_walks(small.data(), 100, &w.m, 4, 3, 64, mdl_walk_avoid::first_face), 64);
  EXPECT_EQ(small[64], -7);
}

// The draws of one walk on a one-face mesh, replayed from the generator.
std::vector<int32_t> replay_one_face(int corner, int first_face_draws, int later_face_draws) {
  const int32_t corners[3] = {0, 1, 2};
  std::vector<int32_t> r{corners[corner]};
  int32_t cur = corners[corner];
  for (int step = 1; step < 32; ++step) {
    for (int d = 0; d < (step == 1 ? first_face_draws : later_face_draws); ++d) EXPECT_EQ(gfx_rand() % 1, 0);
    int32_t next;
    do next = corners[gfx_rand() % 3];
    while (next == cur);
    r.push_back(next);
    cur = next;
  }
  return r;
}

TEST(MeshWalks, FirstStepDraws) {
  WalkMesh w(3, {{0, 1, 2}});
  struct Case {
    mdl_walk_avoid avoid;
    int first_draws;
  };
  // Avoiding none: the first step of every walk, the call's first too, draws the face once.
  for (const Case& c : {Case{mdl_walk_avoid::none, 1}, Case{mdl_walk_avoid::first_face, 8},
                        Case{mdl_walk_avoid::start_face, 8}}) {
    std::vector<int32_t> out(96, -1);
    gfx_srand(77);
    ASSERT_EQ(mdl_mesh_walks(out.data(), 96, &w.m, 1, 1, 32, c.avoid), 96);
    gfx_srand(77);
    for (int k = 0; k < 3; ++k) {
      const std::vector<int32_t> want = replay_one_face(k, c.first_draws, 8);
      EXPECT_EQ(std::vector<int32_t>(out.begin() + 32 * k, out.begin() + 32 * k + 32), want) << k;
    }
  }
  std::vector<int32_t> a(96), b(96);
  gfx_srand(77);
  EXPECT_EQ(mesh_walks_32(a.data(), 96, &w.m), 96);
  gfx_srand(77);
  mdl_mesh_walks(b.data(), 96, &w.m, 1, 1, 32, mdl_walk_avoid::none);
  EXPECT_EQ(a, b);
}

TEST(MeshWalks, Walks32Layout) {
  WalkMesh two(4, {{0, 1, 2}, {1, 3, 2}});
  std::vector<int32_t> out(200, -7);
  EXPECT_EQ(mesh_walks_32(out.data(), 200, &two.m), 192);
  EXPECT_EQ(out[192], -7);
  for (int w = 0; w < 6; ++w) {
    const int32_t start[6] = {0, 1, 2, 1, 3, 2};
    EXPECT_EQ(out[32 * w], start[w]) << w;
  }
  expect_no_repeats(out, 192, 32);
  WalkMesh none(3, {});
  EXPECT_EQ(mesh_walks_32(out.data(), 200, &none.m), 0);
  EXPECT_EQ(mesh_walks_32(nullptr, 200, &two.m), 0);
  EXPECT_EQ(mesh_walks_32(out.data(), 200, nullptr), 0);
}

TEST(MeshWalks, TwoCornersOnOneVertexNeverRepeat) {
  // Face 0 holds vertex 1 twice: from vertex 1 only its corner a leads on.
  WalkMesh w(3, {{0, 1, 1}, {1, 2, 0}});
  std::vector<int32_t> out(192);
  gfx_srand(3);
  for (int call = 0; call < 1667; ++call) {  // six walks a call: over 10,000 walks
    ASSERT_EQ(mesh_walks_32(out.data(), 192, &w.m), 192);
    expect_no_repeats(out, 192, 32);
    if (HasFatalFailure()) return;
  }
}

TEST(MeshWalks, DegenerateFaceFinishes) {
  WalkMesh w(3, {{0, 0, 0}, {0, 1, 2}});
  std::vector<int32_t> out(192, -1);
  gfx_srand(11);
  ASSERT_EQ(mesh_walks_32(out.data(), 192, &w.m), 192);
  for (int32_t v : out) EXPECT_TRUE(v >= 0 && v < 3);
  // The walks from the degenerate face stay on vertex 0 only while they pick it again.
  WalkMesh only(1, {{0, 0, 0}});
  ASSERT_EQ(mesh_walks_32(out.data(), 192, &only.m), 96);
  for (int k = 0; k < 96; ++k) EXPECT_EQ(out[k], 0);
}

TEST(MeshWalks, EightLowestFacesOnly) {
  // A fan of ten faces around vertex 0: faces 8 and 9 alone reach vertices 10 and 11.
  std::vector<std::array<int, 3>> fan;
  for (int i = 0; i < 10; ++i) fan.push_back({0, i + 1, i + 2});
  WalkMesh w(12, fan);
  std::vector<int32_t> out(20);
  gfx_srand(1);
  int seen[12] = {};
  for (int call = 0; call < 400; ++call) {
    ASSERT_EQ(mdl_mesh_walks(out.data(), 20, &w.m, 1, 3, 2, mdl_walk_avoid::none), 20);
    for (int p = 0; p < 20; p += 2) {
      ASSERT_EQ(out[p], 0);
      ++seen[out[p + 1]];
    }
  }
  EXPECT_EQ(seen[10] + seen[11], 0);
  for (int v = 1; v <= 9; ++v) EXPECT_GT(seen[v], 0) << v;
}
}  // namespace
