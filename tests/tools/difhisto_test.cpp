// The difference histogram over generated PNG sequences: bars and strip per channel in its
// own colour, the start bar, identical frames, and frames of differing sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "core/log.h"
#include "tests/test_support.h"
#include "tools/difhisto.h"

namespace {
namespace fs = std::filesystem;

// Writes frame i as one solid opaque colour, at the numbered path that difhisto_run() reads, so
// every mean difference is known in advance. The name is zero-padded to four digits: frame 2
// becomes corvane_exp_0002.png. ASSERT_NE leaves only this helper, so a test goes on after a
// failed write.
void png(int i, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px;
  for (int k = 0; k < w * h; ++k) px.insert(px.end(), {r, g, b, 255});
  char name[64];
  std::snprintf(name, sizeof name, "difhisto/corvane_exp_%04d.png", i);
  ASSERT_NE(stbi_write_png(name, w, h, 4, px.data(), w * 4), 0);
}

struct chart {
  std::vector<uint32_t> px;  // r << 16 | g << 8 | b
  int w = 0, h = 0;
  uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// An uncompressed 24-bit TGA, rows stored bottom-up unless the header says top-down.
chart read_chart() {
  chart c;
  const std::string f = testsup::read_file("difoutput.tga");
  // Byte 2 must be type 2 (uncompressed true colour) and byte 16 the depth, 24 bits. Any failure
  // returns a chart with w = 0, so tests assert the width before they call at(), which has no
  // bounds check.
  if (f.size() < 18 || f[2] != 2 || uint8_t(f[16]) != 24) return c;
  const auto u8 = [&](size_t i) { return uint32_t(uint8_t(f[i])); };
  // Sizes are little-endian: bytes 0xFF, 0x0D give 13 * 256 + 255 = 3583.
  const int w = int(u8(12) | u8(13) << 8), h = int(u8(14) | u8(15) << 8);
  const bool top_down = (u8(17) & 0x20) != 0;
  // Byte 0 is the length of an optional ID field between the 18-byte header and the pixels.
  const size_t start = 18 + u8(0);
  if (f.size() < start + size_t(w) * h * 3) return c;
  c.w = w;
  c.h = h;
  c.px.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // In a bottom-up file of 512 rows, y = 0 reads stored row 511.
      const size_t i = start + (size_t(top_down ? y : h - 1 - y) * w + x) * 3;
      // TGA stores blue, green, red, so the bytes are swapped into r << 16 | g << 8 | b.
      c.px[size_t(y) * w + x] = u8(i + 2) << 16 | u8(i + 1) << 8 | u8(i);
    }
  return c;
}

class DifHisto : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  // stbi_write_png does not create directories, so this one must exist before png() runs.
  void SetUp() override { fs::create_directory("difhisto"); }
};

TEST_F(DifHisto, ThreeFramesChartEachChannelInItsColour) {
  png(0, 8, 6, 10, 20, 30);
  png(1, 8, 6, 10, 20, 30);
  png(2, 8, 6, 110, 20, 230);
  const int mark = log_count();
  ASSERT_EQ(difhisto_run(), 0);
  // Frame 3 was never written: the run logs the name it could not load and still returns 0.
  EXPECT_TRUE(testsup::log_has_since(mark, "errrorr difhisto/corvane_exp_0003.png"));
  int status = 0;
  EXPECT_EQ(testsup::run_command("identify -format '%w %h' difoutput.tga", &status), "3583 512");
  const chart c = read_chart();
  ASSERT_EQ(c.w, 3583);
  ASSERT_EQ(c.h, 512);
  struct px {
    int x, y;
    uint32_t want;
  };
  // Column 2 compares frames 1 and 2, with differences 100, 0 and 200. Above the white axis at row
  // 255, red fills 100 rows (254 to 155) and blue 200 (254 to 55), overlapping as magenta. Below
  // it the strip holds the differences as one colour, 0x6400C8.
  const px cases[] = {
      {0, 0, 0xFF0000},   {0, 254, 0xFF0000}, {0, 255, 0xFFFFFF}, {0, 256, 0xFF0000}, {0, 511, 0xFF0000},
      {1, 255, 0xFFFFFF}, {1, 254, 0x000000}, {1, 300, 0x000000},                       // identical
      {2, 255, 0xFFFFFF}, {2, 254, 0xFF00FF}, {2, 155, 0xFF00FF}, {2, 154, 0x0000FF},
      {2, 55, 0x0000FF},  {2, 54, 0x000000},  {2, 256, 0x6400C8}, {2, 511, 0x6400C8},
      {3, 255, 0xFFFFFF}, {3, 254, 0x000000}, {3582, 255, 0xFFFFFF}, {3582, 400, 0x000000},
  };
  for (const px& k : cases) EXPECT_EQ(c.at(k.x, k.y), k.want) << k.x << "," << k.y;
}

TEST_F(DifHisto, MissingFirstFrameLeavesTheStartBar) {
  ASSERT_EQ(difhisto_run(), 0);
  const chart c = read_chart();
  ASSERT_EQ(c.w, 3583);
  EXPECT_EQ(c.at(0, 0), 0xFF0000u);
  EXPECT_EQ(c.at(1, 255), 0xFFFFFFu);
}

TEST_F(DifHisto, UnwritableChartReportsOne) {
  // A directory of that name keeps the chart file from being opened for writing.
  fs::create_directory("difoutput.tga");
  EXPECT_EQ(difhisto_run(), 1);
}

// Frames of different sizes are compared over the rows and columns both have.
TEST_F(DifHisto, DifferingSizesCompareTheOverlap) {
  auto solid = [](int w, int h, uint8_t v) { return std::vector<uint8_t>(size_t(w) * h * 4, v); };
  std::vector<uint8_t> big = solid(4, 3, 100), small = solid(2, 2, 40);
  // The part of big outside the overlap differs wildly: it must not count.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      if (x >= 2 || y >= 2)
        for (int c = 0; c < 4; ++c) big[(y * 4 + x) * 4 + c] = 255;
  struct row {
    const std::vector<uint8_t>* a;
    int aw, ah;
    const std::vector<uint8_t>* b;
    int bw, bh;
    int32_t want;
  };
  // Over the 2 x 2 overlap the mean is |100 - 40| = 60. Swapping the arguments must not change its
  // sign or the area compared.
  const row rows[] = {{&big, 4, 3, &small, 2, 2, 60}, {&small, 2, 2, &big, 4, 3, 60}, {&big, 4, 3, &big, 4, 3, 0}};
  for (const row& r : rows)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(difhisto_mean_diff(r.a->data(), r.aw, r.ah, r.b->data(), r.bw, r.bh, c), r.want);
  png(0, 4, 3, 0, 0, 0);
  png(1, 2, 2, 30, 60, 90);
  ASSERT_EQ(difhisto_run(), 0);
  const chart c = read_chart();
  ASSERT_EQ(c.w, 3583);
  // The strip colour is the plain difference 30, 60, 90, or 0x1E, 0x3C, 0x5A.
  EXPECT_EQ(c.at(1, 300), 0x1E3C5Au);
}
}  // namespace
