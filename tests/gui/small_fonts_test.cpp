// The two 6 x 6 GUI fonts as text printed with them shows: every printable glyph is a mark of
// its own, and the marks the six rows used to merge have the pixels written below.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gui/gui_font.h"

namespace {
constexpr int32_t kPicW = 160, kPicH = 8;

// Text printed in font f at (1, 1) of a cleared 8-bit picture (level 255).
std::vector<uint8_t> printed(int32_t font, const std::string& text) {
  image pic{};
  EXPECT_TRUE(img_alloc8(&pic, kPicW, kPicH));
  std::memset(pic.pixels, 0, size_t(kPicW) * kPicH);
  gui_image_printf(&pic, 255, 1, 1, font, "%s", text.c_str());
  std::vector<uint8_t> out(pic.pixels, pic.pixels + size_t(kPicW) * kPicH);
  img_free(&pic);
  return out;
}

// The 6 rows of the glyph cell starting at column x of a printed picture, as '#' and '.'.
std::vector<std::string> cell_at(const std::vector<uint8_t>& px, int32_t x, int32_t width) {
  std::vector<std::string> rows;
  for (int32_t y = 1; y < 7; ++y) {
    std::string r;
    for (int32_t i = 0; i < width; ++i) r += px[size_t(y) * kPicW + x + i] ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

int32_t advance(int32_t font, const std::string& text) {
  int32_t w = 0, h = 0;
  gui_text_size(&w, &h, font, "%s", text.c_str());
  return w;
}

// The clip player prints its position as "%02d : %02d : %02d . %03d" in the proportional font:
// each ':' is two dots one above the other, the '.' one dot on the baseline.
TEST(SmallFonts, ClipTimeShowsColonsAndThePoint) {
  const std::string text = "00 : 00 : 01 . 800";
  const std::vector<uint8_t> px = printed(GUI_FONT_6X6_PROP, text);
  const std::vector<std::string> colon = {"..", "#.", "..", "#.", "..", ".."};
  const std::vector<std::string> point = {"..", "..", "..", "..", "#.", ".."};
  int32_t colons = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ':' && text[i] != '.') continue;
    const int32_t x = 1 + advance(GUI_FONT_6X6_PROP, text.substr(0, i));
    EXPECT_EQ(advance(GUI_FONT_6X6_PROP, text.substr(i, 1)), 2);
    EXPECT_EQ(cell_at(px, x, 2), text[i] == ':' ? colon : point) << "at " << i;
    colons += text[i] == ':';
  }
  EXPECT_EQ(colons, 2);
}

// Marks that the six rows merged with others or lost: their pixels in both fonts, the
// proportional font's at the left of the advance, the fixed font's centred in the five inked
// columns of its six.
struct mark_case {
  char c;
  int32_t advance;  // in the proportional font
  std::vector<std::string> rows;
};
const mark_case kMarks[] = {
    {':', 2, {".", "#", ".", "#", ".", "."}},
    {'.', 2, {".", ".", ".", ".", "#", "."}},
    {';', 3, {"..", ".#", "..", ".#", "#.", ".."}},
    {',', 3, {"..", "..", "..", "..", ".#", "#."}},
    {'_', 7, {"......", "......", "......", "......", "......", "######"}},
    {'[', 3, {"##", "#.", "#.", "#.", "#.", "##"}},
    {'|', 2, {"#", "#", "#", "#", "#", "#"}},
    {']', 3, {"##", ".#", ".#", ".#", ".#", "##"}},
    {'}', 3, {"#.", "#.", ".#", "#.", "#.", ".."}},
    {'(', 3, {".#", "#.", "#.", "#.", ".#", ".."}},
    {'+', 6, {"..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'`', 4, {"#..", ".#.", "...", "...", "...", "..."}},
    {'<', 4, {"..#", ".#.", "#..", ".#.", "..#", "..."}},
};

TEST(SmallFonts, MarksHaveTheirOwnPixels) {
  for (const mark_case& m : kMarks) {
    const std::string s(1, m.c);
    const int32_t w = int32_t(m.rows[0].size());
    EXPECT_EQ(advance(GUI_FONT_6X6_PROP, s), m.advance) << m.c;
    // Proportional: the mark at the left, blank to the end of its advance.
    std::vector<std::string> want;
    for (const std::string& r : m.rows) want.push_back(r + std::string(size_t(m.advance - w), '.'));
    EXPECT_EQ(cell_at(printed(GUI_FONT_6X6_PROP, s), 1, m.advance), want) << m.c;
    // Fixed: centred in columns 0..4 of the six (the widest fill all six).
    const int32_t left = w >= 5 ? 0 : (5 - w) / 2;
    want.clear();
    for (const std::string& r : m.rows)
      want.push_back(std::string(size_t(left), '.') + r + std::string(size_t(6 - left - w), '.'));
    EXPECT_EQ(cell_at(printed(GUI_FONT_6X6, s), 1, 6), want) << m.c;
  }
}

// No printable glyph of either font is blank, and no two draw the same pixels (':' as '.', ';'
// as ',', 'd' as 'o' were such pairs).
TEST(SmallFonts, EveryPrintableGlyphIsAMarkOfItsOwn) {
  for (int32_t font : {int32_t(GUI_FONT_6X6_PROP), int32_t(GUI_FONT_6X6)}) {
    std::map<std::vector<std::string>, char> seen;
    for (int c = 33; c < 127; ++c) {
      const std::string s(1, char(c));
      const std::vector<std::string> cell = cell_at(printed(font, s), 1, 7);
      int32_t lit = 0;
      for (const std::string& r : cell)
        for (char p : r) lit += p == '#';
      EXPECT_GT(lit, 0) << "font " << font << " '" << s << "' is blank";
      const auto [at, fresh] = seen.emplace(cell, char(c));
      EXPECT_TRUE(fresh) << "font " << font << ": '" << s << "' draws as '" << at->second << "'";
    }
  }
}
}  // namespace
