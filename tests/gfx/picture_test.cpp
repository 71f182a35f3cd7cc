#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/pack_writer.h"
#include "gfx/coltab.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "tests/jpeg_encode.h"
#include "tests/test_support.h"

namespace {
std::string tga_header(int type, int w, int h, int bpp) {
  std::string t(18, '\0');
  t[2] = static_cast<char>(type);
  t[12] = static_cast<char>(w & 255);
  t[13] = static_cast<char>(w >> 8);
  t[14] = static_cast<char>(h & 255);
  t[15] = static_cast<char>(h >> 8);
  t[16] = static_cast<char>(bpp);
  if (type == 1) {
    t[1] = 1;
    t[6] = 1;  // map length 256
    t[7] = 24;
  }
  return t;
}

// Pixel bytes as they go in the file (bottom row first).
std::string tga(int type, int w, int h, int bpp, const std::string& body) {
  return tga_header(type, w, h, bpp) + body;
}

std::string png(int w, int h, int comps, const std::vector<uint8_t>& px) {
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size));
      },
      &out, w, h, comps, px.data(), w * comps);
  return out;
}

std::string write_with(int (*fn)(stbi_write_func*, void*, int, int, int, const void*), int w,
                       int h, int comps, const std::vector<uint8_t>& px) {
  std::string out;
  fn([](void* ctx, void* data, int size) {
       static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size));
     },
     &out, w, h, comps, px.data());
  return out;
}

uint32_t px32(const image& img, int x, int y) {
  uint32_t v;
  std::memcpy(&v, img.pixels + (static_cast<size_t>(y) * img.width + x) * 4, 4);
  return v;
}

struct PictureTest : ::testing::Test {
  testsup::ScratchDir dir;
  void SetUp() override {
    gfx_fill_bilinear_table(gfx_bilinear_weights);
    mkdir("dat", 0755);
  }
  void put(const std::string& name, const std::string& bytes) {
    testsup::write_file("dat/" + name, bytes);
  }
};
}  // namespace

TEST_F(PictureTest, Tga24TwoByTwoTopRowFirst) {
  // File rows: bottom (1, 2) then top (5, 6), as B, G, R triples.
  put("pic.tga", tga(2, 2, 2, 24,
                     std::string("\x01\x01\x01\x02\x02\x02", 6) +
                         std::string("\x05\x05\x05\x06\x06\x06", 6)));
  image img{};
  const int mark = log_count();
  const int64_t before = mem_total.load();
  ASSERT_EQ(img_load("PIC.tga", &img, -1, -1), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "Datapack picture not found: pic.tga"));
  EXPECT_EQ(mem_total.load(), before + 16);
  EXPECT_EQ(img.kind, 2);
  EXPECT_EQ(img.alpha_mode, 0);
  EXPECT_EQ(px32(img, 0, 0), 0xFF050505u);
  EXPECT_EQ(px32(img, 1, 0), 0xFF060606u);
  EXPECT_EQ(px32(img, 0, 1), 0xFF010101u);
  EXPECT_EQ(px32(img, 1, 1), 0xFF020202u);
  img_free(&img);
  EXPECT_EQ(mem_total.load(), before);
}

// Loading into a record that holds pixels gives the earlier block back; a failed load keeps it.
TEST_F(PictureTest, LoadingAgainReleasesTheEarlierPicture) {
  put("a.tga", tga(2, 2, 2, 24, std::string(12, '\x10')));
  put("g.png", png(3, 1, 1, {7, 8, 9}));
  image img{};
  const int64_t before = mem_total.load();
  ASSERT_EQ(img_load("a.tga", &img, -1, -1), 0);
  EXPECT_EQ(mem_total.load(), before + 16);
  ASSERT_EQ(img_load("g.png", &img, -1, -1), 0);
  EXPECT_EQ(img.kind, 1);
  EXPECT_EQ(mem_total.load(), before + 3);
  ASSERT_EQ(img_load("a.tga", &img, 4, 4), 0);  // rescaled on the way
  EXPECT_EQ(mem_total.load(), before + 64);
  const uint8_t* kept = img.pixels;
  EXPECT_EQ(img_load("missing.tga", &img, -1, -1), 1);
  EXPECT_EQ(img.pixels, kept);
  EXPECT_EQ(mem_total.load(), before + 64);
  img_free(&img);
  EXPECT_EQ(mem_total.load(), before);
}

