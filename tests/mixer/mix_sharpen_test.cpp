// The sharpen kernel: exact pixels on a small frame and the fast form against the reference.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/mem.h"
#include "mixer/kernels/mix_sharpen.h"

namespace {
struct screen_guard {
  int32_t w = screen_width, h = screen_height;
  screen_guard(int32_t nw, int32_t nh) {
    screen_width = nw;
    screen_height = nh;
  }
  ~screen_guard() {
    screen_width = w;
    screen_height = h;
  }
};

TEST(MixSharpen, ExactPixels) {
  // 5 x 5 of B 50, G 200, R 0 with the middle B at 100 and fourth bytes 0x77.
  screen_guard g(5, 5);
  std::vector<uint32_t> src(25, 0x7700C832u), dst(25, 0xDEADBEEFu);
  src[12] = 0x7700C864u;
  for (auto f : {mix_sharpen, mix_sharpen_ref}) {
    f(dst.data(), src.data());
    // B: 5 x 100 - 4 x 50 = 300 -> 255; G: 5 x 200 - 4 x 200 = 200; R stays 0.
    EXPECT_EQ(dst[12], 0x7700C8FFu);
    // Next to the middle: 5 x 50 - 100 - 3 x 50 = 0.
    EXPECT_EQ(dst[7], 0x7700C800u);
    EXPECT_EQ(dst[11], 0x7700C800u);
    // Diagonal neighbour: flat, unchanged.
    EXPECT_EQ(dst[6], 0x7700C832u);
    // The outer rows and columns are copies.
    for (const int i : {0, 1, 4, 5, 9, 20, 24}) EXPECT_EQ(dst[i], src[i]) << i;
  }
}

TEST(MixSharpen, FastEqualsReference) {
  struct frame_size {
    int32_t w, h;
  };
  for (const frame_size s : {frame_size{1280, 720}, frame_size{1366, 768}, frame_size{3, 3}, frame_size{1, 4},
                             frame_size{17, 2}}) {
    screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::vector<uint32_t> src(n), a(n, 1), b(n, 2);
    for (auto& p : src) p = rng();
    mix_sharpen(a.data(), src.data());
    mix_sharpen_ref(b.data(), src.data());
    ASSERT_EQ(a, b) << s.w << "x" << s.h;
  }
}
}  // namespace
