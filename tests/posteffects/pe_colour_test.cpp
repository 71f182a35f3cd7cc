// Colour effects and the shared blend modes: exact pixels on small frames, the colour kernels
// against their references on random frames, and the hue rotation's sectors.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/xfade/fader_maps.h"
#include "posteffects/effects/pe_blend.h"
#include "posteffects/effects/pe_fx.h"
#include "posteffects/kernels/pe_colour.h"
#include "tests/posteffects/pe_stage_fixture.h"

namespace {
uint32_t px(int r, int g, int b, int a = 0) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}
// mix_invert_level at 255 on one byte: c + floor((255 - 2c) x 255 / 256).
int inv255(int c) { return c + (((255 - 2 * c) * 255) >> 8); }
uint32_t inv_px(uint32_t p) {
  uint32_t o = 0;
  for (int s = 0; s < 32; s += 8) o |= static_cast<uint32_t>(inv255((p >> s) & 255)) << s;
  return o;
}

std::vector<uint32_t> random_frame(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> f(n);
  for (auto& p : f) p = rng();
  return f;
}

// ---- The blend modes, both directions, on solid 4 x 2 frames.
struct blend_case {
  int32_t mode, level;
  uint32_t up, down;
};
// A = frame (B 50, G 100, R 200, fourth 0x10), B = memory (240, 160, 80, 0x20); the values
// follow the kernels' formulas by hand (lumakey/lumashade through the level-0 key ramp).
const blend_case blend_cases[] = {
    {0, 30, 0x11B96B48u, 0x11B96B49u},  {1, 30, 0x10C86432u, 0x10C76432u},
    {2, 30, 0x10C86432u, 0x2050A0F0u},  {3, 30, 0x0CA75B31u, 0x0CA65A31u},
    {4, 30, 0x17DA896Au, 0x17DA896Au},  {5, 30, 0x17DA896Au, 0x17DA896Au},
    {6, 30, 0x09B63F05u, 0x08B53E06u},  {7, 30, 0x10C86432u, 0x13AA7260u},
    {8, 30, 0x10C86432u, 0x10C86432u},  {9, 30, 0x10C86432u, 0x10C86432u},
    {0, 120, 0x178F808Bu, 0x178F808Bu}, {1, 120, 0x1884859Cu, 0x178C8190u},
    {2, 120, 0x10582C16u, 0x20316293u}, {3, 120, 0x0246402Eu, 0x0245402Eu},
    {4, 120, 0x2EECFAECu, 0x2EECFAECu}, {5, 120, 0x2EFFFAFFu, 0x2EFFFAFFu},
    {6, 120, 0x0D7D31AEu, 0x0E7C32AFu}, {7, 120, 0x10C86432u, 0x1F569CE5u},
    {8, 120, 0x2050A0F0u, 0x2050A0F0u}, {9, 120, 0x10C86432u, 0x10C86432u},
    {0, 200, 0x1C6A92C6u, 0x1C6993C7u}, {1, 200, 0x1F509FEFu, 0x2050A0F0u},
    {2, 200, 0x10000000u, 0x20000000u}, {3, 200, 0x1248759Bu, 0x1348759Cu},
    {4, 200, 0x26A5CAFAu, 0x26A5CAFAu}, {5, 200, 0x26A5CAFFu, 0x26A5CAFFu},
    {6, 200, 0x190575DAu, 0x1A0476DBu}, {7, 200, 0x1984859Cu, 0x2050A0F0u},
    {8, 200, 0x2050A0F0u, 0x2050A0F0u}, {9, 200, 0x2050A0F0u, 0x2050A0F0u},
};

class PeBlendModes : public PeStage {};

