// The retro display effects: block permutations against their cell tables on a numbered frame,
// the held pictures of GAPPER frame by frame, COPPER's strips, CRT's masks and hologram's
// turned rings; fast kernels against their references on random frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/log.h"
#include "core/rng.h"
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/retro.h"
#include "tests/posteffects/pe_fx_fixture.h"
#include "tests/test_support.h"

namespace {
using pefx::run;
using pefx::screen_guard;
using pefx::stage_buffers;

std::vector<uint32_t> numbered(int32_t w, int32_t h) {
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint32_t>(i) | 0x5A000000u;
  return f;
}

struct cell {
  int r, c;
};
// The input cell of every output cell, row by row, as the effect's tables give them.
struct raster_case {
  int type, side;
  std::vector<cell> from;
};

const raster_case raster_cases[] = {
    {0, 2, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
    {1, 2, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
    {2, 2, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
    {3, 4, {{1, 1}, {1, 0}, {1, 3}, {1, 2}, {0, 1}, {0, 0}, {0, 3}, {0, 2},
            {3, 1}, {3, 0}, {3, 3}, {3, 2}, {2, 1}, {2, 0}, {2, 3}, {2, 2}}},
    {4, 4, {{2, 2}, {2, 3}, {2, 0}, {2, 1}, {3, 2}, {3, 3}, {3, 0}, {3, 1},
            {0, 2}, {0, 3}, {0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 0}, {1, 1}}},
    {5, 4, {{0, 2}, {3, 2}, {0, 0}, {2, 3}, {3, 0}, {2, 2}, {2, 1}, {2, 0},
            {1, 3}, {1, 2}, {1, 1}, {0, 3}, {1, 0}, {3, 3}, {0, 1}, {3, 1}}},
};

TEST(PeRaster, FixedTypesFollowTheirTablesOnANumberedFrame) {
  screen_guard g(8, 8);
  for (const raster_case& rc : raster_cases) {
    stage_buffers bufs;
    pe_settings b = pefx::defaults();
    b.raster = 1;
    b.raster_type = static_cast<uint8_t>(rc.type);
    const auto in = numbered(8, 8);
    const auto out = run(pe_raster_process, &b, in);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const cell f = rc.from[(y % rc.side) * rc.side + x % rc.side];
        const int sy = y - y % rc.side + f.r, sx = x - x % rc.side + f.c;
        ASSERT_EQ(out[y * 8 + x], in[sy * 8 + sx]) << "type " << rc.type << " at " << x << "," << y;
      }
  }
}

// Columns and rows past the last whole block show the input there, never the work frame's old
// contents; the last whole blocks are permuted as usual.
TEST(PeRaster, PartialBlocksTakeTheInputAtAnyWidth) {
  for (const auto& [w, h, type] : {std::tuple{10, 9, 3}, std::tuple{13, 540 % 8 + 8, 7}, std::tuple{5, 3, 0}}) {
    screen_guard g(w, h);
    stage_buffers bufs;
    pe_settings b = pefx::defaults();
    b.raster = 1;
    b.raster_type = static_cast<uint8_t>(type);
    const auto in = numbered(w, h);
    const auto out = run(pe_raster_process, &b, in);
    const int side = type <= 2 ? 2 : type <= 6 ? 4 : 8;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (y < h / side * side && x < w / side * side) {
          const uint32_t v = out[y * w + x] & 0xFFFFFFu;
          ASSERT_EQ(static_cast<int>(v / w) / side, y / side);
          ASSERT_EQ(static_cast<int>(v % w) / side, x / side);
        } else {
          ASSERT_EQ(out[y * w + x], in[y * w + x]) << w << "x" << h << " at " << x << "," << y;
        }
      }
  }
}

struct rng_guard {
  uint32_t s = eng_rand_state();
  ~rng_guard() { eng_srand(s); }
};

TEST(PeRaster, RandomTypesAreAFreshPermutationEveryFrame) {
  screen_guard g(16, 16);
  rng_guard keep_rng;
  eng_srand(1234);
  for (const int type : {6, 7}) {
    const int side = type == 6 ? 4 : 8;
    std::vector<uint32_t> last;
    int changed = 0;
    for (int frame = 0; frame < 6; ++frame) {
      stage_buffers bufs;
      pe_settings b = pefx::defaults();
      b.raster = 1;
      b.raster_type = static_cast<uint8_t>(type);
      const auto out = run(pe_raster_process, &b, numbered(16, 16));
      // Every block holds its own cells once each, all blocks in the same order.
      for (int by = 0; by < 16; by += side)
        for (int bx = 0; bx < 16; bx += side) {
          std::set<uint32_t> seen;
          for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
              const uint32_t v = out[(by + r) * 16 + bx + c] & 0xFFFFFFu;
              ASSERT_EQ(static_cast<int>(v / 16) / side, by / side);
              ASSERT_EQ(static_cast<int>(v % 16) / side, bx / side);
              seen.insert(v);
              const uint32_t first = out[r * 16 + c] & 0xFFFFFFu;
              ASSERT_EQ(v, first + static_cast<uint32_t>(by * 16 + bx));
            }
          ASSERT_EQ(seen.size(), static_cast<size_t>(side * side));
        }
      if (!last.empty() && last != out) ++changed;
      last = out;
    }
    EXPECT_GE(changed, 4) << "type " << type;
  }
}

TEST(PeRaster, FastEqualsReferenceOnRandomFrames) {
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{1280, 720}, std::pair{9, 7}, std::pair{3, 1}}) {
    screen_guard g(w, h);
    rng_guard keep_rng;
    const size_t n = static_cast<size_t>(w) * h;
    const auto in = pefx::random_frame(n, static_cast<uint32_t>(n));
    for (int type = 0; type <= 7; ++type) {
      uint8_t perm[64];
      eng_srand(static_cast<uint32_t>(type));
      const int32_t side = pe_raster_perm(type, perm);
      std::vector<uint32_t> a(n, 1), b(n, 2);
      pe_raster_blocks(a.data(), in.data(), perm, side);
      pe_raster_blocks_ref(b.data(), in.data(), perm, side);
      ASSERT_EQ(a, b) << w << "x" << h << " type " << type;
    }
  }
}

