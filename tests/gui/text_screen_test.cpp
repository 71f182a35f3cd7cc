// The text screen: inline codes, visible length, repaint countdowns, cursor and the font file,
// and gui_print's text written as it stands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/pack.h"
#include "gui/gui_font_data.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text_repaint.h"
#include "gui/gui_widgets.h"
#include "tests/gui/gui_fixture.h"
#include "tests/test_support.h"

namespace {
using TextScreen = GuiSurfaceTest;

std::string written(int32_t col, int32_t row, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(gui_cell.chr[row * gui_cols + col + i]));
  return s;
}

TEST_F(TextScreen, InlineCodes) {
  struct tcase {
    const char* text;
    std::string cells;
    uint8_t colour;
  };
  const tcase cases[] = {
      {"#F7#OK", "OK\xff", 0xF7},
      {"#F#X", "X\xff", 0},
      {"~300~", std::string("\x2c\xff"), 0},
      {"~196~", std::string("\xc4\xff"), 0},
      {"~x", std::string("\x01\xff"), 0},
      {"ab~", std::string("ab\x01"), 0},
      {"^AabC^a-d", "ABC-d\xff", 0},
      {"^Az`{a", "Z`{A\xff", 0},  // both ends of a..z, and the characters beside them
      {"^O10", std::string("\x01\x00\xff", 3), 0},
      {"^Zq", "q\xff", 0},
      {"##~~^^", "#~^\xff", 0},
      {"a#", "a\xff", 0},
      {"#zz#Q", "Q", 0x00},
  };
  for (const tcase& c : cases) {
    gui_cells_clear(0, 0, gui_cols, 1);
    gui_text_out(0, 0, "%s", c.text);
    EXPECT_EQ(written(0, 0, static_cast<int>(c.cells.size())), c.cells) << c.text;
    EXPECT_EQ(gui_cell.colour[0], c.colour) << c.text;
  }
}

TEST_F(TextScreen, VisibleLength) {
  EXPECT_EQ(gui_text_len("#F7#~1~ab"), 3);
  EXPECT_EQ(gui_text_len("^Aab"), 4);
  EXPECT_EQ(gui_text_len("##"), 1);
  EXPECT_EQ(gui_text_len("~~x"), 2);
  EXPECT_EQ(gui_text_len(""), 0);
}

TEST_F(TextScreen, EdgesOfTheScreen) {
  gui_text_out(gui_cols - 1, 0, "xyz");
  EXPECT_EQ(gui_cell.chr[gui_cols - 1], 'x');
  EXPECT_EQ(gui_cell.chr[gui_cols], 255);  // nothing wrapped into the next row
  gui_text_out(0, gui_rows, "below");
  gui_text_out(0, -1, "above");
  // A negative start column drops the cells left of the screen.
  gui_text_out(-2, 2, "abcd");
  EXPECT_EQ(written(0, 2, 3), "cd\xff");
}

// gui_print formats into 1024 bytes and writes the result as it stands, at a cell relative to
// the widget being served: a "%" in a value is a plain character, inline codes keep their
// meaning, and output past 1023 characters is cut (codes that take no cell before the letters
// show where the cut falls).
TEST_F(TextScreen, PrintWritesItsTextAsItStandsAndCutsAt1023) {
  const gui_cell_pos keep = gui_origin;
  gui_origin = {3, 2};
  struct print_case {
    const char* value;
    std::string cells;  // from cell (4, 3), the one after the text cleared
  };
  const print_case percent[] = {{"50%d", "50%d\xff"},
                                {"a%s%n%%b", "a%s%n%%b\xff"},
                                {"#F7#%x", "%x\xff"},
                                {"~65~%", "A%\xff"}};
  for (const print_case& c : percent) {
    gui_cells_clear(0, 0, gui_cols, gui_rows);
    gui_print(1, 1, "%s", c.value);
    EXPECT_EQ(written(4, 3, static_cast<int>(c.cells.size())), c.cells) << c.value;
  }
  gui_cells_clear(0, 0, gui_cols, gui_rows);
  gui_print(1, 1, "%d%%", 7);
  EXPECT_EQ(written(4, 3, 3), "7%\xff");
  // "^-" pairs take no cell; the letters after them are the characters from 1018 on.
  struct cut_case {
    int pairs;
    std::string cells;
  };
  const cut_case cuts[] = {{509, "ABCDE\xff"}, {510, "ABC\xff"}, {511, "A\xff"}, {512, "\xff"}};
  for (const cut_case& c : cuts) {
    std::string codes;
    for (int i = 0; i < c.pairs; ++i) codes += "^-";
    gui_cells_clear(0, 0, gui_cols, gui_rows);
    gui_print(1, 1, "%s%s", codes.c_str(), "ABCDEFGHIJ");
    EXPECT_EQ(written(4, 3, static_cast<int>(c.cells.size())), c.cells) << c.pairs << " pairs";
  }
  // 1500 letters: the first 1023 reach the cells, which end at the screen's right edge.
  gui_cells_clear(0, 0, gui_cols, gui_rows);
  gui_print(-3, 1, "%s", std::string(1500, 'q').c_str());
  EXPECT_EQ(written(0, 3, gui_cols), std::string(size_t(gui_cols), 'q'));
  EXPECT_EQ(gui_cell.chr[4 * gui_cols], 255);
  gui_origin = keep;
}