TEST_F(PictureTest, Tga32GreyAndColourMapped) {
  put("a.tga", tga(2, 1, 2, 32, std::string("\x10\x20\x30\x40\x50\x60\x70\x80", 8)));
  put("g.tga", tga(3, 3, 1, 8, "\x01\x02\x03"));
  std::string map;
  for (int d = 0; d < 256; ++d) map += {static_cast<char>(d), static_cast<char>(d / 2), 9};
  put("m.tga", tga(1, 2, 1, 8, map + std::string("\x00\x05", 2)));
  image a{}, g{}, m{};
  ASSERT_EQ(img_load("a.tga", &a, -1, -1), 0);
  EXPECT_EQ(a.alpha_mode, 2);
  EXPECT_EQ(px32(a, 0, 0), 0x80706050u);
  EXPECT_EQ(px32(a, 0, 1), 0x40302010u);
  ASSERT_EQ(img_load("g.tga", &g, -1, -1), 0);
  EXPECT_EQ(g.kind, 1);
  EXPECT_EQ(g.pixels[2], 3);
  ASSERT_EQ(img_load("m.tga", &m, -1, -1), 0);
  EXPECT_EQ(m.kind, 1);
  EXPECT_EQ(m.pixels[0], 255);  // indices inverted
  EXPECT_EQ(m.pixels[1], 250);
  ASSERT_NE(m.palette_channels, nullptr);
  // Entry 255 - d holds map entry d: the shown colour of pixel 1 is map entry 5.
  EXPECT_EQ(m.palette_channels[250], 5);
  EXPECT_EQ(m.palette_channels[256 + 250], 2);
  EXPECT_EQ(m.palette_channels[512 + 250], 9);
  EXPECT_EQ(m.palette_rgb[250 * 3], 9);
  EXPECT_EQ(m.palette_rgb[250 * 3 + 2], 5);
  img_free(&a);
  img_free(&g);
  img_free(&m);
  mem_free(m.palette_channels, 0);
  mem_free(m.palette_rgb, 0);
}

TEST_F(PictureTest, RefusedAndDamagedPicturesAreSkipped) {
  struct { const char* name; std::string bytes; } cases[] = {
      {"rle.tga", tga(10, 2, 2, 24, std::string(12, 'a'))},
      {"d16.tga", tga(2, 2, 2, 16, std::string(8, 'a'))},
      {"g16.tga", tga(3, 2, 2, 16, std::string(8, 'a'))},
      {"nomap.tga", tga_header(2, 1, 1, 24).replace(2, 1, "\x01") + std::string(800, 'a')},
      {"short.tga", tga(2, 100, 100, 32, std::string(1000, 'a'))},
      {"zero.tga", tga(2, 0, 5, 24, "")},
      {"header.tga", std::string("\0\0\2\0\0", 5)},
      {"maponly.tga", tga(1, 4, 4, 8, std::string(700, 'a'))},
      {"bad.png", "\x89PNG\r\n\x1a\n garbage"},
      {"bad.jpg", "\xFF\xD8\xFF garbage"},
      {"huge.png", png(1, 1, 3, {1, 2, 3}).replace(16, 8, std::string("\0\1\0\0\0\1\0\0", 8))},
      {"x.xyz", "whatever"},
      {"missing.tga", ""},
  };
  for (auto& c : cases) {
    if (std::string(c.name) != "missing.tga") put(c.name, c.bytes);
    image img{};
    const int mark = log_count();
    const int64_t before = mem_total.load();
    EXPECT_EQ(img_load(c.name, &img, -1, -1), 1) << c.name;
    EXPECT_TRUE(testsup::log_has_since(mark, std::string("FILEREAD ERROR: ") + c.name)) << c.name;
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(mem_total.load(), before);
    EXPECT_EQ(app_error_flag, 0);
  }
}