// Frames of one grey value each, so the shown picture names the frame it came from.
std::vector<uint32_t> grey(uint32_t v, size_t n) { return std::vector<uint32_t>(n, v * 0x010101u); }

struct gapper_case {
  uint8_t xfd;
  int32_t frames;
  std::vector<uint32_t> in;    // grey value of each input frame
  std::vector<uint32_t> shown; // grey value shown for it
};

TEST(PeGapper, HeldPicturesFrameByFrame) {
  screen_guard g(4, 2);
  const gapper_case cases[] = {
      // Plain, 2 frames: nothing for 2N frames, then every second frame twice, 2 to 3 late.
      {0, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 3, 3, 5, 5, 7, 7, 9}},
      // Averaged: each byte gains (v x 64) >> 7 per frame of the pair.
      {1, 2, {10, 20, 30, 41, 50, 60, 70, 80}, {10, 20, 30, 41, 15 + 20, 15 + 20, 25 + 30, 25 + 30}},
      // Three frames: 2N = 6 unchanged, then the first frame of the period before.
      {0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {1, 2, 3, 4, 5, 6, 4, 4, 4, 7, 7, 7, 10}},
  };
  for (const gapper_case& gc : cases) {
    stage_buffers bufs;
    pe_settings b = pefx::defaults();
    b.gapper = 1;
    b.gapper_xfd = gc.xfd;
    b.gapper_frames = b.gapper_period = gc.frames;
    for (size_t i = 0; i < gc.in.size(); ++i) {
      const auto out = run(pe_gapper_process, &b, grey(gc.in[i], 8));
      ASSERT_EQ(out, grey(gc.shown[i], 8)) << "xfd " << int{gc.xfd} << " N " << gc.frames << " frame " << i;
    }
  }
}

