// The particle-logo source: emitters (a spawned piece against values worked out in
// tests/worked_values_sources.py), integration, shapes, colours and hit test, the timing of the
// composition, and whole frames on a small canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/random.h"
#include "mixer/kernels/mix_kernels.h"
#include "sources/generative/particles/particles.h"
#include "sources/generative/particles/particles_kernels.h"
#include "tests/generative/gen_test_frame.h"
#include "tests/source_fixture.h"

namespace {
using gentest::SmallScreen;

std::vector<particles_piece> snapshot() {
  return std::vector<particles_piece>(particles_pieces, particles_pieces + particles_count);
}
bool same(const std::vector<particles_piece>& a) {
  return std::memcmp(a.data(), particles_pieces, sizeof(particles_piece) * particles_count) == 0;
}

TEST(ParticlesMotion, ResetRepeatsAndSeedsTheFirstCountdown) {
  SmallScreen sc(160, 120);
  particles_block b{};
  eng_time_ms = 700;
  particles_reset(&b);
  EXPECT_EQ(b.start_ms, 700);
  gfx_srand(13623);
  EXPECT_EQ(particles_pieces[0].countdown, gfx_rand() % 7 + 1);
  EXPECT_EQ(particles_pieces[0].countdown, 5);
  const std::vector<particles_piece> first = snapshot();
  const particles_piece flake0 = particles_backdrop[0];
  eng_time_ms = 900;
  particles_reset(&b);
  EXPECT_EQ(b.start_ms, 900);
  EXPECT_TRUE(same(first));
  EXPECT_EQ(std::memcmp(&flake0, &particles_backdrop[0], sizeof flake0), 0);
  // Emitter places and delays: canvas coordinates, i / 5 later per piece.
  struct Case {
    int32_t index, delay;
    float x0, y0;
  };
  for (const Case& c : {Case{0, 750, -200, 2 * (120 - 200)}, Case{6600 + 12, 1502, 160, 2 * 220},
                        Case{13200 + 6599, 2250 + 1319, 2 * 260, 2 * (120 - 200)}}) {
    const particles_piece& p = particles_pieces[c.index];
    EXPECT_EQ(p.delay_ms, c.delay) << c.index;
    // Spread back along the direction by up to 63 steps and by -32..31 either way.
    EXPECT_LT(std::fabs(p.x - c.x0), 32 + 64 * 1.2 * 0.4 + 1) << c.index;
    EXPECT_LT(std::fabs(p.y - c.y0), 32 + 64 * 1.2 * 1.44 + 1) << c.index;
    EXPECT_TRUE(p.countdown >= 1 && p.countdown <= 7);
    EXPECT_TRUE(p.age_rate >= 0.5f && p.age_rate < 1.0f);
    EXPECT_EQ(p.stuck, 0);
  }
  for (int j = 0; j < particles_flakes; j += 97) {
    const particles_piece& f = particles_backdrop[j];
    EXPECT_TRUE(f.x >= 80 && f.x < 240) << j;
    EXPECT_TRUE(f.y >= 0 && f.y < 240) << j;
    EXPECT_TRUE(f.z >= 0 && f.z < 16) << j;
  }
}

// One piece spawned from a seeded generator, worked out in tests/worked_values_sources.py
// (particles_spawn): countdown, place spread back along 1.2 x the direction and jittered,
// impulse, speed (s % 256) / 32 along twice a random angle, depth drift, ageing and the two
// wandering pushes, each from its own draw in the order of the rules. Seed 5 draws the drift.
TEST(ParticlesMotion, SpawnTakesItsValuesFromTheDrawsInOrder) {
  struct spawn_case {
    uint32_t seed;
    float x, y, dir_x, dir_y;
    int32_t delay, countdown;
    float want[16];  // x, y, ax, ay, vx, vy, vz, age_rate, angle_a, turn_a, pull_a, angle_b, turn_b, pull_b, wobble, spare
  };
  const spawn_case cases[] = {
      {7, -100.0f, 520.0f, 0.4f, -1.2f, 777, 6,
       {-191.720001f, 1028.16003f, 1.45171869f, -4.08562517f, -0.215259522f, -0.519682169f, -0.00295833335f,
        0.818000019f, 6.11137962f, 0.00846666656f, 0.00836181641f, 0.245436922f, 0.00773333339f, 0.00384521484f,
        3.06796169f, 4.81056356f}},
      {5, 160.0f, 280.0f, -0.1f, -1.44f, 1501, 6,
       {321.519989f, 565.288025f, -0.219374985f, -5.11368752f, -3.22002506f, 6.80816889f, 0.0477499999f,
        0.82099998f, 5.42415619f, 0.00753333326f, 0.0103759766f, 5.17871904f, 0.00693333335f, 0.00848388672f,
        2.89615583f, 5.08054447f}},
  };
  const std::vector<particles_piece> keep = snapshot();
  for (const spawn_case& c : cases) {
    gfx_srand(c.seed);
    particles_spawn(100, c.x, c.y, c.dir_x, c.dir_y, c.delay);
    const particles_piece& p = particles_pieces[100];
    const float got[16] = {p.x,       p.y,      p.ax,      p.ay,     p.vx,      p.vy,     p.vz,   p.age_rate,
                           p.angle_a, p.turn_a, p.pull_a,  p.angle_b, p.turn_b, p.pull_b, p.wobble, p.spare_angle};
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(got[k], c.want[k]) << "seed " << c.seed << " field " << k;
    EXPECT_EQ(p.countdown, c.countdown) << c.seed;
    EXPECT_EQ(p.delay_ms, c.delay) << c.seed;
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.az, 0.0f);
    EXPECT_EQ(p.age, 0.0f);
  }
  std::copy(keep.begin(), keep.end(), particles_pieces);
}

