// The client-logo source: disc packing into a mask, the disc cloud, the motion curves, the
// flight's frames, the source's messages, and the mesh walks, path line, tiles and ribbon.
// Values the tests call worked out come from tests/worked_values.py and
// tests/worked_values_sources.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/coltab.h"
#include "gfx/project.h"
#include "gfx/random.h"
#include "gfx/rings.h"
#include "sources/generative/kiwologo/kiwologo.h"
#include "tests/generative/gen_test_frame.h"
#include "tests/source_fixture.h"
#include "tests/pixels_fnv.h"
#include "tests/test_support.h"

namespace {
using gentest::SmallScreen;

// A frame-sized mask holding a black disc of radius r around (cx, cy); `inside` is its pixel.
std::vector<uint32_t> disc_mask(int cx, int cy, int r, uint32_t inside = 0xFF000000u) {
  std::vector<uint32_t> m(static_cast<size_t>(screen_width) * screen_height, 0xFFFFFFFFu);
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) m[static_cast<size_t>(y) * screen_width + x] = inside;
  return m;
}

// Colours that name their place: red = x, green = y, blue = x + y.
std::vector<uint32_t> place_colours() {
  std::vector<uint32_t> c(static_cast<size_t>(screen_width) * screen_height);
  for (int y = 0; y < screen_height; ++y)
    for (int x = 0; x < screen_width; ++x)
      c[static_cast<size_t>(y) * screen_width + x] =
          0xFF000000u | (x & 255) << 16 | (y & 255) << 8 | ((x + y) & 255);
  return c;
}

// The ring test of the packing, written out from its description.
bool rings_inside(const std::vector<uint32_t>& mask, const kiwologo_disc& d) {
  for (int q = d.radius - 1; q >= 1; --q) {
    int samples = 0;
    for (float a = 0.0f; static_cast<double>(a) < 6.283185306; a = static_cast<float>(a + 0.78539816325f)) {
      ++samples;
      const int sx = static_cast<int>(static_cast<float>(d.x) + static_cast<float>(q) * std::sin(a));
      const int sy = static_cast<int>(static_cast<float>(d.y) + static_cast<float>(q) * std::cos(a));
      if (mask[static_cast<size_t>(sy) * screen_width + sx] != 0xFF000000u) return false;
    }
    if (samples != 9) return false;
  }
  return true;
}

uint64_t hash_discs(const kiwologo_disc* d, int32_t n) {
  uint64_t h = 1469598103934665603ull;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t v : {d[i].x, d[i].y, d[i].radius, int32_t{d[i].r}, int32_t{d[i].g}, int32_t{d[i].b}})
      h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
  return h;
}

TEST(KiwologoPacking, DiscMaskLogsPassesAndPlacesDiscsThatPassTheRingTest) {
  SmallScreen sc(200, 160);
  const std::vector<uint32_t> mask = disc_mask(100, 80, 60), col = place_colours();
  std::vector<kiwologo_disc> discs(4096);
  uint64_t first_hash = 0;
  for (int run = 0; run < 2; ++run) {
    const int mark = log_count();
    int32_t n = -1;
    kiwologo_pack_discs(mask.data(), col.data(), discs.data(), &n, 4096);
    const std::vector<std::string> lines = testsup::log_lines_since(mark);
    // Whole lines: a line break at the end would show as an empty line under each.
    ASSERT_EQ(lines.size(), 13u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(lines[i], "--------------------") << i;
    EXPECT_EQ(lines[12], "num: " + std::to_string(n));
    ASSERT_GT(n, 0);
    for (int32_t i = 0; i < n; ++i) {
      const kiwologo_disc& d = discs[i];
      EXPECT_TRUE(d.radius >= 2 && d.radius <= 15) << i;
      EXPECT_TRUE(rings_inside(mask, d)) << i;
      EXPECT_EQ(d.r, d.x & 255);
      EXPECT_EQ(d.g, d.y & 255);
      EXPECT_EQ(d.b, (d.x + d.y) & 255);
      // No earlier disc is close on both axes.
      EXPECT_EQ(kiwologo_disc_collides(d.x, d.y, d.radius, discs.data(), i), 0) << i;
    }
    const uint64_t h = hash_discs(discs.data(), n);
    if (run == 0) first_hash = h;
    else EXPECT_EQ(h, first_hash);
  }
}

TEST(KiwologoPacking, FirstCandidateAndEmptyMasks) {
  SmallScreen sc(96, 64);
  gfx_srand(13623);
  const int32_t r0 = 8 + gfx_rand() % 8;
  // A mask black everywhere: the first candidate (16, 16) is placed with the first draw.
  std::vector<uint32_t> all(static_cast<size_t>(96) * 64, 0xFF000000u);
  std::vector<kiwologo_disc> discs(1024);
  int32_t n = 0;
  kiwologo_pack_discs(all.data(), all.data(), discs.data(), &n, 1024);
  ASSERT_GT(n, 0);
  EXPECT_EQ(discs[0].x, 16);
  EXPECT_EQ(discs[0].y, 16);
  EXPECT_EQ(discs[0].radius, r0);
  EXPECT_TRUE(r0 >= 8 && r0 <= 15);

  // Black whose fourth byte is 0 counts as outside.
  const std::vector<uint32_t> clear(static_cast<size_t>(96) * 64, 0x00000000u);
  const int mark = log_count();
  kiwologo_pack_discs(clear.data(), clear.data(), discs.data(), &n, 1024);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "num: 0"));

  // A full array: "out of data", the count at capacity, no "num:" line.
  const int mark2 = log_count();
  kiwologo_pack_discs(all.data(), all.data(), discs.data(), &n, 3);
  EXPECT_EQ(n, 3);
  const std::vector<std::string> full = testsup::log_lines_since(mark2);
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full.back(), "out of data");
  EXPECT_FALSE(testsup::log_has_since(mark2, "num:"));
}

