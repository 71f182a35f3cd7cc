// The cover mask of back-to-front drawing: it holds exactly the pixels the polygon filler
// writes, its line test walks exactly the pixels the anti-aliased line writes (cut to the
// frame or not), and a picture of filled and edged faces drawn through it, whole or
// band by band, equals the same faces drawn one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <random>
#include <vector>

#include "core/mem.h"
#include "gfx/cover.h"
#include "gfx/lines.h"
#include "gfx/polyfill.h"
#include "tests/gfx/raster_fixture.h"

namespace {
float coord(std::mt19937& rng, int32_t extent) {
  std::uniform_real_distribution<float> d(-0.3f * extent - 3, 1.3f * extent + 3);
  float v = d(rng);
  if (rng() % 3 == 0) v = static_cast<float>(static_cast<int32_t>(v));  // whole pixels too
  return v;
}

// A random band of rows lo .. hi - 1 of a frame h rows high.
void random_band(std::mt19937& rng, int32_t h, int32_t* lo, int32_t* hi) {
  *lo = static_cast<int32_t>(rng() % static_cast<uint32_t>(h));
  *hi = *lo + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(h - *lo));
}

// n fills of random four-cornered polygons in and around the frame.
void add_quads(gfx_cover& c, std::mt19937& rng, int32_t w, int32_t h, int n) {
  for (int k = 0; k < n; ++k) {
    poly_point p[4];
    for (auto& q : p) q = {coord(rng, w), coord(rng, h)};
    c.add_polygon(p, 4);
  }
}

// One pixel of the mask, through the rectangle test.
bool held(const gfx_cover& c, int32_t x, int32_t y) { return c.rect_hidden(x, y, x, y); }
}  // namespace

TEST(Cover, HoldsExactlyThePixelsTheFillerWrites) {
  std::mt19937 rng(7);
  for (int32_t w = 1; w <= 67; w += 3) {
    const int32_t h = 1 + (w * 7) % 41;
    ScreenSize size(w, h);
    for (int rep = 0; rep < 12; ++rep) {
      const int n = 3 + static_cast<int>(rng() % 6);
      std::vector<poly_point> p(static_cast<size_t>(n));
      for (auto& q : p) q = {coord(rng, w), coord(rng, h)};
      std::vector<uint32_t> frame(static_cast<size_t>(w) * h, 0);
      const uint8_t rgb[3] = {1, 2, 3};
      gfx_fill_polygon_sized(frame.data(), w, h, rgb, p.data(), n, 255);
      int32_t lo, hi;
      random_band(rng, h, &lo, &hi);
      gfx_cover c;
      c.reset(w, h, lo, hi);
      bool any = false;
      for (int32_t y = lo; y < hi; ++y)
        for (int32_t x = 0; x < w; ++x) any = any || frame[size_t(y) * w + x] != 0;
      EXPECT_EQ(c.polygon_hidden(p.data(), n), !any);
      EXPECT_EQ(c.add_polygon(p.data(), n), any);
      EXPECT_TRUE(c.polygon_hidden(p.data(), n));
      EXPECT_FALSE(c.add_polygon(p.data(), n));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const bool in_band = y >= lo && y < hi;
          ASSERT_EQ(held(c, x, y), !in_band || frame[size_t(y) * w + x] != 0) << w << "x" << h << " " << x << "," << y;
        }
    }
  }
}

