/*
 * Checks the writer of 8-bit paletted TGA pictures, first byte by byte and then through an
 * independent reader. Generated palettes and pixels go through tga_save_paletted, and the file is
 * compared with the same arrays, allowing for the palette scaling and the bottom-up row order. Bad
 * arguments and failed writes must return -1 and log an error. Where mem_total is sampled, it has
 * to return to its earlier value, on success as well as on failure.
 */
#include "core/tga_paletted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

using testsup::log_has_since;
using testsup::read_file;
using testsup::run_command;
using testsup::ScratchDir;
using testsup::write_file;

namespace {
// The shell's command -v exits with 0 only when it finds the name. Starting st at -1 makes a
// result that was not set count as a missing tool.
bool have_tool(const char* name) {
  int st = -1;
  run_command(std::string("command -v ") + name + " >/dev/null 2>&1", &st);
  return st == 0;
}

// A 6-bit palette with entry 5 = (63, 0, 31) and every other entry distinct.
std::vector<uint8_t> make_palette() {
  std::vector<uint8_t> pal(768);
  for (int i = 0; i < 256; ++i) {
    pal[i * 3 + 0] = static_cast<uint8_t>(i & 63);
    // Red repeats every 64 entries, so green carries the top two bits of i: entries 5 and 69 share
    // red 5 but have green 5 and 21. The largest green is 3 * 16 + 7 = 55, within 6 bits.
    pal[i * 3 + 1] = static_cast<uint8_t>((i >> 6) * 16 + (i & 7));
    pal[i * 3 + 2] = static_cast<uint8_t>((i * 5) & 63);
  }
  // Entry 5 starts at byte 5 * 3 = 15.
  pal[15] = 63;
  pal[16] = 0;
  pal[17] = 31;
  return pal;
}

// The steps 7 and 13 differ, so swapped axes or rows in the wrong order change the picture. Sums
// above 255 wrap to a byte, which still is a valid index into 256 entries.
std::vector<uint8_t> make_pixels(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x * 7 + y * 13);
  return px;
}
}  // namespace

// Every byte of a small file: header, colour map in B, G, R times 4, indexes bottom row first.
TEST(TgaPaletted, WritesExactBytes) {
  ScratchDir dir;
  write_file("pic.tga", std::string(10000, 'x'));  // an older, longer file is replaced
  const auto pal = make_palette();
  const auto px = make_pixels(5, 3);
  const int64_t mem_before = mem_total.load();
  ASSERT_EQ(tga_save_paletted("pic.tga", px.data(), 5, 3, pal.data()), 0);
  EXPECT_EQ(mem_total.load(), mem_before);
  const std::string d = read_file("pic.tga");
  // The header takes 18 bytes, the colour map 256 * 3 = 768 and the pixels 5 * 3 = 15. An exact
  // match also shows that nothing of the older 10000 bytes is left.
  ASSERT_EQ(d.size(), 18u + 768 + 15);
  const uint8_t header[18] = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 5, 0, 3, 0, 8, 8};
  EXPECT_EQ(d.substr(0, 18), std::string(reinterpret_cast<const char*>(header), 18));
  for (int i = 0; i < 256; ++i) {
    // The largest 6-bit value becomes 63 * 4 = 252, so the scaled colour still fits a byte.
    EXPECT_EQ(static_cast<uint8_t>(d[18 + i * 3 + 0]), pal[i * 3 + 2] * 4) << i;
    EXPECT_EQ(static_cast<uint8_t>(d[18 + i * 3 + 1]), pal[i * 3 + 1] * 4) << i;
    EXPECT_EQ(static_cast<uint8_t>(d[18 + i * 3 + 2]), pal[i * 3 + 0] * 4) << i;
  }
  // The explicit length 3 is needed because the middle byte is zero and would otherwise end the
  // string.
  EXPECT_EQ(d.substr(18 + 5 * 3, 3), std::string("\x7c\x00\xfc", 3));  // (63, 0, 31)
  // File row 0 is picture row 2, the bottom one of three.
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(static_cast<uint8_t>(d[18 + 768 + row * 5 + x]), px[(2 - row) * 5 + x]);
}

