// Edge cases of the region, map, map-alpha, push, strobe and flash cross-fade modes on small
// frames: exact pixels, the random draws replayed from a known seed, the parameter keys, and
// the fast map wipe against its reference on large random frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/input.h"
#include "core/mem.h"
#include "core/rng.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/mode_frames.h"
#include "mixer/xfade/mode_kernels.h"
#include "mixer/xfade/xfade.h"
#include "sources/host/source_host.h"

namespace {

constexpr uint32_t kA = 0x00100000;
constexpr uint32_t kB = 0x00200000;
constexpr uint32_t kC = 0x00010203;  // outline colour r 1, g 2, b 3

// Frames of the tests: A and B tagged by input with the pixel index in the low bits, so every
// pixel tells where it came from.
struct Frames {
  int32_t w, h;
  std::vector<uint32_t> a, b;
  Frames(int32_t w_, int32_t h_) : w(w_), h(h_), a(size_t(w_) * h_), b(size_t(w_) * h_) {
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = kA | uint32_t(i);
      b[i] = kB | uint32_t(i);
    }
  }
  uint32_t at(int32_t x, int32_t y) const { return a[size_t(y) * w + x]; }
  // 'A', 'B' or 'C' (outline) for the pixel, '?' for anything else.
  char kind(int32_t x, int32_t y) const {
    const uint32_t v = at(x, y);
    const uint32_t i = uint32_t(y * w + x);
    if (v == (kA | i)) return 'A';
    if (v == (kB | i)) return 'B';
    if (v == kC) return 'C';
    return '?';
  }
  // One character per row when every pixel of the row is of the same kind, else 'x'.
  std::string rows() const {
    std::string s;
    for (int32_t y = 0; y < h; ++y) {
      char k = kind(0, y);
      for (int32_t x = 1; x < w; ++x)
        if (kind(x, y) != k) k = 'x';
      s += k;
    }
    return s;
  }
  std::string cols() const {
    std::string s;
    for (int32_t x = 0; x < w; ++x) {
      char k = kind(x, 0);
      for (int32_t y = 1; y < h; ++y)
        if (kind(x, y) != k) k = 'x';
      s += k;
    }
    return s;
  }
};

// Finds a seed whose next `n` random bytes compare with p as `pattern` says ('1' taken: the
// byte is at most p). The search is deterministic.
uint32_t seed_for(const std::string& pattern, int32_t p) {
  for (uint32_t s = 1; s < 1000000; ++s) {
    eng_srand(s);
    bool ok = true;
    for (char c : pattern)
      if (((eng_rand() & 255) <= p) != (c == '1')) {
        ok = false;
        break;
      }
    if (ok) return s;
  }
  ADD_FAILURE() << "no seed for " << pattern;
  return 1;
}

// The procedures read the screen size, the pool's work frame, frame_target and the getters:
// the fixture points them at the test's frames and puts everything back afterwards.
int fetch_a_calls = 0, fetch_b_calls = 0;
uint32_t* test_a = nullptr;
uint32_t* test_b = nullptr;
uint32_t* get_a() {
  ++fetch_a_calls;
  return test_a;
}
uint32_t* get_b() {
  ++fetch_b_calls;
  return test_b;
}

class ModeProc : public ::testing::Test {
 protected:
  int32_t sw = screen_width, sh = screen_height;
  uint32_t* target = frame_target;
  uint32_t* work = frame_work;
  uint32_t* row0_work = frame_pool.frame_work[0];
  mixer_state state = mix_state;
  std::vector<uint32_t> work_buf, row0_buf;

