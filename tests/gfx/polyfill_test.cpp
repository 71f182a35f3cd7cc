#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/poly_spans.h"
#include "gfx/polyfill.h"
#include "tests/test_support.h"

namespace {
// Sets a small screen size for one test and puts the process-wide one back afterwards.
struct PolyFill : ::testing::Test {
  int32_t old_w = 0, old_h = 0;
  void SetUp() override {
    old_w = screen_width;
    old_h = screen_height;
    if (!coltab) {
      testsup::ScratchDir dir;
      gfx_init();
    }
  }
  void TearDown() override {
    screen_width = old_w;
    screen_height = old_h;
  }
  std::vector<uint32_t> frame(int w, int h, uint32_t fill = 0x01020304u) {
    screen_width = w;
    screen_height = h;
    return std::vector<uint32_t>(size_t(w) * h, fill);
  }
};

const uint8_t kRgb[3] = {0x11, 0x22, 0x33};
constexpr uint32_t kSolid = 0x112233u;

int count_of(const std::vector<uint32_t>& f, uint32_t v) {
  int n = 0;
  for (uint32_t p : f) n += p == v;
  return n;
}

uint32_t blend(int L, uint32_t dst) {
  auto ch = [&](int c, int s) {
    return uint32_t((coltab[L * 256 + c] + coltab[(127 - L) * 256 + ((dst >> s) & 255)]) & 255);
  };
  return 0xFF000000u | ch(0x11, 16) << 16 | ch(0x22, 8) << 8 | ch(0x33, 0);
}
}  // namespace

TEST_F(PolyFill, SquareFillsExactPixels) {
  auto f = frame(40, 30);
  const poly_point sq[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  gfx_fill_polygon(f.data(), kRgb, sq, 4, 255);
  EXPECT_EQ(count_of(f, kSolid), 110);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool in = y >= 11 && y <= 20 && x >= 10 && x <= 20;
      ASSERT_EQ(f[size_t(y) * 40 + x], in ? kSolid : 0x01020304u) << x << "," << y;
    }
  // Opacity 254 blends at level 127 and sets the fourth byte.
  auto g = frame(40, 30);
  gfx_fill_polygon(g.data(), kRgb, sq, 4, 254);
  EXPECT_EQ(count_of(g, blend(127, 0x01020304u)), 110);
  EXPECT_EQ(g[size_t(15) * 40 + 15] >> 24, 255u);
}

TEST_F(PolyFill, SpanEdgesAndDoubleBlend) {
  struct Case {
    std::vector<poly_point> pts;
    int row;
    std::vector<int> filled;  // columns written on that row (0..15)
  };
  // Rows of width 16. Triangles with a vertex far away give near-vertical edges at fixed x.
  const Case cases[] = {
      // Left crossing -0.7 truncates to 0: the span starts at column 0.
      {{{-0.7f, 0}, {3, 0}, {3, 10}, {-0.7f, 10}}, 5, {0, 1, 2, 3}},
      // A right crossing of exactly 0 drops the span.
      {{{-5, 0}, {0, 0}, {0, 10}, {-5, 10}}, 5, {}},
      // Past the right edge: clamped to column 15.
      {{{13, 0}, {40, 0}, {40, 10}, {13, 10}}, 5, {13, 14, 15}},
      // Left crossing at the width: nothing.
      {{{16, 0}, {20, 0}, {20, 10}, {16, 10}}, 5, {}},
  };
  for (const Case& c : cases) {
    auto f = frame(16, 12, 0);
    gfx_fill_polygon(f.data(), kRgb, c.pts.data(), int(c.pts.size()), 255);
    std::vector<int> got;
    for (int x = 0; x < 16; ++x)
      if (f[size_t(c.row) * 16 + x] == kSolid) got.push_back(x);
    EXPECT_EQ(got, c.filled) << c.pts[0].x;
  }
  // Crossings 3, 7, 7, 12 on one row: two rectangles sharing column 7.
  auto f = frame(16, 12, 0x00808080u);
  const poly_point two[7] = {{3, 0}, {3, 10}, {7, 10}, {7, 0}, {7, 10}, {12, 10}, {12, 0}};
  gfx_fill_polygon(f.data(), kRgb, two, 7, 100);
  const uint32_t once = blend(50, 0x00808080u);
  EXPECT_EQ(f[5 * 16 + 5], once);
  EXPECT_EQ(f[5 * 16 + 7], blend(50, once));
  EXPECT_EQ(f[5 * 16 + 12], once);
  EXPECT_EQ(f[5 * 16 + 13], 0x00808080u);
}

