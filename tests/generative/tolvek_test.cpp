// The maker-logo screen: its animation step, the blur radius, the dotted step, the fire kernel
// against its reference, the rows' shifts, the enlarged layer, the terminal lines and whole
// renders on small frames with and without its pictures.
// Values the tests call worked out come from tests/worked_values.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/model.h"
#include "core/pack.h"
#include "gfx/pe_kernels.h"
#include "gfx/render_slot.h"
#include "gfx/scale.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/generative/tolvek.h"
#include "sources/generative/tolvek_kernels.h"
#include "tests/generative/gen_test_frame.h"
#include "tests/test_support.h"

namespace {
// The drawing tables (weights, colour table) the kernels read.
struct TolvekGfxTables : ::testing::Environment {
  void SetUp() override {
    if (!coltab) gfx_init();
  }
};
const auto* const tolvek_gfx_tables = ::testing::AddGlobalTestEnvironment(new TolvekGfxTables);

using gentest::SmallScreen;

TEST(Tolvek, ResetThenOneTick) {
  tolvek_reset();
  tolvek_tick(16);
  EXPECT_FLOAT_EQ(tolvek_state.angle_z, 0.08f);
  EXPECT_FLOAT_EQ(tolvek_state.angle_x, 0.184f);
  EXPECT_FLOAT_EQ(tolvek_state.blur_phase, -0.12f);
  EXPECT_FLOAT_EQ(tolvek_state.face_phase, 0.39269908f);
  EXPECT_EQ(tolvek_state.step_count, 1);
  EXPECT_EQ(tolvek_state.scroll_row, 16);
  // The camera sits 200 units back.
  EXPECT_EQ(tolvek_state.logo_camera.m[14], -200.0f);
  EXPECT_EQ(tolvek_state.logo_camera.m[0], 1.0f);
}

// The blur's largest radius: trunc((0.5 + 0.5 sin(blur phase)) x 64 + 32), from 32 to 96; the
// phase after one 16 ms tick from the reset is -0.12 (0.44011 x 64 = 28.17); at pi (as a float)
// the sine is just below 0.
TEST(Tolvek, BlurRadiusFollowsThePhaseFrom32To96) {
  struct radius_case {
    float phase;
    int32_t radius;
  };
  for (const radius_case& c : {radius_case{0.0f, 64}, radius_case{1.4f, 95}, radius_case{-1.5707964f, 32},
                               radius_case{1.0f, 90}, radius_case{-0.12f, 60}, radius_case{3.1415927f, 63}})
    EXPECT_EQ(tolvek_blur_radius(c.phase), c.radius) << c.phase;
}

TEST(Tolvek, CountersWrap) {
  const struct {
    int32_t scroll, dt, scroll_after;
    uint8_t steps, steps_after;
  } cases[] = {{120, 16, 8, 31, 0}, {0, 0, 0, 5, 6}, {127, 255, 126, 30, 31}, {64, 64, 0, 0, 1}};
  for (const auto& c : cases) {
    tolvek_reset();
    tolvek_state.scroll_row = c.scroll;
    tolvek_state.step_count = c.steps;
    tolvek_tick(c.dt);
    EXPECT_EQ(tolvek_state.scroll_row, c.scroll_after) << c.scroll << "+" << c.dt;
    EXPECT_EQ(tolvek_state.step_count, c.steps_after) << int{c.steps};
  }
}

TEST(Tolvek, DottedStepRisesAndFalls) {
  const int32_t cases[][2] = {{0, 2}, {1, 3}, {15, 17}, {16, 17}, {17, 16}, {30, 3}, {31, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(tolvek_dotted_step(static_cast<uint8_t>(c[0])), c[1]) << c[0];
}

// The dotted drawer moves each corner away from (320, 240) by s = sin(face phase) / 6 + 1.2,
// in floats, truncated toward zero. Worked by hand for the corners (619, 100), (100, 400) and
// the centre: at phase pi/6 (as a float) s = 0.5 / 6 + 1.2 = 1.2833333, so 299 x s = 383.717
// and -140 x s = -179.667 give (703, 60), -220 x s and 160 x s give (37, 445); at pi/2 s =
// 1.3666667 gives (728, 48) and (19, 458). The centre stays; the corners move in place.
TEST(Tolvek, DottedCornersSpreadByTheFacePhase) {
  struct corners_case {
    float phase;
    int32_t ax, ay, bx, by;
  } cases[] = {{0.52359879f, 703, 60, 37, 445}, {1.5707964f, 728, 48, 19, 458}};
  SmallScreen screen(760, 480);
  for (const corners_case& c : cases) {
    vertex a{}, b{}, centre{};
    a.sx = 619, a.sy = 100;
    b.sx = 100, b.sy = 400;
    centre.sx = 320, centre.sy = 240;
    face f{};
    f.a = &a, f.b = &b, f.c = &centre;
    tolvek_state.face_phase = c.phase;
    tolvek_draw_dotted(screen.frame.data(), 0, &f);
    EXPECT_EQ(a.sx, c.ax) << c.phase;
    EXPECT_EQ(a.sy, c.ay) << c.phase;
    EXPECT_EQ(b.sx, c.bx) << c.phase;
    EXPECT_EQ(b.sy, c.by) << c.phase;
    EXPECT_EQ(centre.sx, 320);
    EXPECT_EQ(centre.sy, 240);
  }
}

TEST(TolvekFire, OnePixelRisesByItsWeights) {
  const int32_t W = 9, H = 8;
  for (auto pass : {tolvek_fire_pass, tolvek_fire_pass_ref}) {
    std::vector<uint32_t> layer(W * H, 0);
    layer[5 * W + 4] = 0x80808080u;  // 128 in every byte at (4, 5)
    pass(layer.data(), W, H);
    std::vector<uint32_t> want(W * H, 0);
    want[4 * W + 3] = want[4 * W + 5] = 0x10101010u;            // 1/8 at (x +- 1, y - 1)
    want[3 * W + 3] = want[3 * W + 4] = want[3 * W + 5] = 0x20202020u;  // 2/8 at y - 2
    EXPECT_EQ(layer, want);
  }
}

TEST(TolvekFire, BorderEndsZero) {
  const int32_t W = 6, H = 5;
  std::vector<uint32_t> layer(W * H, 0xFFFFFFFFu);
  tolvek_fire_pass(layer.data(), W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const bool border = y == 0 || y == H - 1 || x == 0 || x == W - 1;
      // Row H - 2 keeps its inner values (nothing below it to read from in the pass).
      EXPECT_EQ(layer[y * W + x], border ? 0u : 0xFFFFFFFFu) << x << "," << y;
    }
}

TEST(TolvekFire, MatchesTheReferenceOnRandomLayers) {
  std::mt19937 rng(7);
  for (int32_t w : {1, 2, 3, 5, 17, 64, 321}) {
    for (int32_t h : {1, 2, 3, 9}) {
      std::vector<uint32_t> a(static_cast<size_t>(w) * h);
      for (auto& p : a) p = rng();
      std::vector<uint32_t> b = a;
      tolvek_fire_pass(a.data(), w, h);
      tolvek_fire_pass_ref(b.data(), w, h);
      EXPECT_EQ(a, b) << w << "x" << h;
    }
  }
  std::vector<uint32_t> a(size_t{1280} * 720);
  for (auto& p : a) p = rng();
  std::vector<uint32_t> b = a;
  tolvek_fire_pass(a.data(), 1280, 720);
  tolvek_fire_pass_ref(b.data(), 1280, 720);
  EXPECT_EQ(a, b) << "1280x720";
}

// The fire pass row by row from an untouched layer, its rows taken in two bands bottom band
// first, against the in-place reference.
TEST(TolvekFire, RowsFromACopyMatchThePassInPlace) {
  std::mt19937 rng(9);
  const std::pair<int32_t, int32_t> sizes[] = {{1280, 720}, {1, 1}, {2, 5}, {3, 3}, {67, 41}, {31, 2}, {5, 4}};
  for (const auto& [w, h] : sizes) {
    std::vector<uint32_t> layer(static_cast<size_t>(w) * h);
    for (auto& p : layer) p = rng();
    std::vector<uint32_t> want = layer, got(layer.size(), 0xDEADBEEFu);
    tolvek_fire_pass_ref(want.data(), w, h);
    const int32_t mid = h / 2;
    tolvek_fire_rows(got.data(), layer.data(), w, h, mid, h);
    tolvek_fire_rows(got.data(), layer.data(), w, h, 0, mid);
    EXPECT_EQ(got, want) << w << "x" << h;
  }
}

// The add against the mixer's plain add, an odd count's last pixel included.
TEST(TolvekAdd, MatchesTheMixersPlainAdd) {
  std::mt19937 rng(13);
  const std::pair<int32_t, int32_t> sizes[] = {{1280, 720}, {67, 41}, {1, 2}};
  for (const auto& [w, h] : sizes) {
    SmallScreen sc(w, h);
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint32_t> dst(n), src(n);
    for (auto& p : dst) p = rng();
    for (auto& p : src) p = rng();
    for (int32_t level : {0, 1, 77, 127, 128, 130, 200, 255, -5, 300}) {
      if (w == 1280 && level != 128 && level != 130) continue;
      auto want = dst, got = dst;
      mix_add_frames_ref(want.data(), src.data(), level, int64_t(n));
      // An odd frame's last pixel, which the mixer leaves, as the first of a pair.
      if (n & 1) {
        uint32_t d2[2] = {dst[n - 1], 0}, s2[2] = {src[n - 1], 0};
        mix_add_frames_ref(d2, s2, level, 2);
        want[n - 1] = d2[0];
      }
      tolvek_add(got.data(), src.data(), level, int64_t(n));
      ASSERT_EQ(got, want) << w << "x" << h << " level " << level;
    }
  }
}

// Two adds at level 128 in one pass, with and without the copy of what dst held first: the
// plain form against the mixer's plain add done twice, the fast form against the plain form on
// random frames, saturated and black ones, every length from 0 up past a few vector widths.
TEST(TolvekAdd, TwiceInOnePassMatchesTwoAdds) {
  SmallScreen sc(1281, 721);  // the mixer's add stops at the frame's pixel count
  std::mt19937 rng(17);
  const struct {
    const char* name;
    uint32_t mask, fill;  // pixels: (random & mask) | fill
  } kinds[] = {{"random", 0xFFFFFFFFu, 0}, {"bright", 0x0F0F0F0Fu, 0xF0F0F0F0u}, {"black", 0, 0}, {"white", 0, 0xFFFFFFFFu}};
  std::vector<int64_t> lengths = {int64_t{1280} * 720, 67 * 41, 1};
  for (int64_t n = 0; n <= 70; ++n) lengths.push_back(n);
  for (const int64_t n : lengths)
    for (const auto& k : kinds) {
      std::vector<uint32_t> d(size_t(n) + 1), a(size_t(n) + 1), b(size_t(n) + 1);
      for (auto* v : {&d, &a, &b})
        for (auto& p : *v) p = (rng() & k.mask) | k.fill;
      // The mixer's rule, two adds, on the first n pixels (the last an odd pair's first).
      std::vector<uint32_t> want = d;
      for (const auto* src : {&a, &b}) {
        std::vector<uint32_t> s2 = *src;
        if (n & 1) s2[size_t(n)] = 0;
        std::vector<uint32_t> w2 = want;
        mix_add_frames_ref(w2.data(), s2.data(), 128, (n + 1) & ~int64_t{1});
        std::copy(w2.begin(), w2.begin() + n, want.begin());
      }
      for (const bool keeping : {false, true}) {
        std::vector<uint32_t> plain = d, fast = d, kept_plain(size_t(n) + 1, 0x01020304u),
                              kept_fast(size_t(n) + 1, 0x01020304u);
        tolvek_add_twice_ref(plain.data(), a.data(), b.data(), n, keeping ? kept_plain.data() : nullptr);
        tolvek_add_twice(fast.data(), a.data(), b.data(), n, keeping ? kept_fast.data() : nullptr);
        ASSERT_EQ(plain, want) << n << " " << k.name;
        ASSERT_EQ(fast, want) << n << " " << k.name << " keep " << keeping;
        if (keeping) {
          std::vector<uint32_t> first = d;
          first[size_t(n)] = 0x01020304u;
          ASSERT_EQ(kept_plain, first) << n << " " << k.name;
          ASSERT_EQ(kept_fast, first) << n << " " << k.name;
        } else {
          ASSERT_EQ(kept_fast, std::vector<uint32_t>(size_t(n) + 1, 0x01020304u)) << n << " " << k.name;
        }
      }
    }
}

// The rows' sideways moves: lum = (r + g + b) >> 4 of the composite at column 320 (the last
// column when narrower), k = (k - lum + 24) / 2 toward zero from k = 0, shift = (a k) >> 10 with
// a = 256 - |trunc(256 sin(blur phase))|: 256 at phase 0, 256 - 36 = 220 at phase -3. With
// lums 0, 9, 47, 6, 0, 24, 0, 0 the k run 12, 13, -5, 6, 15, 7, 15, 19.
TEST(TolvekShift, RowOffsetsFollowTheCompositesBrightness) {
  struct shift_case {
    int32_t w;
    float phase;
    std::vector<uint32_t> column;
    std::vector<int32_t> want;
  };
  const std::vector<uint32_t> lums = {0, 0x303030, 0xFFFFFF, 0x102030, 0, 0x808080, 0, 0x010203};
  const shift_case cases[] = {
      {330, 0.0f, lums, {3, 3, -2, 1, 3, 1, 3, 4}},
      {330, -3.0f, lums, {2, 2, -2, 1, 3, 1, 3, 4}},
      // k -11, -17 (halves toward zero), 3; the shift rounds toward minus infinity.
      {40, 0.0f, {0xFFFFFF, 0xFFFFFF, 0}, {-3, -5, 0}},
      // 256 sin(0.9655) = 210.5, so a = 46: ten white rows take k down to -22, and 46 x -22 =
      // -1012 stays above -1024, so every shift is -1.
      {330, 0.9655f, std::vector<uint32_t>(10, 0xFFFFFF), std::vector<int32_t>(10, -1)},
  };
  for (const shift_case& c : cases) {
    const int32_t h = static_cast<int32_t>(c.column.size());
    std::vector<uint32_t> frame(size_t(c.w) * h, 0x00FFFFFFu);
    const int32_t probe = c.w > 320 ? 320 : c.w - 1;
    // White elsewhere: a read of another column would count 47 there.
    for (int32_t y = 0; y < h; ++y) frame[size_t(y) * c.w + probe] = c.column[size_t(y)];
    std::vector<int32_t> shift(size_t(h), 99);
    tolvek_row_shifts(frame.data(), c.w, h, c.phase, shift.data());
    EXPECT_EQ(shift, c.want) << c.w << " phase " << c.phase;
  }
}

// The screen's rows move as the post-effects' channel row shift moves each of B, G and R: one
// correction brings a shift into the row, and one of half the row or more moves the other way
// (a narrow frame meets such shifts). The fourth bytes stay.
TEST(TolvekShift, RowsMoveAsThePostEffectsRowShift) {
  std::mt19937 rng(11);
  for (int32_t w : {1, 2, 7, 8, 31, 1280}) {
    SmallScreen sc(w, 1);
    std::vector<int32_t> shifts;
    for (int32_t n = -w; n < 2 * w; n += w > 100 ? 37 : 1) shifts.push_back(n);
    const int32_t h = static_cast<int32_t>(shifts.size());
    std::vector<uint32_t> src(static_cast<size_t>(w) * h), dst(src.size());
    for (auto& p : src) p = rng();
    for (auto& p : dst) p = rng();
    const std::vector<uint32_t> before = dst;
    tolvek_shift_rows(src.data(), dst.data(), shifts.data(), 0, h);
    for (int32_t y = 0; y < h; ++y) {
      // Effective shift: s = n brought into 0..w - 1 once, k = s below half the row, else s - w.
      const int32_t n = shifts[size_t(y)];
      const int32_t s = n < 0 ? n + w : n >= w ? n - w : n;
      const int32_t k = 2 * s < w ? s : s - w;
      for (int32_t x = 0; x < w; ++x) {
        const int64_t i = int64_t{y} * w + x;
        const uint32_t from = x + k >= 0 && x + k < w ? src[size_t(i + k)] & 0x00FFFFFFu : 0u;
        ASSERT_EQ(dst[size_t(i)], (before[size_t(i)] & 0xFF000000u) | from) << w << " n " << n << " x " << x;
      }
    }
  }
}

TEST(Tolvek, EnlargedLayerAt640IsTheLayer) {
  SmallScreen sc(640, 360);
  std::vector<uint32_t> s(640 * 361), o(640 * 361, 0);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint32_t>(i * 2654435761u);
  tolvek_enlarge(o.data(), s.data());
  EXPECT_EQ(0, std::memcmp(o.data(), s.data(), 640 * 360 * 4));
}

// The scaler's weights add up to a little under 1: a flat area keeps its colour within a few
// steps a byte.
bool tolvek_near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) > 3) return false;
  return true;
}

