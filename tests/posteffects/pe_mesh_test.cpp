// The colour-split Delaunay mesh and VECTORIZE: splits by corner colours, the sliding window,
// the pool without repeats, the capacities on noise, and the effect's drawing per stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/rng.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/effects/pe_fx_mesh.h"
#include "posteffects/kernels/mesh.h"
#include "tests/posteffects/pe_fx_fixture.h"

namespace {
// Holds one pool, one build state and the outputs of the latest build. The generator is seeded
// with 7 before the pool is built, so a given frame size yields the same points in each run. A
// failed allocation is only recorded by EXPECT here, since a constructor cannot use ASSERT.
struct mesh_fixture {
  pe_mesh_pool pool{};
  pe_mesh_state st{};
  int32_t w, h;
  mesh_fixture(int32_t w_, int32_t h_, int32_t limit = 1000) : w(w_), h(h_) {
    eng_srand(7);
    EXPECT_TRUE(pe_mesh_pool_build(&pool, limit, 0, 0, w - 1, h - 1));
    EXPECT_TRUE(pe_mesh_state_alloc(&st, limit));
  }
  ~mesh_fixture() {
    pe_mesh_state_free(&st);
    pe_mesh_pool_free(&pool);
  }
  // Replaces the pool by the given points (tail copies included).
  void set_pool(const std::vector<pe_mesh_point>& pts) {
    // The pool is read as a ring whose points are stored twice in a row, so entry i and entry
    // count + i must match. With three points, indices 0 to 2 and 3 to 5 hold the same values, and
    // a window may run over the end without wrapping.
    pool.count = static_cast<int32_t>(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) pool.points[i] = pool.points[pts.size() + i] = pts[i];
  }
  pe_mesh_triangle* tris = nullptr;
  pe_mesh_point* pts = nullptr;
  int32_t tc = 0, pc = 0;
  void build(const std::vector<uint32_t>& frame, int32_t count) {
    // The build writes tris, tc, pts and pc anew, so a test that compares two builds has to copy
    // the first result before starting the second.
    pe_mesh_build(&st, &pool, frame.data(), w, count, &tris, &tc, &pts, &pc);
  }
  // Twice the signed area, by the cross product of two sides. The sign follows the corner order,
  // so callers take fabs or compare with zero. For (10,10), (50,20), (25,50) it is 40 * 40 - 15 *
  // 10 = 1450.
  double area2(const pe_mesh_triangle& t) const {
    const auto &a = pts[t.a], &b = pts[t.b], &c = pts[t.c];
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y);
  }
  // The index goes into the mesh's points, not the pool's, and the float coordinates are cut to
  // the pixel that holds them. The row stride is the fixture's w, so the frame must have that
  // width.
  uint32_t at(const std::vector<uint32_t>& f, int32_t i) const {
    return f[static_cast<size_t>(pts[i].y) * w + static_cast<size_t>(pts[i].x)];
  }
};

TEST(PeMesh, CountZeroGivesNothing) {
  mesh_fixture m(64, 48);
  m.build(std::vector<uint32_t>(64 * 48, 7), 0);
  EXPECT_EQ(m.tc, 0);
  EXPECT_EQ(m.pc, 0);
}

TEST(PeMesh, UniformFrameIsAPlainDelaunayMesh) {
  mesh_fixture m(160, 120);
  const std::vector<uint32_t> frame(160 * 120, 0x00336699u);
  m.build(frame, 300);
  // With a single colour nothing is split, so the points are exactly the 300 of the window. The
  // triangle count gets just a loose lower bound, because it depends on how many points lie on the
  // hull.
  ASSERT_EQ(m.pc, 300);
  ASSERT_GT(m.tc, 300);
  for (int32_t t = 0; t < m.tc; ++t) {
    const auto& tr = m.tris[t];
    ASSERT_EQ(tr.colour, 0x00336699u);
    // This must come before the circle is computed: D below is twice this area, and a flat
    // triangle would divide by zero.
    ASSERT_NE(m.area2(tr), 0.0);
    // No point strictly inside a triangle's circle (a little slack for float rounding).
    const auto &A = m.pts[tr.a], &B = m.pts[tr.b], &C = m.pts[tr.c];
    const double D = 2.0 * (A.x * (B.y - C.y) + B.x * (C.y - A.y) + C.x * (A.y - B.y));
    const double ux = ((A.x * A.x + A.y * A.y) * (B.y - C.y) + (B.x * B.x + B.y * B.y) * (C.y - A.y) +
                       (C.x * C.x + C.y * C.y) * (A.y - B.y)) / D;
    const double uy = ((A.x * A.x + A.y * A.y) * (C.x - B.x) + (B.x * B.x + B.y * B.y) * (A.x - C.x) +
                       (C.x * C.x + C.y * C.y) * (B.x - A.x)) / D;
    const double r2 = (A.x - ux) * (A.x - ux) + (A.y - uy) * (A.y - uy);
    // The triangle's own corners are in the loop as well. Their distance equals the radius up to
    // rounding, so without the slack they could fail the test themselves.
    for (int32_t i = 0; i < m.pc; ++i) {
      const double d2 = (m.pts[i].x - ux) * (m.pts[i].x - ux) + (m.pts[i].y - uy) * (m.pts[i].y - uy);
      ASSERT_GE(d2, r2 * (1.0 - 1e-4) - 1e-3) << "triangle " << t << " point " << i;
    }
  }
}

