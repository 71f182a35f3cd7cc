// The 3D viewer's merge: the indexed pairing against the plain double loop on random lists
// with skips in both directions, and lines between the two layers' copies of one model.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gfx/blit.h"
#include "gfx/coltab.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "tests/scenes/zq3d_fixture.h"

namespace {
// A mesh whose work list holds n random vertices with indices 0..spread - 1.
struct fake_mesh {
  std::vector<vertex> v;
  std::vector<vertex*> list;
  mesh m{};
  fake_mesh(int n, int spread, uint32_t seed) : v(static_cast<size_t>(n)), list(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      v[i].index = static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(spread));
      seed = seed * 1103515245u + 12345u;
      v[i].sx = static_cast<int32_t>((seed >> 16) % 64);
      seed = seed * 1103515245u + 12345u;
      v[i].sy = static_cast<int32_t>((seed >> 16) % 48);
      v[i].tz = static_cast<float>((seed >> 8) % 5000);
      list[i] = &v[i];
    }
    m.work_vertices = list.data();
    m.work_vertex_count = n;
  }
};
}  // namespace

TEST_F(Zq3dTest, MergeIndexDrawsWhatThePlainLoopsDraw) {
  zq3d_params p{};
  zq3d_reset_block(&p);
  p.merge_on = 1;
  p.merge_dots = 1;
  p.merge_alfa = 200;
  p.merge_dots_alfa = 90;
  dot_set[2].amp = 20;
  dot_set[2].mul = 37;
  dot_set[2].size_amp = 6;
  dot_set[2].size_mul = 11;
  dot_set[2].zsub = 3;
  eng_time_ms = 1234;
  fake_mesh a(300, 60, 1), b(250, 60, 2);
  struct skip_case {
    uint8_t dir;
    int32_t skip, line;
  };
  for (const skip_case& c : {skip_case{0, 0, 1}, skip_case{0, 1, -1}, skip_case{1, 1, 3}, skip_case{1, 4, 0},
                             skip_case{0, -3, -7}, skip_case{1, 2, 2}}) {
    p.merge_dir = c.dir;
    p.merge_skip = c.skip;
    p.merge_line = c.line;
    std::vector<uint32_t> plain(64 * 49, 0), indexed(64 * 49, 0);
    zq3d_merge_plain(plain.data(), &a.m, &b.m, &p);
    zq3d_merge(indexed.data(), 1, &a.m, &b.m, &p);
    EXPECT_EQ(plain, indexed) << int(c.dir) << " " << c.skip << " " << c.line;
    EXPECT_GT(std::count_if(plain.begin(), plain.end(), [](uint32_t x) { return x != 0; }), 100);
  }
}

TEST_F(Zq3dTest, MergeJoinsEachVertexOfOneModelInBothLayers) {
  write_models("cube.3d\n");
  reset();
  for (const char* l : {"pos_z,100000", "scale,4096", "hor_e,100000", "model_on,0", "pos_x,-350",
                        "pos_z2,100000", "scale2,4096", "hor_e2,100000", "pos_x2,350", "rot_y,100",
                        "rot_y2,100", "merge_on,1", "merge_line,-1"})
    load(l);
  eng_time_ms = 0;
  send(SRC_MSG_RENDER, 0);
  const mesh& m1 = zq3d_base1[0][0].meshes[0];
  const mesh& m2 = zq3d_base2[0][0].meshes[0];
  ASSERT_GT(m1.work_vertex_count, 0);
  int pairs = 0;
  for (int32_t i = 0; i < m1.work_vertex_count; ++i)
    for (int32_t j = 0; j < m2.work_vertex_count; ++j) {
    const vertex* a = m1.work_vertices[i];
    const vertex* b = m2.work_vertices[j];
    if (a->index != b->index) continue;
    ++pairs;
    EXPECT_LT(a->sx, b->sx);  // layer 1 left, layer 2 right
    const int32_t mx = (a->sx + b->sx) / 2, my = (a->sy + b->sy) / 2;
    uint32_t best = 0;
    for (int dy = -1; dy <= 1; ++dy) best = std::max(best, frame[(my + dy) * 64 + mx] & 0xFFFFFF);
    EXPECT_NE(best, 0u) << i;
  }
  EXPECT_GE(pairs, 8);
}

// The merge's dot sprites take their size from the dot set less zsub x the layer-1 vertex's depth
// / 1024, worked by hand: size 30, zsub 512 and depth 40 give 30 - 512 x 40 / 1024 = 10; colour 5;
// with both waves still (amplitudes 0) both ends get sprite (5, 10) at the merge's opacity.
TEST_F(Zq3dTest, MergeDotsShrinkWithTheFirstLayersDepth) {
  const dot_set_t kept = dot_set[2];
  dot_set[2] = dot_set_t{5, 30, 0, 1000, 0, 0, 512, 1000, 0, 0};
  zq3d_params p{};
  zq3d_reset_block(&p);
  p.merge_on = 0;
  p.merge_dots = 1;
  p.merge_dots_alfa = 200;
  eng_time_ms = 1234;
  vertex va{}, vb{};
  va.index = vb.index = 7;
  va.sx = 20, va.sy = 20, va.tz = 40.0f;
  vb.sx = 44, vb.sy = 28, vb.tz = 900.0f;
  vertex* la[1] = {&va};
  vertex* lb[1] = {&vb};
  mesh a{}, b{};
  a.work_vertices = la;
  a.work_vertex_count = 1;
  b.work_vertices = lb;
  b.work_vertex_count = 1;
  std::vector<uint32_t> got(64 * 49, 0), want(64 * 49, 0);
  zq3d_merge(got.data(), 1, &a, &b, &p);
  const image* s = gfx_dot_sprite(5, 10);
  ASSERT_NE(s, nullptr);
  gfx_blit(want.data(), 20 - (s->width >> 1), 20 - (s->height >> 1), -1, -1, s, 0, 0, 1, 0, 200);
  gfx_blit(want.data(), 44 - (s->width >> 1), 28 - (s->height >> 1), -1, -1, s, 0, 0, 1, 0, 200);
  EXPECT_EQ(got, want);
  dot_set[2] = kept;
}
