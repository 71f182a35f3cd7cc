// Cell drawers, the built-in fonts, the glyph drawers and the pixel-text printers.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/mem.h"
#include "gui/gui_font.h"
#include "tests/gui/gui_fixture.h"

namespace {
using Glyphs = GuiSurfaceTest;

// Frame size of the frame drawers, put back afterwards.
struct frame_size_scope {
  // These initialisers run before the constructor's body, so they hold the old size by the time
  // the body overwrites it.
  int32_t w = screen_width, h = screen_height;
  frame_size_scope(int32_t nw, int32_t nh) {
    screen_width = nw;
    screen_height = nh;
  }
  ~frame_size_scope() {
    screen_width = w;
    screen_height = h;
  }
};

TEST_F(Glyphs, ShadedCellOverWhiteFrame) {
  frame_size_scope size(kW, kH);
  std::vector<uint32_t> out(size_t(kW) * kH, 0x00FFFFFFu);
  uint32_t* const saved = frame_pool.frame_output;
  // The global only borrows the vector's memory, so the old pointer goes back as soon as the
  // redraw is done.
  frame_pool.frame_output = out.data();
  gui_text_out(1, 1, "#00# ");  // blank, black background
  gui_cells_overlay(0, 0, 4, 4);
  gui_cells_redraw(surface.data(), kW * 4);
  frame_pool.frame_output = saved;
  // White shows through at a quarter: 255 / 4 = 63 = 0x3F per channel. Cell (1, 1) covers pixels 8
  // to 15, so the two checks are its opposite corners.
  EXPECT_EQ(px(8, 8), 0x003F3F3Fu);
  EXPECT_EQ(px(15, 15), 0x003F3F3Fu);
  // Printed again without ^0 the cell paints opaque.
  gui_text_out(1, 1, "^+#00# ");
  gui_cells_redraw(surface.data(), kW * 4);
  EXPECT_EQ(px(8, 8), 0u);
}

TEST(FontTable, AdvancesOfTheProportionalFont) {
  int32_t w = 0, h = 0;
  gui_text_size(&w, &h, GUI_FONT_6X6_PROP, "ii");
  // Each i advances 2 pixels and each m below advances 6, so equal lengths give different widths.
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 6);
  gui_text_size(&w, &h, GUI_FONT_6X6_PROP, "mm");
  EXPECT_EQ(w, 12);
  gui_text_size(&w, &h, GUI_FONT_6X6_PROP, "\x07\x07\x07");
  EXPECT_EQ(w, 3);
  // An empty line still has the height of one line.
  gui_text_size(&w, &h, GUI_FONT_6X6_PROP, "%s", "");
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 6);
  gui_text_size(&w, &h, GUI_FONT_6X6, "ab\n");
  // The newline adds no width, only a second line: 6 + 6 = 12 high.
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(gui_glyph_advance(GUI_FONT_6X6_PROP, 0), 0);
  EXPECT_EQ(gui_glyph_advance(GUI_FONT_6X6_PROP, 200), 0);  // past the last glyph
  EXPECT_EQ(gui_glyph_advance(GUI_FONT_6X6_PROP, 1), 6);
}

TEST(FontTable, ComputedBlockAndBoxGlyphs) {
  const gui_font& f = gui_fonts[GUI_FONT_8X14];
  // A glyph's rows are stored one byte each, so row r of glyph g is at g * 14 + r, and 0xFF is a
  // row with its 8 pixels all set.
  for (int r = 0; r < 14; ++r) EXPECT_EQ(f.data[219 * 14 + r], 0xFF) << r;
  for (int r = 0; r < 7; ++r) EXPECT_EQ(f.data[223 * 14 + r], 0xFF);  // upper half
  for (int r = 7; r < 14; ++r) EXPECT_EQ(f.data[223 * 14 + r], 0x00);
  // A vertical box line runs through every row.
  for (int r = 0; r < 14; ++r) EXPECT_NE(f.data[179 * 14 + r], 0) << r;
  // Seven-segment digits at codes 1..4 of the 8 x 8 font.
  int lit = 0;
  // This counts rows with something in them, not pixels.
  for (int r = 0; r < 8; ++r) lit += gui_fonts[GUI_FONT_8X8].data[1 * 8 + r] != 0;
  EXPECT_GT(lit, 3);
}

TEST(GlyphDrawers, PictureGlyphIsWholeOrNothing) {
  image pic{};
  ASSERT_TRUE(img_alloc8(&pic, 10, 8));
  gui_image_glyph(&pic, 255, 6, 0, 'A', GUI_FONT_6X6_PROP);  // 5 wide at 6: past the edge
  // The glyph is refused as a whole; even the four columns that would have fitted stay empty.
  for (int i = 0; i < 80; ++i) ASSERT_EQ(pic.pixels[i], 0);
  // Now 5 + 5 = 10 ends exactly on the picture's edge, which is allowed.
  gui_image_glyph(&pic, 255, 5, 0, 'A', GUI_FONT_6X6_PROP);
  int lit = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      if (pic.pixels[y * 10 + x]) {
        ++lit;
        EXPECT_GE(x, 5);
      }
    }
  EXPECT_GT(lit, 0);
  img_free(&pic);
}

