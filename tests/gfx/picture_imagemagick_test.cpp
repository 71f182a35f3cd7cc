// Pictures written by ImageMagick load as ImageMagick reads them: TGA identification fields,
// colour maps and row/column orders, top-down BMP, grey PNG with a transparent level; the
// size-only answer agrees with the load.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/picture.h"
#include "tests/test_support.h"

namespace {

bool have_convert() {
  int status = 0;
  testsup::run_command("convert -version >/dev/null 2>&1", &status);
  return status == 0;
}

// A small random picture: 7 x 5 so that rows and columns have no symmetry to hide behind.
const char* const kNoise = "-seed 5 -size 7x5 xc: +noise Random -depth 8";
const char* const kNoiseAlpha =
    "-seed 5 -size 7x5 xc: +noise Random -alpha set -channel A +noise Random +channel -depth 8";

struct MagickPictures : ::testing::Test {
  testsup::ScratchDir dir;
  void SetUp() override {
    if (!have_convert()) GTEST_SKIP() << "ImageMagick's convert missing";
    mkdir("dat", 0755);
  }
  // Writes dat/<name> with convert.
  static void make(const std::string& args, const std::string& name) {
    int status = 0;
    const std::string out =
        testsup::run_command("convert " + args + " 'dat/" + name + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << args << ": " << out;
  }
  // ImageMagick's reading: R, G, B, A bytes, top row first. ImageMagick keeps a TGA's rows
  // and columns in file order and notes the origin as the picture's orientation; turned
  // upright by that note, they are the picture the file describes.
  static std::vector<uint8_t> magick_rgba(const std::string& name) {
    int status = 0;
    const std::string out =
        testsup::run_command("convert 'dat/" + name + "' -auto-orient rgba:-", &status);
    EXPECT_EQ(status, 0) << name;
    return {out.begin(), out.end()};
  }
};

// The loaded picture (B, G, R, A, or grey bytes for kind 1) equals ImageMagick's pixels.
void expect_same_pixels(const image& img, const std::vector<uint8_t>& rgba,
                        const std::string& what) {
  const size_t n = static_cast<size_t>(img.width) * img.height;
  ASSERT_EQ(rgba.size(), n * 4) << what;
  size_t bad = 0, first = n;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* r = &rgba[i * 4];
    bool same;
    if (img.kind == 1) {
      same = img.pixels[i] == r[0];
    } else {
      const uint8_t* p = img.pixels + i * 4;
      same = p[0] == r[2] && p[1] == r[1] && p[2] == r[0] && p[3] == r[3];
    }
    if (!same) {
      ++bad;
      if (first == n) first = i;
    }
  }
  EXPECT_EQ(bad, 0u) << what << ": first differing pixel " << first;
}

struct tga_case {
  const char* name;
  const char* args;  // what convert is given before the output name
  int kind;
};

TEST_F(MagickPictures, TgaFieldsAndOrdersFromAnotherProgram) {
  const std::string noise = kNoise, alpha = kNoiseAlpha;
  const std::string grey = noise + " -colorspace Gray -type Grayscale";
  const std::string rgb = noise + " -type TrueColor";
  const std::string rgba = alpha + " -type TrueColorAlpha";
  const std::string note = " -set comment 'made for the loader test'";
  const std::vector<tga_case> cases = {
      {"bl24.tga", "", 2},
      {"tl24.tga", " -orient TopLeft", 2},
      {"tr24.tga", " -orient TopRight", 2},
      {"br24.tga", " -orient BottomRight", 2},
      {"id24.tga", note.c_str(), 2},
      {"tl32.tga", " -orient TopLeft", 2},
      {"id32.tga", note.c_str(), 2},
      {"tlgrey.tga", " -orient TopLeft", 1},
      {"idgrey.tga", note.c_str(), 1},
  };
  for (const tga_case& c : cases) {
    const std::string name = c.name;
    const std::string& base = c.kind == 1 ? grey : name.find("32") != std::string::npos ? rgba : rgb;
    make(base + c.args, name);
    image img{};
    ASSERT_EQ(img_load(c.name, &img, -1, -1), 0) << c.name;
    EXPECT_EQ(img.kind, c.kind) << c.name;
    EXPECT_EQ(img.width, 7);
    EXPECT_EQ(img.height, 5);
    expect_same_pixels(img, magick_rgba(c.name), c.name);
    img_free(&img);
  }
}

// A colour map stored before true-colour or grey pixels is skipped, not read as pixels.
TEST_F(MagickPictures, TgaColourMapBeforeTrueColourPixels) {
  const std::string noise = kNoise;
  for (const char* kind : {"truecolor", "grayscale"}) {
    const std::string plain = std::string("plain_") + kind + ".tga";
    make(noise + " -type " + kind, plain);
    std::string t = testsup::read_file("dat/" + plain);
    ASSERT_GT(t.size(), 18u);
    ASSERT_EQ(t[0], 0);
    t[1] = 1;            // a map is present
    t[5] = 3, t[6] = 0;  // three entries
    t[7] = 24;           // of three bytes
    t.insert(18, std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9));
    const std::string mapped = std::string("mapped_") + kind + ".tga";
    testsup::write_file("dat/" + mapped, t);
    image img{};
    ASSERT_EQ(img_load(mapped.c_str(), &img, -1, -1), 0) << kind;
    expect_same_pixels(img, magick_rgba(plain), kind);
    img_free(&img);
  }
}

