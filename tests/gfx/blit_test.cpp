// The general blit, the layer blit and the blitters: one clipping table run over all of them,
// per-pixel tables of each blend, and the fast row kernels against their references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/blit_columns.h"
#include "gfx/blit_kernels.h"
#include "gfx/blitters.h"
#include "gfx/coltab.h"
#include "gfx/image.h"

namespace {
// Fixture for the blit tests. The blits read their frame size, target and table from globals, so
// SetUp saves these and TearDown puts them back, and a test may change them at will. SetUp also
// rewrites the table from its formula, so each test starts from the same 256 x 256 bytes whatever
// an earlier test left there.
struct BlitTest : ::testing::Test {
  static void SetUpTestSuite() { gfx_init(); }
  void SetUp() override {
    saved_w = screen_width;
    saved_h = screen_height;
    saved_target = frame_target;
    // A fatal failure here skips the test body, but gtest still runs TearDown. saved_coltab is
    // then empty, so the copy back writes nothing through the null pointer.
    ASSERT_NE(coltab, nullptr);
    saved_coltab.assign(coltab, coltab + 256 * 256);
    // The blends are checked against the table itself; the kernels need its formula.
    for (int k = 0; k < 256; ++k)
      for (int v = 0; v < 256; ++v) coltab[k * 256 + v] = coltab_formula(k, v);
  }
  void TearDown() override {
    std::copy(saved_coltab.begin(), saved_coltab.end(), coltab);
    screen_width = saved_w;
    screen_height = saved_h;
    frame_target = saved_target;
  }
  int32_t saved_w = 0, saved_h = 0;
  uint32_t* saved_target = nullptr;
  std::vector<uint8_t> saved_coltab;
};

// A picture record over a vector the test owns.
struct pic {
  // img.pixels points into this vector. A copied pic would still point at the first one's bytes,
  // so pass it by reference and never resize bytes.
  std::vector<uint8_t> bytes;
  image img{};
  pic(int w, int h, int bpp) : bytes(static_cast<size_t>(w) * h * bpp) {
    // Pictures of four bytes per pixel are kind 2 and pictures of one byte are kind 1. The tests
    // make no other depth.
    img.kind = bpp == 4 ? 2 : 1;
    img.width = w;
    img.height = h;
    img.pixels = bytes.data();
  }
  uint32_t* px32() { return reinterpret_cast<uint32_t*>(bytes.data()); }
};

// Channel 0 is the lowest byte (blue in make's order), 2 is red and 3 is the fourth byte. The
// loops over c < 3 therefore leave the fourth byte alone.
uint32_t ch(uint32_t p, int c) { return (p >> (8 * c)) & 255; }
// Nothing is masked here: an argument above 255 would spill into the next channel up.
uint32_t make(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}
// Row L of the table is a blend level and column v a channel value. L must be 0..127 where its
// partner row 127 - L is read as well.
uint32_t ct(int L, uint32_t v) { return coltab[L * 256 + v]; }

// Expected pixel of each member by its own definition: (destination, source) -> result.
// 8-bit members read the source value from the low byte.
uint32_t blend_rgb(uint32_t d, uint32_t s, int L, uint32_t tint) {
  // The destination's fourth byte is carried through. Members that change it add that in their own
  // rule.
  uint32_t out = d & 0xFF000000u;
  for (int c = 0; c < 3; ++c) {
    uint32_t sv = ch(s, c);
    // The shift divides by 256 and not 255, so a white tint still darkens: 255 * 255 >> 8 = 254. A
    // tint of 0 means none, while one with just its top byte set is non-zero and scales all three
    // colours to 0.
    if (tint) sv = (sv * ch(tint, c)) >> 8;
    // Source and destination are looked up in rows that add up to 127. The sum is cut to a byte
    // and not clamped, which shows once a table's two entries pass 255 together.
    out |= ((ct(L, sv) + ct(127 - L, ch(d, c))) & 255) << (8 * c);
  }
  return out;
}
// Applies f to the three colour channels and keeps the destination's fourth byte. Mind the order:
// f takes (source, destination), while a member's rule takes (destination, source).
uint32_t per_channel(uint32_t d, uint32_t s, const std::function<uint32_t(uint32_t, uint32_t)>& f) {
  uint32_t out = d & 0xFF000000u;
  for (int c = 0; c < 3; ++c) out |= (f(ch(s, c), ch(d, c)) & 255) << (8 * c);
  return out;
}

// One blit under test. draw calls it with fixed extra arguments, and rule works out the same pixel
// without it; check_case compares the two. The constants inside draw and rule must be changed
// together.
struct member {
  std::string name;
  int bpp;
  // Arguments are frame, x, y, w, h, picture, sx, sy, with -1 for w or h meaning the picture's own
  // size.
  std::function<void(uint32_t*, int, int, int, int, const image*, int, int)> draw;
  std::function<uint32_t(uint32_t d, uint32_t s)> rule;
};

// Red, green, blue. The three values cover a full, a partial and an absent channel when multiplied
// by a mask.
const uint8_t kColour[3] = {255, 128, 0};

// Builds the list that the clipping tests run through. Extra arguments are picked so that a
// wrongly used one shows, such as an opacity that a tint should override or a bit above the low
// byte.
std::vector<member> members() {
  using I = const image*;
  std::vector<member> m;
  // Opacity 200 gives level (200 * 255) >> 9 = 99, so the destination is read from row 127 - 99 =
  // 28.
  m.push_back({"blit_op200", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit(d, x, y, w, h, i, sx, sy, 0, 0, 200);
               }, [](uint32_t d, uint32_t s) { return blend_rgb(d, s, (200 * 255) >> 9, 0); }});
  // The opacity of 9 must have no effect: with a tint and no source alpha the blend runs at the
  // full level, 127.
  m.push_back({"blit_tint", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit(d, x, y, w, h, i, sx, sy, 0, 0x80FF40, 9);
               }, [](uint32_t d, uint32_t s) { return blend_rgb(d, s, 127, 0x80FF40); }});
  // The level comes from each pixel's fourth byte times the opacity: alpha 255 at opacity 100
  // gives 25500 >> 9 = 49.
  m.push_back({"blit_alpha", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit(d, x, y, w, h, i, sx, sy, 1, 0, 100);
               }, [](uint32_t d, uint32_t s) { return blend_rgb(d, s, ((s >> 24) * 100) >> 9, 0); }});
  m.push_back({"blit_alpha_tint", 4,
               [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 // With both alpha and tint the level is half the alpha, and the opacity of 100
                 // takes no part in it.
                 gfx_blit(d, x, y, w, h, i, sx, sy, 1, 0x4080C0, 100);
               }, [](uint32_t d, uint32_t s) { return blend_rgb(d, s, (s >> 24) >> 1, 0x4080C0); }});
  // Without alpha or tint the layer blit is a plain copy, fourth byte included, so the opacity of
  // 10 must not show.
  m.push_back({"layer_copy", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit_layer(d, x, y, w, h, i, sx, sy, 0, 0, 10);
               }, [](uint32_t, uint32_t s) { return s; }});
  m.push_back({"layer_alpha", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit_layer(d, x, y, w, h, i, sx, sy, 1, 0, 77);
               }, [](uint32_t d, uint32_t s) {
                 // Coverage grows by alpha * opacity >> 8 and stops at 255, while the colour level
                 // uses a shift of 9. For alpha 255 at opacity 77 that is 76 more coverage and a
                 // blend at level 38.
                 uint32_t a = std::min(255u, (d >> 24) + (((s >> 24) * 77) >> 8));
                 // blend_rgb hands back the old fourth byte, so it is masked off before the new
                 // coverage goes in.
                 return (blend_rgb(d, s, ((s >> 24) * 77) >> 9, 0) & 0xFFFFFFu) | a << 24;
               }});
  m.push_back({"copy", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit_copy(d, x, y, w, h, i, sx, sy);
               }, [](uint32_t, uint32_t s) { return s; }});
  m.push_back({"add", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit_add(d, x, y, w, h, i, sx, sy);
               }, [](uint32_t d, uint32_t s) {
                 return per_channel(d, s, [](uint32_t a, uint32_t b) { return std::min(255u, a + b); });
               }});
  m.push_back({"add_scaled", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 // The amount is 0x164, of which the rule uses the low byte, 100: the bit above
                 // must be dropped by the blit.
                 gfx_blit_add_scaled(d, x, y, w, h, i, sx, sy, 0x100 + 100);
               }, [](uint32_t d, uint32_t s) {
                 return per_channel(d, s, [](uint32_t a, uint32_t b) { return std::min(255u, ((a * 100) >> 8) + b); });
               }});
  m.push_back({"multiply", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit_multiply(d, x, y, w, h, i, sx, sy);
               }, [](uint32_t d, uint32_t s) {
                 // The source picks the row and the destination the column. With a table that
                 // isn't symmetric, swapping them would give other bytes.
                 return per_channel(d, s, [](uint32_t a, uint32_t b) { return static_cast<uint32_t>(coltab[a * 256 + b]); });
               }});
  m.push_back({"add_fold", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 // This blit takes no frame argument and draws into frame_target, so the global is
                 // pointed at the test's frame for the call and then put back.
                 uint32_t* old = frame_target;
                 frame_target = d;
                 gfx_blit_add_fold(x, y, w, h, i, sx, sy);
                 frame_target = old;
               }, [](uint32_t d, uint32_t s) {
                 // A sum past 255 is reflected back down instead of clamped: 200 + 100 = 300
                 // becomes 511 - 300 = 211, and 255 + 255 becomes 1.
                 return per_channel(d, s, [](uint32_t a, uint32_t b) { return a + b <= 255 ? a + b : 511 - a - b; });
               }});
  m.push_back({"keyed", 4, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 // The key is given without a fourth byte but matches only pixels whose fourth
                 // byte is 255. The same colour with another fourth byte is drawn.
                 gfx_blit_keyed(d, x, y, w, h, i, sx, sy, 0x102030);
               }, [](uint32_t d, uint32_t s) { return s == 0xFF102030u ? d : s; }});
  m.push_back({"grey8", 1, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 // Multiplying by 0x010101 repeats the grey in the three colour channels and
                 // leaves the fourth byte 0, so the destination's fourth byte is lost.
                 gfx_blit_grey8(d, x, y, w, h, i, sx, sy);
               }, [](uint32_t, uint32_t v) { return (v & 255) * 0x010101u; }});
  m.push_back({"grey8_alpha", 1, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 // Alpha 99 gives level 99 >> 1 = 49, and below alpha 255 the destination keeps
                 // its fourth byte.
                 gfx_blit_grey8_alpha(d, x, y, w, h, i, sx, sy, 99);
               }, [](uint32_t d, uint32_t v) { return blend_rgb(d, (v & 255) * 0x010101u, 49, 0); }});
  m.push_back({"grey8_keyed", 1, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 // The key is 0x107 and its low byte, 7, is what counts. ClippingTableForEveryBlit
                 // plants a 7 in the picture for it.
                 gfx_blit_grey8_keyed(d, x, y, w, h, i, sx, sy, 0x100 + 7);
               }, [](uint32_t d, uint32_t v) { return (v & 255) == 7 ? d : (v & 255) * 0x010101u; }});
  m.push_back({"mask8_colour", 1, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit_mask8_colour(d, x, y, w, h, i, sx, sy, kColour);
               }, [](uint32_t, uint32_t v) {
                 v &= 255;
                 // The mask scales each colour with a truncating division by 255: mask 128 on the
                 // 128 of green gives 64. The result replaces the pixel, fourth byte and all.
                 return (v * 255 / 255) << 16 | (v * 128 / 255) << 8 | (v * 0 / 255);
               }});
  m.push_back({"add_mask8", 1, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit_add_mask8(d, x, y, w, h, i, sx, sy, 200, kColour);
               }, [](uint32_t d, uint32_t v) {
                 // The amount scales the mask first and the colour scales that result, each step
                 // rounding down. Mask 255 gives 255 * 200 >> 8 = 199, then adds 199 to red, 199 *
                 // 128 / 255 = 99 to green and nothing to blue.
                 const uint32_t t = ((v & 255) * 200) >> 8;
                 const uint32_t add = (t * 255 / 255) << 16 | (t * 128 / 255) << 8 | (t * 0 / 255);
                 return per_channel(d, add, [](uint32_t a, uint32_t b) { return std::min(255u, a + b); });
               }});
  m.push_back({"add_mask8_plain", 1, [](uint32_t* d, int x, int y, int w, int h, I i, int sx, int sy) {
                 gfx_blit_add_mask8(d, x, y, w, h, i, sx, sy, 8, nullptr);
               }, [](uint32_t d, uint32_t v) {
                 // A null colour adds the scaled mask equally to the three channels. At amount 8 a
                 // mask of 100 adds 800 >> 8 = 3, and masks below 32 add nothing.
                 const uint32_t t = ((v & 255) * 8) >> 8;
                 return per_channel(d, t * 0x010101u, [](uint32_t a, uint32_t b) { return std::min(255u, a + b); });
               }});
  return m;
}

