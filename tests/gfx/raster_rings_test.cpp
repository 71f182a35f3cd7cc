// Raster primitives, rings and discs: exact pixels on small frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/mem.h"
#include "gfx/blit_kernels.h"
#include "gfx/coltab.h"
#include "gfx/random.h"
#include "gfx/raster.h"
#include "gfx/rings.h"

namespace {
// Fixture for drawing calls that take no frame size and read it from the globals screen_width and
// screen_height, while a few also draw through frame_target. Each test makes frames with frame(),
// draws, and compares every pixel or a few telling ones with hand-worked values or with a plain
// second implementation. gfx_init runs once, before the first test of the suite. SetUp and
// TearDown save and restore the three globals, so a test may change them freely without affecting
// the next one.
struct RasterTest : ::testing::Test {
  static void SetUpTestSuite() { gfx_init(); }
  void SetUp() override {
    saved_w = screen_width;
    saved_h = screen_height;
    saved_target = frame_target;
  }
  void TearDown() override {
    screen_width = saved_w;
    screen_height = saved_h;
    frame_target = saved_target;
  }
  // A W x H frame of one value.
  std::vector<uint32_t> frame(int W, int H, uint32_t v = 0) {
    // Besides building the buffer this sets the global size, so the latest call decides the bounds
    // of the next drawing call. Frames of different sizes must each be drawn before the next is
    // made. frame_target is left alone, and tests that need it set it themselves.
    screen_width = W;
    screen_height = H;
    return std::vector<uint32_t>(static_cast<size_t>(W) * H, v);
  }
  int32_t saved_w = 0, saved_h = 0;
  uint32_t* saved_target = nullptr;
};

// Packs the fourth byte on top, then red, green and blue. Nothing is masked, so each argument must
// be 0 to 255 or it spills into its neighbour.
uint32_t make(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}
const uint8_t kWhite[3] = {255, 255, 255};
const uint8_t kRgb[3] = {10, 20, 30};

// The anti-aliased ring column by column, as defined, for comparison with the batched one.
void ring_aa_by_columns(uint32_t* f, int W, int H, int cx, int cy, int radius, const uint8_t* c,
                        int opacity, unsigned octants) {
  const float fr = static_cast<float>(radius);
  const double r2 = static_cast<double>(fr * fr);
  // Columns run up to the 45 degree point and one beyond: radius 5 gives 3.53, cut to 3, so a goes
  // from 0 to 4. The cast cuts toward zero, so radius -1 gives 0 and still draws, while -3 gives
  // -2 and returns below.
  const long n = static_cast<long>(static_cast<double>(fr) * 0.7071067810822859);
  if (n + 1 < 0) return;
  for (long a = 0; a <= n + 1; ++a) {
    const float fa = static_cast<float>(a);
    const double diff = r2 - static_cast<double>(fa * fa);
    // The extra column can lie beyond the circle: radius 0 reaches a = 1, where diff is -1 and has
    // no root.
    if (diff < 0) continue;
    const double yd = std::sqrt(diff);
    const long b = static_cast<long>(yd);
    const double fr2 = yd - b;
    // The two weights share the opacity by the fraction of the root. For radius 2, a = 1, opacity
    // 255 the root is 1.732, giving 68 inside and 186 outside after truncation. The mask keeps the
    // low eight bits, so opacity 300 on a whole root weighs 44.
    const uint32_t wi = static_cast<uint32_t>(static_cast<long>((1 - fr2) * opacity)) & 255;
    const uint32_t wo = static_cast<uint32_t>(static_cast<long>(opacity * fr2)) & 255;
    // Points come in pairs, inner pixel then outer pixel, one pair per octant. So k / 2 is the
    // octant's bit and an odd k takes the outer weight. At a = 0 octants coincide in pairs and
    // their pixels are blended twice.
    const long pts[16][2] = {{cx + b, cy + a}, {cx + b + 1, cy + a}, {cx - b, cy + a},
                             {cx - b - 1, cy + a}, {cx - b, cy - a}, {cx - b - 1, cy - a},
                             {cx + b, cy - a}, {cx + b + 1, cy - a}, {cx + a, cy + b},
                             {cx + a, cy + b + 1}, {cx - a, cy + b}, {cx - a, cy + b + 1},
                             {cx - a, cy - b}, {cx - a, cy - b - 1}, {cx + a, cy - b},
                             {cx + a, cy - b - 1}};
    for (int k = 0; k < 16; ++k) {
      if (!(octants >> (k / 2) & 1)) continue;
      const long x = pts[k][0], y = pts[k][1];
      if (x < 0 || y < 0 || x >= W || y >= H) continue;
      uint32_t& p = f[y * W + x];
      p = shift_blend(p, c[0], c[1], c[2], k & 1 ? wo : wi);
    }
  }
}

// Returns the first eight values the generator gives after this seed, cut to a byte. It leaves the
// generator advanced, so callers seed again before drawing to make the drawing code take the same
// eight.
std::vector<int> eight_values(uint32_t seed) {
  gfx_srand(seed);
  std::vector<int> v;
  for (int k = 0; k < 8; ++k) v.push_back(gfx_rand() & 255);
  return v;
}
}  // namespace

