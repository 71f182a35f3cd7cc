// The demo-data generator: the colour table's rule, the dot colours, and test pictures that
// hold the shared pattern exactly, the same bytes on every run.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/gen/test_pattern.h"
#include "gfx/coltab_formula.h"
#include "tests/test_support.h"

using testsup::build_dir;
using testsup::read_file;
using testsup::run_command;
using testsup::ScratchDir;

namespace {
// Paths below pack/, which SameBytesEveryRun puts in front. Each one must come from the parts that
// test asks generate() for (pictures, setup), or its file would be absent from the fresh run.
const char* const generated[] = {
    "sormandelix/coltab.dat",        "sormandelix/dotcol.tga",     "test/pictures/pattern24.tga",
    "test/pictures/pattern32.tga",   "test/pictures/grey.tga",     "test/pictures/pattern.png",
    "test/pictures/pattern_alpha.png", "test/pictures/grey.png",   "test/pictures/pattern.jpg",
    "test/pictures/grey.jpg",        "test/pictures/pattern.gif",  "test/pictures/pattern.bmp",
    "test/pictures/pattern.psd",     "test/pictures/pattern.hdr",  "marvolen.tga",
    "sormandelix/gui/setup_tabs.tga", "welcome.crs"};

uint8_t at(const std::string& d, size_t i) { return static_cast<uint8_t>(d[i]); }

// Asks the shell to look the name up and goes by its exit status. Starting st at -1 makes a status
// that was never set count as a missing tool.
bool have_tool(const char* name) {
  int st = -1;
  run_command(std::string("command -v ") + name + " >/dev/null 2>&1", &st);
  return st == 0;
}

// The build's own run of the generator: the tests that only read its files use it.
std::string built(const std::string& name) {
  // Loose files lose their six-character prefix and lie under dat, so
  // loose/test/pictures/palette.tga becomes dat/test/pictures/palette.tga. Other names keep their
  // pack/ prefix under data_gen.
  if (name.rfind("loose/", 0) == 0) return build_dir() + "/dat/" + name.substr(6);
  return build_dir() + "/data_gen/" + name;
}

// Runs the generator into the current folder, making the parts named (all when empty).
bool generate(const std::string& only = "") {
  // The output folders are relative, so a caller needs a scratch folder in place first. The part
  // list goes to the shell unquoted and must be comma-separated without spaces.
  int st = -1;
  run_command("'" + build_dir() + "/data/sorm_datagen' --pack-dir pack --loose-dir loose" +
                  (only.empty() ? "" : " --only " + only),
              &st);
  return st == 0;
}
}  // namespace

TEST(Datagen, ColtabRule) {
  // Below 128 the table is a plain truncated v * k / 127. Weights k and 127 - k share out one
  // value without passing 255: for v = 255, k = 64 gives 128 and k = 63 gives 126, together 254.
  for (int k = 0; k < 128; ++k)
    for (int v = 0; v < 256; ++v) {
      ASSERT_EQ(coltab_formula(k, v), v * k / 127);
      ASSERT_LE(coltab_formula(k, v) + coltab_formula(127 - k, v), 255);
    }
  EXPECT_EQ(coltab_formula(127, 200), 200);
  EXPECT_EQ(coltab_formula(0, 255), 0);
  // From k = 128 up the factor exceeds one: 255 * 100 / 127 is 200, while 200 * 200 / 127 is 314
  // and stops at 255.
  EXPECT_EQ(coltab_formula(128, 127), 128);
  EXPECT_EQ(coltab_formula(255, 100), 200);
  EXPECT_EQ(coltab_formula(255, 255), 255);  // saturated, not wrapped
  EXPECT_EQ(coltab_formula(200, 200), 255);
}

TEST(Datagen, SameBytesEveryRun) {
  // Must come before generate(), which writes relative to the current folder, and must outlive the
  // reads below.
  ScratchDir dir;
  // The parts that hold the files compared here; the rest of the run would be thrown away.
  ASSERT_TRUE(generate("pictures,setup"));
  const std::string coltab = read_file("pack/sormandelix/coltab.dat");
  // The loops index all 256 rows of 256 bytes, so a short file has to stop the test here. Row k,
  // column v is at k * 256 + v: k = 127, v = 200 is byte 32712.
  ASSERT_EQ(coltab.size(), 65536u);
  for (int k = 0; k < 256; ++k)
    for (int v = 0; v < 256; ++v) ASSERT_EQ(at(coltab, k * 256 + v), coltab_formula(k, v));
  // This run and the build's run made the same files.
  for (const char* name : generated) {
    const std::string here = read_file(std::string("pack/") + name);
    // Two empty strings would compare equal, so equality alone could pass with nothing generated.
    EXPECT_GT(here.size(), 0u) << name;
    EXPECT_EQ(read_file(built(std::string("pack/") + name)), here) << name;
  }
  EXPECT_EQ(read_file(built("loose/test/pictures/palette.tga")),
            read_file("loose/test/pictures/palette.tga"));
}