// The tests give their generators fixed seeds, and the standard fixes what mt19937 yields, so a
// failing case comes back on the next run. Adding or moving a draw shifts the data of what follows
// it.
void fill_random(uint32_t* p, size_t n, std::mt19937& rng) {
  for (size_t i = 0; i < n; ++i) p[i] = rng();
}

// Runs one member on a W x H frame and checks every pixel against the per-pixel rule: drawn
// exactly where 0 <= i < w, 0 <= j < h, and both (x + i, y + j) and (sx + i, sy + j) lie
// inside the frame and the picture.
void check_case(const member& m, int W, int H, pic& p, int x, int y, int w, int h, int sx, int sy,
                std::mt19937& rng) {
  // These globals stay set on return; the fixture's TearDown restores them.
  screen_width = W;
  screen_height = H;
  std::vector<uint32_t> frame(static_cast<size_t>(W) * H);
  fill_random(frame.data(), frame.size(), rng);
  // The rule needs each pixel as it was, so the frame is copied before the blit. Its random
  // contents make a stray write outside the drawn area show up too.
  const std::vector<uint32_t> before = frame;
  m.draw(frame.data(), x, y, w, h, &p.img, sx, sy);
  const int IW = p.img.width, IH = p.img.height;
  // Only -1 stands for the picture's size. Another negative size stays negative, and no i >= 0 is
  // below it, so nothing is expected to be drawn.
  const int rw = w == -1 ? IW : w, rh = h == -1 ? IH : h;
  for (int fy = 0; fy < H; ++fy)
    for (int fx = 0; fx < W; ++fx) {
      const int i = fx - x, j = fy - y;
      // The tests on i and j come first and stop the chain, so with the huge offsets of
      // NamedClippingCases sx + i and sy + j are added just for pixels inside the rectangle, where
      // the sums fit an int.
      const bool drawn = i >= 0 && j >= 0 && i < rw && j < rh && sx + i >= 0 && sy + j >= 0 &&
                         sx + i < IW && sy + j < IH;
      const uint32_t d = before[static_cast<size_t>(fy) * W + fx];
      uint32_t want = d;
      if (drawn) {
        // The source index steps by the picture's width, not the frame's, and is formed only for
        // pixels already known to lie inside the picture.
        const size_t si = static_cast<size_t>(sy + j) * IW + sx + i;
        const uint32_t s = m.bpp == 4 ? p.px32()[si] : p.bytes[si];
        want = m.rule(d, s);
      }
      // The assertion only where it fails: built for every pixel of every case, it took most
      // of the run.
      if (frame[static_cast<size_t>(fy) * W + fx] != want) {
        // A fatal assertion leaves check_case alone, not the test, so the callers ask
        // HasFatalFailure after each call to stop at the first bad pixel.
        ASSERT_EQ(frame[static_cast<size_t>(fy) * W + fx], want)
            << m.name << " at (" << fx << "," << fy << ") case x=" << x << " y=" << y << " w=" << w
            << " h=" << h << " sx=" << sx << " sy=" << sy;
      }
    }
}
}  // namespace

