/*
 * Checks the RGB histogram of a frame and its scaling to a display height. The sampler takes the
 * frame size from the global screen_width and screen_height, so each test sets them first and the
 * fixture restores them. The 768 counters are three runs of 256: blue, green, red.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "gfx/histogram.h"

namespace {
struct Histogram : ::testing::Test {
  int32_t old_w = 0, old_h = 0;
  void SetUp() override {
    old_w = screen_width;
    old_h = screen_height;
  }
  void TearDown() override {
    screen_width = old_w;
    screen_height = old_h;
  }
};
}  // namespace

TEST_F(Histogram, SampleCounts) {
  struct Case { int w, h, per_row, rows; };
  // The counts fit steps of w / 160 and h / 120, at least 1, stopping two short of the edge: 1024
  // steps by 6, and 1022 / 6 rounds up to 171.
  for (const Case& c : {Case{640, 480, 160, 120}, Case{1280, 720, 160, 120},
                        Case{1024, 768, 171, 128}, Case{100, 50, 98, 48}}) {
    screen_width = c.w;
    screen_height = c.h;
    std::vector<uint32_t> f(size_t(c.w) * c.h, 0xAA445566u);
    // Filled with -7 to show that the counters are cleared before counting.
    std::vector<int32_t> h(768, -7);
    gfx_histogram_rgb(h.data(), f.data());
    const int n = c.per_row * c.rows;
    EXPECT_EQ(h[0x66], n) << c.w;
    EXPECT_EQ(h[256 + 0x55], n);
    EXPECT_EQ(h[512 + 0x44], n);
    int total = 0;
    for (int v : h) total += v;
    EXPECT_EQ(total, 3 * n);
  }
}

TEST_F(Histogram, ScaleCases) {
  screen_width = 1280;
  screen_height = 720;
  std::vector<uint32_t> f(1280 * 720, 0x00808080u);
  std::vector<int32_t> h(768);
  gfx_histogram_rgb(h.data(), f.data());
  gfx_histogram_scale(h.data(), 33);
  // Smoothing averages neighbours, so the 19200 samples in bin 128 become 9600 in bins 127 and
  // 128, and 9600 * 33 / 19200 truncates to 16.
  for (int ch = 0; ch < 3; ++ch)
    for (int b = 0; b < 256; ++b)
      ASSERT_EQ(h[ch * 256 + b], (b == 127 || b == 128) ? 16 : 0) << ch << " " << b;
  // All black: bin 0 clamps to N / 2 and scales to the full height.
  std::fill(f.begin(), f.end(), 0u);
  gfx_histogram_rgb(h.data(), f.data());
  gfx_histogram_scale(h.data(), 33);
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(h[ch * 256], 33);
    for (int b = 1; b < 256; ++b) ASSERT_EQ(h[ch * 256 + b], 0);
  }
  // Bins 0 and 255 only, a = 300 and b = 100: peak 200.
  std::vector<int32_t> e(768, 0);
  e[0] = 300;
  e[255] = 100;
  // Green: all zeros takes peak 1 and stays zero. Red: an end bin larger than the inner peak.
  e[512 + 10] = 50;
  e[512 + 255] = 500;
  gfx_histogram_scale(e.data(), 33);
  EXPECT_EQ(e[0], 200 * 33 / 200);
  EXPECT_EQ(e[255], 100 * 33 / 200);
  for (int b = 1; b < 254; ++b) ASSERT_EQ(e[b], 0);
  EXPECT_EQ(e[254], (0 + 100) / 2 * 33 / 200);  // smoothed with the clamped end bin
  for (int b = 0; b < 256; ++b) ASSERT_EQ(e[256 + b], 0);
  // The inner peak is 50, so the end bin's 500 is cut to 50 and reaches the full height.
  EXPECT_EQ(e[512 + 255], 33);
  EXPECT_EQ(e[512 + 9], (50 / 2) * 33 / 50);
  EXPECT_EQ(e[512 + 10], (50 / 2) * 33 / 50);
  for (int v : e) ASSERT_LE(v, 33);
}

TEST_F(Histogram, SmallFramesEnd) {
  screen_width = 3;
  screen_height = 3;
  std::vector<uint32_t> f(9, 0x00010203u);
  std::vector<int32_t> h(768);
  gfx_histogram_rgb(h.data(), f.data());
  // 3 / 160 is 0, and a step of 0 would never advance; one pixel is sampled.
  EXPECT_EQ(h[3], 1);
}