// A whole small packing, worked out apart from the code from the packing rules (passes R = 16
// down to 5, one draw per candidate and one more per stored disc, nine single-precision samples
// per ring, spacing along the axes) with the generator state x 214013 + 2531011 seeded 13623.
TEST(KiwologoPacking, SmallDiscMaskGivesTheWorkedOutPacking) {
  SmallScreen sc(64, 48);
  const std::vector<uint32_t> mask = disc_mask(32, 24, 14), col = place_colours();
  const int32_t want[][3] = {
      {32, 24, 13}, {41, 21, 5}, {41, 25, 4}, {41, 29, 5}, {29, 33, 5}, {24, 24, 4}, {31, 13, 3},
      {28, 16, 4}, {31, 16, 3}, {34, 16, 4}, {40, 16, 3}, {24, 18, 3}, {21, 27, 3}, {33, 33, 4},
      {36, 33, 3}, {27, 13, 2}, {33, 13, 2}, {35, 13, 2}, {37, 15, 3}, {43, 17, 2}, {21, 19, 2},
      {21, 21, 3}, {23, 21, 2}, {21, 23, 2}, {21, 25, 2}, {23, 27, 2}, {23, 29, 2}, {25, 29, 2},
      {23, 31, 2}, {37, 31, 2}, {25, 33, 3}, {39, 33, 2}, {41, 33, 2}, {37, 35, 2}, {39, 35, 2},
  };
  std::vector<kiwologo_disc> discs(256);
  int32_t n = -1;
  kiwologo_pack_discs(mask.data(), col.data(), discs.data(), &n, 256);
  ASSERT_EQ(n, static_cast<int32_t>(std::size(want)));
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(discs[i].x, want[i][0]) << i;
    EXPECT_EQ(discs[i].y, want[i][1]) << i;
    EXPECT_EQ(discs[i].radius, want[i][2]) << i;
  }
}

