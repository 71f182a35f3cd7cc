// The rotozoom, block shuffle and squeezed band kernels: fast forms equal the plain forms bit for
// bit on random frames at even and odd widths, and the placements of each come out exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "core/mem.h"
#include "core/rng.h"
#include "gfx/image.h"
#include "posteffects/kernels/rotozoom_tiled.h"
#include "posteffects/kernels/shuffle_4x4.h"
#include "posteffects/kernels/squeeze.h"

namespace {
// Checks three pixel kernels, the tiled rotozoom, the 4x4 block shuffle and the squeeze, by
// running the fast form and the plain _ref form on the same input and comparing whole frames, then
// by checking pixel positions worked out by hand. The kernels take no frame size as an argument
// and go by the global screen size, so each test sets that through a screen_guard, which puts the
// old size back when the scope ends. Tests that seed the engine's generator also hold an
// rng_guard. Frame contents come from fixed seeds, so a failure repeats.
struct screen_guard {
  // These initialisers run before the constructor body, so they catch the old size before it is
  // overwritten.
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

// Saves the engine generator's state on construction and seeds it back on destruction, so it has
// to be declared before the test calls eng_srand.
struct rng_guard {
  uint32_t s = eng_rand_state();
  ~rng_guard() { eng_srand(s); }
};

// Uses a generator of its own, so filling a frame does not advance the engine's random state.
std::vector<uint32_t> random_frame(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> f(n);
  for (auto& p : f) p = rng();
  return f;
}

// A picture whose pixel (column, row) holds row << 16 | column, held in an exactly sized block
// so that ASan sees any read outside it.
struct picture {
  std::vector<uint32_t> px;
  image img{};
  picture(int32_t w, int32_t h) : px(static_cast<size_t>(w) * h) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
    img.kind = 2;
    img.width = w;
    img.height = h;
    // The image points into px of this same object, so a copied picture would still refer to the
    // original's pixels. The tests build each one in place.
    img.pixels = reinterpret_cast<uint8_t*>(px.data());
  }
};

// Uses the current screen_width as the row pitch, so the guard the frame was drawn under must
// still be in scope.
uint32_t at(const std::vector<uint32_t>& f, int32_t x, int32_t y) {
  return f[static_cast<size_t>(y) * screen_width + x];
}
// Takes the column first and packs it like picture does, so col_row(160, 128) is the value stored
// at column 160 of row 128.
uint32_t col_row(int32_t col, int32_t row) {
  return static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(col);
}

// ---- rotozoom ----

struct RotozoomPaths : ::testing::TestWithParam<bool> {
  // Read when the test object is built, before SetUp overwrites the switch, so TearDown can
  // restore it.
  bool old = pe_rotozoom_avx2;
  void SetUp() override { pe_rotozoom_avx2 = GetParam(); }
  void TearDown() override { pe_rotozoom_avx2 = old; }
};
// Bool() yields false and true, so each RotozoomPaths test runs once per setting of the AVX2
// switch.
INSTANTIATE_TEST_SUITE_P(PeRotozoomTiled, RotozoomPaths, ::testing::Bool());

TEST_P(RotozoomPaths, FastEqualsRefOnRandomWalks) {
  std::mt19937 rng(7);
  const int32_t sizes[][2] = {{1, 1}, {3, 5}, {17, 9}, {64, 48}, {257, 31}, {1366, 8}};
  const int32_t pics[][2] = {{1, 1}, {2, 3}, {7, 5}, {64, 64}, {256, 256}, {333, 17}, {16400, 2}};
  std::uniform_real_distribution<float> ang(-20.0f, 20.0f), zm(-8.0f, 8.0f);
  std::uniform_int_distribution<int32_t> pos(-30000, 30000);
  for (auto& s : sizes)
    for (auto& pc : pics) {
      screen_guard g(s[0], s[1]);
      picture pic(pc[0], pc[1]);
      for (int i = 0; i < 6; ++i) {
        // The last of the six rounds replaces the random zoom with a huge one, to take the
        // comparison far outside the usual -8 to 8.
        const float a = ang(rng), z = i == 5 ? 1e9f : zm(rng);
        const int32_t p = pos(rng), q = pos(rng);
        // Both frames start with the same fill, so a pixel that neither form writes still compares
        // equal.
        std::vector<uint32_t> r(static_cast<size_t>(s[0]) * s[1], 1u), f = r;
        pe_rotozoom_tiled_ref(r.data(), &pic.img, p, q, a, z);
        pe_rotozoom_tiled(f.data(), &pic.img, p, q, a, z);
        ASSERT_EQ(r, f) << s[0] << "x" << s[1] << " picture " << pc[0] << "x" << pc[1]
                        << " angle " << a << " zoom " << z << " P " << p << " Q " << q;
      }
    }
}

TEST(PeRotozoomTiled, CentreAndStepsAtAngleZero) {
  screen_guard g(320, 200);
  picture pic(256, 256);
  std::vector<uint32_t> f(320 * 200);
  // The third argument is the screen row and the fourth the screen column where the picture's
  // centre (128, 128) lands. At angle zero the axes are swapped: one pixel right on screen moves
  // one row down in the picture, and one screen row down moves one column right.
  pe_rotozoom_tiled(f.data(), &pic.img, 100, 200, 0.0f, 1.0f);
  EXPECT_EQ(at(f, 200, 100), col_row(128, 128));
  EXPECT_EQ(at(f, 201, 100), col_row(128, 129));
  EXPECT_EQ(at(f, 200, 101), col_row(129, 128));
}

TEST(PeRotozoomTiled, FarPositionStillInsideThePicture) {
  screen_guard g(64, 32);
  picture pic(256, 256);
  std::vector<uint32_t> f(64 * 32);
  pe_rotozoom_tiled(f.data(), &pic.img, -20000, 0, 0.0f, 1.0f);
  // The column is 128 + 20000 = 20128, and 20128 - 78 * 256 = 160. The next screen row gives 161.
  EXPECT_EQ(at(f, 0, 0), col_row(160, 128));
  EXPECT_EQ(at(f, 0, 1), col_row(161, 128));
}

TEST(PeRotozoomTiled, ZoomTwoRepeatsEvery128AndZoomZeroIsOnePixel) {
  screen_guard g(300, 260);
  picture pic(256, 256);
  std::vector<uint32_t> f(300 * 260);
  pe_rotozoom_tiled(f.data(), &pic.img, 0, 0, 0.0f, 2.0f);
  for (int32_t y = 0; y + 128 < 260; y += 37)
    for (int32_t x = 0; x + 128 < 300; x += 29) {
      EXPECT_EQ(at(f, x, y), at(f, x + 128, y));
      EXPECT_EQ(at(f, x, y), at(f, x, y + 128));
      // At zoom 2 each screen column advances two picture rows, wrapped at 256, which is why the
      // pattern repeats after 256 / 2 = 128 pixels.
      EXPECT_EQ(at(f, x + 1, y) >> 16, ((at(f, x, y) >> 16) + 2) & 255);
    }
  pe_rotozoom_tiled(f.data(), &pic.img, 10, 20, 0.7f, 0.0f);
  // With zoom zero the steps through the picture vanish, so one picture pixel fills the whole
  // frame.
  EXPECT_TRUE(std::all_of(f.begin(), f.end(), [&](uint32_t v) { return v == f[0]; }));
}

// Zooms and positions far past what one wrap per step can hold read only picture pixels.
TEST(PeRotozoomTiled, AnyZoomOrPositionStaysInThePicture) {
  screen_guard g(33, 7);
  const float inf = std::numeric_limits<float>::infinity();
  const float zooms[] = {300.0f, -4096.5f, 1e7f, 3e38f, inf, -inf, std::nanf("")};
  // The smallest int32_t is written as -2147483647 - 1 because 2147483648 does not fit an int.
  const int32_t spots[] = {0, 1, -1, 2147483647, -2147483647 - 1};
  for (auto& pc : {std::pair{1, 1}, std::pair{3, 2}, std::pair{40, 70}, std::pair{16400, 2}}) {
    picture pic(pc.first, pc.second);
    for (float z : zooms)
      for (int32_t p : spots)
        for (int32_t q : spots) {
          // The fill's halves are 0xBEEF and 0xDEAD, both larger than any picture side here, so a
          // pixel left unwritten fails the range checks too.
          std::vector<uint32_t> f(33 * 7, 0xDEADBEEFu);
          pe_rotozoom_tiled(f.data(), &pic.img, p, q, 0.3f, z);
          for (uint32_t v : f) {
            ASSERT_LT(v & 0xFFFF, static_cast<uint32_t>(pc.first));
            ASSERT_LT(v >> 16, static_cast<uint32_t>(pc.second));
          }
        }
  }
}

TEST(PeRotozoomTiled, PictureWithoutPixelsDrawsNothing) {
  screen_guard g(8, 4);
  std::vector<uint32_t> f(32, 5u);
  picture empty_w(1, 1), empty_h(1, 1), none(2, 2);
  empty_w.img.width = 0;
  empty_h.img.height = 0;
  none.img.pixels = nullptr;
  // Each entry lacks pixels in a different way: zero width, zero height, a null pixel pointer and
  // a null image. The fill of 5 has to survive both forms.
  const image* imgs[] = {&empty_w.img, &empty_h.img, &none.img, nullptr};
  for (const image* img : imgs) {
    pe_rotozoom_tiled(f.data(), img, 0, 0, 0.0f, 1.0f);
    pe_rotozoom_tiled_ref(f.data(), img, 0, 0, 0.0f, 1.0f);
  }
  EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](uint32_t v) { return v == 5u; }));
}

