#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/fontstrip.h"

namespace {
// A strip with glyphs for ' ', '!', '"', '#': widths 2, 1, 0, 3, height 3 (127 at row 3 of
// column 0). Glyph pixels are 255 except one 254 in '#'.
struct Strip {
  std::vector<uint8_t> px;
  font_strip f{};
  Strip(int rows, bool marker) {
    const char* r0 = "AA|B||CCC|";  // letters are glyph columns, '|' separators
    const int w = int(std::strlen(r0));
    px.assign(size_t(w) * rows, 0);
    for (int x = 0; x < w; ++x) {
      const bool sep = r0[x] == '|';
      for (int y = 0; y < rows; ++y) px[size_t(y) * w + x] = sep && y == 0 ? 127 : (sep ? 0 : 255);
    }
    px[size_t(1) * w + 7] = 254;  // '#' middle row, second column: not ink
    if (marker) px[size_t(3) * w] = 127;
    f.kind = 1;
    f.width = w;
    f.height = rows;
    f.pixels = px.data();
  }
};

struct FontStrip : ::testing::Test {
  int32_t old_w = 0, old_h = 0;
  std::vector<uint32_t> frame;
  void SetUp() override {
    old_w = screen_width;
    old_h = screen_height;
    screen_width = 12;
    screen_height = 10;
    frame.assign(120, 0xEEEEEEEEu);
  }
  void TearDown() override {
    screen_width = old_w;
    screen_height = old_h;
  }
  std::string picture() const {  // one char a pixel: '#' ink, '.' untouched
    std::string s;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 12; ++x) s += frame[size_t(y) * 12 + x] == 0x00112233u ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

const uint8_t kRgb[3] = {0x11, 0x22, 0x33};
}  // namespace

TEST_F(FontStrip, DrawsGlyphsAndBreaksLines) {
  Strip s(5, true);
  EXPECT_EQ(font_strip_height(&s.f), 3);
  // "!#" then CR LF then "!": the second '!' two heights (6 rows) below.
  EXPECT_EQ(gfx_text_font_strip(frame.data(), &s.f, 1, 0, "!#\r\n!", kRgb), 5);
  EXPECT_EQ(picture(),
            ".#.###......\n"
            ".#.#.#......\n"
            ".#.###......\n"
            "............\n"
            "............\n"
            "............\n"
            ".#..........\n"
            ".#..........\n"
            ".#..........\n"
            "............\n");
  EXPECT_EQ(frame[1], 0x00112233u);
  EXPECT_EQ(gfx_text_font_strip(frame.data(), &s.f, 0, 0, "", kRgb), 0);
}

TEST_F(FontStrip, ClipsAndAdvancesOverEverything) {
  Strip s(5, true);
  // Two ' ' (width 2) and '"' (width 0) move the pen by 3, 3 and 1: the first '#' starts at
  // x = 2, the second at 6; glyph row 0 lies above the frame.
  gfx_text_font_strip(frame.data(), &s.f, -5, -1, "  \"##", kRgb);
  EXPECT_EQ(picture().substr(0, 26),
            "..#.#.#.#...\n"
            "..###.###...\n");
  // Past the right and bottom edges: only pixels inside.
  frame.assign(120, 0);
  gfx_text_font_strip(frame.data(), &s.f, 10, 8, "#", kRgb);
  EXPECT_EQ(picture().substr(13 * 8),
            "..........##\n"
            "..........#.\n");
}

TEST_F(FontStrip, DamagedStripsStayInside) {
  // No 127 in column 0: the height is the whole picture.
  Strip tall(4, false);
  EXPECT_EQ(font_strip_height(&tall.f), 4);
  gfx_text_font_strip(frame.data(), &tall.f, 0, 0, "#", kRgb);
  EXPECT_EQ(frame[3 * 12], 0x00112233u);
  // Characters without a glyph: '$' and past it, control bytes, high bytes draw nothing.
  frame.assign(120, 0);
  Strip s(5, true);
  gfx_text_font_strip(frame.data(), &s.f, 0, 0, "$~\x01\x7F\xC8\xFF", kRgb);
  EXPECT_EQ(picture().find('#'), std::string::npos);
  // Height 0: nothing drawn.
  s.px[0] = 127;
  EXPECT_EQ(font_strip_height(&s.f), 0);
  gfx_text_font_strip(frame.data(), &s.f, 0, 0, "!!", kRgb);
  EXPECT_EQ(picture().find('#'), std::string::npos);
  // Wrong kind or no pixels: nothing, but the count.
  font_strip bad{};
  EXPECT_EQ(gfx_text_font_strip(frame.data(), &bad, 0, 0, "abc", kRgb), 3);
}
