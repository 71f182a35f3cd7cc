// DIFFERENCE and VERTICAL 3D: exact pixels on small frames through the chain, the shot buffer
// shared with SCREENSHOT, the delux fades, and the fast kernels against their references.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx/coltab.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/difference.h"
#include "posteffects/kernels/vertical3d.h"
#include "tests/posteffects/pe_fx_fixture.h"
#include "tests/posteffects/pe_stage_fixture.h"

namespace {
uint32_t px(int r, int g, int b, int a = 0) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}
uint32_t byte_of(uint32_t p, int c) { return (p >> (8 * c)) & 255; }
// mix_blend_frames on one byte: d + floor((s - d) x level / 256).
uint32_t blend(uint32_t d, uint32_t s, int level) {
  uint32_t o = 0;
  for (int c = 0; c < 4; ++c) {
    const int a = static_cast<int>(byte_of(d, c)), b = static_cast<int>(byte_of(s, c));
    o |= static_cast<uint32_t>(a + (((b - a) * level) >> 8)) << (8 * c);
  }
  return o;
}

using PeDifference = PeStage;

TEST_F(PeDifference, StillPictureShowsOnceThenBlack) {
  start(5, 3);
  line("difference");
  const std::vector<uint32_t> pic = pefx::random_frame(15, 7);
  put(pic);
  EXPECT_EQ(render(), pic);  // the buffer starts zero-filled: every byte brightened fully
  put(pic);
  EXPECT_EQ(render(), solid(15, 0));
  put(pic);
  EXPECT_EQ(render(), solid(15, 0));
}

struct diff_case {
  uint32_t prev, now;
  uint32_t normal, light, shadow;
};
// Per byte: d = max(0, c - p); normal d, light min(255, c + d), shadow min(c, p). The fourth
// byte follows the same rule.
const diff_case diff_cases[] = {
    {px(50, 200, 60, 0), px(200, 50, 100, 9), px(150, 0, 40, 9), px(255, 50, 140, 18), px(50, 50, 60, 0)},
    {px(0, 0, 0, 0), px(255, 1, 128, 255), px(255, 1, 128, 255), px(255, 2, 255, 255), px(0, 0, 0, 0)},
    {px(90, 90, 90, 90), px(90, 90, 90, 90), px(0, 0, 0, 0), px(90, 90, 90, 90), px(90, 90, 90, 90)},
};

TEST_F(PeDifference, ThreeTypes) {
  start(2, 2);
  for (const char* type : {"normal", "light", "shadow"}) {
    line((std::string("difference,") + type).c_str());
    for (const diff_case& c : diff_cases) {
      render_solid(c.prev);
      const uint32_t want = type[0] == 'n' ? c.normal : type[0] == 'l' ? c.light : c.shadow;
      EXPECT_EQ(render_solid(c.now), solid(4, want)) << type << " " << std::hex << c.now;
      // The kept frame is the one received, not the result.
      EXPECT_EQ(std::vector<uint32_t>(pe_shot_buf[stage_], pe_shot_buf[stage_] + 4), solid(4, c.now));
    }
  }
}

TEST_F(PeDifference, GreyFromBlueWithFourthByteZero) {
  start(2, 1);
  // The grey variant alone (GRAY itself left out of the run): only the blue bytes count.
  source_ctx r{};
  r.row = static_cast<uint8_t>(stage_);
  r.params = &b_;
  r.frame = &frame_pool.frame_main;
  b_.gray = 1;
  b_.difference = 1;
  for (int type = 0; type < 3; ++type) {
    b_.difference_type = static_cast<uint8_t>(type);
    for (const auto& [p, c] : {std::pair{40, 200}, std::pair{200, 40}, std::pair{0, 255}, std::pair{77, 77}}) {
      fill(px(9, 250, p, p));
      pe_difference_process(&r);
      fill(px(c, c, c, 3));
      pe_difference_process(&r);
      const int d = c > p ? c - p : 0;
      const int v = type == 0 ? d : type == 1 ? coltab_formula(128 + d / 2, c) : coltab_formula(127 - d / 2, c);
      EXPECT_EQ(got(), solid(2, px(v, v, v, 0))) << type << " " << p << " " << c;
      EXPECT_EQ(pe_shot_buf[stage_][1], px(c, c, c, 3));  // the whole pixel as received
    }
  }
}