// BMP rows stored top row first (negative height in the header).
TEST_F(MagickPictures, TopDownBmp) {
  // append: gcc 12 takes `string + text` here for a write past the string
  make(std::string(kNoise).append(" -type TrueColor"), "up.bmp");
  std::string b = testsup::read_file("dat/up.bmp");
  ASSERT_GT(b.size(), 54u);
  auto get32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
  };
  const uint32_t offset = get32(10), w = get32(18), h = get32(22);
  const uint16_t bpp = static_cast<uint16_t>(static_cast<uint8_t>(b[28]) | b[29] << 8);
  ASSERT_EQ(h, 5u);
  const size_t stride = (w * bpp / 8 + 3) & ~size_t{3};
  ASSERT_GE(b.size(), offset + stride * h);
  std::string flipped = b;
  for (uint32_t y = 0; y < h; ++y)
    flipped.replace(offset + y * stride, stride, b, offset + (h - 1 - y) * stride, stride);
  const int32_t neg = -static_cast<int32_t>(h);
  std::memcpy(&flipped[22], &neg, 4);
  testsup::write_file("dat/down.bmp", flipped);
  const std::vector<uint8_t> ref = magick_rgba("down.bmp");
  EXPECT_EQ(ref, magick_rgba("up.bmp"));  // the same picture, stored the other way

  image img{};
  const int mark = log_count();
  ASSERT_EQ(img_load("down.bmp", &img, -1, -1), 0);
  EXPECT_FALSE(testsup::log_has_since(mark, "FILEREAD ERROR"));
  EXPECT_EQ(img.width, 7);
  EXPECT_EQ(img.height, 5);
  expect_same_pixels(img, ref, "down.bmp");
  img_free(&img);
  image info{};
  ASSERT_EQ(img_load_info("down.bmp", &info), 0);
  EXPECT_EQ(info.width, 7);
  EXPECT_EQ(info.height, 5);
}

// A grey PNG with one transparent grey level keeps its transparency.
TEST_F(MagickPictures, GreyPngWithTransparentLevel) {
  // append: gcc 12 takes `string + text` here for a write past the string
  make(std::string(kNoise).append(" -colorspace Gray -fill black -draw 'point 1,1' -transparent black"
                                  " -define png:color-type=0"),
       "key.png");
  const std::vector<uint8_t> ref = magick_rgba("key.png");
  ASSERT_EQ(ref.size(), 7u * 5 * 4);
  ASSERT_EQ(ref[(1 * 7 + 1) * 4 + 3], 0);  // the fixture does hold a transparent pixel
  image img{};
  ASSERT_EQ(img_load("key.png", &img, -1, -1), 0);
  EXPECT_EQ(img.kind, 2);
  EXPECT_EQ(img.alpha_mode, 2);
  expect_same_pixels(img, ref, "key.png");
  img_free(&img);
}

// The size-only answer gives what the load gives: kind, size and alpha mode.
TEST_F(MagickPictures, InfoAgreesWithLoad) {
  const std::string noise = kNoise, alpha = kNoiseAlpha;
  const std::string key = " -fill black -draw 'point 1,1' -transparent black";
  struct info_case {
    const char* name;
    std::string args;
  };
  const std::vector<info_case> cases = {
      {"t24.tga", noise + " -type TrueColor"},
      {"t32.tga", alpha + " -type TrueColorAlpha"},
      {"tgrey.tga", noise + " -colorspace Gray -type Grayscale"},
      {"rgb.png", noise + " -define png:color-type=2"},
      {"rgba.png", alpha + " -define png:color-type=6"},
      {"pal.png", noise + " -type Palette -define png:color-type=3"},
      {"palkey.png", noise + key + " -define png:color-type=3"},
      {"rgbkey.png", noise + key + " -define png:color-type=2"},
      {"grey.png", noise + " -colorspace Gray -define png:color-type=0"},
      {"greykey.png", noise + " -colorspace Gray" + key + " -define png:color-type=0"},
      {"greyalpha.png", alpha + " -colorspace Gray -define png:color-type=4"},
      {"b24.bmp", noise + " -type TrueColor"},
      {"b32.bmp", alpha + " -type TrueColorAlpha"},
      {"sky.hdr", noise},
  };
  for (const info_case& c : cases) {
    make(c.args, c.name);
    image loaded{}, info{};
    ASSERT_EQ(img_load(c.name, &loaded, -1, -1), 0) << c.name;
    ASSERT_EQ(img_load_info(c.name, &info), 0) << c.name;
    EXPECT_EQ(info.kind, loaded.kind) << c.name;
    EXPECT_EQ(info.width, loaded.width) << c.name;
    EXPECT_EQ(info.height, loaded.height) << c.name;
    EXPECT_EQ(info.alpha_mode, loaded.alpha_mode) << c.name;
    EXPECT_EQ(info.pixels, nullptr) << c.name;
    img_free(&loaded);
  }
}

}  // namespace
