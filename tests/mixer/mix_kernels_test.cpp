// The full-frame kernels: fast forms equal the plain definitions bit for bit on random frames,
// the luma-key slots hold the documented levels, and the documented edge values come out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "app/mem.h"
#include "gfx/coltab.h"
#include "mixer/mix_kernels.h"

namespace {
// Swaps the global screen size for the length of one scope. The member initialisers copy the old
// width and height before the constructor body overwrites them, and the destructor puts them back,
// even when an ASSERT leaves the test early.
struct screen_guard {
  int32_t w = screen_width, h = screen_height;
  screen_guard(int32_t nw, int32_t nh) {
    screen_width = nw;
    screen_height = nh;
    if (!coltab) gfx_init();
  }
  ~screen_guard() {
    screen_width = w;
    screen_height = h;
  }
};

// Fixed seeds make a repeatable frame, so a mismatch comes back on the next run. The fourth byte
// stays random even in the white and black pixels.
std::vector<uint32_t> random_frame(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> f(n);
  for (auto& p : f) {
    p = rng();
    // Some saturated and black pixels so the edges of every range are hit.
    if ((p & 63) == 0) p |= 0x00FFFFFFu;
    // This reads p after the line above may have changed it. A pixel just made white has low bits
    // 63, so it cannot be blacked here as well.
    if ((p & 63) == 1) p &= 0xFF000000u;
  }
  return f;
}

using kernel = std::function<void(uint32_t*, const uint32_t*, int32_t)>;
// One kernel in its plain and its fast form, both cut down to destination, source and level. The
// lambdas fix the remaining arguments: a pixel count of -1 takes the whole frame, and the "odd"
// rows pass 1001.
struct kernel_pair {
  const char* name;
  kernel ref, fast;
};

TEST(MixKernels, FastEqualsReferenceOnRandomFrames) {
  const int64_t odd = 1001;  // counts that leave a pixel out of the two-pixel kernels
  const kernel_pair pairs[] = {
      {"blend", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_frames_ref(d, s, l, -1); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_frames(d, s, l, -1); }},
      {"blend odd", [odd](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_frames_ref(d, s, l, odd); },
       [odd](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_frames(d, s, l, odd); }},
      {"lumakey", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_lumakey_ref(2, d, s, l, -1); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_lumakey(2, d, s, l, -1); }},
      {"lumakey odd", [odd](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_lumakey_ref(5, d, s, l, odd); },
       [odd](uint32_t* d, const uint32_t* s, int32_t l) { mix_blend_lumakey(5, d, s, l, odd); }},
      {"lumashade", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_lumashade_ref(5, d, s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_lumashade(5, d, s, l); }},
      {"multiply", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_multiply_frames_ref(d, s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_multiply_frames(d, s, l); }},
      {"add", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_ref(d, s, l, -1); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames(d, s, l, -1); }},
      {"add odd", [odd](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_ref(d, s, l, odd); },
       [odd](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames(d, s, l, odd); }},
      {"add px", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_px_ref(d, s, l, -1); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_px(d, s, l, -1); }},
      {"add px odd", [odd](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_px_ref(d, s, l, odd); },
       [odd](uint32_t* d, const uint32_t* s, int32_t l) { mix_add_frames_px(d, s, l, odd); }},
      {"sub", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_sub_frames_ref(d, s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_sub_frames(d, s, l); }},
      {"displace", [](uint32_t* d, const uint32_t* s, int32_t l) {
         // Displacement fetches pixels from other positions, so it reads from a snapshot of d.
         // Reading d itself would pick up pixels already replaced.
         std::vector<uint32_t> base(d, d + static_cast<size_t>(screen_width) * screen_height);
         mix_displace_frame_ref(d, base.data(), s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) {
         std::vector<uint32_t> base(d, d + static_cast<size_t>(screen_width) * screen_height);
         mix_displace_frame(d, base.data(), s, l); }},
      {"displace in place", [](uint32_t* d, const uint32_t* s, int32_t l) {
         // Here d is both the brightness map and the output, with s as the picture. A fast form
         // that wrote over map pixels it had not yet read would part from the reference.
         mix_displace_frame_ref(d, s, d, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_displace_frame(d, s, d, l); }},
      {"above", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_copy_above_luma_ref(d, s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_copy_above_luma(d, s, l); }},
      {"below", [](uint32_t* d, const uint32_t* s, int32_t l) { mix_copy_below_luma_ref(d, s, l); },
       [](uint32_t* d, const uint32_t* s, int32_t l) { mix_copy_below_luma(d, s, l); }},
  };
  // The lumakey and lumashade pairs read slots 2 and 5, so both are built first. The different
  // levels give the two slots different ramps.
  mix_lumakey_table_build(2, 0);
  mix_lumakey_table_build(5, 90);
  // 256, -3 and 300 lie outside the byte range on purpose: both forms must also agree there.
  const std::vector<int32_t> all_levels = {0, 1, 63, 126, 127, 128, 129, 200, 254, 255, 256, -3, 300};
  const std::vector<int32_t> few_levels = {1, 127, 128, 254, 300};
  // 333 x 17 = 5661 and 7 x 3 = 21 are odd pixel counts, so even a whole-frame run does not divide
  // into two-pixel steps.
  const int sizes[][2] = {{1280, 720}, {1366, 768}, {333, 17}, {7, 3}};
  uint32_t seed = 1;
  for (const auto& sz : sizes) {
    screen_guard g(sz[0], sz[1]);
    const size_t n = static_cast<size_t>(sz[0]) * sz[1];
    // Full-size frames take a few levels each (the sanitizer build is slow); small ones all.
    const auto& levels = n > 100000 ? few_levels : all_levels;
    const auto d0 = random_frame(n, seed++), s = random_frame(n, seed++);
    for (const kernel_pair& k : pairs)
      for (int32_t level : levels) {
        // Tiny frames cannot hold the odd count: those pairs only run on the large sizes.
        if (n < 1001 && std::strstr(k.name, "odd")) continue;
        // Kernels change their destination, so each level starts again from d0. Comparing whole
        // frames also catches a write past the pixel count in only one of the two forms.
        auto dr = d0, df = d0;
        k.ref(dr.data(), s.data(), level);
        k.fast(df.data(), s.data(), level);
        ASSERT_EQ(dr, df) << k.name << " level " << level << " at " << sz[0] << "x" << sz[1];
      }
  }
}

