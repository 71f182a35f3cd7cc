/*
 * Checks the routines that shrink or fit a frame to a smaller or differently shaped surface,
 * mostly against source positions worked out by hand. The frame size is not an argument: it is
 * taken from screen_width and screen_height, so each test first sets them through a frame_size
 * object, which restores them when the test ends. Where coords builds the source, an output value
 * names the very pixel it was read from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/disp_shrink.h"
#include "core/mem.h"

namespace {
// Pixel (x, y) holds x | y << 12, so every read is identifiable.
std::vector<uint32_t> coords(int w, int h) {
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f[static_cast<size_t>(y) * w + x] = uint32_t(x) | uint32_t(y) << 12;
  return f;
}

// Keeps screen_width/height as they were.
struct frame_size {
  // Member initialisers run before the constructor body, so these hold the old size. The
  // destructor puts it back even when an ASSERT leaves the test early.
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

// Differs from 0, the value of a written bar, and from any coordinate used here, so an untouched
// pixel can be told from both.
constexpr uint32_t kFill = 0xEEEEEEEEu;
}  // namespace

TEST(DispShrink, PairsTakeTwoNeighboursAndLeaveBars) {
  frame_size fs(1280, 720);
  auto src = coords(1280, 720);
  std::vector<uint32_t> dst(320 * 240, kFill);
  ASSERT_EQ(disp_shrink_1280x720_to_320x240(src.data(), reinterpret_cast<uint8_t*>(dst.data()), 1280), 1);
  EXPECT_EQ(dst[0], 0u);                      // bar
  EXPECT_EQ(dst[239 * 320 + 5], 0u);          // bar
  EXPECT_EQ(dst[30 * 320 + 0], 0u | 0u << 12);
  EXPECT_EQ(dst[30 * 320 + 3], 9u);           // pair k = 1: source 8, 9
  EXPECT_EQ(dst[31 * 320 + 2], 8u | 4u << 12);
  // The picture is 180 rows high, rows 30 to 209. Pair 159 starts at source column 8 * 159 = 1272,
  // and its second pixel is 1273; row 179 of the picture reads source row 716.
  EXPECT_EQ(dst[209 * 320 + 319], (8u * 159 + 1) | (4u * 179) << 12);
}

TEST(DispShrink, RowsAdvanceByThreeAndTwo) {
  frame_size fs(800, 600);
  auto src = coords(800, 600);
  std::vector<uint32_t> dst(320 * 240, kFill);
  ASSERT_EQ(disp_shrink_800x600_to_320x240(src.data(), reinterpret_cast<uint8_t*>(dst.data()), 1280), 1);
  // 600 rows into 240 is 2.5 each, taken as steps of 3 and 2 in turn. Row 239 is thus 119 * 5 + 3
  // = 598.
  const uint32_t rows[] = {0, 3, 5, 8, 10};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(dst[j * 320] >> 12, rows[j]);
  EXPECT_EQ(dst[239 * 320 + 318], (5u * 159) | 598u << 12);
}

TEST(DispShrink, MeanIsTheTruncatedAverageOfEachByte) {
  frame_size fs(640, 480);
  std::vector<uint32_t> src(640 * 480, 0);
  // These four pixels form the 2x2 block behind dst[0]. Rounding to nearest would give 66 for the
  // lowest byte, where truncation gives 65.
  src[0] = 0x01020304;
  src[1] = 0x01020304;
  src[640] = 0x010203FF;
  src[641] = 0x00000000;
  std::vector<uint32_t> dst(320 * 240, kFill);
  ASSERT_EQ(disp_shrink_640x480_to_320x240_mean(src.data(), reinterpret_cast<uint8_t*>(dst.data()), 1280), 1);
  // bytes: (4+4+255+0)>>2 = 65, (3*3)>>2 = 2, (2*3)>>2 = 1, (1*3)>>2 = 0
  EXPECT_EQ(dst[0], 0x00010241u);
  EXPECT_EQ(dst[1], 0u);
}

TEST(DispShrink, OtherFrameSizesAreRefused) {
  frame_size fs(1366, 768);
  std::vector<uint32_t> src(1366 * 768), dst(640 * 480, kFill);
  auto* d = reinterpret_cast<uint8_t*>(dst.data());
  EXPECT_EQ(disp_shrink_1280x720_to_320x240(src.data(), d, 1280), 0);
  EXPECT_EQ(disp_shrink_1920x1080_to_640x480_mean(src.data(), d, 2560), 0);
  EXPECT_EQ(disp_shrink_640x480_to_160x120_mean(src.data(), d, 640), 0);
  EXPECT_EQ(dst[0], kFill);
}

TEST(DispShrink, FitKeepsTheAspectWithBars) {
  frame_size fs(4, 2);
  auto src = coords(4, 2);
  std::vector<uint32_t> dst(4 * 4, kFill);
  ASSERT_EQ(disp_fit(src.data(), reinterpret_cast<uint8_t*>(dst.data()), 4, 4, 16), 1);
  const std::vector<uint32_t> want = {0, 0, 0, 0,
                                      0, 1, 2, 3,
                                      0 | 1 << 12, 1 | 1 << 12, 2 | 1 << 12, 3 | 1 << 12,
                                      0, 0, 0, 0};
  EXPECT_EQ(dst, want);
  // Taller target than the picture needs: full height, centred across, sides untouched.
  std::vector<uint32_t> wide(8 * 2, kFill);
  ASSERT_EQ(disp_fit(src.data(), reinterpret_cast<uint8_t*>(wide.data()), 8, 2, 32), 1);
  // Two rows of a 2:1 picture need 4 columns, so it sits at columns 2 to 5. The side columns keep
  // their old contents, whereas the bars above and below in the first case were written as 0.
  EXPECT_EQ(wide[0], kFill);
  EXPECT_EQ(wide[2], 0u);
  EXPECT_EQ(wide[5], 3u);
  EXPECT_EQ(wide[6], kFill);
}

TEST(DispShrink, ScaleWindowStaysInsideTheFrame) {
  frame_size fs(4, 4);
  auto src = coords(4, 4);
  std::vector<uint32_t> dst(2 * 2, kFill);
  // The last row 99 is clamped to 3, so the window is rows 2 and 3. Four columns into two gives a
  // step of 2, hence columns 0 and 2.
  ASSERT_EQ(disp_scale_window(src.data(), reinterpret_cast<uint8_t*>(dst.data()), 2, 2, 2, 99, 8), 1);
  const std::vector<uint32_t> want = {2u << 12, 2 | 2u << 12, 3u << 12, 2 | 3u << 12};
  EXPECT_EQ(dst, want);
  EXPECT_EQ(disp_scale_window(src.data(), reinterpret_cast<uint8_t*>(dst.data()), 0, 2, 0, 3, 8), 0);
}
