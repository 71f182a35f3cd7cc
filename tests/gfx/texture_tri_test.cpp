#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "gfx/image.h"
#include "gfx/texture_tri.h"
#include "gfx/texture_tri_kernels.h"
#include "tests/gfx/raster_fixture.h"

namespace {
constexpr uint32_t kBack = 0xee000000u;

// Texel (x, y) holds y << 16 | x, so every written pixel tells where it came from.
struct Texture {
  image img{};
  Texture(int32_t w, int32_t h) {
    EXPECT_EQ(img_alloc32(&img, w, h), 1);
    uint32_t* p = reinterpret_cast<uint32_t*>(img.pixels);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
  }
  ~Texture() { img_free(&img); }
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
};

struct Corner {
  int32_t x, y;
  float z, u, v;
};

struct TexFace {
  vertex v[3] = {};
  face f = {};
  TexFace(const Corner& a, const Corner& b, const Corner& c, image* tex) {
    const Corner* cs[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
      v[i].sx = cs[i]->x, v[i].sy = cs[i]->y, v[i].tz = cs[i]->z;
      v[i].u = cs[i]->u, v[i].v = cs[i]->v;
    }
    f.a = &v[0], f.b = &v[1], f.c = &v[2], f.texture = tex;
  }
  TexFace(const TexFace&) = delete;
  TexFace& operator=(const TexFace&) = delete;
};

int written(const TestFrame& f) {
  int n = 0;
  for (uint32_t p : f.px) n += p != kBack;
  return n;
}

// Flat top at row 0 over a 5 x 5 texture (U = 4u, V = 4v, z = 1): the bottom corner's row is
// never drawn, and row r spans columns 0 .. 7 - r reading texel row trunc((r + 1) / 2).
TEST(TexturedTriangle, ExactFlatTopTriangle) {
  ScreenSize s(10, 10);
  Texture tex(5, 5);
  TestFrame f(10, 10, kBack);
  TexFace face({0, 0, 1, 0, 0}, {8, 0, 1, 1, 0}, {0, 8, 1, 0, 1}, &tex.img);
  r3d_draw_face_textured(f.data(), 0, &face.f, 0);
  const uint32_t row0[8] = {0, 0, 0, 1, 1, 2, 2, 3};  // U steps by 3.5 / 8
  for (int x = 0; x < 8; ++x) EXPECT_EQ(f.at(x, 0), row0[x]) << x;
  const uint32_t row3[5] = {0, 0, 0, 1, 1};  // U steps by 0.4
  for (int x = 0; x < 5; ++x) EXPECT_EQ(f.at(x, 3), 2u << 16 | row3[x]) << x;
  EXPECT_EQ(f.at(0, 6), 3u << 16);
  EXPECT_EQ(f.at(1, 6), 3u << 16);
  for (int y = 0; y < 10; ++y) {
    int n = 0;
    for (int x = 0; x < 10; ++x) n += f.at(x, y) != kBack;
    EXPECT_EQ(n, y < 7 ? 8 - y : 0) << "row " << y;
  }
  // The face-drawer form draws the same.
  TestFrame g(10, 10, kBack);
  r3d_textured_face_drawer(g.data(), 9, &face.f);
  EXPECT_EQ(g.px, f.px);
}

TEST(TexturedTriangle, ShapesThatDrawNothingOrStopEarly) {
  ScreenSize s(12, 12);
  Texture tex(4, 4);
  struct Case {
    Corner a, b, c;
    int rows_first, rows_last;  // drawn rows, -1 when none
  };
  const Case cases[] = {
      {{1, 5, 1, 0, 0}, {9, 5, 1, 1, 0}, {4, 5, 1, 0, 1}, -1, -1},   // one row
      {{2, 2, 1, 0, 0}, {10, 9, 1, 1, 0}, {2, 9, 1, 0, 1}, 2, 8},    // flat bottom stops at 8
      {{2, 3, 1, 0, 0}, {10, 3, 1, 1, 0}, {6, 11, 1, 0, 1}, 3, 9},   // flat top from its row; the tracks meet on row 10
      {{5, -6, 1, 0, 0}, {11, 20, 1, 1, 0}, {0, 20, 1, 0, 1}, 0, 11}, // across top and bottom
  };
  for (const Case& c : cases) {
    TestFrame f(12, 12, kBack);
    TexFace face(c.a, c.b, c.c, &tex.img);
    r3d_draw_face_textured(f.data(), 1, &face.f, 0);
    int first = -1, last = -1;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        if (f.at(x, y) != kBack) {
          if (first < 0) first = y;
          last = y;
        }
    EXPECT_EQ(first, c.rows_first) << c.a.x << "," << c.a.y;
    EXPECT_EQ(last, c.rows_last) << c.a.x << "," << c.a.y;
  }
}

// The part above the frame is walked as if drawn: the visible rows equal the lower rows of the
// same triangle drawn whole in a taller frame.
TEST(TexturedTriangle, TopAboveTheFrameContinuesTheTexture) {
  Texture tex(5, 5);
  std::vector<uint32_t> whole;
  {
    ScreenSize s(10, 14);
    TestFrame f(10, 14, kBack);
    TexFace face({0, 0, 1, 0, 0}, {8, 0, 1, 1, 0}, {0, 8, 1, 0, 1}, &tex.img);
    r3d_draw_face_textured(f.data(), 2, &face.f, 0);
    whole = f.px;
  }
  ScreenSize s(10, 10);
  TestFrame f(10, 10, kBack);
  TexFace face({0, -4, 1, 0, 0}, {8, -4, 1, 1, 0}, {0, 4, 1, 0, 1}, &tex.img);
  r3d_draw_face_textured(f.data(), 2, &face.f, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const uint32_t want = y + 4 < 14 ? whole[static_cast<size_t>(y + 4) * 10 + x] : kBack;
      ASSERT_EQ(f.at(x, y), want) << x << "," << y;
    }
}

TEST(TexturedSpan, ColumnsWritten) {
  ScreenSize s(20, 2);
  Texture tex(64, 1);
  r3d_texture_rows* rows = r3d_slot_texture_rows(3);
  ASSERT_TRUE(rows);
  ASSERT_EQ(r3d_texture_rows_fill(rows, &tex.img), 1);
  struct Case {
    double xa, xb, ua, ub;
    int first, last;        // columns written
    uint32_t first_texel;
  };
  const Case cases[] = {
      {10.7, 20.2, 0, 10.5, 10, 19, 0},
      {20.2, 10.7, 10.5, 0, 10, 19, 0},   // ends in either order
      {-5.5, 10.5, 0, 17, 0, 11, 5},      // advanced 5.5 steps of 1 texel
      {10, 30.5, 0, 21.5, 10, 19, 0},     // stops at W - 1
      {3, 3, 0, 1, -1, -1, 0},            // ends meet
      {-9, 0, 0, 1, -1, -1, 0},           // right end at 0
      {20, 25, 0, 1, -1, -1, 0},          // left end at W
  };
  for (const Case& c : cases) {
    TestFrame f(20, 2, kBack);
    r3d_span_textured(f.data(), rows, c.xa, c.xb, c.ua, c.ub, 0, 0, 1, 1, 20, 0);
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(f.at(x, 0), kBack);
      const bool in = c.first >= 0 && x >= c.first && x <= c.last;
      EXPECT_EQ(f.at(x, 1) != kBack, in) << c.xa << " " << x;
    }
    if (c.first >= 0) {
      EXPECT_EQ(f.at(c.first, 1), c.first_texel) << c.xa;
      if (c.xa == -5.5) {
        for (int x = 0; x <= 11; ++x) EXPECT_EQ(f.at(x, 1), static_cast<uint32_t>(5 + x));
      }
    }
  }
  TestFrame f(20, 2, kBack);
  r3d_span_textured(f.data(), rows, 0, 19, 0, 19, 0, 0, 1, 1, 20, 1);  // skip
  EXPECT_EQ(written(f), 0);
}