TEST(ParticlesMotion, TicksMoveOnlyPiecesDueAndFree) {
  SmallScreen sc(160, 120);
  particles_block b{};
  particles_reset(&b);
  const std::vector<particles_piece> s0 = snapshot();
  particles_tick(0, 5000);  // a step of 0 changes nothing
  EXPECT_TRUE(same(s0));
  particles_tick(16, 749);  // before the first emitter
  EXPECT_TRUE(same(s0));
  particles_pieces[1].stuck = 1;
  const particles_piece stuck = particles_pieces[1];
  particles_tick(16, 760);
  EXPECT_NE(particles_pieces[0].x, s0[0].x);
  EXPECT_EQ(std::memcmp(&particles_pieces[1], &stuck, sizeof stuck), 0);
  EXPECT_EQ(particles_pieces[100].x, s0[100].x);  // due at 770
  EXPECT_EQ(particles_pieces[6600].y, s0[6600].y);

  // One step written out: the impulse first, then its decay, the pushes and the move.
  particles_reset(&b);
  particles_piece p = particles_pieces[7];
  particles_step(7, 1, 800);
  const float t = 800.0f * p.wobble / 1000.0f;
  const float da = static_cast<float>(p.turn_a * std::sin(static_cast<double>(t)));
  const float vx1 = p.vx + p.ax, vy1 = p.vy + p.ay;
  float vx = static_cast<float>(vx1 * 0.9997);
  vx = static_cast<float>(vx + p.pull_a * std::sin(static_cast<double>(p.angle_a)));
  vx = static_cast<float>(vx + p.pull_b * std::sin(static_cast<double>(p.angle_b)));
  float vy = static_cast<float>(vy1 + 0.05 / (1.0 + p.age));
  vy = static_cast<float>(vy + p.pull_a * std::cos(static_cast<double>(p.angle_a)));
  vy = static_cast<float>(vy + p.pull_b * std::cos(static_cast<double>(p.angle_b)));
  const particles_piece& q = particles_pieces[7];
  EXPECT_EQ(q.vx, vx);
  EXPECT_EQ(q.vy, vy);
  EXPECT_EQ(q.ax, static_cast<float>(p.ax * 0.9));
  EXPECT_EQ(q.x, static_cast<float>(p.x + 0.05 * vx));
  EXPECT_EQ(q.y, static_cast<float>(p.y + 0.05 * vy));
  EXPECT_EQ(q.angle_a, p.angle_a + da);
  EXPECT_EQ(q.age, p.age + static_cast<float>(p.age_rate * 0.004));
}

