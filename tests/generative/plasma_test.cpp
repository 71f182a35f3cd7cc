// The "plasma" source: tables, window corners, palette, the pixel kernel against its reference,
// parameter lines and table rebuilds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "gfx/random.h"
#include "sources/generative/plasma.h"
#include "sources/generative/plasma_kernels.h"
#include "tests/generative/gen_test_frame.h"

namespace {
using gentest::SmallScreen;

// The tables message 0 builds, rebuilt here by the rule on their own.
struct Tables {
  std::vector<uint8_t> t[2];
  // Fills both full squares row by row, so element (x, y) is at y * plasma_side + x, the layout
  // the pixel checks below index by hand.
  Tables() {
    for (int k = 0; k < 2; ++k) {
      t[k].resize(plasma_side * plasma_side);
      plasma_table_fill(t[k].data(), plasma_init_waves[k]);
    }
  }
};
// The static is built on the first call and then shared by the tests, which only read it, so the
// costly fill happens once.
const Tables& init_tables() {
  static const Tables t;
  return t;
}

// Copies the block out of live_block, so a test can change its parameters without touching the one
// the source handed over.
plasma_params reset_block(SmallScreen& sc) {
  const source_ctx c = sc.send(plasma_proc, SRC_MSG_RESET, nullptr);
  plasma_params p;
  std::memcpy(&p, c.live_block, sizeof p);
  return p;
}

TEST(Plasma, TablesFollowTheWaveRule) {
  const Tables& t = init_tables();
  // Element (x, y) straight from the rule, the phases summed step by step.
  auto element = [](const plasma_waves& w, int x, int y) {
    // The phases stay in float and grow by repeated addition, because each step rounds. Computing
    // p * x in one multiplication could land on the other side of a truncation and give a
    // different byte.
    float ax = w.s1x, bx = w.s2x, ay = w.s1y, by = w.s2y;
    for (int i = 0; i < x; ++i) ax += w.p1x, bx += w.p2x;
    for (int i = 0; i < y; ++i) ay += w.p1y, by += w.p2y;
    // The x phases are widened before the sine, while the y sines are taken in float and widened
    // afterwards. The sum lies between 64 - 64 = 0 and 64 + 64 = 128, so two table values add up
    // to at most 256.
    const double v = 64.0 + 16.0 * std::sin(static_cast<double>(ax)) +
                     16.0 * std::sin(static_cast<double>(bx)) + 16.0 * static_cast<double>(std::sin(ay)) +
                     16.0 * static_cast<double>(std::sin(by));
    return static_cast<uint8_t>(static_cast<int>(v));
  };
  for (int k = 0; k < 2; ++k) {
    for (auto [x, y] : {std::pair{0, 0}, {1919, 0}, {0, 1919}, {1234, 567}, {1919, 1919}})
      EXPECT_EQ(t.t[k][y * plasma_side + x], element(plasma_init_waves[k], x, y)) << k << " " << x;
    uint8_t lo = 255, hi = 0;
    for (uint8_t v : t.t[k]) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_EQ(lo, k ? 39 : 6);
    EXPECT_EQ(hi, k ? 124 : 127);
  }
}

TEST(Plasma, CornersAndPalette) {
  SmallScreen sc(8, 8);
  plasma_params p = reset_block(sc);
  int32_t x1, y1, x2, y2;
  // At t = 0, x1 and y2 follow a sine and sit mid-swing, while x2 and y1 follow a cosine and sit
  // at the far end: 480 + 160 = 640 and 900 + 300 = 1200.
  plasma_corners(p, 0, 1280, 720, &x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({480, 1200, 640, 900}));
  // Later in the periods 3000, 4000, 2000 and 5000 of the reset block: each corner turns by
  // 2 pi (t mod P) / P about the window's middle, 160 wide and 300 high at 1280 x 720, e.g. at
  // t = 1234: 480 + 160 sin(2 pi 1234 / 3000) = 564.6 (worked out apart from the code).
  const struct {
    int32_t t;
    std::vector<int32_t> corners;
  } later[] = {{1234, {564, 792, 361, 1199}}, {4321, {538, 1162, 565, 673}}};
  for (const auto& c : later) {
    plasma_corners(p, c.t, 1280, 720, &x1, &y1, &x2, &y2);
    EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), c.corners) << c.t;
  }
  // A frame 1920 wide leaves no horizontal room, so x stays 0 at every time, while y still swings
  // by 210 around 630.
  for (int32_t t : {0, 777, 123456}) {
    plasma_corners(p, t, 1920, 1080, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 0);
    EXPECT_GE(y1, 420);
    EXPECT_LE(y1, 840);
  }
  // Periods out of range count as their nearest bound, never as a division by zero.
  p.l1_tx = 0;
  p.l2_ty = -5;
  // With the period raised to its least value, 200, t = 150 is three quarters of a turn. The sine
  // is then -1 and x1 is 960 - 320 = 640, the low end of the range checked.
  plasma_corners(p, 150, 640, 480, &x1, &y1, &x2, &y2);
  EXPECT_GE(x1, 640);
  EXPECT_LE(x1, 1280);
  // Frames wider and taller than the tables keep every corner inside them.
  plasma_corners(p, 999, 4096, 2160, &x1, &y1, &x2, &y2);
  for (int32_t v : {x1, y1, x2, y2}) {
    EXPECT_GE(v, 0);
    EXPECT_LT(v, plasma_side);
  }

  // Indices run from 0 to 256, hence 257 entries. The expected values fit from + (to - from) * i /
  // 256 rounded down, with entry 256 repeating entry 255: 255 * 128 / 256 = 127.5 gives 0x7F.
  uint32_t pal[257];
  plasma_palette(p, pal);
  EXPECT_EQ(pal[0], 0u);
  EXPECT_EQ(pal[1], 0u);
  EXPECT_EQ(pal[128], 0x7F7F7Fu);
  EXPECT_EQ(pal[255], 0xFEFEFEu);
  EXPECT_EQ(pal[256], 0xFEFEFEu);
  std::swap(p.from_r, p.to_r);
  std::swap(p.from_g, p.to_g);
  std::swap(p.from_b, p.to_b);
  plasma_palette(p, pal);
  EXPECT_EQ(pal[0], 0xFFFFFFu);
  EXPECT_EQ(pal[1], 0xFEFEFEu);
  EXPECT_EQ(pal[255], 0u);
  // Each channel ramps on its own, up or down: halfway, red is 10 + 20 / 2 = 20 and green is 200 -
  // 100 / 2 = 150.
  p.from_r = 10, p.to_r = 30, p.from_g = 200, p.to_g = 100, p.from_b = 0, p.to_b = 0;
  plasma_palette(p, pal);
  EXPECT_EQ(pal[128], (20u << 16) | (150u << 8));
}