// Equal screen steps cover growing texture steps when the far end is deeper.
TEST(TexturedSpan, PerspectiveAndAffine) {
  ScreenSize s(16, 1);
  Texture tex(64, 1);
  r3d_texture_rows rows{};
  ASSERT_EQ(r3d_texture_rows_fill(&rows, &tex.img), 1);
  TestFrame affine(16, 1, kBack), persp(16, 1, kBack);
  // z = 1 both ends: U = 0 .. 63 over 16 columns.
  r3d_span_textured(affine.data(), &rows, 0, 15, 0, 63, 0, 0, 1, 1, 0, 0);
  // z = 1 on the left, 4 on the right.
  r3d_span_textured(persp.data(), &rows, 0, 15, 0, 63 * 0.25, 0, 0, 1, 0.25, 0, 0);
  std::vector<int> da, dp;
  for (int x = 1; x < 16; ++x) {
    ASSERT_GE(persp.at(x, 0), persp.at(x - 1, 0));
    da.push_back(static_cast<int>(affine.at(x, 0) - affine.at(x - 1, 0)));
    dp.push_back(static_cast<int>(persp.at(x, 0) - persp.at(x - 1, 0)));
  }
  for (int d : da) EXPECT_TRUE(d == 3 || d == 4);
  EXPECT_LE(dp.front(), 2);
  EXPECT_GE(dp.back(), 6);
}

