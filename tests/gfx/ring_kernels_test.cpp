#include "gfx/ring_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "tests/gfx/kernel_rng.h"

namespace {
// A random ring over a w x h frame: centres inside, near and beyond the edges, radii from 0 to
// past the frame's size, every octant or a random few, whole, thin and empty row windows.
ring_aa_job random_ring(uint32_t* frame, int32_t w, int32_t h, kernel_rng& r, int64_t* last_column) {
  ring_aa_job j{};
  j.frame = frame;
  j.width = w;
  const int32_t big = w > h ? w : h;
  j.cx = r.in(-big / 2, w + big / 2);
  j.cy = r.in(-big / 2, h + big / 2);
  const int32_t radius = r.in(0, 3) ? r.in(0, big) : r.in(0, 6);
  const float fr = static_cast<float>(radius);
  j.r2 = static_cast<double>(fr * fr);
  *last_column = static_cast<int64_t>(static_cast<double>(fr) * 0.7071067810822859) + 1;
  const int32_t o = r.in(0, 3);
  j.opacity = o == 0 ? 0 : o == 1 ? 255 : r.in(0, 255);
  j.r = r.next() & 255, j.g = r.next() & 255, j.b = r.next() & 255;
  j.octants = r.in(0, 1) ? 0xFFu : r.next() & 0xFFu;
  switch (r.in(0, 3)) {
    case 0:
    case 1: j.row_lo = 0, j.row_hi = h; break;
    case 2: j.row_lo = r.in(0, h), j.row_hi = r.in(static_cast<int32_t>(j.row_lo), h); break;
    default: j.row_lo = r.in(0, h - 1), j.row_hi = j.row_lo + 1; break;
  }
  return j;
}

// Both forms draw the same rings, column range by column range, on copies of one noisy frame.
void compare_rings(int32_t w, int32_t h, int32_t rings, uint32_t seed) {
  kernel_rng r{seed};
  std::vector<uint32_t> a = kernel_noise(w, h, r), b = a;
  for (int32_t n = 0; n < rings; ++n) {
    int64_t last = 0;
    ring_aa_job j = random_ring(a.data(), w, h, r, &last);
    // Whole, then split at a random column (the driver hands over up to four ranges).
    const int64_t cut = r.in(0, static_cast<int32_t>(last) + 1);
    ring_aa_columns_ref(j, 0, cut - 1);
    ring_aa_columns_ref(j, cut, last);
    j.frame = b.data();
    ring_aa_columns(j, 0, cut - 1);
    ring_aa_columns(j, cut, last);
    ASSERT_EQ(a, b) << w << "x" << h << " ring " << n << ": centre " << j.cx << "," << j.cy << " r2 " << j.r2
                    << " opacity " << j.opacity << " octants " << j.octants << " rows " << j.row_lo << ".."
                    << j.row_hi;
  }
}

TEST(RingAaColumns, FastMatchesReferenceAt1280x720) { compare_rings(1280, 720, 300, 4242u); }

TEST(RingAaColumns, FastMatchesReferenceAtSmallOddSizes) {
  for (int32_t w = 1; w <= 67; ++w)
    for (int32_t h : {1, 2, 3, 5, 17, 40}) compare_rings(w, h, 40, static_cast<uint32_t>(w * 977 + h));
}

// Row windows that tile the frame give, ring by ring, the frame the whole window gives.
TEST(RingAaColumns, WindowsTileTheFrame) {
  const int32_t w = 101, h = 63;
  kernel_rng r{99u};
  std::vector<uint32_t> whole = kernel_noise(w, h, r), banded = whole;
  const int64_t cuts[] = {0, 1, 9, 10, 31, 61, 62, 63};
  for (int32_t n = 0; n < 300; ++n) {
    int64_t last = 0;
    ring_aa_job j = random_ring(whole.data(), w, h, r, &last);
    j.row_lo = 0, j.row_hi = h;
    ring_aa_columns_ref(j, 0, last);
    j.frame = banded.data();
    for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
      j.row_lo = cuts[k], j.row_hi = cuts[k + 1];
      ring_aa_columns(j, 0, last);
    }
  }
  EXPECT_EQ(whole, banded);
}

// Radius 2 at full opacity in white over black, worked out by hand: columns 0 and 2 fall on
// whole roots (2 and 0): inner pixels 255 x 255 >> 8 = 254; column 1 has root sqrt 3 = 1.732..:
// inner weight trunc(0.2679 x 255) = 68, met by two octants (67, then 67 + (67 x 187 >> 8) =
// 115), outer weight trunc(0.7320 x 255) = 186 (185), which column 2's outer pixels of weight 0
// then take to 185 x 255 >> 8 = 184. The fourth byte stays.
TEST(RingAaColumns, HandValues) {
  const int32_t w = 7, h = 7;
  std::vector<uint32_t> f(static_cast<size_t>(w) * h, 0xAB000000u);
  ring_aa_job j{};
  j.frame = f.data();
  j.width = w;
  j.row_lo = 0, j.row_hi = h;
  j.cx = 3, j.cy = 3;
  j.r2 = 4.0;
  j.opacity = 255;
  j.r = j.g = j.b = 255;
  j.octants = 0xFF;
  ring_aa_columns(j, 0, 2);
  const uint32_t want[7][7] = {{0, 0, 0, 0, 0, 0, 0},         {0, 0, 184, 254, 184, 0, 0},
                               {0, 184, 115, 0, 115, 184, 0}, {0, 254, 0, 0, 0, 254, 0},
                               {0, 184, 115, 0, 115, 184, 0}, {0, 0, 184, 254, 184, 0, 0},
                               {0, 0, 0, 0, 0, 0, 0}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(f[static_cast<size_t>(y) * w + x], 0xAB000000u | want[y][x] * 0x010101u) << x << "," << y;
}
}  // namespace
