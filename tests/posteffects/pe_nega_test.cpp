// NEGA and the square average: exact pixels, fast forms against their references, and the
// whole chain against ImageMagick's negative.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/mem.h"
#include "posteffects/chain/pe_run.h"
#include "gfx/pe_kernels.h"
#include "tests/test_support.h"

namespace {
class PeNega : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = screen_width;
    h_ = screen_height;
  }
  void TearDown() override {
    screen_width = w_;
    screen_height = h_;
  }
  void size(int32_t w, int32_t h) {
    screen_width = w;
    screen_height = h;
  }
  static std::vector<uint32_t> random_frame(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> f(n);
    for (auto& p : f) p = rng();
    return f;
  }
  int32_t w_ = 0, h_ = 0;
};

TEST_F(PeNega, ExactPixelsAndTwiceRestores) {
  size(5, 3);  // 15 pixels: not a multiple of four
  std::vector<uint32_t> f(16, 0);
  f[0] = 0x4DFF8000u;  // bytes B 0, G 128, R 255, fourth 77
  f[14] = 0x01020304u;
  f[15] = 0xAAAAAAAAu;  // past the frame: untouched
  const auto orig = f;
  pe_negate(f.data());
  EXPECT_EQ(f[0], 0x4D007FFFu);
  EXPECT_EQ(f[14], 0x01FDFCFBu);
  EXPECT_EQ(f[15], 0xAAAAAAAAu);
  pe_negate(f.data());
  EXPECT_EQ(f, orig);
}

TEST_F(PeNega, FastEqualsReferenceAtEveryAlignment) {
  struct frame_size {
    int32_t w, h;
  };
  for (const frame_size s : {frame_size{1280, 720}, frame_size{1366, 768}, frame_size{3, 1}, frame_size{7, 3}}) {
    size(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    for (size_t shift = 0; shift < 4; ++shift) {
      auto a = random_frame(n + 4, static_cast<uint32_t>(n + shift));
      auto b = a;
      pe_negate(a.data() + shift);
      pe_negate_ref(b.data() + shift);
      ASSERT_EQ(a, b) << s.w << "x" << s.h << " +" << shift;
    }
  }
}

TEST_F(PeNega, SquareAverage) {
  // A 6 x 5 frame, k 1 (2 x 2 windows): rows 0..2 of windows, columns 0..4.
  size(6, 5);
  std::vector<uint32_t> src(6 * 6), dst(6 * 6, 0xEEEEEEEEu);
  for (int32_t i = 0; i < 30; ++i) src[i] = 0xFF000000u | static_cast<uint32_t>(i * 8) << 16 | static_cast<uint32_t>(i) << 8 | 3;
  pe_box_average_square_run(src.data(), dst.data(), 1);
  // Window at (0, 0): pixels 0, 1, 6, 7 -> mean 3.5 -> 3 (green), 28 (red), blue 3.
  EXPECT_EQ(dst[6 + 1], 28u << 16 | 3u << 8 | 3u);
  EXPECT_EQ(dst[0], 0xEEEEEEEEu);  // outside the written rectangle
  EXPECT_EQ(dst[3 * 6 + 5], 0xEEEEEEEEu);  // column W - 1 is never written
  EXPECT_EQ(dst[3 * 6 + 1], 0xEEEEEEEEu);  // H - n - 1 window rows only: rows 1, 2
  EXPECT_NE(dst[2 * 6 + 4], 0xEEEEEEEEu);
  for (const int32_t k : {1, 3, 17, 40}) {
    for (const int32_t w : {101, 1280}) {
      size(w, 97);
      const size_t n = static_cast<size_t>(w) * 98;
      auto in = random_frame(n, static_cast<uint32_t>(k * w));
      std::vector<uint32_t> a(n, 7), b(n, 7);
      pe_box_average_square_run(in.data(), a.data(), k);
      pe_box_average_square_ref(in.data(), b.data(), k);
      ASSERT_EQ(a, b) << "k " << k << " w " << w;
    }
  }
}

TEST_F(PeNega, SquareAverageExchangesAndRefusesTooLargeWindows) {
  size(8, 6);
  std::vector<uint32_t> a(8 * 7, 0x00102030u), b(8 * 7, 0);
  uint32_t* keep_target = frame_target;
  uint32_t* keep_work = pe_work_frame(1);
  frame_target = a.data();
  pe_work_frame(1) = b.data();
  pe_box_average_square(1, 3);  // 2k = 6 is not below H = 6
  EXPECT_EQ(frame_target, a.data());
  pe_box_average_square(1, 2);
  EXPECT_EQ(frame_target, b.data());
  EXPECT_EQ(pe_work_frame(1), a.data());
  EXPECT_EQ(b[2 * 8 + 2], 0x00102030u);
  frame_target = keep_target;
  pe_work_frame(1) = keep_work;
}

TEST_F(PeNega, ChainMatchesImageMagickNegate) {
  testsup::ScratchDir dir;
  int st = 0;
  testsup::run_command("convert -seed 7 -size 1280x720 plasma: -alpha off -depth 8 in.png", &st);
  ASSERT_EQ(st, 0);
  testsup::run_command("convert in.png -negate ref.png", &st);
  ASSERT_EQ(st, 0);
  const std::string in = dir.path() + "/in.png";
  const std::string out = dir.path() + "/out.tga";
  const char* lines[] = {"nega"};
  ASSERT_EQ(pe_run(in.c_str(), lines, 1, 2, out.c_str()), 0);
  // ffmpeg reads the TGA (its row order as the format gives it), ImageMagick compares.
  auto ae_against = [&](const char* ref) {
    testsup::run_command("rm -f out.png; ffmpeg -loglevel error -i out.tga out.png", &st);
    return testsup::run_command(std::string("compare -metric AE out.png ") + ref + " null: 2>&1", &st);
  };
  EXPECT_EQ(ae_against("ref.png"), "0");
  // Without the line nothing changes.
  ASSERT_EQ(pe_run(in.c_str(), nullptr, 0, 1, out.c_str()), 0);
  EXPECT_EQ(ae_against("in.png"), "0");
}
}  // namespace
