// The relief effects: EMBOSS on flat frames against its curves and the cached table, EMBOSS
// BLUR's rounding and borders, COUNTOUR's lines on flat and edged frames; fast kernels against
// their references on random frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/relief.h"
#include "tests/posteffects/pe_fx_fixture.h"

namespace {
using pefx::run;
using pefx::screen_guard;
using pefx::stage_buffers;

uint8_t light_at(int r, int q) { return static_cast<uint8_t>((r * 7 + q * 13 + (r * q >> 5)) & 255); }

// A generated light picture and stage 0's relief table on vectors for a scope.
struct relief_env {
  std::vector<uint8_t> light, table;
  image keep_light = pe_emboss_light;
  uint8_t* keep_table = pe_emboss_table[0];
  relief_env() : light(256 * 256), table(512 * 512, 0) {
    for (int r = 0; r < 256; ++r)
      for (int q = 0; q < 256; ++q) light[r * 256 + q] = light_at(r, q);
    pe_emboss_light = image{};
    pe_emboss_light.kind = 1;
    pe_emboss_light.width = 256;
    pe_emboss_light.height = 256;
    pe_emboss_light.pixels = light.data();
    pe_emboss_table[0] = table.data();
  }
  ~relief_env() {
    pe_emboss_light = keep_light;
    pe_emboss_table[0] = keep_table;
  }
};

uint8_t chan(uint32_t p, int c) { return static_cast<uint8_t>(p >> (8 * c)); }

// The expected EMBOSS output of one byte d of a flat frame with relief r.
uint8_t combine(int type, int level, uint8_t d, uint8_t r) {
  if (type == 1) return static_cast<uint8_t>(std::min(255, d + r));
  if (type == 2) return static_cast<uint8_t>(std::max(0, d - r));
  const int l = level * 255 / 127;
  return static_cast<uint8_t>(d + (r - d) * l / 256 - ((r - d) * l % 256 < 0 ? 1 : 0));
}

struct emboss_case {
  int type, level;
  uint32_t grey;
};

TEST(PeEmboss, FlatFrameShowsTheCurvedCentreOfTheLightPicture) {
  const emboss_case cases[] = {{0, 127, 0x00808080}, {0, 64, 0x00404040}, {1, 127, 0x00C0C0C0},
                               {1, 0, 0x00101010},   {2, 100, 0x00A0A0A0}, {2, 127, 0x00202020}};
  screen_guard g(7, 5);
  for (const emboss_case& ec : cases) {
    relief_env env;
    stage_buffers bufs;
    pe_settings b = pefx::defaults();
    b.emboss = 1;
    b.emboss_type = static_cast<uint8_t>(ec.type);
    b.emboss_level = ec.level;
    uint8_t c[256];
    pe_emboss_curve(ec.level, c);
    const uint8_t r = c[light_at(127, 127)];
    const auto out = run(pe_emboss_process, &b, std::vector<uint32_t>(35, ec.grey));
    for (int i = 0; i < 35; ++i)
      for (int ch = 0; ch < 4; ++ch) {
        const uint8_t want = ch == 3 ? combine(ec.type, ec.level, 0, 0) : combine(ec.type, ec.level, chan(ec.grey, ch), r);
        ASSERT_EQ(chan(out[i], ch), want) << "type " << ec.type << " level " << ec.level << " at " << i << " byte " << ch;
      }
  }
}

TEST(PeEmboss, NormalAtLevelZeroOnlyReplacesTheBorder) {
  screen_guard g(9, 6);
  relief_env env;
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  b.emboss = 1;
  b.emboss_level = 0;
  const auto in = pefx::random_frame(54, 5);
  const auto out = run(pe_emboss_process, &b, in);
  auto at = [&](const std::vector<uint32_t>& f, int x, int y) { return f[y * 9 + x]; };
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) {
      const int sx = std::clamp(x, 1, 7), sy = std::clamp(y, 1, 4);
      EXPECT_EQ(at(out, x, y), at(in, sx, sy)) << x << "," << y;
    }
}