TEST_F(RasterTest, FillRectTable) {
  struct {
    const char* what;
    int x1, y1, x2, y2;
    int count;  // pixels written
  } cases[] = {
      {"one pixel", 2, 3, 2, 3, 1},
      {"x2 = x1 - 1 writes nothing", 2, 3, 1, 3, 0},
      {"y2 < y1 writes nothing", 2, 3, 2, 2, 0},
      {"whole frame", 0, 0, 7, 5, 48},
      {"across the top-left corner", -3, -3, 1, 1, 4},
      {"across the bottom-right corner", 6, 4, 50, 50, 4},
      {"wholly right of the frame", 8, 0, 9, 5, 0},
      {"wholly above the frame", 0, -9, 7, -1, 0},
      {"huge", -2147483647, -2147483647, 2147483647, 2147483647, 48},
  };
  for (auto& c : cases) {
    auto f = frame(8, 6, 0xFF123456u);
    gfx_fill_rect(f.data(), c.x1, c.y1, c.x2, c.y2, kRgb);
    int n = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        // Both corners are inclusive, so x1 = x2 is one pixel wide and x2 = x1 - 1 is empty.
        const bool in = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
        // A plain fill stores the whole word: 10, 20, 30 become 0A, 14, 1E and the fourth byte
        // goes from FF to 0.
        EXPECT_EQ(f[y * 8 + x], in ? 0x000A141Eu : 0xFF123456u) << c.what;
        n += in;
      }
    // The count ties the in formula to the table's own figure: corners (-3, -3) and (1, 1) leave 2
    // x 2 = 4 pixels inside the frame.
    EXPECT_EQ(n, c.count) << c.what;
    auto g = frame(8, 6, 0xFF123456u);
    gfx_fill_rect_xor(g.data(), c.x1, c.y1, c.x2, c.y2, kRgb);
    for (int i = 0; i < 48; ++i) {
      EXPECT_EQ(g[i] >> 24, 0xFFu) << c.what;  // the fourth byte never changes
      // The colour is not zero, so XOR changes every pixel it touches. Comparing which pixels
      // changed therefore shows that both fills cover the same area.
      EXPECT_EQ(g[i] == 0xFF123456u, f[i] == 0xFF123456u) << c.what;
    }
    gfx_fill_rect_xor(g.data(), c.x1, c.y1, c.x2, c.y2, kRgb);
    EXPECT_EQ(g, frame(8, 6, 0xFF123456u)) << c.what << ": XOR twice restores";
  }
}

