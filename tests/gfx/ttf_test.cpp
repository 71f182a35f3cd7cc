// TrueType text: picture sizes and line steps, the five grey levels, the face cache of 32
// fonts from the pack and "dat/", reused pictures, calls before start-up and from threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/ttf.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

namespace {
// The monospace font: every character advances 1233 / 2048 em, 1028 / 64 px at size 20,
// so 17 whole pixels; at advance factor 0.5 it is trunc(514) -> 9 pixels.
constexpr char kMono[] = "fonts\\cour.ttf";
constexpr char kSans[] = "fonts\\arial.ttf";

struct picture {
  image img{};
  ~picture() { img_free(&img); }
  std::vector<uint8_t> bytes() const {
    return std::vector<uint8_t>(img.pixels, img.pixels + img_bytes(&img));
  }
  int ink_bottom() const {  // last row holding a non-zero pixel, -1 when none
    for (int y = img.height - 1; y >= 0; --y)
      for (int x = 0; x < img.width; ++x)
        if (img.pixels[y * img.width + x]) return y;
    return -1;
  }
};

int text(const std::string& s, picture* p, const char* font = kMono, uint8_t size = 20,
         float af = 1.0f, float lf = 1.3f, int mx = 0, int my = 0, bool reuse = false) {
  return gfx_ttf_text(reinterpret_cast<const uint8_t*>(s.data()), false,
                      static_cast<int32_t>(s.size()), font, size, af, lf, &p->img, mx, my, reuse);
}

int wide_text(const std::vector<uint16_t>& units, picture* p) {
  std::vector<uint8_t> b;
  for (uint16_t u : units) {
    b.push_back(static_cast<uint8_t>(u & 0xFF));
    b.push_back(static_cast<uint8_t>(u >> 8));
  }
  return gfx_ttf_text(b.data(), true, static_cast<int32_t>(b.size()), kMono, 20, 1.0f, 1.3f,
                      &p->img, 0, 0, false);
}

// A plain pack entry's bytes, read through the file layer's positioned handle.
std::string pack_font_bytes(const char* name) {
  const int32_t size = pack_entry_size(name);
  const int fd = file_open_read(name);
  if (size <= 0 || fd < 0) return {};
  std::string s(static_cast<size_t>(size), '\0');
  const bool ok = plat_read(fd, s.data(), size) == size;
  plat_close(fd);
  return ok ? s : std::string();
}

class TtfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    ASSERT_GT(pack_entry_offset("fonts/cour.ttf"), 0);
    gfx_ttf_done();  // a fresh, empty face table for every test
    gfx_ttf_init();
    ASSERT_EQ(gfx_ttf_ready(), 1);
  }
  void TearDown() override {
    gfx_ttf_done();
    pack_close();
  }
  testsup::ScratchDir dir_;
};

TEST_F(TtfTest, CallsBeforeStartUpFailAndLeaveThePictureAlone) {
  gfx_ttf_done();
  picture p;
  uint8_t block[4] = {1, 2, 3, 4};
  p.img = image{2, 7, 9, block, nullptr, nullptr, 0};
  const int mark = log_count();
  EXPECT_EQ(text("AB", &p), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "!! freetype uninitialised !!"));
  EXPECT_EQ(p.img.pixels, block);
  EXPECT_EQ(p.img.kind, 2);
  EXPECT_EQ(p.img.width, 7);
  EXPECT_EQ(p.img.height, 9);
  EXPECT_EQ(block[3], 4);
  p.img.pixels = nullptr;
  gfx_ttf_init();
  EXPECT_EQ(text("AB", &p), 0);
}