TEST(TexturedTriangle, TextureEdgesAndBadInput) {
  ScreenSize s(16, 16);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int32_t tw, th;
    Corner a, b, c;
    bool draws;
    uint32_t max_col, max_row;  // bounds on what the written texels may be
  };
  const Case cases[] = {
      {4, 1, {0, 0, 1, 0, 0}, {15, 0, 1, 1, 0}, {0, 15, 1, 0, 1}, true, 3, 0},  // one row tall
      {2, 5000, {0, 0, 1, 0, 0}, {15, 0, 1, 1, 0}, {0, 15, 1, 0, 1}, true, 1, 4095},  // 4096 rows
      {8, 8, {0, 0, 1, 3, 0}, {15, 0, 1, -2, 0}, {0, 15, 1, 9, 1}, true, 7, 7},  // u outside 0..1
      {8, 8, {0, 0, 1, nan, nan}, {15, 0, 1, inf, 0}, {0, 15, 1, 0, -inf}, true, 7, 7},
      {8, 8, {0, 0, 0, 0, 0}, {15, 0, 1, 1, 0}, {0, 15, 1, 0, 1}, false, 0, 0},   // z at the eye
      {8, 8, {0, 0, 1, 0, 0}, {15, 0, -2, 1, 0}, {0, 15, 1, 0, 1}, false, 0, 0},  // behind
      {8, 8, {0, 0, 1, 0, 0}, {15, 0, nan, 1, 0}, {0, 15, 1, 0, 1}, false, 0, 0},
      {8, 8, {0, 0, 1, 0, 0}, {15, 0, inf, 1, 0}, {0, 15, 1, 0, 1}, false, 0, 0},
      {8, 8, {0, 0, 1e-30f, 1, 1}, {15, 0, 1, 1, 0}, {0, 15, 1, 0, 1}, true, 7, 7},  // very near
  };
  for (const Case& c : cases) {
    Texture tex(c.tw, c.th);
    TestFrame f(16, 16, kBack);
    TexFace face(c.a, c.b, c.c, &tex.img);
    r3d_draw_face_textured(f.data(), 4, &face.f, 0);
    EXPECT_EQ(written(f) > 0, c.draws) << c.tw << "x" << c.th;
    uint32_t max_col = 0, max_row = 0;
    for (uint32_t p : f.px)
      if (p != kBack) {
        max_col = std::max(max_col, p & 0xffffu);
        max_row = std::max(max_row, p >> 16);
      }
    if (c.draws) {
      EXPECT_LE(max_col, c.max_col) << c.tw << "x" << c.th;
      EXPECT_LE(max_row, c.max_row) << c.tw << "x" << c.th;
    }
    if (c.th == 5000) {
      EXPECT_EQ(max_row, 4095u);
    }
  }
  // No texture, an 8-bit texture, a bad slot: nothing drawn.
  Texture tex(4, 4);
  image grey{};
  grey.kind = 1, grey.width = 4, grey.height = 4, grey.pixels = tex.img.pixels;
  TestFrame f(16, 16, kBack);
  TexFace none({0, 0, 1, 0, 0}, {15, 0, 1, 1, 0}, {0, 15, 1, 0, 1}, nullptr);
  r3d_draw_face_textured(f.data(), 0, &none.f, 0);
  TexFace eight({0, 0, 1, 0, 0}, {15, 0, 1, 1, 0}, {0, 15, 1, 0, 1}, &grey);
  r3d_draw_face_textured(f.data(), 0, &eight.f, 0);
  TexFace good({0, 0, 1, 0, 0}, {15, 0, 1, 1, 0}, {0, 15, 1, 0, 1}, &tex.img);
  r3d_draw_face_textured(f.data(), 10, &good.f, 0);
  r3d_draw_face_textured(f.data(), -1, &good.f, 0);
  EXPECT_EQ(written(f), 0);
  // skip: the row table is refilled, the frame is left alone.
  r3d_draw_face_textured(f.data(), 6, &good.f, 1);
  EXPECT_EQ(written(f), 0);
  EXPECT_EQ(r3d_slot_texture_rows(6)->row[0], reinterpret_cast<const uint32_t*>(tex.img.pixels));
  EXPECT_EQ(r3d_slot_texture_rows(6)->row[4095], reinterpret_cast<const uint32_t*>(tex.img.pixels) + 12);
}

