#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "gfx/coltab.h"
#include "gfx/edge_walk.h"
#include "gfx/trifill.h"
#include "gfx/trifill_kernels.h"
#include "tests/gfx/raster_fixture.h"

namespace {
const uint8_t kRgb[3] = {0x11, 0x22, 0x33};
constexpr uint32_t kPacked = 0x112233u;

struct Extent {
  int32_t y, min_x, max_x;
};

TEST(EdgeWalk, RecordedPoints) {
  ScreenSize s(20, 10);
  struct Case {
    int32_t x0, y0, x1, y1;
    std::vector<Extent> rows;
  };
  const Case cases[] = {
      {0, 0, 6, 1, {{0, 0, 3}, {1, 4, 6}}},
      {6, 1, 0, 0, {{0, 0, 2}, {1, 3, 6}}},  // reversed, column 3 falls on row 1
      {0, 0, 1, 2, {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}}},
      {3, 4, 3, 4, {{4, 3, 3}}},
      {-5, 2, 30, 2, {{2, -5, 30}}},  // columns are kept as walked
      {2, -3, 2, 1, {{0, 2, 2}, {1, 2, 2}}},  // rows outside the frame are skipped
  };
  for (const Case& c : cases) {
    gfx_edge_clear(3);
    gfx_edge_add(3, c.x0, c.y0, c.x1, c.y1);
    const gfx_edge_table& t = gfx_edge_tables[3];
    std::vector<Extent> got;
    for (int y = 0; y < 10; ++y)
      if (t.min_x[y] != gfx_edge_empty_min) got.push_back({y, t.min_x[y], t.max_x[y]});
    ASSERT_EQ(got.size(), c.rows.size()) << c.x0 << "," << c.y0 << "->" << c.x1 << "," << c.y1;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].y, c.rows[i].y);
      EXPECT_EQ(got[i].min_x, c.rows[i].min_x);
      EXPECT_EQ(got[i].max_x, c.rows[i].max_x);
    }
  }
  gfx_edge_clear(3);
}

// The walk handing on only each row's run ends gives every row the least and greatest column
// the plain walk gives it, and no other row: hand edges of every slope and direction, ends off
// the frame, frames of 720 and of a few rows, then random edges.
TEST(EdgeWalk, RunEndsKeepEveryRowsExtent) {
  struct edge {
    int32_t x0, y0, x1, y1, h;
  };
  std::vector<edge> edges = {
      {0, 0, 6, 1, 10},      {6, 1, 0, 0, 10},       {0, 0, 1, 2, 10},        {3, 4, 3, 4, 10},
      {-5, 2, 30, 2, 10},    {2, -3, 2, 1, 10},      {0, 0, 1279, 719, 720},  {1279, 0, 0, 719, 720},
      {-700, -5, 2000, 9, 7}, {100, 719, 900, 0, 720}, {0, 3, 1000, 4, 720},  {1000, 4, 0, 3, 720},
      {5, 9, 50, 8, 3},      {-3000, 300, 3000, 301, 720},
  };
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) {
    const int32_t h = 1 + static_cast<int32_t>(rng() % 50);
    auto coord = [&](int32_t n) { return static_cast<int32_t>(rng() % (6u * n)) - 2 * n; };
    edges.push_back({coord(64), coord(h), coord(64), coord(h), h});
  }
  for (const edge& e : edges) {
    std::vector<int32_t> lo_a(static_cast<size_t>(e.h), INT32_MAX), hi_a(lo_a.size(), INT32_MIN);
    std::vector<int32_t> lo_b = lo_a, hi_b = hi_a;
    gfx_edge_walk(e.x0, e.y0, e.x1, e.y1, e.h, [&](int32_t y, int32_t x) {
      lo_a[size_t(y)] = std::min(lo_a[size_t(y)], x);
      hi_a[size_t(y)] = std::max(hi_a[size_t(y)], x);
    });
    gfx_edge_walk_ends(e.x0, e.y0, e.x1, e.y1, e.h, [&](int32_t y, int32_t x) {
      ASSERT_TRUE(y >= 0 && y < e.h);
      lo_b[size_t(y)] = std::min(lo_b[size_t(y)], x);
      hi_b[size_t(y)] = std::max(hi_b[size_t(y)], x);
    });
    EXPECT_EQ(lo_a, lo_b) << e.x0 << "," << e.y0 << "->" << e.x1 << "," << e.y1 << " h " << e.h;
    EXPECT_EQ(hi_a, hi_b) << e.x0 << "," << e.y0 << "->" << e.x1 << "," << e.y1 << " h " << e.h;
  }
}