TEST_F(PeDifference, SharesTheShotBufferWithScreenshot) {
  start(3, 2);
  const std::vector<uint32_t> pic = pefx::random_frame(6, 11);
  // A screenshot taken this frame (it passes the frame and keeps it) ...
  b_.screenshot_take = 1;
  put(pic);
  EXPECT_EQ(render(), pic);
  // ... is the frame DIFFERENCE compares with: the same picture shows nothing new.
  b_.screenshot_take = b_.screenshot_held = 0;
  line("difference");
  put(pic);
  EXPECT_EQ(render(), solid(6, 0));
}

TEST_F(PeDifference, DeluxFadeBlendsTowardTheReceivedFrame) {
  start(2, 2);
  line("difference");
  const uint32_t prev = px(10, 20, 30, 0), now = px(200, 100, 50, 0);
  const uint32_t diff = px(190, 80, 20, 0);
  struct fade_case {
    uint8_t transition;
    int32_t percent;
    uint32_t want;
  };
  const fade_case cases[] = {
      {1, 0, diff},                       // switching off: at 0 the difference shows unchanged
      {1, 255, blend(diff, now, 255)},    // at 255 the received frame, weight 255/256
      {2, 0, blend(diff, now, 255)},      // switching on starts from the received frame
      {2, 255, diff},
      {0, 128, diff},
  };
  for (const fade_case& c : cases) {
    b_.delux_difference = c.transition;
    b_.delux_percent = c.percent;
    render_solid(prev);
    EXPECT_EQ(render_solid(now), solid(4, c.want)) << int{c.transition} << " " << c.percent;
  }
}

TEST(PeDifferenceKernels, FastEqualsReference) {
  if (!coltab) gfx_init();
  for (const int64_t n : {int64_t{1}, int64_t{3}, int64_t{4}, int64_t{17}, int64_t{1366 * 768}}) {
    for (int32_t type = 0; type < 3; ++type)
      for (const bool grey : {false, true}) {
        std::vector<uint32_t> f1 = pefx::random_frame(static_cast<size_t>(n), static_cast<uint32_t>(n + type));
        std::vector<uint32_t> s1 = pefx::random_frame(static_cast<size_t>(n), static_cast<uint32_t>(n * 3 + 1));
        if (n > 2) s1[1] = f1[1];  // equal bytes somewhere
        std::vector<uint32_t> f2 = f1, s2 = s1;
        if (grey) {
          pe_difference_grey_kernel(s1.data(), type, f1.data(), n);
          pe_difference_grey_kernel_ref(s2.data(), type, f2.data(), n);
        } else {
          pe_difference_kernel(s1.data(), type, f1.data(), n);
          pe_difference_kernel_ref(s2.data(), type, f2.data(), n);
        }
        ASSERT_EQ(f1, f2) << n << " " << type << " " << grey;
        ASSERT_EQ(s1, s2) << n << " " << type << " " << grey;
      }
  }
}

// ---- VERTICAL 3D

using PeVertical3d = PeStage;

TEST_F(PeVertical3d, LineLumaOnBlackLeavesTheFrame) {
  start(6, 5);
  line("vertical3d,255,line_luma");
  EXPECT_EQ(render_solid(0), solid(30, 0));
}