// A frame of an odd pixel count averages its last pixel too.
TEST(PeGapper, AveragedOddFrameKeepsItsLastPixel) {
  screen_guard g(5, 3);
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  b.gapper = 1;
  b.gapper_xfd = 1;
  b.gapper_frames = b.gapper_period = 2;
  std::vector<uint32_t> out;
  for (const uint32_t v : {10u, 20u, 30u, 41u, 50u}) out = run(pe_gapper_process, &b, grey(v, 15));
  EXPECT_EQ(out, grey(35, 15));
}

// A period shortened by a line while the count stands at 2N or more for the new N restarts
// the cycle: 2N unchanged frames, then held pictures from buffers written since.
TEST(PeGapper, ShrinkingPastTheCountRestartsTheCycle) {
  screen_guard g(4, 2);
  stage_buffers bufs;
  pe_settings b = pefx::defaults();
  pe_parse_line("gapper,on", &b, 0);
  b.gapper_xfd = 0;
  pe_parse_line("gapper_frames,4", &b, 0);
  for (uint32_t v = 1; v <= 7; ++v) run(pe_gapper_process, &b, grey(v, 8));
  ASSERT_EQ(b.gapper_count, 7);
  pe_parse_line("gapper_frames,2", &b, 0);
  const uint32_t shown[] = {20, 21, 22, 23, 22, 22, 24};
  for (uint32_t i = 0; i < 7; ++i) {
    const auto out = run(pe_gapper_process, &b, grey(20 + i, 8));
    ASSERT_EQ(out, grey(shown[i], 8)) << "frame " << i;
    ASSERT_LT(b.gapper_count, 4);
  }
}

TEST(PeGapper, OffKeepsThePeriodInStep) {
  pe_settings b = pefx::defaults();
  b.gapper_frames = 5;
  b.gapper_period = 9;
  EXPECT_FALSE(pe_gapper_active(&b));
  EXPECT_EQ(b.gapper_period, 5);
}

TEST(PeCopper, StripsByType) {
  screen_guard g(6, 4);
  std::vector<uint32_t> in(24);
  for (int i = 0; i < 24; ++i) in[i] = 0x01000000u * i + 0x0101u * (i + 1);
  auto at = [&](int x, int y) { return in[y * 6 + x]; };
  struct copper_case {
    const char* type;
    int32_t level;
    std::vector<int> col_from;  // per column the column it shows (rows unchanged), or
    std::vector<int> row_from;  // per row the row it shows (columns unchanged)
  };
  const copper_case cases[] = {
      {"left", 255, {5, 5, 5, 5, 5, 5}, {}},
      {"left", 128, {2, 2, 2, 3, 4, 5}, {}},       // n = 128 x 5 / 255 = 2
      {"left", 1, {0, 1, 2, 3, 4, 5}, {}},         // n = 0: unchanged
      {"right", 255, {0, 0, 0, 0, 0, 0}, {}},
      {"left_right", 255, {2, 2, 2, 3, 3, 3}, {}},  // n = W / 2 - 1 = 2
      {"top", 255, {}, {3, 3, 3, 3}},
      {"bottom", 200, {}, {0, 1, 1, 1}},            // n = 200 x 3 / 255 = 2
      {"top_bottom", 255, {}, {1, 1, 2, 2}},        // n = H / 2 - 1 = 1
  };
  for (const copper_case& cc : cases) {
    pe_settings b = pefx::defaults();
    pe_parse_line("copper,on", &b, 0);
    pe_parse_line((std::string("copper_type,") + cc.type).c_str(), &b, 0);
    b.copper_level = cc.level;
    ASSERT_TRUE(pe_copper_active(&b));
    const auto out = run(pe_copper_process, &b, in);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint32_t want = cc.col_from.empty() ? at(x, cc.row_from[y]) : at(cc.col_from[x], y);
        ASSERT_EQ(out[y * 6 + x], want) << cc.type << " " << cc.level << " at " << x << "," << y;
      }
  }
}