TEST_F(TextScreen, PrepareTurnsDigitsIntoGlyphs) {
  char t[] = "ab1~12~0";
  gui_text_prepare(t);
  EXPECT_EQ(std::string(t), std::string("AB\x01~12~\x0a"));
  char ends[] = "z`{a";
  gui_text_prepare(ends);
  EXPECT_EQ(std::string(ends), "Z`{A");
}

// Fills the surface with a marker and runs one pass; true when cell (c, r) was painted.
bool painted(std::vector<uint32_t>& s, int32_t c, int32_t r) {
  std::fill(s.begin(), s.end(), 0x12345678u);
  gui_cells_redraw(s.data(), GuiSurfaceTest::kW * 4);
  return s[size_t(8 * r) * GuiSurfaceTest::kW + 8 * c] != 0x12345678u;
}

TEST_F(TextScreen, StillScreenPaintsNothing) {
  gui_dirty_on = 1;
  std::fill(surface.begin(), surface.end(), 0x12345678u);
  gui_cells_redraw(surface.data(), kW * 4);
  for (uint32_t p : surface) ASSERT_EQ(p, 0x12345678u);
  EXPECT_EQ(dirty_count, 0);
}

TEST_F(TextScreen, ChangedCellPaintedOnExactlyTwoPasses) {
  gui_text_out(3, 2, "#07#A");
  EXPECT_TRUE(painted(surface, 3, 2));
  EXPECT_TRUE(painted(surface, 3, 2));
  EXPECT_FALSE(painted(surface, 3, 2));
  // The same text again changes nothing, unless forced.
  gui_text_out(3, 2, "#07#A");
  EXPECT_FALSE(painted(surface, 3, 2));
  gui_text_out(3, 2, "^+#07#A");
  EXPECT_TRUE(painted(surface, 3, 2));
}

TEST_F(TextScreen, OpaqueCellColours) {
  gui_text_out(0, 0, "#70# ");  // a blank in foreground 0 on background 7 (white)
  gui_cells_redraw(surface.data(), kW * 4);
  EXPECT_EQ(px(0, 0), 0xFFFFFFu);
  gui_cells_fill(1, 1, 2, 1, 0, 0x10);
  gui_cells_redraw(surface.data(), kW * 4);
  EXPECT_EQ(px(8, 8), 0xC08000u);  // character 0 is blank: background 1 everywhere
}

// A background filled over painted text: the repaint paints the text cells under a pixel
// rectangle at once (a cell touched in part too), leaves the empty cells' pixels (a picture
// there stays) and the cells' countdowns alone.
TEST_F(TextScreen, RepaintUnderAFillPaintsTheTextCellsAtOnce) {
  gui_text_out(1, 1, "#07#Ab");
  gui_text_out(4, 3, "#70# ");
  gui_cells_redraw(surface.data(), kW * 4);
  gui_cells_redraw(surface.data(), kW * 4);
  EXPECT_FALSE(painted(surface, 1, 1));  // nothing is due any more
  const uint8_t fill[3] = {1, 2, 3};
  gui_fill_rect(0, 0, 60, 40, fill);
  std::vector<uint8_t> flags(gui_cell.flags, gui_cell.flags + gui_cols * gui_rows);
  // Pixels 15..39 wide, 12..27 high: cells 1 to 4 across, 1 to 3 down.
  gui_cells_repaint_under(15, 12, 25, 16);
  EXPECT_EQ(std::vector<uint8_t>(gui_cell.flags, gui_cell.flags + gui_cols * gui_rows), flags);
  auto glyph_at = [&](int32_t c, int32_t r, uint8_t ch, uint32_t fg, uint32_t bg) {
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const uint32_t want = (gui_screen_font[8 * ch + y] & (0x80 >> x)) ? fg : bg;
        if ((px(8 * c + x, 8 * r + y) & 0xFFFFFF) != want) return false;
      }
    return true;
  };
  const uint32_t fg7 = gui_fg_palette[7] & 0xFFFFFF, bg0 = gui_bg_palette[0] & 0xFFFFFF;
  EXPECT_TRUE(glyph_at(1, 1, 'A', fg7, bg0));
  EXPECT_TRUE(glyph_at(2, 1, 'b', fg7, bg0));
  EXPECT_TRUE(glyph_at(4, 3, ' ', gui_fg_palette[0] & 0xFFFFFF, gui_bg_palette[7] & 0xFFFFFF));
  auto filled = [&](int32_t c, int32_t r) {
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        if ((px(8 * c + x, 8 * r + y) & 0xFFFFFF) != 0x010203u) return false;
    return true;
  };
  EXPECT_TRUE(filled(3, 2));  // an empty cell keeps the fill
  // Outside the rectangle nothing is painted.
  gui_text_out(6, 1, "#07#Z");
  gui_cells_redraw(surface.data(), kW * 4);
  gui_cells_redraw(surface.data(), kW * 4);
  gui_fill_rect(0, 0, 60, 40, fill);
  gui_cells_repaint_under(15, 12, 25, 16);
  EXPECT_TRUE(filled(6, 1));
  EXPECT_TRUE(glyph_at(1, 1, 'A', fg7, bg0));
}