TEST(KiwologoPacking, FitsAndSpacingTests) {
  SmallScreen sc(64, 64);
  const std::vector<uint32_t> mask = disc_mask(32, 32, 20);
  const kiwologo_disc placed[1] = {{30, 30, 6, 0, 0, 0}};
  struct Case {
    int x, y, r, collides, fits;
  };
  // s = (6 + r) / 2: too close only when both |dx| and |dy| are under s.
  const Case cases[] = {{30, 30, 4, 1, 0}, {34, 33, 4, 1, 0}, {35, 30, 4, 0, 1}, {30, 35, 4, 0, 1},
                        {36, 36, 6, 0, 1}, {50, 32, 4, 0, 0}, {2, 2, 3, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(kiwologo_disc_collides(c.x, c.y, c.r, placed, 1), c.collides) << c.x << "," << c.y;
    EXPECT_EQ(kiwologo_disc_fits(mask.data(), c.x, c.y, c.r, placed, 1), c.fits) << c.x << "," << c.y;
  }
}

TEST(KiwologoCloud, ProjectsOntoTheDiscs) {
  SmallScreen sc(640, 360);
  const kiwologo_disc discs[3] = {{320, 180, 15, 1, 2, 3}, {10, 350, 2, 4, 5, 6}, {600, 20, 7, 7, 8, 9}};
  kiwologo_particle p[3]{};
  kiwologo_discs_to_cloud(p, discs, 3);
  gfx_srand(201527);
  for (int i = 0; i < 3; ++i) {
    const float z = static_cast<float>(gfx_rand() % 512 + 513 - 32 * discs[i].radius);
    EXPECT_EQ(p[i].z, z);
    EXPECT_TRUE(z >= 33.0f && z <= 960.0f);
    float x = p[i].x, y = p[i].y, zz = p[i].z;
    EXPECT_NEAR(320.0f + x * 4096.0f / zz, static_cast<float>(discs[i].x), 1e-3f);
    EXPECT_NEAR(180.0f - 4096.0f * y / zz, static_cast<float>(discs[i].y), 1e-3f);
    EXPECT_NEAR(p[i].size * 4096.0f / zz, static_cast<float>(discs[i].radius), 1e-4f);
    EXPECT_EQ(p[i].r, discs[i].r);
    EXPECT_EQ(p[i].b, discs[i].b);
    EXPECT_EQ(p[i].tx, 0.0f);
  }
}

// Curves and an empty cloud, with the given particles placed from discs at this frame size.
struct Prepared {
  explicit Prepared(const std::vector<kiwologo_disc>& discs) {
    // The curves need the factorials that the graphics start-up fills.
    double f = 1.0;
    for (int i = 0; i < 33; ++i) gfx_factorials[i] = f, f *= i + 1;
    kiwologo_release();
    kiwologo_data& s = kiwologo_state;
    // The curves without the pictures and models: prepare with none of them present.
    kiwologo_prepare();
    const int32_t n = static_cast<int32_t>(discs.size());
    if (n == 0) return;
    if (s.particles) mem_free(s.particles, int64_t{n} * 0);
    s.disc_count = n;
    mem_alloc(&s.particles, int64_t{n} * sizeof(kiwologo_particle), 1);
    mem_alloc(&s.depth_order, int64_t{n} * 4, 1);
    kiwologo_discs_to_cloud(s.particles, discs.data(), n);
    for (int32_t i = 0; i < n; ++i) s.depth_order[i] = i;
    std::sort(s.depth_order, s.depth_order + n,
              [&](int32_t a, int32_t b) { return s.particles[a].z > s.particles[b].z; });
    for (kiwologo_row_scratch& r : s.rows) mem_alloc(&r.particles, int64_t{n} * sizeof(kiwologo_particle), 1);
  }
  ~Prepared() { kiwologo_release(); }
};

TEST(KiwologoMotion, TableValues) {
  SmallScreen sc(64, 48);
  Prepared p({});
  struct Case {
    int k;
    float depth, turn, shift, tol;
  };
  const Case cases[] = {{0, -1024.0f, 0.0982f, 16.0f, 1e-4f},
                        {256, -690.75f, 0.0880f, 14.34f, 0.01f},
                        {512, -384.0f, 0.0491f, 8.0f, 1e-3f},
                        {768, -103.75f, 0.0102f, 1.66f, 0.01f},
                        {1024, 0.0f, 0.0f, 0.0f, 1e-6f}};
  for (const Case& c : cases) {
    const kiwologo_motion m = kiwologo_motion_at(c.k);
    EXPECT_NEAR(m.depth, c.depth, c.tol * 10) << c.k;
    EXPECT_NEAR(m.turn, c.turn, 1e-4f) << c.k;
    EXPECT_NEAR(m.shift, c.shift, c.tol) << c.k;
  }
  EXPECT_EQ(kiwologo_motion_at(0).depth, -1024.0f);
  EXPECT_EQ(kiwologo_motion_at(1024).depth, 0.0f);
  EXPECT_EQ(kiwologo_motion_at(1024).turn, 0.0f);
  // Steps: 5 ms each, never before sample 0 nor past 1024.
  struct Step {
    int32_t ms, k;
  };
  for (const Step& s : {Step{0, 0}, Step{4, 0}, Step{5, 1}, Step{1280, 256}, Step{5120, 1024},
                        Step{99999, 1024}, Step{-1, 0}, Step{-2000000000, 0}})
    EXPECT_EQ(kiwologo_step(s.ms), s.k) << s.ms;
}

// Four particles of a 64 x 48 frame at mid-flight times, worked out apart from the code from the
// flight's rules (tests/worked_values.py: the three curves as Bernstein sums, step trunc(t / 5),
// the offset (shift, 0, depth) added and the cloud turned about the vertical axis, focal length
// 4096): turned x, y, z and screen x, y. A particle whose turned z is not above 0 keeps the
// screen place of the frame before (the times run in the table's order).
TEST(KiwologoFlight, MidFlightPlacesAreTheWorkedOutOnes) {
  SmallScreen sc(64, 48);
  Prepared p({});
  kiwologo_data& s = kiwologo_state;
  const float place[4][3] = {{3.5f, -2.25f, 960.0f}, {-7.0f, 1.5f, 900.0f}, {0.25f, 4.0f, 500.0f}, {-1.0f, -1.0f, 100.0f}};
  s.disc_count = 4;
  ASSERT_EQ(mem_alloc(&s.particles, 4 * sizeof(kiwologo_particle), 1), 1);
  ASSERT_EQ(mem_alloc(&s.depth_order, 4 * 4, 1), 1);
  for (int i = 0; i < 4; ++i) {
    s.particles[i] = kiwologo_particle{place[i][0], place[i][1], place[i][2], 0.5f, 0, 0, 0, 0, 0, 10, 20, 30};
    s.depth_order[i] = i;  // largest z first already
  }
  for (kiwologo_row_scratch& r : s.rows) ASSERT_EQ(mem_alloc(&r.particles, 4 * sizeof(kiwologo_particle), 1), 1);
  struct Place {
    float tx, ty, tz, sx, sy;  // sx, sy NAN: not projected
  };
  struct Case {
    int32_t elapsed;
    Place p[4];
  };
  const float no = NAN;
  const Case cases[] = {
      {4999, {{3.48903561f, -2.25f, 959.319641f, 46.89711f, 33.6068077f},
              {-7.01013803f, 1.5f, 899.319458f, 0.0719394684f, 17.1681671f},
              {0.245369121f, 4.0f, 499.31958f, 34.0128021f, -8.81265259f},
              {-0.999123573f, -1.0f, 99.3195648f, -9.20447159f, 65.2406158f}}},
      {1003, {{-0.21108605f, -2.25f, 203.23143f, 27.7456951f, 69.3473206f},
              {-5.10372543f, 1.5f, 142.516418f, -114.683868f, -19.1108208f},
              {39.196022f, 4.0f, -255.089035f, no, no},
              {75.0323715f, -1.0f, -653.482422f, no, no}}},
      {2560, {{-16.7768326f, -2.25f, 575.870483f, -87.3287506f, 40.0036011f},
              {-24.3201256f, 1.5f, 515.427551f, -161.267197f, 12.0797987f},
              {2.54821205f, 4.0f, 116.265083f, 121.773094f, -116.919357f},
              {20.9267883f, -1.0f, -283.314423f, no, no}}},
      {3333, {{-10.1734972f, -2.25f, 756.696655f, -23.0691528f, 36.1792526f},
              {-19.2891445f, 1.5f, 696.470764f, -81.4409943f, 15.178381f},
              {-2.8306067f, 4.0f, 296.743774f, -7.07130051f, -31.212616f},
              {5.13018465f, -1.0f, -103.17894f, no, no}}},
  };
  std::vector<uint32_t> f(static_cast<size_t>(64) * 49, 0);
  float last_sx[4] = {}, last_sy[4] = {};
  for (const Case& c : cases) {
    kiwologo_draw(f.data(), c.elapsed, &s.rows[2]);
    const kiwologo_particle* q = s.rows[2].particles;
    for (int i = 0; i < 4; ++i) {
      const Place& w = c.p[i];
      EXPECT_EQ(q[i].tx, w.tx) << c.elapsed << " particle " << i;
      EXPECT_EQ(q[i].ty, w.ty) << c.elapsed << " particle " << i;
      EXPECT_EQ(q[i].tz, w.tz) << c.elapsed << " particle " << i;
      if (!std::isnan(w.sx)) last_sx[i] = w.sx, last_sy[i] = w.sy;
      EXPECT_EQ(q[i].sx, last_sx[i]) << c.elapsed << " particle " << i;
      EXPECT_EQ(q[i].sy, last_sy[i]) << c.elapsed << " particle " << i;
    }
  }
}

// One particle at rest in front of the centre, its projected radius chosen either side of each
// step of the painting rule: opaque below 128, 2 x trunc(255 - r) from 128, not painted from
// 256 on. The frame is the disc and ring drawn on white with the opacity the rule gives.
TEST(KiwologoFlight, DiscOpacityEitherSideOfItsRadii) {
  SmallScreen sc(64, 48);
  Prepared p({});
  kiwologo_data& s = kiwologo_state;
  s.disc_count = 1;
  ASSERT_EQ(mem_alloc(&s.particles, sizeof(kiwologo_particle), 1), 1);
  ASSERT_EQ(mem_alloc(&s.depth_order, 4, 1), 1);
  s.depth_order[0] = 0;
  for (kiwologo_row_scratch& r : s.rows) ASSERT_EQ(mem_alloc(&r.particles, sizeof(kiwologo_particle), 1), 1);
  const uint8_t colour[3] = {40, 90, 200};
  struct Case {
    float radius;
    int32_t opacity;  // -1: not painted
  } cases[] = {{100.0f, 255}, {120.0f, 255}, {127.5f, 255}, {128.0f, 254}, {130.0f, 250},
               {200.5f, 108}, {254.0f, 2},   {254.5f, 0},   {255.5f, 0},   {256.0f, -1}};
  std::vector<uint32_t> got(static_cast<size_t>(64) * 49), want(got.size());
  for (const Case& c : cases) {
    // At depth 512 the size radius / 8 projects back to the radius exactly.
    s.particles[0] = kiwologo_particle{0.0f, 0.0f, 512.0f, c.radius / 8.0f, 0, 0, 0, 0, 0, colour[0], colour[1], colour[2]};
    std::fill(got.begin(), got.end(), 0u);
    kiwologo_draw(got.data(), 9000, &s.rows[0]);
    std::fill(want.begin(), want.end(), 0xFFFFFFFFu);
    if (c.opacity >= 0) {
      const int32_t r = static_cast<int32_t>(c.radius);
      gfx_disc_aa(want.data(), 32, 24, r, colour, c.opacity);
      gfx_ring_aa(want.data(), 32, 24, r, colour, c.opacity);
    }
    int differ = 0;
    for (size_t i = 0; i < static_cast<size_t>(64) * 48; ++i) differ += got[i] != want[i];
    EXPECT_EQ(differ, 0) << "radius " << c.radius << ", opacity " << c.opacity;
  }
}

std::vector<kiwologo_disc> logo_discs() {
  SmallScreen probe(640, 360);
  const std::vector<uint32_t> mask = disc_mask(320, 180, 90), col = place_colours();
  std::vector<kiwologo_disc> d(8192);
  int32_t n = 0;
  kiwologo_pack_discs(mask.data(), col.data(), d.data(), &n, 8192);
  d.resize(static_cast<size_t>(n));
  return d;
}

TEST(KiwologoFlight, WhiteAtStartLogoAtRest) {
  const std::vector<kiwologo_disc> discs = logo_discs();
  ASSERT_GT(discs.size(), 10u);
  SmallScreen sc(640, 360);
  Prepared p(discs);
  std::vector<uint32_t> f(static_cast<size_t>(640) * 361, 0);
  kiwologo_draw(f.data(), 0, &kiwologo_state.rows[0]);
  for (size_t i = 0; i < static_cast<size_t>(640) * 360; ++i) ASSERT_EQ(f[i], 0xFFFFFFFFu) << i;
  kiwologo_draw(f.data(), -500, &kiwologo_state.rows[0]);  // before the reset: the start
  for (size_t i = 0; i < static_cast<size_t>(640) * 360; ++i) ASSERT_EQ(f[i], 0xFFFFFFFFu) << i;

  kiwologo_draw(f.data(), 2560, &kiwologo_state.rows[0]);  // mid-flight something is drawn
  int lit = 0;
  for (size_t i = 0; i < static_cast<size_t>(640) * 360; ++i) lit += f[i] != 0xFFFFFFFFu;
  EXPECT_GT(lit, 0);

  std::vector<uint32_t> g(f.size(), 0);
  kiwologo_draw(f.data(), 5120, &kiwologo_state.rows[0]);
  kiwologo_draw(g.data(), 9000, &kiwologo_state.rows[1]);
  EXPECT_EQ(std::memcmp(f.data(), g.data(), static_cast<size_t>(640) * 360 * 4), 0);
  // At rest the particles sit on their discs; the last painted at a centre shows its colour.
  const kiwologo_row_scratch& row = kiwologo_state.rows[0];
  for (size_t i = 0; i < discs.size(); ++i) {
    EXPECT_EQ(row.particles[i].sx, static_cast<float>(discs[i].x)) << i;
    EXPECT_EQ(row.particles[i].sy, static_cast<float>(discs[i].y)) << i;
  }
  const int32_t* order = kiwologo_state.depth_order;
  std::vector<int32_t> owner(static_cast<size_t>(640) * 360, -1);
  for (size_t n = 0; n < discs.size(); ++n) {
    const kiwologo_disc& d = discs[order[n]];
    owner[static_cast<size_t>(d.y) * 640 + d.x] = order[n];
  }
  int checked = 0;
  for (size_t n = 0; n < discs.size(); ++n) {
    const kiwologo_disc& d = discs[n];
    // Only centres that no later-painted disc reaches hold their own colour for sure.
    bool covered = false;
    for (size_t m = 0; m < discs.size() && !covered; ++m) {
      const kiwologo_disc& e = discs[order[m]];
      if (order[m] == static_cast<int32_t>(n)) {
        for (size_t l = m + 1; l < discs.size() && !covered; ++l) {
          const kiwologo_disc& o = discs[order[l]];
          covered = std::abs(o.x - d.x) <= o.radius + 1 && std::abs(o.y - d.y) <= o.radius + 1;
        }
        break;
      }
      (void)e;
    }
    if (covered) continue;
    ++checked;
    // The centre as the disc drawer leaves it when the disc is drawn alone on white.
    std::vector<uint32_t> lone(static_cast<size_t>(640) * 361, 0xFFFFFFFFu);
    const uint8_t colour[3] = {d.r, d.g, d.b};
    gfx_disc_aa(lone.data(), d.x, d.y, d.radius, colour, 255);
    gfx_ring_aa(lone.data(), d.x, d.y, d.radius, colour, 255);
    const size_t at = static_cast<size_t>(d.y) * 640 + d.x;
    EXPECT_EQ(f[at], lone[at]) << n;
    EXPECT_NE(f[at], 0xFFFFFFFFu) << n;
  }
  EXPECT_GT(checked, 0);
  // The nearest-particle search over the last frame's places.
  const kiwologo_row_scratch* r1 = &kiwologo_state.rows[1];
  const int32_t near = kiwologo_nearest_particle(r1, -1, static_cast<float>(discs[0].x),
                                                 static_cast<float>(discs[0].y), -1, 1000);
  EXPECT_EQ(near, 0);
  EXPECT_NE(kiwologo_nearest_particle(r1, 0, static_cast<float>(discs[0].x),
                                      static_cast<float>(discs[0].y), -1, 1000), 0);
  EXPECT_EQ(kiwologo_nearest_particle(r1, -1, static_cast<float>(discs[0].x),
                                      static_cast<float>(discs[0].y), 0, 0), -1);
}

TEST(KiwologoSource, MessagesBlockAndMissingPictures) {
  SmallScreen sc(64, 48);
  kiwologo_release();
  const int mark = log_count();
  std::vector<int32_t> row(kiwologo_block_words, 0);
  for (int32_t msg : {0, 1, 2, 3, 5, 6, 7, 12, 255 + 256}) {
    const source_ctx c = sc.send(kiwologo_proc, msg, row.data(), 0, "key,1");
    EXPECT_EQ(c.live_block, static_cast<void*>(kiwologo_params));
    EXPECT_EQ(c.block_size, 76);
  }
  // The test run has no logo pictures at this size: a log line, no discs, white frames.
  EXPECT_TRUE(testsup::log_has_since(mark, "kiwologo: logo mask or colour picture missing or not 64x48, no discs"));
  for (const std::string& l : testsup::log_lines_since(mark)) EXPECT_TRUE(l.empty() || l.back() != '\n') << l;
  EXPECT_EQ(kiwologo_state.disc_count, 0);
  EXPECT_EQ(kiwologo_params[0], 1);
  EXPECT_EQ(kiwologo_params[17], 1);
  eng_time_ms = 1234;
  sc.send(kiwologo_proc, SRC_MSG_RESET, row.data());
  EXPECT_EQ(kiwologo_params[2], 1234);
  sc.send(kiwologo_proc, SRC_MSG_RENDER, row.data());
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(sc.frame[i], 0xFFFFFFFFu) << i;
  EXPECT_EQ(sc.frame[64 * 48], 0xDEADBEEFu);  // the spare row stays untouched
  kiwologo_release();
}
}  // namespace

