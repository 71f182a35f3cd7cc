#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/pack_writer.h"
#include "gfx/coltab.h"
#include "gfx/jpeg.h"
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

// The sanitizers' allocator reports each block it hands out; without them there is no report.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

std::atomic<bool> watching{false};
std::atomic<size_t> largest_block{0};
// A block of at least this size sets the quit flag, as SIGINT does (0: none).
std::atomic<size_t> quit_at_size{0};

void note_block(const volatile void*, size_t n) {
  const size_t quit_at = quit_at_size.load(std::memory_order_relaxed);
  if (quit_at && n >= quit_at) eng_state.store(2, std::memory_order_release);
  if (!watching.load(std::memory_order_relaxed)) return;
  size_t seen = largest_block.load(std::memory_order_relaxed);
  while (n > seen && !largest_block.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
  }
}

void note_free(const volatile void*) {}

// Installed once for the program (the allocator keeps only a few hooks); false when the
// allocator reports nothing.
bool block_hooks() {
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks &&
                             __sanitizer_install_malloc_and_free_hooks(note_block, note_free) != 0;
  return hooked;
}

// The largest block allocated while fn runs; false when the allocator reports nothing.
template <class Fn>
bool largest_block_during(Fn fn, size_t* out) {
  const bool hooked = block_hooks();
  largest_block.store(0);
  watching.store(true);
  fn();
  watching.store(false);
  *out = largest_block.load();
  return hooked;
}

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