// ---- shuffle ----

TEST(PeShuffle4x4, TableEntriesDistinctAndInsideTheBlock) {
  rng_guard rg;
  screen_guard g(1282, 722);
  eng_srand(99);
  for (int call = 0; call < 200; ++call) {
    int32_t t[16];
    pe_shuffle_4x4_table(t);
    std::set<int32_t> seen;
    for (int32_t e : t) {
      // Table entries are offsets into the frame, row * width + column, so division and remainder
      // by the width recover the position within the block.
      const int32_t r = e / 1282, c = e % 1282;
      ASSERT_GE(r, 0);
      ASSERT_LE(r, 3);
      ASSERT_GE(c, 0);
      ASSERT_LE(c, 3);
      seen.insert(e);
    }
    // Sixteen different entries inside a 4x4 block mean that each position is used exactly once.
    ASSERT_EQ(seen.size(), 16u);
  }
}

TEST(PeShuffle4x4, FastEqualsRefOnRandomFrames) {
  rng_guard rg;
  const int32_t sizes[][2] = {{4, 4}, {5, 7}, {13, 9}, {64, 36}, {1282, 10}, {1366, 8}};
  for (auto& s : sizes) {
    screen_guard g(s[0], s[1]);
    const auto src = random_frame(static_cast<size_t>(s[0]) * s[1], s[0]);
    std::vector<uint32_t> r(src.size(), 7u), f = r;
    eng_srand(1234);
    pe_shuffle_4x4_ref(r.data(), src.data());
    const uint32_t after = eng_rand_state();
    eng_srand(1234);
    pe_shuffle_4x4(f.data(), src.data());
    // The fast form must draw as many random numbers as the plain one, otherwise whatever draws
    // next from the engine's generator would get a different sequence.
    EXPECT_EQ(eng_rand_state(), after);
    ASSERT_EQ(r, f) << s[0] << "x" << s[1];
  }
}

