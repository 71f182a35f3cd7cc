// The "sarvelo" source: layer drift, wraps and rises over ticks (worked out in
// tests/worked_values_sources.py), the six layers drawn back to front from small pictures, a
// missing picture, and the pad's pan.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "sources/generative/sarvelo.h"
#include "tests/generative/gen_test_frame.h"
#include "tests/test_support.h"

namespace {
using gentest::SmallScreen;

sarvelo_block reset_block(SmallScreen& sc) {
  const source_ctx c = sc.send(sarvelo_proc, SRC_MSG_RESET, nullptr);
  sarvelo_block b;
  std::memcpy(&b, c.live_block, sizeof b);
  return b;
}

TEST(Sarvelo, TicksDriftWrapAndRise) {
  SmallScreen sc(64, 48);
  sarvelo_block b = reset_block(sc);
  EXPECT_EQ(b.base_y[3], -420);
  EXPECT_EQ(b.base_y[5], -400);
  const sarvelo_block keep = b;
  sc.send(sarvelo_proc, SRC_MSG_TICK, &b, 0);
  EXPECT_EQ(std::memcmp(&b, &keep, sizeof b), 0);

  b.x[0] = -1899.5f;
  b.x[5] = -2299.0f;
  sarvelo_tick(&b, 100);
  EXPECT_EQ(b.x[0], -1.0f);
  EXPECT_EQ(b.x[5], -2306.5f + 2300.0f);
  b.x[5] = -2299.0f;
  sarvelo_tick(&b, 10);
  EXPECT_EQ(b.x[5], -2299.75f);

  sarvelo_block run = reset_block(sc);
  for (int i = 0; i < 10 * 60 * 50; ++i) sarvelo_tick(&run, 20);
  EXPECT_EQ(run.drift[0], -400.0f);
  EXPECT_EQ(run.drift[5], -40.0f);
  EXPECT_LT(run.drift[2], -1100.0f);
  EXPECT_EQ(run.drift[1], 0.0f);
  // The slides reached 200, held 2 s and moved on.
  EXPECT_LT(run.slide[0], 200.0f);
  EXPECT_LE(run.hold[0], 0);
}

// Three ticks from the reset, worked out in tests/worked_values_sources.py (sarvelo_ticks): each
// layer moves left by dt x its speed (0.015, 0.0005, 0.005, 0.025, 0.05, 0.075 pixels per ms),
// the sky and the moon rise by dt x 0.002 and the rock by dt x 0.001, each product in double
// and each result kept as a float; effect mode 3 adds dt x (0.002 + (t - start) x 0.007 / 22000)
// to its level and takes 96 off past 96 (96 + 0.40 on the first tick).
TEST(Sarvelo, TicksMoveEachLayerAtItsOwnSpeed) {
  struct tick_case {
    int32_t dt, now;
    float x[6], rise[3], level;
  };
  const tick_case cases[] = {
      {123, 5000, {-1.84500003f, -0.0615000017f, -0.61500001f, -3.07500005f, -6.1500001f, -9.22500038f},
       {-0.246000007f, -0.246000007f, -0.123000003f}, 0.402545452f},
      {255, 9000, {-5.67000008f, -0.188999996f, -1.88999999f, -9.44999981f, -18.8999996f, -28.3500004f},
       {-0.755999982f, -0.755999982f, -0.377999991f}, 1.56163633f},
      {40, 30000, {-6.26999998f, -0.208999991f, -2.08999991f, -10.4499998f, -20.8999996f, -31.3500004f},
       {-0.835999966f, -0.835999966f, -0.417999983f}, 2.01072717f},
  };
  SmallScreen sc(64, 48);
  sarvelo_block b = reset_block(sc);
  b.start_ms = 1000;
  b.fx_mode = 3;
  const int32_t keep_t = eng_time_ms;
  for (const tick_case& c : cases) {
    eng_time_ms = c.now;
    sc.send(sarvelo_proc, SRC_MSG_TICK, &b, c.dt);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.x[i], c.x[i]) << "layer " << i << " step " << c.dt;
    EXPECT_EQ(b.drift[0], c.rise[0]) << c.dt;
    EXPECT_EQ(b.drift[2], c.rise[1]) << c.dt;
    EXPECT_EQ(b.drift[5], c.rise[2]) << c.dt;
    EXPECT_EQ(b.drift[1] + b.drift[3] + b.drift[4], 0.0f) << c.dt;
    EXPECT_EQ(b.fx_level, c.level) << c.dt;
  }
  eng_time_ms = keep_t;
}