TEST(PeEmboss, TableRebuildsOnlyOnChangeAndKeepsShiftedCells) {
  screen_guard g(6, 4);
  relief_env env;
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  b.emboss = 1;
  b.emboss_level = 127;
  const std::vector<uint32_t> flat(24, 0x00505050);
  auto cell = [&](int row, int col) { return env.table[row * 512 + col]; };
  run(pe_emboss_process, &b, flat);
  EXPECT_EQ(b.emboss_x_built, 0);
  EXPECT_EQ(cell(128 + 10, 128 + 20), emboss_curve_lift[light_at(10, 20)]);
  EXPECT_EQ(cell(128 + 10, 128 + 256 + 20), 0);
  // Unchanged parameters: the table is not written again.
  env.table[(128 + 10) * 512 + 128 + 20] = 7;
  run(pe_emboss_process, &b, flat);
  EXPECT_EQ(cell(128 + 10, 128 + 20), 7);
  b.emboss_x = 32;
  run(pe_emboss_process, &b, flat);
  EXPECT_EQ(b.emboss_x_built, 32);
  EXPECT_EQ(cell(128 + 10, 128 + 32 + 250), emboss_curve_lift[light_at(10, 250)]);
  b.emboss_x = 0;
  run(pe_emboss_process, &b, flat);
  EXPECT_EQ(cell(128 + 10, 128 + 20), emboss_curve_lift[light_at(10, 20)]);
  // Columns only the shifted patch covered keep its values.
  for (int q = 224; q < 256; ++q) EXPECT_EQ(cell(128 + 3, 128 + 32 + q), emboss_curve_lift[light_at(3, q)]) << q;
  EXPECT_EQ(cell(128 + 3, 128 + 32 + 256), 0);
}

TEST(PeEmboss, CurvesAtTheirLevels) {
  uint8_t c63[256], c64[256], c0[256], c127[256];
  pe_emboss_curve(63, c63);
  pe_emboss_curve(64, c64);
  pe_emboss_curve(0, c0);
  pe_emboss_curve(127, c127);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(c63[i], i);
    EXPECT_EQ(c64[i], i);
    EXPECT_EQ(c0[i], emboss_curve_drop[i]);
    EXPECT_EQ(c127[i], emboss_curve_lift[i]);
  }
  std::vector<uint8_t> light(65536), t63(512 * 512, 3), t64(512 * 512, 3);
  for (int i = 0; i < 65536; ++i) light[i] = light_at(i >> 8, i & 255);
  pe_emboss_table_build(t63.data(), light.data(), -5, 9, 63);
  pe_emboss_table_build(t64.data(), light.data(), -5, 9, 64);
  EXPECT_EQ(t63, t64);
  EXPECT_EQ(t63[(128 + 9) * 512 + 128 - 5], light_at(0, 0));
  EXPECT_EQ(emboss_curve_lift[80], 128);
  EXPECT_EQ(emboss_curve_drop[53], 1);
}

TEST(PeEmboss, WithoutAUsableLightPictureTheFrameIsLeft) {
  screen_guard g(6, 4);
  relief_env env;
  stage_buffers bufs;
  pe_emboss_light.width = 128;  // too small
  pe_settings b = pefx::defaults();
  b.emboss = 1;
  const auto in = pefx::random_frame(24, 8);
  EXPECT_EQ(run(pe_emboss_process, &b, in), in);
  pe_emboss_light.pixels = nullptr;
  EXPECT_EQ(run(pe_emboss_process, &b, in), in);
}

