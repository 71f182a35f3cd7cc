// GIF round trips: our files read back identical and decode the same in ImageMagick and
// ffmpeg; files ImageMagick writes decode to the colours it reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gif.h"
#include "tests/test_support.h"

namespace {

// A linear congruential generator: the same seed gives the same file on every run, so a failing
// case can be repeated.
struct rng {
  uint32_t x;
  uint32_t next() {
    x = x * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // and 24 bits remain.
    return x >> 8;
  }
};

// A file of one image with random indices below 2^bits, a random global (or local) table.
gif_file* make_file(int w, int h, int bits, bool interlaced, bool local, uint32_t seed) {
  rng r{seed};
  gif_file* f = gif_file_new();
  f->screen->width = w;
  f->screen->height = h;
  f->screen->colour_resolution = 8;
  gif_palette* pal;
  gif_block* b = gif_block_new();
  b->introducer = 44;
  b->image = gif_image_new();
  // The non-fatal check is needed because gtest's ASSERT macros return without a value and cannot
  // be used in a function that returns a pointer.
  EXPECT_EQ(gif_image_alloc_rows(b->image, w, h), 0);
  b->image->interlaced = interlaced;
  // Just one of the two tables is filled, so a reader or decoder that picks the wrong one has no
  // colours to use.
  if (local) {
    b->image->has_table = 1;
    b->image->table_bits = bits;
    pal = b->image->palette;
  } else {
    f->screen->has_table = 1;
    f->screen->table_bits = bits;
    pal = f->screen->palette;
  }
  gif_palette_alloc(pal, 1 << bits);
  for (int i = 0; i < pal->count; ++i) {
    // The 24 bits of one draw supply the three colour bytes.
    const uint32_t v = r.next();
    pal->entries[i] = {255, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v >> 16)};
  }
  // Runs of repeats as well as noise, so strings of every length occur.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // About three draws in four take the pattern, which holds a value for seven columns; the
      // rest take noise. The remainder keeps indices inside the table: with 2 bits, x = 20 and y =
      // 3 give 2 + 3 = 5, stored as 1.
      const uint32_t v = r.next();
      b->image->rows[y][x] = static_cast<uint8_t>(((v & 3) ? (x / 7 + y) : (v >> 4)) % (1 << bits));
    }
  gif_file_append(f, b);
  return f;
}

// The RGB bytes an independent decoder should see (first image over the whole screen).
std::string expected_rgb(const gif_file* f) {
  // Relies on make_file, which puts the image in the first block; a file starting with an
  // extension would have no image here.
  const gif_image* img = f->blocks[0]->image;
  const gif_palette* pal = img->has_table ? img->palette : f->screen->palette;
  std::string out;
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      const gif_colour& c = pal->entries[img->rows[y][x]];
      out.push_back(static_cast<char>(c.red));
      out.push_back(static_cast<char>(c.green));
      out.push_back(static_cast<char>(c.blue));
    }
  return out;
}