TEST_F(BlitTest, ClippingTableForEveryBlit) {
  std::mt19937 rng(5);
  // The picture is 5 x 4, smaller than the 16 x 12 frame, so it can hang over any one edge while
  // the opposite side stays inside.
  pic p32(5, 4, 4), p8(5, 4, 1);
  fill_random(p32.px32(), 20, rng);
  for (auto& b : p8.bytes) b = static_cast<uint8_t>(rng());
  // Planted after the random fill, as random pixels would hardly ever equal the key and the
  // skipping branch would go untested. Index 3 is column 3 of the top row.
  p32.px32()[3] = 0xFF102030u;  // the keyed member's key
  // Row 1, column 1 of the 5-wide picture, holding the low byte of the grey8_keyed member's key.
  p8.bytes[6] = 7;
  const int W = 16, H = 12;
  // Every frame edge and corner, negative and oversize offsets, zero and negative sizes.
  const int xs[] = {-7, -6, -1, 0, 1, 11, 15, 16, 30};
  // For the picture's full height of 4, y = -4 just clears the top edge, 8 ends exactly on the
  // last row, 11 shows a single row and 12 is wholly below.
  const int ys[] = {-5, -4, -1, 0, 8, 11, 12};
  const int ws[] = {-1, 0, 1, 3, 9, -2};
  const int hs[] = {-1, 0, 2, 7, -3};
  // A negative sx skips leading columns of the rectangle. With sx = -6 the full width of 5 draws
  // nothing, but w = 9 still leaves i = 6..8, showing picture columns 0..2. An sx of 5 is already
  // past the last column.
  const int sxs[] = {-6, -2, 0, 4, 5, 6};
  const int sys[] = {-1, 0, 3, 4, 9};
  // The six lists make 56,700 placements for each member, each with a fresh random frame, which is
  // why check_case keeps the passing path cheap.
  for (const member& m : members()) {
    pic& p = m.bpp == 4 ? p32 : p8;
    for (int x : xs)
      for (int y : ys)
        for (int w : ws)
          for (int h : hs)
            for (int sx : sxs)
              for (int sy : sys) {
                check_case(m, W, H, p, x, y, w, h, sx, sy, rng);
                if (HasFatalFailure()) return;
              }
  }
}