TEST(PeEmbossBlur, FlatFrameRoundsDownToEightsAndKeepsTheBorder) {
  screen_guard g(7, 5);
  for (uint32_t v : {0x7F3A09FFu, 0x12345678u, 0x00FFFFFFu}) {
    stage_buffers bufs;
    pe_settings b = pefx::defaults();
    b.emboss_blur = 1;
    b.emboss_blur_size = 200;
    ASSERT_TRUE(pe_emboss_blur_active(&b));
    const auto out = run(pe_emboss_blur_process, &b, std::vector<uint32_t>(35, v));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const bool edge = x == 0 || y == 0 || x == 6 || y == 4;
        EXPECT_EQ(out[y * 7 + x], edge ? v : (v & 0xFFF8F8F8u)) << x << "," << y;
      }
  }
  pe_settings off = pefx::defaults();
  off.emboss_blur = 1;
  off.emboss_blur_size_gen = 12;  // a pair code on a single value adds nothing
  EXPECT_TRUE(pe_emboss_blur_active(&off));
  const auto in = pefx::random_frame(35, 3);
  stage_buffers bufs;
  EXPECT_EQ(run(pe_emboss_blur_process, &off, in), in);
}

TEST(PeEmbossBlur, RingRadiusFollowsTheGradientAndFallsBackAtTheFrame) {
  // Row 1 blue: 0 80 0 40 6 160 0; rows 0 and 2 black. At (3, 1) the horizontal difference
  // 0 - 6 gives A(-6) = 5, halved 2: the ring reaches columns 1 and 5, while the rows above
  // and below fall back onto row 1. 3 x 80/8 + 3 x 160/8 + 2 x 40/8 = 100.
  screen_guard g(7, 3);
  std::vector<uint32_t> in(21, 0);
  const uint32_t row[7] = {0, 80, 0, 40, 6, 160, 0};
  for (int x = 0; x < 7; ++x) in[7 + x] = row[x];
  for (auto pass : {pe_emboss_blur_pass_ref, pe_emboss_blur_pass}) {
    std::vector<uint32_t> out(22, 0xABABABABu);
    pass(out.data(), in.data(), 255);
    EXPECT_EQ(out[7 + 3], 100u);
    // (1, 1): 0 - 0 gives no radius: 80 rounded down to eights.
    EXPECT_EQ(out[7 + 1], 80u);
    EXPECT_EQ(out[7], 0u);  // border from the input
  }
}

std::vector<uint32_t> edge_frame() {
  std::vector<uint32_t> f(40);
  for (int i = 0; i < 40; ++i) f[i] = (i % 8) < 4 ? 0x00202020u : 0x00E0E0E0u;
  return f;
}

uint32_t bytewise(uint32_t a, uint32_t b, int sign) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const int v = std::clamp(static_cast<int>(a >> (8 * c) & 255) + sign * static_cast<int>(b >> (8 * c) & 255), 0, 255);
    out |= static_cast<uint32_t>(v) << (8 * c);
  }
  return out;
}

TEST(PeCountour, SharpVerticalEdgeDrawsTheColumnLeftOfIt) {
  screen_guard g(8, 5);
  const uint32_t L = 0x00202020u, H = 0x00E0E0E0u;
  // Luma lines: column 3 of rows 1..3 (its right neighbour differs), not column 4 (the left
  // neighbour is not tested). The sweep runs through row ends, so column 7 of rows 1..2 sees
  // the next row's first pixel as its right neighbour.
  std::vector<uint32_t> luma(40, 0);
  for (int y = 1; y <= 3; ++y) luma[y * 8 + 3] = L;
  for (int y = 1; y <= 2; ++y) luma[y * 8 + 7] = H;
  // The channel kernel tests the left neighbour too: column 4 of rows 1..3, and column 0 of
  // rows 2..3 whose left neighbour is the previous row's last pixel.
  std::vector<uint32_t> rgb = luma;
  for (int y = 1; y <= 3; ++y) rgb[y * 8 + 4] = H;
  for (int y = 2; y <= 3; ++y) rgb[y * 8] = L;
  const auto in = edge_frame();
  for (int type = 0; type < 6; ++type) {
    const auto& lines = type < 3 ? luma : rgb;
    std::vector<uint32_t> want(40);
    for (int i = 0; i < 40; ++i)
      want[i] = type % 3 == 0 ? lines[i] : bytewise(in[i], lines[i], type % 3 == 1 ? 1 : -1);
    stage_buffers bufs;
    pe_settings b = pefx::defaults();
    b.countour = 1;
    b.countour_step = 64;
    b.countour_type = static_cast<uint8_t>(type);
    EXPECT_EQ(run(pe_countour_process, &b, in), want) << "type " << type;
  }
}