TEST(Tolvek, EnlargedLayerAt1280IsTheTopLeftQuarterDoubled) {
  SmallScreen sc(1280, 720);
  const uint32_t left = 0x00204060u, right = 0x00C0A080u, outside = 0x00FF00FFu;
  std::vector<uint32_t> s(1280 * 721, outside), o(1280 * 721, 0);
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) s[y * 1280 + x] = x < 320 ? left : right;
  tolvek_enlarge(o.data(), s.data());
  int64_t lefts = 0, rights = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      const uint32_t p = o[y * 1280 + x] & 0xFFFFFF;
      ASSERT_FALSE(tolvek_near(p, outside)) << x << "," << y;  // nothing of S beyond its quarter
      if (x < 634) { ASSERT_TRUE(tolvek_near(p, left)) << x << "," << y << " " << p; }
      if (x > 654) { ASSERT_TRUE(tolvek_near(p, right)) << x << "," << y << " " << p; }
      lefts += tolvek_near(p, left);
      rights += tolvek_near(p, right);
    }
  EXPECT_GT(lefts, 630 * 720);
  EXPECT_GT(rights, 620 * 720);
}

TEST(Tolvek, TerminalLines) {
  int n = 0;
  while (tolvek_terminal_lines[n]) ++n;
  EXPECT_EQ(n, 36);
  EXPECT_STREQ(tolvek_terminal_lines[4], "=contant:");
  EXPECT_STREQ(tolvek_terminal_lines[7], "=write to:");
  EXPECT_STREQ(tolvek_terminal_lines[20], "-greets to demo scene!");
  for (int i = 21; i < 36; ++i) EXPECT_STREQ(tolvek_terminal_lines[i], "_");
  const struct {
    char c;
    bool has;
    uint8_t r, g, b;
  } colours[] = {{'_', true, 255, 255, 255}, {'!', true, 255, 192, 0}, {'-', true, 128, 128, 128},
                 {'=', true, 192, 180, 128}, {'#', false, 0, 0, 0},    {'a', false, 0, 0, 0}};
  for (const auto& c : colours) {
    uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(tolvek_line_colour(c.c, rgb), c.has) << c.c;
    if (c.has) { EXPECT_EQ((std::vector<uint8_t>{rgb, rgb + 3}), (std::vector<uint8_t>{c.r, c.g, c.b})) << c.c; }
  }
}

