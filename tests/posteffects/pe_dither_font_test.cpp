// DITHER and FONT: exact pixels on small frames, the matrices and their contraction, the delux
// fade, FONT without a face, the cell grid at full frame sizes, and the fast kernels against
// their references on random frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/rng.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/dither.h"
#include "posteffects/kernels/font_cells.h"
#include "tests/posteffects/pe_fx_fixture.h"
#include "tests/posteffects/pe_stage_fixture.h"

namespace {
uint32_t px(int r, int g, int b, int a = 0) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}
uint32_t byte_of(uint32_t p, int c) { return (p >> (8 * c)) & 255; }
constexpr uint32_t white = 0xFFFFFFu;

// Keeps the thread's random state for a scope.
struct rand_guard {
  uint32_t state = eng_rand_state();
  ~rand_guard() { eng_srand(state); }
};

using PeDither = PeStage;

TEST_F(PeDither, LevelZeroOnGrey128) {
  start(8, 4);
  line("dither,0,0");  // "0" is a switch value: off
  EXPECT_EQ(b_.dither, 0);
  line("dither");
  line("dither_type,0");
  const std::vector<uint32_t> out = render_solid(px(128, 128, 128, 0x55));
  // E0 below 128 at (x mod 4, y mod 4): white there, black elsewhere; fourth byte 0.
  const bool lit[4][4] = {{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}};
  int white_count = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(out[y * 8 + x], lit[y][x % 4] ? white : 0u) << x << "," << y;
      white_count += out[y * 8 + x] == white;
    }
  EXPECT_EQ(white_count, 16);  // 8 of every 16
  uint8_t m[256];
  ASSERT_EQ(pe_dither_matrix(0, 0, m), 4);
  EXPECT_EQ(m[0 * 4 + 1], 128);  // (x, y) = (1, 0)
  EXPECT_EQ(m[1 * 4 + 0], 192);  // (0, 1)
}

TEST(PeDitherMatrix, ContractionTowardMidGrey) {
  rand_guard keep;
  for (int32_t type = 0; type < 5; ++type) {
    uint8_t raw[256], m[256];
    const int32_t side = pe_dither_matrix(type, 0, raw);
    ASSERT_EQ(side, type < 2 ? 4 : type < 4 ? 8 * (type - 1) : 16);
    if (type < 4) {
      // Level 127: 128 everywhere but where the entry is 0, which gives 127.
      ASSERT_EQ(pe_dither_matrix(type, 127, m), side);
      for (int i = 0; i < side * side; ++i) ASSERT_EQ(m[i], raw[i] == 0 ? 127 : 128) << type << " " << i;
      // Level 64: halfway, truncating toward zero on both sides.
      ASSERT_EQ(pe_dither_matrix(type, 64, m), side);
      for (int i = 0; i < side * side; ++i) ASSERT_EQ(m[i], 128 + (64 * (raw[i] - 128)) / 128) << type << " " << i;
    }
    ASSERT_EQ(pe_dither_matrix(type, 128, m), side);  // a generator can reach 128: all mid-grey
    for (int i = 0; i < side * side; ++i) ASSERT_EQ(m[i], 128);
  }
  uint8_t m[256] = {};
  EXPECT_EQ(pe_dither_matrix(5, 0, m), 0);
  // The dot matrices: 0 in the centre, 255 in the corner.
  pe_dither_matrix(2, 0, m);
  EXPECT_EQ(m[4 * 8 + 4], 0);
  EXPECT_EQ(m[0], 255);
  pe_dither_matrix(3, 0, m);
  EXPECT_EQ(m[8 * 16 + 8], 0);
  EXPECT_EQ(m[15 * 16 + 8], 164);
}

TEST(PeDitherMatrix, RandomHoldsEveryValueOnceAndChanges) {
  rand_guard keep;
  uint8_t a[256], b[256];
  ASSERT_EQ(pe_dither_matrix(4, 0, a), 16);
  ASSERT_EQ(pe_dither_matrix(4, 0, b), 16);
  std::vector<uint8_t> sorted(a, a + 256);
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(sorted[i], i);
  EXPECT_FALSE(std::equal(a, a + 256, b));
}

TEST_F(PeDither, TypeFourChangesEveryFrameOnAStillPicture) {
  rand_guard keep;
  start(16, 16);
  line("dither,5,4");
  line("dither_level,0");
  const std::vector<uint32_t> a = render_solid(px(128, 128, 128));
  const std::vector<uint32_t> b = render_solid(px(128, 128, 128));
  EXPECT_NE(a, b);
  EXPECT_EQ(std::count(a.begin(), a.end(), white), 128);  // thresholds 0..127 below grey 128
}