namespace {
TEST(KiwologoRun, RowsShowWhiteWhenThePicturesDoNotFitTheFrame) {
  // The pack's logo is 1280 x 720: at 320 x 180 nothing is packed and the rows stay white.
  const int mark = log_count();
  testsup::SourceRun run;
  testsup::source_run_options o;
  o.width = 320, o.height = 180;
  ASSERT_TRUE(run.start("kiwologo", 0, o));
  ASSERT_EQ(run.frames(3), 3);
  EXPECT_TRUE(testsup::log_has_since(mark, "kiwologo: logo mask or colour picture missing or not 320x180"));
  ASSERT_EQ(run.pixels(), static_cast<size_t>(320) * 180);
  for (size_t i = 0; i < run.pixels(); ++i) ASSERT_EQ(run.picture()[i] | 0xFF000000u, 0xFFFFFFFFu) << i;
}
}  // namespace

namespace {
// A mesh of `n` vertices along a gentle arc 2,000 in front of the eye, all in view.
struct PathMesh {
  mesh m{};
  explicit PathMesh(int n) {
    EXPECT_EQ(mdl_mesh_alloc(&m, n, 0), 1);
    for (int i = 0; i < n; ++i) {
      vertex& v = m.vertices[i];
      v.tx = static_cast<float>(i * 3 - 90);
      v.ty = static_cast<float>((i % 7) * 4 - 12);
      v.tz = 2000.0f + static_cast<float>(i);
      v.index = i;
    }
  }
  ~PathMesh() { mdl_mesh_free(&m); }
};

// Walks from faces 0, 4 and 8 of a fan of nine faces around vertex 0, worked out apart from the
// code from the walk rules: the first step of every walk treats face 0 as the face last used (not
// its start face), a vertex offers only its eight lowest faces (face 8 is never offered from
// vertex 0), seven re-draws at most, corners drawn until one differs; generator seeded 3.
TEST(KiwologoPeriphery, MeshWalksFromLaterStartFacesAvoidFaceZero) {
  mesh m{};
  ASSERT_EQ(mdl_mesh_alloc(&m, 11, 9), 1);
  for (int i = 0; i < 11; ++i) m.vertices[i].index = i;
  for (int f = 0; f < 9; ++f) {
    m.faces[f].a = &m.vertices[0];
    m.faces[f].b = &m.vertices[f + 1];
    m.faces[f].c = &m.vertices[f + 2];
    m.faces[f].index = f;
  }
  const int32_t want[36] = {
      0, 5, 4, 0, 2, 1, 0, 9, 10, 0, 6, 0,  // from face 0
      0, 8, 0, 8, 7, 0, 1, 0, 7, 8, 9, 10,  // from face 4
      0, 5, 0, 2, 3, 0, 8, 0, 3, 4, 5, 0,   // from face 8
  };
  std::vector<int32_t> out(40, -1);
  gfx_srand(3);
  EXPECT_EQ(kiwologo_mesh_walks(out.data(), 40, &m, 4, 3, 12), 36);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 36), std::vector<int32_t>(want, want + 36));
  EXPECT_EQ(out[36], -1);
  mdl_mesh_free(&m);
}