TEST_F(PeBlendModes, TenModesBothDirections) {
  start(4, 2);
  const uint32_t a = 0x10C86432u, b = 0x2050A0F0u;
  const size_t n = 4 * 3;
  for (const blend_case& c : blend_cases) {
    for (int dir = 0; dir < 2; ++dir) {
      std::vector<uint32_t> fa(n, a), fb(n, b), sp(n, 0x5A5A5A5Au);
      uint32_t* pf = fa.data();
      uint32_t* po = fb.data();
      uint32_t* ps = sp.data();
      pe_blend_frames(1, &pf, &po, &ps, c.mode, c.level, dir);
      const uint32_t want = dir ? c.down : c.up;
      for (int i = 0; i < 8; ++i)
        ASSERT_EQ(pf[i], want) << "mode " << c.mode << " level " << c.level << " dir " << dir << " px " << i;
      if (dir == 1) {
        // The incoming frame becomes the memory, unchanged.
        for (int i = 0; i < 8; ++i) ASSERT_EQ(po[i], a) << "mode " << c.mode << " memory";
      } else if (c.mode != 7) {
        EXPECT_EQ(pf, fa.data());
        EXPECT_EQ(po, fb.data());
        for (int i = 0; i < 8; ++i) ASSERT_EQ(po[i], b) << "mode " << c.mode << " memory kept";
      }
      // Three distinct buffers stay three distinct buffers.
      EXPECT_NE(pf, po);
      EXPECT_NE(pf, ps);
      EXPECT_NE(po, ps);
    }
  }
}

TEST_F(PeBlendModes, UnknownModeOnlyExchangesDownwards) {
  start(4, 2);
  std::vector<uint32_t> fa(12, 1), fb(12, 2), sp(12, 3);
  uint32_t* pf = fa.data();
  uint32_t* po = fb.data();
  uint32_t* ps = sp.data();
  pe_blend_frames(1, &pf, &po, &ps, 10, 128, 0);
  EXPECT_EQ(pf[0], 1u);
  pe_blend_frames(1, &pf, &po, &ps, 10, 128, 1);
  EXPECT_EQ(pf[0], 2u);
  EXPECT_EQ(po[0], 1u);
}

// ---- Hue rotation.
class PeHue : public PeStage {};

TEST_F(PeHue, SectorsMoveChannels) {
  start(4, 2);
  struct hue_case {
    int32_t level;
    uint32_t out;
  };
  const uint32_t in = px(200, 100, 50, 0x7F);
  const hue_case cases[] = {
      {0, in},
      {383, in},
      {128, px(100, 50, 200, 0x7F)},  // G into R, B into G, R into B
      {256, px(50, 200, 100, 0x7F)},  // B into R, R into G, G into B
      {64, px(99 + 50, 49 + 25, 24 + 100, 0x7F)},
      {300, px(32 + 69, 130 + 34, 65 + 17, 0x7F)},
      {384, in},
      {-1, in},
      {1000, in},
  };
  for (const hue_case& c : cases) {
    std::vector<uint32_t> f(9, in);
    f[8] = 0xDEADBEEFu;  // past the count
    pe_hue_rotate(f.data(), c.level, 8);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(f[i], c.out) << "level " << c.level;
    EXPECT_EQ(f[8], 0xDEADBEEFu);
    std::vector<uint32_t> g(8, in);
    pe_hue_rotate_ref(g.data(), c.level, -1);
    EXPECT_EQ(g[0], c.out) << "ref level " << c.level;
  }
  std::vector<uint32_t> z(8, in);
  pe_hue_rotate(z.data(), 128, 0);
  EXPECT_EQ(z[0], in);
}

// ---- Fast forms against references.
class PeColourKernels : public PeStage {
 protected:
  void compare_all();
};

TEST_F(PeColourKernels, FastEqualsReferenceOnRandomFrames) {
  if (!coltab) gfx_init();
  for (const int32_t permutes : {1, 0}) {
    pe_colour_permutes = permutes;
    SCOPED_TRACE(permutes ? "byte permutes" : "portable loops");
    compare_all();
  }
  pe_colour_permutes = 1;
}