TEST_F(BlitTest, NamedClippingCases) {
  std::mt19937 rng(9);
  // One picture exceeds the 16 x 12 frame in both directions, and the other is wide but only 3
  // rows high, so horizontal cases can be told apart from vertical ones.
  pic big(20, 15, 4), wide(100, 3, 4);
  fill_random(big.px32(), big.bytes.size() / 4, rng);
  fill_random(wide.px32(), wide.bytes.size() / 4, rng);
  struct {
    const char* what;
    pic* p;
    // Two cases traced: x = 2, w = 6, sx = -3 skips i = 0..2 and shows picture columns 0..2 at
    // frame columns 5..7. w = 10 at sx = 95 of a 100-wide picture draws five columns. In the
    // huge-size case sx + w is beyond the 32-bit range, so clipping can't rest on that plain sum.
    int x, y, w, h, sx, sy;
  } cases[] = {
      {"picture larger than the frame, -1 sizes", &big, 0, 0, -1, -1, 0, 0},
      {"x = -10 skips columns 0..9", &wide, -10, 0, -1, -1, 0, 0},
      {"x + w = 0 draws nothing", &wide, -5, 0, 5, -1, 0, 0},
      {"x = W - 1 draws one column", &wide, 15, 0, -1, -1, 0, 0},
      {"sx = picture width draws nothing", &wide, 0, 0, -1, -1, 100, 0},
      {"sx + w beyond the picture shortens it", &wide, 0, 0, 10, -1, 95, 0},
      {"negative sx moves the destination right", &wide, 2, 1, 6, 2, -3, 0},
      {"negative sy moves the destination down", &big, 0, 0, 4, 4, 0, -2},
      {"huge offsets", &big, 2147483000, -2147483000, -1, -1, 2147483000, 0},
      {"huge size", &big, -3, -3, 2147483647, 2147483647, 1, 1},
  };
  for (const member& m : members()) {
    // Both pictures hold four bytes per pixel, so the 8-bit members are left out.
    if (m.bpp != 4) continue;
    for (auto& c : cases) {
      // Names the case in a failure report, as check_case prints just the member and the numbers.
      SCOPED_TRACE(c.what);
      check_case(m, 16, 12, *c.p, c.x, c.y, c.w, c.h, c.sx, c.sy, rng);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(BlitTest, NoPixelsOrNoFrameDrawsNothing) {
  screen_width = 8;
  screen_height = 8;
  std::vector<uint32_t> frame(64, 0x12345678u);
  // Kind and size are valid and only the pixel pointer is null, so nothing but a check of that
  // pointer can stop the blit.
  image empty{};
  empty.kind = 2;
  empty.width = 4;
  empty.height = 4;
  gfx_blit(frame.data(), 0, 0, -1, -1, &empty, 0, 0, 0, 0, 255);
  gfx_blit_copy(frame.data(), 0, 0, -1, -1, &empty, 0, 0);
  gfx_blit_copy(frame.data(), 0, 0, -1, -1, nullptr, 0, 0);
  pic p(4, 4, 4);
  // With a null frame there is nothing to compare: the calls pass by returning without a write.
  gfx_blit_copy(nullptr, 0, 0, -1, -1, &p.img, 0, 0);
  gfx_blit(nullptr, 0, 0, -1, -1, &p.img, 0, 0, 1, 0, 255);
  for (uint32_t v : frame) ASSERT_EQ(v, 0x12345678u);
}

// A member that reads 32-bit pixels draws nothing of an 8-bit picture, whose block holds a
// quarter of the bytes it would read (the block here is exactly the picture's, so a read past
// it is caught by the address checker).
TEST_F(BlitTest, ThirtyTwoBitMembersDrawNothingOfAnEightBitPicture) {
  screen_width = 16;
  screen_height = 12;
  frame_target = nullptr;
  image grey{};
  // The block is 5 * 4 = 20 bytes, where a 32-bit reading of the same picture would need 80.
  ASSERT_EQ(img_alloc8(&grey, 5, 4), 1);
  std::memset(grey.pixels, 0x80, 20);
  std::vector<uint32_t> frame(16 * 12, 0x12345678u);
  for (const member& m : members()) {
    if (m.bpp != 4) continue;
    SCOPED_TRACE(m.name);
    // Needed for the add_fold member's surroundings to match the others: whichever way a blit
    // finds its target, it is the frame checked below.
    frame_target = frame.data();
    m.draw(frame.data(), 1, 1, -1, -1, &grey, 0, 0);
    for (uint32_t v : frame) ASSERT_EQ(v, 0x12345678u);
  }
  // This form takes the frame size as arguments instead of from the globals, and must refuse the
  // 8-bit picture as well.
  gfx_blit_sized(frame.data(), 16, 12, 0, 0, -1, -1, &grey, 0, 0, 1, 0, 255);
  for (uint32_t v : frame) ASSERT_EQ(v, 0x12345678u);
  img_free(&grey);
}

TEST_F(BlitTest, GeneralBlitPixelTable) {
  // The frame is four pixels in a row and the 1 x 1 picture lands on the second, so the pixels on
  // either side show a blit that runs over.
  screen_width = 4;
  screen_height = 1;
  struct {
    const char* what;
    // The levels behind the wanted values: opacity 1 gives 255 >> 9 = 0, 128 gives 32640 >> 9 = 63
    // and 255 gives 65025 >> 9 = 127. At level 63 a source of 254 adds 126 and a destination of
    // 254 adds 128. The tint 0x80FF00 turns 200 into 200 * 128 >> 8 = 100, 199 and 0.
    uint32_t src, dst;
    uint8_t use_alpha;
    uint32_t tint;
    uint8_t opacity;
    uint32_t want;
  } cases[] = {
      {"opacity 255 copies colour, keeps dst fourth byte", 0x11C86432u, 0xAB010203u, 0, 0, 255, 0xABC86432u},
      {"opacity 0 leaves the destination", 0x11C86432u, 0xAB010203u, 0, 0, 0, 0xAB010203u},
      {"opacity 1 is level 0", 0x11C86432u, 0xAB010203u, 0, 0, 1, 0xAB010203u},
      {"opacity 128 is level 63", 0x00FE0000u, 0x0000FE00u, 0, 0, 128, make(0, 254 * 63 / 127, 254 * 64 / 127, 0)},
      {"tint white turns 255 into 254", 0x00FFFFFFu, 0x00000000u, 0, 0xFFFFFF, 0, 0x00FEFEFEu},
      {"tint ignores the opacity", 0x00FFFFFFu, 0x00102030u, 0, 0xFFFFFF, 17, 0x00FEFEFEu},
      {"a tint of only a top byte is a tint of black", 0x00FFFFFFu, 0xAB102030u, 0, 0xFF000000u, 255, 0xAB000000u},
      {"tint scales each channel", 0x00C8C8C8u, 0x00102030u, 0, 0x80FF00, 0, make(0, 100, 199, 0)},
      {"alpha 0 leaves the destination", 0x00FFFFFFu, 0x55102030u, 1, 0, 255, 0x55102030u},
      {"alpha 1 is level 0", 0x01FFFFFFu, 0x55102030u, 1, 0, 255, 0x55102030u},
      {"alpha 255 at opacity 255 copies", 0xFF406080u, 0x55102030u, 1, 0, 255, 0x55406080u},
      {"alpha 255 at opacity 128 is level 63", 0xFFFE0000u, 0x0000FE00u, 1, 0, 128, make(0, 254 * 63 / 127, 254 * 64 / 127, 0)},
      {"alpha with tint uses a >> 1", 0xFFFFFFFFu, 0x00000000u, 1, 0xFFFFFF, 0, 0x00FEFEFEu},
  };
  for (auto& c : cases) {
    pic p(1, 1, 4);
    p.px32()[0] = c.src;
    uint32_t frame[4] = {c.dst, c.dst, c.dst, c.dst};
    gfx_blit(frame, 1, 0, -1, -1, &p.img, 0, 0, c.use_alpha, c.tint, c.opacity);
    // EXPECT instead of ASSERT lets the remaining rows of the table run and report too.
    EXPECT_EQ(frame[1], c.want) << c.what;
    EXPECT_EQ(frame[0], c.dst) << c.what;
    EXPECT_EQ(frame[2], c.dst) << c.what;
  }
}

TEST_F(BlitTest, LayerBlitCoverage) {
  screen_width = 2;
  screen_height = 1;
  pic p(1, 1, 4);
  p.px32()[0] = 0x80FFFFFFu;
  // The picture covers the first pixel only. The second is a guard and is compared once at the
  // end.
  uint32_t layer[2] = {0x00000000u, 0x77000000u};
  gfx_blit_layer(layer, 0, 0, -1, -1, &p.img, 0, 0, 0, 0, 0);
  EXPECT_EQ(layer[0], 0x80FFFFFFu);  // plain copy, fourth byte included
  layer[0] = 0;
  int grown = 0;
  // Each pass adds (128 * 255) >> 8 = 127 to the coverage: 127, 254, then 255 for the other three,
  // so the clamp is reached and held.
  for (int k = 0; k < 5; ++k) {
    gfx_blit_layer(layer, 0, 0, -1, -1, &p.img, 0, 0, 1, 0, 255);
    grown = std::min(255, grown + ((0x80 * 255) >> 8));
    EXPECT_EQ(layer[0] >> 24, static_cast<uint32_t>(grown));
  }
  EXPECT_EQ(layer[0] >> 24, 255u);
  layer[0] = 0x10000000u;
  gfx_blit_layer(layer, 0, 0, -1, -1, &p.img, 0, 0, 1, 0, 100);
  // 0x80 * 100 >> 8 = 50 on top of 16 gives a coverage of 66.
  EXPECT_EQ(layer[0] >> 24, 0x10u + ((0x80u * 100) >> 8));
  layer[0] = 0x10000000u;
  gfx_blit_layer(layer, 0, 0, -1, -1, &p.img, 0, 0, 1, 0xFFFFFF, 100);
  EXPECT_EQ(layer[0] >> 24, 0x10u);  // with a tint the coverage is left
  EXPECT_EQ(layer[1], 0x77000000u);
}

TEST_F(BlitTest, BlitterPixelTable) {
  screen_width = 1;
  screen_height = 1;
  struct {
    const char* what;
    int member;  // index into the calls below
    // Worked values: half of 200 added to 10 is 110, and 255 * 128 >> 8 = 127. Full amount gives
    // 255 * 255 >> 8 = 254, so even 255 does not add a source whole. The fold of 128 + 128 = 256
    // gives 255.
    uint32_t src, dst, want;
  } cases[] = {
      {"add 200 + 100 saturates, alpha kept", 0, make(9, 200, 200, 200), make(0x44, 100, 100, 100), make(0x44, 255, 255, 255)},
      {"fold 200 + 100 = 211", 1, make(9, 200, 255, 128), make(0x44, 100, 255, 128), make(0x44, 211, 1, 255)},
      {"fold 128 + 127 = 255", 1, make(9, 128, 0, 0), make(0x44, 127, 0, 0), make(0x44, 255, 0, 0)},
      {"scaled amount 128 adds half", 2, make(9, 200, 255, 1), make(0x44, 10, 0, 0), make(0x44, 110, 127, 0)},
      {"scaled amount 255 turns 255 into 254", 3, make(9, 255, 255, 255), make(0x44, 0, 0, 1), make(0x44, 254, 254, 255)},
      {"scaled amount 0 leaves the destination", 4, make(9, 255, 255, 255), make(0x44, 1, 2, 3), make(0x44, 1, 2, 3)},
      {"keyed key 0: black with alpha 255 skipped", 5, 0xFF000000u, 0x12345678u, 0x12345678u},
      {"keyed key 0: black with alpha 0 drawn", 5, 0x00000000u, 0x12345678u, 0x00000000u},
      {"multiply row s column d", 6, make(9, 127, 255, 0), make(0x44, 77, 255, 200), make(0x44, 77, 255, 0)},
      {"copy takes the fourth byte", 7, 0x9ABCDEF0u, 0x12345678u, 0x9ABCDEF0u},
  };
  for (auto& c : cases) {
    pic p(1, 1, 4);
    p.px32()[0] = c.src;
    uint32_t frame[1] = {c.dst};
    switch (c.member) {
      case 0: gfx_blit_add(frame, 0, 0, -1, -1, &p.img, 0, 0); break;
      // frame is a new local array for each row of the table, so the global is set right before
      // each use. TearDown puts the old target back.
      case 1: frame_target = frame; gfx_blit_add_fold(0, 0, -1, -1, &p.img, 0, 0); break;
      case 2: gfx_blit_add_scaled(frame, 0, 0, -1, -1, &p.img, 0, 0, 128); break;
      case 3: gfx_blit_add_scaled(frame, 0, 0, -1, -1, &p.img, 0, 0, 255); break;
      // 256 has a low byte of 0, so this must act as amount 0 and not as a full add.
      case 4: gfx_blit_add_scaled(frame, 0, 0, -1, -1, &p.img, 0, 0, 256); break;
      case 5: gfx_blit_keyed(frame, 0, 0, -1, -1, &p.img, 0, 0, 0); break;
      case 6: gfx_blit_multiply(frame, 0, 0, -1, -1, &p.img, 0, 0); break;
      case 7: gfx_blit_copy(frame, 0, 0, -1, -1, &p.img, 0, 0); break;
    }
    EXPECT_EQ(frame[0], c.want) << c.what;
  }
}

TEST_F(BlitTest, EightBitBlitterPixelTable) {
  screen_width = 1;
  screen_height = 1;
  const uint8_t orange[3] = {255, 128, 0};
  struct {
    const char* what;
    int member;
    uint8_t v;
    // The first row traced: mask 255 at amount 255 becomes 254. Red adds 254 to 10 and clamps at
    // 255, green adds 254 * 128 / 255 = 127 to reach 137, and blue adds 0.
    uint32_t dst, want;
  } cases[] = {
      {"mask8 add: amount 255, orange, 255", 0, 255, make(0x44, 10, 10, 10), make(0x44, 255, 137, 10)},
      {"mask8 add: no colour, amount 8, 100 adds 3", 1, 100, make(0x44, 10, 20, 30), make(0x44, 13, 23, 33)},
      {"mask8 colour 255", 2, 255, 0xFFFFFFFFu, make(0, 255, 128, 0)},
      {"mask8 colour 128", 2, 128, 0xFFFFFFFFu, make(0, 128, 64, 0)},
      {"mask8 colour 0 is black, alpha 0", 2, 0, 0xFFFFFFFFu, 0u},
      {"grey8_alpha 255 copies, alpha 0", 3, 200, 0xFF010203u, make(0, 200, 200, 200)},
      {"grey8_alpha 0 is level 0", 4, 200, 0xFF010203u, 0xFF010203u},
      {"grey8_alpha 1 is level 0", 5, 200, 0xFF010203u, 0xFF010203u},
      {"grey8_alpha 254 is level 127, keeps alpha", 6, 200, 0xFF010203u, make(0xFF, 200, 200, 200)},
      {"grey8_keyed key 0 skips 0", 7, 0, 0xFF010203u, 0xFF010203u},
      {"grey8_keyed draws with alpha 0", 7, 9, 0xFF010203u, make(0, 9, 9, 9)},
      {"grey8 expands", 8, 77, 0xFF010203u, make(0, 77, 77, 77)},
  };
  for (auto& c : cases) {
    pic p(1, 1, 1);
    p.bytes[0] = c.v;
    uint32_t frame[1] = {c.dst};
    switch (c.member) {
      case 0: gfx_blit_add_mask8(frame, 0, 0, -1, -1, &p.img, 0, 0, 255, orange); break;
      case 1: gfx_blit_add_mask8(frame, 0, 0, -1, -1, &p.img, 0, 0, 8, nullptr); break;
      case 2: gfx_blit_mask8_colour(frame, 0, 0, -1, -1, &p.img, 0, 0, orange); break;
      // Alpha 255 is a case apart: it copies and clears the fourth byte, while 254 reaches level
      // 254 >> 1 = 127 with the same colours but keeps the fourth byte.
      case 3: gfx_blit_grey8_alpha(frame, 0, 0, -1, -1, &p.img, 0, 0, 255); break;
      case 4: gfx_blit_grey8_alpha(frame, 0, 0, -1, -1, &p.img, 0, 0, 0); break;
      case 5: gfx_blit_grey8_alpha(frame, 0, 0, -1, -1, &p.img, 0, 0, 1); break;
      case 6: gfx_blit_grey8_alpha(frame, 0, 0, -1, -1, &p.img, 0, 0, 254); break;
      case 7: gfx_blit_grey8_keyed(frame, 0, 0, -1, -1, &p.img, 0, 0, 0); break;
      case 8: gfx_blit_grey8(frame, 0, 0, -1, -1, &p.img, 0, 0); break;
    }
    EXPECT_EQ(frame[0], c.want) << c.what;
  }
}

// A colour table that departs from its formula must still be followed exactly.
TEST_F(BlitTest, TableThatIsNotTheFormulaIsFollowed) {
  screen_width = 130;
  screen_height = 130;
  pic p(130, 130, 4);
  // Source and destination bytes are both 10, so one changed entry per row of the table decides
  // each result.
  for (auto& v : p.bytes) v = 10;
  coltab[127 * 256 + 10] = 99;  // opacity 255 and alpha 255 read row 127
  coltab[10 * 256 + 10] = 42;   // multiply reads row s at column d
  // Refilled before each blit below, so that every one starts from value 10. The expected 0x63 is
  // 99 and 0x2A is 42, with the destination's top 0x0A kept.
  std::vector<uint32_t> frame(130 * 130, 0x0A0A0A0Au);
  gfx_blit(frame.data(), 0, 0, -1, -1, &p.img, 0, 0, 0, 0, 255);
  EXPECT_EQ(frame[5000], 0x0A636363u);
  std::fill(frame.begin(), frame.end(), 0x0A0A0A0Au);
  // Full source alpha at opacity 255 gives level 127, so the alpha path reads the same changed
  // entry as the opacity path did.
  for (size_t i = 0; i < p.bytes.size(); i += 4) p.bytes[i + 3] = 255;
  gfx_blit(frame.data(), 0, 0, -1, -1, &p.img, 0, 0, 1, 0, 255);
  EXPECT_EQ(frame[5000], 0x0A636363u);
  std::fill(frame.begin(), frame.end(), 0x0A0A0A0Au);
  gfx_blit_multiply(frame.data(), 0, 0, -1, -1, &p.img, 0, 0);
  EXPECT_EQ(frame[5000], 0x0A2A2A2Au);
}

// The alpha row's table form follows any table byte for byte: random rows 0..127 (sums that
// wrap past 255 included), every opacity kind, with and without a tint; and a blit too small
// for the fast rows reads a changed entry.
TEST_F(BlitTest, AlphaTableRowsFollowAnyTable) {
  // Blend levels and their partners 127 - L lie in 0..127, so these 128 rows are the ones the
  // alpha rows can reach.
  std::mt19937 rng(91);
  for (int i = 0; i < 128 * 256; ++i) coltab[i] = static_cast<uint8_t>(rng());
  for (int n : {1, 5, 16, 33, 1023, 1280}) {
    std::vector<uint32_t> s(n), d0(n), a(n), b(n);
    fill_random(s.data(), n, rng);
    fill_random(d0.data(), n, rng);
    for (int op : {0, 1, 100, 128, 254, 255})
      for (uint32_t t : {0u, 0xFFFFFFu, 0x80FF40u, 0x010203u}) {
        // Both rows start from the same destination, and the full words are compared, fourth bytes
        // included.
        a = d0;
        b = d0;
        blit_row_alpha_ref(a.data(), s.data(), n, op, t);
        blit_row_alpha_table(b.data(), s.data(), n, op, t);
        ASSERT_EQ(a, b) << "n=" << n << " op=" << op << " tint=" << t;
      }
  }
  // The formula is put back so that the single entry changed below is the sole difference in the
  // small blit.
  for (int k = 0; k < 256; ++k)
    for (int v = 0; v < 256; ++v) coltab[k * 256 + v] = coltab_formula(k, v);
  screen_width = 40;
  screen_height = 20;
  pic p(20, 10, 4);
  for (auto& v : p.bytes) v = 10;
  for (size_t i = 0; i < p.bytes.size(); i += 4) p.bytes[i + 3] = 255;
  coltab[127 * 256 + 10] = 99;
  std::vector<uint32_t> frame(40 * 20, 0x0A0A0A0Au);
  gfx_blit(frame.data(), 0, 0, -1, -1, &p.img, 0, 0, 1, 0, 255);
  EXPECT_EQ(frame[5], 0x0A636363u);
}

// The fast kernels against the references, bit for bit, on random rows of many widths.
TEST_F(BlitTest, FastKernelsMatchReferences) {
  std::mt19937 rng(77);
  const int widths[] = {1, 3, 7, 17, 31, 255, 257, 1280, 1366};
  const uint32_t tints[] = {0, 0xFFFFFF, 0x80FF40, 0x010203};
  for (int n : widths) {
    // s is the source for the 32-bit kernels and v for the 8-bit ones. d0 keeps the untouched
    // destination, which a and b are reset to before each comparison, as the kernels blend in
    // place.
    std::vector<uint32_t> s(n), d0(n), a(n), b(n);
    std::vector<uint8_t> v(n);
    for (int round = 0; round < 4; ++round) {
      fill_random(s.data(), n, rng);
      fill_random(d0.data(), n, rng);
      for (auto& x : v) x = static_cast<uint8_t>(rng());
      // The assertion returns from this lambda only, so the test goes on after a mismatch and
      // reports the other kernels too.
      auto same = [&](const char* what, int param) {
        ASSERT_EQ(std::memcmp(a.data(), b.data(), n * 4u), 0) << what << " n=" << n << " p=" << param;
      };
      // Both ends of the level range, their neighbours, and the middle pair 63 and 64, which are
      // each other's partners in 127 - L.
      for (int L : {0, 1, 63, 64, 126, 127})
        for (uint32_t t : tints) {
          a = d0; b = d0;
          blit_row_level_ref(a.data(), s.data(), n, L, t);
          blit_row_level_fast(b.data(), s.data(), n, L, t);
          same("level", L);
          a = d0; b = d0;
          blit_row_grey_level_ref(a.data(), v.data(), n, L);
          blit_row_grey_level_fast(b.data(), v.data(), n, L);
          same("grey level", L);
        }
      for (int op : {0, 1, 100, 128, 254, 255})
        for (uint32_t t : tints) {
          a = d0; b = d0;
          blit_row_alpha_ref(a.data(), s.data(), n, op, t);
          blit_row_alpha_fast(b.data(), s.data(), n, op, t);
          same("alpha", op);
          // Only b is reset: a still holds the reference result, which the table form has to match
          // as well.
          b = d0;
          blit_row_alpha_table(b.data(), s.data(), n, op, t);
          same("alpha table", op);
        }
      a = d0; b = d0;
      blit_row_add_ref(a.data(), s.data(), n);
      blit_row_add_fast(b.data(), s.data(), n);
      same("add", 0);
      a = d0; b = d0;
      blit_row_multiply_ref(a.data(), s.data(), n);
      blit_row_multiply_fast(b.data(), s.data(), n);
      same("multiply", 0);
      a = d0; b = d0;
      blit_row_add_fold_ref(a.data(), s.data(), n);
      blit_row_add_fold_fast(b.data(), s.data(), n);
      same("fold", 0);
      for (int amount : {0, 1, 8, 128, 200, 255}) {
        a = d0; b = d0;
        blit_row_add_scaled_ref(a.data(), s.data(), n, amount);
        blit_row_add_scaled_fast(b.data(), s.data(), n, amount);
        same("add scaled", amount);
        const uint8_t col[3] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), 255};
        // The cast gives both list entries one type, without which the braced list could not be
        // deduced. Null is the case with no colour.
        for (const uint8_t* c : {static_cast<const uint8_t*>(nullptr), col}) {
          a = d0; b = d0;
          blit_row_add_mask8_ref(a.data(), v.data(), n, amount, c);
          blit_row_add_mask8_fast(b.data(), v.data(), n, amount, c);
          same("add mask8", amount);
        }
        a = d0; b = d0;
        blit_row_mask8_colour_ref(a.data(), v.data(), n, col);
        blit_row_mask8_colour_fast(b.data(), v.data(), n, col);
        same("mask8 colour", amount);
      }
    }
  }
}

// Every source and destination byte at every level, every multiply pair and every shade.
TEST_F(BlitTest, FastKernelsMatchOnEveryByteValue) {
  std::vector<uint32_t> s(65536), d0(65536), a, b;
  std::vector<uint8_t> v(256);
  for (uint32_t i = 0; i < 65536; ++i) {
    // The low byte of i is the source and the high byte the destination, so 65536 pixels hold each
    // pair once. i = 0x1234 blends 0x34 onto 0x12 in all four bytes.
    s[i] = (i & 255) * 0x01010101u;
    d0[i] = (i >> 8) * 0x01010101u;
  }
  for (int i = 0; i < 256; ++i) v[i] = static_cast<uint8_t>(i);
  for (int L = 0; L < 128; ++L) {
    a = d0; b = d0;
    blit_row_level_ref(a.data(), s.data(), 65536, L, 0);
    blit_row_level_fast(b.data(), s.data(), 65536, L, 0);
    ASSERT_EQ(a, b) << "level " << L;
  }
  a = d0; b = d0;
  blit_row_multiply_ref(a.data(), s.data(), 65536);
  blit_row_multiply_fast(b.data(), s.data(), 65536);
  ASSERT_EQ(a, b);
  // Each step takes three neighbouring shades, so 0..254 are covered by the first 85 steps. The
  // last, c = 255, wraps to 255, 0, 1.
  for (int c = 0; c < 256; c += 3) {
    const uint8_t col[3] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c + 1), static_cast<uint8_t>(c + 2)};
    std::vector<uint32_t> x(256), y(256);
    blit_row_mask8_colour_ref(x.data(), v.data(), 256, col);
    blit_row_mask8_colour_fast(y.data(), v.data(), 256, col);
    ASSERT_EQ(x, y) << c;
    for (int amount : {255, 128, 77}) {
      // The base of 16 in each colour leaves room for the add to pass 255: a full mask at amount
      // 255 on a shade of 255 adds 254.
      std::vector<uint32_t> p(256, 0x80101010u), q = p;
      blit_row_add_mask8_ref(p.data(), v.data(), 256, amount, col);
      blit_row_add_mask8_fast(q.data(), v.data(), 256, amount, col);
      ASSERT_EQ(p, q) << c << " " << amount;
    }
  }
}