// Pixels set on each row as [first, last]; -1 when the row is empty; fails on holes.
std::vector<std::pair<int, int>> row_runs(TestFrame& f, uint32_t background) {
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < f.h; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < f.w; ++x)
      if (f.at(x, y) != background) {
        if (first < 0) first = x;
        EXPECT_TRUE(last < 0 || last == x - 1) << "hole on row " << y;
        last = x;
      }
    runs.push_back({first, last});
  }
  return runs;
}

TEST(FillFace, AcceptanceWindow) {
  ScreenSize s(20, 10);
  struct Case {
    int32_t ax, ay;
    bool drawn;
  };
  const Case cases[] = {{39, 5, true}, {40, 5, false}, {-40, 5, true}, {-41, 5, false},
                        {5, 19, true}, {5, 20, false}, {5, -20, true}, {5, -21, false}};
  for (const Case& c : cases) {
    TestFrame f(20, 10);
    TestFace face(c.ax, c.ay, 2, 2, 8, 7);
    gfx_fill_face(f.data(), 0, &face.f, kRgb);
    int set = 0;
    for (uint32_t p : f.px) set += p != 0;
    EXPECT_EQ(set > 0, c.drawn) << c.ax << "," << c.ay;
  }
}

TEST(FillFace, WiderWindowForOtherFillers) {
  ScreenSize s(48, 36);
  struct Case {
    int32_t ax, window, accepted;
  };
  const Case cases[] = {{95, 2, 1}, {96, 2, 0}, {96, 8, 1}, {383, 8, 1}, {384, 8, 0}, {-384, 8, 1}};
  for (const Case& c : cases) {
    TestFace face(c.ax, 5, 2, 2, 8, 7);
    EXPECT_EQ(gfx_edge_face(6, &face.f, c.window), c.accepted) << c.ax << " k " << c.window;
  }
  gfx_edge_clear(6);
}

TEST(FillFace, BordersFillSolid) {
  ScreenSize s(20, 10);
  {  // across the left border: every row runs from column 0
    TestFrame f(20, 10);
    TestFace face(-10, -5, 15, 4, -10, 15);
    gfx_fill_face(f.data(), 1, &face.f, kRgb);
    auto runs = row_runs(f, 0);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(runs[y].first, 0) << y;
    EXPECT_EQ(runs[4].second, 15);
    EXPECT_EQ(f.at(0, 5), kPacked);  // fourth byte 0
  }
  {  // across the right border: every row runs to column W - 1
    TestFrame f(20, 10);
    TestFace face(30, -5, 5, 4, 30, 15);
    gfx_fill_face(f.data(), 1, &face.f, kRgb);
    auto runs = row_runs(f, 0);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(runs[y].second, 19) << y;
    EXPECT_EQ(runs[4].first, 5);
  }
  {  // larger than the frame in every direction: cut to the frame, nothing outside written
    TestFrame f(20, 10);
    TestFace face(-40, -20, 39, -20, 0, 19);
    gfx_fill_face(f.data(), 9, &face.f, kRgb);
    auto runs = row_runs(f, 0);
    for (int y = 0; y < 10; ++y) EXPECT_GE(runs[y].first, 0) << y;
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].second, 19);
  }
}