TEST(PeShuffle4x4, BlocksKeepTheirPixelsAndTheEdgeRemainderIsNotWritten) {
  rng_guard rg;
  screen_guard g(1282, 722);
  const auto src = random_frame(1282 * 722, 3);
  std::vector<uint32_t> dst(src.size(), 0xABCDEF01u);
  eng_srand(5);
  pe_shuffle_4x4(dst.data(), src.data());
  for (int32_t y = 0; y < 722; ++y)
    for (int32_t x = 0; x < 1282; ++x)
      if (x >= 1280 || y >= 720) {
        ASSERT_EQ(at(dst, x, y), 0xABCDEF01u) << x << "," << y;
      }
  for (int32_t by = 0; by < 720; by += 4 * 37)
    for (int32_t bx = 0; bx < 1280; bx += 4 * 41) {
      // Multisets, because a random frame may hold the same value twice. The strides of 37 and 41
      // blocks take a sample instead of all 57600 blocks.
      std::multiset<uint32_t> a, b;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          a.insert(at(src, bx + c, by + r));
          b.insert(at(dst, bx + c, by + r));
        }
      ASSERT_EQ(a, b);
    }
  // The identity arrangement copies every whole block.
  int32_t id[16];
  // Entry 5, for example, is row 1, column 1: 1 * 1282 + 1 = 1283.
  for (int k = 0; k < 16; ++k) id[k] = (k / 4) * 1282 + k % 4;
  pe_shuffle_4x4_apply(dst.data(), src.data(), id);
  for (int32_t y = 0; y < 720; ++y)
    ASSERT_TRUE(std::equal(src.begin() + y * 1282, src.begin() + y * 1282 + 1280,
                           dst.begin() + y * 1282));
}