TEST_F(TtfTest, PictureSizesFollowAdvancesMarginsAndLineSteps) {
  struct row {
    std::string text;
    uint8_t size;
    float af, lf;
    int mx, my;
    int width, height;
  } rows[] = {
      // Empty: width (2 mx rounded down to 4) + 4, height 1 + 2 size + 2 my.
      {"", 20, 1.0f, 1.3f, 0, 0, 4, 41},
      {"", 20, 1.0f, 1.3f, 50, 3, 104, 47},
      {"", 20, 1.0f, 1.3f, 51, 0, 104, 41},
      {"", 20, 1.0f, 1.3f, 52, 0, 108, 41},
      // 17 px a character: 5 x 17 = 85 -> 88; 4 x 17 = 68 -> 72.
      {"ABCDE", 20, 1.0f, 1.3f, 0, 0, 88, 41},
      {"ABCD", 20, 1.0f, 1.3f, 0, 0, 72, 41},
      {"ABCDE", 20, 0.5f, 1.3f, 0, 0, 48, 41},
      {"AB\nCDE", 20, 1.0f, 1.3f, 2, 1, 56, 1 + 26 + 40 + 2},
      // Step trunc(20 x 1.3) = 26, trunc(50 x 1.3) = 65; a trailing line end adds a step.
      {"A\nB", 20, 1.0f, 1.3f, 0, 0, 20, 67},
      {"AB\n", 20, 1.0f, 1.3f, 0, 0, 36, 67},
      {"A\nB\nC", 50, 1.0f, 1.3f, 0, 0, 0, 1 + 100 + 130},
      {"A\r\nB", 20, 1.0f, 1.3f, 0, 0, 20, 67},
      {std::string("A\0B", 3), 20, 1.0f, 1.3f, 0, 0, 52, 41},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text + " size " + std::to_string(r.size));
    picture p;
    ASSERT_EQ(text(r.text, &p, kMono, r.size, r.af, r.lf, r.mx, r.my), 0);
    EXPECT_EQ(p.img.kind, 1);
    if (r.width) {
      EXPECT_EQ(p.img.width, r.width);
    }
    EXPECT_EQ(p.img.height, r.height);
    if (r.text.empty()) {
      for (uint8_t v : p.bytes()) ASSERT_EQ(v, 0);
    }
  }
}

TEST_F(TtfTest, LineEndsAndCarriageReturnsLayOutAsThePartSays) {
  picture ab, a_b, ab_, a_cr_b, a_cr_lf_b;
  ASSERT_EQ(text("AB", &ab), 0);
  ASSERT_EQ(text("A\nB", &a_b), 0);
  ASSERT_EQ(text("AB\n", &ab_), 0);
  ASSERT_EQ(text("A\r\nB", &a_cr_lf_b), 0);
  ASSERT_EQ(text("A\rB", &a_cr_b), 0);
  EXPECT_EQ(a_b.img.height, ab.img.height + 26);
  EXPECT_EQ(ab_.img.height, a_b.img.height);
  EXPECT_EQ(a_cr_lf_b.bytes(), a_b.bytes());  // code 13 neither draws nor moves the pen
  EXPECT_EQ(a_cr_b.bytes(), ab.bytes());
  // Wide text: only the unit 0x000A breaks a line; 0x010A is a character.
  picture w_break, w_char;
  ASSERT_EQ(wide_text({'A', 0x000A, 'B'}, &w_break), 0);
  ASSERT_EQ(wide_text({'A', 0x010A, 'B'}, &w_char), 0);
  EXPECT_EQ(w_break.img.height, 67);
  EXPECT_EQ(w_char.img.height, 41);
  EXPECT_EQ(w_char.img.width, 52);  // three advances of 17
  picture w_ab;
  ASSERT_EQ(wide_text({'A', 'B'}, &w_ab), 0);
  EXPECT_EQ(w_ab.bytes(), ab.bytes());
}