TEST_F(PeDither, ColoursTypesAboveFourAndTheFourthByte) {
  start(4, 4);
  line("dither,127,0");
  line("high_color,10,20,30");
  line("low_color,40,50,60");
  EXPECT_EQ(render_solid(px(200, 200, 200, 0xFF)), solid(16, px(10, 20, 30)));
  EXPECT_EQ(render_solid(px(100, 100, 100, 0xFF)), solid(16, px(40, 50, 60)));
  // Grey counts as (B + G + R) / 3: 129 is above every threshold of 128.
  EXPECT_EQ(render_solid(px(129, 129, 129)), solid(16, px(10, 20, 30)));
  EXPECT_EQ(render_solid(px(127, 127, 129)), solid(16, px(40, 50, 60)));  // 383 / 3 = 127
  b_.dither_type = 5;  // no line makes one; a stored one dithers nothing
  const std::vector<uint32_t> pic = pefx::random_frame(16, 3);
  put(pic);
  EXPECT_EQ(render(), pic);
}

TEST_F(PeDither, DeluxSwitchOnAtPercentZeroShowsTheInput) {
  start(8, 4);
  line("dither,");  // an empty value switches on at level 0
  const std::vector<uint32_t> pic = pefx::random_frame(32, 21);
  b_.delux_dither = 2;
  b_.delux_percent = 0;
  put(pic);
  const std::vector<uint32_t> on = render();
  for (int i = 0; i < 32; ++i)
    for (int c = 0; c < 4; ++c)
      ASSERT_LE(std::abs(static_cast<int>(byte_of(on[i], c)) - static_cast<int>(byte_of(pic[i], c))), 1) << i;
  // Toward the end of the fade the dithered frame shows; a switch-off at 0 is the dither itself.
  b_.delux_dither = 0;
  put(pic);
  const std::vector<uint32_t> plain = render();
  b_.delux_dither = 1;
  put(pic);
  EXPECT_EQ(render(), plain);
  b_.delux_dither = 2;
  b_.delux_percent = 255;
  put(pic);
  EXPECT_EQ(render(), plain);
}

TEST_F(PeDither, PairCodesAddNothingToTheLevel) {
  start(8, 8);
  for (param_gen& g : b_.pe_gen_set) g.out1 = g.out2 = 90;
  line("dither,20,2");
  const std::vector<uint32_t> pic = pefx::random_frame(64, 4);
  put(pic);
  const std::vector<uint32_t> plain = render();
  for (const char* l : {"dither_level_gen,12", "dither_level_gen,34", "dither_level_gen,56"}) {
    line(l);
    put(pic);
    EXPECT_EQ(render(), plain) << l;
    EXPECT_EQ(b_.dither_level, 20);
  }
}

TEST(PeDitherKernel, FastEqualsReference) {
  rand_guard keep;
  struct shape {
    int32_t w, h;
  };
  for (const shape s : {shape{1, 1}, shape{15, 3}, shape{17, 17}, shape{1366, 768}}) {
    pefx::screen_guard g(s.w, s.h);
    const size_t n = static_cast<size_t>(s.w) * s.h;
    for (int32_t type = 0; type < 5; ++type)
      for (const int32_t level : {0, 50, 128}) {
        uint8_t m[256];
        const int32_t side = pe_dither_matrix(type, level, m);
        std::vector<uint32_t> a = pefx::random_frame(n, static_cast<uint32_t>(n + type + level)), b = a;
        pe_dither_kernel(a.data(), m, side, 0x00A1B2C3u, 0x00010203u);
        pe_dither_kernel_ref(b.data(), m, side, 0x00A1B2C3u, 0x00010203u);
        ASSERT_EQ(a, b) << s.w << "x" << s.h << " type " << type << " level " << level;
      }
  }
}

// ---- FONT

// A face whose glyph g has every row byte (each byte of a 16-wide row) equal to g, and the
// identity brightness map: the ink pattern of a row shows the chosen glyph's number.
struct test_face {
  int32_t w, h;
  std::vector<uint8_t> glyphs;
  uint8_t map[256];
  test_face(int32_t width, int32_t height) : w(width), h(height) {
    const int32_t per = width / 8 * height;
    glyphs.resize(static_cast<size_t>(256) * per);
    for (int32_t g = 0; g < 256; ++g)
      for (int32_t i = 0; i < per; ++i) glyphs[g * per + i] = static_cast<uint8_t>(g);
    for (int32_t b = 0; b < 256; ++b) map[b] = static_cast<uint8_t>(b);
  }
  bool ink(uint8_t glyph, int32_t x) const { return (glyph >> (7 - x % 8)) & 1; }
};

