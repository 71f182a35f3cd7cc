// Spline paths: Catmull-Rom evaluation on open paths and closed loops, sampling, measuring,
// smoothing, resampling, the inside test, copying and the point files.
#include "scene/toolkit/scene_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {
// The state goes last and defaults to 1, so a test names it only where it matters, although the
// struct itself holds it first.
scene_vec3 v(float x, float y, float z, int32_t state = 1) { return scene_vec3{state, x, y, z}; }

// Builds a path with the constructor's mode of 3 and with empty profile and extra arrays. Tests
// that need other values set them afterwards.
scene_spline path(const std::vector<scene_vec3>& pts, bool closed) {
  scene_spline s;
  s.closed = closed ? 1 : 0;
  for (const scene_vec3& p : pts) {
    s.points.push_back(p);
    // The count is a field of its own beside the vector, so code that changes the points by hand
    // must change both.
    ++s.count;
  }
  return s;
}

// Points off any straight line so every segment's tangents differ.
std::vector<scene_vec3> five_points() {
  // States 1 and 2 are mixed so that a point copied whole can be told from one whose coordinates
  // alone were computed.
  return {v(0, 0, 0), v(1, 2, 0.5f, 2), v(3, 1, -1), v(4, 4, 2), v(6, 3, 1, 2)};
}

scene_spline unit_square() { return path({v(0, 0, 0), v(1, 0, 0), v(1, 1, 0), v(0, 1, 0)}, true); }

void expect_xyz(const scene_vec3& p, float x, float y, float z) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
}

// Compares exactly and includes the state, for results that should be copies and not merely close
// values.
void expect_same(const scene_vec3& a, const scene_vec3& b) {
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

// The starting state of 7 works as a marker: if it is still there, only coordinates were written,
// while 1 or 2 means a whole point was copied.
scene_vec3 eval(const scene_spline& s, float t) {
  scene_vec3 out = v(0, 0, 0, 7);  // a state eval never writes
  scene_spline_eval(&s, t, out);
  return out;
}
}  // namespace

TEST(SceneSpline, ConstructionAndAssign) {
  scene_spline s;
  EXPECT_EQ(s.mode, 3);
  EXPECT_EQ(s.closed, 1);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.length, 0);
  scene_spline a = path(five_points(), false);
  a.mode = 2;
  a.profile.assign(5, v(0.5f, 0, 0));
  a.length = 12;
  scene_spline b;
  scene_spline_assign(&b, a);
  EXPECT_EQ(b.mode, 2);
  EXPECT_EQ(b.closed, 0);
  EXPECT_EQ(b.count, 5);
  // The source has length 12, yet the copy reports 0: assignment does not carry the measured
  // length over.
  EXPECT_EQ(b.length, 0);
  EXPECT_EQ(b.points.size(), 5u);
  EXPECT_EQ(b.profile.size(), 5u);
  EXPECT_TRUE(b.extra.empty());
  // Assigning a path to itself must keep its points, so the target may not be emptied before the
  // source is read.
  scene_spline_assign(&b, b);
  EXPECT_EQ(b.count, 5);
  EXPECT_EQ(b.points.size(), 5u);
  scene_spline_free(&b);
  EXPECT_TRUE(b.points.empty());
}

TEST(SceneSpline, OpenPathEvaluation) {
  const std::vector<scene_vec3> p = five_points();
  const scene_spline s = path(p, false);
  // Whole parameters give the points' coordinates; the state is not written.
  for (int i = 0; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const scene_vec3 out = eval(s, static_cast<float>(i));
    expect_xyz(out, p[i].x, p[i].y, p[i].z);
    EXPECT_EQ(out.state, 7);
  }
  // Parameter 5 equals the count and is one past the last index. It still gives the last point's
  // coordinates, but without its state, unlike 7.5 below.
  const scene_vec3 at5 = eval(s, 5);
  expect_xyz(at5, p[4].x, p[4].y, p[4].z);
  EXPECT_EQ(at5.state, 7);
  // Beyond the ends whole points are copied, state included.
  expect_same(eval(s, 7.5f), p[4]);
  expect_same(eval(s, -1), p[0]);
  // Just past the last point, in the direction of the last chord.
  const scene_vec3 at45 = eval(s, 4.5f);
  // Halfway weights are -1, 9, 9, -1 over 16. With the last point standing in for both missing
  // ones, the sum is (17 P[4] - P[3]) / 16, so x = 6 + 2/16 = 6.125.
  expect_xyz(at45, p[4].x + 0.0625f * (p[4].x - p[3].x), p[4].y + 0.0625f * (p[4].y - p[3].y),
             p[4].z + 0.0625f * (p[4].z - p[3].z));
}