// The batched steps against the plain ones, bit for bit, on random pieces: the whole set and
// odd counts, with the states that take the plain way (angles past the short sine's range,
// pulls that leave a float on a rounding edge, near-zero and denormal values); four lanes and
// eight (where the machine has them).
TEST(ParticlesKernels, BatchedStepsEqualThePlainSteps) {
  std::mt19937 rng(4711);
  auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto piece = [&](int32_t i) {
    particles_piece p{};
    p.x = uni(-300, 3000), p.y = uni(-300, 2000), p.z = uni(-20, 40);
    p.vx = uni(-8, 8), p.vy = uni(-8, 8), p.vz = uni(-0.1f, 0.2f);
    p.ax = uni(-3, 3), p.ay = uni(-3, 3), p.az = uni(-1, 1);
    p.age_rate = uni(0.5f, 1.0f), p.age = uni(0, 400);
    p.angle_a = uni(-400, 400), p.turn_a = uni(0.003f, 0.012f), p.pull_a = uni(0, 0.0156f);
    p.angle_b = uni(-400, 400), p.turn_b = uni(0.003f, 0.012f), p.pull_b = uni(0, 0.0156f);
    p.wobble = uni(0, 6.3f);
    switch (i % 11) {
      case 1: p.angle_a = uni(65000, 70000); break;  // past the short sine's range
      case 2: p.angle_b = -1e9f; break;
      case 3: p.vx = 0, p.vy = 1e-30f; break;
      case 4: p.ax = 1.4e-45f, p.ay = -1.4e-45f, p.az = 0; break;
      case 5: p.pull_a = 1.0f, p.pull_b = 3.0f, p.vx = uni(-1e-6f, 1e-6f); break;
      case 6: p.angle_a = 1.5707964f, p.angle_b = 3.1415927f; break;
      case 7:  // the rates' angle past the range; angles small enough to show every bit of the rates
        p.wobble = i % 2 ? 3000.0f + static_cast<float>(i % 5) : 1e8f;
        p.angle_a = 0.0f, p.angle_b = -0.001f;
        break;
      case 8: p.turn_a = 0.0f, p.turn_b = -0.0f; break;  // rates of either zero
      default: break;
    }
    return p;
  };
  struct Case {
    int32_t count, steps;
  };
  std::vector<Case> cases = {{particles_count, 1}, {1, 20}, {3, 20}, {4, 1}, {5, 255}, {63, 7}, {64, 2}, {67, 20}};
  for (const int32_t lanes : {4, 8}) {
    for (const Case& c : cases) {
      std::vector<particles_piece> fast(c.count), plain;
      for (int32_t i = 0; i < c.count; ++i) fast[i] = piece(i);
      plain = fast;
      // Every other piece, in a shuffled order, as the tick names them.
      std::vector<int32_t> index;
      for (int32_t i = 0; i < c.count; i += c.count > 100 ? 2 : 1) index.push_back(i);
      std::shuffle(index.begin(), index.end(), rng);
      particles_steps_lanes(fast.data(), index.data(), static_cast<int32_t>(index.size()), c.steps, 22020, lanes);
      for (int32_t i : index) particles_steps_ref(&plain[i], c.steps, 22020);
      for (int32_t i = 0; i < c.count; ++i)
        ASSERT_EQ(std::memcmp(&fast[i], &plain[i], sizeof(particles_piece)), 0)
            << lanes << " lanes, " << c.count << " pieces, piece " << i;
    }
  }
}

// The reveal's alpha from the mask against its plain loop, bit for bit, on a 1280 x 720 frame's
// pixels and small odd counts, starting at odd pixels; the pixels past the count keep their bytes.
TEST(ParticlesKernels, RevealAlphaEqualsThePlainLoop) {
  std::mt19937 rng(2026);
  struct Case {
    int32_t w, h, start;
  };
  const Case cases[] = {{1280, 720, 0}, {1, 1, 0}, {3, 1, 1}, {7, 5, 3}, {13, 11, 0}, {63, 1, 0},
                        {64, 1, 1}, {65, 3, 5}, {129, 7, 2}, {255, 1, 17}};
  for (const Case& c : cases) {
    const int64_t n = int64_t{c.w} * c.h, total = n + c.start + 19;
    std::vector<uint32_t> fast(static_cast<size_t>(total)), plain;
    for (uint32_t& v : fast) v = static_cast<uint32_t>(rng());
    std::vector<uint8_t> level(static_cast<size_t>(total)), table(256);
    for (uint8_t& v : level) v = static_cast<uint8_t>(rng());
    for (uint8_t& v : table) v = static_cast<uint8_t>(rng());

    plain = fast;
    particles_alpha_from_levels(reinterpret_cast<uint8_t*>(fast.data() + c.start), level.data() + c.start, n,
                                table.data());
    particles_alpha_from_levels_ref(reinterpret_cast<uint8_t*>(plain.data() + c.start), level.data() + c.start, n,
                                    table.data());
    for (int64_t i = 0; i < total; ++i)
      ASSERT_EQ(fast[size_t(i)], plain[size_t(i)]) << "alpha " << c.w << "x" << c.h << " pixel " << i;
  }
}