TEST(KiwologoPeriphery, PathLinePieces) {
  SmallScreen sc(160, 120);
  PathMesh pm(64);
  std::vector<int32_t> path(64);
  for (int i = 0; i < 64; ++i) path[i] = i;
  float pts[128][3];
  float depth = 0;
  EXPECT_EQ(mdl_path_gather(&pm.m, path.data(), 64, 128, pts, &depth), 125);
  eng_time_ms = 777;
  std::vector<uint32_t> a(160 * 120, 0), b(a), c(a);
  EXPECT_EQ(kiwologo_draw_path(a.data(), 3, &pm.m, path.data(), 64, 255), 61);
  EXPECT_EQ(kiwologo_draw_path(b.data(), 3, &pm.m, path.data(), 64, 255), 61);
  EXPECT_EQ(a, b);  // same time and phase: same pixels
  int lit = 0;
  for (uint32_t v : a) lit += v != 0;
  EXPECT_GT(lit, 0);
  kiwologo_draw_path(c.data(), 40, &pm.m, path.data(), 64, 255);
  EXPECT_NE(a, c);  // another phase shifts the wobble
  struct Case {
    int length, outside, pieces;
  };
  // Two or fewer vertices, or the second out of view: one point; three points: no piece;
  // five: one.
  for (const Case& k : {Case{1, -1, 0}, Case{2, -1, 0}, Case{8, 1, 0}, Case{3, -1, 0}, Case{4, -1, 1}}) {
    if (k.outside >= 0) pm.m.vertices[k.outside].outside = 1;
    std::vector<uint32_t> f(160 * 120, 0);
    EXPECT_EQ(kiwologo_draw_path(f.data(), 0, &pm.m, path.data(), k.length, 255), k.pieces) << k.length;
    if (k.pieces == 0) {
      for (uint32_t v : f) ASSERT_EQ(v, 0u) << k.length;
    }
    pm.m.vertices[1].outside = 0;
  }
}