TEST_F(RasterTest, RectOutlineWithSwappedCorners) {
  for (bool swapped : {false, true}) {
    auto f = frame(8, 6, 0x33000000u);
    if (swapped)
      gfx_rect(f.data(), 5, 4, 1, 1, kRgb);
    else
      gfx_rect(f.data(), 1, 1, 5, 4, kRgb);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        // The outline is one pixel thick on the inclusive corners (1, 1) and (5, 4), and the
        // interior keeps its old value.
        const bool edge = x >= 1 && x <= 5 && y >= 1 && y <= 4 && (x == 1 || x == 5 || y == 1 || y == 4);
        EXPECT_EQ(f[y * 8 + x], edge ? 0x000A141Eu : 0x33000000u) << x << "," << y;
      }
  }
  auto g = frame(8, 6, 0);
  gfx_rect(g.data(), -5, -5, 20, 20, kRgb);  // wholly around the frame: nothing inside
  EXPECT_EQ(g, frame(8, 6, 0));
}

TEST_F(RasterTest, PixelsAndShiftBlend) {
  auto f = frame(4, 3, 0x11223344u);
  // These four points lie one step past each side. Without a bounds check on x, (4, 0) would be
  // index 4, the first pixel of row 1.
  gfx_put_pixel(f.data(), 4, 0, 0xDEADBEEFu);
  gfx_put_pixel(f.data(), 0, -1, 0xDEADBEEFu);
  gfx_put_pixel(f.data(), -1, 0, 0xDEADBEEFu);
  gfx_put_pixel(f.data(), 0, 3, 0xDEADBEEFu);
  EXPECT_EQ(f, frame(4, 3, 0x11223344u));
  // Unlike the blended form below, this stores all 32 bits, fourth byte included.
  gfx_put_pixel(f.data(), 0, 0, 0xDEADBEEFu);
  EXPECT_EQ(f[0], 0xDEADBEEFu);
  struct {
    uint32_t dst, colour;
    int opacity;
    uint32_t want;
  } cases[] = {
      {0x7F000000u, 0xFFFFFF, 255, 0x7FFEFEFEu},
      {0x12345678u, 0xFFFFFF, 255, 0x12FEFEFEu},
      {make(5, 200, 100, 0), 0xABCDEF, 0, make(5, 199, 99, 0)},
      {make(5, 200, 100, 0), 0xABCDEF, 256, make(5, 199, 99, 0)},
      {make(5, 0, 0, 0), 0xFF8000, 128, make(5, 127, 64, 0)},
  };
  // Full opacity does not reach the full colour: 255 * 255 >> 8 is 254. Opacity 0 still darkens,
  // as 200 * 255 >> 8 is 199, and opacity 256 gives the same result as 0.
  for (auto& c : cases) {
    f[5] = c.dst;
    // The colour carries AB in its fourth byte to show that it is ignored: the expected values
    // keep the fourth byte of the destination.
    gfx_put_pixel_alpha(f.data(), 1, 1, c.colour | 0xAB000000u, c.opacity);
    EXPECT_EQ(f[5], c.want);
  }
  gfx_put_pixel_alpha(f.data(), 4, 1, 0xFFFFFF, 255);  // clipped
}

TEST_F(RasterTest, TextureLookups) {
  std::vector<uint32_t> table(65536);
  // Each entry holds its index plus one, so a wrong lookup shows up as a wrong value. The index is
  // column + 256 * row.
  for (uint32_t i = 0; i < 65536; ++i) table[i] = i + 1;
  table[3 + 256 * 4] = 0;            // keyed: skipped
  table[5 + 256 * 4] = 0xFF000000u;  // keyed: written, colour 0
  auto f = frame(5, 1, 0x77777777u);
  const uint8_t u[5] = {200, 255, 254, 3, 5};
  const uint8_t v[5] = {0, 0, 0, 4, 4};
  // gfx_uv_map is given no destination and writes to frame_target, so this must be set before the
  // call.
  frame_target = f.data();
  gfx_uv_map(u, v, table.data(), 55, 0);
  EXPECT_EQ(f[0], table[0]);          // 200 + 55 = 255 -> column 0
  // Coordinates wrap at 255, not 256: 255 + 55 = 310 gives column 55, and 254 + 55 = 309 gives
  // column 54.
  EXPECT_EQ(f[1], table[(255 + 55) % 255]);
  EXPECT_EQ(f[2], table[(254 + 55) % 255]);
  const uint8_t u2[5] = {255, 254, 0, 3, 5};
  gfx_uv_map(u2, v, table.data(), 255, 0);
  EXPECT_EQ(f[0], table[0]);          // 255 + 255 -> column 0
  gfx_uv_map(u2, v, table.data(), 0, 0);
  EXPECT_EQ(f[1], table[254]);
  // Refilled because the earlier calls wrote every pixel, and a skipped pixel can only be told
  // from its old value.
  std::fill(f.begin(), f.end(), 0x77777777u);
  gfx_uv_map_keyed(u2, v, table.data(), 0, 0);
  EXPECT_EQ(f[3], 0x77777777u);
  // The key is the whole word being zero. An entry with colour 0 but a fourth byte of FF is
  // therefore drawn.
  EXPECT_EQ(f[4], 0xFF000000u);
  std::vector<uint8_t> U(65536, 254), V(65536, 254);
  std::vector<uint32_t> out(65536);
  gfx_uv_map_256(out.data(), U.data(), V.data(), table.data(), 0, 1);
  EXPECT_EQ(out[65535], table[254]);  // row (254 + 1) mod 255 = 0
}