TEST(Plasma, FrameAt1280x720ReadsBothWindows) {
  SmallScreen sc(1280, 720);
  sc.send(plasma_proc, SRC_MSG_INIT, nullptr);
  plasma_params p = reset_block(sc);
  // The clock is a global that rendering reads, so it is pinned to 0 for the known corners (480,
  // 1200) and (640, 900), then put back for later tests.
  const int32_t keep_t = eng_time_ms;
  eng_time_ms = 0;
  sc.send(plasma_proc, SRC_MSG_RENDER, &p);
  eng_time_ms = keep_t;
  uint32_t pal[257];
  plasma_palette(p, pal);
  const Tables& t = init_tables();
  int bad = 0;
  for (int r = 0; r < 720; ++r)
    for (int c = 0; c < 1280; ++c) {
      const int i = t.t[0][(1200 + r) * plasma_side + 480 + c] + t.t[1][(900 + r) * plasma_side + 640 + c];
      // Mismatches are counted and checked once, as a check per pixel could print 921600 failures.
      bad += sc.at(c, r) != pal[i];
    }
  EXPECT_EQ(bad, 0);
  // The word just past the last pixel must keep its guard value, which shows that the renderer did
  // not write beyond the frame.
  EXPECT_EQ(sc.frame[1280 * 720], 0xDEADBEEFu);
}