TEST_F(TextScreen, CursorUnderlineBlinks) {
  gui_cursor_set_cell(2, 1);
  gui_cursor_enable();
  const uint32_t before = px(17, 15);
  eng_time_ms = 1100;  // 100 into the period: drawn
  gui_cells_redraw(surface.data(), kW * 4);
  EXPECT_EQ(px(17, 15), before ^ 0xFFFFFFu);
  EXPECT_EQ(px(16, 15), before);  // the first pixel of the cell row stays
  eng_time_ms = 1350;  // second half: the cell is repainted on the next pass
  gui_cells_redraw(surface.data(), kW * 4);
  gui_cells_redraw(surface.data(), kW * 4);
  EXPECT_EQ(px(17, 15), gui_bg_palette[0]);
  eng_time_ms = 1250;  // exactly 250: nothing
  gui_cells_redraw(surface.data(), kW * 4);
  EXPECT_EQ(px(17, 15), gui_bg_palette[0]);
  eng_time_ms = 1510;
  gui_cells_redraw(surface.data(), kW * 4);
  EXPECT_EQ(px(17, 15), gui_bg_palette[0] ^ 0xFFFFFFu);
}

TEST_F(TextScreen, CursorOffTheScreenIsClipped) {
  gui_cursor_set_cell(gui_cols + 5, gui_rows + 9);
  gui_cursor_enable();
  gui_cells_redraw(surface.data(), kW * 4);
  gui_cursor_set_cell(-3, -3);
  gui_cells_redraw(surface.data(), kW * 4);
  gui_cursor_disable();
  gui_cells_redraw(surface.data(), kW * 4);
}

TEST_F(TextScreen, GlyphMasksAreOutlined) {
  const image& m = gui_glyph_masks[219];  // the full block
  ASSERT_NE(m.pixels, nullptr);
  EXPECT_EQ(m.pixels[1 * 10 + 1], 255);
  EXPECT_EQ(m.pixels[0 * 10 + 0], 1);  // above-left
  EXPECT_EQ(m.pixels[9 * 10 + 9], 1);  // below-right
  EXPECT_EQ(m.pixels[0 * 10 + 8], 1);  // above the glyph's top-right pixel
  EXPECT_EQ(m.pixels[0 * 10 + 9], 0);  // above-right is never outlined
  EXPECT_EQ(m.pixels[9 * 10 + 0], 0);  // nor below-left
}

TEST(TextScreenFont, MissingOrShortFileFallsBackToTheBuiltInFont) {
  testsup::ScratchDir dir;
  int mark = log_count();
  gui_textscreen_init(64, 64);
  EXPECT_TRUE(testsup::log_has_since(mark, "guidev7.fnt"));
  EXPECT_EQ(0, std::memcmp(gui_screen_font, gui_screen_font_builtin, 2048));

  testsup::write_file("dat/sormandelix/gui/guidev7.fnt", std::string(100, '\x55'));
  mark = log_count();
  gui_textscreen_init(64, 64);
  EXPECT_TRUE(testsup::log_has_since(mark, "guidev7.fnt"));
  EXPECT_EQ(0, std::memcmp(gui_screen_font, gui_screen_font_builtin, 2048));

  testsup::write_file("dat/sormandelix/gui/guidev7.fnt", std::string(2048, '\x55'));
  mark = log_count();
  gui_textscreen_init(64, 64);
  EXPECT_FALSE(testsup::log_has_since(mark, "guidev7.fnt"));
  EXPECT_EQ(gui_screen_font[100], 0x55);
  gui_textscreen_init(64, 64);
}
}  // namespace

namespace {
// The generated data: our font and the patterns come from the pack.
TEST(GuiData, FontAndPatternsFromThePack) {
  ASSERT_EQ(pack_open((testsup::build_dir() + "/sormandelix.dat").c_str()), 0);
  const int mark = log_count();
  gui_textscreen_init(64, 64);
  EXPECT_FALSE(testsup::log_has_since(mark, "guidev7.fnt"));
  EXPECT_EQ(0, std::memcmp(gui_screen_font, gui_screen_font_builtin, 2048));
  img_free(&gui_pattern_table);
  ASSERT_EQ(gui_patterns_load(), 1);
  pack_close();
  const uint32_t* p = reinterpret_cast<const uint32_t*>(gui_pattern_table.pixels);
  int clear = 0, opaque = 0;
  for (int i = 0; i < 512 * 16; ++i) (p[i] == 0 ? clear : opaque)++;
  EXPECT_GT(clear, 0);
  EXPECT_GT(opaque, clear);
  img_free(&gui_pattern_table);
}
}  // namespace
