// The difference histogram over generated PNG sequences: bars and strip per channel in its
// own colour, the start bar, identical frames, and frames of differing sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "core/log.h"
#include "tests/test_support.h"
#include "tools/difhisto.h"

namespace {
namespace fs = std::filesystem;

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

chart read_chart() {
  chart c;
  int n = 0;
  uint8_t* data = stbi_load("difoutput.tga", &c.w, &c.h, &n, 3);
  if (!data) return c;
  for (int i = 0; i < c.w * c.h; ++i)
    c.px.push_back(uint32_t(data[i * 3]) << 16 | uint32_t(data[i * 3 + 1]) << 8 | data[i * 3 + 2]);
  stbi_image_free(data);
  return c;
}

class DifHisto : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  void SetUp() override { fs::create_directory("difhisto"); }
};

TEST_F(DifHisto, ThreeFramesChartEachChannelInItsColour) {
  png(0, 8, 6, 10, 20, 30);
  png(1, 8, 6, 10, 20, 30);
  png(2, 8, 6, 110, 20, 230);
  const int mark = log_count();
  ASSERT_EQ(difhisto_run(), 0);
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
  const px cases[] = {
      {0, 0, 0xFF0000},   {0, 255, 0xFF0000}, {0, 256, 0xFF0000}, {0, 511, 0xFF0000},  // start bar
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
  const row rows[] = {{&big, 4, 3, &small, 2, 2, 60}, {&small, 2, 2, &big, 4, 3, 60}, {&big, 4, 3, &big, 4, 3, 0}};
  for (const row& r : rows)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(difhisto_mean_diff(r.a->data(), r.aw, r.ah, r.b->data(), r.bw, r.bh, c), r.want);
  png(0, 4, 3, 0, 0, 0);
  png(1, 2, 2, 30, 60, 90);
  ASSERT_EQ(difhisto_run(), 0);
  const chart c = read_chart();
  ASSERT_EQ(c.w, 3583);
  EXPECT_EQ(c.at(1, 300), 0x1E3C5Au);
}
}  // namespace