TEST(GifRoundTrip, RandomImagesReadBackIdenticalAndDecodeElsewhere) {
  testsup::ScratchDir dir;
  struct tcase {
    int w, h, bits;
    bool interlaced, local;
  };
  // 320x240 of 8-bit noise forces several table resets.
  const tcase cases[] = {{1, 1, 1, false, true},    {320, 240, 8, false, false},
                         {37, 5, 4, true, true},    {64, 10, 8, true, false},
                         {320, 240, 8, true, true}, {200, 3, 2, false, false}};
  // Raised for each case, so the two 320x240 files hold different noise and colours.
  uint32_t seed = 7;
  for (const auto& c : cases) {
    const std::string tag = std::to_string(c.w) + "x" + std::to_string(c.h) + " bits " +
                            std::to_string(c.bits) + (c.interlaced ? " interlaced" : "");
    gif_file* f = make_file(c.w, c.h, c.bits, c.interlaced, c.local, seed++);
    ASSERT_EQ(gif_save("x.gif", f), 0) << tag;
    gif_file* back = gif_load("x.gif");
    ASSERT_TRUE(back) << tag;
    ASSERT_EQ(back->block_count, 1) << tag;
    const gif_image* a = f->blocks[0]->image;
    const gif_image* b = back->blocks[0]->image;
    // The sizes are asserted before the rows are compared, since the comparison reads c.w bytes
    // from each of c.h rows.
    ASSERT_EQ(b->width, c.w);
    ASSERT_EQ(b->height, c.h);
    EXPECT_EQ(b->interlaced, c.interlaced ? 1 : 0);
    int bad_rows = 0;
    // Row y is compared with row y even for interlaced files, so loading has to put the stored
    // passes back into display order. Counting bad rows gives one failure instead of one per row.
    for (int y = 0; y < c.h; ++y)
      bad_rows += std::memcmp(a->rows[y], b->rows[y], static_cast<size_t>(c.w)) != 0;
    EXPECT_EQ(bad_rows, 0) << tag;
    gif_file_free(back);

    // Built from the tree that was saved, not the one loaded back, so an error made alike in our
    // writer and reader still shows up against the other decoders.
    const std::string want = expected_rgb(f);
    int status = -1;
    const std::string im = testsup::run_command("convert x.gif rgb:- 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << tag;
    // Comparing inside EXPECT_TRUE keeps the raw pixel bytes out of the failure message.
    EXPECT_TRUE(im == want) << tag << ": ImageMagick differs";
    // Errors go to a file so that they cannot mix with the pixels on standard output; at this log
    // level an empty file means ffmpeg had no complaint.
    const std::string ff = testsup::run_command(
        "ffmpeg -v error -i x.gif -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>ff_err.txt", &status);
    EXPECT_EQ(status, 0) << tag;
    EXPECT_EQ(testsup::read_file("ff_err.txt"), "") << tag;
    // ffmpeg needs a screen of at least 2x2 for its RGB conversion; compare where it decodes.
    if (c.w > 1) {
      EXPECT_TRUE(ff == want) << tag << ": ffmpeg differs";
    }
    gif_file_free(f);
  }
}

TEST(GifRoundTrip, ImageMagickFilesDecodeToItsColours) {
  testsup::ScratchDir dir;
  const char* makers[] = {
      "convert -size 16x8 gradient: x.gif",
      "convert -size 33x21 gradient:red-blue -interlace GIF x.gif",
      "convert -size 64x48 xc:white -fill black -draw 'circle 32,24 32,4' x.gif",
      "convert -size 90x70 plasma:fractal -seed 3 -colors 200 x.gif",
  };
  // Each command overwrites x.gif, so its status is asserted before loading; otherwise a failed
  // command would leave the previous picture to be tested.
  for (const char* make : makers) {
    int status = -1;
    testsup::run_command(std::string(make) + " 2>/dev/null", &status);
    ASSERT_EQ(status, 0) << make;
    const std::string want = testsup::run_command("convert 'x.gif[0]' rgb:- 2>/dev/null", &status);
    ASSERT_EQ(status, 0) << make;
    gif_file* f = gif_load("x.gif");
    ASSERT_TRUE(f) << make;
    const gif_image* img = nullptr;
    // Extension blocks have a null image, so the loop passes over them and stops at the first
    // block that has one.
    for (int i = 0; i < f->block_count && !img; ++i) img = f->blocks[i]->image;
    ASSERT_TRUE(img) << make;
    ASSERT_EQ(img->left, 0);
    // The wanted bytes cover the whole screen, so a pixel-by-pixel comparison needs an image of
    // that size.
    ASSERT_EQ(img->width, f->screen->width);
    ASSERT_EQ(img->height, f->screen->height);
    std::string got;
    const gif_palette* pal = img->has_table ? img->palette : f->screen->palette;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        const int idx = img->rows[y][x];
        // Checked before the lookup below, which would otherwise read past the table on a badly
        // decoded index.
        ASSERT_LT(idx, pal->count);
        got.push_back(static_cast<char>(pal->entries[idx].red));
        got.push_back(static_cast<char>(pal->entries[idx].green));
        got.push_back(static_cast<char>(pal->entries[idx].blue));
      }
    EXPECT_TRUE(got == want) << make;
    // And our re-encoding of it decodes the same in ImageMagick.
    ASSERT_EQ(gif_save("y.gif", f), 0);
    // Compared with the colours of ImageMagick's own file, so a loss in either loading or saving
    // makes it fail.
    EXPECT_TRUE(testsup::run_command("convert 'y.gif[0]' rgb:- 2>/dev/null", &status) == want)
        << make;
    gif_file_free(f);
  }
}

}  // namespace