// The short sine and cosine stay within 2^-50 of the library's (the steps allow 2^-48).
TEST(ParticlesKernels, ShortSineIsNearTheLibrarys) {
  std::mt19937 rng(99);
  std::vector<double> xs;
  for (int i = 0; i < 40000; ++i) xs.push_back(std::uniform_real_distribution<float>(-65536, 65536)(rng));
  for (int i = 0; i < 20000; ++i) xs.push_back(std::uniform_real_distribution<float>(-8, 8)(rng));
  // Floats nearest the multiples of pi / 2, where the reduction cancels most.
  for (int k = -4000; k <= 4000; k += 3) {
    const float f = static_cast<float>(k * 1.5707963267948966);
    xs.push_back(f);
    xs.push_back(std::nextafter(f, 1e9f));
    xs.push_back(std::nextafter(f, -1e9f));
  }
  xs.push_back(0.0), xs.push_back(-0.0), xs.push_back(65536.0), xs.push_back(1e-30);
  while (xs.size() % 4) xs.push_back(1.0);
  double worst = 0;
  for (size_t i = 0; i < xs.size(); i += 4) {
    double s[4], c[4];
    particles_sincos4(&xs[i], s, c);
    for (int l = 0; l < 4; ++l) {
      worst = std::max(worst, std::fabs(s[l] - std::sin(xs[i + l])));
      worst = std::max(worst, std::fabs(c[l] - std::cos(xs[i + l])));
    }
  }
  EXPECT_LE(worst, std::ldexp(1.0, -50));
}

// The flake's and streamer's corners by the short sines equal the plain ones bit for bit, near
// the edges of the short sine's range, at zero turns and beyond the range too.
TEST(ParticlesKernels, ShapeCornersEqualThePlainOnes) {
  std::mt19937 rng(7);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  for (int i = 0; i < 6000; ++i) {
    float x = uni(-100, 2660), y = uni(-100, 1540), size = uni(1, 40);
    float spin = uni(-400, 400), tilt = uni(-800, 800), roll = uni(-400, 400);
    switch (i % 13) {
      case 1: spin = uni(65530, 65536); break;
      case 2: tilt = 70000.0f; break;
      case 3: tilt = 0.0f, roll = 0.0f; break;  // the white flakes
      case 4: spin = 0.0f, tilt = 0.0f, roll = 0.0f; break;
      case 5: spin = -1.5707964f, roll = 3.1415927f; break;
      case 6: size = std::numeric_limits<float>::quiet_NaN(); break;
      case 7: x = std::numeric_limits<float>::infinity(), size = 1e-30f; break;
      case 8: tilt = -0.0f, spin = 1e-30f; break;
      default: break;
    }
    poly_point fast[4], plain[4];
    particles_flake_points(i % 2, x, y, size, spin, tilt, roll, fast);
    particles_flake_points_ref(i % 2, x, y, size, spin, tilt, roll, plain);
    ASSERT_EQ(std::memcmp(fast, plain, sizeof fast), 0) << i;
    if (i % 5) continue;
    poly_point fast_s[64], plain_s[64];
    particles_streamer_points(i / 5 - 3, x, y, size, spin, tilt, roll, fast_s);
    particles_streamer_points_ref(i / 5 - 3, x, y, size, spin, tilt, roll, plain_s);
    ASSERT_EQ(std::memcmp(fast_s, plain_s, sizeof fast_s), 0) << "streamer " << i;
  }
}

