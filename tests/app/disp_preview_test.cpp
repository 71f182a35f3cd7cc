// Preview kernels that take any frame size: disp_fit_4x3 and disp_scale_bilinear_1024x768.
// Frames and surfaces are vectors of exactly their size, so a read or write past either one
// stops the test under AddressSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "app/disp_shrink.h"
#include "core/mem.h"
#include "posteffects/posteffects.h"

namespace {
// Pixel (x, y) holds x | y << 12, so every read is identifiable.
std::vector<uint32_t> coords(int w, int h) {
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f[static_cast<size_t>(y) * w + x] = uint32_t(x) | uint32_t(y) << 12;
  return f;
}

std::vector<uint32_t> noise(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  for (auto& p : f) p = rng();
  return f;
}

// Keeps screen_width/height as they were.
struct frame_size {
  int32_t w = screen_width, h = screen_height;
  frame_size(int32_t nw, int32_t nh) {
    screen_width = nw;
    screen_height = nh;
  }
  ~frame_size() {
    screen_width = w;
    screen_height = h;
  }
};

constexpr uint32_t kFill = 0xEEEEEEEEu;

uint8_t* bytes(std::vector<uint32_t>& v) { return reinterpret_cast<uint8_t*>(v.data()); }

// Independent nearest-neighbour reading of the 4:3 fit (surface of pitch pw pixels).
std::vector<uint32_t> fit_4x3_ref(const std::vector<uint32_t>& src, int W, int H, int dw, int dh,
                                  int pw) {
  std::vector<uint32_t> out(static_cast<size_t>(pw) * dh, kFill);
  const int ph = std::min(dh, static_cast<int>(static_cast<float>(dw) / 1.3333334f));
  const long xs = long(W) * 256 / dw, ys = long(H) * 256 / ph;
  for (int j = 0; j < ph; ++j)
    for (int i = 0; i < dw; ++i) {
      const long x = std::min<long>((i * xs) >> 8, W - 1), y = std::min<long>((j * ys) >> 8, H - 1);
      out[size_t(j) * pw + i] = src[size_t(y) * W + x];
    }
  return out;
}

// Independent bilinear reading, one byte at a time, weights straight from their definition
// (single precision, truncated); samples right of / below the frame repeat its edge.
std::vector<uint32_t> bilinear_ref(const std::vector<uint32_t>& src, int W, int H, int dw, int dh,
                                   int pw) {
  std::vector<uint32_t> out(static_cast<size_t>(pw) * dh, kFill);
  const long xs = long(W) * 256 / 1024, ys = long(H) * 256 / 768;
  auto px = [&](long x, long y) {
    return src[size_t(std::min<long>(y, H - 1)) * W + size_t(std::min<long>(x, W - 1))];
  };
  for (int j = 0; j < std::min(dh, 767); ++j)
    for (int i = 0; i < std::min(dw, 1024); ++i) {
      const long fx = i * xs, fy = j * ys, x = fx >> 8, y = fy >> 8;
      const float ax = float((fx >> 4) & 15) / 16.0f, ay = float((fy >> 4) & 15) / 16.0f;
      const int w[4] = {int(255.0f * (1.0f - ax) * (1.0f - ay)), int(255.0f * ax * (1.0f - ay)),
                        int(255.0f * (1.0f - ax) * ay), int(255.0f * ax * ay)};
      const uint32_t p[4] = {px(x, y), px(x + 1, y), px(x, y + 1), px(x + 1, y + 1)};
      uint32_t v = kFill & 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        int sum = 0;
        for (int n = 0; n < 4; ++n) sum += w[n] * int((p[n] >> sh) & 255);
        v |= uint32_t(sum >> 8) << sh;
      }
      out[size_t(j) * pw + i] = v;
    }
  return out;
}

class DispPreview : public ::testing::Test {
 protected:
  void SetUp() override { pe_proc(0, nullptr); }  // builds pe_bilinear_weights
};
}  // namespace

TEST_F(DispPreview, Fit4x3SmallFrameExact) {
  frame_size fs(4, 3);
  auto src = coords(4, 3);
  // 8 wide: picture 8 x 6 from the top, steps 128 and 128 (every source pixel twice).
  std::vector<uint32_t> dst(8 * 8, kFill);
  ASSERT_EQ(disp_fit_4x3(src.data(), bytes(dst), 8, 8, 32), 1);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(dst[j * 8 + i], j < 6 ? (uint32_t(i / 2) | uint32_t(j / 2) << 12) : kFill)
          << i << "," << j;
  // A surface lower than 8 / 1.3333334: two rows, step 3 x 256 / 2 = 384 (rows 0 and 1).
  std::vector<uint32_t> low(8 * 2, kFill);
  ASSERT_EQ(disp_fit_4x3(src.data(), bytes(low), 8, 2, 32), 1);
  EXPECT_EQ(low[0], 0u);
  EXPECT_EQ(low[7], 3u);
  EXPECT_EQ(low[8 + 5], 2u | 1u << 12);
}

TEST_F(DispPreview, Fit4x3MatchesReference) {
  struct Case {
    int W, H, dw, dh, pw;
  } cases[] = {
      {1366, 768, 320, 240, 320},  // 4:3 surface, whole of it
      {1280, 720, 1024, 768, 1024},
      {7, 5, 33, 17, 40},          // odd sizes, pitch wider than the picture
      {5, 3, 1024, 900, 1024},     // frame far narrower than the surface
      {1920, 1080, 64, 20, 64},    // surface lower than the 4:3 picture
      {3, 640, 9, 100, 9},         // tall frame
  };
  for (const auto& c : cases) {
    frame_size fs(c.W, c.H);
    auto src = noise(c.W, c.H, uint32_t(c.W * 31 + c.H));
    std::vector<uint32_t> dst(size_t(c.pw) * c.dh, kFill);
    ASSERT_EQ(disp_fit_4x3(src.data(), bytes(dst), c.dw, c.dh, c.pw * 4), 1) << c.W << "x" << c.H;
    EXPECT_EQ(dst, fit_4x3_ref(src, c.W, c.H, c.dw, c.dh, c.pw)) << c.W << "x" << c.H;
  }
}