// The 64-vertex path drawn whole, worked out in tests/worked_values_sources.py (kiwologo_path):
// 125 points swelled about the first by 1 + w / 100, turned by the three time waves of the phase
// number and moved w / 3000 of the way to the turned place (w rising by one a point to the
// middle), 61 curve pieces stepped by 0.1 (the mean depth is about 2000), projected at focal
// 4096 and joined by anti-aliased lines without their first pixel, colour (0, 64, 192) at
// opacity 127. The frame's hash, its lit count and six of its lit pixels are held.
TEST(KiwologoPeriphery, PathLineSwellsAndWobbles) {
  struct path_case {
    int32_t phase, t;
    uint64_t hash;
    int lit;
    uint32_t probes[6][3];
  };
  const path_case cases[] = {
      {3, 777, 0xEBA5DC3D08961A50ull, 1936,
       {{44, 0, 0x040C}, {23, 27, 0x1237}, {13, 45, 0x1848}, {50, 64, 0x194C}, {7, 76, 0x0E2A}, {85, 100, 0x2E8E}}},
      {40, 777, 0x8B2858D361FEA5D6ull, 1711,
       {{129, 1, 0x0A1F}, {73, 23, 0x1C54}, {24, 40, 0x1A4F}, {101, 55, 0x1030}, {86, 73, 0x0715}, {119, 106, 0x2E8E}}},
      {7, 123456, 0x3B806A071B248C02ull, 1723,
       {{134, 1, 0x0716}, {59, 20, 0x2060}, {42, 46, 0x0C28}, {23, 68, 0x1D57}, {32, 77, 0x1134}, {67, 104, 0x2F8F}}},
  };
  SmallScreen sc(160, 120);
  PathMesh pm(64);
  std::vector<int32_t> path(64);
  for (int i = 0; i < 64; ++i) path[i] = i;
  const int32_t keep_t = eng_time_ms;
  for (const path_case& c : cases) {
    eng_time_ms = c.t;
    std::vector<uint32_t> f(160 * 120, 0);
    EXPECT_EQ(kiwologo_draw_path(f.data(), c.phase, &pm.m, path.data(), 64, 255), 61);
    EXPECT_EQ(testsup::pixels_fnv(f.data(), f.size()), c.hash) << "phase " << c.phase;
    int lit = 0;
    for (uint32_t v : f) lit += v != 0;
    EXPECT_EQ(lit, c.lit) << "phase " << c.phase;
    for (const auto& q : c.probes) EXPECT_EQ(f[q[1] * 160 + q[0]], q[2]) << q[0] << "," << q[1];
  }
  eng_time_ms = keep_t;
}

// A fresh state whose logo picture is w x h of scattered colours, opaque or with fourth bytes
// 128..255; null when it cannot be made.
uint32_t* tiles_logo(int32_t w, int32_t h, bool opaque) {
  if (!coltab) gfx_init();
  kiwologo_release();
  image& logo = kiwologo_state.img_logo;
  logo.kind = 2;
  logo.width = w, logo.height = h;
  if (mem_alloc(&logo.pixels, int64_t{w} * h * 4, 1) != 1) return nullptr;
  uint32_t* px = reinterpret_cast<uint32_t*>(logo.pixels);
  for (uint32_t i = 0; i < static_cast<uint32_t>(w * h); ++i)
    px[i] = (opaque ? 0xFFu : 0x80u + (i & 0x7Fu)) << 24 | (i * 2654435761u >> 8);
  return px;
}