// Whole frames at odd and wide sizes through the public calls: fast paths against references.
TEST_F(BlitTest, WholeFramesMatchReferences) {
  std::mt19937 rng(3);
  const int sizes[][2] = {{1366, 768}, {1280, 720}, {333, 97}};
  for (auto& sz : sizes) {
    screen_width = sz[0];
    screen_height = sz[1];
    // With x = -1 and sx = 2 the last frame column reads picture column sz[0] + 2, the picture's
    // last, so each drawn row is filled from edge to edge.
    pic p(sz[0] + 3, sz[1] + 1, 4);
    fill_random(p.px32(), p.bytes.size() / 4, rng);
    std::vector<uint32_t> base(static_cast<size_t>(sz[0]) * sz[1]);
    fill_random(base.data(), base.size(), rng);
    for (int mode = 0; mode < 3; ++mode) {
      std::vector<uint32_t> got = base, want = base;
      if (mode == 0) gfx_blit(got.data(), -1, 1, -1, -1, &p.img, 2, 0, 0, 0, 200);
      if (mode == 1) gfx_blit(got.data(), -1, 1, -1, -1, &p.img, 2, 0, 1, 0, 200);
      if (mode == 2) gfx_blit(got.data(), -1, 1, -1, -1, &p.img, 2, 0, 1, 0x336699, 200);
      // The blit starts at y = 1, so frame row 0 keeps its base pixels in both frames and row j
      // shows picture row j - 1.
      for (int j = 1; j < sz[1]; ++j) {
        uint32_t* d = want.data() + static_cast<size_t>(j) * sz[0];
        // Frame column 0 is the rectangle's column 1 because x = -1, and sx = 2 is added to that:
        // the source starts at column 3.
        const uint32_t* s = p.px32() + static_cast<size_t>(j - 1) * p.img.width + 3;
        // The level kernel takes the level already worked out, 99, while the alpha kernels below
        // take the opacity itself.
        if (mode == 0) blit_row_level_ref(d, s, sz[0], (200 * 255) >> 9, 0);
        if (mode == 1) blit_row_alpha_ref(d, s, sz[0], 200, 0);
        if (mode == 2) blit_row_alpha_ref(d, s, sz[0], 200, 0x336699);
      }
      ASSERT_EQ(got, want) << sz[0] << "x" << sz[1] << " mode " << mode;
    }
  }
}