TEST(FillFace, DegenerateAndOutside) {
  ScreenSize s(20, 10);
  TestFrame one(20, 10);
  TestFace point(4, 4, 4, 4, 4, 4);
  gfx_fill_face(one.data(), 2, &point.f, kRgb);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(one.at(x, y), (x == 4 && y == 4) ? kPacked : 0u);

  TestFrame diag(20, 10);
  TestFace line(0, 0, 4, 4, 8, 8);
  gfx_fill_face(diag.data(), 2, &line.f, kRgb);
  auto runs = row_runs(diag, 0);
  for (int y = 0; y < 9; ++y) EXPECT_EQ(runs[y], std::make_pair(y, y));
  EXPECT_EQ(runs[9].first, -1);

  TestFrame flat(20, 10);
  TestFace horiz(2, 3, 12, 3, 7, 3);
  gfx_fill_face(flat.data(), 2, &horiz.f, kRgb);
  runs = row_runs(flat, 0);
  EXPECT_EQ(runs[3], std::make_pair(2, 12));

  TestFrame away(20, 10, 0x01020304u);
  TestFace off(25, 0, 35, 0, 30, 5);
  gfx_fill_face(away.data(), 2, &off.f, kRgb);
  for (uint32_t p : away.px) ASSERT_EQ(p, 0x01020304u);
}

TEST(FillFace, SlotsOutsideRangeDrawNothing) {
  ScreenSize s(20, 10);
  TestFace face(0, 0, 19, 0, 10, 9);
  for (int32_t slot : {-1, 10, 1 << 20}) {
    TestFrame f(20, 10);
    gfx_fill_face(f.data(), slot, &face.f, kRgb);
    gfx_fill_face_alpha(f.data(), slot, &face.f, kRgb, 128);
    for (uint32_t p : f.px) ASSERT_EQ(p, 0u);
  }
}

TEST(FillFace, TallFramesUseTheirLastRows) {
  ScreenSize s(4096, 2160);
  TestFrame f(4096, 2160);
  TestFace face(100, 2100, 4095, 2159, 100, 2159);
  gfx_fill_face(f.data(), 4, &face.f, kRgb);
  EXPECT_EQ(f.at(100, 2159), kPacked);
  EXPECT_EQ(f.at(4095, 2159), kPacked);
  EXPECT_EQ(f.at(300, 2100), 0u);
  EXPECT_EQ(f.at(4095, 2158), 0u);
  EXPECT_EQ(f.at(100, 2099), 0u);
}

TEST(FillFaceAlpha, LevelsAndFourthByte) {
  gfx_init();
  ScreenSize s(20, 10);
  TestFace face(2, 2, 10, 2, 2, 8);
  auto draw = [&](int32_t opacity) {
    TestFrame f(20, 10, 0x00405060u);
    gfx_fill_face_alpha(f.data(), 5, &face.f, kRgb, opacity);
    return f.px;
  };
  EXPECT_EQ(draw(254), draw(255));
  EXPECT_EQ(draw(0), draw(1));
  EXPECT_EQ(draw(256), draw(0));
  EXPECT_EQ(draw(-2), draw(254));
  const std::vector<uint32_t> px = draw(100);  // level 50
  const int L = 50;
  const uint32_t want = 0xff000000u |
                        static_cast<uint32_t>(static_cast<uint8_t>(coltab[L * 256 + 0x11] + coltab[(127 - L) * 256 + 0x40])) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(coltab[L * 256 + 0x22] + coltab[(127 - L) * 256 + 0x50])) << 8 |
                        static_cast<uint8_t>(coltab[L * 256 + 0x33] + coltab[(127 - L) * 256 + 0x60]);
  EXPECT_EQ(px[2 * 20 + 2], want);  // a corner pixel is blended like the inside
  EXPECT_EQ(px[4 * 20 + 4], want);
  EXPECT_EQ(px[2 * 20 + 11], 0x00405060u);
  EXPECT_EQ(px[9 * 20 + 2], 0x00405060u);
}