// "all" (which the drawing leaves undefined) draws every side: left and right, then top and
// bottom, each pair with its half-size strip.
TEST(PeCopper, AllDrawsEverySide) {
  screen_guard g(6, 6);
  std::vector<uint32_t> in(36);
  for (int i = 0; i < 36; ++i) in[i] = static_cast<uint32_t>(i + 1);
  pe_settings b = pefx::defaults();
  pe_parse_line("copper,255,all", &b, 0);
  ASSERT_EQ(b.copper_type, 4);
  const auto out = run(pe_copper_process, &b, in);
  // Columns after left_right: 2 2 2 3 3 3; rows after top_bottom: 2 2 2 3 3 3.
  const int from[6] = {2, 2, 2, 3, 3, 3};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(out[y * 6 + x], in[from[y] * 6 + from[x]]) << x << "," << y;
}

TEST(PeCopper, InactiveWithoutLevelOrGenerator) {
  pe_settings b = pefx::defaults();
  b.copper = 1;
  EXPECT_FALSE(pe_copper_active(&b));
  b.copper_level_gen = 12;  // a pair code: active, but the stored 0 draws nothing
  EXPECT_TRUE(pe_copper_active(&b));
  screen_guard g(4, 2);
  const auto in = pefx::random_frame(8, 3);
  EXPECT_EQ(run(pe_copper_process, &b, in), in);
}

TEST(PeCrt, V1On640WideFrameStepsRowToRow) {
  screen_guard g(640, 2);
  pe_settings b = pefx::defaults();
  b.crt = 1;
  const auto out = run(pe_crt_process, &b, std::vector<uint32_t>(1280, 0xFFFFFFFFu));
  const uint32_t blue = 0xFF0000FFu, green = 0xFF00FF00u, red = 0xFFFF0000u;
  EXPECT_EQ(out[0], blue);
  EXPECT_EQ(out[1], green);
  EXPECT_EQ(out[2], red);
  EXPECT_EQ(out[639], blue);    // 639 mod 3 = 0
  EXPECT_EQ(out[640], green);   // row 1 starts one step on
  EXPECT_EQ(out[641], red);
  EXPECT_EQ(out[1277], red);    // 1275..1277 the last whole group
  EXPECT_EQ(out[1278], 0xFFFFFFFFu);  // 1280 mod 3 = 2 pixels untouched
  EXPECT_EQ(out[1279], 0xFFFFFFFFu);
}

TEST(PeCrt, RowAndColumnMasks) {
  screen_guard g(4, 4);
  pe_settings b = pefx::defaults();
  b.crt = 1;
  const uint32_t m[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  for (const int type : {1, 2, 3}) {
    b.crt_type = static_cast<uint8_t>(type);
    const auto out = run(pe_crt_process, &b, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t want = type == 1 ? m[y % 3] : type == 2 ? m[x % 3] : 0xFFFFFFFFu;
        ASSERT_EQ(out[y * 4 + x], want) << type << " " << x << "," << y;
      }
  }
}

TEST(PeCrt, FastEqualsReference) {
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{640, 3}, std::pair{7, 5}, std::pair{1, 1}, std::pair{49, 2}})
    for (int type = 0; type <= 3; ++type) {
      screen_guard g(w, h);
      auto a = pefx::random_frame(static_cast<size_t>(w) * h, static_cast<uint32_t>(w + type));
      auto b = a;
      pe_crt(a.data(), type);
      pe_crt_ref(b.data(), type);
      ASSERT_EQ(a, b) << w << "x" << h << " type " << type;
    }
}

