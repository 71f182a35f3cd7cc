/*
 * Exercises the picture cache: lookups by index, name and group, thumbnails, the entry limit and
 * the generated noise picture. The cache keeps the address of the caller's image, so lookups are
 * compared with addresses of local variables, and each test clears the cache before freeing its
 * own pictures. Clearing also releases what the cache made itself, which the return of mem_total
 * to its starting value confirms.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/imgcache.h"
#include "gfx/random.h"
#include "tests/test_support.h"

namespace {
// Every test starts from an empty cache and leaves one; the screen size is put back.
struct ImgCache : ::testing::Test {
  int32_t old_w = 0, old_h = 0;
  int64_t mem_start = 0;
  void SetUp() override {
    imgcache_clear();
    old_w = screen_width;
    old_h = screen_height;
    // Taken after the clear, so memory held by earlier entries is not counted.
    mem_start = mem_total.load();
  }
  void TearDown() override {
    // A failed ASSERT can end a test with its local pictures still entered; clearing here keeps
    // those dead addresses from the next test.
    imgcache_clear();
    screen_width = old_w;
    screen_height = old_h;
  }
};

// Builds a picture filled with one value. The pixel block passes to the caller with the returned
// record and has to be released with img_free.
image picture32(int w, int h, uint32_t v) {
  image img{};
  img_alloc32(&img, w, h);
  auto* p = reinterpret_cast<uint32_t*>(img.pixels);
  for (int i = 0; i < w * h; ++i) p[i] = v;
  return img;
}
}  // namespace

TEST_F(ImgCache, GroupsNamesAndIndexes) {
  image a = picture32(64, 48, 0x00102030u), b = picture32(8, 8, 1), c = picture32(8, 8, 2),
        d = picture32(8, 8, 3);
  ASSERT_EQ(imgcache_add(&a, "eng", "<engine>"), 1);
  ASSERT_EQ(imgcache_add(&b, "a.tga", "noise"), 1);
  ASSERT_EQ(imgcache_add(&c, "a.tga", "noise"), 1);
  ASSERT_EQ(imgcache_add(&d, "blur.tga", "picblur"), 1);
  EXPECT_EQ(imgcache_count(), 4);
  struct Case { const char* group; int32_t except, same; };
  for (const Case& k : {Case{"noise", 2, 2}, Case{"picblur", 3, 1}, Case{"none", 4, 0},
                        Case{"Noise", 4, 0}}) {
    EXPECT_EQ(imgcache_count_except(k.group), k.except) << k.group;
    EXPECT_EQ(imgcache_count_group(k.group), k.same) << k.group;
    // With n matches the last valid index is n - 1, so asking for index n must give null. Group
    // names are compared with case: Noise matches nothing.
    EXPECT_EQ(imgcache_get_except(k.except, k.group), nullptr);
    EXPECT_EQ(imgcache_get_in_group(k.same, k.group), nullptr);
  }
  EXPECT_EQ(imgcache_get_except(1, "noise"), &d);
  EXPECT_EQ(imgcache_get_except(0, "noise"), &a);
  EXPECT_EQ(imgcache_get_in_group(1, "noise"), &c);
  EXPECT_EQ(imgcache_get_except(-1, "noise"), nullptr);
  // Unlike the group lookups, this one clamps the index: with four entries 5 becomes 3 and -3
  // becomes 0. Wrapping round would have given b for 5.
  EXPECT_EQ(imgcache_get(5), &d);
  EXPECT_EQ(imgcache_get(-3), &a);
  EXPECT_EQ(imgcache_get(2), &c);
  EXPECT_EQ(imgcache_name_of(&b), std::string("a.tga"));
  image other{};
  EXPECT_EQ(imgcache_name_of(&other), std::string("unknown"));
  // Duplicates: the first is found and only it becomes used.
  const int mark = log_count();
  EXPECT_EQ(imgcache_find("a.tga"), &b);
  EXPECT_EQ(imgcache_find("A.tga"), nullptr);
  EXPECT_EQ(imgcache_find("eng"), &a);
  EXPECT_EQ(imgcache_find("blur.tga"), &d);
  // Only a find by name counts as use: c was handed out by index and by group above and is still
  // reported.
  imgcache_log_unreferenced();
  const auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "img cache: a.tga is unused");
  // Thumbnail of the 32-bit picture: 32 x 24, same kind, fourth bytes 0.
  image* t = imgcache_thumb(0);
  ASSERT_EQ(t->width, 32);
  ASSERT_EQ(t->height, 24);
  EXPECT_EQ(t->kind, 2);
  for (int i = 0; i < 32 * 24; ++i) {
    uint32_t v;
    std::memcpy(&v, t->pixels + i * 4, 4);
    ASSERT_EQ(v, 0x00102030u);
  }
  imgcache_clear();
  for (image* p : {&a, &b, &c, &d}) img_free(p);
  EXPECT_EQ(mem_total.load(), mem_start);
}

TEST_F(ImgCache, EightBitThumbnailsAndLimit) {
  image g{};
  img_alloc8(&g, 100, 50);
  std::memset(g.pixels, 77, 5000);
  ASSERT_EQ(imgcache_add(&g, "grey", "noise"), 1);
  image* t = imgcache_thumb(0);
  EXPECT_EQ(t->kind, 1);
  EXPECT_EQ(t->width, 32);
  EXPECT_EQ(t->pixels[32 * 24 - 1], 77);
  image tiny{};  // no pixels: a black thumbnail, no reads
  EXPECT_EQ(imgcache_add(&tiny, "empty", "x"), 1);
  EXPECT_EQ(imgcache_add(nullptr, "null", "x"), 0);
  // The same picture may fill many entries. The cache does not own it, so one img_free after the
  // clear is enough.
  for (int i = imgcache_count(); i < imgcache_max; ++i) ASSERT_EQ(imgcache_add(&g, "n", "g"), 1);
  EXPECT_EQ(imgcache_add(&g, "over", "g"), 0);
  EXPECT_EQ(imgcache_count(), imgcache_max);
  imgcache_init_noise();  // full cache: nothing added
  EXPECT_EQ(imgcache_noise_image.pixels, nullptr);
  imgcache_clear();
  img_free(&g);
  EXPECT_EQ(mem_total.load(), mem_start);
}

TEST_F(ImgCache, NoiseFillsAnEmptyCacheOnly) {
  screen_width = 64;
  screen_height = 40;
  // Clamping needs at least one entry, so an empty cache gives null.
  EXPECT_EQ(imgcache_get(0), nullptr);
  EXPECT_EQ(imgcache_thumb(0), nullptr);
  // Seeded right before the noise is made and again before the comparison, so both draw the same
  // values in pixel order.
  gfx_srand(1);
  imgcache_init_noise();
  ASSERT_EQ(imgcache_count(), 1);
  image* n = imgcache_get(0);
  ASSERT_EQ(n, &imgcache_noise_image);
  EXPECT_EQ(imgcache_name_of(n), std::string("<generated>"));
  EXPECT_EQ(imgcache_count_group("<engine>"), 1);
  EXPECT_EQ(n->width, 64);
  EXPECT_EQ(n->height, 40);
  EXPECT_EQ(imgcache_thumb(0)->kind, 2);
  EXPECT_EQ(imgcache_thumb(0)->width, 32);
  // The generator's own sequence, one value a pixel; green stays below 128, red and fourth 0.
  gfx_srand(1);
  const auto* p = reinterpret_cast<const uint32_t*>(n->pixels);
  for (int i = 0; i < 64 * 40; ++i) {
    ASSERT_EQ(p[i], static_cast<uint32_t>(gfx_rand() % 0xFFFFFF)) << i;
    ASSERT_LT(p[i], 0x8000u);
  }
  imgcache_init_noise();
  EXPECT_EQ(imgcache_count(), 1);
  // No img_free follows: clearing releases the generated picture along with its thumbnail.
  imgcache_clear();
  EXPECT_EQ(mem_total.load(), mem_start);
}