TEST(Datagen, DotColoursAndTrueColourTga) {
  const std::string dot = read_file(built("pack/sormandelix/dotcol.tga"));
  ASSERT_EQ(dot.size(), 18u + 32 * 8 * 3);
  // TGA header: type 2 is uncompressed true colour, then width 32 and height 8 with the low byte
  // first, 24 bits a pixel, and a zero descriptor for a bottom-left origin.
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 8, 0, 24, 0};
  EXPECT_EQ(dot.substr(0, 18), std::string(reinterpret_cast<const char*>(header), 18));
  // Bottom-up: the top row is the last one stored.
  std::set<uint32_t> colours;
  for (int x = 0; x < 32; ++x) {
    // Stored row 7 of 0..7 starts at byte 18 + 7 * 32 * 3 = 690.
    const size_t p = 18 + (7 * 32 + x) * 3;
    // Packs the three bytes into one key, so 32 entries in the set mean that no two columns share
    // a colour.
    colours.insert(at(dot, p) | at(dot, p + 1) << 8 | at(dot, p + 2) << 16);
  }
  EXPECT_EQ(colours.size(), 32u);

  const std::string t24 = read_file(built("pack/test/pictures/pattern24.tga"));
  const std::string t32 = read_file(built("pack/test/pictures/pattern32.tga"));
  const std::string grey = read_file(built("pack/test/pictures/grey.tga"));
  const int w = test_pattern_width, h = test_pattern_height;
  ASSERT_EQ(t24.size(), 18u + w * h * 3);
  ASSERT_EQ(t32.size(), 18u + w * h * 4);
  ASSERT_EQ(grey.size(), 18u + w * h);
  // Byte 2 is the image type, 2 for true colour and 3 for grey; the low bits of byte 17 give the
  // alpha depth.
  EXPECT_EQ(at(t24, 2), 2);
  EXPECT_EQ(at(t32, 2), 2);
  EXPECT_EQ(at(t32, 17), 8);
  EXPECT_EQ(at(grey, 2), 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Picture row y is stored as row h - 1 - y; at 64 x 48 the top left pixel has index 47 * 64
      // = 3008. The colour bytes follow in the order blue, green, red.
      const size_t i = static_cast<size_t>(h - 1 - y) * w + x;
      uint8_t r, g, b;
      test_pattern_rgb(x, y, &r, &g, &b);
      ASSERT_EQ(at(t24, 18 + i * 3), b);
      ASSERT_EQ(at(t24, 18 + i * 3 + 1), g);
      ASSERT_EQ(at(t24, 18 + i * 3 + 2), r);
      ASSERT_EQ(at(t32, 18 + i * 4), b);
      ASSERT_EQ(at(t32, 18 + i * 4 + 3), test_pattern_alpha(x, y));
      ASSERT_EQ(at(grey, 18 + i), test_pattern_grey(x, y));
    }
}

// Every picture opens in ImageMagick at the pattern's size; the lossless ones hold it exactly.
TEST(Datagen, PicturesReadBackByImageMagick) {
  if (!have_tool("identify") || !have_tool("convert")) GTEST_SKIP() << "ImageMagick not installed";
  // Expected raw pixels, top row first and red before green before blue, as convert writes them to
  // its output.
  std::string rgb, grey;
  for (int y = 0; y < test_pattern_height; ++y)
    for (int x = 0; x < test_pattern_width; ++x) {
      uint8_t r, g, b;
      test_pattern_rgb(x, y, &r, &g, &b);
      rgb += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
      grey += static_cast<char>(test_pattern_grey(x, y));
    }
  // With both flags false a picture is checked for format and size only, as for JPEG, whose lossy
  // coding cannot promise equal bytes.
  struct pic_case {
    const char* file;
    const char* format;
    bool exact_rgb;
    bool exact_grey;
  };
  const pic_case cases[] = {
      {"pack/test/pictures/pattern24.tga", "TGA", true, false},
      {"pack/test/pictures/pattern32.tga", "TGA", true, false},
      {"pack/test/pictures/grey.tga", "TGA", false, true},
      {"pack/test/pictures/pattern.png", "PNG", true, false},
      {"pack/test/pictures/pattern_alpha.png", "PNG", true, false},
      {"pack/test/pictures/grey.png", "PNG", false, true},
      {"pack/test/pictures/pattern.jpg", "JPEG", false, false},
      {"pack/test/pictures/grey.jpg", "JPEG", false, false},
      {"pack/test/pictures/pattern.gif", "GIF", true, false},
      {"pack/test/pictures/pattern.bmp", "BMP3", true, false},
      {"pack/test/pictures/pattern.psd", "PSD", true, false},
      {"pack/test/pictures/pattern.hdr", "HDR", false, false},
      {"loose/test/pictures/palette.tga", "TGA", false, false},
  };
  for (const auto& c : cases) {
    int st = -1;
    const std::string file = "'" + built(c.file) + "'";
    EXPECT_EQ(run_command(std::string("identify -format '%m %wx%h' ") + file, &st),
              std::string(c.format) + " 64x48")
        << c.file;
    if (c.exact_rgb) {
      // Dropping alpha leaves three bytes a pixel to match rgb, also for the pictures that carry
      // an alpha channel; depth 8 makes each sample one byte.
      EXPECT_EQ(run_command(std::string("convert ") + file + " -auto-orient -alpha off -depth 8 rgb:-", &st), rgb)
          << c.file;
    }
    if (c.exact_grey) {
      EXPECT_EQ(run_command(std::string("convert ") + file + " -auto-orient -depth 8 gray:-", &st), grey)
          << c.file;
    }
  }
}

// The setup screen's title picture: 960 x 296, 24 bits, as wide as the launcher's window.
TEST(Datagen, SetupTitlePictureFitsTheLauncher) {
  const std::string tga = read_file(built("pack/marvolen.tga"));
  ASSERT_EQ(tga.size(), 18u + 960 * 296 * 3);
  // Sizes are stored low byte first: 0xC0, 3 is 0x3C0 = 960 and 0x28, 1 is 0x128 = 296.
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 3, 0x28, 1, 24, 0};
  EXPECT_EQ(tga.substr(0, 18), std::string(reinterpret_cast<const char*>(header), 18));
  const std::string tabs = read_file(built("pack/sormandelix/gui/setup_tabs.tga"));
  // The tab strip is 311 x 16 at three bytes a pixel, 14946 bytes with its header.
  ASSERT_EQ(tabs.size(), 18u + 311 * 16 * 3);
}