TEST_F(RasterTest, InversionsPlanesAndClear) {
  auto f = frame(3, 720, 0x80102030u);
  frame_target = f.data();
  gfx_invert_frame480();
  // Row 479 is the last one inverted and row 480 the first one kept. Each colour byte turns into
  // 255 minus itself, 10 to EF, while the fourth byte 80 stays.
  EXPECT_EQ(f[479 * 3 + 2], 0x80EFDFCFu);
  EXPECT_EQ(f[480 * 3], 0x80102030u);
  gfx_invert_frame480();
  EXPECT_EQ(f, frame(3, 720, 0x80102030u));
  auto small = frame(3, 10, 0x80102030u);  // fewer than 480 rows: all of them, no further
  frame_target = small.data();
  gfx_invert_frame480();
  for (uint32_t p : small) EXPECT_EQ(p, 0x80EFDFCFu);

  std::vector<uint8_t> px(8);
  for (int i = 0; i < 8; ++i) px[i] = static_cast<uint8_t>(i * 30);
  image img{};
  img.kind = 2;
  img.width = 2;
  img.height = 1;
  // The image borrows the vector's storage, so it must not be released through the image.
  img.pixels = px.data();
  img_invert(&img);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[2], 255 - 60);
  EXPECT_EQ(px[3], 90);  // fourth byte kept

  auto g = frame(2, 2, 0);
  g[0] = 0xA1B2C3D4u;
  g[3] = 0x01020304u;
  uint8_t plane[4];
  for (int n = 0; n < 4; ++n) {
    // Channel n is byte n counted from the low end: for A1B2C3D4, n = 0 gives D4 and n = 3 gives
    // A1.
    gfx_extract_channel(plane, g.data(), n);
    EXPECT_EQ(plane[0], (0xA1B2C3D4u >> (8 * n)) & 255);
    EXPECT_EQ(plane[3], (0x01020304u >> (8 * n)) & 255);
  }
  frame_target = g.data();
  // With a null argument the clear acts on frame_target, which is why that was pointed at g.
  gfx_clear(nullptr);
  EXPECT_EQ(g, frame(2, 2, 0));

  // The total is taken before the allocation and compared after the split, with no free in
  // between. The split thus releases the packed buffer itself, which must come from mem_alloc and
  // must not be used afterwards.
  const int64_t before = mem_total.load();
  uint8_t* packed = nullptr;
  ASSERT_EQ(mem_alloc(&packed, 196608, 0), 1);
  for (int j = 0; j < 196608; ++j) packed[j] = static_cast<uint8_t>(j * 7);
  std::vector<uint8_t> planes(196608);
  gfx_split_rgb_planes(packed, planes.data());
  // Byte k of triple j moves to offset j of plane k. The last index, 65535, reaches the final byte
  // of both buffers: 3 * 65535 + 2 = 196607.
  for (int j : {0, 1, 65535})
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(planes[k * 65536 + j], static_cast<uint8_t>((3 * j + k) * 7));
  EXPECT_EQ(mem_total.load(), before);
}