uint32_t crc32_of(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

std::string png_chunk(const char* type, const std::string& data) {
  const std::string body = std::string(type, 4) + data;
  return be32(static_cast<uint32_t>(data.size())) + body + be32(crc32_of(body));
}

// A PNG whose header declares w x h at the bit depth and colour type given, holding only a
// 5-byte stored zlib stream of zero bytes.
std::string png_declaring(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour) {
  const std::string ihdr = be32(w) + be32(h) + std::string{static_cast<char>(depth), static_cast<char>(colour), 0, 0, 0};
  // zlib header, one final stored block of 5 zero bytes, the Adler-32 of five zeros (1, 5).
  const std::string zlib = std::string("\x78\x01\x01\x05\x00\xfa\xff", 7) + std::string(5, '\0') +
                           std::string("\x00\x05\x00\x01", 4);
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", zlib) +
         png_chunk("IEND", "");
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

// A few bytes whose header declares a large picture are refused before the decoder reserves
// its blocks; the decoder's largest block stays small. Each header is one the decoder's size
// query accepts (checked below), made here byte by byte.
TEST_F(PictureTest, SmallFilesDeclaringLargePicturesReserveNothing) {
  const std::string bmp = std::string("BM") + le32(54 + 16) + le32(0) + le32(54) + le32(40) + le32(2048) +
                          le32(2048) + std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0') +
                          std::string(16, '\x7f');
  const std::string gif = std::string("GIF89a\x00\x08\x00\x08\x00\x00\x00", 13) +
                          std::string("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3b", 16);
  const std::string psd = std::string("8BPS\x00\x01", 6) + std::string(6, '\0') + std::string("\x00\x03", 2) +
                          be32(2048) + be32(2048) + std::string("\x00\x08\x00\x03", 4) + be32(0) + be32(0) +
                          be32(0) + std::string("\x00\x00", 2) + std::string(16, '\x7f');
  const std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2048 +X 2048\n" + std::string(16, '\x7f');
  const std::string pic = std::string("\x53\x80\xF6\x34", 4) + std::string(84, '\0') + "PICT" +
                          std::string("\x08\x00\x08\x00", 4) + std::string(8, '\0') +
                          std::string("\x00\x08\x00\xf0", 4) + std::string(16, '\x7f');
  struct declared {
    const char* what;
    std::string bytes;
    int w, h;
  } cases[] = {
      {"PNG 16384x16384, 16-bit RGBA", png_declaring(16384, 16384, 16, 6), 16384, 16384},
      {"PNG 16384x16384, 8-bit RGBA", png_declaring(16384, 16384, 8, 6), 16384, 16384},
      {"PNG 4096x4096, 1-bit grey", png_declaring(4096, 4096, 1, 0), 4096, 4096},
      {"BMP 2048x2048, 24-bit", bmp, 2048, 2048},
      {"GIF 2048x2048 screen", gif, 2048, 2048},
      {"PSD 2048x2048 RGB", psd, 2048, 2048},
      {"HDR 2048x2048", hdr, 2048, 2048},
      {"PIC 2048x2048", pic, 2048, 2048},
  };
  EXPECT_EQ(cases[0].bytes.size(), 73u);
  for (const declared& c : cases) {
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info_from_memory(data, static_cast<int>(c.bytes.size()), &w, &h, &n)) << c.what;
    EXPECT_EQ(w, c.w) << c.what;
    EXPECT_EQ(h, c.h) << c.what;
    image img{};
    int r = 0;
    size_t largest = 0;
    const bool seen = largest_block_during([&] { r = img_decode_stb_mem(data, c.bytes.size(), &img); }, &largest);
    EXPECT_EQ(r, -1) << c.what;
    EXPECT_EQ(img.pixels, nullptr) << c.what;
    if (seen) { EXPECT_LT(largest, size_t{1} << 20) << c.what; }
  }
  // The allocator's report works here: a real decode's block is seen.
  size_t largest = 0;
  const std::string small = png(512, 512, 4, std::vector<uint8_t>(512 * 512 * 4, 9));
  image ok{};
  if (largest_block_during([&] { img_decode_stb_mem(reinterpret_cast<const uint8_t*>(small.data()), small.size(), &ok); }, &largest)) {
    EXPECT_GE(largest, size_t{512} * 512 * 4);
  }
  mem_free(ok.pixels, 0);
}

// Files near the best their compression can do still load: a 2000 x 2000 grey PNG of zeros
// (stb_image_write's deflate, far from the limit), and a 1-bit wide white BMP.
TEST_F(PictureTest, WellPackedPicturesStillLoad) {
  const std::string zeros = png(2000, 2000, 1, std::vector<uint8_t>(2000 * 2000, 0));
  EXPECT_LT(zeros.size(), 2000u * 2000u / 100u);
  image img{};
  ASSERT_EQ(img_decode_stb_mem(reinterpret_cast<const uint8_t*>(zeros.data()), zeros.size(), &img), 0);
  EXPECT_EQ(img.width, 2000);
  EXPECT_EQ(img.pixels[1999 * 2000 + 1999], 0);
  mem_free(img.pixels, 0);  // the decoders' blocks are not counted
  // 64 x 2, 1 bit a pixel: rows of 8 bytes, two palette entries (black, white), all white.
  const std::string bmp1 = std::string("BM") + le32(62 + 16) + le32(0) + le32(62) + le32(40) + le32(64) +
                           le32(2) + std::string("\x01\x00\x01\x00", 4) + std::string(24, '\0') +
                           std::string("\0\0\0\0\xff\xff\xff\0", 8) + std::string(16, '\xff');
  image b{};
  ASSERT_EQ(img_decode_stb_mem(reinterpret_cast<const uint8_t*>(bmp1.data()), bmp1.size(), &b), 0);
  EXPECT_EQ(b.width, 64);
  EXPECT_EQ(b.height, 2);
  mem_free(b.pixels, 0);
}

namespace {
// A PNG of the shape the damaged file had: 76 bytes, whose second IDAT chunk declares
// 0x73000D16 bytes with 22 after its header. stb_image reserves an IDAT's declared length
// before it reads the chunk.
std::string png_with_overlong_idat(uint32_t declared = 0x73000D16u) {
  const std::string ihdr = be32(1024) + be32(1024) + std::string("\x08\x02\x00\x00\x00", 5);
  std::string second = be32(declared) + "IDAT" + std::string(22, '\x5a');
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", "\x78") + second;
}

// A JPEG of 16 x 16 whose frame header then declares w x h: a few hundred bytes.
std::string jpeg_declaring(int comps, bool progressive, uint16_t w, uint16_t h) {
  testsup::jpeg_options o;
  o.progressive = progressive;
  std::vector<uint8_t> px(16 * 16 * comps, 128);
  std::string j = testsup::jpeg_encode_with(16, 16, comps, px.data(), o);
  const size_t sof = j.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
  if (sof == std::string::npos) return {};
  j[sof + 5] = static_cast<char>(h >> 8);
  j[sof + 6] = static_cast<char>(h & 255);
  j[sof + 7] = static_cast<char>(w >> 8);
  j[sof + 8] = static_cast<char>(w & 255);
  return j;
}
}  // namespace

// A chunk that runs past the file's bytes, or a file without IEND, is refused before stb_image
// reserves the lengths the chunks declare: the 76-byte file's shape, and its kin.
TEST_F(PictureTest, PngChunksAreWeighedByTheBytesThatFollow) {
  const std::string shape = png_with_overlong_idat();
  ASSERT_EQ(shape.size(), 76u);
  const std::string good = png(4, 4, 3, std::vector<uint8_t>(48, 7));
  const size_t iend = good.size() - 12;
  std::string cut_text = good.substr(0, iend) + be32(0x40000000u) + "tEXt" + "Comment";
  struct damaged {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a second IDAT declaring 0x73000D16 bytes in a 76-byte file", shape},
      {"the same declaring 0x1F000D16 bytes, less than the largest decode block",
       png_with_overlong_idat(0x1F000D16u)},
      {"an ancillary chunk running past the end", cut_text},
      {"no IEND", good.substr(0, iend)},
      {"IEND cut inside its header", good.substr(0, iend + 6)},
  };
  for (const damaged& c : cases) {
    image img{};
    int r = 0;
    size_t largest = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const bool seen = largest_block_during([&] { r = img_decode_stb_mem(data, c.bytes.size(), &img); }, &largest);
    EXPECT_EQ(r, -1) << c.what;
    EXPECT_EQ(img.pixels, nullptr) << c.what;
    if (seen) { EXPECT_LT(largest, size_t{1} << 20) << c.what; }
    mem_free(img.pixels, 0);
  }
  // The same picture whole, and without the CRC of its IEND (stb_image never reads that one).
  for (const std::string& ok : {good, good.substr(0, good.size() - 4)}) {
    image img{};
    ASSERT_EQ(img_decode_stb_mem(reinterpret_cast<const uint8_t*>(ok.data()), ok.size(), &img), 0);
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(px32(img, 3, 3), 0xFF070707u);
    mem_free(img.pixels, 0);
  }
}

// A JPEG of a few hundred bytes declaring 16384 x 16384 is refused with one line before the
// library or the loader reserves anything for it, baseline or progressive, grey or colour; so
// is a TGA whose header declares more than its bytes, and a JPEG stream cut before its end.
TEST_F(PictureTest, JpegAndTgaDeclaringLargePicturesReserveNothing) {
  std::vector<uint8_t> px(64 * 64);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 13);
  const std::string whole = testsup::jpeg_encode(64, 64, 1, px.data(), 90);
  struct declared {
    const char* what;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"baseline grey", jpeg_declaring(1, false, 16384, 16384), "picture too large for its data (16384x16384)"},
      {"baseline colour", jpeg_declaring(3, false, 16384, 16384), "picture too large for its data (16384x16384)"},
      {"progressive colour", jpeg_declaring(3, true, 16384, 16384), "picture too large for its data (16384x16384)"},
      {"progressive grey, 16384 x 64", jpeg_declaring(1, true, 16384, 64), "picture too large for its data (16384x64)"},
      {"cut in its scan", whole.substr(0, whole.size() / 2), "Premature end of JPEG file"},
  };
  for (const declared& c : cases) {
    ASSERT_LT(c.bytes.size(), 2000u) << c.what;
    image img{};
    int r = 0;
    size_t largest = 0;
    const int mark = log_count();
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const bool seen = largest_block_during([&] { r = img_load_jpeg_mem(data, c.bytes.size(), &img); }, &largest);
    EXPECT_EQ(r, 0) << c.what;
    EXPECT_EQ(img.pixels, nullptr) << c.what;
    if (seen) { EXPECT_LT(largest, size_t{1} << 20) << c.what; }
    EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{std::string("JPEG Error: ") + c.line}) << c.what;
  }
  // From a file as from the pack: the same refusal.
  put("huge.jpg", cases[2].bytes);
  image img{};
  size_t largest = 0;
  int r = 1;
  const bool seen = largest_block_during([&] { r = img_load("huge.jpg", &img, -1, -1); }, &largest);
  EXPECT_EQ(r, 1);
  if (seen) { EXPECT_LT(largest, size_t{1} << 20); }
  // A TGA declaring 16384 x 16384 in 34 bytes.
  put("huge.tga", tga(2, 16384, 16384, 32, std::string(16, '\x7f')));
  image t{};
  const bool tga_seen = largest_block_during([&] { r = img_load("huge.tga", &t, -1, -1); }, &largest);
  EXPECT_EQ(r, 1);
  if (tga_seen) { EXPECT_LT(largest, size_t{1} << 20); }
}