TEST(ParticlesTiming, IntroFlakesRevealAndFade) {
  struct Case {
    int32_t elapsed, intro, flakes;
  };
  for (const Case& c : {Case{0, 255, 0}, Case{2500, 255, 0}, Case{4000, 255, 6144}, Case{4500, 128, 8192},
                        Case{5000, 0, 10240}, Case{5001, 0, 0}}) {
    EXPECT_EQ(particles_intro_opacity(c.elapsed), c.intro) << c.elapsed;
    EXPECT_EQ(particles_flake_count(c.elapsed), c.flakes) << c.elapsed;
  }
  uint8_t t[256];
  particles_reveal_table(13001, t);
  EXPECT_EQ(t[255], 0);
  particles_reveal_table(13030, t);
  EXPECT_EQ(t[255], 17);
  EXPECT_EQ(t[254], 0);
  particles_reveal_table(13000 + 30 * 269, t);
  EXPECT_EQ(t[1], 255);
  EXPECT_EQ(t[0], 0);
  // Level t = (elapsed - 13000) / 30; entry v is 17 (v + t - 255) held in 0 .. 255.
  struct Level {
    int32_t elapsed, v, want;
  };
  for (const Level& l : {Level{16029, 155, 0}, Level{16029, 156, 17}, Level{16029, 169, 238},  // t 100
                         Level{16029, 170, 255}, Level{13359, 244, 0}, Level{13359, 245, 17},   // t 11
                         Level{13359, 250, 102}, Level{13359, 255, 187}, Level{20000, 22, 0},   // t 233
                         Level{20000, 23, 17}, Level{20000, 30, 136}, Level{20000, 37, 255}}) {
    particles_reveal_table(l.elapsed, t);
    EXPECT_EQ(t[l.v], l.want) << l.elapsed << " level " << l.v;
  }
  struct Fade {
    int32_t elapsed, pos, opacity;
  };
  for (const Fade& f : {Fade{12999, 0, 255}, Fade{13000, 0, 255}, Fade{19000, 0, 0}, Fade{16000, 0, 128},
                        Fade{14979, 19799, 255}, Fade{14980 + 6000, 19799, 0}})
    EXPECT_EQ(particles_fade_opacity(f.elapsed, f.pos), f.opacity) << f.elapsed << " " << f.pos;
}

// A 32-bit picture of w x h filled with one value.
image picture(int32_t w, int32_t h, uint32_t v) {
  image img{};
  img.kind = 2;
  img.width = w, img.height = h;
  mem_alloc(&img.pixels, int64_t{w} * h * 4, 1);
  for (int64_t i = 0; i < int64_t{w} * h; ++i) reinterpret_cast<uint32_t*>(img.pixels)[i] = v;
  return img;
}

// Piece p takes palette pixel p mod the width, each channel x 220 / 255 rounded down; black
// without a palette.
TEST(ParticlesShapes, PieceColoursScaleThePaletteBy220Of255) {
  const image keep = particles_img.palette;
  const uint32_t px[3] = {0x00FF8001u, 0x0010FE7Fu, 0x00000000u};
  particles_img.palette = image{};
  particles_img.palette.kind = 2;
  particles_img.palette.width = 3;
  particles_img.palette.height = 1;
  particles_img.palette.pixels = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(px));
  struct Colour {
    int32_t p;
    uint8_t r, g, b;
  };
  // 255 -> 220, 128 -> 110, 16 -> 13, 254 -> 219, 127 -> 109, 1 -> 0.
  for (const Colour& c : {Colour{0, 220, 110, 0}, Colour{4, 13, 219, 109}, Colour{8, 0, 0, 0},
                          Colour{9, 220, 110, 0}}) {
    uint8_t rgb[3] = {1, 1, 1};
    particles_piece_colour(c.p, rgb);
    EXPECT_EQ(rgb[0], c.r) << c.p;
    EXPECT_EQ(rgb[1], c.g) << c.p;
    EXPECT_EQ(rgb[2], c.b) << c.p;
  }
  particles_img.palette = image{};
  uint8_t rgb[3] = {1, 1, 1};
  particles_piece_colour(4, rgb);
  EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0);
  particles_img.palette = keep;
}