TEST_F(RasterTest, MidpointRingTable) {
  struct {
    const char* what;
    int radius;
    std::vector<std::pair<int, int>> pixels;  // offsets from the centre
  } cases[] = {
      {"radius 0", 0, {{0, 0}}},
      {"radius 1", 1, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
      {"radius 2", 2, {{0, 2}, {0, -2}, {2, 0}, {-2, 0}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2},
                       {2, 1}, {-2, 1}, {2, -1}, {-2, -1}}},
      {"negative radius", -1, {}},
  };
  for (auto& c : cases) {
    auto f = frame(9, 9, 0x55000000u);
    gfx_ring(f.data(), 4, 4, c.radius, kRgb);
    auto want = frame(9, 9, 0x55000000u);
    for (auto [dx, dy] : c.pixels) want[(4 + dy) * 9 + 4 + dx] = 0x000A141Eu;
    EXPECT_EQ(f, want) << c.what;
  }
  // Radius 0 blends the centre eight times.
  auto f = frame(3, 3, make(9, 200, 100, 0));
  gfx_ring_alpha(f.data(), 1, 1, 0, kWhite, 0);
  // Even at opacity 0 each blend takes one off these channels, 200 to 199 and so on, so eight
  // blends give 192 and 92. A channel at 0 stays there.
  EXPECT_EQ(f[4], make(9, 192, 92, 0));
  EXPECT_EQ(f[0], make(9, 200, 100, 0));
  // Centre outside the frame: only the inside points, no fault.
  auto g = frame(4, 4, 0);
  gfx_ring(g.data(), -2, -2, 3, kRgb);
  gfx_ring_alpha(g.data(), 5, 5, 3, kRgb, 200);
  // The leftmost point of this ring is 100000 - 99998 = 2 on row 0, so it comes within one pixel
  // of g[1] without touching it.
  gfx_ring(g.data(), 100000, 0, 99998, kRgb);
  EXPECT_EQ(g[0], 0x000A141Eu);  // step (2, 2) of the ring about (-2, -2)
  EXPECT_EQ(g[1], 0u);
}

TEST_F(RasterTest, RandomOctantFamilies) {
  for (uint32_t seed : {1u, 2u, 99u, 12345u}) {
    const auto r = eight_values(seed);
    for (int p : {0, 100, 128, 200, 256}) {
      auto f = frame(15, 15, 0);
      // Seeding again rewinds the generator, so the ring decides from the same values as r. A
      // family is drawn when p exceeds its value: p = 0 draws none and p = 256 draws all, since a
      // value is at most 255.
      gfx_srand(seed);
      gfx_ring_random_octants(f.data(), 7, 7, 5, p, kRgb);
      // Step (2, 5) puts each family on a pixel of its own.
      const int pts[8][2] = {{2, 5}, {-2, 5}, {-2, -5}, {2, -5}, {5, 2}, {-5, 2}, {-5, -2}, {5, -2}};
      for (int k = 0; k < 8; ++k)
        EXPECT_EQ(f[(7 + pts[k][1]) * 15 + 7 + pts[k][0]] != 0, p > r[k])
            << "seed " << seed << " p " << p << " family " << k + 1;
      const int next = gfx_rand();  // exactly eight values were taken
      gfx_srand(seed);
      for (int i = 0; i < 8; ++i) gfx_rand();
      EXPECT_EQ(next, gfx_rand());
    }
    // Negative radius still takes eight values; the anti-aliased form does likewise.
    gfx_srand(seed);
    auto f = frame(4, 4, 0);
    gfx_ring_random_octants(f.data(), 1, 1, -5, 256, kRgb);
    const int after = gfx_rand();
    gfx_srand(seed);
    for (int i = 0; i < 8; ++i) gfx_rand();
    EXPECT_EQ(after, gfx_rand());
    gfx_srand(seed);
    gfx_ring_aa_random_octants(f.data(), 1, 1, -5, 256, kRgb, 255);
    const int after_aa = gfx_rand();
    EXPECT_EQ(after_aa, after);
  }
}

