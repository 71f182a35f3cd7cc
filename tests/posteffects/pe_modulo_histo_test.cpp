// MODULO's tables and remainders on small frames, HISTO DIST's slides; fast forms against
// their references on random frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/histogram.h"
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/channel_rows.h"
#include "posteffects/kernels/modulo.h"
#include "tests/posteffects/pe_fx_fixture.h"

namespace {
using pefx::run;
using pefx::screen_guard;
using pefx::stage_buffers;

// Channel c of a pixel: 0 is the lowest byte, 3 the top one. For 0x12345678 and c = 1 the result
// is 0x56.
uint32_t byte_of(uint32_t p, int c) { return (p >> (8 * c)) & 255; }

TEST(PeModulo, Tables) {
  uint8_t t[9];
  // The rising half has 4 entries, so the step is 255 / 3 = 85, and the second half mirrors the
  // first.
  pe_modulo_tent(t, 8);
  EXPECT_EQ(std::vector<uint8_t>(t, t + 8), (std::vector<uint8_t>{0, 85, 170, 255, 255, 170, 85, 0}));
  pe_modulo_tent(t, 9);  // the odd middle entry joins its neighbours at 255
  EXPECT_EQ(std::vector<uint8_t>(t, t + 9), (std::vector<uint8_t>{0, 85, 170, 255, 255, 255, 170, 85, 0}));
  // A falling line from 255 to 0 in 3 steps of 85; the entries of t past the fourth still hold the
  // previous table and are not compared.
  pe_modulo_ramp(t, 4);
  EXPECT_EQ(std::vector<uint8_t>(t, t + 4), (std::vector<uint8_t>{255, 170, 85, 0}));
}

TEST(PeModulo, BlackAndOnes) {
  screen_guard g(8, 6);
  pe_settings b = pefx::defaults();
  b.modulo = 1;
  for (int type = 0; type < 3; ++type) {
    b.modulo_type = static_cast<uint8_t>(type);
    // The pixel's channels are the divisors, so black asks for a remainder by zero; the kernel has
    // to give 0 there instead of dividing.
    EXPECT_EQ(run(pe_modulo_process, &b, std::vector<uint32_t>(48, 0xAB000000u)), std::vector<uint32_t>(48, 0xAB000000u));
    // Any value modulo 1 is 0, so all three colours vanish while the fourth byte, 0x12, stays.
    EXPECT_EQ(run(pe_modulo_process, &b, std::vector<uint32_t>(48, 0x12010101u)), std::vector<uint32_t>(48, 0x12000000u));
  }
}

TEST(PeModulo, TypeZeroOnWhite) {
  screen_guard g(8, 6);
  pe_settings b = pefx::defaults();
  b.modulo = 1;
  const auto out = run(pe_modulo_process, &b, std::vector<uint32_t>(48, 0xFFFFFFFFu));
  // The expected tents are written out for a width of 8 and a height of 6. Half of 6 is 3 entries,
  // so the step is 127.5 and the middle value is cut to 127.
  const int X[8] = {0, 85, 170, 255, 255, 170, 85, 0};
  const int Y[6] = {0, 127, 255, 255, 127, 0};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t p = out[y * 8 + x];
      // On white each divisor is 255. Blue takes the row value, green the column value and red
      // their sum. At x = 2, y = 1 that gives 127, 170 and (170 + 127) % 255 = 42, while a table
      // value of 255 turns into 0.
      ASSERT_EQ(byte_of(p, 0), static_cast<uint32_t>(Y[y] % 255)) << x << "," << y;
      ASSERT_EQ(byte_of(p, 1), static_cast<uint32_t>(X[x] % 255));
      ASSERT_EQ(byte_of(p, 2), static_cast<uint32_t>((X[x] + Y[y]) % 255));
      ASSERT_EQ(byte_of(p, 3), 255u);
    }
}