// JPEGs near the best their coding can do still load: flat pictures with tables made for them
// (one short code for a block's DC and its end), progressive and baseline, with restart
// markers, subsampled colour and full colour; and with a stray byte before the end marker.
TEST_F(PictureTest, WellPackedJpegsStillLoad) {
  struct packed {
    const char* what;
    int w, h, comps;
    testsup::jpeg_options o;
  } cases[] = {
      {"flat grey, tables made for it", 1024, 1024, 1, {90, false, true, 0, false}},
      {"flat grey, progressive, tables made for it", 1024, 1024, 1, {90, true, true, 0, false}},
      {"flat colour 4:2:0, progressive", 512, 512, 3, {90, true, true, 0, false}},
      {"flat colour 4:4:4, restart every row", 333, 77, 3, {90, false, true, 1, true}},
      {"flat colour 4:4:4, progressive, restart every row", 333, 77, 3, {90, true, true, 1, true}},
      {"flat grey, default tables, one pixel wide", 1, 4000, 1, {50, false, false, 0, false}},
  };
  for (const packed& c : cases) {
    std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h * c.comps, 200);
    const std::string j = testsup::jpeg_encode_with(c.w, c.h, c.comps, px.data(), c.o);
    image img{};
    const int mark = log_count();
    ASSERT_EQ(img_load_jpeg_mem(reinterpret_cast<const uint8_t*>(j.data()), j.size(), &img), 1) << c.what;
    EXPECT_TRUE(testsup::log_lines_since(mark).empty()) << c.what;
    EXPECT_EQ(img.width, c.w) << c.what;
    EXPECT_EQ(img.height, c.h) << c.what;
    EXPECT_NEAR(img.pixels[img_bytes(&img) - 2], 200, 2) << c.what;
    mem_free(img.pixels, 0);
  }
}

