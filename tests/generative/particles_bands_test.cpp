// The particle source's frame in bands of rows: the canvas, the frame, the pieces (colours
// taken on, sticking) and the revealed picture equal the plain composition's, on odd sizes and
// at 1280 x 720, drawn alone or with helper threads taking bands (ThreadSanitizer); the depth
// order equals the stable sort.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "sources/generative/particles/particles.h"
#include "sources/generative/particles/particles_kernels.h"
#include "tests/generative/gen_test_frame.h"

namespace {
using gentest::SmallScreen;

TEST(ParticlesBands, DepthOrderIsTheStableSort) {
  std::mt19937 rng(41);
  std::vector<particles_piece> pieces(3001);
  const float odd[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), 1e-42f, -1e-42f, 3.5f, -3.5f};
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      // Many ties (quarters), both zeros, infinities and tiny values among them.
      const uint32_t r = rng();
      pieces[i].z = r % 5 == 0 ? odd[r / 5 % 8] : static_cast<float>(static_cast<int32_t>(r % 200) - 100) * 0.25f;
      if (round == 2 && i == 1500) pieces[i].z = std::numeric_limits<float>::quiet_NaN();
    }
    for (int32_t n : {1, 2, 17, 3001}) {
      std::vector<int32_t> want(static_cast<size_t>(n)), got(static_cast<size_t>(n), -1);
      particles_depth_order_ref(pieces.data(), n, want.data());
      particles_depth_order(pieces.data(), n, got.data());
      ASSERT_EQ(got, want) << "round " << round << " n " << n;
    }
  }
}

image random_picture(uint32_t seed, int32_t w, int32_t h, uint32_t white_every) {
  image img{};
  img_alloc32(&img, w, h);
  uint32_t* px = reinterpret_cast<uint32_t*>(img.pixels);
  // Blocks of 8 x 8 pixels: pieces' probes land in one often; some blocks all white.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t b = (uint32_t(y / 8) * 7919u + uint32_t(x / 8) * 104729u) ^ 0x5bd1e995u;
      const uint32_t fine = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ seed) * 2654435761u;
      px[int64_t{y} * w + x] = b % white_every == 0 ? 0xFFFFFFFFu : (b * 2654435761u) ^ (fine >> 8 & 0x0F0F0Fu);
    }
  return img;
}

// Pictures for a w x h frame, sizes a little off the canvas's, and pieces spread over the
// canvas and `margin` pixels around it at every depth, some stuck, some turning to their target
// colour.
struct BandScene {
  SmallScreen sc;
  particles_canvas_ref c{};
  std::vector<particles_piece> pieces;
  BandScene(int32_t w, int32_t h, uint32_t seed, int32_t margin = 60) : sc(w, h) {
    if (!coltab) gfx_init();
    particles_release();
    std::mt19937 rng(seed);
    const int32_t cw = 2 * w, ch = 2 * h;
    particles_img.palette = random_picture(rng(), 13, 1, 1000);
    particles_img.hit = random_picture(rng(), cw + 1, ch - 1, 3);
    particles_img.intro = random_picture(rng(), cw - 3, ch + 2, 1000);
    particles_img.shown = random_picture(rng(), cw - 1, ch + 3, 1000);
    img_alloc8(&particles_img.mask, cw - 1, ch + 3);
    for (int64_t i = 0; i < int64_t{cw - 1} * (ch + 3); ++i)
      particles_img.mask.pixels[i] = uint8_t((uint32_t(i) * 2654435761u ^ seed) >> 13);
    particles_block b{};
    particles_reset(&b);
    eng_time_ms = 100000;
    for (int32_t i = 0; i < particles_count; ++i) {
      particles_piece& p = particles_pieces[i];
      p.x = float(int32_t(rng() % uint32_t(cw + 2 * margin)) - margin) + float(rng() % 64) / 64.0f;
      p.y = float(int32_t(rng() % uint32_t(ch + 2 * margin)) - margin) + float(rng() % 64) / 64.0f;
      // d from -2 to 42 in quarters (ties), mostly small: few large shapes on the large canvas.
      const uint32_t r = rng() % 100;
      p.z = float(r < 85 ? int32_t(rng() % 57) - 48 : r < 95 ? int32_t(rng() % 32) + 9 : int32_t(rng() % 88) + 41) * 0.25f;
      p.angle_a = float(rng() % 6283) / 1000.0f;
      p.angle_b = float(rng() % 6283) / 1000.0f;
      p.stuck = rng() % 4 == 0;
      p.countdown = uint8_t(rng() % 3 + 1);
      p.stick_ms = rng() % 3 == 0 ? eng_time_ms - int32_t(rng() % 3000) : 0;
      p.target_r = uint8_t(rng()), p.target_g = uint8_t(rng()), p.target_b = uint8_t(rng());
    }
    pieces.assign(particles_pieces, particles_pieces + particles_count);
    c = particles_canvas();
  }
  ~BandScene() { particles_release(); }

