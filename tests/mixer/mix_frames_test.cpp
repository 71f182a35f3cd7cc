// The frame mixer's ten modes in both directions, exact pixels on small frames, and the luma
// grid's lattices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "gfx/luma_grid.h"
#include "mixer/frame_mixer.h"
#include "mixer/mix_kernels.h"

namespace {
struct screen_guard {
  int32_t w = screen_width, h = screen_height;
  screen_guard(int32_t nw, int32_t nh) {
    screen_width = nw;
    screen_height = nh;
    if (!coltab) gfx_init();
  }
  ~screen_guard() {
    screen_width = w;
    screen_height = h;
  }
};

constexpr uint32_t kA = 0x0A32C864u;  // bytes B 100, G 200, R 50, fourth 10
constexpr uint32_t kB = 0x1EFA64C8u;  // bytes B 200, G 100, R 250, fourth 30

struct mix_case {
  int mode, direction, amount;
  uint32_t first, second;  // every pixel of both frames afterwards
};

TEST(GfxMixFrames, CaseTableOverModesAndDirections) {
  screen_guard g(4, 2);
  mix_lumakey_table_build(0, 0);
  const mix_case cases[] = {
      {0, 0, 0, 0x0A32C864u, 0x1EFA64C8u},     // cross at 0 keeps the first frame
      {0, 1, 0, 0x0A32C764u, 0x0A32C764u},     // reversed: level 255 stops one short
      {0, 0, 77, 0x106EA982u, 0x1EFA64C8u},
      {0, 1, 77, 0x106EA982u, 0x106EA982u},
      {1, 0, 0, 0x0A32C864u, 0x1EFA64C8u},     // lumakey at 0: every weight 0
      {1, 0, 100, 0x13949695u, 0x1EFA64C8u},
      {1, 1, 100, 0x1075A685u, 0x1075A685u},
      {3, 0, 60, 0x05318E59u, 0x1EFA64C8u},
      {3, 0, 200, 0x11A15A92u, 0x1EFA64C8u},
      {3, 1, 60, 0x05318D59u, 0x05318D59u},
      {4, 0, 60, 0x18A7F6C1u, 0x1EFA64C8u},
      {4, 0, 127, 0x28D3D3D3u, 0x1EFA64C8u},   // folds back from white
      {4, 1, 60, 0x18A7F6C1u, 0x18A7F6C1u},
      {5, 0, 60, 0x18A7F6C1u, 0x1EFA64C8u},
      {5, 0, 200, 0x22FFB9F2u, 0x1EFA64C8u},   // saturates
      {5, 1, 200, 0x22FFB9F2u, 0x22FFB9F2u},
      {6, 0, 60, 0x03429A07u, 0x1EFA64C8u},
      {6, 0, 127, 0x13C76463u, 0x1EFA64C8u},   // folds back from black
      {6, 0, 255, 0x1DF963C7u, 0x1EFA64C8u},
      {6, 1, 30, 0x0208B035u, 0x0208B035u},
      {7, 0, 60, 0x0A32C864u, 0x0A32C864u},    // offset: result in the second frame
      {7, 0, 200, 0x0A32C864u, 0x15A28F9Cu},
      {7, 1, 200, 0x0A32C864u, 0x1EFA64C8u},
      {8, 0, 0, 0x0A32C864u, 0x1EFA64C8u},
      {8, 0, 40, 0x0A32C864u, 0x1EFA64C8u},
      {8, 0, 100, 0x1EFA64C8u, 0x1EFA64C8u},
      {8, 1, 100, 0x0A32C864u, 0x0A32C864u},
      {9, 0, 0, 0x0A32C864u, 0x1EFA64C8u},     // lumacutinv at 0 copies nothing
      {9, 0, 150, 0x0A32C864u, 0x1EFA64C8u},
      {9, 0, 255, 0x1EFA64C8u, 0x1EFA64C8u},   // at 255 every pixel below 765
      {9, 1, 90, 0x0A32C864u, 0x0A32C864u},
      {10, 0, 128, 0x0A32C864u, 0x1EFA64C8u},
      {12, 1, 128, 0x1EFA64C8u, 0x1EFA64C8u},  // unknown mode, reversed: only the copy back
      {255, 0, 50, 0x0A32C864u, 0x1EFA64C8u},
  };
  for (const mix_case& c : cases) {
    std::vector<uint32_t> a(8, kA), b(8, kB);
    uint32_t* pa = a.data();
    uint32_t* pb = b.data();
    gfx_mix_frames(&pa, &pb, c.amount, static_cast<uint8_t>(c.mode),
                   static_cast<uint8_t>(c.direction));
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(a[i], c.first) << "mode " << c.mode << " dir " << c.direction << " amount "
                               << c.amount << " pixel " << i;
      ASSERT_EQ(b[i], c.second) << "mode " << c.mode << " dir " << c.direction << " amount "
                                << c.amount << " pixel " << i;
    }
  }
}