// A fill that shows keeps, row by row, the stretch from the first to the last pixel it holds
// that no earlier fill held (the rest is written over later anyway); a hidden one keeps nothing.
TEST(Cover, KeptSpansAreTheNewlyHeldStretchOfEachRow) {
  std::mt19937 rng(23);
  const int32_t sizes[][3] = {{1, 1, 40}, {3, 5, 60}, {67, 45, 80}, {129, 33, 80}, {1280, 720, 6}};
  for (const auto& s : sizes) {
    const int32_t w = s[0], h = s[1];
    ScreenSize size(w, h);
    for (int rep = 0; rep < s[2]; ++rep) {
      int32_t lo, hi;
      random_band(rng, h, &lo, &hi);
      gfx_cover c;
      c.reset(w, h, lo, hi);
      // Earlier fills marked 1 in `before`, the new one in `fill`.
      std::vector<uint32_t> before(static_cast<size_t>(w) * h, 0), fill(before.size(), 0);
      const uint8_t one[3] = {0, 0, 1};
      const int earlier = static_cast<int>(rng() % 4);
      for (int k = 0; k < earlier; ++k) {
        poly_point p[4];
        for (auto& q : p) q = {coord(rng, w), coord(rng, h)};
        gfx_fill_polygon_sized(before.data(), w, h, one, p, 4, 255);
        c.add_polygon(p, 4);
      }
      // A parallelogram, as a box's faces are: one span a row.
      const poly_point o{coord(rng, w), coord(rng, h)}, u{coord(rng, w) - o.x, coord(rng, h) - o.y};
      const poly_point v{(coord(rng, w) - o.x) / 2, (coord(rng, h) - o.y) / 2};
      const poly_point p[4] = {o, {o.x + u.x, o.y + u.y}, {o.x + u.x + v.x, o.y + u.y + v.y}, {o.x + v.x, o.y + v.y}};
      gfx_fill_polygon_sized(fill.data(), w, h, one, p, 4, 255);
      std::vector<gfx_span> want;
      for (int32_t y = lo; y < hi; ++y) {
        int32_t l = w, r = -1;
        for (int32_t x = 0; x < w; ++x)
          if (fill[size_t(y) * w + x] && !before[size_t(y) * w + x]) l = std::min(l, x), r = std::max(r, x);
        if (r >= 0) want.push_back({y, l, r});
      }
      std::vector<gfx_span> kept = {{-7, -7, -7}};  // kept spans are appended
      ASSERT_EQ(c.add_polygon(p, 4, &kept), !want.empty()) << w << "x" << h << " case " << rep;
      ASSERT_EQ(kept[0].y, -7);
      kept.erase(kept.begin());
      std::sort(kept.begin(), kept.end(), [](const gfx_span& a, const gfx_span& b) { return a.y < b.y; });
      ASSERT_EQ(kept.size(), want.size()) << w << "x" << h << " case " << rep;
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(kept[i].y, want[i].y) << w << "x" << h << " case " << rep;
        EXPECT_EQ(kept[i].left, want[i].left) << w << "x" << h << " case " << rep << " row " << want[i].y;
        EXPECT_EQ(kept[i].right, want[i].right) << w << "x" << h << " case " << rep << " row " << want[i].y;
      }
    }
  }
}

TEST(Cover, LineTestWalksExactlyThePixelsTheLineWrites) {
  std::mt19937 rng(11);
  const int32_t sizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {17, 9}, {40, 31}, {67, 45}};
  for (const auto& s : sizes) {
    const int32_t w = s[0], h = s[1];
    ScreenSize size(w, h);
    for (int rep = 0; rep < 400; ++rep) {
      int32_t x0 = static_cast<int32_t>(coord(rng, w)), y0 = static_cast<int32_t>(coord(rng, h));
      int32_t x1 = static_cast<int32_t>(coord(rng, w)), y1 = static_cast<int32_t>(coord(rng, h));
      if (rep % 5 == 0) x1 = x0 + static_cast<int32_t>(rng() % 5) - 2;  // steep and short ones
      if (rep % 7 == 0) y1 = y0;
      if (rep % 11 == 0) x0 = (rng() & 1 ? 1 : -1) * static_cast<int32_t>(1000 + rng() % 200000000);  // far out
      if (rep % 13 == 0) y1 = (rng() & 1 ? 1 : -1) * static_cast<int32_t>(1000 + rng() % 2000000000);
      // Black over 255: every pixel the line writes changes.
      std::vector<uint32_t> frame(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
      const uint8_t black[3] = {0, 0, 0};
      gfx_line_aa(frame.data(), x0, y0, x1, y1, black, 255, 0);
      std::vector<uint8_t> reach(frame.size(), 0);
      int32_t a0 = x0, b0 = y0, a1 = x1, b1 = y1;
      if (gfx_line_aa_ends(&a0, &b0, &a1, &b1))
        gfx_line_aa_pixels(a0, b0, a1, b1, [&](int32_t x, int32_t y) {
          EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h);
          if (x >= 0 && x < w && y >= 0 && y < h) reach[size_t(y) * w + x] = 1;
          return true;
        });
      for (size_t i = 0; i < frame.size(); ++i)
        ASSERT_EQ(reach[i] != 0, frame[i] != 0xFFFFFFFFu) << x0 << "," << y0 << " " << x1 << "," << y1;
      // Hidden exactly when a random fill holds every written pixel of the band.
      poly_point p[4];
      for (auto& q : p) q = {coord(rng, w), coord(rng, h)};
      std::vector<uint32_t> fill(frame.size(), 0);
      const uint8_t one[3] = {1, 1, 1};
      gfx_fill_polygon_sized(fill.data(), w, h, one, p, 4, 255);
      int32_t lo, hi;
      random_band(rng, h, &lo, &hi);
      gfx_cover c;
      c.reset(w, h, lo, hi);
      c.add_polygon(p, 4);
      bool open = false;
      for (int32_t y = lo; y < hi; ++y)
        for (int32_t x = 0; x < w; ++x) open = open || (reach[size_t(y) * w + x] && !fill[size_t(y) * w + x]);
      ASSERT_EQ(c.line_aa_hidden(x0, y0, x1, y1), !open) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
  }
}