TEST(PeHologram, Frame1280x720) {
  screen_guard g(1280, 720);
  const auto in = pefx::random_frame(1280u * 720, 59);
  pe_settings b = pefx::defaults();
  b.hologram = 1;
  const auto out = run(pe_hologram_process, &b, in);
  auto I = [&](int x, int y) { return in[y * 1280 + x]; };
  auto O = [&](int x, int y) { return out[y * 1280 + x]; };
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 280; ++x) ASSERT_EQ(O(x, y), 0u);
    for (int x = 1000; x < 1280; ++x) ASSERT_EQ(O(x, y), 0u);
  }
  const int m = 280, H = 720;
  // Ring 2's right-hand copy, ring 1's bottom copy and ring 0's left copy.
  for (int t = 0; t < H - 4; ++t) ASSERT_EQ(O(m + H - 2 + 1, 2 + t), I(m + 2 + t, 2)) << t;
  for (int t = 0; t < H - 2; ++t) ASSERT_EQ(O(m + H - 1 - t, H - 1), I(m + 1 + t, 1)) << t;
  for (int t = 1; t < H; ++t) ASSERT_EQ(O(m, H - t), I(m + t, 0)) << t;
  // The rows the rings read keep their top edges; the centre is untouched.
  for (int x = m + 3; x < m + H - 3; ++x) ASSERT_EQ(O(x, 0), I(x, 0));
  EXPECT_EQ(O(640, 359), I(640, 359));
}

TEST(PeHologram, FastEqualsReferenceAndTallFramesStayUntouched) {
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{480, 480}, std::pair{37, 20}, std::pair{8, 1}, std::pair{480, 640}}) {
    screen_guard g(w, h);
    auto a = pefx::random_frame(static_cast<size_t>(w) * h, static_cast<uint32_t>(w * h));
    auto b = a;
    const auto in = a;
    pe_hologram(a.data());
    pe_hologram_ref(b.data());
    ASSERT_EQ(a, b) << w << "x" << h;
    if (h > w) {
      EXPECT_EQ(a, in);
    }
  }
}

TEST(PeSizeGate, EffectsOutsideTheirFrameSizesStayInactive) {
  struct gate_case {
    int32_t w, h;
    uint8_t hologram, histo, modulo;
  };
  const gate_case cases[] = {
      {1280, 720, 1, 1, 1}, {480, 640, 0, 1, 1}, {159, 600, 0, 0, 1}, {200, 119, 1, 0, 1},
      {3, 3, 1, 0, 0},      {4097, 16, 1, 0, 0}, {4096, 2160, 1, 1, 1}, {4, 4, 1, 0, 1},
  };
  pe_settings b = pefx::defaults();
  b.hologram = b.modulo = b.histodistort = 1;
  b.histodistort_level = 10;
  for (const gate_case& gc : cases) {
    screen_guard g(gc.w, gc.h);
    const int mark = log_count();
    pe_retro_size_check();
    // One line per effect left out, with its label and the frame size.
    std::vector<std::string> want;
    const std::string at = " inactive at " + std::to_string(gc.w) + "x" + std::to_string(gc.h);
    if (!gc.hologram) want.push_back(". posteffects: hologram" + at);
    if (!gc.histo) want.push_back(". posteffects: HISTO DIST" + at);
    if (!gc.modulo) want.push_back(". posteffects: MODULO" + at);
    EXPECT_EQ(testsup::log_lines_since(mark), want) << gc.w << "x" << gc.h;
    EXPECT_EQ(pe_hologram_active(&b), gc.hologram != 0) << gc.w << "x" << gc.h;
    EXPECT_EQ(pe_histo_dist_active(&b), gc.histo != 0) << gc.w << "x" << gc.h;
    EXPECT_EQ(pe_modulo_active(&b), gc.modulo != 0) << gc.w << "x" << gc.h;
  }
  pe_retro_size_check();
}
}  // namespace