TEST_F(PolyFill, PentagramLeavesCentreAndNothingCases) {
  auto f = frame(100, 100, 0);
  poly_point star[5];
  for (int k = 0; k < 5; ++k) {
    const double a = -M_PI / 2 + k * 4 * M_PI / 5;
    star[k] = {float(50 + 40 * std::cos(a)), float(50 + 40 * std::sin(a))};
  }
  gfx_fill_polygon(f.data(), kRgb, star, 5, 255);
  EXPECT_EQ(f[52 * 100 + 50], 0u);       // inner pentagon empty
  EXPECT_EQ(f[20 * 100 + 50], kSolid);   // top point
  EXPECT_GT(count_of(f, kSolid), 500);
  auto g = frame(20, 20, 0);
  const poly_point one[1] = {{5, 5}};
  gfx_fill_polygon(g.data(), kRgb, one, 1, 255);
  gfx_fill_polygon(g.data(), kRgb, one, 0, 255);
  const poly_point above[3] = {{0, -10}, {10, -10}, {5, -1}};
  gfx_fill_polygon(g.data(), kRgb, above, 3, 255);
  const poly_point below[3] = {{0, 20}, {10, 20}, {5, 30}};
  gfx_fill_polygon(g.data(), kRgb, below, 3, 255);
  const poly_point nan[3] = {{0, 0}, {NAN, 10}, {5, 15}};
  gfx_fill_polygon(g.data(), kRgb, nan, 3, 255);
  const poly_point huge[3] = {{-1e30f, 0}, {1e30f, 5}, {0, 1e30f}};
  gfx_fill_polygon(g.data(), kRgb, huge, 3, 255);
  EXPECT_EQ(count_of(g, 0u), 20 * 20 - count_of(g, kSolid));
}

// A 200-point zigzag has up to 100 crossings on a row; all spans are filled.
TEST_F(PolyFill, ManyCrossingsOnOneRow) {
  auto f = frame(420, 20, 0);
  std::vector<poly_point> pts;
  for (int k = 0; k < 100; ++k) {
    pts.push_back({float(4 * k + 2), 2});
    pts.push_back({float(4 * k + 4), 18});
  }
  pts.push_back({402, 1});
  pts.push_back({1, 1});
  gfx_fill_polygon(f.data(), kRgb, pts.data(), int(pts.size()), 255);
  int spans = 0;
  for (int x = 1; x < 420; ++x) spans += f[10 * 420 + x] == kSolid && f[10 * 420 + x - 1] != kSolid;
  EXPECT_GE(spans, 90);
}

TEST_F(PolyFill, RowOffsets) {
  frame(1280, 720);
  gfx_build_row_offsets();
  ASSERT_GE(row_offsets_rows, 2048);
  EXPECT_EQ(row_offsets[0], 0);
  EXPECT_EQ(row_offsets[1], 1280);
  EXPECT_EQ(row_offsets[2047], 2047 * 1280);
}

// The pixel fill against its plain loop on a 1280 x 720 frame and small odd counts, starting at
// odd pixels: the pixels before and past the count keep their values.
TEST(PolyFillPixels, EqualsThePlainLoop) {
  struct Case {
    int32_t w, h, start;
  };
  const Case cases[] = {{1280, 720, 0}, {1, 1, 0}, {3, 1, 1}, {4, 1, 3}, {5, 1, 0}, {7, 5, 3},
                        {15, 1, 1}, {16, 1, 0}, {17, 1, 2}, {13, 11, 5}, {33, 3, 7}};
  for (const Case& c : cases) {
    const int64_t n = int64_t{c.w} * c.h, total = n + c.start + 9;
    std::vector<uint32_t> fast(static_cast<size_t>(total));
    for (int64_t i = 0; i < total; ++i) fast[size_t(i)] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
    std::vector<uint32_t> plain = fast;
    gfx_fill_pixels(fast.data() + c.start, n, 0x00FFFFFFu ^ static_cast<uint32_t>(c.w));
    gfx_fill_pixels_ref(plain.data() + c.start, n, 0x00FFFFFFu ^ static_cast<uint32_t>(c.w));
    for (int64_t i = 0; i < total; ++i)
      ASSERT_EQ(fast[size_t(i)], plain[size_t(i)]) << c.w << "x" << c.h << " pixel " << i;
  }
}

