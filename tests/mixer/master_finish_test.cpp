// Output finishing and the wrap-around shift: exact pixels on small frames.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/image.h"
#include "tests/mixer/master_support.h"

using namespace mastertest;

namespace {

// Pixel (x, y) of a numbered frame: distinct, fourth byte set.
uint32_t numbered(int32_t x, int32_t y) { return px(x & 255, y & 255, (x + y) & 255, 0x80 | (y & 7)); }

// Takes the size from the screen globals, so a small_screen must be set up first and f must hold
// at least that many pixels.
void fill_numbered(uint32_t* f) {
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x) f[y * screen_width + x] = numbered(x, y);
}

// Output pixel (x, y) comes from input column x - dx and row y + dy, both wrapped. With width 16
// and dx 10, output column 0 reads column 0 - 10 + 16 = 6. The width is added before the modulo
// because % keeps the sign of a negative left side in C++.
TEST(MasterFinish, ShiftMovesRightAndUpWithWrap) {
  struct c {
    int32_t w, h, dx, dy;
  };
  const c cases[] = {{16, 4, 10, 0}, {16, 4, 0, 1}, {16, 6, 10, 5}, {5, 3, 4, 2}, {16, 4, 1, 3}};
  for (const auto& k : cases) {
    small_screen scr(k.w, k.h);
    fill_numbered(frame_pool.frame_output);
    // The finish can change frame_output, so the old pointer is kept to show where that buffer
    // went.
    uint32_t* before = frame_pool.frame_output;
    output_shift_x = k.dx;
    output_shift_y = k.dy;
    mix_output_finish();
    // The shifted picture comes from the work frame; the two exchanged roles.
    EXPECT_NE(frame_pool.frame_output, before);
    EXPECT_EQ(pe_work_frame(0), before);
    for (int32_t y = 0; y < k.h; ++y)
      for (int32_t x = 0; x < k.w; ++x)
        ASSERT_EQ(frame_pool.frame_output[y * k.w + x],
                  numbered((x - k.dx + k.w) % k.w, (y + k.dy) % k.h))
            << k.w << "x" << k.h << " shift " << k.dx << "," << k.dy << " at " << x << "," << y;
  }
  // Shift 10: output column 10 is input column 0, columns 0..9 the last ten.
  small_screen scr(16, 2);
  fill_numbered(frame_pool.frame_output);
  output_shift_x = 10;
  mix_output_finish();
  EXPECT_EQ(frame_pool.frame_output[10], numbered(0, 0));
  EXPECT_EQ(frame_pool.frame_output[0], numbered(6, 0));
  EXPECT_EQ(frame_pool.frame_output[9], numbered(15, 0));
}

// With both shifts at 0 there is no exchange with the work frame, and the pixels stay in place.
TEST(MasterFinish, NoShiftKeepsTheBuffer) {
  small_screen scr(4, 2);
  uint32_t* before = frame_pool.frame_output;
  fill_numbered(before);
  mix_output_finish();
  EXPECT_EQ(frame_pool.frame_output, before);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(before[i], numbered(i % 4, i / 4));
}

// Below 255 each colour byte becomes v * level >> 8 and the fourth byte is cleared: at 128, 101
// gives 50. At 255 the pixel has to pass untouched, fourth byte included; the formula would turn
// 200 into 199.
TEST(MasterFinish, MasterLevel) {
  struct c {
    int level;
    uint32_t in, out;
  };
  const c cases[] = {
      {128, px(200, 101, 1, 0x77), px(100, 50, 0, 0)},
      {255, px(200, 101, 1, 0x77), px(200, 101, 1, 0x77)},
      {0, px(200, 101, 1, 0x77), px(0, 0, 0, 0)},
      {64, px(255, 255, 255, 255), px(63, 63, 63, 0)},
      {999, px(9, 8, 7, 6), px(9, 8, 7, 6)},  // clamped to 255
  };
  for (const auto& k : cases) {
    small_screen scr(2, 1);
    frame_pool.frame_output[0] = frame_pool.frame_output[1] = k.in;
    mix_state.mix_master_level = k.level;
    mix_output_finish();
    EXPECT_EQ(frame_pool.frame_output[0], k.out) << k.level;
    EXPECT_EQ(frame_pool.frame_output[1], k.out) << k.level;
  }
}

// On 720 rows, 60 and 60 keep rows 60 to 719 - 60 = 659. Two halves of 360 meet and keep none, and
// 5000, more than the frame has, keeps none either. The pair 1, 0 makes the range test in the loop
// fail for each row.
TEST(MasterFinish, RowBlanking) {
  struct c {
    int top, bottom;
    int first_kept, last_kept;  // rows that keep their pixels; first > last: none
  };
  const c cases[] = {{60, 60, 60, 659}, {360, 360, 1, 0}, {1, 1, 1, 718}, {0, 700, 0, 19},
                     {5000, 5000, 1, 0}};
  for (const auto& k : cases) {
    small_screen scr(2, 720);
    for (int64_t i = 0; i < scr.n(); ++i) frame_pool.frame_output[i] = 0xFFFFFFFFu;
    mix_state.mix_scanline_blank = 1;
    mix_state.mix_scanline_blank_top = k.top;
    mix_state.mix_scanline_blank_bottom = k.bottom;
    mix_output_finish();
    for (int y = 0; y < 720; ++y) {
      const uint32_t want = y >= k.first_kept && y <= k.last_kept ? 0xFFFFFFFFu : 0u;
      ASSERT_EQ(frame_pool.frame_output[y * 2], want) << k.top << "/" << k.bottom << " row " << y;
      ASSERT_EQ(frame_pool.frame_output[y * 2 + 1], want);
    }
    // The spare row below the frame is never written.
    EXPECT_EQ(frame_pool.frame_output[720 * 2], 0u);
  }
  // Switched off: nothing blanked.
  small_screen scr(2, 4);
  for (int i = 0; i < 8; ++i) frame_pool.frame_output[i] = 5;
  // Two rows from each end would blank all four, but small_screen has left mix_scanline_blank at
  // 0.
  mix_state.mix_scanline_blank_top = mix_state.mix_scanline_blank_bottom = 2;
  mix_output_finish();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame_pool.frame_output[i], 5u);
}