TEST_F(RasterTest, AntiAliasedRingTable) {
  const uint8_t c[3] = {200, 150, 255};
  struct {
    int radius, opacity, cx, cy;
  } cases[] = {{0, 255, 5, 5}, {1, 255, 5, 5}, {1, 100, 5, 5}, {-1, 77, 5, 5}, {-2, 255, 5, 5},
               {-3, 255, 5, 5}, {2, 255, 5, 5}, {7, 180, 5, 5}, {30, 255, 0, 0},
               {4, 300, 10, 0}, {80, 200, 5, 5}, {14, 255, -9, 3}, {14, 255, 3, 19},
               {20, 255, 25, 25}, {16, 222, 5, -12}, {200, 255, 150, 5}};
  for (auto& k : cases) {
    auto f = frame(11, 11, 0x40506070u), want = f;
    gfx_ring_aa(f.data(), k.cx, k.cy, k.radius, c, k.opacity);
    ring_aa_by_columns(want.data(), 11, 11, k.cx, k.cy, k.radius, c, k.opacity, 0xFF);
    EXPECT_EQ(f, want) << "radius " << k.radius << " at " << k.cx << "," << k.cy;
  }
  // A huge ring through the frame draws only the columns that reach it, at once.
  auto big = frame(11, 11, 0);
  // Centre plus radius is about 4000000000 here, and centre minus radius about -4000000000 in the
  // next call. Both are beyond a 32-bit int, so the column limits need wider arithmetic.
  gfx_ring_aa(big.data(), 5, 2000000000, 1999999998, kWhite, 255);
  gfx_ring_aa(big.data(), -2000000000, 5, 2000000003, kWhite, 255);
  // Radius -1 draws what radius 1 draws; -3 draws nothing.
  auto a = frame(11, 11, 0x40506070u), b = a, none = a;
  gfx_ring_aa(a.data(), 5, 5, -1, c, 200);
  gfx_ring_aa(b.data(), 5, 5, 1, c, 200);
  EXPECT_EQ(a, b);
  gfx_ring_aa(none.data(), 5, 5, -3, c, 200);
  EXPECT_EQ(none, frame(11, 11, 0x40506070u));
  // Whole root (f = 0): inner weight 255, outer 0, each pixel blended twice at column 0.
  auto w = frame(11, 11, make(1, 100, 100, 100));
  gfx_ring_aa(w.data(), 5, 5, 5, kWhite, 255);
  // The first blend gives 255 * 255 >> 8 = 254 and the second leaves it at 254.
  EXPECT_EQ(w[5 * 11 + 10], make(1, 254, 254, 254));
  // One column wider than before, because the outer pixel sits at x = 5 + 5 + 1 = 11. Its weight
  // is 0, yet two blends still take it from 100 to 98.
  auto o = frame(12, 11, make(1, 100, 100, 100));
  gfx_ring_aa(o.data(), 5, 5, 5, kWhite, 255);
  EXPECT_EQ(o[5 * 12 + 11], make(1, 98, 98, 98));
  // Random octants against the column definition with the same eight values.
  for (uint32_t seed : {3u, 4u, 5u}) {
    const auto r = eight_values(seed);
    unsigned oct = 0;
    // Bit k stands for octant pair k of ring_aa_by_columns, so the order of pts there must match
    // the order in which the ring takes its random values.
    for (int k = 0; k < 8; ++k) oct |= (150 > r[k] ? 1u : 0u) << k;
    auto f = frame(40, 40, 0x10203040u), want = f;
    gfx_srand(seed);
    gfx_ring_aa_random_octants(f.data(), 20, 20, 13, 150, c, 230);
    ring_aa_by_columns(want.data(), 40, 40, 20, 20, 13, c, 230, oct);
    EXPECT_EQ(f, want) << "seed " << seed;
  }
}

