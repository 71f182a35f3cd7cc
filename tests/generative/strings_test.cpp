// The "strings" source: parameter lines, the band history and string paths, the five strings'
// shader choice, the blades' wipe and growth, and the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/eng_settings.h"
#include "gfx/geometry.h"
#include "glout/glout.h"
#include "sources/generative/strings.h"
#include "tests/generative/gen_test_frame.h"

namespace {
using gentest::SmallScreen;

// Keeps the clock, the spectrum, the shader choice and the fast-GPU flag of the process.
struct Keep {
  int32_t t = eng_time_ms;
  uint8_t fast = app_fast_gpu;
  int32_t shader = glout_state.glout_shader_current;
  float bins[32];
  Keep() { std::memcpy(bins, sound_spectrum, sizeof bins); }
  ~Keep() {
    eng_time_ms = t;
    app_fast_gpu = fast;
    glout_state.glout_shader_current = shader;
    std::memcpy(sound_spectrum, bins, sizeof bins);
  }
};

// A reset block, as the host copies it into a row.
std::unique_ptr<strings_block> reset_block(SmallScreen& sc) {
  const source_ctx c = sc.send(strings_proc, SRC_MSG_RESET, nullptr);
  auto b = std::make_unique<strings_block>();
  std::memcpy(b.get(), c.live_block, sizeof *b);
  return b;
}

void spectrum_of(float* s, float value, int32_t first, int32_t count) {
  std::fill(s, s + 256, 0.0f);
  std::fill(s + first, s + first + count, value);
}

TEST(Strings, EveryMessageReportsTheLiveBlockAndSaveWritesNothing) {
  SmallScreen sc(32, 24);
  auto b = reset_block(sc);
  gentest::saved_lines().clear();
  for (int32_t msg : {0, 1, 2, 3, 5, 6, 7, 9, 12, 255 + 256}) {
    const source_ctx c = sc.send(strings_proc, msg, b.get(), 20, "type,1");
    EXPECT_NE(c.live_block, nullptr);
    EXPECT_EQ(c.block_size, static_cast<int32_t>(sizeof(strings_block)));
    EXPECT_EQ(c.init_error, 0);
    EXPECT_EQ(c.wants_ticks, 0);
  }
  EXPECT_TRUE(gentest::saved_lines().empty());
}

TEST(Strings, TypeAndFadeLines) {
  Keep keep;
  SmallScreen sc(32, 24);
  struct Case {
    const char* line;
    int32_t type, fade;
    bool restarts;
  };
  const std::string long_key = "type" + std::string(40, 'x') + ",1";
  const std::string long_value = "type," + std::string(200, '0') + "7";
  const Case cases[] = {
      {"type,1", 1, 9, true},        {"TYPE , 7", 7, 9, true},  {"type,-1", -1, 9, true},
      {"type,0", 0, 9, true},        {"type,", 0, 9, true},     {"type,abc", 0, 9, true},
      {"fade,3", 5, 3, false},       {"fade", 5, 0, false},     {"speed,9", 5, 9, false},
      {long_key.c_str(), 5, 9, false}, {long_value.c_str(), 0, 9, true},
  };
  for (const Case& k : cases) {
    auto b = reset_block(sc);
    b->type = 5;
    b->fade = 9;
    b->start_ms = 11;
    eng_time_ms = 4321;
    sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, k.line);
    EXPECT_EQ(b->type, k.type) << k.line;
    EXPECT_EQ(b->fade, k.fade) << k.line;
    EXPECT_EQ(b->start_ms, k.restarts ? 4321 : 11) << k.line;
  }
}

TEST(Strings, SilenceGivesFiveStraightStrings) {
  Keep keep;
  SmallScreen sc(320, 180);
  auto b = reset_block(sc);
  std::fill(sound_spectrum, sound_spectrum + 32, 0.0f);
  sc.send(strings_proc, SRC_MSG_RENDER, b.get());
  EXPECT_GT(sc.lit(), 0);
  for (int e = 0; e < 5; ++e) {
    const strings_path& p = b->paths[e];
    EXPECT_EQ(p.segments, 95.0f);
    for (int i = 0; i < strings_point_count; ++i) {
      ASSERT_EQ(p.points[i][0], static_cast<float>(-100 + 50 * e)) << e << " " << i;
      // Point k > 0 lies on (or is the control point at) p_((k + 1) / 2).
      const float k = i == 0 ? 0.0f : static_cast<float>(i + 1);
      const float y = -100.0f + 5.0f * k, z = 60.0f + 8.0f * k;
      ASSERT_EQ(p.points[i][1], y) << e << " " << i;
      ASSERT_EQ(p.points[i][2], z) << e << " " << i;
    }
    // The string's first point projects where (-100 + 50e, -100, 60) does at focal 1024.
    float s[3];
    strings_sample(&p, 0.0f, s);
    float x = static_cast<float>(-100 + 50 * e), y = -100.0f, z = 60.0f;
    gfx_project_point(&x, &y, &z, 1024.0f);
    gfx_project_point(&s[0], &s[1], &s[2], 1024.0f);
    EXPECT_EQ(s[0], x);
    EXPECT_EQ(s[1], y);
  }
}