TEST(KiwologoPeriphery, TilesAssembleThePicture) {
  SmallScreen sc(160, 120);
  const uint32_t* px = tiles_logo(160, 120, true);
  ASSERT_NE(px, nullptr);
  struct Case {
    int32_t progress;
    bool whole, empty;
  };
  for (const Case& c : {Case{0, false, true}, Case{-50, false, true}, Case{511, true, false},
                        Case{900, true, false}, Case{256, false, false}}) {
    std::vector<uint32_t> f(160 * 121, 0x12345678u);
    kiwologo_draw_tiles(f.data(), c.progress);
    int same = 0, untouched = 0;
    for (int i = 0; i < 160 * 120; ++i) {
      same += (f[i] & 0xFFFFFFu) == (px[i] & 0xFFFFFFu);  // the frame keeps its fourth bytes
      untouched += f[i] == 0x12345678u;
    }
    if (c.whole) { EXPECT_EQ(same, 160 * 120) << c.progress; }
    if (c.empty) { EXPECT_EQ(untouched, 160 * 120) << c.progress; }
    if (!c.whole && !c.empty) { EXPECT_LT(untouched, 160 * 120) << c.progress; }
    EXPECT_EQ(f[160 * 120], 0x12345678u);
    std::vector<uint32_t> g(160 * 121, 0x12345678u);
    kiwologo_draw_tiles(g.data(), c.progress);
    EXPECT_EQ(f, g);
  }
  kiwologo_release();
}
// The six tiles of a 192 x 128 logo at three progress values, worked out apart from the code from
// the tile rules (seed 4919, 510 lags of rand mod 255 + p - 256, then r1 and r2 for every tile in
// row order; offsets (r1 mod 128 - 64) and trunc(sin((r2 mod 400 - 200) / 100) x 200) scaled by
// (255 - v) / 255): lag v (below 0: not drawn) and place. The other 504 tiles lie outside the
// picture and draw nothing.
TEST(KiwologoPeriphery, TilesTakeTheirLagsOffsetsAndOpacities) {
  SmallScreen sc(320, 256);
  ASSERT_NE(tiles_logo(192, 128, false), nullptr);
  const image& logo = kiwologo_state.img_logo;
  struct Tile {
    int32_t v, x, y;
  };
  struct Case {
    int32_t progress;
    Tile tiles[6];  // (0, 0), (1, 0), (2, 0), (0, 1), (1, 1), (2, 1)
  };
  const Case cases[] = {
      {200, {{-19, 0, 0}, {65, 74, 70}, {45, 119, -163}, {77, 6, 157}, {-48, 0, 0}, {-42, 0, 0}}},
      {300, {{81, -24, -135}, {165, 68, 33}, {145, 123, -85}, {177, 2, 104}, {52, 49, 121}, {58, 110, 210}}},
      {400, {{181, -10, -57}, {255, 64, 0}, {245, 128, -7}, {255, 0, 64}, {152, 57, 93}, {158, 119, 135}}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> f(320 * 257, 0x12345678u), want(f);
    kiwologo_draw_tiles(f.data(), c.progress);
    for (int k = 0; k < 6; ++k) {
      const Tile& t = c.tiles[k];
      if (t.v >= 0)
        gfx_blit(want.data(), t.x, t.y, 64, 64, &logo, 64 * (k % 3), 64 * (k / 3), 1, 0,
                 static_cast<uint8_t>(t.v));
    }
    EXPECT_EQ(f, want) << c.progress;
  }
  kiwologo_release();
}
}  // namespace

namespace {
// The ribbon's colour picture: 11 rows of 9 pixels, pixel x of row r bytes 20 r, 10 x, 200, 255.
bool ribbon_colour_rows(image* col) {
  col->kind = 2;
  col->width = 9, col->height = 11;
  if (mem_alloc(&col->pixels, 9 * 11 * 4, 1) != 1) return false;
  for (int r = 0; r < 11; ++r)
    for (int x = 0; x < 9; ++x) {
      uint8_t* p = col->pixels + (r * 9 + x) * 4;
      p[0] = static_cast<uint8_t>(20 * r), p[1] = static_cast<uint8_t>(10 * x), p[2] = 200, p[3] = 255;
    }
  return true;
}

TEST(KiwologoPeriphery, RibbonWindowColoursAndGuards) {
  SmallScreen sc(160, 120);
  if (!coltab) gfx_init();
  kiwologo_release();
  image& col = kiwologo_state.img_colors;
  ASSERT_TRUE(ribbon_colour_rows(&col));
  // A path bending across the view, close enough for a wide ribbon.
  mesh m{};
  ASSERT_EQ(mdl_mesh_alloc(&m, 16, 0), 1);
  for (int i = 0; i < 16; ++i) {
    m.vertices[i].tx = static_cast<float>(i * 12 - 90);
    m.vertices[i].ty = static_cast<float>((i % 3) * 20 - 20);
    m.vertices[i].tz = 600.0f;
  }
  int32_t path[16];
  for (int i = 0; i < 16; ++i) path[i] = i;
  auto draw = [&](int32_t index, int32_t count, float length, float elapsed) {
    std::vector<uint32_t> f(160 * 121, 0);
    const int32_t n = kiwologo_draw_ribbon(f.data(), index, 0, &m, path, count, 0.0f, 0.5f, length, elapsed);
    return std::make_pair(n, f);
  };
  auto lit = [](const std::vector<uint32_t>& f) {
    int k = 0;
    for (size_t i = 0; i < 160 * 120; ++i) k += f[i] != 0;
    return k;
  };
  const auto full = draw(3, 16, 4.0f, 0.0f);
  EXPECT_GT(full.first, 1);
  EXPECT_GT(lit(full.second), 0);
  EXPECT_EQ(full.second[160 * 120], 0u);
  // Fewer than four vertices or a window of length 0: under two samples, nothing drawn.
  for (const auto& r : {draw(3, 3, 4.0f, 0.0f), draw(3, 16, 0.0f, 0.0f)}) {
    EXPECT_LT(r.first, 2);
    EXPECT_EQ(lit(r.second), 0);
  }
  // Negative indices wrap into the rows: -1 is row 10.
  EXPECT_EQ(draw(-1, 16, 4.0f, 0.0f).second, draw(10, 16, 4.0f, 0.0f).second);
  EXPECT_EQ(draw(-12, 16, 4.0f, 0.0f).second, draw(10, 16, 4.0f, 0.0f).second);
  // From 2,700 ms every quad wants the logo picture; without a frame-sized one nothing shows.
  EXPECT_EQ(lit(draw(3, 16, 4.0f, 3000.0f).second), 0);
  // A colour picture short of 11 rows of 9 pixels draws nothing.
  col.height = 10;
  EXPECT_EQ(lit(draw(3, 16, 4.0f, 0.0f).second), 0);
  col.height = 11;
  mdl_mesh_free(&m);
  kiwologo_release();
}
}  // namespace