TEST_F(RasterTest, FillDiscFromFrame) {
  // Expected blend per channel: source at level L plus destination at level 127 - L, both from
  // coltab, cut to a byte. The fourth byte becomes FF. L is half the opacity rounded down, so 128
  // gives 64 and 201 gives 100.
  auto level = [](uint32_t s, uint32_t d, int L) {
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 24; c += 8)
      out |= ((coltab[L * 256 + ((s >> c) & 255)] + coltab[(127 - L) * 256 + ((d >> c) & 255)]) &
              255) << c;
    return out;
  };
  // Radius 1 fills (cx - 1, cy) and (cx, cy), each twice.
  auto src = frame(5, 3, 0x00C864FAu);
  auto f = frame(5, 3, 0x00102030u);
  gfx_fill_disc_frame(f.data(), 2, 1, 1, src.data(), 128);
  // The second blend takes the first one's result as its destination, so a pixel covered twice
  // differs from one covered once.
  const uint32_t once = level(0x00C864FAu, 0x00102030u, 64), twice = level(0x00C864FAu, once, 64);
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(f[i], (i == 6 || i == 7) ? twice : 0x00102030u) << i;
  auto z = frame(5, 3, 0x00102030u);
  gfx_fill_disc_frame(z.data(), 2, 1, 0, src.data(), 128);
  gfx_fill_disc_frame(z.data(), 2, 1, -4, src.data(), 128);
  EXPECT_EQ(z, frame(5, 3, 0x00102030u));
  // Spans across the left and right edges, against the span definition.
  std::mt19937 rng(1);
  const int W = 23, H = 17;
  for (int cx : {0, -3, 22, 25, 11})
    for (int cy : {0, 16, 8, -2})
      for (int radius : {2, 5, 9, 30}) {
        auto s = frame(W, H), d = frame(W, H);
        for (auto& p : s) p = rng();
        for (auto& p : d) p = rng();
        // Copied before the drawing call so that both versions start from the same destination
        // pixels.
        auto want = d;
        gfx_fill_disc_frame(d.data(), cx, cy, radius, s.data(), 201);
        // Midpoint circle state: e picks the next step, while dE and dSE are its running
        // increments. For radius 2, e starts at -1, so y stays 2 and e becomes 2. The next pass
        // lowers y to 1 and the loop ends with x = 2.
        int x = 0, y = radius, e = 1 - radius, dE = 3, dSE = 2 - 2 * radius;
        auto span = [&](int first, int len, int row) {
          if (row < 0 || row >= H) return;
          // Spans are half open, so the pixel at first + len is left out. The destination is read
          // from want itself, since spans overlap and each overlap must blend again.
          for (int c = std::max(first, 0); c < std::min(first + len, W); ++c)
            want[row * W + c] = level(s[row * W + c], want[row * W + c], 100);
        };
        do {
          span(cx - x, 2 * x, cy + y);
          span(cx - x, 2 * x, cy - y);
          span(cx - y, 2 * y, cy + x);
          span(cx - y, 2 * y, cy - x);
          if (e >= 0) { e += dSE; dSE += 2; --y; }
          e += dE; dE += 2; ++x;
        } while (x <= y);
        ASSERT_EQ(d, want) << cx << "," << cy << " r " << radius;
      }
}

TEST_F(RasterTest, DiscOfLinesStaysInsideAndFills) {
  auto f = frame(64, 48, 0);
  gfx_disc_aa(f.data(), 32, 24, 10, kWhite, 255);
  EXPECT_NE(f[24 * 64 + 32], 0u);
  // Seven pixels left of the centre is inside radius 10. The next two checks lie 18 to the right
  // and 22 above, both outside.
  EXPECT_NE(f[24 * 64 + 25], 0u);
  EXPECT_EQ(f[24 * 64 + 50], 0u);
  EXPECT_EQ(f[2 * 64 + 32], 0u);
  // Centres on and beyond the frame's sides make the disc's lines cross every edge. Nothing is
  // compared here: the calls only have to finish without a fault.
  for (int cx : {-20, 0, 63, 80})
    for (int cy : {-20, 0, 47, 70}) gfx_disc_aa(f.data(), cx, cy, 25, kRgb, 128);
  gfx_disc_aa(f.data(), 0, 0, -1, kRgb, 128);
}