TEST(ParticlesShapes, FlakeHitTestAndStickColour) {
  SmallScreen sc(40, 30);
  if (!coltab) gfx_init();
  std::vector<uint32_t> canvas(80 * 60, 0);
  const particles_canvas_ref c{canvas.data(), 80, 60};
  image hit = picture(80, 60, 0xFF102030u);
  const uint8_t red[3] = {200, 0, 0};
  uint8_t target[3] = {1, 2, 3};
  // Tested up to size 15; a hit hands over the picture's colour.
  EXPECT_EQ(particles_draw_flake(c, red, 0, 40, 30, 15.0f, 0, target, 0, 0, 0, 255, &hit), 0);  // corners off canvas
  EXPECT_EQ(particles_draw_flake(c, red, 0, 40, 30, 5.0f, 0, target, 0, 0, 0, 255, &hit), 1);
  EXPECT_EQ(target[0], 0x10);
  EXPECT_EQ(target[1], 0x20);
  EXPECT_EQ(target[2], 0x30);
  EXPECT_EQ(canvas[30 * 80 + 40], 0x00C80000u);
  uint8_t t2[3] = {9, 9, 9};
  EXPECT_EQ(particles_draw_flake(c, red, 0, 40, 30, 15.01f, 0, t2, 0, 0, 0, 255, &hit), 0);
  // Near the top-left corner some test point falls outside: no hit, target unchanged.
  EXPECT_EQ(particles_draw_flake(c, red, 0, 3, 3, 5.0f, 0, t2, 0, 0, 0, 255, &hit), 0);
  EXPECT_EQ(t2[0], 9);
  // Opaque white is not logo.
  image white = picture(80, 60, 0xFFFFFFFFu);
  EXPECT_EQ(particles_draw_flake(c, red, 0, 40, 30, 5.0f, 0, t2, 0, 0, 0, 255, &white), 0);

  // The size limit and the canvas, either side: a flake hits up to 2 x size = 30; each probe
  // truncated toward zero must lie in 0 .. canvas - 1. All four corners and so the mean point
  // sit on the one place given.
  struct Probe {
    float size, x, y;
    int hits;
  } probes[] = {{14.5f, 20, 20, 1},  {15.0f, 20, 20, 1},  {15.01f, 20, 20, 0}, {16.0f, 20, 20, 0},
                {5.0f, -0.5f, 20, 1}, {5.0f, -1.0f, 20, 0}, {5.0f, 79.9f, 20, 1}, {5.0f, 80.0f, 20, 0},
                {5.0f, 20, -0.9f, 1}, {5.0f, 20, -1.0f, 0}, {5.0f, 20, 59.5f, 1}, {5.0f, 20, 60.0f, 0}};
  for (const Probe& q : probes) {
    const poly_point at[4] = {{q.x, q.y}, {q.x, q.y}, {q.x, q.y}, {q.x, q.y}};
    EXPECT_EQ(particles_flake_hit(at, q.size, 80, 60, nullptr, &hit), q.hits) << q.size << " at " << q.x << "," << q.y;
  }

  // Stuck 1000 ms ago: halfway to the target; 2000 ms and later: the target.
  uint8_t tg[3] = {0, 100, 255};
  eng_time_ms = 5000;
  particles_draw_flake(c, red, 0, 40, 30, 5.0f, 4000, tg, 0, 0, 0, 255, nullptr);
  EXPECT_EQ(canvas[30 * 80 + 40], uint32_t{200 + ((0 - 200) * 128 >> 8)} << 16 | uint32_t{50} << 8 | 127);
  particles_draw_flake(c, red, 0, 40, 30, 5.0f, 2000, tg, 0, 0, 0, 255, nullptr);
  EXPECT_EQ(canvas[30 * 80 + 40], 0x000064FFu);
  // Tumble: tilt and roll 0 leave ox = X, oy = Y cos(spin).
  float ox, oy;
  particles_tumble(3.0f, 4.0f, 0.0f, 0.5f, 0.0f, 0.0f, &ox, &oy);
  EXPECT_EQ(ox, 3.0f);
  EXPECT_EQ(oy, static_cast<float>(4.0f * std::cos(0.5)));
  // A streamer fills its band and never reports a hit.
  std::fill(canvas.begin(), canvas.end(), 0u);
  particles_draw_streamer(c, red, 32, 40, 10, 4.0f, 0.3f, 1.0f, 0.2f, 255);
  int lit = 0;
  for (uint32_t v : canvas) lit += v == 0x00C80000u;
  EXPECT_GT(lit, 10);
  img_free(&hit);
  img_free(&white);
}