TEST(SpanKernels, FastMatchesReference) {
  gfx_init();
  std::mt19937 rng(7);
  for (int32_t n : {0, 1, 3, 7, 8, 9, 31, 1366, 1280, 4096}) {
    for (int32_t offset : {0, 1, 3}) {
      std::vector<uint32_t> a(static_cast<size_t>(n) + 8), b;
      for (uint32_t& v : a) v = rng();
      b = a;
      const uint32_t value = rng();
      span_fill_ref(a.data() + offset, n, value);
      span_fill(b.data() + offset, n, value);
      ASSERT_EQ(a, b) << n;
      const int32_t level = static_cast<int32_t>(rng() % 128);
      const uint8_t r = static_cast<uint8_t>(rng()), g = static_cast<uint8_t>(rng()),
                    bl = static_cast<uint8_t>(rng());
      for (uint32_t& v : a) v = rng();
      b = a;
      span_blend_ref(a.data() + offset, n, r, g, bl, level);
      span_blend_tables t;
      span_blend_tables_build(&t, r, g, bl, level);
      span_blend(b.data() + offset, n, &t);
      ASSERT_EQ(a, b) << n << " level " << level;
    }
  }
}
}  // namespace

namespace {
// Random faces anywhere in and around the acceptance window, every slot, both fillers, on an
// exactly sized frame: nothing written outside it, and the solid fill matches a per-pixel
// reading of the row tables.
TEST(FillFace, RandomFacesStayInsideTheFrame) {
  gfx_init();
  uint32_t seed = 3;
  auto rnd = [&](int32_t lo, int32_t hi) {
    seed = seed * 214013u + 2531011u;
    return lo + static_cast<int32_t>(((seed >> 8) & 0xffffff) % static_cast<uint32_t>(hi - lo + 1));
  };
  const std::pair<int32_t, int32_t> sizes[] = {{31, 17}, {1, 1}, {1366, 768}};
  for (auto [w, h] : sizes) {
    ScreenSize s(w, h);
    TestFrame f(w, h);
    for (int i = 0; i < 200; ++i) {
      TestFace face(rnd(-3 * w, 3 * w), rnd(-3 * h, 3 * h), rnd(-3 * w, 3 * w), rnd(-3 * h, 3 * h),
                    rnd(-3 * w, 3 * w), rnd(-3 * h, 3 * h));
      const int32_t slot = i % gfx_render_slots;
      gfx_fill_face_alpha(f.data(), slot, &face.f, kRgb, rnd(0, 255));
      std::fill(f.px.begin(), f.px.end(), 0u);
      gfx_fill_face(f.data(), slot, &face.f, kRgb);
      const gfx_edge_table& t = gfx_edge_tables[slot];
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const bool in = t.min_x[y] <= x && x <= t.max_x[y];
          // The assertion only where a pixel is wrong: a million a frame took most of the run.
          if (f.at(x, y) != (in ? kPacked : 0u)) {
            ASSERT_EQ(f.at(x, y), in ? kPacked : 0u) << x << "," << y;
          }
        }
    }
  }
}
}  // namespace

namespace {
// Triangles as a subdivided face leaves them (a few pixels across, often thinner than a pixel
// or a single point), with larger and far-reaching ones among them: corners out to 2.5 frames
// past each border, some past the fillers' window, some taller than the fast form's own rows.
void random_tri(int32_t w, int32_t h, std::mt19937& rng, int32_t* sx, int32_t* sy) {
  auto in = [&rng](int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng() % uint32_t(hi - lo + 1)); };
  const int32_t kind = in(0, 9);
  const int32_t cx = in(-w / 4 - 3, w + w / 4 + 3), cy = in(-h / 4 - 3, h + h / 4 + 3);
  const int32_t reach = kind < 7 ? 3 : kind < 9 ? 90 : 0;
  for (int k = 0; k < 3; ++k) {
    sx[k] = reach ? cx + in(-reach, reach) : in(-5 * w / 2 - 2, 5 * w / 2 + 2);
    sy[k] = reach ? cy + in(-reach, reach) : in(-5 * h / 2 - 2, 5 * h / 2 + 2);
  }
}