TEST(SceneSpline, ClosedLoopEvaluation) {
  const scene_spline sq = path({v(0, 0, 0), v(2, 0, 1), v(2, 2, 0), v(0, 2, -1)}, true);
  // The two parameters are 4 apart, one full turn of a loop of four points, so they must meet at
  // the same place.
  const scene_vec3 a = eval(sq, -0.5f), b = eval(sq, 3.5f);
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_FLOAT_EQ(a.z, b.z);
  // Midway on the closing segment from P[3] to P[0]: (-P[2] + 9 P[3] + 9 P[0] - P[1]) / 16.
  expect_xyz(a, -0.25f, 1.0f, -0.625f);
  // A parameter equal to the count wraps round to the first point.
  expect_xyz(eval(sq, 4), 0, 0, 0);

  std::vector<scene_vec3> ring;
  // z holds the index, and a Catmull-Rom curve reproduces evenly rising values, so away from the
  // seam z reads back the parameter that was really used.
  for (int i = 0; i < 100; ++i) ring.push_back(v(std::cos(i * 0.0628f), std::sin(i * 0.0628f), static_cast<float>(i)));
  const scene_spline big = path(ring, true);
  // The shifted parameter is quantised to 1/16 at 100 points.
  const scene_vec3 at003 = eval(big, 0.03f);
  // 0.03 is nearer to 0 than to 1/16, so the result is the first point exactly.
  EXPECT_EQ(at003.x, ring[0].x);
  EXPECT_EQ(at003.y, ring[0].y);
  EXPECT_EQ(at003.z, ring[0].z);
  // 0.04 is nearer to 1/16 than to 0, so it must land on the same place as 0.0625.
  const scene_vec3 at004 = eval(big, 0.04f), at00625 = eval(big, 0.0625f);
  EXPECT_EQ(at004.x, at00625.x);
  EXPECT_EQ(at004.z, at00625.z);
  EXPECT_NE(at004.z, ring[0].z);
  // Inside 2 < t < n - 2 the fraction is not quantised.
  EXPECT_NEAR(eval(big, 50.03f).z, 50.03f, 1e-4f);

  // Without points the output stays as it was.
  const scene_spline none;
  expect_same(eval(none, 1.5f), v(0, 0, 0, 7));
}

TEST(SceneSpline, Sampling) {
  scene_spline s = path(five_points(), false);
  // The three arrays run in parallel, with values chosen so that parameter 1 reads 1 from the
  // profile and 10 from the extra array.
  for (int i = 0; i < 5; ++i) {
    s.profile.push_back(v(static_cast<float>(i), 0, 0));
    s.extra.push_back(v(0, static_cast<float>(10 * i), 0));
  }
  struct Case {
    // The mode says how many arrays are sampled: 1 takes the points, 2 adds the profile and 3 adds
    // the extra array.
    int32_t mode;
    bool profile_written, extra_written;
  } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    s.mode = c.mode;
    // No array holds -1 at parameter 1, so an output that still reads -1 was not written.
    scene_vec3 pos = v(-1, -1, -1), prof = v(-1, -1, -1), ext = v(-1, -1, -1);
    scene_spline_sample(&s, 1, pos, prof, ext);
    expect_xyz(pos, s.points[1].x, s.points[1].y, s.points[1].z);
    EXPECT_EQ(prof.x, c.profile_written ? 1.0f : -1.0f);
    EXPECT_EQ(ext.y, c.extra_written ? 10.0f : -1.0f);
  }
  // An open path samples cyclically: at 0.5 the last point is i0, where eval uses the first.
  s.mode = 1;
  scene_vec3 pos = v(0, 0, 0), unused = v(0, 0, 0);
  scene_spline_sample(&s, 0.5f, pos, unused, unused);
  // Closing the path for a moment makes eval wrap too, which gives the reference value. At 0.5 the
  // cyclic x is (-6 + 0 + 9 - 3) / 16 = 0, while the clamped one is (0 + 0 + 9 - 3) / 16 = 0.375.
  s.closed = 1;
  const scene_vec3 cyclic = eval(s, 0.5f);
  s.closed = 0;
  const scene_vec3 clamped = eval(s, 0.5f);
  EXPECT_EQ(pos.x, cyclic.x);
  EXPECT_NE(pos.x, clamped.x);

  scene_spline none;
  scene_vec3 a = v(1, 2, 3, 0), b = a, c = a;
  scene_spline_sample(&none, 0.5f, a, b, c);
  // A path without points does not leave its outputs alone as eval does: all three become a set
  // vector at x = 100.
  for (const scene_vec3* o : {&a, &b, &c}) expect_same(*o, v(100, 0, 0, 1));
  // One point is too few to sample but is not treated as empty: the position keeps its old value,
  // state 0 included.
  scene_spline one = path({v(5, 5, 5)}, true);
  a = v(1, 2, 3, 0);
  scene_spline_sample(&one, 0.5f, a, b, c);
  expect_same(a, v(1, 2, 3, 0));
}

