// The tube along a spline, collected through a sink: strips, rings, normals and radii.
#include "scene/toolkit/scene_tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
struct xyz {
  float x, y, z;
};
struct strip {
  std::vector<xyz> normals, vertices;
};

// Records what the tube code emits and checks the order of calls on the way: strips may not nest,
// and each vertex needs one normal before it.
struct tube_collector final : scene_tube_sink {
  std::vector<strip> strips;
  bool open = false;
  void begin_strip() override {
    EXPECT_FALSE(open);
    open = true;
    // The normal and vertex calls append to the last strip, so a strip must have been begun before
    // either arrives.
    strips.emplace_back();
  }
  void normal(float x, float y, float z) override { strips.back().normals.push_back({x, y, z}); }
  void vertex(float x, float y, float z) override {
    // Every vertex follows its own normal.
    EXPECT_EQ(strips.back().normals.size(), strips.back().vertices.size() + 1);
    strips.back().vertices.push_back({x, y, z});
  }
  void end_strip() override {
    EXPECT_TRUE(open);
    open = false;
  }
};

// The straight path (0, 0, 0) .. (0, 0, last) with radius r everywhere.
scene_spline straight(int last, float r) {
  // Points lie one unit apart on the z axis, so a whole parameter equals its z. The radius is the
  // x of the profile entry.
  scene_spline s;
  s.closed = 0;
  for (int i = 0; i <= last; ++i) {
    s.points.push_back(scene_vec3{1, 0, 0, static_cast<float>(i)});
    s.profile.push_back(scene_vec3{1, r, 0, 0});
    ++s.count;
  }
  return s;
}

const scene_vec3 up_y{1, 0, 1, 0};

void expect_near(const xyz& p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-6f);
  EXPECT_NEAR(p.y, y, 1e-6f);
  EXPECT_NEAR(p.z, z, 1e-6f);
}
}  // namespace

TEST(SceneTube, StraightPathRings) {
  scene_spline s = straight(3, 0.5f);
  tube_collector sink;
  // One segment from parameter 1 to 2 with four sides.
  scene_tube_draw(sink, s, up_y, 1, 2, 1, 4);
  ASSERT_EQ(sink.strips.size(), 1u);
  const strip& st = sink.strips[0];
  // Four sides need five positions, as the first is repeated to close the ring, and each position
  // has a vertex on both rings: 5 * 2 = 10.
  ASSERT_EQ(st.vertices.size(), 10u);
  ASSERT_EQ(st.normals.size(), 10u);
  // The ring starts along the tangent crossed with up, (0, 0, 1) x (0, 1, 0) = (-1, 0, 0), and
  // turns through up in quarter steps.
  const xyz ring[5] = {{-0.5f, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}, {0, -0.5f, 0}, {-0.5f, 0, 0}};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // Even vertices lie on the ring at the segment's start and odd ones on the ring at its end.
    expect_near(st.vertices[2 * k], ring[k].x, ring[k].y, 1);
    expect_near(st.vertices[2 * k + 1], ring[k].x, ring[k].y, 2);
    // The radius is 0.5, so doubling the offset gives the expected unit normal.
    for (int r = 0; r < 2; ++r) expect_near(st.normals[2 * k + r], 2 * ring[k].x, 2 * ring[k].y, 0);
  }
  // Drawing changes the caller's spline: it leaves mode 2, in which positions and the profile are
  // sampled but the extra array is not.
  EXPECT_EQ(s.mode, 2);
}

TEST(SceneTube, UpAlongTheTangentCollapsesTheRings) {
  scene_spline s = straight(3, 0.5f);
  tube_collector sink;
  // Up is parallel to the path here, so their cross product is zero and gives no sideways
  // direction. Normals and offsets become zero, and each vertex falls on the centre line.
  scene_tube_draw(sink, s, scene_vec3{1, 0, 0, 1}, 1, 2, 1, 4);
  ASSERT_EQ(sink.strips.size(), 1u);
  for (size_t i = 0; i < sink.strips[0].vertices.size(); ++i) {
    const xyz& p = sink.strips[0].vertices[i];
    expect_near(p, 0, 0, i % 2 ? 2.0f : 1.0f);
    expect_near(sink.strips[0].normals[i], 0, 0, 0);
  }
}