TEST_F(TtfTest, InkSitsOnTheBaselineOfEachLine) {
  // 'H' has no descender: its lowest ink row is the one just above the baseline, which lies
  // margin_y + size + k x step rows below the top.
  struct row {
    std::string text;
    uint8_t size;
    int my, bottom;
  } rows[] = {{"H", 20, 0, 19}, {"H", 20, 7, 26}, {"H\nH", 20, 7, 52}, {"HH\n\nH", 50, 0, 49 + 130}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    picture p;
    ASSERT_EQ(text(r.text, &p, kSans, r.size, 1.0f, 1.3f, 3, r.my), 0);
    EXPECT_EQ(p.ink_bottom(), r.bottom);
  }
}

TEST_F(TtfTest, EveryPixelIsOneOfTheFiveLevels) {
  const std::string s = "The quick brown fox\njumps over the lazy dog 0123456789 @&%$?!";
  for (const char* font : {kSans, kMono, "fonts\\arialbd.ttf"})
    for (uint8_t size : {8, 13, 20, 50}) {
      SCOPED_TRACE(std::string(font) + " " + std::to_string(size));
      picture p;
      ASSERT_EQ(text(s, &p, font, size, 1.0f, 1.3f, 4, 2), 0);
      std::set<int> seen;
      for (uint8_t v : p.bytes()) seen.insert(v);
      for (int v : seen) EXPECT_TRUE(v == 0 || v == 64 || v == 128 || v == 192 || v == 255) << v;
      EXPECT_EQ(seen.size(), 5u);  // edges give every partial level, insides full ink
    }
}

TEST_F(TtfTest, ReusedPicturesKeepUntouchedPixelsAndGrowWhenTooSmall) {
  picture big;
  ASSERT_EQ(text("H", &big), 0);  // the face's bytes stay counted while it is cached
  img_free(&big.img);
  const int64_t before = mem_total.load();
  ASSERT_EQ(text("HHHHHHHH", &big), 0);
  std::memset(big.img.pixels, 7, static_cast<size_t>(img_bytes(&big.img)));
  uint8_t* block = big.img.pixels;
  ASSERT_EQ(text("H", &big, kMono, 20, 1.0f, 1.3f, 0, 0, true), 0);
  EXPECT_EQ(big.img.pixels, block);
  EXPECT_EQ(big.img.width, 20);
  EXPECT_EQ(big.img.height, 41);
  picture fresh;
  ASSERT_EQ(text("H", &fresh), 0);
  const std::vector<uint8_t> got = big.bytes(), want = fresh.bytes();
  for (size_t i = 0; i < got.size(); ++i) {
    if (want[i]) {
      ASSERT_EQ(got[i], want[i]) << i;
    } else {
      ASSERT_EQ(got[i], 7) << i;
    }
  }

  // Too small to reuse: a new block holds the whole picture.
  picture small;
  ASSERT_EQ(text("H", &small), 0);
  ASSERT_EQ(text("HHHHHHHH\nHHHH", &small, kMono, 20, 1.0f, 1.3f, 0, 0, true), 0);
  picture fresh_big;
  ASSERT_EQ(text("HHHHHHHH\nHHHH", &fresh_big), 0);
  EXPECT_EQ(small.bytes(), fresh_big.bytes());

  // A new picture into a record that holds a block releases the old one.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(text("HH", &fresh), 0);
  img_free(&big.img);
  img_free(&fresh.img);
  img_free(&small.img);
  img_free(&fresh_big.img);
  EXPECT_EQ(mem_total.load(), before);
}