// Composition on a 40 x 30 frame with test pictures; the pieces are reset.
struct Scene {
  SmallScreen sc{40, 30};
  particles_canvas_ref c{};
  Scene(bool with_palette) {
    if (!coltab) gfx_init();
    particles_release();
    if (with_palette) particles_img.palette = picture(8, 1, 0xFF808080u);
    particles_img.intro = picture(80, 60, 0xFF000000u);
    particles_img.hit = picture(80, 60, 0xFFFFFFFFu);
    particles_img.shown = picture(80, 60, 0xFF0000FFu);
    particles_img.mask.kind = 1;
    particles_img.mask.width = 80, particles_img.mask.height = 60;
    mem_alloc(&particles_img.mask.pixels, 80 * 60, 1);
    std::memset(particles_img.mask.pixels, 200, 80 * 60);
    particles_block b{};
    particles_reset(&b);
    c = particles_canvas();
  }
  ~Scene() { particles_release(); }
  std::vector<uint32_t> frame(int32_t elapsed) {
    std::vector<uint32_t> f(40 * 31, 0xDEADBEEFu);
    particles_compose(c, elapsed, f.data());
    EXPECT_EQ(f[40 * 30], 0xDEADBEEFu);
    f.resize(40 * 30);
    return f;
  }
};

bool all_white(const std::vector<uint32_t>& f) {
  for (uint32_t v : f)
    if ((v & 0xFFFFFFu) != 0xFFFFFFu) return false;
  return true;
}

TEST(ParticlesCompose, IntroRevealAndReduction) {
  Scene s(false);
  ASSERT_NE(s.c.px, nullptr);
  EXPECT_EQ(s.c.w, 80);
  EXPECT_EQ(s.c.h, 60);
  // The intro at full opacity before the flakes: black everywhere.
  for (uint32_t v : s.frame(1000)) ASSERT_EQ(v & 0xFFFFFFu, 0u);
  // After 5000 neither the intro nor the flakes are drawn, nor anything of the picture until
  // its first level rises.
  EXPECT_TRUE(all_white(s.frame(5001)));
  EXPECT_TRUE(all_white(s.frame(13000)));
  EXPECT_TRUE(all_white(s.frame(13001)));
  EXPECT_FALSE(all_white(s.frame(13000 + 30 * 60)));
  // Level 200 is full long before 23,000 ms: the picture shows, exactly, reduced 2 x 2.
  for (uint32_t v : s.frame(23000)) ASSERT_EQ(v & 0xFFFFFFu, 0x0000FFu);
  // A mask smaller than the picture skips the reveal.
  particles_img.mask.height = 10;
  EXPECT_TRUE(all_white(s.frame(23000)));
}

TEST(ParticlesCompose, PiecesDrawAndTheCanvasFollowsTheFrame) {
  Scene s(true);
  // Fly the pieces for a while in 16 ms ticks.
  for (int32_t t = 0; t < 3400; t += 16) particles_tick(16, t);
  const std::vector<uint32_t> f = s.frame(3400);
  int grey = 0;
  for (uint32_t v : f) grey += (v & 0xFFFFFFu) != 0xFFFFFFu && (v & 0xFFFFFFu) != 0;
  EXPECT_GT(grey, 0);
  // Same state, same frame.
  EXPECT_EQ(s.frame(3400), f);
  // Sliders are read by nothing.
  particles_live.red = 200, particles_live.green = 17, particles_live.blue = 3;
  EXPECT_EQ(s.frame(3400), f);
  // A new frame size gets a new canvas of twice its size.
  SmallScreen bigger(48, 36);
  const particles_canvas_ref c2 = particles_canvas();
  EXPECT_EQ(c2.w, 96);
  EXPECT_EQ(c2.h, 72);
}