TEST(MasterFinish, ShaderPictureMultipliesEveryByte) {
  small_screen scr(2, 2);
  std::vector<uint32_t> pic = {px(255, 255, 255, 255), px(0, 0, 0, 0), px(128, 64, 255, 2),
                               px(255, 255, 255, 255)};
  output_shader_image = image{};
  output_shader_image.kind = 2;
  output_shader_image.width = 2;
  output_shader_image.height = 2;
  // The image points straight into pic, so pic must outlive the finish calls; the reset at the end
  // of the test drops the pointer.
  output_shader_image.pixels = reinterpret_cast<uint8_t*>(pic.data());
  for (int i = 0; i < 4; ++i) frame_pool.frame_output[i] = px(200, 100, 10, 255);
  mix_output_finish();
  // Each byte is a * b >> 8, so even a white picture darkens a little: 200 * 255 >> 8 = 199. In
  // pixel 2, blue gives 200 * 128 >> 8 = 100 and green 100 * 64 >> 8 = 25.
  EXPECT_EQ(frame_pool.frame_output[0], px(199, 99, 9, 254));
  EXPECT_EQ(frame_pool.frame_output[1], px(0, 0, 0, 0));
  EXPECT_EQ(frame_pool.frame_output[2], px(100, 25, 9, 1));

  // A picture of another size (or not 32-bit) is never used.
  for (auto [w, h, kind] : {std::tuple{2, 1, 2}, std::tuple{1, 2, 2}, std::tuple{2, 2, 1}}) {
    output_shader_image.width = w;
    output_shader_image.height = h;
    output_shader_image.kind = static_cast<uint8_t>(kind);
    for (int i = 0; i < 4; ++i) frame_pool.frame_output[i] = px(200, 100, 10, 255);
    mix_output_finish();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame_pool.frame_output[i], px(200, 100, 10, 255));
  }
  output_shader_image = image{};
}

TEST(MasterFinish, StepsRunInOrder) {
  // Shift first, then the shader picture, then the level, then the blanking.
  small_screen scr(4, 4);
  std::vector<uint32_t> pic(16, px(255, 255, 255, 255));
  pic[0] = 0;  // blacks output pixel 0 whatever was shifted there
  output_shader_image = image{};
  output_shader_image.kind = 2;
  output_shader_image.width = output_shader_image.height = 4;
  output_shader_image.pixels = reinterpret_cast<uint8_t*>(pic.data());
  fill_numbered(frame_pool.frame_output);
  output_shift_x = 1;
  mix_state.mix_master_level = 128;
  mix_state.mix_scanline_blank = 1;
  mix_state.mix_scanline_blank_top = 1;
  mix_state.mix_scanline_blank_bottom = 1;
  mix_output_finish();
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(frame_pool.frame_output[x], 0u);
    EXPECT_EQ(frame_pool.frame_output[12 + x], 0u);
  }
  // Row 1, column 1: input (0, 1), x 255 >> 8, then halved, fourth byte cleared.
  const uint32_t src = numbered(0, 1);
  // Rounds down twice, as the picture and the level are separate steps: 200 gives 199 and then 99,
  // where the level alone would give 100.
  auto fin = [](int v) { return (v * 255 >> 8) * 128 >> 8; };
  EXPECT_EQ(frame_pool.frame_output[5], px(fin(B(src)), fin(G(src)), fin(R(src)), 0));
  output_shader_image = image{};
}

// pe_wrap_shift_copy is given no size, so the 6 x 3 frame comes from the small_screen. Shifts are
// reduced modulo 6 and 3: -1, -1 acts as 5, 2, and 13, 7 as 1, 1.
TEST(MasterFinish, WrapShiftCopyCases) {
  small_screen scr(6, 3);
  std::vector<uint32_t> src(18), dst(18);
  for (int i = 0; i < 18; ++i) src[i] = numbered(i % 6, i / 6);
  struct c {
    int dx, dy, eff_dx, eff_dy;
  };
  // Shifts outside 0..W and 0..H - 1 are reduced first; dx = W is a plain row rotation.
  const c cases[] = {{0, 0, 0, 0}, {6, 0, 0, 0}, {1, 0, 1, 0}, {0, 2, 0, 2},
                     {-1, -1, 5, 2}, {13, 7, 1, 1}, {6, 1, 0, 1}};
  for (const auto& k : cases) {
    // numbered() sets the top bit of each pixel, so a pixel that the copy left at 0 cannot match.
    std::fill(dst.begin(), dst.end(), 0u);
    pe_wrap_shift_copy(dst.data(), src.data(), k.dx, k.dy);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(dst[y * 6 + x], numbered((x - k.eff_dx + 6) % 6, (y + k.eff_dy) % 3))
            << k.dx << "," << k.dy << " at " << x << "," << y;
  }
}

}  // namespace