namespace {
// Runs fn with a quit asked once a block of `size` bytes is allocated; false when the
// allocator reports nothing (no sanitizer).
template <class Fn>
bool quit_during(size_t size, Fn fn) {
  if (!block_hooks()) return false;
  quit_at_size.store(size);
  fn();
  quit_at_size.store(0);
  eng_state.store(0);
  return true;
}
}  // namespace

// A quit (SIGINT) that comes while a picture loads ends the load at once: once the decoder
// has reserved its picture it reads no more, gives back what it holds, and nothing is logged
// or remembered of the file. The JPEGs carry stray bytes before their end marker, which only
// a decode that reaches the end logs; the same loads without the quit show that.
TEST_F(PictureTest, QuitEndsALoadAtOnce) {
  std::vector<uint8_t> px(256 * 256 * 3);
  for (size_t i = 0; i < px.size(); ++i) {
    const size_t x = i / 3 % 256, y = i / 768;
    px[i] = static_cast<uint8_t>(i % 3 == 0 ? x : i % 3 == 1 ? y : (x + y) / 2);
  }
  auto stray = [](std::string j) { return j.insert(j.size() - 2, std::string(10, '\x11')); };
  testsup::jpeg_options prog;
  prog.progressive = true;
  put("base.jpg", stray(testsup::jpeg_encode(256, 256, 3, px.data(), 90)));
  put("prog.jpg", stray(testsup::jpeg_encode_with(256, 256, 3, px.data(), prog)));
  put("pic.bmp", write_with(stbi_write_bmp_to_func, 256, 256, 3, px));
  put("pic.png", png(256, 256, 3, px));
  // The quit comes with the first block past the file's own bytes: the JPEG output block
  // (256 KB), a progressive file's coefficients before it (128 KB for the brightness), the
  // stb_image decoders' picture (256 KB; the BMP file itself is 192 KB), a PNG's inflated
  // rows (192 KB and a filter byte a row; its inflate runs in one piece, the picture then goes).
  struct loaded {
    const char* name;
    size_t quit_at;
  } cases[] = {{"base.jpg", 256 * 256 * 4}, {"prog.jpg", 32 * 32 * 64 * 2}, {"pic.bmp", 256 * 256 * 4},
               {"pic.png", 256 * 256 * 3}};
  for (const loaded& c : cases) ASSERT_LT(testsup::read_file("dat/" + std::string(c.name)).size(), c.quit_at) << c.name;
  for (const loaded& c : cases) {
    image img{};
    int r = 0;
    int mark = log_count();
    if (!quit_during(c.quit_at, [&] { r = img_load(c.name, &img, -1, -1); })) GTEST_SKIP() << "no allocator hooks";
    EXPECT_EQ(r, 1) << c.name;
    EXPECT_EQ(img.pixels, nullptr) << c.name;
    // Only the lookup's own line (a loose file, not in the pack).
    const std::string looked = std::string("Datapack picture not found: ") + c.name;
    EXPECT_EQ(testsup::log_lines_since(mark), std::vector<std::string>{looked}) << c.name;
    // Not remembered as failed: the next load reads it, whole (the JPEGs with their warning).
    mark = log_count();
    ASSERT_EQ(img_load(c.name, &img, -1, -1), 0) << c.name;
    EXPECT_EQ(img.width, 256) << c.name;
    const std::vector<std::string> lines = testsup::log_lines_since(mark);
    img_free(&img);
    if (std::strstr(c.name, ".jpg")) {
      ASSERT_EQ(lines.size(), 2u) << c.name;
      EXPECT_EQ(lines[1].rfind("JPEG Error: Corrupt JPEG data: ", 0), 0u) << lines[1];
    }
  }
}