namespace {
// Random boxes of three four-point faces, many over each other.
struct faces_case {
  std::vector<std::array<std::array<poly_point, 4>, 3>> boxes;
  std::vector<std::array<std::array<uint8_t, 3>, 3>> colours;
};

faces_case random_boxes(std::mt19937& rng, int32_t w, int32_t h, int count) {
  faces_case c;
  for (int i = 0; i < count; ++i) {
    const float x = coord(rng, w), y = coord(rng, h);
    const float s = 1.0f + static_cast<float>(rng() % static_cast<uint32_t>(w + h)) * 0.4f;
    const float a = static_cast<float>(static_cast<int32_t>(s * 0.866f)), b = -static_cast<float>(static_cast<int32_t>(s / 2));
    const float d = rng() % 4 == 0 ? s + 0.37f : s;
    std::array<std::array<poly_point, 4>, 3> f = {{{{{x, y - d}, {x + a, y - d + b}, {x + a, y + b}, {x, y}}},
                                                   {{{x, y - d}, {x - a, y - d + b}, {x - a, y + b}, {x, y}}},
                                                   {{{x, y - d}, {x + a, y - d + b}, {x, y - d + 2 * b}, {x - a, y - d + b}}}}};
    if (rng() % 6 == 0)  // any quadrilateral at all
      for (auto& face : f)
        for (auto& p : face) p = {coord(rng, w), coord(rng, h)};
    if (rng() % 9 == 0) {  // a corner far out, where crossings and cuts lose precision
      poly_point& p = f[rng() % 3][rng() % 4];
      const float far = static_cast<float>(1 << (18 + rng() % 12));
      p = {p.x + (rng() & 1 ? far : -far), p.y + (rng() & 1 ? far : -far) * 0.37f};
    }
    c.boxes.push_back(f);
    std::array<std::array<uint8_t, 3>, 3> col;
    for (auto& face : col)
      for (auto& v : face) v = static_cast<uint8_t>(rng());
    c.colours.push_back(col);
  }
  return c;
}

// keep: the fills write the spans the cover kept for them.
void draw_culled(const faces_case& c, uint32_t* frame, int32_t lo, int32_t hi, bool keep = false) {
  gfx_cover cover;
  cover.reset(screen_width, screen_height, lo, hi);
  std::vector<uint32_t> steps(c.boxes.size());
  std::vector<gfx_span> kept;
  std::vector<std::array<uint32_t, 4>> fills(c.boxes.size());
  for (size_t i = c.boxes.size(); i-- > 0;)
    steps[i] = gfx_cover_edged_faces(&cover, reinterpret_cast<const poly_point(*)[4]>(c.boxes[i].data()), 3, false,
                                     keep ? &kept : nullptr, fills[i].data());
  for (size_t i = 0; i < c.boxes.size(); ++i) {
    const uint8_t* rgb[3] = {c.colours[i][0].data(), c.colours[i][1].data(), c.colours[i][2].data()};
    gfx_draw_edged_faces(frame, lo, hi, reinterpret_cast<const poly_point(*)[4]>(c.boxes[i].data()), rgb, 3, steps[i],
                         keep ? kept.data() : nullptr, fills[i].data());
  }
}
}  // namespace