// Four-cornered fills take their own row walk; a corner given twice adds an edge that never
// crosses a row, so the five-point fill must give the very same spans through the general walk.
TEST(PolySpans, FourCornersMatchTheGeneralWalk) {
  uint32_t seed = 12345u;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  struct span_rec {
    int32_t y, l, r;
    bool operator==(const span_rec&) const = default;
  };
  auto spans_of = [](int32_t w, int32_t h, int32_t lo, int32_t hi, const poly_point* p, int n) {
    std::vector<span_rec> out;
    gfx_polygon_spans(w, h, lo, hi, p, n, [&](int32_t y, int32_t l, int32_t r) {
      out.push_back({y, l, r});
      return true;
    });
    return out;
  };
  const int32_t sizes[][2] = {{1280, 720}, {1, 1}, {3, 5}, {17, 9}, {31, 23}, {67, 41}};
  for (const auto& sz : sizes) {
    const int32_t w = sz[0], h = sz[1];
    const int cases = w == 1280 ? 300 : 200;
    for (int c = 0; c < cases; ++c) {
      poly_point q[5];
      for (int k = 0; k < 4; ++k) {
        // Mostly near the frame, with fractions, and now and then far outside it.
        const float span_x = float(w) * 1.5f, span_y = float(h) * 1.5f;
        q[k].x = float(next() % 100000) / 100000.0f * span_x - float(w) * 0.25f;
        q[k].y = float(next() % 100000) / 100000.0f * span_y - float(h) * 0.25f;
        if (next() % 16 == 0) q[k].x = (next() & 1) ? 3.0e9f : -3.0e9f;
        if (next() % 32 == 0) q[k].y = (next() & 1) ? 3.0e9f : -3.0e9f;
        if (next() % 8 == 0) q[k].y = std::floor(q[k].y);
        // Upright and flat edges, as the faces of boxes have.
        if (k > 0 && next() % 6 == 0) q[k].x = q[k - 1].x;
        if (k > 0 && next() % 10 == 0) q[k].y = q[k - 1].y;
      }
      q[4] = q[3];
      ASSERT_EQ(spans_of(w, h, 0, h, q, 4), spans_of(w, h, 0, h, q, 5)) << w << "x" << h << " case " << c;
      // A band of the rows, as a banded draw asks for.
      const int32_t lo = int32_t(next() % uint32_t(h)), hi = lo + 1 + int32_t(next() % uint32_t(h - lo));
      ASSERT_EQ(spans_of(w, h, lo, hi, q, 4), spans_of(w, h, lo, hi, q, 5))
          << w << "x" << h << " case " << c << " rows " << lo << ".." << hi;
    }
  }
}

// Fills of up to 64 corners walk edge by edge: the same spans as the plain row-by-row walk, for
// any corner count (65 takes the plain walk itself), self-crossing curls like the confetti
// strips', far corners, upright and flat edges, whole and banded rows.
TEST(PolySpans, ManyCornersMatchThePlainWalk) {
  uint32_t seed = 777u;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  struct span_rec {
    int32_t y, l, r;
    bool operator==(const span_rec&) const = default;
  };
  const int32_t sizes[][2] = {{1280, 720}, {1, 1}, {3, 5}, {17, 9}, {31, 23}, {67, 41}};
  const int corner_counts[] = {1, 2, 3, 4, 5, 6, 9, 17, 32, 63, 64, 65};
  for (const auto& sz : sizes) {
    const int32_t w = sz[0], h = sz[1];
    for (const int n : corner_counts) {
      for (int c = 0; c < 40; ++c) {
        std::vector<poly_point> q(static_cast<size_t>(n));
        const bool curl = c % 2 == 0;
        const float cx = float(next() % 1000) / 1000.0f * float(w), cy = float(next() % 1000) / 1000.0f * float(h);
        const float radius = float(next() % 1000) / 1000.0f * float(std::max(w, h)) * 0.6f + 0.5f;
        for (int k = 0; k < n; ++k) {
          if (curl) {  // a ring turned twice, drifting as it goes
            const float a = float(k) * 12.566371f / float(n);
            q[k] = {cx + radius * std::sin(a) + float(k) * 0.37f, cy + radius * std::cos(a) - float(k) * 0.21f};
          } else {
            q[k].x = float(next() % 100000) / 100000.0f * float(w) * 1.5f - float(w) * 0.25f;
            q[k].y = float(next() % 100000) / 100000.0f * float(h) * 1.5f - float(h) * 0.25f;
          }
          if (next() % 40 == 0) q[k].x = (next() & 1) ? 3.0e9f : -3.0e9f;
          if (next() % 60 == 0) q[k].y = (next() & 1) ? 3.0e9f : -3.0e9f;
          if (next() % 8 == 0) q[k].y = std::floor(q[k].y);
          if (k > 0 && next() % 6 == 0) q[k].x = q[k - 1].x;
          if (k > 0 && next() % 10 == 0) q[k].y = q[k - 1].y;
        }
        int32_t lo = 0, hi = h;
        if (c % 3 == 1) {
          lo = int32_t(next() % uint32_t(h));
          hi = lo + 1 + int32_t(next() % uint32_t(h - lo));
        }
        std::vector<span_rec> fast, plain;
        gfx_polygon_spans(w, h, lo, hi, q.data(), n, [&](int32_t y, int32_t l, int32_t r) {
          fast.push_back({y, l, r});
          return true;
        });
        gfx_polygon_spans_ref(w, h, lo, hi, q.data(), n, [&](int32_t y, int32_t l, int32_t r) {
          plain.push_back({y, l, r});
          return true;
        });
        ASSERT_EQ(fast, plain) << w << "x" << h << " corners " << n << " case " << c << " rows " << lo << ".." << hi;
      }
    }
  }
}