TEST(GlyphDrawers, EightBitPictureTakesTheLowByte) {
  image pic{};
  ASSERT_TRUE(img_alloc8(&pic, 8, 14));
  // 456 is 256 + 200, so an 8-bit picture stores 200; the 32-bit picture below keeps the full
  // colour.
  gui_image_glyph(&pic, 456, 0, 0, 219, GUI_FONT_8X14);
  for (int i = 0; i < 8 * 14; ++i) ASSERT_EQ(pic.pixels[i], 200);
  img_free(&pic);
  ASSERT_TRUE(img_alloc32(&pic, 8, 14));
  gui_image_glyph(&pic, 0x123456, 0, 0, 219, GUI_FONT_8X14);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(pic.pixels)[0], 0x123456u);
  img_free(&pic);
}

TEST(GlyphDrawers, FramePrinterClipsAndWrapsLines) {
  frame_size_scope size(32, 16);
  std::vector<uint32_t> frame(32 * 16, 0);
  gui_text_colour = 0xFFFFFF;
  gui_frame_printf(frame.data(), 29, 0, GUI_FONT_8X14, "%c", 219);  // 3 columns fit
  for (int y = 0; y < 14; ++y) {
    EXPECT_EQ(frame[y * 32 + 28], 0u);
    EXPECT_EQ(frame[y * 32 + 29], 0xFFFFFFu);
    EXPECT_EQ(frame[y * 32 + 31], 0xFFFFFFu);
  }
  std::fill(frame.begin(), frame.end(), 0);
  // From x = -8 the first glyph's 16-bit position lies far right: not drawn; the second is.
  gui_frame_printf(frame.data(), -8, 0, GUI_FONT_8X14, "%c%c", 219, 219);
  // The second glyph starts at -8 + 8 = 0 and covers columns 0 to 7, so column 8 stays clear.
  EXPECT_EQ(frame[0], 0xFFFFFFu);
  EXPECT_EQ(frame[8], 0u);
  std::fill(frame.begin(), frame.end(), 0);
  gui_frame_printf(frame.data(), 4, 0, GUI_FONT_6X6, "\n\x7f");  // house glyph a line lower
  int above = 0, below = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x)
      if (frame[y * 32 + x]) (y < 6 ? above : below)++;
  // The newline moves down 6 rows, the height of this font, so a pixel above row 6 would mean it
  // was ignored.
  EXPECT_EQ(above, 0);
  EXPECT_GT(below, 0);
}

TEST(GlyphDrawers, TextColourIsPerThread) {
  frame_size_scope size(64, 16);
  std::vector<uint32_t> a(64 * 16, 0), b(64 * 16, 0);
  auto run = [](std::vector<uint32_t>* frame, uint32_t colour) {
    gui_text_colour = colour;
    // Many repeats make the two threads likely to overlap. Each has its own frame, so only a
    // shared colour could mix their output.
    for (int i = 0; i < 200; ++i) gui_frame_printf(frame->data(), 0, 0, GUI_FONT_8X14, "%c%c", 219, 219);
  };
  std::thread t1(run, &a, 0x0000FFu), t2(run, &b, 0xFF0000u);
  t1.join();
  t2.join();
  // A single pixel in the other thread's colour fails the test.
  for (uint32_t p : a) ASSERT_TRUE(p == 0 || p == 0x0000FFu);
  for (uint32_t p : b) ASSERT_TRUE(p == 0 || p == 0xFF0000u);
  EXPECT_EQ(a[0], 0x0000FFu);
  EXPECT_EQ(b[0], 0xFF0000u);
  EXPECT_EQ(gui_text_colour, 0xFFFFFFu);  // this thread's colour is untouched
}

TEST(CellDrawers, OpaqueAndTransparent) {
  // Room for two glyphs of 8 rows; the 8 passed to the drawers is the byte offset of glyph 1.
  uint8_t font[16] = {};
  font[8] = 0x81;  // glyph 1, first row: leftmost and rightmost pixels
  std::vector<uint32_t> s(8 * 8, 7u);
  // The pitch is in bytes: 8 pixels of 4 bytes make 32.
  gui_glyph8_transparent(font, 8, s.data(), 32, 0, 0xAAu);
  EXPECT_EQ(s[0], 0xAAu);
  // A clear bit leaves the old 7 in place here, while the opaque drawer below writes the
  // background colour instead.
  EXPECT_EQ(s[1], 7u);
  EXPECT_EQ(s[7], 0xAAu);
  gui_glyph8_opaque(font, 8, s.data(), 32, 0, 0xAAu, 0xBBu);
  EXPECT_EQ(s[0], 0xAAu);
  EXPECT_EQ(s[1], 0xBBu);
  // The glyph's second row is empty, so it is background throughout.
  EXPECT_EQ(s[8], 0xBBu);
}
}  // namespace
