// The luma and colour-key loops against plain per-byte forms written from their definitions
// (coltab lookups, byte comparisons, neighbour tests) on random frames whose width and pixel
// count are no multiple of any vector or chunk width.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "core/mem.h"
#include "core/pack.h"
#include "gfx/blit_kernels.h"
#include "gfx/coltab.h"
#include "hwy/targets.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/lumakey_tables.h"
#include "mixer/xfade/xfade.h"
#include "tests/test_support.h"

namespace {

// Kernels blend in place, so a test gives the kernel one copy of a seeded destination frame, works
// out the expected pixels in a second copy with scalar loops, and compares the two whole; a stray
// write then fails like a wrong value. The colour table and the chosen vector target are
// process-wide, so tests that change them put them back. N is 105182, which leaves 14 pixels over
// when taken 16 at a time.
constexpr int32_t W = 1366, H = 77;
constexpr int64_t N = int64_t{W} * H;

// A seed gives the same frame on every run. With few_values each byte keeps only its top two bits
// (0, 64, 128 or 192), so B, G and R form just 64 colours.
std::vector<uint32_t> random_frame(uint32_t seed, bool few_values = false) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> f(N);
  for (auto& v : f) {
    v = static_cast<uint32_t>(rng());
    if (few_values) v &= 0xC0C0C0C0u;  // repeats classes, so keys and outlines hit often
  }
  return f;
}

uint32_t byte_of(uint32_t px, int c) { return (px >> (8 * c)) & 255; }
int32_t sum3(uint32_t px) { return byte_of(px, 0) + byte_of(px, 1) + byte_of(px, 2); }
// Row k scales a byte by roughly k/127, so blends pair rows l and 127 - l. The uint8_t result
// widens to int in a sum, which callers mask back to 8 bits.
uint8_t ct(int row, uint32_t v) { return coltab[row * 256 + v]; }

class XfadeLumaCut : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!coltab) gfx_init();
  }
  // Zero lifts the target restriction, also when a failed assertion leaves a test in the middle of
  // its target loop.
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
};

TEST_F(XfadeLumaCut, ChannelCopiesAndOutlinesMatchPlainForms) {
  const auto src = random_frame(1), base = random_frame(2);
  const uint32_t colour = 0x00A1B2C3u;
  for (bool below : {false, true})
    for (int32_t level : {0, 1, 77, 128, 254, 255}) {
      SCOPED_TRACE(std::to_string(level) + (below ? " below" : " above"));
      // Level 77 passes bytes 0..76 below and 179..255 above. Level 0 passes nothing either way,
      // and 255 leaves out just one value: 255 below, 0 above.
      auto pass = [&](uint32_t v) { return below ? v < uint32_t(level) : int32_t(v) > 255 - level; };
      auto got = base, want = base;
      xfade_copy_channels(got.data(), src.data(), N, level, below);
      for (int64_t i = 0; i < N; ++i)
        for (int c = 0; c < 3; ++c)
          if (pass(byte_of(src[i], c)))
            want[i] = (want[i] & ~(0xFFu << (8 * c))) | (src[i] & (0xFFu << (8 * c)));
      ASSERT_EQ(got, want);

      got = base;
      want = base;
      xfade_outline_channels_wh(got.data(), src.data(), W, H, level, below, colour);
      // The run goes from the second pixel of row 1 to the last but one of row H - 2 without
      // skipping row ends. Edge columns in between are therefore outlined too, and the left
      // neighbour of column 0 is the last pixel of the row above.
      for (int64_t i = W + 1; i <= int64_t{H - 1} * W - 2; ++i)
        for (int c = 0; c < 3; ++c)
          if (pass(byte_of(src[i - 1], c)) || pass(byte_of(src[i + 1], c)) ||
              pass(byte_of(src[i - W], c)) || pass(byte_of(src[i + W], c)))
            want[i] = (want[i] & ~(0xFFu << (8 * c))) | (colour & (0xFFu << (8 * c)));
      ASSERT_EQ(got, want);

      got = base;
      want = base;
      xfade_outline_luma_wh(got.data(), src.data(), W, H, level, below, colour);
      auto lpass = [&](uint32_t px) {
        // The sum is compared with three times the level, which avoids a rounded average: at level
        // 77, below means under 231 and above means over 534.
        return below ? sum3(px) < 3 * level : sum3(px) > 765 - 3 * level;
      };
      for (int64_t i = W + 1; i <= int64_t{H - 1} * W - 2; ++i)
        if (lpass(src[i - 1]) || lpass(src[i + 1]) || lpass(src[i - W]) || lpass(src[i + W]))
          want[i] = colour;
      ASSERT_EQ(got, want);
    }
}