TEST(PeModulo, FastEqualsReferenceAndOutsideSizesAreLeft) {
  for (int32_t simd = 0; simd <= 2; ++simd) {
    // This switch is global, so each value is set before the kernel runs and 2 is put back at the
    // end for the tests that follow.
    pe_modulo_simd = simd;
    for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{4, 4}, std::pair{7, 5}, std::pair{4096, 4}, std::pair{3, 9}, std::pair{4097, 4}})
      for (int type = 0; type <= 3; ++type) {
        screen_guard g(w, h);
        const size_t n = static_cast<size_t>(w) * h;
        auto a = pefx::random_frame(n, static_cast<uint32_t>(n + type));
        // The mask cuts red and green to their lowest bit and keeps blue, so every third pixel
        // brings divisors of 0 and 1, which random bytes seldom hit.
        for (size_t i = 0; i < n; i += 3) a[i] &= 0xFF0101FFu;  // small divisors too
        const auto in = a;
        auto b = a;
        pe_modulo_kernel(a.data(), type);
        pe_modulo_kernel_ref(b.data(), type);
        ASSERT_EQ(a, b) << w << "x" << h << " type " << type << " simd " << simd;
        // A side below 4 or above 4096 must leave the frame as it was. 4 and 4096 themselves are
        // still processed, which the 4 x 4 and 4096 x 4 frames cover.
        if (w < 4 || h < 4 || w > 4096 || h > 4096) {
          EXPECT_EQ(a, in);
        }
      }
  }
  pe_modulo_simd = 2;
}

// Every divisor against every row and column value of a 256 x 256 frame, each type.
TEST(PeModulo, FastEqualsReferenceOnEveryDivisor) {
  screen_guard g(256, 256);
  for (int32_t simd = 0; simd <= 2; ++simd)
    for (int type = 0; type < 3; ++type)
      for (uint32_t k = 0; k < 8; ++k) {
        pe_modulo_simd = simd;
        std::vector<uint32_t> a(256 * 256);
        // Blue equals x, so along each row every divisor from 0 to 255 meets that row's value.
        // Green follows y, so down each column every divisor meets that column's value. Red mixes
        // x and y differently for each k, which varies the pairs met by the sum. Bits of the top
        // byte's term above 8 fall out in the shift.
        for (uint32_t y = 0; y < 256; ++y)
          for (uint32_t x = 0; x < 256; ++x)
            a[y * 256 + x] = (x * 31 + k * 97) << 24 | ((x + y * k + 255 - k) & 255) << 16 | ((y + k * 32) & 255) << 8 | x;
        auto b = a;
        pe_modulo_kernel(a.data(), type);
        pe_modulo_kernel_ref(b.data(), type);
        ASSERT_EQ(a, b) << "type " << type << " k " << k << " simd " << simd;
      }
  pe_modulo_simd = 2;
}

// Every row of every channel of the output is the input's row rotated by some e in 0..L.
int32_t largest_slide(const std::vector<uint32_t>& in, const std::vector<uint32_t>& out, int32_t w, int32_t h, int32_t limit) {
  int32_t largest = 0;
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y) {
      int32_t found = -1;
      // The search goes upwards and stops at the first rotation that fits, so a row with a
      // repeating pattern reports its smallest possible slide. A row that no rotation up to the
      // limit explains makes the whole result -1.
      for (int32_t e = 0; e <= limit && found < 0; ++e) {
        bool same = true;
        for (int x = 0; x < w && same; ++x) same = byte_of(out[y * w + x], c) == byte_of(in[y * w + (x + e) % w], c);
        if (same) found = e;
      }
      if (found < 0) return -1;
      largest = std::max(largest, found);
    }
  return largest;
}

TEST(PeHistoDist, LevelZeroWithoutGeneratorIsInactive) {
  screen_guard g(160, 120);
  pe_retro_size_check();
  pe_settings b = pefx::defaults();
  pe_parse_line("histodistort,on", &b, 0);
  // The word "on" leaves the level at 0, and a level of 0 with no generator has nothing to slide.
  EXPECT_FALSE(pe_histo_dist_active(&b));
  b.histodistort_level_gen = 2;
  EXPECT_TRUE(pe_histo_dist_active(&b));
  // Active, but the generator leaves the level at 0: the frame passes unchanged.
  stage_buffers bufs;
  // Generator code 2 reads the set at index 1. Its output of -40 would take the level below 0,
  // where it is held at 0.
  b.pe_gen_set[1].out1 = -40;
  const auto in = pefx::random_frame(160 * 120, 12);
  EXPECT_EQ(run(pe_histo_dist_process, &b, in), in);
}