// lumashade darkens through the colour table and keeps the amount in both directions.
TEST(GfxMixFrames, LumashadeThroughColourTable) {
  screen_guard g(4, 2);
  mix_lumakey_table_build(0, 0);
  auto shade = [](uint32_t d, int v) {
    const uint8_t* row = coltab + (127 - v) * 256;
    return (d & 0xFF000000u) | uint32_t{row[(d >> 16) & 255]} << 16 |
           uint32_t{row[(d >> 8) & 255]} << 8 | row[d & 255];
  };
  struct {
    int direction;
    uint32_t first, second;
  } cases[] = {
      // S = B: 550 + 600 = 1150 -> level 383 -> v = 127 x 127 / 256 = 63.
      {0, shade(kA, 63), kB},
      // S = A, amount not inverted: 350 + 600 = 950 -> level 316 -> v = 127 x 60 / 256 = 29.
      {1, shade(kB, 29), shade(kB, 29)},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> a(8, kA), b(8, kB);
    uint32_t* pa = a.data();
    uint32_t* pb = b.data();
    gfx_mix_frames(&pa, &pb, 100, 2, static_cast<uint8_t>(c.direction));
    EXPECT_EQ(a[3], c.first) << c.direction;
    EXPECT_EQ(b[5], c.second) << c.direction;
  }
  EXPECT_NE(shade(kA, 63), kA);
}

// offset displaces the first frame by the second's brightness, whole pixels, clamped at the
// edges, and leaves the first frame alone.
TEST(GfxMixFrames, OffsetDisplacesIntoSecondFrame) {
  screen_guard g(4, 2);
  std::vector<uint32_t> a(8), b(8, 0x00FFFFFFu);
  for (int i = 0; i < 8; ++i) a[i] = 0x01000000u * static_cast<uint32_t>(i + 1) + i;
  const std::vector<uint32_t> a0 = a;
  uint32_t* pa = a.data();
  uint32_t* pb = b.data();
  // B + G = 510, amount 2: (1020 mod 65536) >> 9 = 1 pixel right and down.
  gfx_mix_frames(&pa, &pb, 2, 7, 0);
  EXPECT_EQ(a, a0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      int sx = x + 1 < 3 ? x + 1 : 3, sy = 1;
      EXPECT_EQ(b[y * 4 + x], a0[sy * 4 + sx]) << x << "," << y;
    }
}

TEST(GfxMixFrames, NullFramesAreIgnored) {
  screen_guard g(4, 2);
  std::vector<uint32_t> a(8, kA);
  uint32_t* pa = a.data();
  uint32_t* none = nullptr;
  gfx_mix_frames(&pa, &none, 50, 0, 1);
  gfx_mix_frames(nullptr, &pa, 50, 0, 0);
  EXPECT_EQ(a[0], kA);
}

std::vector<gfx_grid_point> corners(const std::vector<uint32_t>& f, gfx_grid_lattice k,
                                    gfx_grid_lattice c, std::vector<gfx_grid_point>* centre) {
  std::vector<gfx_grid_point> out(65 * 49);
  centre->assign(64 * 48, {});
  gfx_luma_grid_points(f.data(), k, c, out.data(), centre->data());
  return out;
}

