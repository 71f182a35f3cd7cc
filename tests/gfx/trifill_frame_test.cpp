/*
 * Checks two triangle fills, one blending a source frame into the target at an opacity and one
 * tinting the target with a colour, for both the pixels covered and the values written. gfx_init
 * runs first because the fills and the expected values read coltab, and ScreenSize supplies the
 * frame size that the fill calls do not take. Coverage is read back by comparing pixels with a
 * known background, so the background must be a value the fill cannot produce. Further tests
 * compare the span kernels with plain reference versions and throw random corners at the fills.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gfx/coltab.h"
#include "gfx/trifill.h"
#include "gfx/trifill_frame.h"
#include "gfx/trifill_frame_kernels.h"
#include "tests/gfx/raster_fixture.h"

namespace {
// The top byte is 0 while the frame fill writes 255 there, so a covered pixel differs from this
// even when its colour comes out unchanged.
constexpr uint32_t kBack = 0x00405060u;

// The pixel depends on its position, so a fill reading from the wrong column or row gives a wrong
// colour. The top byte varies as well, to show that the blend does not carry it over.
uint32_t src_pixel(int32_t x, int32_t y) {
  return static_cast<uint32_t>(0x01000000u * ((x + y) & 255) | (x * 7 & 255) << 16 |
                               (y * 11 & 255) << 8 | ((x ^ y) * 3 & 255));
}

TestFrame source_frame(int32_t w, int32_t h) {
  TestFrame s(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) s.at(x, y) = src_pixel(x, y);
  return s;
}

// Level runs from 0 to 127 and picks the coltab row for the source, while the destination uses row
// 127 - level. At level 64 the destination row is 63. The two looked-up bytes are added per
// channel, and the top byte is always 255.
uint32_t blend_expect(uint32_t d, uint32_t s, int32_t level) {
  uint32_t out = 0xff000000u;
  for (int i = 0; i < 3; ++i) {
    const uint8_t sv = static_cast<uint8_t>(s >> (8 * i)), dv = static_cast<uint8_t>(d >> (8 * i));
    out |= static_cast<uint32_t>(static_cast<uint8_t>(coltab[level * 256 + sv] +
                                                      coltab[(127 - level) * 256 + dv]))
           << (8 * i);
  }
  return out;
}

// Rows covered as [first, last] (-1, -1 when empty); the pixels that differ from the background.
std::vector<std::pair<int, int>> covered(TestFrame& f, uint32_t back) {
  std::vector<std::pair<int, int>> rows;
  for (int y = 0; y < f.h; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < f.w; ++x)
      if (f.at(x, y) != back) {
        if (first < 0) first = x;
        // Once a row has begun, the next differing pixel must sit right after the last one, so a
        // gap inside a span fails here and is not hidden by the first and last columns.
        EXPECT_EQ(last < 0 || last == x - 1, true) << "hole on row " << y;
        last = x;
      }
    rows.push_back({first, last});
  }
  return rows;
}

int count(const std::vector<std::pair<int, int>>& rows) {
  int n = 0;
  for (auto [a, b] : rows) n += a < 0 ? 0 : b - a + 1;
  return n;
}

TEST(FillFaceFrame, ExactRowsOfTheSampleTriangle) {
  gfx_init();
  ScreenSize s(12, 10);
  TestFrame src = source_frame(12, 10);
  // Both ends are inclusive, and the corner rows 1 and 8 are drawn too. The widths 2, 4, 5, 7, 6,
  // 5, 2 and 1 add up to the 32 pixels counted below.
  const std::pair<int, int> want[] = {{-1, -1}, {2, 3}, {2, 5}, {3, 7}, {3, 9},
                                      {3, 8},   {3, 7}, {4, 5}, {4, 4}, {-1, -1}};
  const uint8_t white[3] = {255, 255, 255};
  // The fourth byte is set so that tinting with white (colour bytes kept, fourth byte cleared)
  // still marks the covered pixels.
  const uint32_t back = kBack | 0xff000000u;
  for (int filler = 0; filler < 2; ++filler) {
    TestFrame f(12, 10, back);
    TestFace face(2, 1, 9, 4, 4, 8);
    if (filler == 0)
      gfx_fill_face_frame(f.data(), 4, &face.f, src.data(), 255);
    else
      gfx_fill_face_tint(f.data(), 4, &face.f, white);
    auto rows = covered(f, back);
    EXPECT_EQ(count(rows), 32) << filler;
    for (int y = 0; y < 10; ++y) {
      EXPECT_EQ(rows[y].first, want[y].first) << filler << " row " << y;
      EXPECT_EQ(rows[y].second, want[y].second) << filler << " row " << y;
    }
  }
}

TEST(FillFaceFrame, SinglePointAndDegenerate) {
  gfx_init();
  ScreenSize s(8, 8);
  TestFrame src = source_frame(8, 8);
  TestFrame f(8, 8, kBack);
  // A face without area still draws its one pixel. Opacity 255 gives level 127, where the source
  // colour replaces the target.
  TestFace point(5, 6, 5, 6, 5, 6);
  gfx_fill_face_frame(f.data(), 0, &point.f, src.data(), 255);
  auto rows = covered(f, kBack);
  EXPECT_EQ(count(rows), 1);
  EXPECT_EQ(f.at(5, 6), src_pixel(5, 6) | 0xff000000u);
}

TEST(FillFaceFrame, AcceptanceWindows) {
  gfx_init();
  ScreenSize s(48, 36);
  TestFrame src = source_frame(48, 36);
  const uint8_t grey[3] = {128, 128, 128};
  struct Case {
    int32_t x, y;
    bool frame, tint;
  };
  // The limits are multiples of the 48 x 36 frame. The frame fill takes x from -96 to 95 and y up
  // to 71, two frame sizes; the tint takes -384 to 383 and -288 to 287, eight sizes. The rows step
  // across one limit at a time.
  const Case cases[] = {{95, 10, true, true},    {96, 10, false, true},  {-96, 10, true, true},
                        {-97, 10, false, true},  {383, 10, false, true}, {384, 10, false, false},
                        {-384, 10, false, true}, {-385, 10, false, false}, {10, 71, true, true},
                        {10, 72, false, true},   {10, 287, false, true}, {10, 288, false, false},
                        {10, -288, false, true}, {10, -289, false, false}};
  for (const Case& c : cases) {
    TestFrame a(48, 36, kBack), b(48, 36, kBack);
    // The other two corners lie inside the frame, so the first corner alone decides whether the
    // face is accepted.
    TestFace face(c.x, c.y, 5, 5, 20, 30);
    gfx_fill_face_frame(a.data(), 1, &face.f, src.data(), 255);
    gfx_fill_face_tint(b.data(), 1, &face.f, grey);
    EXPECT_EQ(count(covered(a, kBack)) > 0, c.frame) << c.x << "," << c.y;
    EXPECT_EQ(count(covered(b, kBack)) > 0, c.tint) << c.x << "," << c.y;
  }
}

// Past the left border the rows fill solid from column 0, exactly as the colour fill covers them.
TEST(FillFaceFrame, BordersFillSolidLikeTheColourFill) {
  gfx_init();
  ScreenSize s(48, 36);
  TestFrame src = source_frame(48, 36);
  const uint8_t colour[3] = {1, 2, 3};
  const uint8_t black[3] = {0, 0, 0};
  struct Tri {
    int32_t ax, ay, bx, by, cx, cy;
  };
  // All corners stay within the narrower window of the frame fill, so a difference in coverage
  // comes from clipping and not from a refused face. The last one is a flat line on row 18 that
  // runs past both sides.
  const Tri tris[] = {{-10, 5, -10, 30, 20, 17}, {60, -5, 30, 40, 47, 2},  {-30, -30, 80, 10, 5, 70},
                      {0, 0, 47, 35, 0, 35},     {-90, 18, 95, 18, 24, 18}};
  for (const Tri& t : tris) {
    TestFace face(t.ax, t.ay, t.bx, t.by, t.cx, t.cy);
    // Tinting with black gives 0, so the tinted frame starts from a non-zero colour to make its
    // covered pixels visible.
    TestFrame ref(48, 36, kBack), fr(48, 36, kBack), ti(48, 36, 0x00ffffffu);
    gfx_fill_face(ref.data(), 2, &face.f, colour);
    gfx_fill_face_frame(fr.data(), 2, &face.f, src.data(), 255);
    gfx_fill_face_tint(ti.data(), 2, &face.f, black);
    const auto want = covered(ref, kBack);
    EXPECT_EQ(covered(fr, kBack), want) << t.ax << "," << t.ay;
    EXPECT_EQ(covered(ti, 0x00ffffffu), want) << t.ax << "," << t.ay;
  }
  // The left-border triangle: rows 9..25 all start at column 0.
  TestFrame fr(48, 36, kBack);
  TestFace face(-10, 5, -10, 30, 20, 17);
  gfx_fill_face_frame(fr.data(), 2, &face.f, src.data(), 255);
  auto rows = covered(fr, kBack);
  // Rows 9..26 reach into the frame and run from column 0; on the others the triangle lies
  // wholly left of it. The right ends are the edge pixels walked from the unclipped corners.
  for (int y = 0; y < 36; ++y) EXPECT_EQ(rows[y].first, y >= 9 && y <= 26 ? 0 : -1) << y;
  // The edge from (-10, 5) to (20, 17) moves 2.5 columns a row, so it crosses column 0 on row 9
  // and its run of pixels there ends at 1. Row 17 holds the corner at 20.
  EXPECT_EQ(rows[9].second, 1);
  EXPECT_EQ(rows[17].second, 20);
  EXPECT_EQ(rows[25].second, 2);
  // The lower edge falls back 30 columns over 13 rows, which puts its centre at 20 - 9 * 30 / 13 =
  // -0.77 on row 26. The run of edge pixels still reaches column 0, so one pixel remains.
  EXPECT_EQ(rows[26].second, 0);
}

TEST(FillFaceFrame, OpacityLevelsAndFourthByte) {
  gfx_init();
  ScreenSize s(16, 12);
  TestFrame src = source_frame(16, 12);
  // Only the low byte counts and its lowest bit is dropped: 0 and 1 give level 0, 2 gives 1, 200
  // gives 100, and 254, 255 and 511 all give 127.
  const int32_t opacities[] = {0, 1, 2, 128, 200, 254, 255, 256 + 255};
  for (int32_t op : opacities) {
    TestFrame f(16, 12, kBack);
    TestFace face(1, 1, 14, 3, 6, 10);
    gfx_fill_face_frame(f.data(), 3, &face.f, src.data(), op);
    const int32_t level = (op & 255) >> 1;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t p = f.at(x, y);
        if (p == kBack) continue;
        ASSERT_EQ(p, blend_expect(kBack, src_pixel(x, y), level)) << op << " " << x << "," << y;
        // Even at level 0 the covered pixels are written: the colour stays but the top byte
        // becomes 255.
        if (level == 0) {
          EXPECT_EQ(p, kBack | 0xff000000u);
        }
        if (level == 127) {
          EXPECT_EQ(p, src_pixel(x, y) | 0xff000000u);
        }
      }
  }
}

TEST(FillFaceFrame, SharedEdgeBlendsTwice) {
  gfx_init();
  ScreenSize s(16, 16);
  TestFrame src = source_frame(16, 16);
  TestFrame f(16, 16, kBack);
  TestFace t1(2, 2, 13, 2, 2, 13), t2(13, 2, 13, 13, 2, 13);
  gfx_fill_face_frame(f.data(), 0, &t1.f, src.data(), 128);
  gfx_fill_face_frame(f.data(), 0, &t2.f, src.data(), 128);
  // (7, 8) lies on the diagonal shared by both; (3, 3) only in the first, (12, 12) only in the second.
  const uint32_t once = blend_expect(kBack, src_pixel(7, 8), 64);
  EXPECT_EQ(f.at(7, 8), blend_expect(once, src_pixel(7, 8), 64));
  EXPECT_EQ(f.at(3, 3), blend_expect(kBack, src_pixel(3, 3), 64));
  EXPECT_EQ(f.at(12, 12), blend_expect(kBack, src_pixel(12, 12), 64));
}

TEST(FillFaceTint, ColourRules) {
  gfx_init();
  ScreenSize s(10, 10);
  struct Case {
    uint8_t r, g, b;
  };
  const Case cases[] = {{255, 255, 255}, {0, 0, 0}, {128, 64, 200}, {1, 3, 254}};
  const uint32_t before = 0xa1b2c3d4u;
  for (const Case& c : cases) {
    TestFrame f(10, 10, before);
    TestFace face(0, 0, 9, 0, 0, 9);
    const uint8_t rgb[3] = {c.r, c.g, c.b};
    gfx_fill_face_tint(f.data(), 5, &face.f, rgb);
    // Half the colour value picks the coltab row and the old channel byte picks the entry, so 200
    // reads row 100 and 1 reads row 0, like black. The old top byte 0xa1 is cleared.
    const uint32_t want = static_cast<uint32_t>(coltab[(c.r >> 1) * 256 + 0xb2]) << 16 |
                          static_cast<uint32_t>(coltab[(c.g >> 1) * 256 + 0xc3]) << 8 |
                          coltab[(c.b >> 1) * 256 + 0xd4];
    EXPECT_EQ(f.at(0, 0), want);
    EXPECT_EQ(f.at(9, 0), want);
    // (9, 9) is outside the triangle and must keep all four bytes, the top one included.
    EXPECT_EQ(f.at(9, 9), before);
    if (c.r == 255 && c.g == 255 && c.b == 255) {
      EXPECT_EQ(want, before & 0x00ffffffu);
    }
    if (c.r == 0 && c.g == 0 && c.b == 0) {
      EXPECT_EQ(want, 0u);
    }
  }
}

TEST(FillFaceFrame, KernelsMatchTheReference) {
  gfx_init();
  std::mt19937 rng(7);
  std::vector<std::pair<int, int>> sizes = {{1366, 768}, {1280, 720}, {641, 3}, {7, 5}, {1, 1}};
  // Widths 2 to 67 in single steps run the kernels over many short lengths and leftovers, which a
  // few large sizes would miss.
  for (int w = 2; w <= 67; ++w) sizes.push_back({w, 3});
  for (auto [w, h] : sizes) {
    std::vector<uint32_t> src(static_cast<size_t>(w) * h), a(src.size());
    for (uint32_t& p : src) p = rng();
    for (uint32_t& p : a) p = rng();
    // Reference and kernel of each pair start from equal pixels, because both work in place and
    // read what they overwrite.
    std::vector<uint32_t> b = a, c = a, d = a;
    const int32_t level = static_cast<int32_t>(rng() % 128);
    const uint8_t r = static_cast<uint8_t>(rng()), g = static_cast<uint8_t>(rng()),
                  bl = static_cast<uint8_t>(rng());
    span_tint_tables t;
    // The tables depend on the colour only, so one build serves all rows. They come from coltab,
    // which must be filled by then.
    span_tint_tables_build(&t, r, g, bl);
    for (int y = 0; y < h; ++y) {
      const size_t o = static_cast<size_t>(y) * w;
      span_frame_blend_ref(a.data() + o, src.data() + o, w, level);
      span_frame_blend(b.data() + o, src.data() + o, w, level);
      span_tint_ref(c.data() + o, w, r, g, bl);
      span_tint(d.data() + o, w, &t);
    }
    EXPECT_EQ(a, b) << w << "x" << h;
    EXPECT_EQ(c, d) << w << "x" << h;
  }
}

// Every row of the colour table for each channel, every channel value, every run length up to
// 17 and whole 1280 x 720 frames, with the table as built and with one row off the rule (the
// fast tint then reads tables instead of working the rule out).
TEST(FillFaceFrame, TintMatchesTheReferenceOnEveryRow) {
  gfx_init();
  struct tint_case {
    const char* name;
    int32_t w, h;
    int off_rule_row;  // a row with one entry changed, -1 none
  };
  const tint_case cases[] = {
      {"frame", 1280, 720, -1}, {"odd", 641, 3, -1}, {"runs", 17, 9, -1},
      {"single", 1, 1, -1},     {"off rule", 67, 5, 40}, {"off rule frame", 1280, 720, 0},
  };
  std::mt19937 rng(23);
  for (const tint_case& c : cases) {
    const int row = c.off_rule_row;
    const uint8_t kept = row >= 0 ? coltab[row * 256 + 200] : 0;
    // coltab is shared by the whole process, so the old entry is kept and put back after the
    // colour loop. The checks inside that loop are EXPECT, not ASSERT, so a mismatch cannot leave
    // the test before the entry is restored.
    if (row >= 0) coltab[row * 256 + 200] = static_cast<uint8_t>(kept ^ 1);
    std::vector<uint32_t> start(static_cast<size_t>(c.w) * c.h);
    // Blue counts up, green counts down and red steps by 7, which is odd, so 256 pixels in a row
    // show each channel all its byte values. That includes 200, the column of the changed entry.
    for (size_t i = 0; i < start.size(); ++i)
      start[i] = static_cast<uint32_t>(rng() & 0xff000000u) | static_cast<uint32_t>(i & 255) |
                 static_cast<uint32_t>((255 - i) & 255) << 8 | static_cast<uint32_t>(i * 7 & 255) << 16;
    // Whole frames take a few rows; small ones every row on each channel.
    const int step = c.w * c.h > 100000 ? 37 : 1;
    for (int k = 0; k < 128; k += step) {
      // Red reads row k, green row 127 - k, and blue a row stepped by 37, which shares no factor
      // with 128, so with a step of 1 each channel visits all rows. Adding the changed row to blue
      // makes it hit that row at k = 0.
      const uint8_t r = static_cast<uint8_t>(2 * k), g = static_cast<uint8_t>(2 * (127 - k) + 1),
                    b = static_cast<uint8_t>(2 * ((k * 37 + (row >= 0 ? row : 0)) % 128));
      span_tint_tables t;
      span_tint_tables_build(&t, r, g, b);
      if (row >= 0 && (r >> 1 == row || g >> 1 == row || b >> 1 == row)) { EXPECT_FALSE(t.worked) << c.name; }
      std::vector<uint32_t> want = start, got = start;
      for (int32_t y = 0; y < c.h; ++y) {
        // Runs of every length up to 17 along small rows, whole rows otherwise.
        for (int32_t x = 0; x < c.w;) {
          // The minimum keeps a run inside its row. At width 17, row 0 splits into runs of 1, 2,
          // 4, 8 and a last one cut to 2, so starts and lengths both vary.
          const int32_t n = c.w > 64 ? c.w : std::min<int32_t>(c.w - x, 1 + (x + y) % 17);
          span_tint_ref(want.data() + static_cast<size_t>(y) * c.w + x, n, r, g, b);
          span_tint(got.data() + static_cast<size_t>(y) * c.w + x, n, &t);
          x += n;
        }
      }
      EXPECT_EQ(want, got) << c.name << " rows " << (r >> 1) << "," << (g >> 1) << "," << (b >> 1);
    }
    if (row >= 0) coltab[row * 256 + 200] = kept;
  }
}

// Faces anywhere (wild corners, every slot) never write outside a frame of exactly W x H.
TEST(FillFaceFrame, WildFacesStayInTheFrame) {
  gfx_init();
  std::mt19937 rng(11);
  const std::pair<int, int> sizes[] = {{37, 23}, {64, 48}, {5, 3}};
  for (auto [w, h] : sizes) {
    ScreenSize s(w, h);
    TestFrame src = source_frame(w, h);
    TestFrame f(w, h, kBack);
    for (int i = 0; i < 3000; ++i) {
      int32_t c[6];
      for (int k = 0; k < 6; ++k) {
        const int32_t span = (k & 1) ? h : w;
        // The four ranges mix arbitrary 32-bit values, values up to nine frame sizes out, just
        // past the tint's limit of eight, values within the frame fill's limit of two, and corners
        // inside the frame. Odd k are y values and scale with the height.
        switch (rng() % 4) {
          case 0: c[k] = static_cast<int32_t>(rng()); break;
          case 1: c[k] = static_cast<int32_t>(rng() % (18u * span)) - 9 * span; break;
          case 2: c[k] = static_cast<int32_t>(rng() % (4u * span)) - 2 * span; break;
          default: c[k] = static_cast<int32_t>(rng() % span); break;
        }
      }
      TestFace face(c[0], c[1], c[2], c[3], c[4], c[5]);
      const int32_t slot = static_cast<int32_t>(rng() % 10);
      const uint8_t rgb[3] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), 77};
      gfx_fill_face_frame(f.data(), slot, &face.f, src.data(), static_cast<int32_t>(rng() % 256));
      gfx_fill_face_tint(f.data(), slot, &face.f, rgb);
    }
  }
}
}  // namespace