TEST(Strings, FiveStringFramesSelectTheirShaderAtOnceOffTheRows) {
  Keep keep;
  SmallScreen sc(64, 48);
  auto b = reset_block(sc);
  for (uint8_t fast : {1, 0}) {
    app_fast_gpu = fast;
    glout_state.glout_shader_current = 9;
    sc.send(strings_proc, SRC_MSG_RENDER, b.get());
    EXPECT_EQ(glout_state.glout_shader_current, fast ? 2 : 4);
  }
  // Single-string frames leave the choice alone.
  glout_state.glout_shader_current = 9;
  sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, "type,1");
  sc.send(strings_proc, SRC_MSG_RENDER, b.get());
  EXPECT_EQ(glout_state.glout_shader_current, 9);
}

TEST(Strings, SoundTravelsFromTheNearEndToTheFarEnd) {
  Keep keep;
  SmallScreen sc(32, 24);
  for (int e = 0; e < 5; ++e) {
    auto b = reset_block(sc);
    spectrum_of(sound_spectrum, 0.5f, 4 * e, 4);
    const float a = static_cast<float>(-100 + 50 * e);
    const double d = static_cast<double>(static_cast<float>(0.3 + 0.6 * e)) * 100.0;
    sc.send(strings_proc, SRC_MSG_RENDER, b.get());
    const strings_path& p = b->paths[e];
    EXPECT_FLOAT_EQ(p.points[0][0], static_cast<float>(a + d)) << e;
    EXPECT_FLOAT_EQ(p.points[0][1], static_cast<float>(-100.0 + d)) << e;
    for (int i = 16; i < strings_point_count; ++i) ASSERT_EQ(p.points[i][0], a) << e << " " << i;
    EXPECT_FLOAT_EQ(p.points[190][1], -100.0f + 955.0f) << e;
    // The other strings stay straight.
    for (int o = 0; o < 5; ++o)
      if (o != e) EXPECT_EQ(b->paths[o].points[0][0], static_cast<float>(-100 + 50 * o));
    for (int n = 2; n <= 24; ++n) sc.send(strings_proc, SRC_MSG_RENDER, b.get());
    EXPECT_NE(p.points[190][1], static_cast<float>(-100.0 + 955.0 + d)) << e;
    sc.send(strings_proc, SRC_MSG_RENDER, b.get());
    EXPECT_FLOAT_EQ(p.points[190][0], static_cast<float>(a + d)) << e;
    EXPECT_FLOAT_EQ(p.points[190][1], static_cast<float>(-100.0 + 955.0 + d)) << e;
  }
}

TEST(Strings, SingleStringSmoothsTheLowestEightBins) {
  Keep keep;
  SmallScreen sc(32, 24);
  auto b = reset_block(sc);
  sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, "type,1");
  float s[256];
  spectrum_of(s, 0.5f, 0, 8);
  for (int n = 1; n <= 3; ++n) strings_update(b.get(), s);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(b->history[k], 0.5 * (1.0 - 0.343), 1e-6) << k;
  // Groups 1..4 are left as they were.
  for (int k = 256; k < strings_history_size; ++k) ASSERT_EQ(b->history[k], 0.0f);
  std::fill(s, s + 256, 0.0f);
  auto quiet = reset_block(sc);
  sc.send(strings_proc, SRC_MSG_LOAD_LINE, quiet.get(), 0, "type,1");
  strings_update(quiet.get(), s);
  for (int i = 0; i <= 95; ++i) {
    // Through p_i = (-30 + 5i, -7 + i, 10 + 3i): the odd points are the p_i themselves.
    const float* q = quiet->paths[0].points[2 * i + 1 > 190 ? 190 : 2 * i + 1];
    if (2 * i + 1 > 190) break;
    EXPECT_EQ(q[0], static_cast<float>(-30 + 5 * (i + 1)));
    EXPECT_EQ(q[1], static_cast<float>(-7 + (i + 1)));
    EXPECT_EQ(q[2], static_cast<float>(10 + 3 * (i + 1)));
  }
}