// Row 0's two work frames for a render outside an engine run.
class TolvekWorkFrames {
 public:
  explicit TolvekWorkFrames(size_t pixels) : a_(pixels, 0x11111111u), b_(pixels, 0x22222222u) {
    keep1_ = pe_work_frame(0);
    keep2_ = pe_work_frame2(0);
    pe_work_frame(0) = a_.data();
    pe_work_frame2(0) = b_.data();
  }
  ~TolvekWorkFrames() {
    pe_work_frame(0) = keep1_;
    pe_work_frame2(0) = keep2_;
  }
  uint32_t* a() { return a_.data(); }
  uint32_t* b() { return b_.data(); }

 private:
  std::vector<uint32_t> a_, b_;
  uint32_t* keep1_;
  uint32_t* keep2_;
};

int64_t tolvek_lit_px(const uint32_t* f, int64_t n) {
  int64_t k = 0;
  for (int64_t i = 0; i < n; ++i) k += (f[i] & 0xFFFFFF) != 0;
  return k;
}

// Ticks of 20 ms, each followed by a render; the frame the last render left.
const uint32_t* tolvek_frames(SmallScreen& sc, int frames) {
  uint32_t* var = sc.frame.data();
  for (int k = 0; k < frames; ++k) {
    source_ctx t{};
    t.time_step = 20;
    t.frame = &var;
    tolvek_proc(SRC_MSG_TICK, &t);
    tolvek_proc(SRC_MSG_RENDER, &t);
  }
  return var;
}