TEST_F(PeVertical3d, WhiteBelowRowBRisesBySize) {
  const int W = 4, H = 12, b = 7;
  for (const int s : {1, 3, 7}) {
    start(W, H);
    line("vertical3d,on");
    line(("vertical3d_size," + std::to_string(s)).c_str());
    std::vector<uint32_t> in(W * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        in[y * W + x] = y >= b ? px(255, 255, 255, 255) : px(4 * y, 2 * x, y + x, 1);  // dark: height 0
    put(in);
    const std::vector<uint32_t> out = render();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(out[y * W + x], y >= b - s ? px(255, 255, 255, 255) : in[y * W + x]) << s << ": " << x << "," << y;
    TearDown();
    started_ = false;
  }
}

TEST_F(PeVertical3d, WireLumaAtSizeOneMovesEveryFourthRowUpOne) {
  const int W = 3, H = 13;
  start(W, H);
  line("vertical3d,9,wire_luma");
  line("vertical3d_size,1");
  std::vector<uint32_t> in(W * H);
  for (int i = 0; i < W * H; ++i) in[i] = px(i, 200 - i, 7, 0x40);
  put(in);
  const std::vector<uint32_t> out = render();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t want = (y % 4 == 3 && y + 1 < H) ? in[(y + 1) * W + x] : 0;
      ASSERT_EQ(out[y * W + x], want) << x << "," << y;
    }
}

TEST_F(PeVertical3d, AlfaLumaAtSizeOneTurnsThePictureUpsideDown) {
  const int W = 3, H = 6;
  start(W, H);
  line("vertical3d,9,alfa_luma");
  line("vertical3d_size,1");
  std::vector<uint32_t> in(W * H);
  for (int i = 0; i < W * H; ++i) in[i] = px(10 * i, 250 - 9 * i, 3 * i, 0x99);
  put(in);
  const std::vector<uint32_t> out = render();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(out[y * W + x], in[(H - 1 - y) * W + x] & 0xFFFFFFu) << x << "," << y;
}

TEST_F(PeVertical3d, SizeZeroAndBadTypeLeaveFrameAndPointers) {
  start(4, 3);
  const std::vector<uint32_t> pic = pefx::random_frame(12, 5);
  source_ctx r{};
  r.row = static_cast<uint8_t>(stage_);
  r.params = &b_;
  r.frame = &frame_pool.frame_main;
  uint32_t* const main = frame_pool.frame_main;
  uint32_t* const work = pe_work_frame(stage_);
  b_.vertical3d = 1;
  b_.vertical3d_size = 0;
  EXPECT_FALSE(pe_vertical3d_active(&b_));
  put(pic);
  pe_vertical3d_process(&r);
  b_.vertical3d_size = 9;
  b_.vertical3d_type = 5;
  pe_vertical3d_process(&r);
  EXPECT_EQ(frame_pool.frame_main, main);
  EXPECT_EQ(pe_work_frame(stage_), work);
  EXPECT_EQ(got(), pic);
  // A drawing variant exchanges the frame with the work frame.
  b_.vertical3d_type = 0;
  pe_vertical3d_process(&r);
  EXPECT_EQ(frame_pool.frame_main, work);
  EXPECT_EQ(pe_work_frame(stage_), main);
}

TEST_F(PeVertical3d, PairCodesAddNothingToTheSize) {
  start(4, 16);
  for (param_gen& g : b_.pe_gen_set) {
    g.on = 1;
    g.out1 = 60;
    g.out2 = 60;
  }
  b_.vertical3d = 1;
  b_.vertical3d_size = 5;
  const std::vector<uint32_t> pic = pefx::random_frame(64, 9);
  put(pic);
  const std::vector<uint32_t> plain = render();
  for (const uint8_t code : {12, 34, 56}) {
    b_.vertical3d_size_gen = code;
    put(pic);
    EXPECT_EQ(render(), plain) << int{code};
    EXPECT_EQ(b_.vertical3d_size, 5);
  }
  b_.vertical3d_size_gen = 1;  // a real generator does move it
  put(pic);
  EXPECT_NE(render(), plain);
}