TEST(PeCountour, FlatFramesAndTheLargestStepDrawNothing) {
  screen_guard g(12, 7);
  for (int type : {0, 3}) {
    stage_buffers bufs;
    pe_settings b = pefx::defaults();
    b.countour = 1;
    b.countour_type = static_cast<uint8_t>(type);
    b.countour_step = 16;
    EXPECT_EQ(run(pe_countour_process, &b, std::vector<uint32_t>(84, 0xFF8F4F0Fu)), std::vector<uint32_t>(84, 0)) << type;
    b.countour_step = 255;
    EXPECT_EQ(run(pe_countour_process, &b, pefx::random_frame(84, 4)), std::vector<uint32_t>(84, 0)) << type;
  }
}

TEST(PeCountour, StepsBelowOneAreTakenAsOne) {
  screen_guard g(10, 6);
  const auto in = pefx::random_frame(60, 11);
  std::vector<uint32_t> one(60), bad(60);
  pe_countour_luma_lines_ref(one.data(), in.data(), 1);
  for (int step : {0, -3}) {
    pe_countour_luma_lines(bad.data(), in.data(), step);
    EXPECT_EQ(bad, one);
  }
  pe_countour_rgb_lines_ref(one.data(), in.data(), 1);
  pe_countour_rgb_lines(bad.data(), in.data(), 0);
  EXPECT_EQ(bad, one);
}

// Fast against plain forms on random frames, including sizes whose width is no multiple of a
// vector's.
TEST(PeReliefKernels, FastFormsEqualReferences) {
  struct size {
    int w, h;
  };
  for (size sz : {size{1280, 720}, size{1366, 768}, size{5, 3}, size{3, 9}}) {
    screen_guard g(sz.w, sz.h);
    const size_t n = static_cast<size_t>(sz.w) * sz.h;
    const auto in = pefx::random_frame(n, static_cast<uint32_t>(sz.w));
    std::vector<uint8_t> table(512 * 512);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    std::vector<uint32_t> a(n, 1), b(n, 1);
    pe_emboss_relief_ref(a.data(), in.data(), table.data());
    pe_emboss_relief(b.data(), in.data(), table.data());
    ASSERT_EQ(a, b) << "relief " << sz.w;
    for (int s : {1, 37, 255}) {
      pe_emboss_blur_pass_ref(a.data(), in.data(), s);
      pe_emboss_blur_pass(b.data(), in.data(), s);
      ASSERT_EQ(a, b) << "blur " << s << " at " << sz.w;
    }
    // The smooth picture has long runs inside levels; random bytes cross them everywhere.
    std::vector<uint32_t> smooth(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t x = static_cast<uint32_t>(i % sz.w), y = static_cast<uint32_t>(i / sz.w);
      smooth[i] = (x * 255 / sz.w) << 16 | (y * 255 / sz.h) << 8 | ((x + y) / 3 & 255);
    }
    for (const std::vector<uint32_t>* f : {&in, static_cast<const std::vector<uint32_t>*>(&smooth)})
      for (int s : {1, 16, 64, 101}) {
        if (s == 1 && sz.w > 1000) continue;  // the plain form sweeps 255 times
        pe_countour_luma_lines_ref(a.data(), f->data(), s);
        pe_countour_luma_lines(b.data(), f->data(), s);
        ASSERT_EQ(a, b) << "luma lines " << s << " at " << sz.w;
        if (sz.w > 1300 && s == 16) continue;  // 45 plain sweeps are slow under the sanitizers
        pe_countour_rgb_lines_ref(a.data(), f->data(), s);
        pe_countour_rgb_lines(b.data(), f->data(), s);
        ASSERT_EQ(a, b) << "rgb lines " << s << " at " << sz.w;
      }
  }
}

