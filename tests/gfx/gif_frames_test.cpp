/*
 * Checks how a parsed GIF tree is composed into a series of screen-sized 32-bit frames, each drawn
 * over the result of the one before. Most tests build the tree in memory, convert it through a
 * wrapper that releases the frames at scope end, and compare pixels with a formula for the global
 * table. Blocks are appended in call order, so a control extension has to be added before the
 * image it is meant to govern. The row kernels are compared directly with each other, and the last
 * test goes through a saved file and needs ImageMagick's identify and convert.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/gif.h"
#include "gfx/gif_anim.h"
#include "gfx/gif_frames.h"
#include "gfx/gif_frames_kernels.h"
#include "tests/test_support.h"

namespace {
// Builds GIF trees by hand: a screen with a global table of `colours` entries where entry i is
// red i, green 2i, blue 3i (all mod 256).
struct tree {
  gif_file* f = gif_file_new();
  // Passing 0 colours leaves the screen without a global table, which the early-end test relies
  // on.
  explicit tree(int32_t w, int32_t h, int32_t colours = 16) {
    f->screen->width = w;
    f->screen->height = h;
    if (colours > 0) {
      f->screen->has_table = 1;
      gif_palette_alloc(f->screen->palette, colours);
      for (int32_t i = 0; i < colours; ++i)
        f->screen->palette->entries[i] = {255, uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)};
    }
  }
  ~tree() { gif_file_free(f); }
  // An image filled with `fill`; returns it for further changes.
  gif_image* image(int32_t left, int32_t top, int32_t w, int32_t h, uint8_t fill) {
    gif_block* b = gif_block_new();
    b->introducer = 44;
    b->image = gif_image_new();
    b->image->left = left;
    b->image->top = top;
    gif_image_alloc_rows(b->image, w, h);
    // One memset over w * h bytes from the first row relies on the rows lying back to back in a
    // single block.
    if (w > 0 && h > 0) std::memset(b->image->rows[0], fill, size_t(w) * h);
    gif_file_append(f, b);
    return b->image;
  }
  // Appends an extension with exactly one sub-block, whose length is the size of the vector; the
  // length 5 case depends on that.
  void extension(int32_t label, std::vector<uint8_t> first) {
    gif_block* b = gif_block_new();
    b->introducer = 33;
    b->extension = gif_extension_new();
    b->extension->label = label;
    gif_subblock* s = gif_subblock_new(int32_t(first.size()));
    std::memcpy(s->bytes, first.data(), first.size());
    gif_extension_append(b->extension, s);
    gif_file_append(f, b);
  }
  void control(int32_t transparent) {  // -1: flag off
    // The four data bytes are the flags, a two-byte delay and the transparent index. For -1 the
    // flag bit is clear and the index byte becomes 255.
    extension(249, {uint8_t(transparent >= 0 ? 1 : 0), 0, 0, uint8_t(transparent & 255)});
  }
};

// The expected opaque pixel as 0xAARRGGBB, using the same wrap-around as the table built by tree:
// index 7 gives 0xFF070E15.
uint32_t global_colour(uint32_t i) {
  return 0xFF000000u | (i & 255) << 16 | ((2 * i) & 255) << 8 | ((3 * i) & 255);
}

struct frames {
  // Starts at -1 so that a conversion that never writes the count cannot pass for one that made
  // zero frames.
  int32_t n = -1;
  image** t = nullptr;
  explicit frames(const gif_file* f) { t = gif_to_frames(&n, f); }
  ~frames() { gif_frames_free(t, n); }
  // Reads a whole pixel as one little-endian word, so blue is the lowest byte and alpha the
  // highest; rows are width pixels apart with no padding.
  uint32_t px(int32_t k, int32_t x, int32_t y) const {
    return reinterpret_cast<const uint32_t*>(t[k]->pixels)[size_t(y) * t[k]->width + x];
  }
};
}  // namespace

TEST(GifFrames, SmallImageGivesScreenSizeFrameCountedInMemTotal) {
  tree g(40, 30);
  g.image(5, 5, 10, 10, 7);
  // Taken after the tree is built, so the difference measured below comes from the conversion
  // alone.
  const int64_t before = mem_total.load();
  {
    frames fr(g.f);
    ASSERT_EQ(fr.n, 1);
    ASSERT_NE(fr.t, nullptr);
    // The frame array ends with a null pointer after the last frame.
    EXPECT_EQ(fr.t[1], nullptr);
    EXPECT_EQ(fr.t[0]->kind, 2);
    EXPECT_EQ(fr.t[0]->width, 40);
    EXPECT_EQ(fr.t[0]->height, 30);
    EXPECT_EQ(fr.t[0]->alpha_mode, 0);
    EXPECT_EQ(fr.t[0]->palette_rgb, nullptr);
    // The pixels account for the whole rise, 4800 bytes; the pointer array and the image structs
    // must not show up in this counter.
    EXPECT_EQ(mem_total.load() - before, 40 * 30 * 4);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool in = x >= 5 && x < 15 && y >= 5 && y < 15;
        // Screen pixels that no image has covered stay 0, which is fully transparent rather than a
        // background colour.
        ASSERT_EQ(fr.px(0, x, y), in ? global_colour(7) : 0u) << x << "," << y;
      }
  }
  EXPECT_EQ(mem_total.load(), before);
}

TEST(GifFrames, LaterImageChangesOnlyItsRectangle) {
  tree g(40, 30);
  g.image(0, 0, 40, 30, 1);
  g.image(5, 5, 10, 10, 2);
  frames fr(g.f);
  ASSERT_EQ(fr.n, 2);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool in = x >= 5 && x < 15 && y >= 5 && y < 15;
      ASSERT_EQ(fr.px(1, x, y), global_colour(in ? 2 : 1));
      // Frame 0 is checked again because drawing the second image must work on a copy, not on the
      // earlier frame's pixels.
      ASSERT_EQ(fr.px(0, x, y), global_colour(1));
    }
}

// Which extensions govern the second image's transparency (index 3 in its left half).
TEST(GifFrames, GoverningExtensionDecidesTransparency) {
  struct row {
    const char* name;
    int what;  // 0 control before 2nd; 1 control before 1st only; 2 control then comment;
               // 3 sub-block of 5 bytes; 4 flag off; 5 no extension at all
    bool transparent;
  };
  const row cases[] = {{"control", 0, true},       {"carried over", 1, true},
                       {"comment cancels", 2, false}, {"length 5", 3, false},
                       {"flag off", 4, false},     {"none", 5, false}};
  for (const row& c : cases) {
    tree g(8, 2);
    if (c.what == 1) g.control(3);
    g.image(0, 0, 8, 2, 1);
    if (c.what == 0) g.control(3);
    // A comment extension between the control and the image takes over as the latest extension, so
    // the transparency is dropped.
    if (c.what == 2) {
      g.control(3);
      g.extension(254, {'h', 'i'});
    }
    // The flag and index bytes are the same as in a valid control for index 3; the fifth byte
    // alone makes it not count.
    if (c.what == 3) g.extension(249, {1, 0, 0, 3, 0});
    if (c.what == 4) g.control(-1);
    gif_image* second = g.image(0, 0, 8, 2, 5);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) second->rows[y][x] = 3;
    frames fr(g.f);
    ASSERT_EQ(fr.n, 2) << c.name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 8; ++x) {
        // A transparent pixel shows what the first image left there, index 1; otherwise index 3 is
        // drawn as an ordinary colour.
        const uint32_t want = x < 4 ? global_colour(c.transparent ? 1 : 3) : global_colour(5);
        EXPECT_EQ(fr.px(1, x, y), want) << c.name << " " << x << "," << y;
      }
  }
}

TEST(GifFrames, LocalTableOverridesOnlyWithEntries) {
  tree g(2, 1);
  gif_image* a = g.image(0, 0, 1, 1, 2);
  gif_palette_alloc(a->palette, 4);
  a->palette->entries[2] = {255, 9, 8, 7};
  a->has_table = 1;
  g.image(1, 0, 1, 1, 2);  // empty local table: the global one
  frames fr(g.f);
  ASSERT_EQ(fr.n, 2);
  // The left pixel was drawn in frame 0 with the local table and must survive into frame 1; the
  // global table would have given 0xFF020406.
  EXPECT_EQ(fr.px(1, 0, 0), 0xFF090807u);
  EXPECT_EQ(fr.px(1, 1, 0), global_colour(2));
}

TEST(GifFrames, ImagesPastTheScreenAreClippedAndIndicesChecked) {
  tree g(6, 4, 4);
  gif_image* a = g.image(4, 2, 5, 5, 1);  // reaches 3 columns and 3 rows past the screen
  a->rows[0][0] = 200;                    // beyond the 4-entry table
  g.control(250);                         // transparent index beyond the table still counts
  gif_image* b = g.image(0, 0, 2, 1, 250);
  b->rows[0][1] = 2;
  g.image(7, 0, 3, 3, 2);      // wholly outside
  // The largest 16-bit position, where adding the image size must not wrap round to the screen's
  // origin.
  g.image(65535, 65535, 1, 1, 2);
  frames fr(g.f);
  // An image with no visible pixel still yields a frame, a repeat of the one before it.
  ASSERT_EQ(fr.n, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      uint32_t want = (x >= 4 && y >= 2) ? global_colour(1) : 0u;
      // An index past the end of the table is drawn as opaque black, unlike the transparent index,
      // which leaves the pixel alone.
      if (x == 4 && y == 2) want = 0xFF000000u;
      ASSERT_EQ(fr.px(0, x, y), want);
      if (x == 1 && y == 0) want = global_colour(2);
      ASSERT_EQ(fr.px(1, x, y), want);
      ASSERT_EQ(fr.px(3, x, y), want);
    }
}

TEST(GifFrames, EndsEarlyKeepingTheFramesMade) {
  tree g(4, 4, 0);  // no global table
  gif_image* a = g.image(0, 0, 1, 1, 0);
  gif_palette_alloc(a->palette, 2);
  a->has_table = 1;
  g.image(0, 0, 1, 1, 0);  // no table anywhere: the conversion stops here
  g.image(0, 0, 1, 1, 0);
  frames fr(g.f);
  EXPECT_EQ(fr.n, 1);
  EXPECT_EQ(fr.t[1], nullptr);

  tree empty(4, 4);
  // A file holding an extension but no image converts to zero frames.
  empty.control(1);
  frames none(empty.f);
  EXPECT_EQ(none.n, 0);

  // Preset to 7 to show that a null file resets the count as well as returning null.
  int32_t n = 7;
  EXPECT_EQ(gif_to_frames(&n, nullptr), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(gif_image_to_frame(nullptr, nullptr, g.f->screen, nullptr), nullptr);
}

TEST(GifFrames, ScreenSizesOutsideTheLimitAreRefusedWithALogLine) {
  for (int32_t w : {0, 16385}) {
    tree g(w, 2);
    g.image(0, 0, 1, 1, 1);
    // The mark limits the search to lines logged after it, so the first width's message cannot
    // satisfy the second.
    const int mark = log_count();
    frames fr(g.f);
    EXPECT_EQ(fr.n, 0);
    EXPECT_TRUE(testsup::log_has_since(mark, "gif alloc error " + std::to_string(w) + " 2"));
  }
}

TEST(GifFrames, RowKernelMatchesReference) {
  std::mt19937 rng(5);
  uint32_t colours[256];
  for (uint32_t& c : colours) c = rng();
  // Lengths such as 1, 7 and 33 are not multiples of a vector width, so a kernel working in groups
  // has to handle a remainder.
  for (int32_t n : {1, 7, 33, 641, 1366, 1280}) {
    // -1 and 300 lie outside the byte range and can match no index, so every pixel is drawn.
    for (int32_t t : {-1, 0, 3, 255, 300}) {
      std::vector<uint8_t> idx(static_cast<size_t>(n));
      // For index 3 the values are cut to 0..7, making about one pixel in eight transparent
      // instead of one in 256.
      for (auto& v : idx) v = uint8_t(rng() & (t == 3 ? 7 : 255));
      std::vector<uint32_t> a(static_cast<size_t>(n)), b;
      // Random destination content lets the comparison catch a skipped pixel that was overwritten.
      for (auto& v : a) v = rng();
      b = a;
      gif_row_draw_ref(a.data(), idx.data(), n, colours, t);
      gif_row_draw_fast(b.data(), idx.data(), n, colours, t);
      ASSERT_EQ(a, b) << n << " " << t;
    }
  }
}

// Our own animation read back by ImageMagick: frame count, delays, and the composed frames.
TEST(GifFrames, OwnAnimationMatchesImageMagick) {
  testsup::ScratchDir dir;
  const int w = 48, h = 32;
  ASSERT_EQ(gif_anim_begin(w, h, 3), 1);
  const int delays[3] = {4, 10, 300};
  for (int k = 0; k < 3; ++k) {
    // The top byte 0x5A is not opaque, yet the frames read back are expected to have alpha 255, so
    // the input's fourth byte must not carry through.
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px[size_t(y) * w + x] = uint32_t((x * 5 + k * 40) & 255) | uint32_t((y * 7) & 255) << 8 |
                                uint32_t(((x + y) * 3 + k * 80) & 255) << 16 | 0x5A000000u;
    ASSERT_EQ(gif_anim_add_frame(px.data(), delays[k]), 1);
  }
  ASSERT_EQ(gif_anim_save("x.gif"), 1);
  gif_anim_close();

  int st = -1;
  const std::string ident = testsup::run_command("identify -format '%T %w %h\\n' x.gif", &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(ident, "4 48 32\n10 48 32\n300 48 32\n");

  // Coalescing makes ImageMagick output full composed frames, one after another at four bytes a
  // pixel: 3 * 48 * 32 * 4 = 18432 bytes.
  const std::string raw = testsup::run_command("convert x.gif -coalesce -depth 8 rgba:-", &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(raw.size(), size_t(3) * w * h * 4);
  gif_file* f = gif_load("x.gif");
  ASSERT_NE(f, nullptr);
  {
    frames fr(f);
    ASSERT_EQ(fr.n, 3);
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < w * h; ++i) {
        // Both sides are decodings of the same file, so colours lost when the animation was
        // reduced to a palette do not matter here.
        const uint8_t* m = reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(k) * w * h + i) * 4;
        const uint8_t* o = fr.t[k]->pixels + size_t(i) * 4;
        // Our pixels are stored blue, green, red, alpha and ImageMagick's red, green, blue, alpha,
        // hence the crossed indices.
        ASSERT_EQ(o[0], m[2]) << k << " " << i;  // blue
        ASSERT_EQ(o[1], m[1]);
        ASSERT_EQ(o[2], m[0]);
        ASSERT_EQ(o[3], 255);
      }
  }
  gif_file_free(f);
}