// The rule alfa_luma's lanes blend by: each byte v held as 2v in 16 bits, a in 0..127 as
// Ma = 258 a + 1 + (a > 63), so floor(v a / 127) is (2v Ma) >> 16 and floor(v (127 - a) / 127)
// is (2v (32769 - Ma)) >> 16; Ma = 32768 (a = 127) leaves the held value as it is.
TEST(PeVertical3dKernels, SixteenBitBlendIsExact) {
  for (uint32_t a = 0; a < 128; ++a) {
    const uint32_t ma = 258 * a + 1 + (a > 63 ? 1 : 0);
    for (uint32_t v = 0; v < 256; ++v) {
      ASSERT_EQ((2 * v * ma) >> 16, v * a / 127) << a << " " << v;
      ASSERT_EQ((2 * v * (32769 - ma)) >> 16, v * (127 - a) / 127) << a << " " << v;
    }
  }
  for (uint32_t v = 0; v < 256; ++v) ASSERT_EQ((2 * v * 32768) >> 16, v);
}

TEST(PeVertical3dKernels, FastEqualsReference) {
  if (!coltab) gfx_init();
  struct shape {
    int32_t w, h;
  };
  for (const shape s : {shape{1, 1}, shape{7, 5}, shape{1366, 24}, shape{33, 300}, shape{70, 40}, shape{19, 7}}) {
    pefx::screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    for (int32_t type = 0; type < 5; ++type)
      for (const int32_t size : {1, 2, 8, 32, 64, 96, 128, 160, 192, 224, 255}) {
        std::vector<uint32_t> src = pefx::random_frame(n, static_cast<uint32_t>(n + type * 7 + size));
        for (size_t i = 0; i < n; i += 5) src[i] |= 0xFFFFFFu;  // some white for the tallest lifts
        std::vector<uint32_t> b = pefx::random_frame(n, 1);  // line_rgb keeps the old fourth byte
        const std::vector<uint32_t> old = b;
        ASSERT_TRUE(pe_v3d_draw_ref(b.data(), src.data(), type, size));
        for (const int lanes : {2, 1, 0}) {
          pe_v3d_lanes_allowed = lanes > 0;
          pe_v3d_wide_allowed = lanes > 1;
          std::vector<uint32_t> a = old;
          ASSERT_TRUE(pe_v3d_draw(a.data(), src.data(), type, size));
          ASSERT_EQ(a, b) << s.w << "x" << s.h << " type " << type << " size " << size << " lanes " << lanes;
        }
        pe_v3d_lanes_allowed = pe_v3d_wide_allowed = true;
      }
  }
  // alfa_luma's and line_rgb's fast forms over full frames (mostly short lifts keep the
  // reference quick).
  for (const shape s : {shape{1280, 720}, shape{1366, 768}}) {
    pefx::screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    const std::vector<uint32_t> src = pefx::random_frame(n, static_cast<uint32_t>(s.w));
    std::vector<uint32_t> a(n, 1), b(n, 2);
    ASSERT_TRUE(pe_v3d_draw_ref(b.data(), src.data(), 4, 3));
    ASSERT_TRUE(pe_v3d_draw(a.data(), src.data(), 4, 3));
    ASSERT_EQ(a, b) << s.w << "x" << s.h;
    // Tall lifts: dark pixels with short trails, some of them lit enough to reset the rows
    // they cover, and white ones reaching 256 rows.
    std::vector<uint32_t> dim = src;
    for (size_t i = 0; i < n; ++i) {
      dim[i] &= 0x0F0F0Fu;
      if (i % 97 == 0) dim[i] = 0xFFFFFFu;
      else if (i % 53 == 0) dim[i] |= 0xB0A0C0u;
    }
    ASSERT_TRUE(pe_v3d_draw_ref(b.data(), dim.data(), 4, 255));
    ASSERT_TRUE(pe_v3d_draw(a.data(), dim.data(), 4, 255));
    ASSERT_EQ(a, b) << s.w << "x" << s.h << " alfa 255";
    // Smooth picture with noise: long trails and few resets, so many columns need more than
    // the last stretch of blends before their value is settled.
    std::vector<uint32_t> smooth(n);
    uint32_t seed = 5;
    for (int32_t y = 0; y < s.h; ++y)
      for (int32_t x = 0; x < s.w; ++x) {
        seed = seed * 214013u + 2531011u;
        const uint32_t noise = seed >> 16 & 31;
        smooth[static_cast<size_t>(y) * s.w + x] = ((x * 255 / s.w + noise) & 255) << 16 |
                                                    ((y * 255 / s.h + noise) & 255) << 8 | ((x ^ y) & 255);
      }
    const int32_t mid = s.w == 1280 ? 160 : 96;
    ASSERT_TRUE(pe_v3d_draw_ref(b.data(), smooth.data(), 4, mid));
    ASSERT_TRUE(pe_v3d_draw(a.data(), smooth.data(), 4, mid));
    ASSERT_EQ(a, b) << s.w << "x" << s.h << " alfa smooth " << mid;
    // Around the sizes where the first pixels reach 127 rows up and reset what they cover.
    for (const int32_t size : s.w == 1280 ? std::vector<int32_t>{16, 127} : std::vector<int32_t>{128}) {
      ASSERT_TRUE(pe_v3d_draw_ref(b.data(), smooth.data(), 4, size));
      ASSERT_TRUE(pe_v3d_draw(a.data(), smooth.data(), 4, size));
      ASSERT_EQ(a, b) << s.w << "x" << s.h << " alfa smooth " << size;
    }
    for (const int32_t size : {40, 64, 255}) {
      std::vector<uint32_t> c = src, d = src;  // the fourth byte stays
      ASSERT_TRUE(pe_v3d_draw_ref(d.data(), src.data(), 1, size));
      ASSERT_TRUE(pe_v3d_draw(c.data(), src.data(), 1, size));
      ASSERT_EQ(c, d) << s.w << "x" << s.h << " line_rgb " << size;
    }
    for (const int32_t size : {127, 128, 255}) {
      ASSERT_TRUE(pe_v3d_draw_ref(b.data(), smooth.data(), 0, size));
      ASSERT_TRUE(pe_v3d_draw(a.data(), smooth.data(), 0, size));
      ASSERT_EQ(a, b) << s.w << "x" << s.h << " line_luma " << size;
    }
  }
  // alfa_luma at every size, on a strip and a column past it, with whole-white pixels that
  // reset the rows they cover and runs of one brightness that give long equal trails.
  {
    const int32_t w = 17, h = 150;
    pefx::screen_guard g(w, h);
    std::vector<uint32_t> src = pefx::random_frame(static_cast<size_t>(w * h), 77);
    for (int32_t i = 0; i < w * h; ++i) {
      if (i % 41 == 0) src[i] = 0xFFFFFFu;
      else if (i / w % 50 < 20) src[i] = (src[i] & 0x030303u) + 0x7A7A7Au;
    }
    std::vector<uint32_t> a(src.size()), b(src.size());
    for (int32_t size = 1; size <= 255; ++size) {
      ASSERT_TRUE(pe_v3d_draw_ref(b.data(), src.data(), 4, size));
      for (const bool wide : {true, false}) {
        pe_v3d_wide_allowed = wide;
        ASSERT_TRUE(pe_v3d_draw(a.data(), src.data(), 4, size));
        ASSERT_EQ(a, b) << "alfa every size " << size << " wide " << wide;
      }
      pe_v3d_wide_allowed = true;
    }
  }
  pefx::screen_guard g(4, 4);
  std::vector<uint32_t> a(16), src(16);
  EXPECT_FALSE(pe_v3d_draw(a.data(), src.data(), 0, 0));
  EXPECT_FALSE(pe_v3d_draw(a.data(), src.data(), 5, 10));
}
}  // namespace