TEST(GfxLumaGrid, PointsMoveWithBrightness) {
  screen_guard g(640, 480);
  std::vector<gfx_grid_point> cen;
  const gfx_grid_lattice push{0, 0, 256, 256};
  // Black: d = -19, every point 19 pixels left and up; white: 19 right and down.
  std::vector<uint32_t> black(640 * 480, 0), white(640 * 480, 0x00FFFFFFu);
  auto kb = corners(black, push, push, &cen);
  EXPECT_EQ(kb[0].x, -19);
  EXPECT_EQ(kb[0].y, -19);
  EXPECT_EQ(kb[64].x, 639 - 19);                 // column 64 sits at W - 1
  EXPECT_EQ(kb[48 * 65 + 64].y, 479 - 19);
  EXPECT_EQ(kb[1].x, 639 / 64 - 19);             // (1 x 640 - 1) / 64 = 9
  EXPECT_EQ(cen[0].x, -19);
  auto kw = corners(white, push, push, &cen);
  EXPECT_EQ(kw[0].x, 19);
  EXPECT_EQ(kw[3 * 65 + 5].x, (5 * 640 - 1) / 64 + 19);
  EXPECT_EQ(kw[3 * 65 + 5].y, (3 * 480 - 1) / 48 + 19);
  EXPECT_EQ(cen[47 * 64 + 63].y, (47 * 480 - 1) / 48 + 19);

  // Offsets move a lattice as a whole; factors scale in 1/256 pixel per step.
  auto ko = corners(white, {5, -7, 128, -512}, {30, 40, 0, 0}, &cen);
  EXPECT_EQ(ko[65 + 2].x, 5 + (2 * 640 - 1) / 64 + 128 * 19 / 256);
  EXPECT_EQ(ko[65 + 2].y, -7 + (480 - 1) / 48 - 512 * 19 / 256);
  EXPECT_EQ(cen[65].x, 30 + (640 - 1) / 64);  // centre (1, 1) takes the corner base position
  EXPECT_EQ(cen[65].y, 40 + (480 - 1) / 48);

  // Centre samples sit half a cell right of and below the corner samples: one bright pixel
  // at centre (0, 0)'s sample moves that point only.
  std::vector<uint32_t> dot(640 * 480, 0);
  dot[(480 / 96) * 640 + 640 / 128] = 0x00FFFFFFu;
  auto kd = corners(dot, push, push, &cen);
  EXPECT_EQ(kd[0].x, -19);
  EXPECT_EQ(cen[0].x, 19);
  EXPECT_EQ(cen[1].x, (640 - 1) / 64 - 19);
  // Grey 20 per channel: 60 / 20 - 19 = -16, truncated steps.
  std::vector<uint32_t> grey(640 * 480, 0x00141414u);
  auto kg = corners(grey, {0, 0, 100, 100}, push, &cen);
  EXPECT_EQ(kg[0].x, 100 * -16 / 256);  // -6, truncated toward zero
}

// The grid is computed on the picture before the clear, then drawn in the documented order.
TEST(GfxLumaGrid, DrawsLinesFromLatticesTakenBeforeClear) {
  screen_guard g(320, 240);
  const uint8_t colour[3] = {255, 128, 0};
  std::vector<uint32_t> white(320 * 240, 0x00FFFFFFu);
  std::vector<uint32_t> drawn = white;
  gfx_luma_grid(drawn.data(), 1, 0, 0, 256, 256, 3, 3, 0, 0, colour, 200);

  std::vector<gfx_grid_point> k(65 * 49), c(64 * 48);
  gfx_luma_grid_points(white.data(), {0, 0, 256, 256}, {3, 3, 0, 0}, k.data(), c.data());
  std::vector<uint32_t> ref(320 * 240, 0);
  auto K = [&](int x, int y) { return k[y * 65 + x]; };
  auto C = [&](int x, int y) { return c[y * 64 + x]; };
  auto line = [&](gfx_grid_point a, gfx_grid_point b) {
    gfx_line_aa(ref.data(), a.x, a.y, b.x, b.y, colour, 200, 0);
  };
  for (int r = 0; r < 48; ++r)
    for (int kk = 1; kk < 64; ++kk) {
      line(K(kk, r), C(kk - 1, r));
      line(C(kk - 1, r), K(kk, r + 1));
      line(K(kk, r), C(kk, r));
      line(C(kk, r), K(kk, r + 1));
    }
  EXPECT_EQ(drawn, ref);
  int lit = 0;
  for (uint32_t p : drawn) lit += p != 0;
  EXPECT_GT(lit, 1000);
  EXPECT_LT(lit, 320 * 240);

  std::vector<uint32_t> from_black(320 * 240, 0);
  gfx_luma_grid(from_black.data(), 1, 0, 0, 256, 256, 3, 3, 0, 0, colour, 200);
  EXPECT_NE(from_black, drawn);
}
}  // namespace
