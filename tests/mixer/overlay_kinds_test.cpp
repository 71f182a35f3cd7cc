// The overlay kinds fade, flash, pic and rgb_split on small frames with exact values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "core/rng.h"
#include "gfx/blit.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/imgcache.h"
#include "mixer/overlays/overlay_gen.h"
#include "mixer/overlays/overlay_kernels.h"

namespace {

// Checks overlay drawing against exact pixels, either worked out by hand or produced by a slower
// reference routine or a direct blit. The generators take no frame size, so each test that calls
// one first sets the global screen size through a scoped guard that puts the old size back.
// Channel splits run on copies of one base frame, and random ones need the engine reseeded just
// before the call. Picture tests pass the image through a global pointer, which they reset to null
// before they end, as the images are locals.
struct screen {
  // Member initialisers run before the constructor body, so these hold the old size even though
  // the body overwrites the globals.
  int32_t keep_w = screen_width, keep_h = screen_height;
  screen(int32_t w, int32_t h) {
    screen_width = w;
    screen_height = h;
  }
  ~screen() {
    screen_width = keep_w;
    screen_height = keep_h;
  }
};

// Nothing is masked: a component above 255 would spill into the one above it.
uint32_t px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

TEST(OverlayKinds, FadeAndFlashLevels) {
  screen s(2, 1);
  struct row {
    overlay_render_proc proc;
    int32_t level;
    // For fade, c = level x 255 / 2047 rounded down, and each channel becomes v x c / 256: level
    // 1023 gives 127, and 200 x 127 / 256 = 99. Flash adds the same c and stops at 255: 1 + 127 =
    // 128, but 200 + 127 gives 255.
    uint32_t in, out;
  } rows[] = {
      {overlay_gen_fade, 2047, px(0, 200, 100, 255), px(0, 199, 99, 254)},  // keeps 255/256
      {overlay_gen_fade, 0, px(0, 200, 100, 255), 0},
      {overlay_gen_fade, 1023, px(0, 200, 100, 255), px(0, 99, 49, 126)},   // c = 127
      {overlay_gen_fade, 8, px(0, 200, 100, 255), 0},                       // c = 0
      {overlay_gen_flash, 2047, px(0x5A, 1, 100, 0), px(0x5A, 255, 255, 255)},
      {overlay_gen_flash, 1023, px(0x5A, 1, 200, 0), px(0x5A, 128, 255, 127)},
      {overlay_gen_flash, 0, px(0x5A, 1, 200, 0), px(0x5A, 1, 200, 0)},
  };
  for (const row& r : rows) {
    uint32_t f[2] = {r.in, r.in};
    r.proc(f, nullptr, r.level, 0);
    // The top byte is masked off because only flash is held to keeping it, in the check below.
    EXPECT_EQ(f[0] & 0xFFFFFFu, r.out & 0xFFFFFFu) << r.level;
    EXPECT_EQ(f[1] & 0xFFFFFFu, r.out & 0xFFFFFFu) << r.level;
    if (r.proc == overlay_gen_flash) {
      EXPECT_EQ(f[0] >> 24, 0x5Au);
    }
  }
}

// Channel 0 is blue, 1 green, 2 red and 3 the top byte, matching the shifts in px.
std::vector<int> channel_of(const std::vector<uint32_t>& row, int c) {
  std::vector<int> v;
  for (uint32_t p : row) v.push_back(static_cast<int>(p >> (8 * c) & 255));
  return v;
}

TEST(OverlayRgbSplit, MirrorAtTheEndsOfEachRow) {
  struct row {
    int s;
    // The row is rewritten in place, so the mirrored end can read values already moved. For s = 4
    // moving left, cells 5 and 6 take the old cells 8 and 7 (9, 8), then cells 7 and 8 read cells
    // 6 and 5, which now hold 8 and 9. Moving right does the same from the other end.
    std::vector<int> in, left, right;  // channel moved left, channel moved right
  } rows[] = {
      {4, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {5, 6, 7, 8, 9, 9, 8, 8, 9}, {1, 2, 2, 1, 1, 2, 3, 4, 5}},
      {5, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {6, 7, 8, 9, 9, 8, 7, 8, 9}, {1, 2, 3, 2, 1, 1, 2, 3, 4}},
      {1, {1, 2, 3}, {2, 3, 3}, {1, 1, 2}},
      {0, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
      {9, {1, 2, 3}, {3, 3, 3}, {1, 1, 1}},  // wider than the row: s is w - 1
  };
  for (const row& r : rows)
    for (bool ref : {false, true}) {
      const int32_t w = static_cast<int32_t>(r.in.size());
      // Mode 1: blue left, green right; red and the fourth byte stay.
      std::vector<uint32_t> f(w);
      for (int x = 0; x < w; ++x)
        f[x] = px(0xEE, 77, static_cast<uint32_t>(r.in[x]), static_cast<uint32_t>(r.in[x]));
      (ref ? overlay_rgb_split_rows_ref : overlay_rgb_split_rows)(f.data(), w, 1, r.s, 0, 1);
      EXPECT_EQ(channel_of(f, 0), r.left) << "s " << r.s << (ref ? " ref" : "");
      EXPECT_EQ(channel_of(f, 1), r.right) << "s " << r.s << (ref ? " ref" : "");
      // 0xEE is the top byte and 0x4D is red's 77.
      for (uint32_t p : f) EXPECT_EQ(p >> 16, 0xEE4Du);
    }
}

// The random shift is the engine's draw modulo the level, scaled to 0..255: draws far above
// the level (31681 after seed 99999, 7584 after 12345) pin the modulo.
TEST(OverlayRgbSplit, RandomShiftIsTheDrawModuloTheLevel) {
  screen s(300, 2);
  std::vector<uint32_t> base(600);
  // The multiplier is odd, so no two pixels are equal and a wrong shift cannot match by chance.
  for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<uint32_t>(i * 2246822519u);
  struct {
    uint32_t seed;
    // Seed 99999: 31681 mod 1500 = 181, and 181 x 255 / 2047 = 22. Seed 12345: 7584 mod 700 = 584,
    // which gives 72.
    int32_t level, shift;
  } rows[] = {{99999, 1500, 22}, {12345, 700, 72}, {12345, 7584, 0}, {12345, 1, 0}};
  for (const auto& r : rows) {
    std::vector<uint32_t> f = base, want = base;
    overlay_rgb_split_rows_ref(want.data(), 300, 2, r.shift, 1, 2);
    eng_srand(r.seed);
    overlay_gen_rgb_split(f.data(), nullptr, r.level, OVERLAY_RGB_SPLIT_RANDOM | 2);
    EXPECT_EQ(f, want) << r.seed << " at " << r.level;
  }
}

TEST(OverlayRgbSplit, ModesLevelsAndRandom) {
  screen s(300, 2);
  std::vector<uint32_t> base(600);
  for (size_t i = 0; i < base.size(); ++i)
    base[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFFFu;
  struct row {
    int32_t param, level;
    // The shift is level x 255 / 2047, so 1023 gives 127. The random row at level 0 expects shift
    // 0, where a plain modulo would divide by zero.
    int chan_a, chan_b, shift;  // chan -1: frame unchanged
  } rows[] = {
      {0, 2047, 0, 2, 255}, {1, 2047, 0, 1, 255}, {2, 2047, 1, 2, 255}, {2, 1023, 1, 2, 127},
      {3, 2047, -1, -1, 0}, {64, 2047, -1, -1, 0}, {-1, 2047, -1, -1, 0},
      {OVERLAY_RGB_SPLIT_RANDOM, 0, 0, 2, 0},
  };
  for (const row& r : rows) {
    std::vector<uint32_t> f = base, want = base;
    if (r.chan_a >= 0) overlay_rgb_split_rows_ref(want.data(), 300, 2, r.shift, r.chan_a, r.chan_b);
    overlay_gen_rgb_split(f.data(), nullptr, r.level, r.param);
    EXPECT_EQ(f, want) << r.param << " at " << r.level;
  }
  // Random: (r mod level) x 255 / 2047 with a fresh engine value each frame.
  eng_srand(7);
  // This draw is only a peek; seeding again makes the overlay draw the same value.
  const int32_t v = eng_rand();
  eng_srand(7);
  std::vector<uint32_t> f = base, want = base;
  overlay_gen_rgb_split(f.data(), nullptr, 1500, OVERLAY_RGB_SPLIT_RANDOM | 2);
  overlay_rgb_split_rows_ref(want.data(), 300, 2, (v % 1500) * 255 / 2047, 1, 2);
  EXPECT_EQ(f, want);
  struct parse_row {
    const char* text;
    int32_t want;
  } parses[] = {{"rnd", 32}, {"2", 2}, {"34", 34}, {"rnd ", 0}, {"", 0}, {"x", 0}};
  for (const parse_row& p : parses) EXPECT_EQ(overlay_gen_rgb_split_parse(p.text), p.want) << p.text;
}

TEST(OverlayRgbSplit, FastMatchesTheWalkOnOddSizes) {
  // Widths fall on both sides of the shifts, so rows shorter than the shift are covered too.
  for (int32_t w : {1, 2, 7, 33, 255, 256, 257, 1366})
    for (int32_t shift : {0, 1, 3, 100, 255}) {
      std::vector<uint32_t> a(static_cast<size_t>(w) * 3);
      for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint32_t>((i + 1) * 2246822519u);
      // The pair 1, 1 moves one channel both ways, so the order of the two moves shows in the
      // result.
      for (const auto& ch : {std::pair{1, 2}, std::pair{2, 0}, std::pair{1, 1}}) {
        std::vector<uint32_t> f = a, g = a;
        overlay_rgb_split_rows(f.data(), w, 3, shift, ch.first, ch.second);
        overlay_rgb_split_rows_ref(g.data(), w, 3, shift, ch.first, ch.second);
        ASSERT_EQ(f, g) << w << " " << shift << " " << ch.first << ch.second;
      }
    }
}

TEST(OverlayPic, ParseNamesAndColours) {
  imgcache_clear();
  image logo{}, plus{};
  ASSERT_TRUE(img_alloc32(&logo, 2, 1));
  ASSERT_TRUE(img_alloc32(&plus, 2, 1));
  ASSERT_TRUE(imgcache_add(&logo, "logo", "test"));
  ASSERT_TRUE(imgcache_add(&plus, "+col:ff0000", "test"));
  struct row {
    std::string text;
    const image* found;
    // Hex digits are read up to the first other character, so 12zz gives 0x12. A text that starts
    // with the marker is a plain name with colour 0. The 300-letter name loses its colour as well,
    // unlike the short unknown one.
    int32_t colour;
  } rows[] = {
      {"logo+col:ff0000", &logo, 0xFF0000}, {"logo+col:00FF7f", &logo, 0x00FF7F},
      {"logo+col:000000", &logo, 0},        {"logo+col:", &logo, 0},
      {"logo+col:12zz", &logo, 0x12},       {"+col:ff0000", &plus, 0},
      {"logo", &logo, 0},                   {"Logo", nullptr, 0},
      // append: gcc 12 takes `string + text` here for a write past the table
      {"nope+col:ff", nullptr, 0xFF},       {std::string(300, 'a').append("+col:ff"), nullptr, 0},
  };
  for (const row& r : rows) {
    // Starting from a valid picture proves that a failed lookup sets the pointer to null.
    overlay_gen_pic_image = &logo;
    EXPECT_EQ(overlay_gen_pic_parse(r.text.c_str()), r.colour) << r.text;
    EXPECT_EQ(overlay_gen_pic_image, r.found) << r.text;
  }
  // The cache hands out the addresses of these local images, so it is emptied before they are
  // freed.
  imgcache_clear();
  img_free(&logo);
  img_free(&plus);
  overlay_gen_pic_image = nullptr;
}

TEST(OverlayPic, DrawsThePictureByItsAlphaAndDrawsNothingWithoutOne) {
  screen s(4, 2);
  gfx_init();
  image pic{};
  ASSERT_TRUE(img_alloc32(&pic, 2, 1));
  pic.alpha_mode = 2;
  uint32_t* p = reinterpret_cast<uint32_t*>(pic.pixels);
  p[0] = 0xFF00FF00u;  // opaque green
  p[1] = 0x00FF0000u;  // transparent red
  overlay_gen_pic_image = &pic;
  std::vector<uint32_t> f(8, 0x00000080u), g(8, 0x00000080u);
  overlay_gen_pic(f.data(), nullptr, 2047, 0);
  gfx_blit(g.data(), 0, 0, -1, -1, &pic, 0, 0, 1, 0, 255);
  EXPECT_EQ(f, g);
  // Without this, the comparison above would also pass if neither call drew anything.
  EXPECT_NE(f[0] & 0xFFFFFF, 0x80u);  // the opaque pixel shows
  for (int i = 2; i < 8; ++i) EXPECT_EQ(f[i], 0x80u) << i;  // nothing beyond the picture
  overlay_gen_pic_image = nullptr;
  std::vector<uint32_t> h(8, 0x80u);
  // A tint colour alone must not draw when there is no picture.
  overlay_gen_pic(h.data(), nullptr, 2047, 0xFF0000);
  EXPECT_EQ(h, std::vector<uint32_t>(8, 0x80u));
  img_free(&pic);
}

TEST(OverlayPic, LeavesEightBitPicturesAlone) {
  // A grey picture in the cache is a quarter of the bytes a 32-bit read would take.
  screen s(16, 16);
  gfx_init();
  image grey{};
  ASSERT_TRUE(img_alloc8(&grey, 16, 16));
  std::memset(grey.pixels, 0xC0, 16 * 16);
  for (uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
    grey.alpha_mode = mode;
    overlay_gen_pic_image = &grey;
    for (int32_t tint : {0, 0x00FF00}) {
      // The frame is exactly as large as the picture, so a pixel drawn anywhere would show.
      std::vector<uint32_t> f(256, 0x11223344u);
      overlay_gen_pic(f.data(), nullptr, 2047, tint);
      EXPECT_EQ(f, std::vector<uint32_t>(256, 0x11223344u)) << int(mode) << " " << tint;
    }
  }
  overlay_gen_pic_image = nullptr;
  img_free(&grey);
}

}  // namespace