// Both paths of the fast relief and ring-blur passes (eight lanes where the processor has them,
// one pixel at a time otherwise) against the plain forms: widths that leave a short last group,
// frames just over 3 pixels, hard black/white stripes that drive the ring radius to its largest
// value and reach every frame edge.
struct relief_lanes_guard {
  bool keep = pe_relief_lanes_allowed, keep_wide = pe_relief_wide_allowed, keep_lines = pe_relief_lines_allowed;
  explicit relief_lanes_guard(bool on, bool wide = true, bool lines = true) {
    pe_relief_lanes_allowed = on;
    pe_relief_wide_allowed = wide;
    pe_relief_lines_allowed = lines;
  }
  ~relief_lanes_guard() {
    pe_relief_lanes_allowed = keep;
    pe_relief_wide_allowed = keep_wide;
    pe_relief_lines_allowed = keep_lines;
  }
};

TEST(PeReliefKernels, LanePathAndPlainPathEqualReferences) {
  struct size {
    int w, h;
  };
  for (size sz : {size{67, 41}, size{19, 11}, size{10, 3}, size{3, 3}, size{1289, 37}, size{300, 260},
                  size{131, 290}, size{66, 4}}) {
    screen_guard g(sz.w, sz.h);
    const size_t n = static_cast<size_t>(sz.w) * sz.h;
    auto in = pefx::random_frame(n, static_cast<uint32_t>(sz.w * 31 + sz.h));
    for (size_t i = 0; i < n; ++i)
      if ((i / sz.w) % 5 == 1 || (i % sz.w) % 7 == 3)
        in[i] = (i % 2 ? 0x00FFFFFFu : 0x00000000u) | (in[i] & 0xFF000000u);
    std::vector<uint8_t> table(512 * 512);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 2246822519u >> 11);
    std::vector<uint32_t> want(n, 7), got(n, 9);
    pe_emboss_relief_ref(want.data(), in.data(), table.data());
    for (bool lanes : {true, false}) {
      relief_lanes_guard lg(lanes);
      std::fill(got.begin(), got.end(), 9u);
      pe_emboss_relief(got.data(), in.data(), table.data());
      ASSERT_EQ(want, got) << "relief " << sz.w << "x" << sz.h << " lanes " << lanes;
    }
    // Sizes up to 8 keep their gathers on the lines path too; 9 is the first that turns.
    for (int s : {1, 2, 8, 9, 37, 64, 128, 254, 255}) {
      std::fill(want.begin(), want.end(), 7u);
      pe_emboss_blur_pass_ref(want.data(), in.data(), s);
      // Turned lines, sixteen lanes with row windows, eight lanes, one pixel at a time.
      for (int path : {3, 2, 1, 0}) {
        relief_lanes_guard lg(path > 0, path >= 2, path == 3);
        std::fill(got.begin(), got.end(), 9u);
        pe_emboss_blur_pass(got.data(), in.data(), s);
        ASSERT_EQ(want, got) << "blur " << s << " at " << sz.w << "x" << sz.h << " path " << path;
      }
    }
    // The lines by the smallest and largest neighbour's class: step 1 takes its own lane path,
    // the widest steps leave a single level.
    for (int s : {1, 2, 3, 16, 85, 255}) {
      if (s < 3 && n > 5000) continue;  // a plain sweep a level is slow under the sanitizers
      std::fill(want.begin(), want.end(), 7u);
      pe_countour_luma_lines_ref(want.data(), in.data(), s);
      std::vector<uint32_t> want_rgb(n, 7u);
      pe_countour_rgb_lines_ref(want_rgb.data(), in.data(), s);
      for (bool lanes : {true, false}) {
        relief_lanes_guard lg(lanes);
        std::fill(got.begin(), got.end(), 7u);
        pe_countour_luma_lines(got.data(), in.data(), s);
        ASSERT_EQ(want, got) << "luma lines " << s << " at " << sz.w << "x" << sz.h << " lanes " << lanes;
        std::fill(got.begin(), got.end(), 7u);
        pe_countour_rgb_lines(got.data(), in.data(), s);
        ASSERT_EQ(want_rgb, got) << "rgb lines " << s << " at " << sz.w << "x" << sz.h << " lanes " << lanes;
      }
    }
  }
}
}  // namespace