TEST(TexturedSpan, KernelMatchesTheReference) {
  std::mt19937 rng(5);
  Texture tex(37, 29);
  r3d_texture_rows rows{};
  ASSERT_EQ(r3d_texture_rows_fill(&rows, &tex.img), 1);
  std::uniform_real_distribution<double> pos(-50, 80), depth(0.01, 3);
  const int lengths[] = {1366, 1, 3, 63, 64, 65, 641, 1280};
  for (int i = 0; i < 400; ++i) {
    const int n = lengths[i % 8];
    std::vector<uint32_t> a(static_cast<size_t>(n), kBack), b = a;
    double w0 = 1 / depth(rng), w1 = 1 / depth(rng);
    double u0 = pos(rng) * w0, u1 = pos(rng) * w1, v0 = pos(rng) * w0, v1 = pos(rng) * w1;
    if (i % 50 == 7) w1 = -w1;  // a sign change: huge and infinite quotients
    if (i % 50 == 9) u1 = std::numeric_limits<double>::quiet_NaN();
    if (i % 4 == 1) w0 = w1 = 1;  // flat faces, as the kaleidoscope draws
    if (i % 100 == 13) u0 = std::numeric_limits<double>::quiet_NaN();
    const double du = (u1 - u0) / n, dv = (v1 - v0) / n, dw = (w1 - w0) / n;
    tex_span_ref(a.data(), n, u0, v0, w0, du, dv, dw, rows.row, 36, r3d_texture_rows_max - 1);
    tex_span(b.data(), n, u0, v0, w0, du, dv, dw, rows.row, 36, r3d_texture_rows_max - 1);
    ASSERT_EQ(a, b) << i;
  }
}

// Wild corners and depths on frames of exactly W x H: nothing is written outside.
TEST(TexturedTriangle, WildFacesStayInTheFrame) {
  std::mt19937 rng(3);
  Texture tex(9, 7);
  const std::pair<int, int> sizes[] = {{37, 23}, {5, 3}, {64, 48}};
  for (auto [w, h] : sizes) {
    ScreenSize s(w, h);
    TestFrame f(w, h, kBack);
    for (int i = 0; i < 2000; ++i) {
      Corner c[3];
      for (Corner& k : c) {
        k.x = rng() % 3 ? static_cast<int32_t>(rng() % (6u * w)) - 3 * w : static_cast<int32_t>(rng());
        k.y = rng() % 3 ? static_cast<int32_t>(rng() % (6u * h)) - 3 * h : static_cast<int32_t>(rng());
        k.z = (rng() % 10 == 0) ? -1.0f : static_cast<float>(rng() % 1000 + 1) / 100.0f;
        k.u = static_cast<float>(static_cast<int32_t>(rng() % 400) - 100) / 100.0f;
        k.v = static_cast<float>(static_cast<int32_t>(rng() % 400) - 100) / 100.0f;
      }
      TexFace face(c[0], c[1], c[2], &tex.img);
      r3d_draw_face_textured(f.data(), static_cast<int32_t>(rng() % 10), &face.f, 0);
    }
    for (uint32_t p : f.px)
      if (p != kBack) {
        ASSERT_TRUE((p & 0xffffu) < 9 && (p >> 16) < 7);
      }
  }
}