// A render leaves the frame on the first work frame's... second: the three buffers rotate.
TEST(TolvekRender, ExchangesTheThreeFrames) {
  for (auto size : {std::pair{64, 48}, std::pair{320, 180}, std::pair{641, 361}}) {
    SmallScreen sc(size.first, size.second);
    const size_t n = sc.frame.size();
    TolvekWorkFrames w(n);
    uint32_t* f = sc.frame.data();
    uint32_t* s1 = w.a();
    uint32_t* s2 = w.b();
    uint32_t* var = f;
    source_ctx c{};
    c.frame = &var;
    c.row = 0;
    tolvek_reset();
    tolvek_render(&c);
    EXPECT_EQ(var, s2);
    EXPECT_EQ(pe_work_frame(0), f);
    EXPECT_EQ(pe_work_frame2(0), s1);
  }
  // The renders sized the text layer: it goes, so a later test's memory count starts clean.
  source_ctx s{};
  tolvek_proc(SRC_MSG_SHUTDOWN, &s);
}

TEST(TolvekRender, WithItsPicturesTheScreenLightsAndMoves) {
  testsup::ScratchDir dir;
  ASSERT_EQ(pack_open(SORM_BUILD_DIR "/sormandelix.dat"), 0);
  {
    SmallScreen sc(320, 180);
    TolvekWorkFrames w(sc.frame.size());
    source_ctx c{};
    tolvek_proc(SRC_MSG_INIT, &c);
    EXPECT_EQ(c.live_block, &tolvek_state);
    EXPECT_EQ(c.block_size, static_cast<int32_t>(sizeof tolvek_state));
    ASSERT_NE(tolvek_layer(), nullptr);
    tolvek_proc(SRC_MSG_RESET, &c);
    std::vector<uint32_t> last;
    int changed = 0;
    uint32_t* var = sc.frame.data();
    for (int k = 0; k < 6; ++k) {
      source_ctx t{};
      t.time_step = 40;
      t.frame = &var;
      tolvek_proc(SRC_MSG_TICK, &t);
      tolvek_proc(SRC_MSG_RENDER, &t);
      const int64_t n = int64_t{320} * 180;
      // The text is there from the start; the logo (larger than this frame) turns into view.
      EXPECT_GT(tolvek_lit_px(var, n), k < 2 ? 2000 : n / 20) << k;
      std::vector<uint32_t> now(var, var + n);
      changed += !last.empty() && now != last;
      last = now;
    }
    EXPECT_GE(changed, 4);
    source_ctx s{};
    const int64_t m2 = mem_total.load();
    tolvek_proc(SRC_MSG_SHUTDOWN, &s);
    EXPECT_EQ(tolvek_layer(), nullptr);
    // Shutdown gives back the texture, the layer, the model, the font and the product logo.
    EXPECT_GT(m2 - mem_total.load(), 256 * 256 * 4 + 320 * 180 * 4);
  }
  r3d_slots_release();
  pack_close();
}