TEST_F(PictureTest, RescaleOnlyWhenBothSidesDiffer) {
  put("big.tga", tga(2, 640, 480, 24, std::string(640 * 480 * 3, '\x64')));
  image img{};
  ASSERT_EQ(img_load("big.tga", &img, 640, 360), 0);
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 480);
  img_free(&img);
  const int64_t before = mem_total.load();
  ASSERT_EQ(img_load("big.tga", &img, 320, 240), 0);
  EXPECT_EQ(img.width, 320);
  EXPECT_EQ(img.height, 240);
  EXPECT_EQ(mem_total.load(), before + 320 * 240 * 4);
  EXPECT_EQ(px32(img, 0, 0) & 0xFFFFFFu, 0x636363u);  // 100 x 255 >> 8
  img_free(&img);
  EXPECT_EQ(mem_total.load(), before);
  put("g.tga", tga(3, 4, 4, 8, std::string(16, '\xC8')));
  ASSERT_EQ(img_load("g.tga", &img, 2, 2), 0);
  EXPECT_EQ(img.kind, 1);
  EXPECT_EQ(img.pixels[3], 199);
  img_free(&img);
  EXPECT_EQ(mem_total.load(), before);
}

TEST_F(PictureTest, JpegNameInCapitalsAndKind1Free) {
  put("shot.jpeg", testsup::jpeg_encode_flat_grey(100, 100, 90));
  image img{};
  const int64_t before = mem_total.load();
  ASSERT_EQ(img_load("SHOT.JPEG", &img, -1, -1), 0);
  EXPECT_EQ(img.kind, 1);
  EXPECT_EQ(img.pixels[5050], 90);
  EXPECT_EQ(mem_total.load(), before + 10000);
  img_free(&img);
  EXPECT_EQ(mem_total.load(), before);
}

TEST_F(PictureTest, StbPictures) {
  put("rgb.png", png(2, 1, 3, {10, 20, 30, 40, 50, 60}));
  put("grey.png", png(2, 1, 1, {7, 9}));
  put("ga.png", png(1, 1, 2, {33, 44}));
  put("rgba.bmp", write_with(stbi_write_bmp_to_func, 1, 1, 4, {1, 2, 3, 4}));
  image a{}, b{}, c{}, d{};
  ASSERT_EQ(img_load("rgb.png", &a, -1, -1), 0);
  EXPECT_EQ(a.kind, 2);
  EXPECT_EQ(a.alpha_mode, 2);
  EXPECT_EQ(px32(a, 0, 0), 0xFF0A141Eu);
  EXPECT_EQ(px32(a, 1, 0), 0xFF28323Cu);
  ASSERT_EQ(img_load("grey.png", &b, -1, -1), 0);
  EXPECT_EQ(b.kind, 1);
  EXPECT_EQ(b.alpha_mode, 0);
  EXPECT_EQ(b.pixels[1], 9);
  ASSERT_EQ(img_load("ga.png", &c, -1, -1), 0);
  EXPECT_EQ(c.kind, 2);
  EXPECT_EQ(c.alpha_mode, 2);
  EXPECT_EQ(px32(c, 0, 0), 0x2C212121u);
  ASSERT_EQ(img_load("rgba.bmp", &d, -1, -1), 0);
  EXPECT_EQ(d.kind, 2);
  EXPECT_EQ(px32(d, 0, 0), 0x04010203u);
  for (image* p : {&a, &b, &c, &d}) img_free(p);
  std::vector<float> hdr = {1.0f, 0.5f, 0.0f};
  std::string h;
  stbi_write_hdr_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size));
      },
      &h, 1, 1, 3, hdr.data());
  put("sky.hdr", h);
  ASSERT_EQ(img_load("sky.hdr", &a, -1, -1), 0);
  EXPECT_EQ(a.kind, 2);
  EXPECT_EQ(px32(a, 0, 0) & 0xFF0000FFu, 0xFF000000u);  // no blue, opaque
  img_free(&a);
}