TEST(SceneSpline, MeasureSmoothResample) {
  scene_spline sq = unit_square();
  scene_spline_measure(&sq);
  // The length is the sum of the chords between neighbouring points. The side from the last corner
  // back to the first is not counted even on a closed path, so the unit square gives 3 and not 4.
  EXPECT_DOUBLE_EQ(sq.length, 3.0);
  scene_spline none;
  // A stale length shows that measuring an empty path writes 0 instead of returning early.
  none.length = 5;
  scene_spline_measure(&none);
  EXPECT_EQ(none.length, 0);

  scene_spline hill = path({v(1, 0, 2), v(2, 1, 3), v(3, 0, 4)}, false);
  scene_spline_smooth(&hill);
  EXPECT_EQ(hill.points[0].y, 0.0f);
  EXPECT_EQ(hill.points[2].y, 0.0f);
  // Each of ten passes leaves 0.8 of the height, as the fixed ends at 0 add nothing: 0.8 to the
  // tenth is about 0.107.
  EXPECT_NEAR(hill.points[1].y, std::pow(0.8, 10), 1e-6);
  // x and z already lie midway between their neighbours, so averaging cannot move them.
  EXPECT_EQ(hill.points[1].x, 2.0f);
  EXPECT_EQ(hill.points[1].z, 3.0f);

  // Steps 1: the chord table 0, 1, 2, 3, 4 and targets 0, 1, 2, 3 land on the corners.
  scene_spline r = unit_square();
  // The mode and profile differ from the defaults so that the checks below can see resampling
  // reset the one and drop the other.
  r.mode = 1;
  r.profile.assign(4, v(1, 0, 0));
  scene_spline_resample(&r, 4, 1);
  ASSERT_EQ(r.count, 4);
  ASSERT_EQ(r.points.size(), 4u);
  const scene_spline corners = unit_square();
  for (int i = 0; i < 4; ++i) expect_same(r.points[i], corners.points[i]);
  EXPECT_EQ(r.mode, 3);
  EXPECT_TRUE(r.profile.empty());
  EXPECT_EQ(r.closed, 1);

  // Finer tables space the new points evenly along the curve.
  scene_spline fine = unit_square();
  scene_spline_resample(&fine, 8, 16);
  ASSERT_EQ(fine.count, 8);
  scene_spline_measure(&fine);
  float lo = 1e9f, hi = 0;
  // Eight points have seven gaps here; the gap across the seam is left out.
  for (int i = 0; i + 1 < 8; ++i) {
    const float dx = fine.points[i + 1].x - fine.points[i].x, dy = fine.points[i + 1].y - fine.points[i].y;
    lo = std::min(lo, std::hypot(dx, dy));
    hi = std::max(hi, std::hypot(dx, dy));
  }
  // Eight points on a loop of about 4 units lie roughly half a unit apart, so this allows a spread
  // of about a tenth of a gap.
  EXPECT_LT(hi - lo, 0.05f);

  // Three points are too few, and a step count of zero or below is refused. In both cases the path
  // stays as it was although ten points are asked for.
  struct Unchanged {
    int points;
    int32_t steps;
  } cases[] = {{3, 1}, {4, 0}, {4, -2}};
  for (const Unchanged& c : cases) {
    scene_spline u = unit_square();
    u.points.resize(c.points);
    u.count = c.points;
    scene_spline_resample(&u, 10, c.steps);
    EXPECT_EQ(u.count, c.points);
  }
  scene_spline gone = unit_square();
  // A target of zero points is a valid request and empties the path, unlike the refused calls
  // above.
  scene_spline_resample(&gone, 0, 1);
  EXPECT_EQ(gone.count, 0);
  EXPECT_TRUE(gone.points.empty());
}