  // The result frame is frame_target, as for fader 1. Row 0's work frame holds what a clip
  // in row 0 keeps of its last picture.
  void use(Frames& f) {
    screen_width = f.w;
    screen_height = f.h;
    work_buf.assign(f.a.size(), 0xDEADBEEF);
    frame_work = work_buf.data();
    row0_buf.assign(f.a.size(), 0x5A5A5A5A);
    frame_pool.frame_work[0] = row0_buf.data();
    frame_target = f.a.data();
    test_a = f.a.data();
    test_b = f.b.data();
    xfade_fetch_a = get_a;
    xfade_fetch_b = get_b;
    fetch_a_calls = fetch_b_calls = 0;
    mix_state.fader_outline = 0;
    mix_state.fader_outline_colour = {1, 2, 3};
    mix_state.fader_rotate_pos = 0;
    mix_state.fader_map_3rd = 0;
  }
  // The picture the mode left: frame_target may now be the work buffer.
  void settle(Frames& f) {
    if (frame_target != f.a.data()) {
      std::memcpy(f.a.data(), frame_target, f.a.size() * 4);
    }
  }
  int render(xfade_proc proc, int32_t p, const char* param = "", uint8_t slot = 1) {
    xfade_ctx ctx{};
    ctx.position = p;
    std::snprintf(ctx.param, sizeof ctx.param, "%s", param);
    ctx.fader_slot = slot;
    ctx.input = &app_input;
    return proc(XFADE_MSG_RENDER, &ctx);
  }
  void TearDown() override {
    screen_width = sw;
    screen_height = sh;
    frame_target = target;
    frame_work = work;
    frame_pool.frame_work[0] = row0_work;
    mix_state = state;
    xfade_fetch_a = xfade_fetch_none;
    xfade_fetch_b = xfade_fetch_none;
  }
};

TEST(StripeHeight, ParsesAndClampsToTheFrame) {
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {
      {"", 1},    {"0", 1},      {"abc", 1},         {"16x", 16}, {"  7", 7},
      {"+3", 3},  {"-5", 1},     {"-0", 1},          {"20", 20},  {"21", 20},
      {"99999999999999999999999", 20},               {nullptr, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(xfade_stripe_height(c.text, 20), c.want) << (c.text ? c.text : "null");
}

TEST_F(ModeProc, StripeWithNegativeHeightEndsAndStaysInTheFrame) {
  Frames f(4, 5);
  use(f);
  eng_srand(seed_for("10101", 128));
  render(xfade_stripe_proc, 128, "-3");
  settle(f);
  EXPECT_EQ(f.rows(), "BABAB");  // height 1, one draw per row
}

TEST_F(ModeProc, StripeOutlineFramesRunsOfTakenStripes) {
  Frames f(4, 10);  // stripes of 3 at rows 0, 3, 6 and a last one of 1 row at 9
  use(f);
  mix_state.fader_outline = 1;
  eng_srand(seed_for("0110", 128));
  render(xfade_stripe_proc, 128, "3");
  settle(f);
  EXPECT_EQ(f.rows(), "AACBBBBBBC");
  // Height 1 never draws an outline.
  Frames g(4, 4);
  use(g);
  mix_state.fader_outline = 1;
  eng_srand(seed_for("0100", 128));
  render(xfade_stripe_proc, 128, "1");
  settle(g);
  EXPECT_EQ(g.rows(), "ABAA");
}

TEST_F(ModeProc, StripeKeysSetTheHeightOnlyWithLeftCtrlPressed) {
  Frames f(4, 50);
  use(f);
  struct Case {
    int32_t kind;
    uint8_t left_ctrl, right_ctrl, key;
    const char* before;
    const char* after;
  } cases[] = {
      {2, 1, 0, 'V', "", "8"},     {2, 1, 0, 'Z', "8", "1"},   {2, 1, 0, 'M', "", "48"},
      {2, 1, 0, 'N', "", "32"},    {2, 1, 0, 'B', "", "16"},   {2, 1, 0, 'C', "", "4"},
      {2, 1, 0, 'X', "", "2"},     {2, 0, 0, 'V', "3", "3"},   {2, 0, 1, 'V', "3", "3"},
      {1, 1, 0, 'V', "3", "3"},    {2, 1, 0, 'Q', "3", "3"},   {2, 1, 0, 'L', "48", "49"},
      {2, 1, 0, 'L', "49", "49"},  {2, 1, 0, 'L', "", "1"},    {2, 1, 0, 'L', "ab", "1"},
      {2, 1, 0, 'L', "-7", "1"},   {2, 1, 0, 'L', "12z", "13"},
  };
  for (const Case& c : cases) {
    input_record in{};
    in.kind = c.kind;
    in.left_ctrl = c.left_ctrl;
    in.right_ctrl = c.right_ctrl;
    in.ctrl = c.left_ctrl | c.right_ctrl;
    in.key = c.key;
    xfade_ctx ctx{};
    std::snprintf(ctx.param, sizeof ctx.param, "%s", c.before);
    ctx.input = &in;
    xfade_stripe_proc(XFADE_MSG_INPUT, &ctx);
    EXPECT_STREQ(ctx.param, c.after) << c.key << " on '" << c.before << "'";
  }
}

TEST_F(ModeProc, FatstripeLeavesTheLeftoverRowsToA) {
  Frames f(2, 21);  // two bands of 8, five rows left over
  use(f);
  eng_srand(seed_for("11", 254));
  render(xfade_fatstripe_proc, 254);
  settle(f);
  EXPECT_EQ(f.rows(), "BBBBBBBBBBBBBBBBAAAAA");
  use(f = Frames(2, 16));
  eng_srand(seed_for("01", 100));
  render(xfade_fatstripe_proc, 100);
  settle(f);
  EXPECT_EQ(f.rows(), "AAAAAAAABBBBBBBB");
}

TEST_F(ModeProc, OneHStripeKeepsItsHeightAndNeverReachesTheLastTwoRows) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Frames f(3, 12);
    use(f);
    mix_state.fader_outline = 1;
    eng_srand(seed);
    render(xfade_1hstripe_proc, 200);  // 200 x 11 / 255 = 8 rows
    settle(f);
    const std::string r = f.rows();
    EXPECT_EQ(std::count(r.begin(), r.end(), 'B'), 8) << r;
    EXPECT_EQ(r.find("BBBBBBBB"), r.find('B')) << r;
    EXPECT_EQ(r.back(), 'A') << r;
    EXPECT_NE(r[10], 'B') << r;
  }
}