TEST(Plasma, FastKernelEqualsReference) {
  gfx_srand(3);
  std::vector<uint8_t> t1(plasma_side * plasma_side), t2(plasma_side * plasma_side);
  // The remainder by 129 gives 0 to 128, the range of real tables, so the sum of two never passes
  // the last palette index, 256.
  for (auto& v : t1) v = static_cast<uint8_t>(gfx_rand() % 129);
  for (auto& v : t2) v = static_cast<uint8_t>(gfx_rand() % 129);
  uint32_t pal[257];
  for (auto& e : pal) e = static_cast<uint32_t>(gfx_rand()) << 9 ^ static_cast<uint32_t>(gfx_rand());
  struct Case {
    int32_t w, h, x1, y1, x2, y2;
  };
  // Several windows run over the table's edge, where both kernels must agree: 7 columns from 1915
  // pass column 1919 after five, and 3 rows from 1919 pass the last row after one.
  for (const Case& c : {Case{1280, 720, 480, 1200, 640, 900}, Case{1366, 768, 1000, 1500, 1919, 3},
                        Case{4096, 2160, 1917, 1918, 5, 100}, Case{1, 1, 0, 0, 0, 0},
                        Case{7, 3, 1915, 1919, 1918, 0}}) {
    // The buffers start with different values, so a pixel that both kernels skip still compares
    // unequal.
    std::vector<uint32_t> a(static_cast<size_t>(c.w) * c.h, 1), b(a.size(), 2);
    plasma_rows_ref(a.data(), c.w, c.h, t1.data(), c.x1, c.y1, t2.data(), c.x2, c.y2, plasma_side, pal);
    plasma_rows(b.data(), c.w, c.h, t1.data(), c.x1, c.y1, t2.data(), c.x2, c.y2, plasma_side, pal);
    EXPECT_TRUE(a == b) << c.w << "x" << c.h;
  }
}

TEST(Plasma, LinesSaveAndLoad) {
  SmallScreen sc(8, 8);
  plasma_params p = reset_block(sc);
  auto& lines = gentest::saved_lines();
  lines.clear();
  sc.send(plasma_proc, SRC_MSG_SAVE, &p);
  // Sixteen wave lines come first, eight for each table, followed by the four periods at 16 to 19.
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "plasma1_s1x,1.570796");
  EXPECT_EQ(lines[16], "plasma1_tx,3000");
  EXPECT_EQ(lines[14], "plasma2_p1y,0.000230");
  EXPECT_EQ(lines[19], "plasma2_ty,5000");

  const std::vector<std::string> first = lines;
  // Starting from zeros, the copy can only match if every saved value was read back. Text is
  // compared rather than floats, since saving keeps six decimals.
  plasma_params q{};
  for (const std::string& l : first) sc.send(plasma_proc, SRC_MSG_LOAD_LINE, &q, 0, l.c_str());
  lines.clear();
  sc.send(plasma_proc, SRC_MSG_SAVE, &q);
  EXPECT_EQ(lines, first);

  struct Row {
    const char* line;
    const char* saved;  // the saved line it gives, or null when nothing changes
  };
  // Periods are held to 200 to 20000, a float too large becomes the largest finite one, and a
  // missing or unreadable number counts as 0. Keys match whatever their case or surrounding
  // blanks, and unknown keys change nothing.
  const Row rows[] = {
      {"plasma1_tx,0", "plasma1_tx,200"},
      {"plasma1_tx,99999", "plasma1_tx,20000"},
      {"plasma2_ty,  -7", "plasma2_ty,200"},
      {"plasma2_p1y,0.0001", "plasma2_p1y,0.000100"},
      {"  PLASMA1_S2Y , 2.5", "plasma1_s2y,2.500000"},
      {"plasma1_p1x,1e99", "plasma1_p1x,340282346638528859811704183484516925440.000000"},
      {"plasma1_p2x,abc", "plasma1_p2x,0.000000"},
      {"plasma1_s1x_and_a_key_far_too_long_to_be_one,3", nullptr},
      {"plasma3_s1x,3", nullptr},
      {"plasma1_s1x", "plasma1_s1x,0.000000"},
  };
  for (const Row& r : rows) {
    // Each row starts from the reset block again, so the difference holds only what its own line
    // changed.
    plasma_params b = p;
    sc.send(plasma_proc, SRC_MSG_LOAD_LINE, &b, 0, r.line);
    lines.clear();
    sc.send(plasma_proc, SRC_MSG_SAVE, &b);
    std::vector<std::string> diff;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] != first[i]) diff.push_back(lines[i]);
    if (r.saved) {
      EXPECT_EQ(diff, std::vector<std::string>{r.saved}) << r.line;
    } else {
      EXPECT_TRUE(diff.empty()) << r.line;
    }
    // This compares six consecutive int32 fields starting at from_b, so it depends on their order
    // in the struct.
    EXPECT_EQ(std::memcmp(&b.from_b, &p.from_b, 6 * sizeof(int32_t)), 0);
    EXPECT_EQ(b.gen1_request + b.gen2_request, 0);
  }
}