  // The plain frame's canvas, frame, pieces and picture, kept once.
  std::vector<uint32_t> canvas, frame;
  std::vector<particles_piece> after;
  std::vector<uint8_t> shown;

  void compose(int32_t elapsed, int helpers, bool plain) {
    std::memcpy(particles_pieces, pieces.data(), sizeof(particles_piece) * particles_count);
    std::fill(c.px, c.px + int64_t{c.w} * c.h, 0x12345678u);
    std::fill(sc.frame.begin(), sc.frame.end(), 0xDEADBEEFu);
    if (plain) {
      particles_compose_ref(c, elapsed, sc.frame.data());
    } else if (helpers) {
      row_bands_open(helpers + 1);
      std::vector<std::thread> t;
      for (int i = 0; i < helpers; ++i) t.emplace_back(row_bands_help);
      particles_compose(c, elapsed, sc.frame.data());
      row_bands_help();
      for (auto& h : t) h.join();
    } else {
      particles_compose(c, elapsed, sc.frame.data());
    }
  }
  void keep() {
    const image& s = particles_img.shown;
    canvas.assign(c.px, c.px + int64_t{c.w} * c.h);
    frame = sc.frame;
    after.assign(particles_pieces, particles_pieces + particles_count);
    shown.assign(s.pixels, s.pixels + int64_t{s.width} * s.height * 4);
  }
  void expect_kept(const char* what) const {
    const image& s = particles_img.shown;
    if (std::memcmp(canvas.data(), c.px, canvas.size() * 4) != 0) {
      for (size_t i = 0; i < canvas.size(); ++i) ASSERT_EQ(canvas[i], c.px[i]) << what << " canvas pixel " << i;
    }
    ASSERT_EQ(frame, sc.frame) << what;
    ASSERT_EQ(std::memcmp(after.data(), particles_pieces, sizeof(particles_piece) * particles_count), 0) << what;
    ASSERT_EQ(std::memcmp(shown.data(), s.pixels, shown.size()), 0) << what;
  }
};

// The tick's bands of pieces, taken by helpers: every piece due and free steps as the plain
// steps move it, the others stay.
TEST(ParticlesBands, TickTakenByHelpersStepsEveryPiece) {
  SmallScreen sc(64, 36);
  particles_block b{};
  particles_reset(&b);
  std::mt19937 rng(5);
  for (int32_t i = 0; i < particles_count; ++i) particles_pieces[i].stuck = rng() % 5 == 0;
  std::vector<particles_piece> want(particles_pieces, particles_pieces + particles_count);
  const int32_t elapsed = 2000;
  for (particles_piece& p : want)
    if (elapsed >= p.delay_ms && !p.stuck) particles_steps_ref(&p, 3, elapsed);
  row_bands_open(4);
  std::vector<std::thread> t;
  for (int i = 0; i < 3; ++i) t.emplace_back(row_bands_help);
  particles_tick(3, elapsed);
  row_bands_help();
  for (auto& h : t) h.join();
  EXPECT_EQ(std::memcmp(want.data(), particles_pieces, sizeof(particles_piece) * particles_count), 0);
}

struct band_case {
  int32_t w, h, elapsed;
  int32_t margin = 60;
};

// The intro with its flakes, the intro fading as pieces stick, the reveal rising and the near
// pieces fading; a one-pixel frame and odd sizes; one frame of the show's size; pieces far
// around the canvas, whose shapes reach in from up to a few hundred pixels away.
TEST(ParticlesBands, FramesEqualThePlainFrame) {
  const band_case cases[] = {{37, 23, 3700}, {67, 41, 4600},  {1, 1, 4300},
                             {31, 67, 14500}, {67, 9, 21000}, {1280, 720, 4700},
                             {67, 41, 4600, 500}, {31, 67, 14500, 480}, {1280, 720, 21000, 470}};
  uint32_t seed = 1;
  for (const band_case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " at " << k.elapsed);
    SCOPED_TRACE(testing::Message() << "margin " << k.margin);
    BandScene s(k.w, k.h, seed++, k.margin);
    ASSERT_NE(s.c.px, nullptr);
    s.compose(k.elapsed, 0, true);
    s.keep();
    // The pieces take colours from the picture under them on the larger frames.
    if (k.w > 30) {
      EXPECT_NE(std::memcmp(s.after.data(), s.pieces.data(), s.pieces.size() * sizeof(particles_piece)), 0);
    }
    // Alone, the bands run in order on this thread (a few sizes: each frame costs 19,800
    // pieces' shapes under the sanitizers).
    if (k.w < 40) {
      s.compose(k.elapsed, 0, false);
      s.expect_kept("alone");
    }
    s.compose(k.elapsed, 3, false);
    s.expect_kept("three helpers");
  }
}
}  // namespace