// The fast leaf fill and its plain form over copies of one noisy frame, for whole frames and
// row windows (empty, one row, past the frame); and the plain form, whole, against the slot
// filler the leaves replace.
void compare_tris(int32_t w, int32_t h, int32_t tris, uint32_t seed) {
  ScreenSize s(w, h);
  std::mt19937 rng(seed);
  TestFrame a(w, h), b(w, h), slot(w, h);
  for (size_t i = 0; i < a.px.size(); ++i) a.px[i] = b.px[i] = slot.px[i] = static_cast<uint32_t>(rng());
  for (int32_t n = 0; n < tris; ++n) {
    int32_t sx[3], sy[3];
    random_tri(w, h, rng, sx, sy);
    const uint8_t rgb[3] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    int32_t y0 = 0, y1 = h;
    if (n % 3 == 1) y0 = static_cast<int32_t>(rng() % uint32_t(h + 3)) - 2, y1 = y0 + static_cast<int32_t>(rng() % 9);
    gfx_fill_tri_ref(a.data(), sx, sy, rgb, y0, y1);
    gfx_fill_tri(b.data(), sx, sy, rgb, y0, y1);
    ASSERT_EQ(a.px, b.px) << w << "x" << h << " leaf " << n << ": " << sx[0] << "," << sy[0] << " " << sx[1] << ","
                          << sy[1] << " " << sx[2] << "," << sy[2] << " rows " << y0 << ".." << y1;
    if (y0 != 0 || y1 != h) {
      slot.px = a.px;
      continue;
    }
    vertex v[3]{};
    for (int k = 0; k < 3; ++k) v[k].sx = sx[k], v[k].sy = sy[k];
    face f{};
    f.a = &v[0], f.b = &v[1], f.c = &v[2];
    gfx_fill_face(slot.data(), 0, &f, rgb);
    ASSERT_EQ(slot.px, a.px) << w << "x" << h << " leaf " << n << " by the slot filler";
  }
}
}  // namespace

TEST(FillTri, FastMatchesReferenceAt1280x720) { compare_tris(1280, 720, 3000, 99u); }

TEST(FillTri, FastMatchesReferenceAtSmallOddSizes) {
  for (int32_t w : {1, 2, 3, 7, 33, 67})
    for (int32_t h : {1, 2, 5, 41, 131}) compare_tris(w, h, 300, static_cast<uint32_t>(w * 1009 + h));
}

// Worked from the edge walks: a right triangle 0,0 / 3,0 / 0,3 fills rows 0..3 out to columns 3,
// 2, 1 and 0 (the slanted edge steps one column a row); rows 1..2 of it alone in a window.
TEST(FillTri, HandValues) {
  ScreenSize s(6, 5);
  const int32_t sx[3] = {0, 3, 0}, sy[3] = {0, 0, 3};
  const int32_t ends[4] = {3, 2, 1, 0};
  for (const auto& [y0, y1] : {std::pair{0, 5}, std::pair{1, 3}}) {
    TestFrame f(6, 5, 0xAB000000u);
    gfx_fill_tri(f.data(), sx, sy, kRgb, y0, y1);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const bool in = y >= y0 && y < y1 && y < 4 && x <= ends[y < 4 ? y : 0];
        EXPECT_EQ(f.at(x, y), in ? kPacked : 0xAB000000u) << x << "," << y << " rows " << y0 << ".." << y1;
      }
  }
}