TEST(Cover, EdgedFacesDrawnThroughTheCoverMatchEveryStepDrawn) {
  std::mt19937 rng(3);
  const int32_t sizes[][2] = {{1, 1}, {2, 3}, {5, 4}, {23, 17}, {41, 29}, {67, 45}, {1280, 720}};
  for (const auto& s : sizes) {
    const int32_t w = s[0], h = s[1];
    ScreenSize size(w, h);
    for (int rep = 0; rep < (w > 100 ? 3 : 20); ++rep) {
      const faces_case c = random_boxes(rng, w, h, w > 100 ? 600 : 40);
      std::vector<uint32_t> ref(static_cast<size_t>(w) * h, 0x00406080u);
      for (size_t i = 0; i < c.boxes.size(); ++i) {
        const uint8_t* rgb[3] = {c.colours[i][0].data(), c.colours[i][1].data(), c.colours[i][2].data()};
        gfx_draw_edged_faces(ref.data(), 0, h, reinterpret_cast<const poly_point(*)[4]>(c.boxes[i].data()), rgb, 3, ~0u);
      }
      std::vector<uint32_t> whole(ref.size(), 0x00406080u);
      draw_culled(c, whole.data(), 0, h);
      ASSERT_EQ(whole, ref) << w << "x" << h << " case " << rep;
      std::vector<uint32_t> banded(ref.size(), 0x00406080u);
      const int32_t bands = 1 + rep % 5;
      for (int32_t b = 0; b < bands; ++b) draw_culled(c, banded.data(), h * b / bands, h * (b + 1) / bands);
      ASSERT_EQ(banded, ref) << w << "x" << h << " case " << rep << " in " << bands << " bands";
      std::vector<uint32_t> kept(ref.size(), 0x00406080u);
      for (int32_t b = 0; b < bands; ++b) draw_culled(c, kept.data(), h * b / bands, h * (b + 1) / bands, true);
      ASSERT_EQ(kept, ref) << w << "x" << h << " case " << rep << " in " << bands << " bands, fills from kept spans";
    }
  }
}