void PeColourKernels::compare_all() {
  struct frame_size {
    int32_t w, h;
  };
  for (const frame_size s : {frame_size{1280, 720}, frame_size{1366, 768}, frame_size{7, 3}}) {
    screen_width = s.w;
    screen_height = s.h;
    const size_t n = static_cast<size_t>(s.w) * s.h;
    const auto in = random_frame(n + 1, static_cast<uint32_t>(n));
    // Two work frames for all the levels: a fresh pair of frames each time cost most of the
    // test's time in allocation and first-touch page faults under the sanitizers.
    std::vector<uint32_t> a, b;
    for (const int32_t level : {1, 64, 127, 128, 200, 255, 256, 311, 382, 383}) {
      a = in;
      b = in;
      pe_hue_rotate(a.data(), level, -1);
      pe_hue_rotate_ref(b.data(), level, -1);
      ASSERT_EQ(a, b) << "hue " << level << " at " << s.w << "x" << s.h;
    }
    for (const int32_t level : {1, 2, 3, 7, 64, 100, 254, 255}) {
      a = in;
      b = in;
      pe_posterize(a.data(), level, -1);
      pe_posterize_ref(b.data(), level, -1);
      ASSERT_EQ(a, b) << "posterize " << level;
    }
    for (const int32_t level : {0, 60, 200, 255}) {
      uint8_t t[256];
      pe_gamma_table(level, t);
      a = in;
      b = in;
      pe_curve_rgb(a.data(), t, -1);
      pe_curve_rgb_ref(b.data(), t, -1);
      ASSERT_EQ(a, b) << "curve " << level;
    }
    std::vector<uint8_t> plane(n);
    for (size_t i = 0; i < n; ++i) plane[i] = static_cast<uint8_t>(in[i] >> 5);
    std::vector<uint32_t> pal(256);
    for (int i = 0; i < 256; ++i) pal[i] = in[i % n] ^ 0x01010101u * static_cast<uint32_t>(i);
    a.assign(n + 1, 9);
    b.assign(n + 1, 9);
    pe_palette_plane(a.data(), plane.data(), pal.data(), -1);
    pe_palette_plane_ref(b.data(), plane.data(), pal.data(), -1);
    ASSERT_EQ(a, b);
    EXPECT_EQ(a[n], 9u);
  }
}

// ---- The colour effects through the chain, exact pixels on 4 x 2 frames.
class PeColour : public PeStage {};

TEST_F(PeColour, Posterize) {
  start(4, 2);
  line("posterize");
  line("posterize_level,1");
  const std::vector<uint32_t> in = {px(63, 64, 255, 0x81), px(127, 128, 191, 1), px(192, 0, 1, 2), px(3, 4, 5, 6),
                                    px(0, 0, 0, 0),        px(255, 255, 255, 255), px(65, 129, 193, 7), px(9, 9, 9, 9)};
  put(in);
  EXPECT_EQ(render(), in);
  line("posterize,64");
  put(in);
  const std::vector<uint32_t> want = {px(0, 64, 192, 0x81), px(64, 128, 128, 1), px(192, 0, 0, 2), px(0, 0, 0, 6),
                                      px(0, 0, 0, 0),       px(192, 192, 192, 255), px(64, 128, 192, 7), px(0, 0, 0, 9)};
  EXPECT_EQ(render(), want);
  // Level 0 without a generator is inactive; a pair code on the level adds nothing.
  line("posterize_level,0");
  EXPECT_FALSE(pe_posterize_active(&b_));
  line("posterize_level,64");
  line("posterize_level_gen,12");
  b_.pe_gen_set[0].out1 = 100;
  put(in);
  EXPECT_EQ(render(), want);
}

TEST_F(PeColour, Gamma) {
  start(4, 2);
  const std::vector<uint32_t> in = {px(0, 8, 64, 0x11), px(128, 254, 255, 0x22), px(1, 2, 3, 4), px(200, 100, 50, 5),
                                    px(255, 255, 255, 255), px(254, 254, 254, 254), px(10, 20, 30, 40), px(99, 98, 97, 96)};
  line("gamma,128");
  put(in);
  EXPECT_EQ(render(), in);
  line("gamma_level,0");
  put(in);
  auto out = render();
  for (size_t i = 0; i < in.size(); ++i)
    for (int s = 0; s < 24; s += 8) {
      const uint32_t v = (in[i] >> s) & 255;
      ASSERT_EQ((out[i] >> s) & 255, v == 255 ? 255u : 0u) << i;
    }
  EXPECT_EQ(out[4], px(255, 255, 255, 255));
  line("gamma_level,255");
  put(in);
  out = render();
  EXPECT_EQ(out[0], px(0, 79, 160, 0x11));
  EXPECT_EQ(out[1], px(202, 254, 255, 0x22));
}