// Without pictures and model the logo, its streak, its dots and its blur are black, so the
// frame shows the composite alone: the trail layer times 125/128, one fire pass, then four
// times 127/128 (streak twice, blur, logo), each a saturating add onto the composite. Worked out
// apart from the code for a 4 x 4 patch of the layer; a render that adds the wrong way round
// (the composite into the streak, say) skips a step.
TEST(TolvekRender, CompositeOfTheTrailsAloneWithoutALogo) {
  testsup::ScratchDir dir;  // no pack, no dat/: every file is missing
  {
    SmallScreen sc(32, 24);
    TolvekWorkFrames w(sc.frame.size());
    source_ctx c{};
    tolvek_proc(SRC_MSG_INIT, &c);
    tolvek_proc(SRC_MSG_RESET, &c);
    uint32_t* layer = tolvek_layer();
    ASSERT_NE(layer, nullptr);
    for (uint32_t y = 10; y < 14; ++y)
      for (uint32_t x = 10; x < 14; ++x) {
        uint32_t p = 0;
        for (uint32_t k = 0; k < 4; ++k) p |= (128 + (x * 7 + y * 13 + k * 29) % 128) << (8 * k);
        layer[y * 32 + x] = p;
      }
    const uint32_t want[5][6] = {
        {0x221B332Cu, 0x4B3C6D5Fu, 0x755FA48Fu, 0x7A65A994u, 0x51437465u, 0x27203931u},
        {0x392E5248u, 0x65538C7Du, 0xA286C8CBu, 0xA98DB0D1u, 0x6D5B5982u, 0x40363B4Fu},
        {0x3D33574Du, 0x6D5C7982u, 0xAF93A6D7u, 0xB69A8DDEu, 0x7563518Au, 0x453B3054u},
        {0x42383D51u, 0x7563528Au, 0xBCA093E4u, 0xC3A68ACCu, 0x7C6B5977u, 0x4A3F353Au},
        {0x14100D19u, 0x15110D1Au, 0x2E261F38u, 0x2F28212Au, 0x15120E1Au, 0x16130F0Cu},
    };
    uint32_t* var = sc.frame.data();
    source_ctx t{};
    t.time_step = 16;
    t.frame = &var;
    tolvek_proc(SRC_MSG_TICK, &t);
    tolvek_proc(SRC_MSG_RENDER, &t);
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool in = x >= 9 && x <= 14 && y >= 8 && y <= 12;
        if (var[y * 32 + x] != (in ? want[y - 8][x - 9] : 0u) && wrong++ == 0)
          ADD_FAILURE() << "first at " << x << "," << y << ": " << std::hex << var[y * 32 + x];
      }
    EXPECT_EQ(wrong, 0);
    source_ctx s{};
    tolvek_proc(SRC_MSG_SHUTDOWN, &s);
  }
}