// The reach of faces taken in vectors against the corner-by-corner form: corners near frames of
// several sizes, whole and fractional, signed zeros, and far, infinite or NaN ones.
TEST(Cover, ReachMatchesCornerByCorner) {
  std::mt19937 rng(11);
  const int32_t sizes[][2] = {{1, 1}, {3, 5}, {31, 23}, {67, 45}, {1280, 720}};
  const float odd[] = {0.0f, -0.0f, 1048575.9f, -1048575.9f, 1048576.0f, -1048576.0f, 3.0e9f,
                       std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (const auto& s : sizes)
    for (int c = 0; c < 400; ++c) {
      poly_point f[gfx_edged_faces_max][4];
      for (auto& face : f)
        for (auto& p : face) {
          p = {coord(rng, s[0]), coord(rng, s[1])};
          if (rng() % 4 == 0) p.x = std::floor(p.x);
          if (rng() % 40 == 0) p.x = odd[rng() % std::size(odd)];
          if (rng() % 40 == 0) p.y = odd[rng() % std::size(odd)];
        }
      const int count = 1 + c % gfx_edged_faces_max;
      int64_t r[4] = {1, 2, 3, 4}, q[4] = {1, 2, 3, 4};
      const bool near = gfx_edged_faces_reach(f, count, r);
      ASSERT_EQ(near, gfx_edged_faces_reach_ref(f, count, q)) << s[0] << "x" << s[1] << " case " << c;
      if (near) {
        ASSERT_EQ(std::vector<int64_t>(r, r + 4), std::vector<int64_t>(q, q + 4)) << s[0] << "x" << s[1] << " case " << c;
      }
    }
}

// Faces of whole-numbered corners, in the frame, on its last columns and rows and beyond it:
// when the tight reach answers, the fill and the four edges as drawn write nothing outside it
// and the fill nothing outside its own part; the vector form answers as the plain one.
TEST(Cover, TightReachHoldsEveryPixelAFaceWrites) {
  std::mt19937 rng(23);
  const int32_t sizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {23, 17}, {67, 45}, {1280, 720}};
  int answered = 0;
  for (const auto& s : sizes) {
    const int32_t w = s[0], h = s[1];
    ScreenSize size(w, h);
    for (int rep = 0; rep < (w > 100 ? 40 : 400); ++rep) {
      poly_point f[4];
      const auto whole = [&](int32_t extent) { return static_cast<float>(static_cast<int32_t>(rng() % static_cast<uint32_t>(extent + 4)) - 2); };
      const float cx = whole(w), cy = whole(h);
      for (auto& p : f) {
        p = {cx + static_cast<float>(static_cast<int32_t>(rng() % 17) - 8), cy + static_cast<float>(static_cast<int32_t>(rng() % 17) - 8)};
        if (rng() % 5 == 0) p = {whole(w), whole(h)};  // long edges across the frame
      }
      if (rng() % 6 == 0) f[rng() % 4].x += 0.5f;  // one corner off the whole numbers
      if (rng() % 9 == 0) f[rng() % 4] = {static_cast<float>(w - 2 + static_cast<int32_t>(rng() % 3)), static_cast<float>(h - 2 + static_cast<int32_t>(rng() % 3))};
      if (rng() % 15 == 0) {  // far, infinite or NaN: never tight
        const float odd[] = {-0.0f, 3.0e9f, -3.0e9f, 1048576.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
        (rng() & 1 ? f[rng() % 4].x : f[rng() % 4].y) = odd[rng() % std::size(odd)];
      }
      int64_t r[4] = {1, 2, 3, 4}, q[4] = {1, 2, 3, 4};
      const bool tight = gfx_edged_face_tight_reach(f, r);
      ASSERT_EQ(tight, gfx_edged_face_tight_reach_ref(f, q)) << w << "x" << h << " case " << rep;
      if (!tight) continue;
      ++answered;
      ASSERT_EQ(std::vector<int64_t>(r, r + 4), std::vector<int64_t>(q, q + 4)) << w << "x" << h << " case " << rep;
      // Black over white: every pixel the fill or an edge writes changes.
      std::vector<uint32_t> fill(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
      const uint8_t black[3] = {0, 0, 0};
      gfx_fill_polygon(fill.data(), black, f, 4, 255);
      std::vector<uint32_t> all = fill;
      for (int k = 0; k < 4; ++k)
        gfx_line_aa(all.data(), static_cast<int32_t>(f[k].x), static_cast<int32_t>(f[k].y), static_cast<int32_t>(f[(k + 1) & 3].x),
                    static_cast<int32_t>(f[(k + 1) & 3].y), black, 255, 0);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const size_t i = static_cast<size_t>(y) * w + x;
          if (all[i] != 0xFFFFFFFFu) {
            ASSERT_TRUE(x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3]) << w << "x" << h << " case " << rep << " at " << x << "," << y;
          }
          if (fill[i] != 0xFFFFFFFFu) {
            ASSERT_TRUE(x >= r[0] && x <= r[2] - 1 && y >= r[1] + 1 && y <= r[3] - 1) << w << "x" << h << " case " << rep << " fill at " << x << "," << y;
          }
        }
    }
  }
  EXPECT_GT(answered, 200);
}