namespace {
// The ribbon along a path of 16 camera-space vertices on a 160 x 120 frame, as its rules draw it
// (worked out apart from the code, tests/worked_values.py): the control list up to a vertex
// outside the view, the spread, the sliding window, the edges turned about the anchor, the
// gradient of the colour row and, from 1,200 ms, the logo picture quad by quad from the end.
TEST(KiwologoPeriphery, RibbonFramesWorkedOut) {
  SmallScreen sc(160, 120);
  if (!coltab) gfx_init();
  kiwologo_release();
  image& col = kiwologo_state.img_colors;
  ASSERT_TRUE(ribbon_colour_rows(&col));
  image& logo = kiwologo_state.img_logo;
  logo.kind = 2;
  logo.width = 160, logo.height = 120;
  ASSERT_EQ(mem_alloc(&logo.pixels, 160 * 120 * 4, 1), 1);
  auto* lp = reinterpret_cast<uint32_t*>(logo.pixels);
  for (uint32_t i = 0; i < 160 * 120; ++i) lp[i] = (i * 2654435761u) & 0xFFFFFFu;
  mesh m{};
  ASSERT_EQ(mdl_mesh_alloc(&m, 16, 0), 1);
  int32_t path[16];
  for (int i = 0; i < 16; ++i) {
    m.vertices[i].tx = static_cast<float>(i * 0.6 - 4.5);
    m.vertices[i].ty = static_cast<float>(((i % 3) - 1) * 1.5);
    m.vertices[i].tz = static_cast<float>(300 + 2 * i);
    path[i] = i;
  }
  struct probe {
    int32_t x, y;
    uint32_t px;
  };
  struct ribbon_case {
    int32_t index, count;
    float spread, position, length, elapsed;
    int32_t outside;  // a vertex outside the view, -1 none
    int32_t samples;
    uint64_t hash;
    int32_t changed;
    probe probes[6];
  } cases[] = {
      {3, 16, 0.0f, 0.5f, 4.0f, 0.0f, -1, 79, 0xFDB9006C305352D8ull, 506, {{86, 43, 0xFF3834BDu}, {62, 53, 0xFF3A04C3u}, {64, 58, 0xFF340AAFu}, {74, 62, 0xFF3821BDu}, {89, 66, 0xFF3845BDu}, {67, 73, 0xFF3A16C3u}}},
      {-1, 16, 40.0f, 0.0f, 3.0f, 600.0f, -1, 61, 0xCFD9FF5F78AD93B0ull, 264, {{31, 43, 0xFFBA21BDu}, {37, 50, 0xFFBA2CBDu}, {27, 57, 0xFFBA11BDu}, {25, 63, 0xFFBA0BBDu}, {39, 69, 0xFF7C2F89u}, {18, 80, 0xFF7C0D89u}}},
      {5, 16, 0.0f, 1.0f, 5.0f, 2000.0f, -1, 100, 0x2922D6D9DA743283ull, 581, {{107, 43, 0xFF1F49D6u}, {104, 53, 0xFF1E5616u}, {114, 58, 0xFF977215u}, {107, 63, 0xFF59554Au}, {95, 68, 0xFF610FC3u}, {111, 74, 0xFFAEDCE0u}}},
      {7, 16, 0.0f, 0.5f, 2.0f, 1500.0f, 6, 41, 0x035297233887A14Eull, 264, {{33, 46, 0xFF8A09C7u}, {36, 55, 0xFF761FAEu}, {40, 60, 0xFF7626AEu}, {36, 65, 0xFF582689u}, {41, 69, 0xFF8230BDu}, {43, 74, 0xFF0B9FECu}}},
      {2, 16, 25.0f, 0.25f, 6.0f, 3000.0f, -1, 119, 0x95665476C38577E2ull, 1030, {{93, 40, 0xFF087B4Cu}, {62, 50, 0xFF094A1Fu}, {60, 56, 0xFF8A9E6Fu}, {67, 61, 0xFF7A4F6Cu}, {82, 66, 0xFF1FBDEFu}, {65, 75, 0xFF752BC6u}}},
      {4, 3, 0.0f, 0.5f, 4.0f, 0.0f, -1, 0, 0xFED88C65EAA7C783ull, 0, {}}
  };
  for (const ribbon_case& c : cases) {
    for (int i = 0; i < 16; ++i) m.vertices[i].outside = i == c.outside ? 1 : 0;
    std::vector<uint32_t> f(160 * 121, 0x00102030u);
    const int32_t n =
        kiwologo_draw_ribbon(f.data(), c.index, 0, &m, path, c.count, c.spread, c.position, c.length, c.elapsed);
    EXPECT_EQ(n, c.samples) << "index " << c.index;
    int32_t changed = 0;
    for (size_t i = 0; i < 160 * 120; ++i) changed += f[i] != 0x00102030u;
    EXPECT_EQ(changed, c.changed) << "index " << c.index;
    EXPECT_EQ(testsup::pixels_fnv(f.data(), 160 * 120), c.hash) << "index " << c.index;
    for (const probe& q : c.probes) {
      if (c.changed) {
        EXPECT_EQ(f[size_t(q.y) * 160 + q.x], q.px) << "index " << c.index << " at " << q.x << "," << q.y;
      }
    }
  }
  mdl_mesh_free(&m);
  kiwologo_release();
}
}  // namespace