// Source rows of clear runs (fourth byte 0, any colour) between runs of low, mid and full
// alpha, at every run length around the kernel's blocks: the fast rows keep the destination
// under every clear pixel and blend all others as the reference does.
TEST_F(BlitTest, AlphaRowsWithClearRunsMatchReference) {
  struct run_case {
    // h is the number of random rows tried at width w, as no frame is involved. The two maxima
    // bound one drawn run, not the stretch in the row, since neighbours of the same kind join up.
    int w, h, max_clear, max_solid, op;
    uint32_t tint;
  };
  const run_case cases[] = {
      {1280, 720, 300, 40, 255, 0},  {1280, 720, 70, 70, 200, 0x336699},
      {333, 97, 40, 9, 255, 0},      {333, 97, 129, 3, 77, 0},
      {31, 5, 33, 2, 255, 0x010203}, {257, 3, 257, 1, 1, 0},
      {1, 7, 1, 1, 255, 0},          {65, 11, 64, 64, 128, 0xFFFFFF},
  };
  std::mt19937 rng(41);
  // Low alphas round to level 0 at many opacities, yet they aren't clear pixels; 254 and 255 both
  // halve to level 127.
  const uint32_t alphas[] = {1, 2, 3, 128, 254, 255};
  for (const run_case& c : cases) {
    std::vector<uint32_t> s(static_cast<size_t>(c.w)), d0(s.size()), a(s.size()), b(s.size());
    for (int row = 0; row < c.h; ++row) {
      fill_random(s.data(), s.size(), rng);
      fill_random(d0.data(), d0.size(), rng);
      for (int x = 0; x < c.w;) {
        const bool clear = rng() % 2 == 0;
        const int len = 1 + static_cast<int>(rng() % (clear ? c.max_clear : c.max_solid));
        // The run is cut at the row's end, and x may then step past c.w, which ends the loop.
        // Clear pixels keep random colours, so a kernel that lets them through shows up.
        for (int k = x; k < std::min(c.w, x + len); ++k)
          s[k] = (s[k] & 0x00FFFFFFu) | (clear ? 0u : alphas[rng() % 6] << 24);
        x += len;
      }
      a = d0;
      b = d0;
      blit_row_alpha_ref(a.data(), s.data(), c.w, c.op, c.tint);
      blit_row_alpha_fast(b.data(), s.data(), c.w, c.op, c.tint);
      ASSERT_EQ(a, b) << c.w << "x" << c.h << " row " << row << " op " << c.op;
    }
  }
}