// What one colouring of the three corners must give. One odd corner adds two points and makes
// three triangles; three different corners add four points and make six.
struct split_case {
  const char* name;
  int32_t odd;        // corner (sorted index) painted in a second colour; -1 none, 3 all differ
  int32_t triangles;
  int32_t points;
};

TEST(PeMesh, SplitsByCornerColours) {
  const split_case cases[] = {{"one colour", -1, 1, 3}, {"first odd", 0, 3, 5}, {"second odd", 1, 3, 5},
                              {"third odd", 2, 3, 5}, {"three colours", 3, 6, 7}};
  for (const auto& c : cases) {
    mesh_fixture m(64, 64);
    m.set_pool({{10, 10}, {50, 20}, {25, 50}});
    std::vector<uint32_t> frame(64 * 64, 0x00112233u);
    const uint32_t other[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    // Paints the pixel under the chosen corner, found through the pool because no mesh exists
    // before the build.
    if (c.odd >= 0 && c.odd < 3) frame[static_cast<size_t>(m.pool.points[c.odd].y) * 64 + static_cast<size_t>(m.pool.points[c.odd].x)] = other[0];
    // Corner 0 keeps the background colour and corners 1 and 2 get their own, which already makes
    // three different colours.
    if (c.odd == 3)
      for (int k = 1; k < 3; ++k)
        frame[static_cast<size_t>(m.pool.points[k].y) * 64 + static_cast<size_t>(m.pool.points[k].x)] = other[k];
    m.build(frame, 3);
    ASSERT_EQ(m.tc, c.triangles) << c.name;
    ASSERT_EQ(m.pc, c.points) << c.name;
    // Each sub-triangle carries the colour under one of the original corners, and the sub-triangles fill
    // the triangle exactly.
    double total = 0;
    for (int32_t t = 0; t < m.tc; ++t) {
      // The corner order of a sub-triangle may differ from its parent's, so absolute areas are
      // summed to keep opposite signs from cancelling.
      total += std::fabs(m.area2(m.tris[t]));
      bool from_corner = false;
      // The first three mesh points are the window's own points, so indices 0 to 2 are the
      // original corners and the points added by a split come after them.
      for (int32_t k = 0; k < 3; ++k) from_corner |= m.tris[t].colour == m.at(frame, k);
      EXPECT_TRUE(from_corner) << c.name << " sub-triangle " << t;
    }
    // Corner indices 0, 1, 2 are what area2 reads; the other fields do not matter. The sum must
    // reach 1450 for these points, so a gap or an overlap between sub-triangles shows up as a
    // difference.
    const pe_mesh_triangle whole{0, 1, 2, 0, 0, 0, 0};
    EXPECT_NEAR(total, std::fabs(m.area2(whole)), 1e-3) << c.name;
    if (c.odd >= 0 && c.odd < 3) {
      // The odd corner's sub-triangle is the small one at that corner.
      int32_t odd_subs = 0;
      // The other two sub-triangles must carry the background colour, so exactly one match is
      // expected.
      for (int32_t t = 0; t < m.tc; ++t) odd_subs += m.tris[t].colour == other[0];
      EXPECT_EQ(odd_subs, 1) << c.name;
    }
  }
}

TEST(PeMesh, FourthByteAloneMakesADifferentColour) {
  mesh_fixture m(64, 64);
  m.set_pool({{10, 10}, {50, 20}, {25, 50}});
  std::vector<uint32_t> frame(64 * 64, 0x00112233u);
  // The pixel under the third corner (25,50) differs from the rest in its top byte alone. The
  // counts must be those of one odd corner, which shows that colours are compared as whole 32-bit
  // values.
  frame[50 * 64 + 25] = 0x01112233u;
  m.build(frame, 3);
  EXPECT_EQ(m.tc, 3);
  EXPECT_EQ(m.pc, 5);
}

// Collects the first n mesh points, which are the window itself, as a set. Order drops out of the
// comparison, and repeated points collapse, so a size of n also proves them distinct. n must not
// exceed the mesh's point count.
std::set<std::pair<float, float>> window(const mesh_fixture& m, int32_t n) {
  std::set<std::pair<float, float>> s;
  for (int32_t i = 0; i < n; ++i) s.insert({m.pts[i].x, m.pts[i].y});
  return s;
}

TEST(PeMesh, TwoCallsOfOneStageShare875Points) {
  mesh_fixture m(160, 120);
  ASSERT_EQ(m.pool.count, 2048);
  const std::vector<uint32_t> frame(160 * 120, 1);
  m.build(frame, 1000);
  const auto first = window(m, 1000);
  m.build(frame, 1000);
  const auto second = window(m, 1000);
  ASSERT_EQ(first.size(), 1000u);
  std::vector<std::pair<float, float>> both;
  // Each build moves the cursor on by an eighth of its count, here 1000 / 8 = 125. The windows
  // start at 0 and 125, so 1000 - 125 = 875 points are common and the cursor ends at 250. The
  // pool's 2048 points are enough that the second window does not come round to the first.
  std::set_intersection(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(both));
  EXPECT_EQ(both.size(), 875u);
  EXPECT_EQ(m.st.cursor, 250);
}

TEST(PeMesh, AWindowNearTheEndContinuesIntoTheCopiedHead) {
  mesh_fixture m(160, 120);
  m.st.cursor = 2040 + 2048;  // kept modulo the pool
  m.build(std::vector<uint32_t>(160 * 120, 1), 1000);
  std::set<std::pair<float, float>> want;
  // 4088 modulo 2048 is 2040, so the window takes the last 8 points and then the first 992, 1000
  // in all.
  for (int32_t i = 2040; i < 2048; ++i) want.insert({m.pool.points[i].x, m.pool.points[i].y});
  for (int32_t i = 0; i < 992; ++i) want.insert({m.pool.points[i].x, m.pool.points[i].y});
  EXPECT_EQ(window(m, 1000), want);
}

TEST(PeMesh, PoolPointsAreDistinctAfterClampingAndInside) {
  for (const auto& [w, h] : {std::pair{160, 120}, std::pair{16, 16}, std::pair{40, 30}}) {
    mesh_fixture m(w, h);
    std::set<std::pair<float, float>> seen;
    for (int32_t i = 0; i < m.pool.count; ++i) {
      const auto& p = m.pool.points[i];
      ASSERT_TRUE(p.x >= 0 && p.x <= w - 1 && p.y >= 0 && p.y <= h - 1);
      ASSERT_TRUE(seen.insert({p.x, p.y}).second) << w << "x" << h << " point " << i;
    }
    // The 16 x 16 frame has 256 pixels and the 40 x 30 one 1200, so both cap the pool below 2048.
    EXPECT_EQ(m.pool.count, std::min(2048, w * h));
    // A dense window on a small frame: no flat triangles, nothing past the arrays.
    m.build(pefx::random_frame(static_cast<size_t>(w) * h, 3), 1000);
    EXPECT_FALSE(m.st.full);
    for (int32_t t = 0; t < m.tc; ++t) ASSERT_NE(m.area2(m.tris[t]), 0.0) << w << "x" << h;
  }
}

TEST(PeMesh, ThousandPointsOverThousandNoiseFramesStayWithinCapacity) {
  mesh_fixture m(160, 120);
  std::mt19937 rng(11);
  std::vector<uint32_t> frame(160 * 120);
  for (int f = 0; f < 1000; ++f) {
    // Random 32-bit pixels make nearly every triangle meet three different colours, which is the
    // split that needs the most triangles and points.
    for (auto& p : frame) p = rng();
    // One state serves all the frames, so the window moves by 125 each time. 125 is odd and shares
    // no factor with 2048, so no window start comes back within the 1000 builds.
    m.build(frame, 1000);
    ASSERT_FALSE(m.st.full) << "frame " << f;
    ASSERT_LE(m.tc, m.st.tri_cap);
    ASSERT_LE(m.pc, m.st.point_cap);
    ASSERT_GT(m.tc, 1000);
    for (int32_t t = 0; t < m.tc; ++t) {
      const auto& tr = m.tris[t];
      ASSERT_TRUE(tr.a >= 0 && tr.a < m.pc && tr.b >= 0 && tr.b < m.pc && tr.c >= 0 && tr.c < m.pc);
    }
  }
}

TEST(PeMesh, AFullArrayEndsTheBuildWithWhatItHas) {
  for (int which = 0; which < 3; ++which) {
    mesh_fixture m(160, 120);
    // The limits are lowered after the allocation, so the build stops early while the memory
    // behind it is still larger. A point limit of 1100 leaves room for 100 split points beyond the
    // window's 1000.
    if (which == 0) m.st.tri_cap = 300;
    if (which == 1) m.st.point_cap = 1100;
    if (which == 2) m.st.edge_cap = 12;
    m.build(pefx::random_frame(160 * 120, 4), 1000);
    EXPECT_TRUE(m.st.full) << which;
    ASSERT_LE(m.tc, m.st.tri_cap);
    ASSERT_LE(m.pc, m.st.point_cap);
    for (int32_t t = 0; t < m.tc; ++t) {
      // Stopping midway must not leave a triangle that refers to a point which was never stored.
      const auto& tr = m.tris[t];
      ASSERT_TRUE(tr.a >= 0 && tr.a < m.pc && tr.b >= 0 && tr.b < m.pc && tr.c >= 0 && tr.c < m.pc) << which;
    }
  }
}

class PeVectorize : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen size is set before pe_startup, and TearDown undoes both in the opposite order.
    // The random state is saved in between, so numbers drawn during a test do not change what
    // later tests see.
    guard_ = new pefx::screen_guard(64, 48);
    rng_ = eng_rand_state();
    pe_startup();
  }
  void TearDown() override {
    pe_release();
    eng_srand(rng_);
    delete guard_;
  }
  pefx::screen_guard* guard_ = nullptr;
  uint32_t rng_ = 0;
};