struct kernel_row {
  int32_t w, h, mix;
  pe_font_cells_fn fast, ref;
};
const kernel_row kernels[] = {
    {16, 16, 0, pe_font_cells_16x16_luma, pe_font_cells_16x16_luma_ref},
    {16, 16, 1, pe_font_cells_16x16_rgb, pe_font_cells_16x16_rgb_ref},
    {8, 8, 0, pe_font_cells_8x8_luma, pe_font_cells_8x8_luma_ref},
    {8, 8, 1, pe_font_cells_8x8_rgb, pe_font_cells_8x8_rgb_ref},
    {8, 16, 0, pe_font_cells_8x16_luma, pe_font_cells_8x16_luma_ref},
    {8, 16, 1, pe_font_cells_8x16_rgb, pe_font_cells_8x16_rgb_ref},
};

TEST(PeFontCells, KernelChoice) {
  for (const kernel_row& k : kernels) EXPECT_EQ(pe_font_cells_for(k.w, k.h, k.mix), k.fast) << k.w << "x" << k.h;
  EXPECT_EQ(pe_font_cells_for(32, 8, 0), pe_font_cells_8x16_luma);  // any other size: the 8x16 pair
}

TEST(PeFontCells, UniformFrameInBothMixes) {
  // 8x16 at 1280 x 720: 160 x 45 cells, none left over.
  pefx::screen_guard g(1280, 720);
  const size_t n = 1280 * 720;
  const test_face face(8, 16);
  for (const int32_t mix : {0, 1}) {
    for (const bool fast : {true, false}) {
      std::vector<uint32_t> f(n, px(30, 20, 10, 0x77));
      const pe_font_cells_fn k = fast ? (mix ? pe_font_cells_8x16_rgb : pe_font_cells_8x16_luma)
                                      : (mix ? pe_font_cells_8x16_rgb_ref : pe_font_cells_8x16_luma_ref);
      k(f.data(), face.glyphs.data(), face.map);
      for (size_t i = 0; i < n; ++i) {
        const int32_t x = static_cast<int32_t>(i % 1280);
        uint32_t want;
        if (mix == 0) want = face.ink(20, x) ? px(30, 20, 10, 0) : 0;  // (10 + 20 + 30) / 3 = 20
        else
          want = px(face.ink(30, x) ? 30 : 0, face.ink(20, x) ? 20 : 0, face.ink(10, x) ? 10 : 0, 0x77);
        ASSERT_EQ(f[i], want) << "mix " << mix << " fast " << fast << " at " << i;
      }
    }
  }
}

TEST(PeFontCells, StripsRightAndBelowKeepTheirPixels) {
  struct strip_case {
    int32_t w, h, kernel, kept_cols, kept_rows;
  };
  const strip_case cases[] = {
      {1366, 768, 0, 6, 0},  // 16x16: 85 cells a band, 6 columns kept
      {1366, 768, 4, 6, 0},  // 8x16: 170 cells
      {1366, 768, 2, 6, 0},  // 8x8
      {64, 600, 1, 0, 8},    // 16x16: 37 bands, the bottom 8 rows kept
      {15, 40, 0, 15, 40},   // less than one cell wide: all kept
      {40, 7, 3, 40, 7},     // less than one cell high
  };
  for (const strip_case& c : cases) {
    pefx::screen_guard g(c.w, c.h);
    const kernel_row& k = kernels[c.kernel];
    const test_face face(k.w, k.h);
    const size_t n = static_cast<size_t>(c.w) * c.h;
    const std::vector<uint32_t> in = pefx::random_frame(n, static_cast<uint32_t>(n));
    std::vector<uint32_t> f = in;
    k.fast(f.data(), face.glyphs.data(), face.map);
    int64_t changed_inside = 0;
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        const size_t i = static_cast<size_t>(y) * c.w + x;
        if (x >= c.w - c.kept_cols || y >= c.h - c.kept_rows) {
          ASSERT_EQ(f[i], in[i]) << c.w << "x" << c.h << " " << x << "," << y;
        } else {
          changed_inside += f[i] != in[i];
        }
      }
    if (c.kept_cols < c.w && c.kept_rows < c.h) {
      EXPECT_GT(changed_inside, 0);
    }
  }
}

TEST(PeFontCells, AveragesAndGlyphBits) {
  // One 8x8 cell: B, G, R averages 1, 1, 2 (sums 64, 64, 128) give brightness 4 / 3 = 1.
  pefx::screen_guard g(8, 8);
  test_face face(8, 8);
  face.map[1] = 0x81;  // ink on the leftmost and rightmost pixels only
  std::vector<uint32_t> f(64, px(2, 1, 1, 0xEE));
  pe_font_cells_8x8_luma(f.data(), face.glyphs.data(), face.map);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(f[i], (i % 8 == 0 || i % 8 == 7) ? px(2, 1, 1, 0) : 0u) << i;
  // Sums truncate: half the pixels 3, half 0 in blue average to 1.
  std::vector<uint32_t> h(64);
  for (int i = 0; i < 64; ++i) h[i] = i < 32 ? px(0, 0, 3) : 0;
  pe_font_cells_8x8_rgb(h.data(), face.glyphs.data(), face.map);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(h[i], (i % 8 == 0 || i % 8 == 7) ? px(0, 0, 1) : 0u) << i;
}