TEST_F(PeColour, SaturationAndLevels) {
  start(4, 2);
  line("saturation,64");
  EXPECT_FALSE(pe_saturation_active(&b_));
  line("saturation_level,0");
  EXPECT_TRUE(pe_saturation_active(&b_));
  // Luma of (R 200, G 100, B 50): (28 x 50 + 151 x 100) >> 8 = 64, 76 x 200 >> 8 = 59: 123.
  const uint32_t grey = render_solid(px(200, 100, 50, 123))[5];
  EXPECT_EQ(grey, px(123, 123, 123, 123));
  line("saturation,off");
  EXPECT_FALSE(pe_levels_active(&b_));  // 255, 255, 255 and no generator
  EXPECT_EQ(render_solid(px(1, 2, 3, 4))[0], px(1, 2, 3, 4));
  line("red_50%");
  line("blue_level,64");
  EXPECT_TRUE(pe_levels_active(&b_));
  // Each byte x (colour byte) >> 8; the fourth byte goes through 255.
  EXPECT_EQ(render_solid(px(200, 100, 40, 200))[3], px(200 * 127 >> 8, 100 * 255 >> 8, 40 * 64 >> 8, 200 * 255 >> 8));
}

TEST_F(PeColour, GrayAndThreshold) {
  start(4, 2);
  line("gray");
  // The luma goes into all four bytes.
  EXPECT_EQ(render_solid(px(200, 100, 50, 9))[7], px(123, 123, 123, 123));
  line("gray,off");
  // Equal high and low colours: a flat frame, whatever the mix.
  line("trashhold,90");
  line("high_color,10,20,30");
  line("low_color,10,20,30");
  std::vector<uint32_t> in = random_frame(8, 3);
  put(in);
  EXPECT_EQ(render(), solid(8, px(10, 20, 30)));
  line("trashhold_mix,rgb");
  put(in);
  EXPECT_EQ(render(), solid(8, px(10, 20, 30)));
  // A combo fade blends the threshold with the frame as it came in.
  line("trashhold_mix,luma");
  line("trashhold_level,128");
  line("high_color,255,255,255");
  line("low_color,0,0,0");
  b_.delux_percent = 64;
  b_.delux_trashhold = 1;
  EXPECT_EQ(render_solid(px(100, 100, 100))[0], px(25, 25, 25));
  b_.delux_trashhold = 2;
  EXPECT_EQ(render_solid(px(100, 100, 100))[0], px(74, 74, 74));
  b_.delux_trashhold = 0;
  EXPECT_EQ(render_solid(px(100, 100, 100))[0], px(0, 0, 0));
  EXPECT_EQ(render_solid(px(130, 130, 130))[0], px(255, 255, 255));
}

TEST_F(PeColour, StroboSquareWave) {
  start(4, 2);
  line("strobo");
  line("strobo_delay,0");
  const uint32_t in = px(200, 100, 0, 10);
  std::vector<uint32_t> seen;
  for (int k = 0; k < 6; ++k) seen.push_back(render_solid(in)[0]);
  const std::vector<uint32_t> want = {inv_px(in), in, inv_px(in), in, inv_px(in), in};
  EXPECT_EQ(seen, want);
  line("strobo_delay,1");  // two passed, two inverted
  b_.strobo_count = 0;
  seen.clear();
  for (int k = 0; k < 6; ++k) seen.push_back(render_solid(in)[0]);
  EXPECT_EQ(seen, (std::vector<uint32_t>{in, inv_px(in), inv_px(in), in, in, inv_px(in)}));
}

TEST_F(PeColour, StroboFadeFinishesAfterOff) {
  start(4, 2);
  line("strobo");
  line("strobo_xfd,on");
  line("strobo_delay,0");  // period 2: levels 127, 255, 127, 0 ...
  const uint32_t in = px(0, 0, 0);
  EXPECT_EQ(render_solid(in)[0], px(126, 126, 126, 126));
  // Switched off while rising (as the keyboard does: the direction stays).
  b_.strobo = 0;
  EXPECT_TRUE(pe_strobo_active(&b_));
  EXPECT_EQ(render_solid(in)[0], px(254, 254, 254, 254));
  EXPECT_EQ(render_solid(in)[0], px(126, 126, 126, 126));
  EXPECT_EQ(render_solid(in)[0], px(0, 0, 0));
  EXPECT_FALSE(pe_strobo_active(&b_));
  EXPECT_EQ(render_solid(px(1, 2, 3))[0], px(1, 2, 3));
}

// ---- GRAP MAP.
struct one_map {
  int32_t count0 = fader_map_count;
  fader_map_entry saved = fader_maps[0];
  std::vector<uint8_t> plane;
  one_map(int32_t w, int32_t h, std::vector<uint8_t> v) : plane(std::move(v)) {
    plane.resize(static_cast<size_t>(w) * (h + 1));
    fader_maps[0] = fader_map_entry{};
    fader_maps[0].picture.kind = 1;
    fader_maps[0].picture.width = w;
    fader_maps[0].picture.height = h;
    fader_maps[0].picture.pixels = plane.data();
    fader_map_count = 1;
  }
  ~one_map() {
    fader_maps[0] = saved;
    fader_map_count = count0;
  }
};