namespace {
// Many small source-alpha blits with one check of the table: either kernel gives the reference
// rows of the general blit, clipped the same way, at odd sizes and at 1280 x 720.
TEST_F(BlitTest, CheckedAlphaBlitsMatchReference) {
  std::mt19937 rng(11);
  const int sizes[][2] = {{1, 1}, {5, 3}, {33, 17}, {67, 9}, {1280, 720}};
  for (auto& sz : sizes) {
    screen_width = sz[0];
    screen_height = sz[1];
    pic p(sz[0] + 5, sz[1] + 2, 4);
    fill_random(p.px32(), p.bytes.size() / 4, rng);
    std::vector<uint32_t> base(static_cast<size_t>(sz[0]) * sz[1]);
    fill_random(base.data(), base.size(), rng);
    // Each kernel gets the 200 blits on its own copy of the base. The blits overlap, so a wrong
    // pixel also feeds into later blends before the one comparison at the end.
    for (int fast = 0; fast < 2; ++fast) {
      std::vector<uint32_t> got = base, want = base;
      for (int k = 0; k < 200; ++k) {
        // The ranges run past every edge: x from -10 to sz[0] + 9, and sx from -2 up to the
        // picture's width, where nothing is left to draw. Widths and heights include 0.
        const int32_t x = static_cast<int32_t>(rng() % uint32_t(sz[0] + 20)) - 10;
        const int32_t y = static_cast<int32_t>(rng() % uint32_t(sz[1] + 4)) - 2;
        const int32_t w = static_cast<int32_t>(rng() % 90), h = static_cast<int32_t>(rng() % 3);
        const int32_t sx = static_cast<int32_t>(rng() % uint32_t(sz[0] + 8)) - 2;
        const int32_t sy = static_cast<int32_t>(rng() % uint32_t(sz[1] + 4)) - 1;
        const auto op = static_cast<uint8_t>(rng());
        gfx_blit_alpha_checked(got.data(), x, y, w, h, &p.img, sx, sy, op, fast != 0);
        blit_rect r;
        // False means nothing is left after clipping, and r must not be used then. The checked
        // blit has to leave the frame alone in the same case.
        if (!blit_clip(x, y, w, h, &p.img, sx, sy, &r)) continue;
        for (int32_t j = 0; j < r.h; ++j)
          blit_row_alpha_ref(want.data() + static_cast<size_t>(r.y + j) * sz[0] + r.x,
                             p.px32() + static_cast<size_t>(r.sy + j) * p.img.width + r.sx, r.w, op, 0);
      }
      ASSERT_EQ(got, want) << sz[0] << "x" << sz[1] << " fast " << fast;
    }
  }
  // The fixture's table follows its formula, which is what the fast kernel depends on. This
  // confirms that the runs with fast = 1 were allowed to use it.
  EXPECT_TRUE(gfx_blit_alpha_fast_allowed());
}
}  // namespace