TEST_F(PeVectorize, FilledMeshOfAFlatFrameIsThatColourOnBlack) {
  pe_settings b = pefx::defaults();
  b.vectorize = 1;
  b.vectorize_type = 1;
  ASSERT_TRUE(pe_vectorize_active(&b));
  const auto out = pefx::run(pe_vectorize_process, &b, std::vector<uint32_t>(64 * 48, 0xFF204060u));
  int32_t coloured = 0;
  for (const uint32_t p : out) {
    ASSERT_TRUE(p == 0 || p == 0x00204060u) << std::hex << p;
    coloured += p != 0;
  }
  // More than 2764 of the 3072 pixels must be covered. Full cover is not asked for, because the
  // mesh need not reach the frame's border.
  EXPECT_GT(coloured, 64 * 48 * 9 / 10);
}

TEST_F(PeVectorize, OutlinesLeaveTheInsidesBlack) {
  pe_settings b = pefx::defaults();
  b.vectorize = 1;
  b.vectorize_type = 0;
  b.vectorize_level = 200;
  const auto out = pefx::run(pe_vectorize_process, &b, std::vector<uint32_t>(64 * 48, 0x00FFFFFFu));
  int32_t black = 0, lit = 0;
  // The fourth byte is masked off, so a pixel counts as lit by its colour alone.
  for (const uint32_t p : out) (p & 0xFFFFFF) ? ++lit : ++black;
  EXPECT_GT(lit, 0);
  EXPECT_GT(black, 0);
}