TEST_F(ModeProc, OneVStripeCopiesColumnsWithSideLines) {
  Frames f(12, 3);
  use(f);
  mix_state.fader_outline = 1;
  eng_srand(5);
  const int32_t x = eng_rand() % (12 - 1 - 4);  // 100 x 11 / 255 = 4 columns
  eng_srand(5);
  render(xfade_1vstripe_proc, 100);
  settle(f);
  std::string want(12, 'A');
  for (int32_t i = 0; i < 4; ++i) want[size_t(x + i)] = 'B';
  if (x > 0) want[size_t(x - 1)] = 'C';
  want[size_t(x + 4)] = 'C';
  EXPECT_EQ(f.cols(), want);
}

TEST_F(ModeProc, HStripesBelowOneRowOfBudgetLeaveA) {
  Frames f(3, 100);
  use(f);
  render(xfade_hstripes_proc, 2);  // 2 x 99 < 255
  EXPECT_EQ(f.rows(), std::string(100, 'A'));
  EXPECT_EQ(fetch_a_calls, 1);
  EXPECT_EQ(fetch_b_calls, 1);
  // Bands stay inside the frame and add up to at most the budget.
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    Frames g(5, 40);
    use(g);
    eng_srand(seed);
    render(xfade_hstripes_proc, 128);  // budget 19 rows
    const std::string r = g.rows();
    const int64_t rows_b = std::count(r.begin(), r.end(), 'B');
    EXPECT_GE(rows_b, 1) << r;
    EXPECT_LE(rows_b, 19) << r;
    EXPECT_EQ(r.find_first_not_of("AB"), std::string::npos) << r;
    Frames v(40, 5);
    use(v);
    render(xfade_vstripes_proc, 128);  // budget 19 columns
    const std::string c = v.cols();
    const int64_t cols_b = std::count(c.begin(), c.end(), 'B');
    EXPECT_GE(cols_b, 1) << c;
    EXPECT_LE(cols_b, 19) << c;
    EXPECT_EQ(c.find_first_not_of("AB"), std::string::npos) << c;
  }
}