TEST(PeHistoDist, SlidesNeverPassTheLevel) {
  // One frame size and level; only_0_255 reduces every channel to its two extreme values, so the
  // histogram is empty between its end bins.
  struct histo_case {
    int32_t w, h, level;
    bool only_0_255;
  };
  for (const histo_case hc : {histo_case{160, 120, 7, false}, histo_case{203, 131, 40, false}, histo_case{160, 120, 25, true}}) {
    screen_guard g(hc.w, hc.h);
    stage_buffers bufs;
    pe_settings b = pefx::defaults();
    pe_parse_line(("histodistort," + std::to_string(hc.level)).c_str(), &b, 0);
    const size_t n = static_cast<size_t>(hc.w) * hc.h;
    auto in = pefx::random_frame(n, static_cast<uint32_t>(n));
    // Keeps the lowest bit of each byte and multiplies by 255, so each byte becomes 0 or 255. No
    // byte carries into the next, since 1 * 255 still fits in 8 bits.
    if (hc.only_0_255)
      for (auto& p : in) p = (p & 0x01010101u) * 255u;
    const auto out = run(pe_histo_dist_process, &b, in);
    const int32_t largest = largest_slide(in, out, hc.w, hc.h, hc.level);
    EXPECT_GE(largest, 0) << hc.w << "x" << hc.h;
    // For the two-valued frame just the upper limit is checked; random frames must also show that
    // something moved.
    if (!hc.only_0_255) {
      EXPECT_GT(largest, 0);
    }
  }
}

// Each row's slide follows the running value over the scaled histograms, blue rows first,
// then green and red carrying the value on.
TEST(PeHistoDist, RowsSlideByTheRunningValue) {
  screen_guard g(170, 121);
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  pe_parse_line("histodistort,100", &b, 0);
  const auto in = pefx::random_frame(170 * 121, 14);
  const auto out = run(pe_histo_dist_process, &b, in);
  int32_t h[histogram_bins];
  // The histogram is taken from the input, before any row has moved, and must be scaled to the
  // level before it is used as a slide.
  gfx_histogram_rgb(h, in.data());
  gfx_histogram_scale(h, 100);
  int32_t e = 0;
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < 121; ++y) {
      // Rows 0 to 120 are spread over bins 0 to 255, so row 60 reads bin 127. The new slide is the
      // mean of the old one and that bin: 40 and 100 give 70. A mean of values up to 100 cannot
      // pass 100. Since e is not reset between channels, the first green row depends on the last
      // blue one.
      e = (e + h[c * 256 + y * 255 / 120]) / 2;
      ASSERT_LE(e, 100);
      for (int x = 0; x < 170; ++x)
        ASSERT_EQ(byte_of(out[y * 170 + x], c), byte_of(in[y * 170 + (x + e) % 170], c)) << c << " row " << y;
    }
}
}  // namespace

namespace {
TEST(PeHistoDist, RowRotationFastEqualsReference) {
  std::mt19937 rng(15);
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{160, 120}, std::pair{7, 5}, std::pair{1, 3}}) {
    screen_guard g(w, h);
    const size_t n = static_cast<size_t>(w) * h;
    const auto in = pefx::random_frame(n, static_cast<uint32_t>(n));
    std::vector<int32_t> s[3];
    for (auto& v : s) {
      v.resize(static_cast<size_t>(h));
      // Slides run from -2000 to 2000, so they are negative as well as positive, and on the frames
      // 7 and 1 pixels wide they wrap round many times.
      for (auto& e : v) e = static_cast<int32_t>(rng() % 4001) - 2000;
    }
    // Makes sure that a row which does not move at all is among the cases.
    s[0][0] = 0;
    const int32_t* const rows[3] = {s[0].data(), s[1].data(), s[2].data()};
    // Both targets start with the same random contents, unrelated to the input, so a byte that
    // only one of the two forms writes shows up as a difference.
    auto a = pefx::random_frame(n, 99), b = a;  // the fourth bytes must stay
    pe_channel_rows_rotate(a.data(), in.data(), rows);
    pe_channel_rows_rotate_ref(b.data(), in.data(), rows);
    ASSERT_EQ(a, b) << w << "x" << h;
  }
}
}  // namespace