// One byte-level sum: d and s fill every byte of both pixels, and want is expected in every byte
// afterwards.
struct byte_case {
  const char* name;
  int kernel;  // 0 blend, 1 add, 2 add px, 3 sub, 4 multiply
  uint8_t d, s;
  int32_t level;
  uint8_t want;
};

TEST(MixKernels, DocumentedByteValues) {
  screen_guard g(2, 1);
  // Blend moves level/256 of the way and rounds down. From 0 to 255 at level 255 that is 65025 /
  // 256 = 254; from 255 to 0 at level 1 the step -255 / 256 becomes -1, again 254.
  const byte_case cases[] = {
      {"blend 256 copies", 0, 17, 200, 256, 200},
      {"blend 255 stops short", 0, 0, 255, 255, 254},
      {"blend down floors", 0, 255, 0, 1, 254},
      {"blend 0 keeps", 0, 99, 3, 0, 99},
      {"add px folds at 127", 2, 200, 200, 127, 111},
      {"add saturates at 128", 1, 200, 200, 128, 255},
      {"add 0 keeps dst", 1, 77, 200, 0, 77},
      {"add 255 gives src", 1, 77, 200, 255, 200},
      {"add px 255 gives src", 2, 77, 200, 255, 200},
      {"sub folds from black", 3, 0, 10, 255, 9},
      {"sub 0 keeps", 3, 40, 10, 0, 40},
      {"sub below zero", 3, 5, 200, 100, 150},  // 5 - 156 = -151 -> 150
      {"multiply 0 keeps", 4, 200, 100, 0, 200},
      {"multiply 128 plain", 4, 200, 100, 128, 78},
      {"multiply 255 one short of src", 4, 200, 100, 255, 99},
  };
  for (const byte_case& c : cases) {
    uint32_t d[2], s[2];
    std::memset(d, c.d, sizeof d);
    std::memset(s, c.s, sizeof s);
    switch (c.kernel) {
      case 0: mix_blend_frames(d, s, c.level, -1); break;
      case 1: mix_add_frames(d, s, c.level, -1); break;
      case 2: mix_add_frames_px(d, s, c.level, -1); break;
      case 3: mix_sub_frames(d, s, c.level); break;
      default: mix_multiply_frames(d, s, c.level); break;
    }
    const uint8_t* b = reinterpret_cast<const uint8_t*>(d);
    // All eight bytes are checked, so the fourth byte of a pixel must follow the same arithmetic
    // as the colours.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(b[i], c.want) << c.name << " byte " << i;
  }
}

// With a count of 3 the blend does one two-pixel step and leaves d[2] at 0. The ones found there
// later can therefore only come from the add kernel, and d[3] lies beyond both counts.
TEST(MixKernels, OddCountLeavesLastPixel) {
  screen_guard g(4, 1);
  uint32_t d[4] = {0, 0, 0, 0}, s[4] = {~0u, ~0u, ~0u, ~0u};
  mix_blend_frames(d, s, 256, 3);
  EXPECT_EQ(d[0], ~0u);
  EXPECT_EQ(d[1], ~0u);
  EXPECT_EQ(d[2], 0u);
  mix_add_frames_px(d, s, 255, 3);  // one pixel a step: all three
  EXPECT_EQ(d[2], ~0u);
  EXPECT_EQ(d[3], 0u);
}