TEST_F(PeVectorize, EachStageSlidesItsOwnWindow) {
  pe_settings b = pefx::defaults();
  b.vectorize = 1;
  b.vectorize_level = 400;
  std::vector<uint32_t> f(64 * 48, 5);
  pefx::run(pe_vectorize_process, &b, f);
  pefx::run(pe_vectorize_process, &b, f);
  // Two runs at level 400 move stage 0 by 400 / 8 = 50 each. Stage 1 was not run, so its cursor
  // must still be 0.
  EXPECT_EQ(pe_mesh_states[0].cursor, 100);
  EXPECT_EQ(pe_mesh_states[1].cursor, 0);
}

TEST_F(PeVectorize, WithoutItsArraysTheFrameIsLeft) {
  // Takes the arrays away after a normal start. The effect must then pass the frame through, and
  // pe_release in TearDown has to cope with arrays that are already gone.
  pe_vectorize_mesh_free();
  pe_settings b = pefx::defaults();
  b.vectorize = 1;
  const auto in = pefx::random_frame(64 * 48, 2);
  EXPECT_EQ(pefx::run(pe_vectorize_process, &b, in), in);
}
}  // namespace

namespace {
TEST_F(PeVectorize, PairCodesOnTheLevelAddNothing) {
  for (uint8_t code : {12, 34, 56}) {
    // The mesh states outlive one pass of the loop, so without this reset the cursor would add up
    // over the three codes.
    pe_mesh_states[0].cursor = 0;
    pe_settings b = pefx::defaults();
    b.vectorize = 1;
    b.vectorize_level = 640;
    b.vectorize_level_gen = code;
    pefx::run(pe_vectorize_process, &b, std::vector<uint32_t>(64 * 48, 9));
    EXPECT_EQ(pe_mesh_states[0].cursor, 80) << int(code);  // 640 / 8: the stored level was used
  }
}
}  // namespace