TEST_F(PictureTest, InfoReadsSizeOnly) {
  put("p.tga", tga(3, 5, 3, 8, std::string(15, 'a')));
  put("p.png", png(4, 2, 4, std::vector<uint8_t>(32, 1)));
  put("p.jpg", testsup::jpeg_encode_flat_grey(9, 7, 1));
  struct { const char* name; int kind, w, h; } cases[] = {
      {"p.tga", 1, 5, 3}, {"p.png", 2, 4, 2}, {"p.jpg", 1, 9, 7}};
  for (auto& c : cases) {
    image img{};
    const int64_t before = mem_total.load();
    ASSERT_EQ(img_load_info(c.name, &img), 0) << c.name;
    EXPECT_EQ(img.kind, c.kind);
    EXPECT_EQ(img.width, c.w);
    EXPECT_EQ(img.height, c.h);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(mem_total.load(), before);
  }
  image img{};
  const int mark = log_count();
  EXPECT_EQ(img_load_info("nope.png", &img), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "FILEREAD PIC HEADER ERROR: nope.png"));
}

TEST_F(PictureTest, TgaAtOffsetBeforeTheEnd) {
  const std::string t = tga(3, 2, 1, 8, "\x11\x22");
  testsup::write_file("blob.bin", std::string(40, '\x7F') + t);
  image img{};
  ASSERT_EQ(img_load_tga_file("blob.bin", static_cast<int32_t>(t.size()), &img), 0);
  EXPECT_EQ(img.pixels[1], 0x22);
  mem_free(img.pixels, 0);
  image info{};
  ASSERT_EQ(img_info_tga_file("blob.bin", static_cast<int32_t>(t.size()), &info), 0);
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(img_load_tga_file("blob.bin", 100000, &info), -1);
}

TEST_F(PictureTest, PackEntries) {
  std::vector<pack_source> src(4);
  src[0].name = "p/a.tga";
  const std::string t32 = tga(2, 1, 1, 32, std::string("\x01\x02\x03\x04", 4));
  src[0].bytes.assign(t32.begin(), t32.end());
  src[1].name = "p/b.png";
  const std::string p = png(1, 1, 3, {9, 8, 7});
  src[1].bytes.assign(p.begin(), p.end());
  src[2].name = "p/c.jpg";
  const std::string j = testsup::jpeg_encode_flat_grey(3, 2, 60);
  src[2].bytes.assign(j.begin(), j.end());
  src[2].store = pack_store_plain;
  src[3].name = "p/m.tga";
  std::string map(768, '\0');
  const std::string tm = tga(1, 1, 1, 8, map + "\x01");
  src[3].bytes.assign(tm.begin(), tm.end());
  std::string error;
  ASSERT_EQ(pack_write_file("test.dat", src, &error), 0) << error;
  ASSERT_EQ(pack_open("\"test.dat\""), 0);
  ASSERT_GT(pack_count, 0);
  image a{}, b{}, c{}, m{};
  const int mark = log_count();
  ASSERT_EQ(img_load("P\\A.TGA", &a, -1, -1), 0);
  EXPECT_EQ(px32(a, 0, 0), 0x04030201u);
  EXPECT_EQ(a.alpha_mode, 0);  // the pack's decoder keeps alpha mode 0
  ASSERT_EQ(img_load("p/b.png", &b, -1, -1), 0);
  EXPECT_EQ(px32(b, 0, 0), 0xFF090807u);
  ASSERT_EQ(img_load("p/c.jpg", &c, -1, -1), 0);
  EXPECT_EQ(c.pixels[0], 60);
  EXPECT_FALSE(testsup::log_has_since(mark, "Datapack picture not found"));
  EXPECT_EQ(img_load("p/m.tga", &m, -1, -1), 1);  // colour-mapped pictures are not read from the pack
  image info{};
  ASSERT_EQ(img_load_info("p/a.tga", &info), 0);
  EXPECT_EQ(info.width, 1);
  EXPECT_EQ(info.pixels, nullptr);
  for (image* x : {&a, &b, &c}) img_free(x);
  pack_close();
}
