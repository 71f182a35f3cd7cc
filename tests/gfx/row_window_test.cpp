// Row windows: lines, rings and discs drawn band by band, each band under its own window,
// give the picture drawn whole, and write nothing outside the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/rng.h"
#include "gfx/clip.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "gfx/rings.h"
#include "tests/gfx/raster_fixture.h"

namespace {
// One random scene of every windowed primitive over a frame of w x h, some far outside it.
void row_window_scene(uint32_t* f, int32_t w, int32_t h, uint32_t seed) {
  uint32_t s = seed;
  auto r = [&s](int32_t lo, int32_t hi) {
    s = s * 1103515245u + 12345u;
    return lo + static_cast<int32_t>((s >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  for (int i = 0; i < 60; ++i) {
    const uint8_t c[3] = {static_cast<uint8_t>(r(0, 255)), static_cast<uint8_t>(r(0, 255)),
                          static_cast<uint8_t>(r(0, 255))};
    const int32_t x0 = r(-w, 2 * w), y0 = r(-h, 2 * h), x1 = r(-w, 2 * w), y1 = r(-h, 2 * h);
    const int32_t op = r(0, 300), rad = r(0, w);
    switch (i % 9) {
      case 0: gfx_line_aa(f, x0, y0, x1, y1, c, op, i & 1); break;
      case 1: gfx_line_aa_step(f, x0, y0, x1, y1, r(1, 4), c, op, i & 2); break;
      case 2: gfx_line(f, x0, y0, x1, y1, c); break;
      case 3: gfx_line_step(f, x0, y0, x1, y1, r(1, 3), c); break;
      case 4: gfx_line_blend(f, x0, y0, x1, y1, c, r(0, 127)); break;
      case 5: gfx_ring(f, x0 / 2 + w / 4, y0 / 2 + h / 4, rad, c); break;
      case 6: gfx_ring_alpha(f, x0 / 2 + w / 4, y0 / 2 + h / 4, rad, c, op); break;
      case 7: gfx_ring_aa(f, x0 / 2 + w / 4, y0 / 2 + h / 4, rad, c, op); break;
      default: gfx_disc_aa(f, x0 / 2 + w / 4, y0 / 2 + h / 4, rad / 2, c, op); break;
    }
  }
}

TEST(RowWindow, BandsGiveTheWholePicture) {
  if (!coltab) gfx_init();
  struct Size {
    int32_t w, h;
  };
  for (const Size sz : {Size{97, 61}, Size{64, 33}, Size{3, 5}}) {
    ScreenSize screen(sz.w, sz.h);
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      TestFrame whole(sz.w, sz.h, 0x10203040u);
      row_window_scene(whole.data(), sz.w, sz.h, seed);
      TestFrame banded(sz.w, sz.h, 0x10203040u);
      // Uneven bands, the last one reaching past the frame.
      const int32_t cuts[] = {0, 1, sz.h / 3, sz.h / 3 + 2, sz.h - 1, sz.h + 40};
      for (size_t b = 0; b + 1 < sizeof cuts / sizeof cuts[0]; ++b) {
        if (cuts[b + 1] <= cuts[b]) continue;
        TestFrame alone(sz.w, sz.h, 0x10203040u);
        {
          gfx_row_window window(cuts[b], cuts[b + 1]);
          row_window_scene(banded.data(), sz.w, sz.h, seed);
          row_window_scene(alone.data(), sz.w, sz.h, seed);
        }
        for (int32_t y = 0; y < sz.h; ++y)
          if (y < cuts[b] || y >= cuts[b + 1]) {
            for (int32_t x = 0; x < sz.w; ++x) ASSERT_EQ(alone.at(x, y), 0x10203040u) << x << "," << y;
          }
      }
      EXPECT_EQ(banded.px, whole.px) << sz.w << "x" << sz.h << " seed " << seed;
    }
  }
  EXPECT_EQ(gfx_row_clip.lo, 0);
  EXPECT_GE(gfx_row_clip.hi, 1 << 30);
}
}  // namespace

namespace {
// Rings about as large as the frame's farthest corner, drawn on the frame and on a frame wide
// enough to hold them whole, then cut to the same place: a ring that encloses the frame is
// left out only when none of its pixels would land there.
TEST(RowWindow, RingsThatEncloseTheFrameDrawWhatTheyWouldDraw) {
  if (!coltab) gfx_init();
  const uint8_t c[3] = {200, 100, 50};
  const int32_t w = 40, h = 30, big = 160, off = 60;
  for (const int32_t cx : {20, 3, -5, 44}) {
    for (const int32_t cy : {15, 0, 33}) {
      const int32_t dx = std::max(std::abs(cx), std::abs(cx - (w - 1)));
      const int32_t dy = std::max(std::abs(cy), std::abs(cy - (h - 1)));
      const int32_t corner = static_cast<int32_t>(std::sqrt(double(dx) * dx + double(dy) * dy));
      for (int32_t r = corner - 6; r <= corner + 6; ++r)
        for (int kind = 0; kind < 3; ++kind) {
          auto ring = [&](uint32_t* f, int32_t x, int32_t y) {
            if (kind == 0) gfx_ring(f, x, y, r, c);
            else if (kind == 1) gfx_ring_alpha(f, x, y, r, c, 150);
            else gfx_ring_aa(f, x, y, r, c, 150);
          };
          TestFrame small(w, h, 0x01010101u), wide(big, big, 0x01010101u);
          {
            ScreenSize screen(w, h);
            ring(small.data(), cx, cy);
          }
          {
            ScreenSize screen(big, big);
            ring(wide.data(), cx + off, cy + off);
          }
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
              ASSERT_EQ(small.at(x, y), wide.at(x + off, y + off)) << kind << " r " << r << " at " << cx << "," << cy;
        }
    }
  }
}
}  // namespace