// The product must wrap at 16 bits. Unwrapped, 130050 >> 9 = 254 would push x = 0 to the right
// edge, and out[0] would be base[399] instead of base[326].
TEST(MixKernels, DisplaceWrapsProducts) {
  screen_guard g(200, 2);
  std::vector<uint32_t> base(400), map(400, 0x0000FFFFu), out(400, 0);
  // Each base pixel holds its own index, so an output value names the place it was fetched from.
  for (int i = 0; i < 400; ++i) base[i] = static_cast<uint32_t>(i);
  mix_displace_frame(out.data(), base.data(), map.data(), 255);
  // B = G = 255: dx = ((510 x 255) mod 65536) >> 9 = 126; G + R = 255: dy = 127 -> clamped.
  EXPECT_EQ(out[0], base[200 + 126]);
  // Column 100 + 126 = 226 passes the edge and is clamped to 199, the last column.
  EXPECT_EQ(out[100], base[200 + 199]);
}

// The threshold T falls by 3 per level, from 765 to 0, and is compared with R + G + B. Both
// comparisons are strict: black is not above 0, and white, at 765, is not below 765.
TEST(MixKernels, LumaCutThresholds) {
  screen_guard g(2, 1);
  uint32_t s[2] = {0x00000001u, 0x00000000u}, d[2] = {7, 7};
  mix_copy_above_luma(d, s, 0);  // T = 765: nothing
  EXPECT_EQ(d[0], 7u);
  mix_copy_above_luma(d, s, 255);  // T = 0: every non-black pixel
  EXPECT_EQ(d[0], 1u);
  EXPECT_EQ(d[1], 7u);
  uint32_t w[2] = {0x00FFFFFFu, 0x00FFFFFEu}, e[2] = {7, 7};
  mix_copy_below_luma(e, w, 0);  // below 765
  EXPECT_EQ(e[0], 7u);
  EXPECT_EQ(e[1], 0x00FFFFFEu);
}

// The cases fit a ramp from entry 256 + level up to 512 - level, with v reaching 127 and L
// reaching 255. At level 127 it runs from 383 to 385, so entry 384 is halfway: 127 / 2 = 63 and
// 255 / 2 = 127. At level 128 both ends meet at 384 and the ramp becomes a hard step.
TEST(MixKernels, LumakeyTableLevels) {
  struct {
    int level, e, v, L;
  } cases[] = {
      {0, 255, 0, 0}, {0, 256, 0, 0}, {0, 511, 126, 254}, {0, 512, 127, 255},
      {127, 382, 0, 0}, {127, 383, 0, 0}, {127, 384, 63, 127}, {127, 385, 127, 255},
      {128, 383, 0, 0}, {128, 384, 127, 255},
      {-255, 0, 0, 0}, {-255, 767, 127, 255}, {-255, 1, 0, 0}, {-255, 766, 126, 254},
  };
  for (const auto& c : cases) {
    mix_lumakey_table_build(6, c.level);
    const mix_lumakey_slot& t = mix_lumakey_tables[6];
    for (int k = 0; k < 3; ++k) {
      // bright and level8 hold three equal neighbours per entry, as they are indexed by a sum of
      // three channels; channel has one value per entry. level8 carries L in both 16-bit halves.
      ASSERT_EQ(t.bright[c.e * 3 + k], c.v * 256) << c.level << " " << c.e;
      ASSERT_EQ(t.level8[c.e * 3 + k], static_cast<uint32_t>(c.L | c.L << 16)) << c.level << " " << c.e;
    }
    ASSERT_EQ(t.channel[c.e], c.v * 256);
  }
  // Rows' slots hold level 0 from start-up; bad slots are ignored.
  EXPECT_EQ(mix_lumakey_tables[1].level8[511 * 3], 254u | 254u << 16);
  mix_lumakey_table_build(7, 0);
  mix_lumakey_table_build(-1, 0);
}

// The table index is R + G + B plus 6 per position step: 765 + 6 x 255 = 2295, which is entry 765,
// past the end of the level 0 ramp at 512.
TEST(MixKernels, LumakeyBlendUsesBrightnessAndPosition) {
  screen_guard g(2, 1);
  mix_lumakey_table_build(0, 0);
  // R+G+B = 765 at position 255 reads the last entry (2295): full weight, src exactly.
  uint32_t d[2] = {0, 0}, s[2] = {0x10FFFFFFu, 0x10FFFFFFu};
  mix_blend_lumakey(0, d, s, 255, -1);
  // From 0, each 255 becomes 255 x 255 / 256 = 254, and the fourth byte 0x10 becomes 16 x 255 /
  // 256 = 15.
  EXPECT_EQ(d[0], 0x0FFEFEFEu);  // L 255: 255/256 of the way
  uint32_t d2[2] = {5, 5};
  mix_blend_lumakey(0, d2, s, 0, -1);  // 765 < 768: weight 0
  EXPECT_EQ(d2[0], 5u);
}
}  // namespace
