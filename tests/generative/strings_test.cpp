// The "strings" source: parameter lines, the band history and string paths, the five strings'
// shader choice and frame, the single string's blades, their wipe and growth, and the grid.
// Values the tests call worked out come from tests/worked_values.py and
// tests/worked_values_sources.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/eng_settings.h"
#include "gfx/geometry.h"
#include "gfx/lines.h"
#include "glout/glout.h"
#include "sources/generative/strings.h"
#include "tests/generative/gen_test_frame.h"
#include "tests/pixels_fnv.h"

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
  // The frame, worked out in tests/worked_values_sources.py (strings_five_silent): each string
  // walked from its far end by 0.01, samples joined by opaque lines and ringed with radius 1536 /
  // depth at opacity (trunc(y x 255 / 1080) & 255) / 2 of the sample's screen row y.
  EXPECT_EQ(testsup::pixels_fnv(sc.frame.data(), 320 * 180), 0x003EC596FB4AA97Full);
  EXPECT_EQ(sc.lit(), 2380);
  struct probe {
    int x, y;
    uint32_t want;
  };
  for (const probe& q : {probe{157, 0, 0xB9B9B9u}, probe{160, 47, 0xF6F6F6u}, probe{155, 84, 0x1F1F1Fu},
                         probe{160, 116, 0xF6F6F6u}, probe{156, 148, 0x2C2C2Cu}, probe{167, 179, 0x8E8E8Eu}})
    EXPECT_EQ(sc.at(q.x, q.y), q.want) << q.x << "," << q.y;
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
      if (o != e) { EXPECT_EQ(b->paths[o].points[0][0], static_cast<float>(-100 + 50 * o)); }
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

// The single string of a silent spectrum drawn alone over black at 320 x 180, worked out in
// tests/worked_values_sources.py (strings_single_silent): the tube's black rings; then per sample
// a line at opacity 64, a blade (its angle from the generator seeded 291, 1.5 off the string along
// the plane normal, 5 long behind a wipe at 3 dt - 100, else dt / 160 long) filled black and edged
// at opacity (255 - x / 12) & 255 of its first corner's screen x, and the sample's ring.
TEST(Strings, SingleStringBladesAsWorkedOut) {
  struct single_case {
    const char* fade;
    int32_t dt;
    int drawn, hidden;
    uint64_t hash;
    int lit;
    uint32_t probes[6][3];
  };
  const single_case cases[] = {
      {"fade,0", 100, 570, 8928, 0xE9AE40B3817EA489ull, 31277,
       {{21, 0, 0xF8F8F8}, {312, 65, 0x111111}, {264, 96, 0x0C0C0C}, {145, 121, 0x0C0C0C}, {195, 146, 0x0C0C0C},
        {168, 179, 0x4C4C4C}}},
      {"fade,1", 1600, 9498, 0, 0x5DBBA3477DC7437Aull, 23185,
       {{12, 0, 0xF2F2F2}, {267, 52, 0xC6C6C6}, {242, 95, 0xB3B3B3}, {68, 123, 0x010101}, {95, 156, 0xBCBCBC},
        {136, 179, 0x0E0E0E}}},
  };
  Keep keep;
  SmallScreen sc(320, 180);
  for (const single_case& c : cases) {
    auto b = reset_block(sc);
    eng_time_ms = 5000;
    sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, "type,1");
    sc.send(strings_proc, SRC_MSG_LOAD_LINE, b.get(), 0, c.fade);
    float silent[256] = {};
    strings_update(b.get(), silent);
    eng_time_ms = 5000 + c.dt;
    std::fill(sc.frame.begin(), sc.frame.begin() + 320 * 180, 0u);
    const strings_blade_stats st = strings_single_draw(sc.frame.data(), b.get(), 0);
    EXPECT_EQ(st.drawn, c.drawn) << c.fade;
    EXPECT_EQ(st.hidden, c.hidden) << c.fade;
    EXPECT_EQ(st.flat, 0) << c.fade;
    EXPECT_EQ(testsup::pixels_fnv(sc.frame.data(), 320 * 180), c.hash) << c.fade;
    EXPECT_EQ(sc.lit(), c.lit) << c.fade;
    for (const auto& q : c.probes) EXPECT_EQ(sc.at(int(q[0]), int(q[1])), q[2]) << q[0] << "," << q[1];
  }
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

// The grid as its rules give it, written out apart from the code: a lattice node's warp, its
// depth in each pass and its projection at focal length 256; the polylines break at depths of
// 10 or less and each line takes the opacity of the node it reaches.
struct GridNode {
  float X, Y, gz;
};

GridNode grid_node_of(float x, float y, int32_t W, int32_t H, int32_t T, bool columns) {
  constexpr double turn = 6.283185306;
  const float cx = static_cast<float>(W / 2), cy = static_cast<float>(H / 2);
  const double s1 = std::sin(static_cast<double>(y) / 100);
  const int64_t k1 = static_cast<int64_t>(y + (1 + x)) + T;
  const double s2 = std::sin(turn * static_cast<double>(k1 % 16000) / 16000);
  const int64_t k2 = static_cast<int64_t>((1 + x) + x + 3 * y) + T;
  const double s3 = std::sin(turn * static_cast<double>(k2 % 8000) / 8000);
  const double c1 = std::cos(static_cast<double>(x) / 1000);
  const double s4 = std::sin(turn * static_cast<double>(k1 % 15000) / 15000);
  const float gx = static_cast<float>(64 * (s1 + s3) + 32 * s2 + static_cast<float>(x / 2.5 - cx + x));
  const float last = y - 100 - cy - (static_cast<float>(W) - x) / 10 + 0.5f * y;
  const float gy = static_cast<float>(8 * c1 + 32 * s4 + last);
  const double dx = x - cx, dy = y - cy;
  const float r = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  const float gz = columns ? 600 - r : r / 50 + (x + y) / 7;
  return {static_cast<float>(W / 2) + gx * 256 / gz, static_cast<float>(H / 2) - 256 * gy / gz, gz};
}

