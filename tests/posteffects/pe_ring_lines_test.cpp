// Ring sums by line passes against a plain sum of the eight clamped ring points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "posteffects/kernels/ring_lines.h"

namespace {
// Slow reference for the fast sums: each pixel adds an eighth of the values at its eight ring
// points, d away along the rows, columns and diagonals.
std::vector<uint8_t> plain_ring_sums(const std::vector<uint8_t>& val, const std::vector<uint8_t>& dist, int32_t w,
                                     int32_t h) {
  std::vector<uint8_t> out(val.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t d = dist[static_cast<size_t>(y) * w + x];
      // A point that would leave the frame falls back to the pixel's own coordinate, not to the
      // edge, and each axis does so alone. With w = 5, x = 3, d = 2: l = 1, but r = 3 because 5 is
      // outside.
      const int32_t l = x - d >= 0 ? x - d : x, r = x + d < w ? x + d : x;
      const int32_t u = y - d >= 0 ? y - d : y, dn = y + d < h ? y + d : y;
      // Dividing before adding keeps the total in a byte: 8 x (255 / 8) = 248.
      auto P = [&](int32_t px, int32_t py) { return val[static_cast<size_t>(py) * w + px] / 8; };
      out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(P(l, y) + P(r, y) + P(x, u) + P(x, dn) + P(l, u) +
                                                                 P(r, u) + P(l, dn) + P(r, dn));
    }
  return out;
}

struct plane_case {
  int32_t w, h;
  int max_d;     // distances 0 .. max_d
  bool stripes;  // hard stripes of the largest distance reach every edge
};

TEST(RingLines, SumsEqualThePlainRingOnEveryShapeAndDistance) {
  if (!ring_lines_cpu()) GTEST_SKIP() << "no AVX-512 VBMI";
  const plane_case cases[] = {
      {1, 1, 255, false},    {2, 1, 255, false},    {1, 2, 255, false},   {2, 3, 3, false},
      {5, 300, 255, true},   {300, 5, 255, true},   {67, 41, 255, true},  {67, 41, 1, false},
      {64, 64, 64, false},   {65, 63, 128, true},   {129, 300, 255, true}, {600, 7, 2, false},
      {1280, 720, 255, true}, {1366, 768, 255, false}, {1366, 768, 5, false},
  };
  // One object serves all cases, so its planes are also resized from larger to smaller frames and
  // back.
  ring_lines lines;
  std::mt19937 rng(7);
  for (const plane_case& c : cases) {
    const size_t n = static_cast<size_t>(c.w) * c.h;
    std::vector<uint8_t> val(n), dist(n), got(n, 0xEE);
    for (size_t i = 0; i < n; ++i) {
      val[i] = static_cast<uint8_t>(rng());
      dist[i] = static_cast<uint8_t>(rng() % (c.max_d + 1));
      // Rows 1, 6, 11... and columns 3, 10, 17... take the largest distance.
      if (c.stripes && ((i / c.w) % 5 == 1 || (i % c.w) % 7 == 3)) dist[i] = static_cast<uint8_t>(c.max_d);
    }
    lines.size(c.w, c.h);
    std::copy(val.begin(), val.end(), lines.val());
    std::copy(dist.begin(), dist.end(), lines.dist());
    lines.sum(got.data());
    ASSERT_EQ(plain_ring_sums(val, dist, c.w, c.h), got) << c.w << "x" << c.h << " up to " << c.max_d;

    // Distances from a table of the values: the same sums as the plane of looked-up distances.
    uint8_t table[256];
    // Falling table: value 0 gets max_d, value 255 gets 0.
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>((255 - v) * c.max_d / 255);
    for (size_t i = 0; i < n; ++i) dist[i] = table[val[i]];
    // With the plane zeroed, distances can only come from the table. The values are not copied
    // again, so this relies on the first sum leaving val() intact.
    std::fill(lines.dist(), lines.dist() + n, uint8_t{0});
    got.assign(n, 0xEE);
    lines.sum(got.data(), table);
    ASSERT_EQ(plain_ring_sums(val, dist, c.w, c.h), got) << c.w << "x" << c.h << " table up to " << c.max_d;

    // Distances from the neighbours' steps: the inner pixels match the plane of those distances.
    if (c.w < 3 || c.h < 3) continue;
    // Halved because two entries are added per pixel: at most 127 + 127 = 254, which fits a byte.
    for (int m = 0; m < 256; ++m) table[m] = static_cast<uint8_t>(m * c.max_d / 255 / 2);
    // A negative difference counts one less than its size: step(13, 10) = 3, but step(10, 13) = 2.
    auto step = [](int p, int q) { return p >= q ? p - q : q - p - 1; };
    for (int32_t y = 1; y < c.h - 1; ++y)
      for (int32_t x = 1; x < c.w - 1; ++x) {
        auto v = [&](int32_t px, int32_t py) { return val[static_cast<size_t>(py) * c.w + px]; };
        dist[static_cast<size_t>(y) * c.w + x] =
            static_cast<uint8_t>(table[step(v(x - 1, y), v(x + 1, y))] + table[step(v(x, y - 1), v(x, y + 1))]);
      }
    got.assign(n, 0xEE);
    lines.sum(got.data(), table, true);
    const auto want = plain_ring_sums(val, dist, c.w, c.h);
    // Border pixels lack a neighbour on some side, and dist still holds the previous table's
    // distances there, so they are not compared.
    for (int32_t y = 1; y < c.h - 1; ++y)
      for (int32_t x = 1; x < c.w - 1; ++x)
        ASSERT_EQ(want[static_cast<size_t>(y) * c.w + x], got[static_cast<size_t>(y) * c.w + x])
            << c.w << "x" << c.h << " steps up to " << c.max_d << " at " << x << "," << y;
  }
}
}  // namespace