TEST(Plasma, LoadedPeriodZeroRendersAsTheLeast) {
  SmallScreen sc(16, 8);
  sc.send(plasma_proc, SRC_MSG_INIT, nullptr);
  plasma_params p = reset_block(sc);
  p.l1_tx = 200;
  plasma_params z = p;
  sc.send(plasma_proc, SRC_MSG_LOAD_LINE, &z, 0, "plasma1_tx,0");
  const int32_t keep_t = eng_time_ms;
  // At 150 ms a period of 200 is three quarters through its turn but the reset period of 3000 only
  // a twentieth, so a line that was ignored would normally give another picture.
  eng_time_ms = 150;
  sc.send(plasma_proc, SRC_MSG_RENDER, &p);
  const std::vector<uint32_t> want = sc.frame;
  sc.send(plasma_proc, SRC_MSG_RENDER, &z);
  eng_time_ms = keep_t;
  EXPECT_EQ(sc.frame, want);
}

TEST(Plasma, GenRequestRebuildsForEveryRowFromTheNextFrame) {
  SmallScreen sc(32, 16);
  sc.send(plasma_proc, SRC_MSG_INIT, nullptr);
  // row1 is copied before the request is set, so only row0 asks for a rebuild.
  plasma_params row0 = reset_block(sc), row1 = row0;
  const int32_t keep_t = eng_time_ms;
  // With the clock held at 0 the corners stay put, so any change between frames comes from the
  // tables.
  eng_time_ms = 0;
  sc.send(plasma_proc, SRC_MSG_RENDER, &row1);
  const std::vector<uint32_t> before = sc.frame;
  row0.gen1_request = 1;
  sc.send(plasma_proc, SRC_MSG_RENDER, &row0);
  // Rendering clears the request, so one request gives one rebuild.
  EXPECT_EQ(row0.gen1_request, 0);
  const std::vector<uint32_t> rebuilt = sc.frame;
  EXPECT_NE(rebuilt, before);
  // The other row of this frame still draws the current tables.
  sc.send(plasma_proc, SRC_MSG_RENDER, &row1);
  EXPECT_EQ(sc.frame, before);
  // From the next frame on every row shows the rebuilt table.
  sc.send(plasma_proc, SRC_MSG_TICK, &row1, 20);
  sc.send(plasma_proc, SRC_MSG_RENDER, &row1);
  EXPECT_EQ(sc.frame, rebuilt);
  // The table matches the rule for the reset waves.
  std::vector<uint8_t> t1(plasma_side * plasma_side);
  plasma_table_fill(t1.data(), row0.w1);
  uint32_t pal[257];
  plasma_palette(row0, pal);
  int32_t x1, y1, x2, y2;
  plasma_corners(row0, 0, 32, 16, &x1, &y1, &x2, &y2);
  const Tables& t = init_tables();
  // Only the first table was rebuilt, so the expected pixel adds a fresh fill of w1 to the
  // built-in second table.
  EXPECT_EQ(sc.at(5, 3), pal[t1[(y1 + 3) * plasma_side + x1 + 5] + t.t[1][(y2 + 3) * plasma_side + x2 + 5]]);
  eng_time_ms = keep_t;
  // Back to the built-in tables for the other tests.
  sc.send(plasma_proc, SRC_MSG_INIT, nullptr);
}
}  // namespace