TEST_F(ModeProc, MoveBoxClampsTheMouseAndDrawsItsRimOutside) {
  struct Case {
    int32_t mx, my, p;
    int32_t x0, y0, x1, y1;
  } cases[] = {
      {20, 10, 1, 20, 10, 20, 10},        // half sizes 0: one pixel
      {20, 10, 30, 13, 5, 27, 15},        // half sizes 30 x 63 / 255 = 7, 30 x 47 / 255 = 5
      {-50, -50, 30, 0, 0, 7, 5},         // outside the view: from the corner inward
      {5000, 3000, 30, 56, 42, 63, 47},
      {32, 24, 128, 1, 1, 63, 47},
  };
  for (const Case& c : cases) {
    Frames f(64, 48);
    use(f);
    mix_state.fader_outline = 1;
    app_input.mouse_x = c.mx;
    app_input.mouse_y = c.my;
    render(xfade_movebox_proc, c.p);
    settle(f);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const bool in = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        const bool rim = !in && x >= c.x0 - 1 && x <= c.x1 + 1 && y >= c.y0 - 1 &&
                         y <= c.y1 + 1;
        const char want = in ? 'B' : rim ? 'C' : 'A';
        wrong += f.kind(x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << c.mx << "," << c.my << " p " << c.p;
  }
}

TEST(MapFlags, LevelsThatShowBFollowPositionAndRotation) {
  struct Case {
    int32_t p, r;
    std::vector<int32_t> levels;  // pairs of inclusive ranges
  } cases[] = {
      {0, 0, {255, 255}},   {1, 0, {254, 255}},          {64, 0, {191, 255}},
      {128, 0, {127, 255}}, {254, 0, {1, 255}},          {20, 10, {245, 255, 0, 9}},
      {254, 10, {0, 9, 11, 255}},                        {1, 1, {255, 255, 0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t flags[256];
    xfade_map_flags(flags, c.p, c.r);
    uint8_t want[256] = {};
    for (size_t k = 0; k + 1 < c.levels.size(); k += 2)
      for (int32_t l = c.levels[k]; l <= c.levels[k + 1]; ++l) want[l] = 1;
    EXPECT_EQ(std::memcmp(flags, want, 256), 0) << "p " << c.p << " r " << c.r;
  }
}

TEST(MapBody, OutlineRimsTheFourNeighboursOfTheOpenedPixel) {
  for (auto body : {xfade_map_body_ref, xfade_map_body}) {
    Frames f(5, 5);
    std::vector<uint8_t> map(25, 0);
    map[12] = 255;  // the centre
    map[0] = 255;   // a corner: its neighbours lie in the first row and column
    body(f.a.data(), f.b.data(), map.data(), 5, 5, 1, 0, 1, kC);
    // The corner's neighbours lie outside the interior run and never take the rim.
    const char* want[5] = {"BAAAA", "AACAA", "ACBCA", "AACAA", "AAAAA"};
    for (int32_t y = 0; y < 5; ++y) {
      std::string got;
      for (int32_t x = 0; x < 5; ++x) got += f.kind(x, y);
      EXPECT_EQ(got, want[y]) << "row " << y;
    }
  }
}

TEST(MapBody, ZeroMapOpensOnlyWhenRotationPutsLevelZeroFirst) {
  Frames f(4, 4);
  std::vector<uint8_t> map(16, 0);
  xfade_map_body(f.a.data(), f.b.data(), map.data(), 4, 4, 254, 0, 0, kC);
  EXPECT_EQ(f.rows(), "AAAA");
  xfade_map_body(f.a.data(), f.b.data(), map.data(), 4, 4, 1, 1, 0, kC);
  EXPECT_EQ(f.rows(), "BBBB");
}

TEST(MapBody, FastEqualsReferenceOnRandomFrames) {
  const int32_t sizes[2][2] = {{1280, 720}, {1366, 768}};
  for (const auto& sz : sizes) {
    const size_t n = size_t(sz[0]) * sz[1];
    std::vector<uint32_t> a(n), b(n);
    std::vector<uint8_t> map(n);
    eng_srand(7);
    for (size_t i = 0; i < n; ++i) {
      a[i] = uint32_t(eng_rand()) << 16 ^ uint32_t(eng_rand());
      b[i] = uint32_t(eng_rand()) << 17 ^ uint32_t(eng_rand());
      map[i] = uint8_t(eng_rand());
    }
    const int32_t params[4][3] = {{1, 0, 1}, {128, 0, 0}, {200, 77, 1}, {254, 255, 1}};
    for (const auto& q : params) {
      std::vector<uint32_t> x = a, y = a;
      xfade_map_body_ref(x.data(), b.data(), map.data(), sz[0], sz[1], q[0], q[1], q[2], kC);
      xfade_map_body(y.data(), b.data(), map.data(), sz[0], sz[1], q[0], q[1], q[2], kC);
      EXPECT_TRUE(x == y) << sz[0] << "x" << sz[1] << " p " << q[0] << " r " << q[1];
    }
  }
}

TEST(MapAlfaTable, RampRowsOfTheSawAndTheMirror) {
  uint8_t t[256];
  struct Case {
    int32_t p, level, want;
  } saw[] = {
      {1, 255, 2},  {1, 253, 0},   {64, 200, 73}, {127, 0, 0}, {127, 50, 49},
      {128, 0, 0},  {128, 200, 200}, {192, 100, 228}, {254, 0, 252}, {254, 3, 255},
  };
  for (const Case& c : saw) {
    xfade_mapalfa_table(t, c.p, 0, 0);
    EXPECT_EQ(t[c.level], c.want) << "p " << c.p << " level " << c.level;
  }
  // Rotation r: level r - 1 is the first to open, r the last.
  xfade_mapalfa_table(t, 128, 40, 0);
  EXPECT_EQ(t[39], 255);
  EXPECT_EQ(t[40], 0);
  // Mirror: 0, 2, .. 254, 254, .. 2, 0 around the ring from r; 255 never occurs at 128.
  xfade_mapalfa_table(t, 128, 10, 1);
  EXPECT_EQ(t[10], 0);
  EXPECT_EQ(t[9], 0);
  EXPECT_EQ(t[11], 2);
  EXPECT_EQ(t[137], 254);
  EXPECT_EQ(t[138], 254);
  for (int32_t j = 0; j < 256; ++j) {
    EXPECT_NE(t[j], 255);
    EXPECT_LE(std::abs(int(t[j]) - int(t[(j + 1) & 255])), 2) << j;
  }
}

// The push modes and offset build their picture in the mixer's own scratch frame: row 0's
// work frame, where a clip keeps its last picture for its own cross-fade, stays as it was.
TEST_F(ModeProc, PushAndOffsetLeaveRowZerosWorkFrameAlone) {
  const struct {
    const char* name;
    xfade_proc proc;
  } modes[] = {{"shift1", xfade_shift1_proc}, {"shift2", xfade_shift2_proc},
               {"offset", xfade_offset_proc}};
  for (const auto& m : modes)
    for (int32_t p : {1, 64, 127, 128, 200, 254, 255}) {
      SCOPED_TRACE(std::string(m.name) + " at " + std::to_string(p));
      Frames f(3, 5);
      use(f);
      const uint32_t* kept = frame_pool.frame_work[0];
      render(m.proc, p);
      EXPECT_EQ(frame_pool.frame_work[0], kept);
      EXPECT_EQ(row0_buf, std::vector<uint32_t>(row0_buf.size(), 0x5A5A5A5Au));
    }
}

TEST_F(ModeProc, ShiftOneTurnsAtTheMiddle) {
  Frames f(2, 6);
  use(f);
  render(xfade_shift1_proc, 127);
  settle(f);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(f.a[size_t(i)], kB | uint32_t(i));
  Frames g(2, 6);
  use(g);
  render(xfade_shift1_proc, 128);
  settle(g);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(g.a[size_t(i)], kA | uint32_t(i));
  // p 30: d = 30 x 6 / 127 = 1: A moves up one row, B's first row rises at the bottom.
  Frames k(2, 6);
  use(k);
  render(xfade_shift1_proc, 30);
  settle(k);
  const uint32_t want[12] = {kA | 2, kA | 3, kA | 4, kA | 5, kA | 6, kA | 7,
                             kA | 8, kA | 9, kA | 10, kA | 11, kB | 0, kB | 1};
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(k.a[size_t(i)], want[i]) << i;
}

TEST_F(ModeProc, ShiftTwoPushesBDownAndFetchesBothAtTheEnds) {
  Frames f(1, 720);
  use(f);
  render(xfade_shift2_proc, 128);  // d = 128 x 720 / 255 = 361
  EXPECT_NE(frame_target, f.a.data());  // the work frame became the result
  settle(f);
  EXPECT_EQ(f.a[0], kB | 359u);
  EXPECT_EQ(f.a[360], kB | 719u);
  EXPECT_EQ(f.a[361], kA | 0u);
  EXPECT_EQ(f.a[719], kA | 358u);
  Frames g(2, 3);
  use(g);
  render(xfade_shift2_proc, 0);
  EXPECT_EQ(fetch_a_calls, 1);
  EXPECT_EQ(fetch_b_calls, 1);
  EXPECT_EQ(frame_target, work_buf.data());
  settle(g);
  EXPECT_EQ(g.rows(), "AAA");
}

TEST_F(ModeProc, OffsetGivesTheSamePictureAt127And128) {
  Frames f(16, 8), g(16, 8);
  for (size_t i = 0; i < f.b.size(); ++i) f.b[i] = g.b[i] = 0x00203040u + uint32_t(i) * 0x010101u;
  use(f);
  render(xfade_offset_proc, 127);
  settle(f);
  use(g);
  render(xfade_offset_proc, 128);
  settle(g);
  EXPECT_TRUE(f.a == g.a);
}

TEST_F(ModeProc, StroboShowsAWhenTheByteIsAboveThePosition) {
  Frames f(2, 2);
  use(f);
  eng_srand(seed_for("0", 254));  // the random byte 255
  render(xfade_strobo_proc, 254);
  EXPECT_EQ(fetch_a_calls, 1);
  EXPECT_EQ(fetch_b_calls, 0);
  EXPECT_EQ(f.rows(), "AA");
  eng_srand(seed_for("1", 10));
  render(xfade_strobo_proc, 10);
  EXPECT_EQ(fetch_a_calls, 1);  // B shows without fetching A
  EXPECT_EQ(fetch_b_calls, 1);
  EXPECT_EQ(f.rows(), "BB");
}

TEST_F(ModeProc, FlashAlternatesFromTheSideLastTouched) {
  Frames f(2, 2);
  use(f);
  std::string seen;
  auto step = [&](int32_t p, uint8_t slot) {
    Frames g(2, 2);
    use(g);
    render(xfade_flash_proc, p, "", slot);
    seen += fetch_b_calls ? 'B' : 'A';
    // Between the ends B is copied over the result frame.
    if (fetch_b_calls && p < 255) {
      EXPECT_EQ(g.rows(), "BB");
    }
  };
  step(255, 1);
  step(128, 1);
  step(7, 1);
  step(200, 1);
  step(0, 1);
  step(128, 1);
  step(128, 1);
  EXPECT_EQ(seen, "BBABAAB");
  // Fader 3's toggle is its own.
  seen.clear();
  step(255, 2);
  step(0, 1);
  step(100, 2);
  step(100, 1);
  EXPECT_EQ(seen, "BABA");
}

// Source 3 as map: left half white (luma 253), right half black.
int source3_renders = 0;
void white_left(int32_t, uint32_t* frame) {
  ++source3_renders;
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x)
      frame[y * screen_width + x] = x < screen_width / 2 ? 0x00FFFFFFu : 0x00000000u;
}

class SourceThreeMap : public ModeProc {
 protected:
  uint32_t* keep_buffers[mix_input_buffer_count] = {};
  std::vector<uint32_t> row2, row2_prev;
  void SetUp() override {
    std::memcpy(keep_buffers, mix_input_buffers, sizeof keep_buffers);
    row2.assign(8 * 5, 0x00808080u);
    row2_prev.assign(8 * 5, 0);
    screen_width = 8;
    screen_height = 4;
    white_left(2, row2_prev.data());
    mix_input_buffers[2] = row2.data();
    mix_input_buffers[6] = row2_prev.data();
    source3_renders = 0;
  }
  void TearDown() override {
    std::memcpy(mix_input_buffers, keep_buffers, sizeof keep_buffers);
    src_set_test_render(nullptr);
    ModeProc::TearDown();
  }
};

TEST_F(SourceThreeMap, MapWipesByTheBrightnessOfSourceThreesLastPicture) {
  Frames f(8, 4);
  use(f);
  mix_state.fader_map_3rd = 1;
  mix_state.fader_map = 0;
  render(xfade_map_proc, 2);  // levels 253 .. 255 open: the white half
  settle(f);
  EXPECT_EQ(f.cols(), "BBBBAAAA");
  // Turned off, the fader maps decide again (none loaded here: A stays).
  Frames g(8, 4);
  use(g);
  mix_state.fader_map_3rd = 0;
  if (fader_map_count == 0) {
    render(xfade_map_proc, 2);
    EXPECT_EQ(g.cols(), "AAAAAAAA");
  }
}

TEST_F(SourceThreeMap, MapAlphaRendersRowTwoOnceAndBlendsByItsLuma) {
  src_set_test_render(white_left);
  for (auto proc : {xfade_mapalfa_proc, xfade_mapalfarot_proc}) {
    Frames f(8, 4);
    for (auto& v : f.a) v = 0x00000000u;
    for (auto& v : f.b) v = 0x00C8C8C8u;
    use(f);
    mix_state.fader_map_3rd = 1;
    mix_state.mix_row_rendered[2] = 0;
    source3_renders = 0;
    render(proc, 128);
    render(proc, 128);  // the same frame: row 2 is not rendered again
    EXPECT_EQ(source3_renders, 1);
    EXPECT_EQ(mix_state.mix_row_rendered[2], 1);
    settle(f);
    // mapalfa: opacity = level (253 on white, 0 on black); mapalfarot: 2 x (255 - 253) = 4 and 0.
    const uint32_t once = proc == xfade_mapalfa_proc ? 0x00C5C5C5u : 0x00030303u;
    const uint32_t twice = proc == xfade_mapalfa_proc ? 0x00C7C7C7u : 0x00060606u;
    EXPECT_EQ(f.a[0], twice) << std::hex << f.a[0] << " once " << once;
    EXPECT_EQ(f.a[7], 0x00000000u);
  }
}

// Fader 2 sets the mix aside in row 0's buffer until its A getter runs. A mode that shows B
// without fetching A must still leave B in the current frame and row 0's picture in its buffer.
TEST_F(SourceThreeMap, StroboAndFlashOnFaderTwoReplaceTheMixSetAside) {
  for (int m = 0; m < 2; ++m) {
    Frames f(8, 4);  // f.a: the mix so far
    use(f);
    std::vector<uint32_t> row0(f.a.size(), 0x00123456u);
    frame_target = row0.data();        // the mixer parked the mix in row 0's buffer
    mix_input_buffers[0] = f.a.data();
    xfade_result = &frame_target;
    mix_mix_set_aside = 1;
    if (m == 0) {
      uint32_t seed = 1;  // the first seed whose first byte shows B
      for (;; ++seed) {
        eng_srand(seed);
        if ((eng_rand() & 255) <= 128) break;
      }
      eng_srand(seed);
      render(xfade_strobo_proc, 128);
    } else {
      xfade_flash_toggle[1] = 1;
      render(xfade_flash_proc, 128);
    }
    EXPECT_EQ(mix_mix_set_aside, 0);
    EXPECT_EQ(frame_target, f.a.data());
    EXPECT_EQ(mix_input_buffers[0], row0.data());
    EXPECT_EQ(f.rows(), "BBBB");
    EXPECT_EQ(row0[0], 0x00123456u);
    frame_target = f.a.data();
  }
}

}  // namespace
