/*
 * Checks the projection, rotation, plane normal, range mapping and Bezier functions against worked
 * values. Each test calls the functions directly and reads results back through output pointers or
 * return values. Exact comparison is used where the result must come out bit for bit, and a small
 * tolerance where sines, cosines or sums round. Projection also depends on the current screen
 * size, which the test sets through ScreenSize, and the curve test calls gfx_init first and
 * watches the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/log.h"
#include "gfx/coltab.h"
#include "gfx/curves.h"
#include "gfx/geometry.h"
#include "tests/gfx/raster_fixture.h"
#include "tests/test_support.h"

namespace {
constexpr float kPi = 3.14159265358979f;

TEST(ProjectPoint, DepthRaisedAndCentre) {
  ScreenSize s(1280, 720);
  struct Case {
    float x, y, z;
    float ex, ey, ez;
  };
  // The first point gives x = 640 + 1 * 4096 / 4096 = 641 and y = 360 - 1 = 359, so y points up in
  // space and down on screen. Depths of 0.0001 or less, and NaN, come back as 0.00001, while
  // 0.0002 is kept.
  const Case cases[] = {
      {1, 1, 4096, 641, 359, 4096},
      {0, 0, 0, 640, 360, 0.00001f},
      {0, 0, -5, 640, 360, 0.00001f},
      {0, 0, 0.0001f, 640, 360, 0.00001f},
      {0, 0, 0.0002f, 640, 360, 0.0002f},
      {0, 0, std::nanf(""), 640, 360, 0.00001f},
  };
  for (const Case& c : cases) {
    float x = c.x, y = c.y, z = c.z;
    gfx_project_point(&x, &y, &z, 4096.0f);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
    EXPECT_EQ(z, c.ez);
  }
  // The depth is raised before the division. Dividing by -1 would give 640 - 4096 = -3456 instead.
  float x = 1, y = 0, z = -1;
  gfx_project_point(&x, &y, &z, 4096.0f);
  EXPECT_EQ(x, 640.0f + 4096.0f / 0.00001f);
  // Odd sizes halve as integers: 101 / 2 is 50, not 50.5.
  ScreenSize odd(101, 51);
  x = 0, y = 0, z = 1;
  gfx_project_point(&x, &y, &z, 4096.0f);
  EXPECT_EQ(x, 50.0f);
  EXPECT_EQ(y, 25.0f);
}

TEST(Rotate, TwoAndThreeAxes) {
  float ox, oy, oz;
  gfx_rotate2d(&ox, &oy, 3.5f, -2.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(ox, 3.5f);
  EXPECT_EQ(oy, -2.0f);
  // A positive quarter turn takes +x to +y here, whereas gfx_rotate3d about z takes +x to -y, as
  // the table below expects.
  gfx_rotate2d(&ox, &oy, 1.0f, 0.0f, 0.0f, 0.0f, kPi / 2);
  EXPECT_NEAR(ox, 0.0f, 1e-6);
  EXPECT_NEAR(oy, 1.0f, 1e-6);

  struct Case {
    float x, y, z, ax, ay, az, ex, ey, ez;
  };
  const Case cases[] = {
      {1.5f, -2.25f, 3.0f, 0, 0, 0, 1.5f, -2.25f, 3.0f},
      {1, 0, 0, 0, kPi / 2, 0, 0, 0, 1},
      {0, 1, 0, kPi / 2, 0, 0, 0, 0, -1},
      {1, 0, 0, 0, 0, kPi / 2, 0, -1, 0},
      // Two and three turns at once, every term of each turn in play (rotate3d of
      // worked_values.py, from the written order: y, then x, then z).
      {1, 2, 3, 0.5f, -0.8f, 1.2f, 3.281569f, -1.780691f, 0.2458627f},
      {-2, 0.5f, 4, 1.0471976f, 0.5235988f, -2.0f, -0.6146607f, -4.385628f, 0.799038f},
      {0, 1, 0, 0.3f, 0, 0.9f, 0.7483408f, 0.5938467f, -0.2955202f},
      {3, -1, 2, 0, 1.1f, -0.4f, 0.001074673f, -1.08525f, 3.580814f},
  };
  for (const Case& c : cases) {
    // Worked for (0, 1, 0) with ax = 0.3 and az = 0.9: the x turn gives y = cos 0.3 = 0.95534 and
    // z = -0.29552, then the z turn gives x = 0.95534 * sin 0.9 = 0.74834 and y = 0.95534 * cos
    // 0.9 = 0.59385.
    gfx_rotate3d(&ox, &oy, &oz, c.x, c.y, c.z, c.ax, c.ay, c.az);
    EXPECT_NEAR(ox, c.ex, 2e-6) << c.ax << "," << c.ay << "," << c.az;
    EXPECT_NEAR(oy, c.ey, 2e-6) << c.ax << "," << c.ay << "," << c.az;
    EXPECT_NEAR(oz, c.ez, 2e-6) << c.ax << "," << c.ay << "," << c.az;
  }
  // The offset moves the point before the turn about the origin.
  gfx_rotate3d_offset(&ox, &oy, &oz, 0, 0, 0, 1, 0, 0, 0, 0, kPi / 2);
  // Turning first would leave the origin where it is and give (1, 0, 0).
  EXPECT_NEAR(ox, 0.0f, 1e-6);
  EXPECT_NEAR(oy, -1.0f, 1e-6);
}

TEST(PlaneNormal, UnitAndDegenerate) {
  float nx, ny, nz;
  gfx_plane_normal(&nx, &ny, &nz, 0, 0, 0, 1, 0, 0, 0, 1, 0);
  EXPECT_EQ(nx, 0.0f);
  EXPECT_EQ(ny, 0.0f);
  EXPECT_EQ(nz, 1.0f);
  gfx_plane_normal(&nx, &ny, &nz, 0, 0, 0, 0, 3, 0, 0, 0, 4);
  EXPECT_EQ(nx, 1.0f);
  // Three points on one line have a zero cross product. The result must be zeros, since a division
  // by the zero length would give NaN and fail these comparisons.
  gfx_plane_normal(&nx, &ny, &nz, 0, 0, 0, 1, 1, 1, 2, 2, 2);
  EXPECT_EQ(nx, 0.0f);
  EXPECT_EQ(ny, 0.0f);
  EXPECT_EQ(nz, 0.0f);
}

TEST(MapRange, Cases) {
  struct Case {
    int32_t v, lo, hi, a, b, want;
  };
  // Inside the range the results follow a + (v - lo) * (b - a) / (hi - lo + 1), cut toward zero: 5
  // * 100 / 11 gives 45, and the reversed range gives 100 - 45 = 55. Values at or beyond an end
  // give a or b. In the last case v - lo is 4000000000, too large for 32 bits.
  const Case cases[] = {
      {5, 0, 10, 0, 100, 45},   {10, 0, 10, 0, 100, 100}, {0, 0, 10, 0, 100, 0},
      {-7, 0, 10, 0, 100, 0},   {9, 0, 10, 0, 100, 81},   {5, 0, 10, 100, 0, 55},
      {1, 0, 2, 10, 20, 13},    {5, 5, 5, 1, 2, 1},       {2000000000, -2000000000, 2100000000, -2000000000, 2000000000, 1902439023},
  };
  for (const Case& c : cases) EXPECT_EQ(gfx_map_range(c.v, c.lo, c.hi, c.a, c.b), c.want) << c.v;
}

TEST(Bezier, PointsAndQuadratic) {
  gfx_init();
  const double ctrl[] = {1, 2, 5, -3, 7, 8, 10, 10, -4, 6, 3, 3};
  std::vector<double> out(2 * 1025, -99.0);
  gfx_bezier_points(6, ctrl, 1025, out.data());
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 2.0);
  EXPECT_EQ(out[2 * 1024], 3.0);
  EXPECT_EQ(out[2 * 1024 + 1], 3.0);

  // The -99 marks show how much is written: a count of 1 fills one x, y pair, and a count of 0
  // fills nothing.
  std::vector<double> one(4, -99.0);
  gfx_bezier_points(6, ctrl, 1, one.data());
  EXPECT_EQ(one[0], 1.0);
  EXPECT_EQ(one[2], -99.0);
  gfx_bezier_points(6, ctrl, 0, one.data());
  EXPECT_EQ(one[2], -99.0);
  gfx_bezier_points(0, ctrl, 2, one.data());
  EXPECT_EQ(one, (std::vector<double>{0, 0, 0, 0}));
  gfx_bezier_points(1, ctrl, 2, one.data());
  EXPECT_EQ(one, (std::vector<double>{1, 2, 1, 2}));

  // Three control points follow the quadratic form.
  std::vector<double> q(2 * 11);
  gfx_bezier_points(3, ctrl, 11, q.data());
  for (int k = 0; k < 11; ++k) {
    const float t = static_cast<float>(k) / 10.0f;
    EXPECT_NEAR(q[2 * k], gfx_bezier2(1, 5, 7, t), 1e-5);
    EXPECT_NEAR(q[2 * k + 1], gfx_bezier2(2, -3, 8, t), 1e-5);
  }
  EXPECT_EQ(gfx_bezier2(0, 1, 0, 0.5f), 0.5f);
  EXPECT_EQ(gfx_bezier2(3.25f, 9, -1, 0.0f), 3.25f);
  EXPECT_EQ(gfx_bezier2(3.25f, 9, -1, 1.0f), -1.0f);

  std::vector<double> big(2 * 34);
  // Evenly spaced x values make the curve a straight line, and y stays 1 only if the weights add
  // up to 1.
  for (int i = 0; i < 34; ++i) big[2 * i] = i, big[2 * i + 1] = 1.0;
  std::vector<double> o(2 * 5);
  const int mark = log_count();
  gfx_bezier_points(33, big.data(), 5, o.data());
  EXPECT_FALSE(testsup::log_has_since(mark, "under fac!"));
  EXPECT_NEAR(o[2 * 4], 32.0, 1e-9);
  EXPECT_NEAR(o[2 * 2 + 1], 1.0, 1e-9);
  // 33 control points pass without the message and 34 bring it, so the limit lies between them.
  gfx_bezier_points(34, big.data(), 5, o.data());
  EXPECT_TRUE(testsup::log_has_since(mark, "under fac!"));
}
}  // namespace