TEST(SceneSpline, InsideReturnsItsResult) {
  const scene_spline poly = path({v(0, 0, 0), v(2, 0, 0), v(2, 2, 0), v(0, 2, 0)}, false);
  // The z values of 5 and -5 lie far off the polygon's plane, which shows that x and y alone
  // decide.
  scene_spline pts = path({v(1, 1, 5), v(0.5f, 1.5f, -5)}, true);
  EXPECT_EQ(scene_spline_inside(&pts, &poly), 1);
  // One point outside is enough to turn the answer to 0.
  pts.points.push_back(v(3, 1, 0));
  ++pts.count;
  EXPECT_EQ(scene_spline_inside(&pts, &poly), 0);
  const scene_spline empty_points;
  // No points at all counts as not inside, although no point lies outside.
  EXPECT_EQ(scene_spline_inside(&empty_points, &poly), 0);
  const scene_spline one_corner = path({v(0, 0, 0)}, true);
  EXPECT_EQ(scene_spline_inside(&pts, &one_corner), 0);
}

TEST(SceneSplineFile, SaveWritesCrLfAndSixDigits) {
  testsup::ScratchDir dir;
  // 1234567 has seven digits, so writing six significant ones must round it.
  const scene_spline s = path({v(0.5f, 1, -2), v(3, 0, 1234567)}, true);
  scene_spline_save(&s, "p.spl");
  EXPECT_EQ(testsup::read_file("p.spl"), "2\r\n0.5 1 -2\r\n3 0 1.23457e+06\r\n");
  int status = -1;
  // Checks the raw bytes without relying on read_file. The tr calls squeeze the padding and remove
  // od's own line breaks, so its wrapping does not matter.
  const std::string od = testsup::run_command("od -An -c p.spl | tr -s ' ' | tr -d '\\n'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(od, " 2 \\r \\n 0 . 5 1 - 2 \\r \\n 3 0 1 . 2 3 4 5 7 e + 0 6 \\r \\n");
  scene_spline back;
  scene_spline_load(&back, "p.spl");
  ASSERT_EQ(back.count, 2);
  // The rounding is permanent: 1234567 comes back as 1234570. The file holds no state, and loaded
  // points get state 1.
  expect_same(back.points[1], v(3, 0, 1234570));
  // A folder that does not exist: nothing written, nothing reported.
  scene_spline_save(&s, "missing/p.spl");
}

TEST(SceneSplineFile, LoadTable) {
  testsup::ScratchDir dir;
  // The leading number fixes the count, even when fewer coordinates follow. Reading stops at the
  // first word that is not a number and the rest stays zero, so "1 2 x 4 5 6" gives (1, 2, 0) and
  // then a zero point. A missing or negative count gives 0, and a huge one is cut to the maximum.
  struct Case {
    const char* text;
    int32_t count;
    std::vector<scene_vec3> first;
  } cases[] = {
      {"3 1 2 3", 3, {v(1, 2, 3), v(0, 0, 0), v(0, 0, 0)}},
      {"2\n-1.5e2 +.25 7\n8 9 10 extra words", 2, {v(-150, 0.25f, 7), v(8, 9, 10)}},
      {"2\r\n1 2 x 4 5 6\r\n", 2, {v(1, 2, 0), v(0, 0, 0)}},
      {"", 0, {}},
      {"words 1 2 3", 0, {}},
      {"-3 1 2 3", 0, {}},
      {"4000000000", scene_spline_max_points, {v(0, 0, 0)}},
      {"99999999999999999999999 1 2 3", scene_spline_max_points, {v(1, 2, 3), v(0, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testsup::write_file("in.spl", c.text);
    scene_spline s;
    // These settings differ from the defaults so that the checks show what loading resets. The
    // closed flag is the one it keeps.
    s.closed = 0;
    s.mode = 1;
    s.profile.push_back(v(1, 0, 0));
    s.length = 4;
    scene_spline_load(&s, "in.spl");
    EXPECT_EQ(s.count, c.count);
    EXPECT_EQ(s.points.size(), static_cast<size_t>(c.count));
    EXPECT_EQ(s.mode, 3);
    EXPECT_EQ(s.closed, 0);
    EXPECT_EQ(s.length, 0);
    EXPECT_TRUE(s.profile.empty());
    // The expected list may be shorter than the path, and the second bound keeps a wrong count
    // from reading past the points.
    for (size_t i = 0; i < c.first.size() && i < s.points.size(); ++i) expect_same(s.points[i], c.first[i]);
  }
  scene_spline s = unit_square();
  // A file that cannot be opened still empties the path, so the four old corners do not survive.
  scene_spline_load(&s, "absent.spl");
  EXPECT_EQ(s.count, 0);
  EXPECT_TRUE(s.points.empty());
}