// The channel passes of lumakey and lumashade and the alfa blend against the colour table
// as loaded, entry by entry.
void check_coefficient_blends() {
  auto src = random_frame(3);
  const auto base = random_frame(4);
  for (int32_t key : {0, 40, 127}) {
    mix_lumakey_table_build(5, key);
    // Read after the build, so the expected pixels use the coefficients for this key.
    const int32_t* chan = mix_lumakey_tables[5].channel;
    for (int32_t p : {1, 100, 128, 254}) {
      SCOPED_TRACE("key " + std::to_string(key) + " position " + std::to_string(p));
      auto got = base, want = base;
      xfade_lumakey_channels(5, got.data(), src.data(), N, p);
      for (int64_t i = 0; i < N; ++i) {
        uint32_t out = base[i] & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
          // The position shifts the lookup by two entries a step: byte 200 at position 100 reads
          // entry 400. The highest index used is 255 + 508 = 763.
          const int l = chan[byte_of(src[i], c) + 2 * p] / 256;
          // The mask wraps a sum above 255 within its own byte; without it the carry would spill
          // into the next channel.
          out |= uint32_t((ct(l, byte_of(src[i], c)) + ct(127 - l, byte_of(base[i], c))) & 255)
                 << (8 * c);
        }
        want[i] = out;
      }
      ASSERT_EQ(got, want);

      got = base;
      xfade_lumashade_channels(5, got.data(), src.data(), N, p);
      for (int64_t i = 0; i < N; ++i) {
        uint32_t out = base[i] & 0xFF000000u;
        for (int c = 0; c < 3; ++c)
          out |= uint32_t(ct(127 - chan[byte_of(src[i], c) + 2 * p] / 256, byte_of(base[i], c)))
                 << (8 * c);
        want[i] = out;
      }
      ASSERT_EQ(got, want);
    }
  }
  for (int32_t p : {0, 1, 128, 255}) {
    SCOPED_TRACE("alfa " + std::to_string(p));
    auto got = base, want = base;
    xfade_alfa_blend(got.data(), src.data(), N, p);
    for (int64_t i = 0; i < N; ++i) {
      // Alpha 200 at position 128 gives 50, so the source uses row 50 and the base row 77. The
      // largest case, 255 x 255 / 512, is 127, which keeps 127 - a from going negative.
      const int a = int(byte_of(src[i], 3)) * p / 512;
      uint32_t out = base[i] & 0xFF000000u;
      for (int c = 0; c < 3; ++c)
        out |= uint32_t((ct(a, byte_of(src[i], c)) + ct(127 - a, byte_of(base[i], c))) & 255)
               << (8 * c);
      want[i] = out;
    }
    ASSERT_EQ(got, want);
  }
}

TEST_F(XfadeLumaCut, CoefficientBlendsMatchTheColourTable) { check_coefficient_blends(); }

// A coltab.dat whose rows depart from the built-in formula is followed all the same.
TEST_F(XfadeLumaCut, CoefficientBlendsFollowALoadedTable) {
  const std::string pack = pack_path;
  pack_close();
  {
    testsup::ScratchDir dir;
    std::filesystem::create_directories("dat/sormandelix");
    std::string table(65536, '\0');
    // The added 0 to 4 depends on both row and value: row 127, value 200 gives 200 + 183 % 5 =
    // 203. A kernel that computes v * k / 127 instead of reading the table would miss it.
    for (int k = 0; k < 256; ++k)
      for (int v = 0; v < 256; ++v)
        table[k * 256 + v] = static_cast<char>((v * k / 127 + (v ^ k) % 5) & 255);
    testsup::write_file("dat/sormandelix/coltab.dat", table);
    gfx_init();
    // Proves the written file is the table in use; otherwise the blends could pass against the
    // wrong one.
    ASSERT_EQ(std::memcmp(coltab, table.data(), 65536), 0);
    check_coefficient_blends();
  }
  // The engine's own table again, from where it came.
  if (!pack.empty()) pack_open(pack.c_str());
  gfx_init();
}