TEST_F(PeColour, GradientTables) {
  start(4, 2);
  line("grad_high_color,200,100,40");
  line("grad_low_color,0,20,240");
  uint32_t t[256];
  for (const char* l : {"grad_interval,1", "grad_interval,0"}) {
    line(l);
    pe_grad_table(&b_, b_.grad_interval, 0, t);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], px(200, 100, 40)) << l << " entry " << i;
  }
  // Saw over 4 from position 1: o = 2, 3, 4, 1, 2 ...
  pe_grad_table(&b_, 4, 1, t);
  EXPECT_EQ(t[0], px(100, 60, 140));
  EXPECT_EQ(t[1], px(150, 80, 90));
  EXPECT_EQ(t[2], px(200, 100, 40));
  EXPECT_EQ(t[3], px(50, 40, 190));
  EXPECT_EQ(t[4], t[0]);
  // Square over 4: 0 while t < 2.
  line("grad_interval_type,sqr");
  pe_grad_table(&b_, 4, 0, t);
  EXPECT_EQ(t[0], px(0, 20, 240));
  EXPECT_EQ(t[1], px(200, 100, 40));
  line("grad_map_inv,1");
  pe_grad_table(&b_, 4, 0, t);
  EXPECT_EQ(t[0], px(200, 100, 40));
  // Triangle and sine over 8 (half 4), from black to (80, 160, 240): o per step, o x to / 8.
  line("grad_map_inv,0");
  line("grad_low_color,0,0,0");
  line("grad_high_color,80,160,240");
  struct wave_case {
    const char* type;
    int o[8];
  };
  const wave_case waves[] = {{"grad_interval_type,trg", {2, 4, 6, 8, 6, 4, 2, 0}},
                             {"grad_interval_type,sin", {6, 8, 6, 4, 2, 0, 2, 4}},
                             {"grad_interval_type,saw", {1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const wave_case& w : waves) {
    line(w.type);
    pe_grad_table(&b_, 8, 0, t);
    for (int i = 0; i < 16; ++i) {
      const int o = w.o[i % 8];
      ASSERT_EQ(t[i], px(o * 10, o * 20, o * 30)) << w.type << " entry " << i;
    }
  }
}

TEST_F(PeColour, GradMapBlendsTheColouredMap) {
  start(4, 2);
  one_map map(4, 2, {0, 1, 2, 3, 4, 5, 6, 7});
  line("grad_map,100");
  line("grad_map_pic,0");
  line("grad_interval,0");  // used as 1: every index takes the high colour
  line("grad_high_color,200,100,40");
  const uint32_t in = px(0, 200, 100);
  auto out = render_solid(in);
  // Cross up: frame + floor((map colour - frame) x 100 / 256).
  EXPECT_EQ(out[6], px(78, 160, 76));
  // A pair code on the interval adds nothing; generator 1 itself would widen it.
  b_.pe_gen_set[0].out1 = 100;
  line("grad_interval_gen,12");
  EXPECT_EQ(render_solid(in)[6], px(78, 160, 76));
  line("grad_interval_gen,1");
  EXPECT_NE(render_solid(in)[6], px(78, 160, 76));
  line("grad_interval_gen,off");
  // Down: the map colour is A, the frame B at 255 - 100; the frame pointer ends on the result.
  line("grad_map_level_dir,down");
  out = render_solid(in);
  EXPECT_EQ(out[2], px(200 + ((0 - 200) * 155 >> 8), 100 + ((200 - 100) * 155 >> 8), 40 + ((100 - 40) * 155 >> 8)));
  // Lumashade down keeps the level: the map colour darkened by the frame's key level.
  line("grad_map_fader,lumashade");
  out = render_solid(px(0, 0, 0));
  // Frame sum 0 + 6 x 100 -> key index 200: level 0, row 127: the map colour unchanged.
  EXPECT_EQ(out[0], px(200, 100, 40));
  // Level 0: the frame stays.
  line("grad_map_level,0");
  EXPECT_EQ(render_solid(in)[0], in);
}
}  // namespace