TEST(Sarvelo, LinesAndKeysKeepTheEffectMode) {
  SmallScreen sc(64, 48);
  sarvelo_block b = reset_block(sc);
  sc.send(sarvelo_proc, SRC_MSG_LOAD_LINE, &b, 0, "FX,1");
  EXPECT_EQ(b.fx_mode, 1);
  EXPECT_EQ(b.fx_level, 0.0f);
  sarvelo_tick(&b, 100);
  EXPECT_NEAR(b.fx_level, 1.5f, 1e-5f);
  sc.send(sarvelo_proc, SRC_MSG_LOAD_LINE, &b, 0, "fx,99");
  EXPECT_EQ(b.fx_mode, 10);
  const sarvelo_block keep = b;
  sc.send(sarvelo_proc, SRC_MSG_LOAD_LINE, &b, 0, "x,5");
  gentest::saved_lines().clear();
  sc.send(sarvelo_proc, SRC_MSG_SAVE, &b);
  EXPECT_TRUE(gentest::saved_lines().empty());
  EXPECT_EQ(std::memcmp(&b, &keep, sizeof b), 0);
  input_record in{};
  in.kind = 2;
  in.key = 0x33;
  source_ctx c{};
  c.params = &b;
  c.input = &in;
  sarvelo_proc(SRC_MSG_INPUT, &c);
  EXPECT_EQ(b.fx_mode, 2);
  // Stars stay inside even a frame narrower than their margins.
  SmallScreen tiny(8, 8);
  sc.send(sarvelo_proc, SRC_MSG_LOAD_LINE, &b, 0, "fx,0");
  for (int i = 0; i < sarvelo_star_count; ++i) EXPECT_EQ(sarvelo_stars()[i].x, 32);
}

// A 32-bit TGA, bottom-up rows: colour where `opaque` says so, else transparent.
std::string tga(int w, int h, uint32_t colour, int opaque_from_row) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = static_cast<char>(w & 255);
  t[13] = static_cast<char>(w >> 8);
  t[14] = static_cast<char>(h & 255);
  t[15] = static_cast<char>(h >> 8);
  t[16] = 32;
  t[17] = 8;
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const bool on = y >= opaque_from_row;
      t += static_cast<char>(colour & 255);
      t += static_cast<char>((colour >> 8) & 255);
      t += static_cast<char>((colour >> 16) & 255);
      t += static_cast<char>(on ? 255 : 0);
    }
  return t;
}

TEST(Sarvelo, LayersBackToFrontAndAMissingOne) {
  testsup::ScratchDir dir;
  testsup::write_file("dat/sarvelo/00-obloha.tga", tga(16, 8, 0x000080, 0));
  testsup::write_file("dat/sarvelo/02-mesiac.tga", tga(4, 8, 0xFFFFFF, 0));
  testsup::write_file("dat/sarvelo/03-hory.tga", tga(6, 424, 0x00FF00, 420));
  testsup::write_file("dat/sarvelo/04-dedina.tga", tga(3, 444, 0xFF0000, 440));
  testsup::write_file("dat/sarvelo/05-skala.tga", tga(2, 404, 0xFFFF00, 400));
  if (!coltab) gfx_init();
  SmallScreen sc(16, 8);
  sc.send(sarvelo_proc, SRC_MSG_INIT, nullptr);
  EXPECT_EQ(sarvelo_layer(1)->pixels, nullptr);
  EXPECT_NE(sarvelo_layer(0)->pixels, nullptr);
  sarvelo_block b = reset_block(sc);
  std::fill(sc.frame.begin(), sc.frame.end(), 0u);
  sc.send(sarvelo_proc, SRC_MSG_RENDER, &b);
  const uint32_t sky = sc.at(10, 6), moon = sc.at(1, 5), hills = sc.at(4, 0), village = sc.at(2, 1),
                 rock = sc.at(0, 3);
  EXPECT_EQ(sky & 0xFFFFFF, 0x000080u);
  EXPECT_EQ(moon & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(hills & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(village & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(rock & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(sc.at(4, 5) & 0xFFFFFF, 0x000080u);
  const std::vector<uint32_t> at_rest = sc.frame;

  // The pad pans every layer left and up by its values.
  b.view_x = 2;
  b.view_y = 1;
  std::fill(sc.frame.begin(), sc.frame.end(), 0u);
  sc.send(sarvelo_proc, SRC_MSG_RENDER, &b);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 14; ++x) EXPECT_EQ(sc.at(x, y), at_rest[(y + 1) * 16 + x + 2]) << x << "," << y;
  for (int i = 0; i < sarvelo_layer_count; ++i) {
    image* p = const_cast<image*>(sarvelo_layer(i));
    img_free(p);
  }
}

// The landscape in the data pack: six 32-bit layers tall enough for every rise and pan, each
// as wide as its tile step, the sky opaque and the others partly see-through.
TEST(Sarvelo, PackHoldsTheLandscape) {
  pack_close();
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  SmallScreen sc(16, 8);
  sc.send(sarvelo_proc, SRC_MSG_INIT, nullptr);
  pack_close();
  for (int i = 0; i < sarvelo_layer_count; ++i) {
    image* p = const_cast<image*>(sarvelo_layer(i));
    ASSERT_NE(p->pixels, nullptr) << i;
    EXPECT_EQ(p->kind, 2);
    EXPECT_EQ(p->width, i == 5 ? 2300 : 1900);
    EXPECT_GE(p->height, 1480);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(p->pixels);
    const int64_t n = static_cast<int64_t>(p->width) * p->height;
    int64_t clear = 0;
    for (int64_t k = 0; k < n; ++k) clear += (px[k] >> 24) == 0;
    if (i == 0) EXPECT_EQ(clear, 0);
    else EXPECT_GT(clear, n / 4) << i;
    img_free(p);
  }
}
}  // namespace
