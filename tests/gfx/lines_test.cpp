/*
 * Checks line clipping, line drawing and edge tables against exact pixel values. A test makes a
 * ScreenSize, which supplies the bounds that the calls do not take as arguments, draws into a
 * TestFrame and reads the bytes back. The plain calls get the frame as a pointer, while the dotted
 * ones draw through the global frame_target, which has to be set first. Fixed cases pin down
 * rounding, end points, steps and weights; seeded random segments then compare a path with its
 * single segments and look for writes outside the frame.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "gfx/clip.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "tests/gfx/raster_fixture.h"

namespace {
const uint8_t kWhite[3] = {255, 255, 255};
const uint8_t kLineRgb[3] = {1, 2, 3};  // packed 0x010203

// One clip call: input end points, return value, and end points afterwards. A rejected segment
// returns -1 and must come back unchanged, so its ex/ey values repeat the input.
struct ClipCase {
  int32_t x0, y0, x1, y1;
  int32_t result;
  int32_t ex0, ey0, ex1, ey1;
};

TEST(LineClip, CasesOnA100x100Screen) {
  ScreenSize s(100, 100);
  // Clipped coordinates drop their fraction: for (-10,50)-(200,60), y at x = 99 is 50 + 109 x 10 /
  // 210 = 55.19, stored as 55. The segment (-10,5)-(5,-10) passes just outside the corner (x + y
  // is -5 all along), yet it is accepted and collapses to pixel (0,0).
  const ClipCase cases[] = {
      {10, 10, 20, 20, 0, 10, 10, 20, 20},
      {0, 0, 99, 99, 0, 0, 0, 99, 99},
      {-5, -5, -5, -5, -1, -5, -5, -5, -5},
      {-30, 10, -1, 90, -1, -30, 10, -1, 90},
      {50, -20, 50, 200, 0, 50, 0, 50, 99},
      {-50, 50, 150, 50, 0, 0, 50, 99, 50},
      {-10, 50, 200, 60, 0, 0, 50, 99, 55},
      {120, 30, -30, 40, 0, 99, 31, 0, 38},
      {-10, -10, 50, 60, 0, 0, 0, 50, 60},
      {-10, 5, 5, -10, 0, 0, 0, 0, 0},
      {-100, -100, 200, 200, 0, 0, 0, 99, 99},
      {100, 0, 150, 99, -1, 100, 0, 150, 99},
      {0, 100, 99, 130, -1, 0, 100, 99, 130},
  };
  for (const ClipCase& c : cases) {
    int32_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    EXPECT_EQ(gfx_clip_line(x0, y0, x1, y1), c.result) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_EQ(x0, c.ex0);
    EXPECT_EQ(y0, c.ey0);
    EXPECT_EQ(x1, c.ex1);
    EXPECT_EQ(y1, c.ey1);
  }
}

TEST(LineClip, ExtremeCoordinatesEndInside) {
  ScreenSize s(100, 100);
  // INT_MAX - INT_MIN does not fit in 32 bits, so these values strain the clipper's arithmetic. A
  // segment may be rejected, but an accepted one must have all four values in 0..99.
  const int32_t v[] = {INT_MIN, -1000000000, -1, 50, 1000000000, INT_MAX};
  for (int32_t a : v)
    for (int32_t b : v)
      for (int32_t c : v) {
        int32_t x0 = a, y0 = b, x1 = c, y1 = 50;
        if (gfx_clip_line(x0, y0, x1, y1) == 0) {
          for (int32_t q : {x0, y0, x1, y1}) {
            EXPECT_GE(q, 0);
            EXPECT_LE(q, 99);
          }
        }
      }
}

TEST(Line, OpaqueWalkAndClip) {
  ScreenSize s(100, 100);
  TestFrame f(100, 100);
  gfx_line(f.data(), 0, 0, 3, 1, kLineRgb);
  for (int x = 0; x <= 3; ++x) EXPECT_EQ(f.at(x, 0), 0x010203u);
  EXPECT_EQ(f.at(3, 1), 0u);
  gfx_line(f.data(), 5, 5, 5, 5, kLineRgb);
  EXPECT_EQ(f.at(5, 5), 0x010203u);
  TestFrame g(100, 100, 0xdeadbeef);
  gfx_line(g.data(), -10, -10, -1, -1, kLineRgb);
  for (uint32_t p : g.px) ASSERT_EQ(p, 0xdeadbeefu);
}

TEST(Line, StepsAndDots) {
  ScreenSize s(100, 100);
  struct Case {
    int32_t step;
    std::vector<int> cols;
  };
  // A step of 3 draws 0, 3, 6, 9 and leaves out the end pixel 10. Steps of 0 and below count as 1,
  // and a step longer than the line leaves only the first pixel.
  const Case cases[] = {{3, {0, 3, 6, 9}}, {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {-4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                        {20, {0}}};
  for (const Case& c : cases) {
    TestFrame f(100, 100);
    gfx_line_step(f.data(), 0, 0, 10, 0, c.step, kLineRgb);
    std::vector<int> got;
    for (int x = 0; x < 100; ++x)
      if (f.at(x, 0)) got.push_back(x);
    EXPECT_EQ(got, c.cols) << "step " << c.step;
  }
  TestFrame t(100, 100);
  frame_target = t.data();
  gfx_line_dots2(0, 0, 6, 0, kLineRgb);
  gfx_line_dots3(0, 2, 6, 2, kLineRgb);
  for (int x = 0; x <= 6; ++x) {
    EXPECT_EQ(t.at(x, 0) != 0, x % 2 == 0) << x;
    EXPECT_EQ(t.at(x, 2) != 0, x % 3 == 0) << x;
  }
}

TEST(LineAa, HorizontalValues) {
  ScreenSize s(100, 100);
  struct Case {
    uint32_t fill;
    int32_t opacity;
    uint8_t row20, row21;
  };
  // The near row gets the colour and the row below it weight 0. A blend with weight 0 still takes
  // one off: the fill byte 0x64 is 100 and becomes 99, while 0 stays 0. Full opacity reaches 254,
  // not 255.
  const Case cases[] = {{0, 255, 254, 0}, {0x64646464u, 255, 254, 99}, {0x64646464u, 0, 99, 99}};
  for (const Case& c : cases) {
    TestFrame f(100, 100, c.fill);
    gfx_line_aa(f.data(), 10, 20, 30, 20, kWhite, c.opacity, 0);
    for (int x = 10; x <= 30; ++x)
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.byte(x, 20, i), c.row20) << x;
        EXPECT_EQ(f.byte(x, 21, i), c.row21) << x;
      }
    EXPECT_EQ(f.at(9, 20), c.fill);
    EXPECT_EQ(f.at(31, 20), c.fill);
    EXPECT_EQ(f.byte(10, 20, 3), static_cast<uint8_t>(c.fill >> 24));  // fourth byte kept
  }
}

TEST(LineAa, HalfFractionSplitsEvenly) {
  ScreenSize s(100, 100);
  // At x = 1 the line is at y = 0.5, so rows 0 and 1 get half the opacity each: 255 gives 127, 128
  // gives 64.
  const std::pair<int32_t, uint8_t> cases[] = {{255, 127}, {128, 64}};
  for (auto [opacity, want] : cases) {
    TestFrame f(100, 100);
    gfx_line_aa(f.data(), 0, 0, 2, 1, kWhite, opacity, 0);
    EXPECT_EQ(f.byte(1, 0, 0), want);
    EXPECT_EQ(f.byte(1, 1, 2), want);
  }
}

TEST(LineAa, EndPointsLoweredAndSkip) {
  ScreenSize s(100, 100);
  TestFrame f(100, 100);
  // Each position also writes a neighbour one column right or one row down, so end points on the
  // last column or row are lowered to 98. Row 99 below then gets only the weight 0 pixel.
  gfx_line_aa(f.data(), 0, 50, 99, 50, kWhite, 255, 0);
  EXPECT_EQ(f.byte(98, 50, 0), 254);
  EXPECT_EQ(f.at(99, 50), 0u);
  TestFrame g(100, 100, 0x64646464u);
  gfx_line_aa(g.data(), 10, 99, 20, 99, kWhite, 255, 0);
  EXPECT_EQ(g.byte(15, 98, 1), 254);
  EXPECT_EQ(g.byte(15, 99, 1), 99);

  TestFrame p(100, 100);
  gfx_line_aa(p.data(), 7, 7, 7, 7, kWhite, 255, 0);
  int changed = 0;
  for (uint32_t v : p.px) changed += v != 0;
  EXPECT_EQ(changed, 1);  // the far pixel (8, 7) gets c x 0 of the colour and stays 0
  EXPECT_EQ(p.byte(7, 7, 0), 254);
  TestFrame q(100, 100, 0x64646464u);
  gfx_line_aa(q.data(), 7, 7, 7, 7, kWhite, 255, 0);
  EXPECT_EQ(q.byte(8, 7, 0), 99);
  // Skip 1 leaves out the first position; a point has no other, so not even the far pixel changes.
  TestFrame r(100, 100, 0x64646464u);
  gfx_line_aa(r.data(), 7, 7, 7, 7, kWhite, 255, 1);
  for (uint32_t v : r.px) ASSERT_EQ(v, 0x64646464u);
}

TEST(LineAa, StepWithSkip) {
  ScreenSize s(100, 100);
  TestFrame f(100, 100);
  gfx_line_aa_step(f.data(), 0, 0, 10, 0, 2, kWhite, 255, 1);
  std::vector<int> got;
  for (int x = 0; x < 100; ++x)
    if (f.at(x, 0)) got.push_back(x);
  EXPECT_EQ(got, (std::vector<int>{1, 3, 5, 7, 9}));
}

// Records every callback call; answers colour 128 grey with alpha 5.
struct CallRec {
  int32_t offset, x, y;
  uint32_t user;
  int32_t opacity;
};
// Global because the callback is a plain function; clear it before a drawing call whose calls are
// counted.
std::vector<CallRec> g_calls;
uint32_t grey_cb(int32_t offset, int32_t x, int32_t y, uint32_t user, int32_t opacity) {
  g_calls.push_back({offset, x, y, user, opacity});
  return 0x05808080u;
}

TEST(LineAaCallback, CallsPerStepAndWeights) {
  ScreenSize s(100, 100);
  TestFrame f(100, 100);
  g_calls.clear();
  // The line is given right to left, yet the calls run from x = 2 to 5, so the end points are put
  // in order before the walk.
  gfx_line_aa_callback(f.data(), 5, 10, 2, 10, grey_cb, 77, 200, 0);
  ASSERT_EQ(g_calls.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_calls[i].x, 2 + i);
    EXPECT_EQ(g_calls[i].y, 10);
    EXPECT_EQ(g_calls[i].offset, (10 * 100 + 2 + i) * 4);
    EXPECT_EQ(g_calls[i].user, 77u);
    EXPECT_EQ(g_calls[i].opacity, 200);
  }
  // Walking along x the near colour weight is one lower: 128 x 1535 >> 16 = 2, along y 3.
  EXPECT_EQ(f.byte(3, 10, 0), 2);
  EXPECT_EQ(f.byte(3, 11, 0), 0);
  // Opacity is 0 and the pixel still gets 3: the value is only handed to the callback, and the
  // alpha in the returned colour sets the weight. 128 x 1536 >> 16 is exactly 3, so a weight one
  // lower already drops to 2.
  gfx_line_aa_callback(f.data(), 50, 20, 50, 30, grey_cb, 0, 0, 0);
  EXPECT_EQ(f.byte(50, 25, 1), 3);
  g_calls.clear();
  gfx_line_aa_callback(f.data(), 50, 20, 50, 30, grey_cb, 0, 0, 1);
  EXPECT_EQ(g_calls.size(), 10u);
}

uint32_t white_cb(int32_t, int32_t, int32_t, uint32_t, int32_t) { return 0xffffffffu; }

TEST(LineAaCallback, RaisesFourthByteAndStaysInAFrameWithoutSpareRow) {
  ScreenSize s(100, 100);
  TestFrame f(100, 100);  // exactly W x H: ASan catches a write below the last row
  gfx_line_aa_callback(f.data(), 0, 99, 99, 99, white_cb, 0, 255, 0);
  gfx_line_aa_callback(f.data(), 99, 0, 99, 99, white_cb, 0, 255, 0);
  gfx_line_aa_callback(f.data(), -50, 120, 140, -30, white_cb, 0, 255, 0);
  EXPECT_EQ(f.byte(10, 98, 0), 254);
  // gfx_line_aa keeps the fourth byte, but the callback form blends it too, here from 0 to 254.
  EXPECT_EQ(f.byte(10, 98, 3), 254);
  EXPECT_EQ(f.byte(98, 10, 3), 254);
  EXPECT_EQ(f.at(10, 99) >> 24, 0u);  // far pixel: colour weight 0
}

TEST(LineBlend, LevelsAndFourthByte) {
  gfx_init();
  ScreenSize s(100, 100);
  const uint8_t col[3] = {200, 100, 50};
  // Pairs of the level passed and the level that takes effect: values are held to 0..127.
  const std::pair<int32_t, int32_t> levels[] = {{0, 0}, {64, 64}, {127, 127}, {200, 127}, {-3, 0}};
  for (auto [level, used] : levels) {
    TestFrame f(100, 100, 0x7a305090u);
    gfx_line_blend(f.data(), 3, 4, 9, 4, col, level);
    // The colour uses table row used and the frame row 127 - used, so level 64 reads rows 64 and
    // 63. Byte 0 of a pixel is blue while col is in red, green, blue order, hence 50 is mixed with
    // 0x90 and 200 with 0x30.
    const uint8_t want_b = static_cast<uint8_t>(coltab[used * 256 + 50] + coltab[(127 - used) * 256 + 0x90]);
    const uint8_t want_r = static_cast<uint8_t>(coltab[used * 256 + 200] + coltab[(127 - used) * 256 + 0x30]);
    for (int x = 3; x <= 9; ++x) {
      EXPECT_EQ(f.byte(x, 4, 0), want_b) << level;
      EXPECT_EQ(f.byte(x, 4, 2), want_r) << level;
      EXPECT_EQ(f.byte(x, 4, 3), 0x7a);
    }
    EXPECT_EQ(f.at(10, 4), 0x7a305090u);
  }
}

TEST(FaceOutline, PointFaceIsThreeLinesOnOnePair) {
  ScreenSize s(100, 100);
  TestFace face(7, 7, 7, 7, 7, 7);
  TestFrame f(100, 100, 0x64646464u), g(100, 100, 0x64646464u);
  gfx_face_outline_aa(f.data(), &face.f, kWhite);
  for (int i = 0; i < 3; ++i) gfx_line_aa(g.data(), 7, 7, 7, 7, kWhite, 255, 0);
  EXPECT_EQ(f.px, g.px);
  EXPECT_EQ(f.byte(8, 7, 0), 97);  // the far pixel loses one per line
}

TEST(EdgeAddClipped, OutsideAndInside) {
  ScreenSize s(100, 100);
  // The sentinels lie beyond every column, so a row that no edge touched can be recognised.
  std::vector<int32_t> mn(100, 777777), mx(100, -777777);
  EXPECT_EQ(gfx_edge_add_clipped(10, -20, 50, -5, mn.data(), mx.data()), 1);
  for (int y = 0; y < 100; ++y) ASSERT_TRUE(mn[y] == 777777 && mx[y] == -777777);
  EXPECT_EQ(gfx_edge_add_clipped(-50, 0, 6, 1, mn.data(), mx.data()), 0);
  EXPECT_EQ(mn[0], 0);
  EXPECT_EQ(mx[1], 6);
  EXPECT_EQ(mn[2], 777777);
}
}  // namespace

namespace {
// A path drawn whole equals its segments drawn one by one with gfx_line_aa (skip 1) in their
// colours: paths that leave the frame past every edge, cross it and come back, under the whole
// frame and under row windows, in exactly sized frames.
TEST(LineAaPath, EqualsItsSegmentsOneByOne) {
  uint32_t seed = 29;
  // Repeatable numbers in lo..hi, both ends included.
  auto rnd = [&](int32_t lo, int32_t hi) {
    seed = seed * 214013u + 2531011u;
    return lo + static_cast<int32_t>(((seed >> 8) & 0xffffff) % static_cast<uint32_t>(hi - lo + 1));
  };
  const struct {
    int32_t w, h, lo, hi;  // row window lo .. hi - 1; hi 0: none
  } cases[] = {{1280, 720, 0, 0}, {1280, 720, 100, 357}, {37, 23, 0, 0},
               {37, 23, 5, 6},    {2, 2, 0, 0},          {1, 1, 0, 0}, {67, 41, 40, 41}};
  for (const auto& c : cases) {
    ScreenSize s(c.w, c.h);
    TestFrame want(c.w, c.h), got(c.w, c.h);
    // A varied background exposes pixels that are missed or blended twice. The frames are not
    // reset between the 60 paths, so later paths blend over earlier ones.
    for (uint32_t& v : want.px) v = static_cast<uint32_t>(rnd(0, 0xFFFFFF)) * 257u;
    got.px = want.px;
    for (int n = 0; n < 60; ++n) {
      const int32_t points = rnd(0, 120), opacity = rnd(-300, 600);
      std::vector<int32_t> xy;
      std::vector<uint32_t> colours;
      int32_t x = rnd(-2, c.w + 1), y = rnd(-2, c.h + 1);
      for (int32_t i = 0; i < points; ++i) {
        xy.push_back(x);
        xy.push_back(y);
        colours.push_back(static_cast<uint32_t>(rnd(0, 0xFFFFFF)));
        if (rnd(0, 15) == 0) {
          x = rnd(-3 * c.w, 3 * c.w), y = rnd(-3 * c.h, 3 * c.h);
        } else {
          x += rnd(-4, 4), y += rnd(-4, 4);
        }
      }
      // The window applies while this object lives, so it must span both the single segments and
      // the path call.
      std::optional<gfx_row_window> window;
      if (c.hi) window.emplace(c.lo, c.hi);
      // A segment takes the colour of its first point, so the last point's colour goes unused.
      // Paths of 0 or 1 points have no segment and must draw nothing.
      for (int32_t i = 0; i + 1 < points; ++i) {
        const uint8_t rgb[3] = {static_cast<uint8_t>(colours[i] >> 16), static_cast<uint8_t>(colours[i] >> 8),
                                static_cast<uint8_t>(colours[i])};
        gfx_line_aa(want.data(), xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], rgb, opacity, 1);
      }
      gfx_line_aa_path(got.data(), xy.data(), colours.data(), points, opacity);
      ASSERT_EQ(got.px, want.px) << c.w << "x" << c.h << " rows " << c.lo << ".." << c.hi << " path " << n;
    }
  }
}

uint32_t any_cb(int32_t, int32_t x, int32_t y, uint32_t, int32_t) {
  return static_cast<uint32_t>(x * 2654435761u ^ y * 40503u);
}

// Every member with end points far off every edge and odd arguments writes only inside an
// exactly sized frame (ASan watches the bounds).
TEST(LineMembers, RandomSegmentsStayInsideTheFrame) {
  gfx_init();
  uint32_t seed = 11;
  auto rnd = [&](int32_t lo, int32_t hi) {
    seed = seed * 214013u + 2531011u;
    return lo + static_cast<int32_t>(((seed >> 8) & 0xffffff) % static_cast<uint32_t>(hi - lo + 1));
  };
  const std::pair<int32_t, int32_t> sizes[] = {{37, 23}, {2, 2}, {1, 1}, {1366, 768}};
  for (auto [w, h] : sizes) {
    ScreenSize s(w, h);
    TestFrame f(w, h);
    frame_target = f.data();
    const uint8_t col[3] = {90, 180, 250};
    TestFace face(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 300; ++i) {
      const int32_t x0 = rnd(-3 * w, 3 * w), y0 = rnd(-3 * h, 3 * h);
      const int32_t x1 = rnd(-3 * w, 3 * w), y1 = rnd(-3 * h, 3 * h);
      // The ranges go past the useful limits: negative steps and skips, levels over 127, opacities
      // outside 0..255.
      const int32_t step = rnd(-2, 5), level = rnd(-10, 300), opacity = rnd(-300, 600), skip = rnd(-1, 3);
      gfx_line(f.data(), x0, y0, x1, y1, col);
      gfx_line_step(f.data(), x0, y0, x1, y1, step, col);
      gfx_line_aa(f.data(), x0, y0, x1, y1, col, opacity, skip);
      gfx_line_aa_step(f.data(), x0, y0, x1, y1, step, col, opacity, skip);
      gfx_line_aa_callback(f.data(), x0, y0, x1, y1, any_cb, 0, opacity, skip);
      gfx_line_blend(f.data(), x0, y0, x1, y1, col, level);
      gfx_line_dots2(x0, y0, x1, y1, col);
      gfx_line_blend_dots2(x0, y0, x1, y1, col, level);
      gfx_line_dots3(x0, y0, x1, y1, col);
      face.v[0].sx = x0, face.v[0].sy = y0, face.v[1].sx = x1, face.v[1].sy = y1;
      face.v[2].sx = rnd(-3 * w, 3 * w), face.v[2].sy = rnd(-3 * h, 3 * h);
      gfx_face_outline_aa_step(f.data(), &face.f, step, col, opacity);
      std::vector<int32_t> mn(static_cast<size_t>(h), 777777), mx(static_cast<size_t>(h), -777777);
      gfx_edge_add_clipped(x0, y0, x1, y1, mn.data(), mx.data());
      // A row without its sentinel was touched by the edge, and its extent must lie in columns
      // 0..w - 1.
      for (int y = 0; y < h; ++y) {
        if (mn[y] != 777777) {
          ASSERT_TRUE(mn[y] >= 0 && mx[y] < w);
        }
      }
    }
  }
}
}  // namespace