// Boxes of whole-numbered corners tiled close over each other (most faces wholly hidden, the
// tight reach deciding), at and past the frame's edges: drawn through the cover, whole or in
// bands, the same as every step drawn.
TEST(Cover, TiledWholeBoxesDrawnThroughTheCoverMatchEveryStepDrawn) {
  std::mt19937 rng(29);
  const int32_t sizes[][2] = {{2, 2}, {5, 4}, {23, 17}, {67, 45}, {1280, 720}};
  for (const auto& s : sizes) {
    const int32_t w = s[0], h = s[1];
    ScreenSize size(w, h);
    for (int rep = 0; rep < (w > 100 ? 2 : 12); ++rep) {
      faces_case c;
      // Sizes as karix's boxes; a pitch across of at least the box's width, whole or not,
      // anchors truncated.
      const int32_t n = (w > 100 ? 10 : 2) + static_cast<int32_t>(rng() % 7), m = n + static_cast<int32_t>(rng() % 3);
      const float a = static_cast<float>(static_cast<int32_t>(n * 0.866f)), b = -static_cast<float>(n / 2);
      const float d = static_cast<float>(m), pitch = 2 * a + static_cast<float>(rng() % 30) / 10.0f;
      for (int32_t layer = 0; layer < 3; ++layer)
        for (float y = -2 * d; y < static_cast<float>(h) + 3 * d; y -= b)
          for (float x = static_cast<float>(w) + 2 * a + (static_cast<int32_t>(y) & 1 ? pitch / 2 : 0.0f); x > -2 * a; x -= pitch) {
            const float X = static_cast<float>(static_cast<int32_t>(x)), Y = y - static_cast<float>(layer) * d;
            c.boxes.push_back({{{{{X, Y - d}, {X + a, Y - d + b}, {X + a, Y + b}, {X, Y}}},
                                {{{X, Y - d}, {X - a, Y - d + b}, {X - a, Y + b}, {X, Y}}},
                                {{{X, Y - d}, {X + a, Y - d + b}, {X, Y - d + 2 * b}, {X - a, Y - d + b}}}}});
            std::array<std::array<uint8_t, 3>, 3> col;
            for (auto& face : col)
              for (auto& v : face) v = static_cast<uint8_t>(rng());
            c.colours.push_back(col);
          }
      // The plain picture: each face filled, then its four edges, face after face.
      std::vector<uint32_t> ref(static_cast<size_t>(w) * h, 0x00406080u);
      for (size_t i = 0; i < c.boxes.size(); ++i)
        for (int f = 0; f < 3; ++f) {
          const auto& p = c.boxes[i][f];
          gfx_fill_polygon(ref.data(), c.colours[i][f].data(), p.data(), 4, 255);
          for (int k = 0; k < 4; ++k)
            gfx_line_aa(ref.data(), static_cast<int32_t>(p[k].x), static_cast<int32_t>(p[k].y), static_cast<int32_t>(p[(k + 1) & 3].x),
                        static_cast<int32_t>(p[(k + 1) & 3].y), c.colours[i][f].data(), 255, 0);
        }
      const int32_t bands = 1 + rep % 4;
      std::vector<uint32_t> culled(ref.size(), 0x00406080u);
      for (int32_t k = 0; k < bands; ++k) draw_culled(c, culled.data(), h * k / bands, h * (k + 1) / bands, rep % 2 == 1);
      ASSERT_EQ(culled, ref) << w << "x" << h << " case " << rep << " in " << bands << " bands";
    }
  }
}

// The rectangle test against the pixels one by one, over covers of many fills, rectangles in
// and across the frame and the band.
TEST(Cover, RectTestMatchesThePixels) {
  std::mt19937 rng(31);
  const int32_t sizes[][2] = {{1, 1}, {5, 4}, {67, 45}, {130, 9}, {1280, 720}};
  int held = 0;
  for (const auto& s : sizes) {
    const int32_t w = s[0], h = s[1];
    ScreenSize size(w, h);
    for (int rep = 0; rep < 8; ++rep) {
      gfx_cover c;
      int32_t lo, hi;
      random_band(rng, h, &lo, &hi);
      c.reset(w, h, lo, hi);
      add_quads(c, rng, w, h, 3 + 4 * rep);
      for (int l = 0; l < 300; ++l) {
        const int64_t x0 = static_cast<int64_t>(coord(rng, w)), y0 = static_cast<int64_t>(coord(rng, h));
        const int64_t x1 = l % 4 == 0 ? x0 + static_cast<int64_t>(rng() % 3) : x0 + static_cast<int64_t>(rng() % 140) - 10;
        const int64_t y1 = y0 + static_cast<int64_t>(rng() % 12) - 2;
        const bool fast = c.rect_hidden(x0, y0, x1, y1);
        held += fast;
        ASSERT_EQ(fast, c.rect_hidden_ref(x0, y0, x1, y1)) << w << "x" << h << " " << x0 << "," << y0 << " " << x1 << "," << y1;
      }
    }
  }
  EXPECT_GT(held, 2000);  // the held answer is well exercised too
}