TEST_F(DispPreview, Fit4x3RefusesBadArguments) {
  frame_size fs(4, 3);
  auto src = coords(4, 3);
  std::vector<uint32_t> dst(8 * 8, kFill);
  EXPECT_EQ(disp_fit_4x3(src.data(), bytes(dst), 8, 8, 28), 0);  // pitch below the width
  EXPECT_EQ(disp_fit_4x3(src.data(), bytes(dst), 0, 8, 32), 0);
  EXPECT_EQ(disp_fit_4x3(src.data(), bytes(dst), 1, 8, 32), 0);  // picture 0 rows high
  EXPECT_EQ(disp_fit_4x3(nullptr, bytes(dst), 8, 8, 32), 0);
  EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint32_t v) { return v == kFill; }));
}

TEST_F(DispPreview, BilinearSmallFrameExact) {
  frame_size fs(4, 3);  // steps 4 x 256 / 1024 = 1 and 3 x 256 / 768 = 1
  std::vector<uint32_t> src(4 * 3, 0);
  src[1] = 0x00C864FFu;      // (1,0): R 200, G 100, B 255
  src[2] = 0x0064C800u;      // (2,0): R 100, G 200, B 0
  src[4 + 1] = 0x00000010u;  // (1,1)
  src[4 + 2] = 0x00FF00FFu;  // (2,1)
  src[3] = 0x00102030u;      // (3,0), the right edge
  src[4 + 3] = 0x00405060u;  // (3,1)
  std::vector<uint32_t> dst(1024 * 768, kFill);
  ASSERT_EQ(disp_scale_bilinear_1024x768(src.data(), bytes(dst), 4096), 1);
  // (419, 117): x 1, fraction 10; y 0, fraction 7; weights 53, 89, 41, 69.
  //   B (53·255 + 89·0 + 41·16 + 69·255) >> 8 = 124; G (53·100 + 89·200) >> 8 = 90;
  //   R (53·200 + 89·100 + 69·255) >> 8 = 144; the fourth byte stays 0xEE.
  EXPECT_EQ(dst[117 * 1024 + 419], 0xEE905A7Cu);
  // (256, 0): x 1, no fractions: weight 255 on (1,0) alone.
  EXPECT_EQ(dst[256], 0xEEC763FEu);
  // (1023, 0): x 3, fraction 15, its right neighbour is the edge itself; y fraction 0:
  //   weights 15 + 239 on (3,0): B 0x30·254 >> 8 = 47, G 0x20·254 >> 8 = 31, R 0x10·254 >> 8 = 15.
  EXPECT_EQ(dst[1023], 0xEE0F1F2Fu);
  // (1023, 766): x 3 and y 2 are the frame's last column and row, so all four samples are
  // (3,2) = 0 (nothing below or right of the frame is read).
  EXPECT_EQ(dst[766 * 1024 + 1023], 0xEE000000u);
  // The last row is not written.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(dst[767 * 1024 + i], kFill) << i;
  EXPECT_EQ(dst, bilinear_ref(src, 4, 3, 1024, 768, 1024));
}

TEST_F(DispPreview, BilinearMatchesReference) {
  struct Case {
    int W, H, dw, dh, pw;
  } cases[] = {
      {1366, 768, 1024, 768, 1024},
      {640, 480, 1024, 768, 1030},  // the frame the kernel was made for, padded surface
      {7, 5, 1024, 768, 1024},      // odd and far narrower than 640
      {1280, 720, 100, 50, 100},    // surface smaller than the picture
      {333, 1001, 1024, 800, 1024}, // surface taller than the picture
      {1, 1, 17, 3, 17},
  };
  for (const auto& c : cases) {
    frame_size fs(c.W, c.H);
    auto src = noise(c.W, c.H, uint32_t(c.W * 7 + c.H));
    std::vector<uint32_t> dst(size_t(c.pw) * c.dh, kFill);
    ASSERT_EQ(disp_scale_bilinear_1024x768(src.data(), bytes(dst), c.pw * 4, c.dw, c.dh), 1)
        << c.W << "x" << c.H;
    EXPECT_EQ(dst, bilinear_ref(src, c.W, c.H, c.dw, c.dh, c.pw)) << c.W << "x" << c.H;
  }
}

TEST_F(DispPreview, BilinearRefusesBadArguments) {
  frame_size fs(4, 3);
  auto src = coords(4, 3);
  std::vector<uint32_t> dst(16 * 4, kFill);
  EXPECT_EQ(disp_scale_bilinear_1024x768(src.data(), bytes(dst), 60, 16, 4), 0);  // pitch < 64
  EXPECT_EQ(disp_scale_bilinear_1024x768(src.data(), bytes(dst), 64, 0, 4), 0);
  EXPECT_EQ(disp_scale_bilinear_1024x768(src.data(), nullptr, 64, 16, 4), 0);
  // Before the post-effect start-up the weights are all zero: refused, nothing written.
  uint8_t saved[4][256];
  std::memcpy(saved, pe_bilinear_weights, sizeof saved);
  std::memset(pe_bilinear_weights, 0, sizeof saved);
  EXPECT_EQ(disp_scale_bilinear_1024x768(src.data(), bytes(dst), 64, 16, 4), 0);
  std::memcpy(pe_bilinear_weights, saved, sizeof saved);
  EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint32_t v) { return v == kFill; }));
}