// ImageMagick reads it as an 8-bit colour-mapped picture whose pixels are the palette x 4.
TEST(TgaPaletted, ReadBackByImageMagick) {
  if (!have_tool("identify") || !have_tool("convert")) GTEST_SKIP() << "ImageMagick not installed";
  struct size_case {
    int w, h;
  };
  // The 21 x 13 case would expose swapped width and height, which a square picture hides.
  for (const auto& c : {size_case{16, 16}, size_case{21, 13}, size_case{1, 1}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    ScratchDir dir;
    const auto pal = make_palette();
    const auto px = make_pixels(c.w, c.h);
    ASSERT_EQ(tga_save_paletted("pic.tga", px.data(), c.w, c.h, pal.data()), 0);
    int st = -1;
    const std::string id = run_command("identify -format '%m %w %h %z %r' pic.tga", &st);
    ASSERT_EQ(st, 0);
    // Only the part before the class name is compared, so extra words after it don't matter. If
    // the name is missing, find returns npos and the whole output is compared.
    EXPECT_EQ(id.substr(0, id.find(" PseudoClass")),
              "TGA " + std::to_string(c.w) + " " + std::to_string(c.h) + " 8");
    EXPECT_NE(id.find("PseudoClass"), std::string::npos) << id;
    // The file is stored bottom-up; -auto-orient shows it with the top row first.
    const std::string rgb = run_command("convert pic.tga -auto-orient -alpha off -depth 8 rgb:-", &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(c.w) * c.h * 3);
    // rgb holds three bytes per pixel in R, G, B order, so the channel number indexes the palette
    // entry directly.
    for (size_t i = 0; i < px.size(); ++i)
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_EQ(static_cast<uint8_t>(rgb[i * 3 + ch]), pal[px[i] * 3 + ch] * 4) << "pixel " << i;
  }
}

TEST(TgaPaletted, RefusesBadArguments) {
  ScratchDir dir;
  const auto pal = make_palette();
  const uint8_t px[4] = {1, 2, 3, 4};
  struct bad {
    int w, h;
    const uint8_t* pixels;
    const uint8_t* palette;
  };
  // Each case breaks one argument and keeps the others valid. 65536 is one more than the 16-bit
  // size fields of a TGA header can hold.
  const bad cases[] = {{0, 2, px, pal.data()},     {2, 0, px, pal.data()},   {-2, 2, px, pal.data()},
                       {65536, 1, px, pal.data()}, {2, 2, nullptr, pal.data()}, {2, 2, px, nullptr}};
  for (const auto& c : cases) {
    // The mark limits the search to messages logged by this call, so an earlier case's error can't
    // satisfy the check.
    const int mark = log_count();
    EXPECT_EQ(tga_save_paletted("bad.tga", c.pixels, c.w, c.h, c.palette), -1);
    EXPECT_TRUE(log_has_since(mark, "ERROR (tga_save_paletted) >> bad picture")) << c.w << "x" << c.h;
    // The arguments have to be refused before the file is created, or an empty one would remain.
    EXPECT_FALSE(plat_exists("bad.tga"));
  }
}

TEST(TgaPaletted, FailedCreateOrWriteIsAnError) {
  ScratchDir dir;
  const auto pal = make_palette();
  const auto px = make_pixels(4, 4);
  const int64_t mem_before = mem_total.load();
  // The two names fail at different stages: the missing folder prevents the create, while Linux
  // lets /dev/full be opened and then fails the write for lack of space.
  for (const char* name : {"no/such/folder/pic.tga", "/dev/full"}) {
    const int mark = log_count();
    EXPECT_EQ(tga_save_paletted(name, px.data(), 4, 4, pal.data()), -1);
    EXPECT_TRUE(log_has_since(mark, std::string("ERROR (tga_save_paletted) >> can't write ") + name));
  }
  EXPECT_EQ(mem_total.load(), mem_before);
}