// The vector alfa blend against the table path (the table following its formula) at
// every width from 1 to 1366, so every tail length meets every vector width.
// Every vector unit the kernel is built for that this machine has, one after the other.
TEST_F(XfadeLumaCut, FastAlfaMatchesTheTablePathAtEveryWidth) {
  // The fast path can equal the table path only while the table follows the formula, so a
  // differing table has to stop the test here.
  ASSERT_TRUE(coltab_rows_follow_formula(0, 128));
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    if (target == HWY_SCALAR) continue;  // runs the plain form itself
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    std::mt19937 rng(11);
    const int32_t positions[] = {1, 77, 128, 200, 255};
    for (int32_t w = 1; w <= 1366; ++w) {
      std::vector<uint32_t> src(static_cast<size_t>(w)), got(static_cast<size_t>(w));
      for (auto& v : src) v = static_cast<uint32_t>(rng());
      for (auto& v : got) v = static_cast<uint32_t>(rng());
      auto want = got;
      // Five shares no factor with the power-of-two vector widths, so each position comes round to
      // every tail length; with 16 lanes the pairs repeat after 80 widths.
      const int32_t p = positions[w % 5];
      xfade_alfa_blend_fast(got.data(), src.data(), w, p);
      xfade_alfa_blend_ref(want.data(), src.data(), w, p);
      ASSERT_EQ(got, want) << "width " << w << " position " << p;
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST_F(XfadeLumaCut, ColourKeyPassesMatchPlainForms) {
  const auto src = random_frame(5, true), base = random_frame(6);
  std::vector<uint8_t> set(xfade_colour_classes, 0);
  for (uint32_t px : {0x00C0C0C0u, 0x00000040u, 0x00408000u}) {
    // A class takes the top six bits of R, G and B and ignores the fourth byte: 0x00408000 gives
    // 16 * 4096 + 32 * 64 + 0 = 67584.
    const uint32_t cls = (byte_of(px, 2) >> 2) * 4096 + (byte_of(px, 1) >> 2) * 64 + (byte_of(px, 0) >> 2);
    EXPECT_EQ(xfade_colour_class(px), cls);
    set[cls] = 1;
  }
  auto keyed = [&](uint32_t px) {
    return set[(byte_of(px, 2) >> 2) * 4096 + (byte_of(px, 1) >> 2) * 64 + (byte_of(px, 0) >> 2)] != 0;
  };
  auto got = base, want = base;
  xfade_colorkey_outline_wh(got.data(), src.data(), W, H, set.data(), 0x00123456u);
  // The copy must follow the outline. It overwrites the rim on unkeyed pixels, so the outline
  // colour stays just on keyed pixels that touch an unkeyed one.
  xfade_colorkey_copy(got.data(), src.data(), N, set.data());
  for (int64_t i = W + 1; i <= int64_t{H - 1} * W - 2; ++i)
    if (!keyed(src[i - 1]) || !keyed(src[i + 1]) || !keyed(src[i - W]) || !keyed(src[i + W]))
      want[i] = 0x00123456u;
  for (int64_t i = 0; i < N; ++i)
    if (!keyed(src[i])) want[i] = src[i];
  ASSERT_EQ(got, want);
}

// Frames too small for an interior run are left alone; a one-pixel-wide column has the
// middle pixels as its run.
TEST_F(XfadeLumaCut, TinyFramesHaveNoRim) {
  // The interior run is w + 1 to (h - 1) * w - 2. For 3x2 that is 4 to 1, which is empty; for 1x5
  // it is 2 to 2, the middle pixel.
  const struct {
    int32_t w, h;
  } sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 5}};
  for (const auto& s : sizes) {
    std::vector<uint32_t> src(size_t(s.w) * s.h, 0xFFFFFFFFu), dst(src.size(), 7u);
    xfade_outline_luma_wh(dst.data(), src.data(), s.w, s.h, 255, false, 1u);
    xfade_outline_channels_wh(dst.data(), src.data(), s.w, s.h, 255, false, 1u);
    std::vector<uint8_t> set(xfade_colour_classes, 1);
    // White, the only source colour, is the one class left unkeyed, so any pixel the outline
    // visits gets painted and a visit outside the run shows.
    set[xfade_colour_class(0xFFFFFFFFu)] = 0;
    xfade_colorkey_outline_wh(dst.data(), src.data(), s.w, s.h, set.data(), 1u);
    for (size_t i = 0; i < dst.size(); ++i)
      EXPECT_EQ(dst[i], s.h == 5 && i >= 2 && i <= 2 ? 1u : 7u) << s.w << "x" << s.h << " " << i;
  }
}

}  // namespace