TEST_F(TtfTest, FacesAreCachedPerNameAndBadFontsAreNotKept) {
  picture p;
  const int base = gfx_ttf_font_count();
  ASSERT_EQ(text("A", &p, kMono), 0);
  ASSERT_EQ(text("A", &p, kMono), 0);
  EXPECT_EQ(gfx_ttf_font_count(), base + 1);
  ASSERT_EQ(text("A", &p, kSans), 0);
  EXPECT_EQ(gfx_ttf_font_count(), base + 2);

  testsup::write_file("dat/fonts/broken.ttf", std::string(300, 'x'));
  struct bad {
    std::string name;
  } bads[] = {{"fonts\\missing.ttf"}, {"fonts\\broken.ttf"}, {std::string(300, 'f') + ".ttf"}};
  for (const bad& b : bads) {
    SCOPED_TRACE(b.name.substr(0, 40));
    const int mark = log_count();
    picture q;
    EXPECT_EQ(text("A", &q, b.name.c_str()), 1);
    EXPECT_TRUE(testsup::log_has_since(mark, "!! freetype: can't load " + b.name.substr(0, 20)));
    EXPECT_EQ(q.img.pixels, nullptr);
    EXPECT_EQ(gfx_ttf_font_count(), base + 2);
  }
  // A font that failed is tried again on the next request.
  testsup::write_file("dat/fonts/broken.ttf", pack_font_bytes("fonts/cour.ttf"));
  EXPECT_EQ(text("A", &p, "fonts\\broken.ttf"), 0);
  EXPECT_EQ(gfx_ttf_font_count(), base + 3);
}

TEST_F(TtfTest, The33rdFontIsRefusedWhileCachedOnesKeepWorking) {
  const std::string bytes = pack_font_bytes("fonts/cour.ttf");
  ASSERT_FALSE(bytes.empty());
  for (int i = 0; i <= gfx_ttf_max_fonts; ++i)
    testsup::write_file("dat/fonts/f" + std::to_string(i) + ".ttf", bytes);
  picture p;
  for (int i = 0; i < gfx_ttf_max_fonts; ++i)
    ASSERT_EQ(text("A", &p, ("fonts\\f" + std::to_string(i) + ".ttf").c_str()), 0) << i;
  EXPECT_EQ(gfx_ttf_font_count(), 32);
  const int mark = log_count();
  EXPECT_EQ(text("A", &p, "fonts\\f32.ttf"), 1);
  EXPECT_EQ(text("A", &p, kSans), 1);
  EXPECT_EQ(testsup::log_lines_since(mark),
            (std::vector<std::string>{"!! freetype: can't load fonts\\f32.ttf font !!",
                                      "!! freetype: can't load fonts\\arial.ttf font !!"}));
  EXPECT_EQ(gfx_ttf_font_count(), 32);
  picture a, b;
  EXPECT_EQ(text("AB", &a, "fonts\\f0.ttf"), 0);
  EXPECT_EQ(text("AB", &b, "fonts\\f31.ttf"), 0);
  EXPECT_EQ(a.bytes(), b.bytes());
  EXPECT_EQ(a.img.width, 36);
}

TEST_F(TtfTest, PicturesPastTheSizeLimitFailWithTheMemoryLine) {
  picture p;
  const int mark = log_count();
  EXPECT_EQ(text(std::string(5000, 'W'), &p, kMono, 255), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "!! freetype: no memory for allocing image ("));
  EXPECT_EQ(p.img.pixels, nullptr);
  // Factors that are not numbers still give a picture, never a wild size.
  EXPECT_EQ(text("AB\nC", &p, kMono, 20, std::nanf(""), std::nanf("")), 0);
  EXPECT_EQ(p.img.height, 41);
}

TEST_F(TtfTest, ThreadsSettingTextAtOnceGetTheOneThreadPictures) {
  const char* fonts[4] = {kMono, kSans, "fonts\\arialbd.ttf", "fonts\\default.ttf"};
  std::vector<uint8_t> want[4];
  for (int t = 0; t < 4; ++t) {
    picture p;
    ASSERT_EQ(text("Thread " + std::to_string(t) + "\nsets text", &p, fonts[t], 12 + 6 * t), 0);
    want[t] = p.bytes();
  }
  int bad[4] = {0, 0, 0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        picture p;
        if (text("Thread " + std::to_string(t) + "\nsets text", &p, fonts[t], 12 + 6 * t) != 0 ||
            p.bytes() != want[t])
          ++bad[t];
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(bad[t], 0) << t;
}
}  // namespace