// Fitted pictures keep their shape, centred over their padding: a wide picture shrunk into a
// square gets bands above and below, a tall 8-bit one bands left and right.
TEST(ParticlesSource, PicturesFitTheCanvasKeepingTheirShape) {
  image wide = picture(16, 8, 0x80C0A060u);
  ASSERT_TRUE(particles_fit_picture(&wide, 8, 8, 0xFFFFFFFFu));
  ASSERT_EQ(wide.width, 8);
  ASSERT_EQ(wide.height, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(reinterpret_cast<const uint32_t*>(wide.pixels)[y * 8 + x],
                y >= 2 && y < 6 ? 0x80C0A060u : 0xFFFFFFFFu)
          << x << ", " << y;
  image tall{};
  img_alloc8(&tall, 4, 8);
  std::memset(tall.pixels, 200, 4 * 8);
  ASSERT_TRUE(particles_fit_picture(&tall, 8, 8, 0));
  ASSERT_EQ(tall.kind, 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(tall.pixels[y * 8 + x], x >= 2 && x < 6 ? 200 : 0) << x << ", " << y;
  // Already the canvas's size, or empty: left alone.
  uint8_t* kept = tall.pixels;
  ASSERT_TRUE(particles_fit_picture(&tall, 8, 8, 0));
  EXPECT_EQ(tall.pixels, kept);
  image none{};
  EXPECT_TRUE(particles_fit_picture(&none, 8, 8, 0));
  EXPECT_EQ(none.pixels, nullptr);
  img_free(&wide);
  img_free(&tall);
}

TEST(ParticlesSource, MessagesReportTheBlock) {
  SmallScreen sc(40, 30);
  particles_block row{};
  for (int32_t msg : {1, 3, 5, 6, 7, 8, 10, 12, 13, 16, 255 + 256}) {
    const source_ctx c = sc.send(particles_proc, msg, &row, 0, "r,1");
    EXPECT_EQ(c.live_block, static_cast<void*>(&particles_live));
    EXPECT_EQ(c.block_size, 16);
  }
  // A tick of 0 ms moves nothing; a render of a row without pictures still writes its frame.
  const std::vector<particles_piece> s0 = snapshot();
  row.start_ms = eng_time_ms - 3000;
  sc.send(particles_proc, SRC_MSG_TICK, &row, 0);
  EXPECT_TRUE(same(s0));
  particles_release();
  sc.send(particles_proc, SRC_MSG_RENDER, &row);
  for (int i = 0; i < 40 * 30; ++i) ASSERT_EQ(sc.frame[i] & 0xFFFFFFu, 0xFFFFFFu) << i;
  EXPECT_EQ(sc.frame[40 * 30], 0xDEADBEEFu);
  particles_release();
}
}  // namespace

namespace {
// The pack's pictures are made for a 1280 x 720 output (2560 x 1440): at 640 x 360 they are
// fitted to the 1280 x 720 canvas. Expected values from the pack generator's shapes: the badge
// centre lies in its red band (200, 40, 50); the intro logo's body, an ellipse about (560, 390)
// of the 1280 x 720 design, is (70, 120, 50) on white, so it covers frame pixel (280, 195) and
// leaves (560, 300) white, where the cut-off top-left quarter showed it the other way round.
TEST(ParticlesRun, LogoAndBadgeFitTheCanvasAt640x360) {
  testsup::SourceRun run;
  testsup::source_run_options o;
  o.width = 640, o.height = 360;
  ASSERT_TRUE(run.start("particles", 0, o));
  for (const image* i : {&particles_img.hit, &particles_img.shown, &particles_img.mask, &particles_img.intro}) {
    EXPECT_EQ(i->width, 1280);
    EXPECT_EQ(i->height, 720);
  }
  ASSERT_NE(particles_img.hit.pixels, nullptr);
  const auto* hit = reinterpret_cast<const uint32_t*>(particles_img.hit.pixels);
  EXPECT_EQ(hit[360 * 1280 + 640], 0xFFC82832u);
  EXPECT_EQ(hit[0], 0xFFFFFFFFu);
  ASSERT_NE(particles_img.mask.pixels, nullptr);
  EXPECT_GT(particles_img.mask.pixels[360 * 1280 + 640], 250);
  EXPECT_EQ(particles_img.mask.pixels[0], 0);
  // Before the first emitter (750 ms) the frame is the intro logo on white.
  ASSERT_EQ(run.frames(10), 10);
  const uint32_t* f = run.picture();
  EXPECT_EQ(f[195 * 640 + 280] & 0xFFFFFFu, 0x467832u);
  EXPECT_EQ(f[300 * 640 + 560] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(f[0] & 0xFFFFFFu, 0xFFFFFFu);
}
}  // namespace