TEST(SceneTube, SegmentCountsAndSides) {
  // Vertices per strip are 2 * (sides + 1), so three sides give 8. Sides are capped at 999, which
  // is why 5000 and 999 both give 2000. An empty range, or segments or sides of zero or below,
  // draws nothing.
  struct Case {
    double start, end;
    int32_t segments, sides;
    size_t strips, vertices_per_strip;
  } cases[] = {
      {0, 10, 100, 3, 100, 8},   {0, 10.5, 100, 3, 104, 8}, {0, 10, 0, 3, 0, 0},
      {0, 10, -5, 3, 0, 0},      {0, 0, 10, 3, 0, 0},       {1, 2, 1, 5000, 1, 2000},
      {1, 2, 1, 0, 0, 0},        {1, 2, 1, -4, 0, 0},       {1, 2, 1, 999, 1, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " segments " << c.segments << " sides " << c.sides);
    scene_spline s = straight(12, 1);
    // Starting from mode 3 lets the last check tell a drawn tube from a refused one, which must
    // leave the spline's mode alone.
    s.mode = 3;
    tube_collector sink;
    scene_tube_draw(sink, s, up_y, c.start, c.end, c.segments, c.sides);
    ASSERT_EQ(sink.strips.size(), c.strips);
    for (const strip& st : sink.strips) {
      EXPECT_EQ(st.vertices.size(), c.vertices_per_strip);
      for (const xyz& p : st.vertices) EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    }
    EXPECT_EQ(s.mode, c.strips ? 2 : 3);
  }
}

TEST(SceneTube, RadiiFromTheProfile) {
  scene_spline s = straight(5, 1);
  // Points 0 to 2 keep radius 1 and points 3 to 5 get 2, so the width changes between the rings at
  // 2 and 3.
  for (int i = 3; i < 6; ++i) s.profile[i].x = 2;
  tube_collector sink;
  scene_tube_draw(sink, s, up_y, 2, 4, 2, 6);
  ASSERT_EQ(sink.strips.size(), 2u);
  // The ring at parameter 3: second in the first strip, first in the second.
  const struct {
    size_t strip, ring;
    float z, radius;
  } rings[] = {{0, 0, 2, 1}, {0, 1, 3, 2}, {1, 0, 3, 2}, {1, 1, 4, 2}};
  for (const auto& r : rings) {
    SCOPED_TRACE(testing::Message() << "strip " << r.strip << " ring " << r.ring);
    const strip& st = sink.strips[r.strip];
    // A strip alternates between its two rings, so starting at 0 or 1 and stepping by two stays on
    // one of them.
    for (size_t k = r.ring; k < st.vertices.size(); k += 2) {
      const xyz& p = st.vertices[k];
      EXPECT_NEAR(p.z, r.z, 1e-6f);
      EXPECT_NEAR(std::hypot(p.x, p.y), r.radius, 1e-5f);
    }
  }
}

TEST(SceneTube, BetweenControlPointsTheRingsAreSampled) {
  // A loop in the xy plane; parameters off whole numbers take the cyclic sampling.
  scene_spline s;
  for (int i = 0; i < 8; ++i) {
    // The step is an eighth of a turn, which spreads the eight points evenly over a circle of
    // radius 4.
    const float a = static_cast<float>(i) * 0.785398f;
    s.points.push_back(scene_vec3{1, 4 * std::cos(a), 4 * std::sin(a), 0});
    s.profile.push_back(scene_vec3{1, 0.25f, 0, 0});
    ++s.count;
  }
  tube_collector sink;
  // Three segments put the rings at 0.5, 1.5, 2.5 and 3.5. Up is the loop's own normal, so it is
  // never parallel to the path.
  scene_tube_draw(sink, s, scene_vec3{1, 0, 0, 1}, 0.5, 3.5, 3, 8);
  ASSERT_EQ(sink.strips.size(), 3u);
  scene_vec3 centre{1, 0, 0, 0}, prof{1, 0, 0, 0}, unused{1, 0, 0, 0};
  // The draw above has left the spline in mode 2, so this call fills the centre and the profile
  // but not the third output.
  scene_spline_sample(&s, 0.5f, centre, prof, unused);
  // Ring 0 of the first strip sits around the sampled centre at the profile radius.
  for (size_t k = 0; k < sink.strips[0].vertices.size(); k += 2) {
    const xyz& p = sink.strips[0].vertices[k];
    EXPECT_NEAR(std::sqrt((p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y) + p.z * p.z), 0.25f,
                1e-5f);
  }
  // Consecutive strips share their border ring.
  for (size_t k = 0; k < sink.strips[0].vertices.size(); k += 2) {
    // The odd vertices of the first strip and the even ones of the second both belong to the ring
    // at 1.5.
    const xyz &a = sink.strips[0].vertices[k + 1], &b = sink.strips[1].vertices[k];
    expect_near(a, b.x, b.y, b.z);
  }
}