TEST(TolvekRender, MissingPicturesAndModelAreSkipped) {
  testsup::ScratchDir dir;  // no pack, no dat/: every file is missing
  const int64_t before = mem_total.load();
  const int mark = log_count();
  {
    SmallScreen sc(96, 40);
    TolvekWorkFrames w(sc.frame.size());
    source_ctx c{};
    tolvek_proc(SRC_MSG_INIT, &c);
    EXPECT_TRUE(testsup::log_has_since(mark, "Datapack picture not found: sormandelix/tolvek/txt3.tga"));
    tolvek_proc(SRC_MSG_RESET, &c);
    const uint32_t* var = tolvek_frames(sc, 3);
    EXPECT_EQ(tolvek_lit_px(var, 96 * 40), 0);  // nothing to draw: black, never an old frame
    source_ctx s{};
    tolvek_proc(SRC_MSG_SHUTDOWN, &s);
  }
  EXPECT_EQ(mem_total.load(), before);
}

// The product logo is added as 32-bit pixels: a grey logo draws as the true-colour logo of the
// same colours does.
TEST(TolvekRender, GreyProductLogoDrawsAsItsTrueColourTwin) {
  const int w = 40, h = 20;
  const auto level = [](int x, int y) { return static_cast<uint8_t>(x * 5 + y * 9); };
  std::vector<uint32_t> frames[2];
  for (int grey = 0; grey < 2; ++grey) {
    testsup::ScratchDir dir;  // no pack: the logo is the only picture
    std::string t(18, '\0');
    t[2] = grey ? 3 : 2;
    t[12] = static_cast<char>(w);
    t[14] = static_cast<char>(h);
    t[16] = grey ? 8 : 24;
    t[17] = 0x20;  // top row first
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t.append(grey ? 1 : 3, static_cast<char>(level(x, y)));
    testsup::write_file("dat/sormandelix/tolvek/vexa_logo.tga", t);
    SmallScreen sc(96, 40);
    TolvekWorkFrames wf(sc.frame.size());
    source_ctx c{};
    tolvek_proc(SRC_MSG_INIT, &c);
    tolvek_proc(SRC_MSG_RESET, &c);
    const uint32_t* var = tolvek_frames(sc, 2);
    frames[grey].assign(var, var + 96 * 40);
    source_ctx s{};
    tolvek_proc(SRC_MSG_SHUTDOWN, &s);
  }
  EXPECT_GT(tolvek_lit_px(frames[1].data(), 96 * 40), 0);
  EXPECT_EQ(frames[1], frames[0]);
}
}  // namespace