TEST(PeFontCells, FastEqualsReference) {
  struct shape {
    int32_t w, h;
  };
  for (const shape s : {shape{16, 16}, shape{23, 37}, shape{1366, 768}, shape{1280, 720}})
    for (const kernel_row& k : kernels) {
      pefx::screen_guard g(s.w, s.h);
      // A face with random glyphs and map.
      const int32_t per = k.w / 8 * k.h;
      std::vector<uint8_t> glyphs = [&] {
        auto r = pefx::random_frame(static_cast<size_t>(256 * per / 4 + 1), static_cast<uint32_t>(per));
        return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(r.data()), reinterpret_cast<uint8_t*>(r.data()) + 256 * per);
      }();
      uint8_t map[256];
      for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i * 37 + 11);
      const size_t n = static_cast<size_t>(s.w) * s.h;
      const std::vector<uint32_t> in = pefx::random_frame(n, static_cast<uint32_t>(n + per));
      std::vector<uint32_t> b = in;
      k.ref(b.data(), glyphs.data(), map);
      for (const bool lanes : {true, false}) {  // both vector widths
        pe_font_lanes_allowed = lanes;
        std::vector<uint32_t> a = in;
        k.fast(a.data(), glyphs.data(), map);
        ASSERT_EQ(a, b) << s.w << "x" << s.h << " " << k.w << "x" << k.h << " mix " << k.mix << " lanes " << lanes;
      }
      pe_font_lanes_allowed = true;
    }
}

// The FONT effect over the chain's face list, with test faces in place of the loaded ones.
class PeFont : public PeStage {
 protected:
  // The loaded faces go back before the chain's release frees them.
  void TearDown() override {
    if (kept_) {
      pe_font_face_count = keep_count_;
      for (int i = 0; i < 2; ++i) pe_fonts[i] = keep_[i];
    }
    PeStage::TearDown();
  }
  // After start(): the faces start-up loaded are kept aside.
  void use(const std::vector<const test_face*>& faces) {
    if (!kept_) {
      keep_count_ = pe_font_face_count;
      for (int i = 0; i < 2; ++i) keep_[i] = pe_fonts[i];
      kept_ = true;
    }
    pe_font_face_count = static_cast<int32_t>(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
      pe_font& f = pe_fonts[i];
      f = pe_font{};
      f.glyphs = const_cast<uint8_t*>(faces[i]->glyphs.data());
      f.size = static_cast<int32_t>(faces[i]->glyphs.size());
      std::copy(faces[i]->map, faces[i]->map + 256, f.map);
      f.width = faces[i]->w;
      f.height = faces[i]->h;
    }
  }
  bool kept_ = false;
  int32_t keep_count_ = 0;
  pe_font keep_[2]{};
};

TEST_F(PeFont, WithoutAFaceInactiveAndFaceStaysZero) {
  start(16, 16);
  use({});
  line("font,3,rgb");
  EXPECT_EQ(b_.font, 1);
  EXPECT_EQ(b_.font_face, 0);
  EXPECT_EQ(b_.font_mix, 1);
  line("font_face,7");
  EXPECT_EQ(b_.font_face, 0);
  EXPECT_FALSE(pe_font_active(&b_));
  const std::vector<uint32_t> pic = pefx::random_frame(256, 8);
  put(pic);
  EXPECT_EQ(render(), pic);
}

TEST_F(PeFont, PicksTheFaceAndMix) {
  start(16, 16);
  const test_face small(8, 8), big(16, 16);
  use({&small, &big});
  line("font,1,luma");  // "1" only switches on
  EXPECT_EQ(b_.font_face, 0);
  line("font,2,luma");
  EXPECT_EQ(b_.font_face, 1);
  line("font_face,9");  // clamped to the last face
  EXPECT_EQ(b_.font_face, 1);
  ASSERT_TRUE(pe_font_active(&b_));
  std::vector<uint32_t> want(256, px(30, 20, 10, 0x77));
  pe_font_cells_16x16_luma_ref(want.data(), big.glyphs.data(), big.map);
  EXPECT_EQ(render_solid(px(30, 20, 10, 0x77)), want);
  line("font_face,0");
  line("font_mix,rgb");
  want.assign(256, px(30, 20, 10, 0x77));
  pe_font_cells_8x8_rgb_ref(want.data(), small.glyphs.data(), small.map);
  EXPECT_EQ(render_solid(px(30, 20, 10, 0x77)), want);
}
}  // namespace