// The lines of both passes in drawing order; `skipped` counts the nodes left out per pass.
std::vector<strings_grid_line> grid_lines_of(int32_t W, int32_t H, int32_t T, int32_t skipped[2]) {
  std::vector<strings_grid_line> lines;
  const float w = static_cast<float>(W), h = static_cast<float>(H);
  for (int pass = 0; pass < 2; ++pass) {
    const bool columns = pass == 0;
    skipped[pass] = 0;
    for (float o = 0; o < (columns ? w : h); o += 32) {
      bool have = false;
      GridNode prev{};
      for (float i = 0; i < (columns ? h : w); i += 32) {
        const GridNode n = columns ? grid_node_of(o, i, W, H, T, true) : grid_node_of(i, o, W, H, T, false);
        if (!(n.gz > 10)) {
          have = false;
          ++skipped[pass];
          continue;
        }
        if (have)
          lines.push_back({static_cast<int32_t>(prev.X), static_cast<int32_t>(prev.Y), static_cast<int32_t>(n.X),
                           static_cast<int32_t>(n.Y), static_cast<int32_t>(255 - n.gz / 2.35) & 255});
        prev = n;
        have = true;
      }
    }
  }
  return lines;
}

TEST(Strings, GridDepthProjectionAndBreaks) {
  Keep keep;
  // Nodes worked out by a separate program from the same rules: projected place (cut toward 0),
  // depth and line opacity. Depths of 10 or less leave the node out: the rows pass near the top
  // left of a small frame, the columns pass more than 590 from the centre (the corners of a
  // 1280 x 720 frame); near the centre the columns fade to almost nothing.
  const struct {
    int32_t W, H, T, x, y, columns, X, Y;
    float gz;
    int32_t opacity;
  } nodes[] = {
      {160, 96, 7000, 0, 0, 0, -15421, 20540, 1.86590457f, 254},
      {160, 96, 7000, 64, 0, 0, -408, 3673, 10.1547861f, 250},
      {160, 96, 7000, 32, 32, 1, 60, 94, 549.403564f, 21},
      {160, 96, 7000, 128, 64, 0, 1165, 436, 28.4405003f, 242},
      {1280, 720, 123456, 0, 0, 1, 1869, -685, -134.302368f, 56},
      {1280, 720, 123456, 640, 352, 1, 699, 342, 592.0f, 3},
      {1280, 720, 123456, 64, 352, 1, -6169, 506, 23.944458f, 244},
      {1280, 720, 123456, 1248, 704, 0, 1625, -181, 292.828552f, 130},
      {1280, 720, 123456, 608, 0, 1, 797, 884, 238.580566f, 153},
      {1280, 720, 123456, 32, 0, 0, -7614, 7819, 18.7031517f, 247},
  };
  for (const auto& n : nodes) {
    const GridNode g = grid_node_of(static_cast<float>(n.x), static_cast<float>(n.y), n.W, n.H, n.T, n.columns);
    EXPECT_EQ(static_cast<int32_t>(g.X), n.X) << n.x << "," << n.y;
    EXPECT_EQ(static_cast<int32_t>(g.Y), n.Y) << n.x << "," << n.y;
    EXPECT_EQ(g.gz, n.gz) << n.x << "," << n.y;
    EXPECT_EQ(static_cast<int32_t>(255 - g.gz / 2.35) & 255, n.opacity) << n.x << "," << n.y;
  }
  // The grid's own lines (off-frame ones included, where a break shows) and, on the small frame,
  // its pixels: dotted white lines of step 2 without their first pixel.
  static const uint8_t white[3] = {255, 255, 255};
  // Per frame, as the separate program counts them: nodes left out per pass and lines drawn.
  const struct {
    int32_t W, H, T, skipped_columns, skipped_rows, lines;
  } frames[] = {{160, 96, 7000, 0, 3, 19}, {1280, 720, 123456, 131, 0, 1649}};
  for (const auto& f : frames) {
    SmallScreen sc(f.W, f.H);
    eng_time_ms = f.T;
    int32_t skipped[2];
    const std::vector<strings_grid_line> want = grid_lines_of(f.W, f.H, f.T, skipped);
    EXPECT_EQ(skipped[0], f.skipped_columns) << f.W;
    EXPECT_EQ(skipped[1], f.skipped_rows) << f.W;
    EXPECT_EQ(static_cast<int32_t>(want.size()), f.lines) << f.W;
    std::vector<strings_grid_line> got(want.size() + 1);
    ASSERT_EQ(strings_grid_lines(got.data(), static_cast<int32_t>(got.size())), static_cast<int32_t>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
      const strings_grid_line &a = got[i], &b = want[i];
      ASSERT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.opacity == b.opacity)
          << f.W << " line " << i << ": " << a.x0 << "," << a.y0 << " " << a.x1 << "," << a.y1 << " " << a.opacity;
    }
    if (f.W != 160) continue;
    std::fill(sc.frame.begin(), sc.frame.end(), 0u);
    std::vector<uint32_t> pixels = sc.frame;
    strings_grid_draw(sc.frame.data());
    for (const strings_grid_line& l : want)
      gfx_line_aa_step(pixels.data(), l.x0, l.y0, l.x1, l.y1, 2, white, l.opacity, 1);
    EXPECT_GT(sc.lit(), 0);
    EXPECT_EQ(sc.frame, pixels);
  }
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