TEST(Strings, RowsKeepTheirOwnHistories) {
  Keep keep;
  SmallScreen sc(32, 24);
  auto a = reset_block(sc);
  spectrum_of(sound_spectrum, 0.5f, 0, 20);
  for (int n = 0; n < 5; ++n) sc.send(strings_proc, SRC_MSG_RENDER, a.get());
  auto b = reset_block(sc);
  std::fill(sound_spectrum, sound_spectrum + 32, 0.0f);
  sc.send(strings_proc, SRC_MSG_RENDER, b.get());
  sc.send(strings_proc, SRC_MSG_RENDER, a.get());
  EXPECT_EQ(b->paths[1].points[40][0], -50.0f);
  EXPECT_NE(a->paths[1].points[40][0], -50.0f);
}

// Single string at 1280 x 720, 'fade' 0: the wipe uncovers blades left of 3 dt - 100.
TEST(Strings, BladesBehindTheWipeAndGrowing) {
  Keep keep;
  SmallScreen sc(1280, 720);
  auto b = reset_block(sc);
  eng_time_ms = 5000;
  sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, "type,1");
  sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, "fade,0");
  float s[256] = {};
  strings_update(b.get(), s);
  uint32_t* f = sc.frame.data();
  eng_time_ms = 5200;
  const strings_blade_stats early = strings_single_draw(f, b.get(), 0);
  EXPECT_GT(early.drawn, 0);
  EXPECT_GT(early.hidden, 0);
  EXPECT_LT(early.drawn_max_x, 500.0f);
  EXPECT_GE(early.hidden_min_x, 500.0f);
  eng_time_ms = 5460;
  const strings_blade_stats late = strings_single_draw(f, b.get(), 0);
  EXPECT_EQ(late.drawn + late.hidden, early.drawn + early.hidden);
  EXPECT_GT(late.drawn, early.drawn);
  EXPECT_GE(late.hidden_min_x, 1280.0f);
  EXPECT_GT(late.drawn_max_x, 1100.0f);
  // A second "type" line starts the wipe again; a "fade" line keeps the timing.
  // Only blades far left of the frame lie left of -100 now.
  sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, "type,1");
  EXPECT_LT(strings_single_draw(f, b.get(), 0).drawn_max_x, -100.0f);
  eng_time_ms = 6000;
  sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, "fade,1");
  EXPECT_EQ(b->start_ms, 5460);
  const strings_blade_stats grown = strings_single_draw(f, b.get(), 0);
  EXPECT_EQ(grown.hidden, 0);
  EXPECT_EQ(grown.drawn, late.drawn + late.hidden);
  // The clock falling behind the origin: no blades behind the wipe.
  sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, "fade,0");
  eng_time_ms = 100;
  EXPECT_LT(strings_single_draw(f, b.get(), 0).drawn_max_x, -16180.0f);
}

TEST(Strings, BladesWithoutANormalAreLeftOut) {
  Keep keep;
  SmallScreen sc(64, 48);
  strings_block b{};
  b.type = 1;
  b.fade = 1;
  b.paths[0].segments = 95.0f;
  // A string along the line of sight: samples that land on one point have no plane with R.
  for (auto& p : b.paths[0].points) {
    p[0] = 0.0f;
    p[1] = 0.0f;
    p[2] = 100.0f;
  }
  const strings_blade_stats st = strings_single_draw(sc.frame.data(), &b, 0);
  EXPECT_GT(st.flat, 9000);
  EXPECT_LT(st.drawn, 100);
}

TEST(Strings, GridFollowsOnlyTheEngineTime) {
  Keep keep;
  SmallScreen sc(320, 180);
  eng_time_ms = 7000;
  std::fill(sc.frame.begin(), sc.frame.end(), 0u);
  strings_grid_draw(sc.frame.data());
  const std::vector<uint32_t> first = sc.frame;
  EXPECT_GT(sc.lit(), 0);
  std::fill(sc.frame.begin(), sc.frame.end(), 0u);
  strings_grid_draw(sc.frame.data());
  EXPECT_EQ(sc.frame, first);
  eng_time_ms = 9000;
  std::fill(sc.frame.begin(), sc.frame.end(), 0u);
  strings_grid_draw(sc.frame.data());
  EXPECT_NE(sc.frame, first);
  // Near the clock's end the waves' phases stay in range.
  eng_time_ms = 2147483000;
  strings_grid_draw(sc.frame.data());
}
}  // namespace