// The open pixels of covers of many fills take the value, whole rows, whole words and single
// pixels; the rest of the frame keeps what it held. Rows wholly held, and the band, say so.
TEST(Cover, FillOpenSetsExactlyThePixelsNotHeld) {
  std::mt19937 rng(37);
  const int32_t sizes[][2] = {{1, 1}, {5, 4}, {64, 3}, {67, 45}, {130, 9}, {1280, 720}};
  for (const auto& s : sizes) {
    const int32_t w = s[0], h = s[1];
    ScreenSize size(w, h);
    for (int rep = 0; rep < 6; ++rep) {
      gfx_cover c;
      int32_t lo, hi;
      random_band(rng, h, &lo, &hi);
      c.reset(w, h, lo, hi);
      add_quads(c, rng, w, h, 2 + 5 * rep);
      if (rep % 2 == 1) {  // a band across the whole width: rows wholly held
        const float y0 = coord(rng, h), y1 = y0 + static_cast<float>(rng() % 9);
        const poly_point p[4] = {{-3.0f, y0}, {static_cast<float>(w) + 3, y0}, {static_cast<float>(w) + 3, y1}, {-3.0f, y1}};
        c.add_polygon(p, 4);
      }
      bool all = true;
      for (int32_t y = 0; y < h; ++y) {
        bool row = true;
        for (int32_t x = 0; x < w; ++x) row = row && held(c, x, y);
        ASSERT_EQ(c.row_held(y), row) << w << "x" << h << " case " << rep << " row " << y;
        all = all && row;
      }
      ASSERT_EQ(c.all_held(), all) << w << "x" << h << " case " << rep;
      std::vector<uint32_t> fast(static_cast<size_t>(w) * h);
      for (auto& v : fast) v = static_cast<uint32_t>(rng());
      std::vector<uint32_t> ref = fast;
      c.fill_open(fast.data(), 0x00123456u);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          if (!held(c, x, y)) ref[static_cast<size_t>(y) * w + x] = 0x00123456u;
      ASSERT_EQ(fast, ref) << w << "x" << h << " case " << rep;
      std::vector<uint32_t> plain(fast.size(), 0x00ABCDEFu), again = plain;
      c.fill_open(again.data(), 7);
      c.fill_open_ref(plain.data(), 7);
      ASSERT_EQ(again, plain) << w << "x" << h << " case " << rep;
    }
  }
}

// The line test a stretch at a time against the pixel walk, over covers of many fills (lines
// wholly held, partly held, crossing the band's edges, cut by the frame).
TEST(Cover, LineTestMatchesThePixelWalk) {
  std::mt19937 rng(17);
  const int32_t sizes[][2] = {{1, 1}, {2, 3}, {5, 4}, {23, 17}, {67, 45}, {1280, 720}};
  int hidden = 0;
  for (const auto& s : sizes) {
    const int32_t w = s[0], h = s[1];
    ScreenSize size(w, h);
    for (int rep = 0; rep < 12; ++rep) {
      gfx_cover c;
      const int32_t lo = static_cast<int32_t>(rng() % static_cast<uint32_t>(h));
      const int32_t hi = rep % 3 == 0 ? h : lo + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(h - lo));
      c.reset(w, h, rep % 3 == 0 ? 0 : lo, hi);
      add_quads(c, rng, w, h, 1 + rep);
      for (int l = 0; l < (w > 100 ? 400 : 100); ++l) {
        int32_t x0 = static_cast<int32_t>(coord(rng, w)), y0 = static_cast<int32_t>(coord(rng, h));
        int32_t x1 = static_cast<int32_t>(coord(rng, w)), y1 = static_cast<int32_t>(coord(rng, h));
        if (l % 3 == 0) {  // short, so that some lie wholly in a fill
          x1 = x0 + static_cast<int32_t>(rng() % 9) - 4;
          y1 = y0 + static_cast<int32_t>(rng() % 9) - 4;
        }
        if (l % 17 == 0) x1 = (rng() & 1) ? 2000000 : -2000000;
        const bool fast = c.line_aa_hidden(x0, y0, x1, y1);
        hidden += fast;
        ASSERT_EQ(fast, c.line_aa_hidden_ref(x0, y0, x1, y1))
            << w << "x" << h << " rows " << lo << ".." << hi << " line " << x0 << "," << y0 << " " << x1 << "," << y1;
        const auto inside = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x <= w - 2 && y <= h - 2; };
        if (inside(x0, y0) && inside(x1, y1)) {
          ASSERT_EQ(c.line_aa_hidden_inside(x0, y0, x1, y1), fast) << w << "x" << h << " line " << x0 << "," << y0 << " " << x1 << "," << y1;
        }
      }
    }
  }
  EXPECT_GT(hidden, 500);  // the held answer is well exercised too
}