// One-pixel column blits drawn row by row against the same blits drawn one after another by
// the general blit, on random pictures and columns (clipped at every edge), at small odd sizes
// and at 1280 x 720, with the built-in table and one off its formula.
namespace {
// Saves just the table, which it leaves as gfx_init built it. The screen size is saved and
// restored inside check_columns.
struct BlitColumns : ::testing::Test {
  static void SetUpTestSuite() { gfx_init(); }
  void SetUp() override { saved.assign(coltab, coltab + 256 * 256); }
  void TearDown() override { std::copy(saved.begin(), saved.end(), coltab); }
  std::vector<uint8_t> saved;
};

// Draws n random columns onto two copies of one noise frame, by the reference and by the
// row-by-row pass, and compares each pixel.
void check_columns(std::mt19937& rng, int32_t w, int32_t h, int32_t pic_w, int32_t pic_h, int32_t n) {
  std::vector<uint32_t> px(size_t(pic_w) * pic_h);
  for (uint32_t& p : px) {
    p = rng();
    // Fourth bytes of both ends often: no blend and the whole level.
    if (rng() % 4 == 0) p = (p & 0xFFFFFFu) | (rng() % 2 ? 0xFF000000u : 0u);
  }
  image pic{};
  pic.kind = 2;
  pic.width = pic_w;
  pic.height = pic_h;
  pic.pixels = reinterpret_cast<uint8_t*>(px.data());
  std::vector<blit_column> cols(static_cast<size_t>(n));
  for (blit_column& c : cols) {
    c.x = static_cast<int32_t>(rng() % uint32_t(w + 6)) - 3;
    c.sx = static_cast<int32_t>(rng() % uint32_t(pic_w + 6)) - 3;
    // sy runs from about a quarter of the frame height above the picture to beyond its bottom, so
    // columns start late, end early or miss altogether. For 720 and 720 that is -182..901.
    c.sy = static_cast<int32_t>(rng() % uint32_t(pic_h + h / 2 + 4)) - h / 4 - 2;
    c.opacity = static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng());
  }
  // Runs of columns on the same few frame columns, as shades draw them.
  for (size_t i = 1; i < cols.size(); i += 3) cols[i].x = cols[i - 1].x;
  std::vector<uint32_t> want(size_t(w) * h);
  for (uint32_t& p : want) p = rng();
  std::vector<uint32_t> got = want;
  const int32_t saved_w = screen_width, saved_h = screen_height;
  screen_width = w;
  screen_height = h;
  blit_columns_ref(want.data(), w, h, &pic, cols.data(), n);
  blit_columns(got.data(), w, h, &pic, cols.data(), n);
  // Restored before the comparison, since a failed ASSERT returns at once and the fixture would
  // not put the size back.
  screen_width = saved_w;
  screen_height = saved_h;
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(got[i], want[i]) << w << "x" << h << " picture " << pic_w << "x" << pic_h << " pixel " << i % size_t(w)
                               << "," << i / size_t(w);
}

TEST_F(BlitColumns, RowByRowMatchesColumnByColumn) {
  std::mt19937 rng(62);
  const int32_t sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {3, 5}, {17, 9}, {31, 33}, {67, 29}};
  for (int table = 0; table < 2; ++table) {
    // The second round's table has entries that wrap in a byte: row 127, value 255 gives 32426 /
    // 113 = 286, stored as 30. It stays in place until TearDown, so the large cases below run on
    // it too.
    if (table == 1)
      for (int k = 0; k < 256; ++k)
        for (int v = 0; v < 256; ++v) coltab[k * 256 + v] = static_cast<uint8_t>((v * k + 41) / 113);
    for (const auto& sz : sizes)
      for (int rep = 0; rep < 6; ++rep)
        check_columns(rng, sz[0], sz[1], 1 + static_cast<int32_t>(rng() % uint32_t(2 * sz[0] + 3)),
              1 + static_cast<int32_t>(rng() % uint32_t(2 * sz[1] + 3)), 1 + static_cast<int32_t>(rng() % 200));
    // More columns than the row-by-row pass takes at once.
    check_columns(rng, 67, 29, 70, 31, 5000);
    // In the second round the picture is 757 rows high, taller than the frame, so columns can
    // start further down in it and still fill the full height.
    check_columns(rng, 1280, 720, 1280, 720 + 37 * table, 900);
  }
}
}  // namespace