TEST(ShrinkFace, Factors) {
  TestFace tf(0, 0, 10, 0, 0, 11);
  tf.v[0].u = 0.25f, tf.v[1].tz = 3.0f, tf.v[2].intensity = 9;
  tf.f.tag = 77;
  struct Case {
    float factor;
    int32_t x[3], y[3];
  };
  const Case cases[] = {
      {1.0f, {0, 10, 0}, {0, 0, 11}},
      {0.0f, {3, 3, 3}, {3, 3, 3}},   // trunc(10 / 3), trunc(11 / 3)
      {0.5f, {1, 6, 1}, {1, 1, 7}},
  };
  for (const Case& c : cases) {
    face* out = r3d_shrink_face(2, &tf.f, c.factor);
    ASSERT_TRUE(out);
    const vertex* v[3] = {out->a, out->b, out->c};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(v[i]->sx, c.x[i]) << c.factor << " " << i;
      EXPECT_EQ(v[i]->sy, c.y[i]) << c.factor << " " << i;
    }
    EXPECT_EQ(out->a->u, 0.25f);
    EXPECT_EQ(out->b->tz, 3.0f);
    EXPECT_EQ(out->c->intensity, 9);
    EXPECT_EQ(out->tag, 77u);
    EXPECT_NE(out->a, tf.f.a);
  }
  // The given face is untouched.
  EXPECT_EQ(tf.v[1].sx, 10);
  EXPECT_EQ(tf.v[2].sy, 11);
  // Truncation is toward zero: the centroid (-13.33, -13.33) lands on -13.
  TestFace neg(-10, -10, -20, -10, -10, -20);
  face* out = r3d_shrink_face(0, &neg.f, 0.0f);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->a->sx, -13);
  EXPECT_EQ(out->c->sy, -13);
  // Far corners never overflow.
  TestFace wild(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0);
  ASSERT_TRUE(r3d_shrink_face(1, &wild.f, 1000.0f));
  EXPECT_EQ(r3d_shrink_face(10, &tf.f, 0.5f), nullptr);
  EXPECT_EQ(r3d_shrink_face(-1, &tf.f, 0.5f), nullptr);
}

// Each slot has its own scratch face, so threads drawing in different slots shrink together.
TEST(ShrinkFace, SlotsAreIndependent) {
  std::vector<std::thread> threads;
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &bad] {
      TestFace tf(t * 30, 0, t * 30 + 30, 0, t * 30, 30);
      for (int i = 0; i < 2000; ++i) {
        face* out = r3d_shrink_face(t, &tf.f, 0.0f);
        if (!out || out->a->sx != t * 30 + 10 || out->b->sy != 10) ++bad[t];
      }
    });
  for (std::thread& th : threads) th.join();
  for (int b : bad) EXPECT_EQ(b, 0);
}

// Faces drawn last first over a cover give the frame of drawing them in order: random
// overlapping faces, flat and in depth, partly off the frame, at 1280 x 720 and small odd sizes.
TEST(TexturedTriangle, CoveredFacesDrawnLastFirstEqualFacesInOrder) {
  std::mt19937 rng(11);
  Texture big(97, 61), small(5, 3);
  struct Case {
    int32_t w, h, faces;
  };
  std::vector<Case> cases = {{1280, 720, 12}, {1, 1, 5}, {3, 7, 9}, {67, 5, 20}, {33, 41, 64}, {65, 64, 40}};
  for (const Case& c : cases) {
    ScreenSize s(c.w, c.h);
    std::vector<std::unique_ptr<TexFace>> faces;
    for (int32_t i = 0; i < c.faces; ++i) {
      const bool flat = rng() % 2;
      Corner k[3];
      for (Corner& p : k) {
        p.x = static_cast<int32_t>(rng() % (2u * c.w + 2)) - c.w / 2;
        p.y = static_cast<int32_t>(rng() % (2u * c.h + 2)) - c.h / 2;
        p.z = flat ? 1.0f : static_cast<float>(rng() % 900 + 50) / 100.0f;
        p.u = static_cast<float>(rng() % 1000) / 999.0f;
        p.v = static_cast<float>(rng() % 1000) / 999.0f;
      }
      faces.push_back(std::make_unique<TexFace>(k[0], k[1], k[2], rng() % 3 ? &big.img : &small.img));
    }
    TestFrame plain(c.w, c.h, kBack), covered(c.w, c.h, kBack);
    for (auto& f : faces) r3d_draw_face_textured(plain.data(), 3, &f->f, 0);
    r3d_cover cover;
    r3d_cover_reset(&cover, c.h, c.faces);
    for (size_t i = faces.size(); i-- > 0;) r3d_draw_face_textured_under(covered.data(), 3, &faces[i]->f, &cover);
    ASSERT_EQ(plain.px, covered.px) << c.w << "x" << c.h;
    if (c.w > 2) { EXPECT_GT(written(plain), 0) << c.w << "x" << c.h; }  // the tiny ones may get no span
    // A cover past its faces, or for another frame height, draws nothing more.
    TexFace extra({0, 0, 1, 0, 0}, {c.w, 0, 1, 1, 0}, {0, c.h, 1, 0, 1}, &big.img);
    const std::vector<uint32_t> before = covered.px;
    r3d_draw_face_textured_under(covered.data(), 3, &extra.f, &cover);
    r3d_cover_reset(&cover, c.h + 1, 1);
    r3d_draw_face_textured_under(covered.data(), 3, &extra.f, &cover);
    EXPECT_EQ(covered.px, before);
  }
}
}  // namespace