// ---- squeeze ----

TEST(PeSqueeze, RowFastEqualsRefForEveryMargin) {
  for (int32_t w : {1, 2, 3, 7, 16, 33, 640, 1281}) {
    screen_guard g(w, 1);
    const auto a = random_frame(w, 1), b = random_frame(w, 2);
    // Margins run two past either end, so the values below 0 and above the width are compared as
    // well.
    for (int32_t m = -2; m <= w + 2; ++m) {
      // The two fills differ on purpose: a pixel that both forms left unwritten would show up as a
      // mismatch.
      std::vector<uint32_t> r(w, 9u), f(w, 8u);
      pe_row_squeeze_ref(r.data(), a.data(), b.data(), m);
      pe_row_squeeze(f.data(), a.data(), b.data(), m);
      ASSERT_EQ(r, f) << "W " << w << " m " << m;
    }
  }
}

TEST(PeSqueeze, WaveFastEqualsRef) {
  for (auto s : {std::pair{1, 3}, std::pair{17, 11}, std::pair{320, 180}, std::pair{1366, 40}}) {
    screen_guard g(s.first, s.second);
    const size_t n = static_cast<size_t>(s.first) * s.second;
    const auto a = random_frame(n, 3), b = random_frame(n, 4);
    // The amounts run from zero through values far wider than the frame to the largest int32_t,
    // with a negative one at the end.
    for (int32_t amount : {0, 1, 2, 7, 100, 641, 5000, 100000, 2147483647, -1}) {
      std::vector<uint32_t> r(n, 1u), f(n, 2u);
      pe_wave_squeeze_ref(r.data(), a.data(), b.data(), amount);
      pe_wave_squeeze(f.data(), a.data(), b.data(), amount);
      ASSERT_EQ(r, f) << s.first << "x" << s.second << " amount " << amount;
    }
  }
}

TEST(PeSqueeze, MarginPlacements) {
  screen_guard g(1280, 1);
  const auto a = random_frame(1280, 11), b = random_frame(1280, 12);
  std::vector<uint32_t> d(1280);
  pe_row_squeeze(d.data(), a.data(), b.data(), 0);
  EXPECT_EQ(d, a);
  pe_row_squeeze(d.data(), a.data(), b.data(), 1280);
  EXPECT_EQ(d, b);
  // Half the width is the point where the band has shrunk to nothing, and the row comes out all
  // zero.
  pe_row_squeeze(d.data(), a.data(), b.data(), 640);
  EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](uint32_t v) { return v == 0; }));
  struct band_case {
    int32_t m;
    const std::vector<uint32_t>* src;
  };
  for (const band_case& c : {band_case{320, &a}, band_case{960, &b}}) {
    pe_row_squeeze(d.data(), a.data(), b.data(), c.m);
    for (int32_t x = 0; x < 1280; ++x) {
      // Margin 320 shows the first source and 960 the second, each 320 columns from its own end,
      // so both bands cover columns 320 to 959. Source pixels fill two columns each: columns 320
      // and 321 take pixel 0, and column 959 takes pixel 319.
      const uint32_t want = x >= 320 && x < 960 ? (*c.src)[(x - 320) / 2] : 0u;
      ASSERT_EQ(d[x], want) << "m " << c.m << " column " << x;
    }
  }
}

TEST(PeSqueeze, WaveAmountZeroCopiesTheFirstSource) {
  screen_guard g(37, 21);
  const auto a = random_frame(37 * 21, 5), b = random_frame(37 * 21, 6);
  std::vector<uint32_t> d(37 * 21, 3u);
  pe_wave_squeeze(d.data(), a.data(), b.data(), 0);
  EXPECT_EQ(d, a);
}
}  // namespace
