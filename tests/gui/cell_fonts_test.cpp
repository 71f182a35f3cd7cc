// The two 8 x 8 fonts (the font table's code page and our text-screen font) as their drawers
// put them on pixels: every printable code a mark of its own, and the marks a face rasterised
// at eight rows lost or merged (a blank '_', 'g' as 'q', the dots of 'i' and 'j' on their
// stems, descenders cut) drawn whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gui/gui_font.h"
#include "gui/gui_font_data.h"
#include "tests/test_support.h"

namespace {
using cell_rows = std::vector<std::string>;

// Code `c` of the font table's 8 x 8 font, drawn into a 10 x 10 picture at (1, 1).
cell_rows table_glyph(int c) {
  image pic{};
  EXPECT_TRUE(img_alloc8(&pic, 10, 10));
  for (int i = 0; i < 100; ++i) pic.pixels[i] = 0;
  gui_image_glyph(&pic, 255, 1, 1, uint8_t(c), GUI_FONT_8X8);
  cell_rows out;
  for (int y = 0; y < 10; ++y) {
    std::string r;
    for (int x = 0; x < 10; ++x) {
      const bool lit = pic.pixels[y * 10 + x] != 0;
      if (y == 0 || y == 9 || x == 0 || x == 9)
        EXPECT_FALSE(lit) << "code " << c << " inks outside its cell at " << x << "," << y;
      else
        r += lit ? '#' : '.';
    }
    if (y > 0 && y < 9) out.push_back(r);
  }
  img_free(&pic);
  return out;
}

// Code `c` of the built-in text-screen font, drawn by the opaque cell drawer (white on black)
// into a 16 x 8 surface at column 4.
cell_rows screen_glyph(int c) {
  constexpr int32_t kW = 16;
  std::vector<uint32_t> surface(size_t(kW) * 8, 0x123456u);
  gui_glyph8_opaque(gui_screen_font_builtin, c * 8, surface.data(), kW * 4, 4 * 4, 0xFFFFFFu, 0);
  cell_rows out;
  for (int y = 0; y < 8; ++y) {
    std::string r;
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = surface[size_t(y) * kW + x];
      if (x < 4 || x >= 12) {
        EXPECT_EQ(p, 0x123456u) << "code " << c;
      } else {
        EXPECT_TRUE(p == 0xFFFFFFu || p == 0u) << "code " << c;
        r += p == 0xFFFFFFu ? '#' : '.';
      }
    }
    out.push_back(r);
  }
  return out;
}

struct cell_font {
  const char* name;
  cell_rows (*glyph)(int);
};
const cell_font kFonts[] = {{"8 x 8 code page", table_glyph}, {"text screen", screen_glyph}};

bool row_lit(const std::string& r) { return r.find('#') != std::string::npos; }
int lowest_row(const cell_rows& g) {
  int low = -1;
  for (int y = 0; y < int(g.size()); ++y)
    if (row_lit(g[size_t(y)])) low = y;
  return low;
}
std::string shown(const cell_rows& g) {
  std::string s;
  for (const std::string& r : g) s += "\n" + r;
  return s;
}

// Every code of the code page that draws a mark (all but 0, the space and the no-break space
// at 255): none blank, no two alike. The digits, switch parts and brackets the text screen
// sets over some codes are marks of their own too.
TEST(CellFonts, EveryPrintableCodeIsAMarkOfItsOwn) {
  for (const cell_font& f : kFonts) {
    std::map<cell_rows, int> seen;
    for (int c = 1; c < 255; ++c) {
      if (c == 32) continue;
      const cell_rows g = f.glyph(c);
      EXPECT_GE(lowest_row(g), 0) << f.name << ": code " << c << " is blank";
      const auto [at, fresh] = seen.emplace(g, c);
      EXPECT_TRUE(fresh) << f.name << ": code " << c << " draws as code " << at->second << shown(g);
    }
    for (int c : {0, 32, 255}) EXPECT_EQ(lowest_row(f.glyph(c)), -1) << f.name << ": code " << c;
  }
}

// The letters that stand on the baseline end on one row; g, j, p, q and y reach below it, '_'
// lies on or below it, and the dots of i and j stand a blank row above their stems.
TEST(CellFonts, DescendersUnderscoreAndDots) {
  for (const cell_font& f : kFonts) {
    int base = -1;
    for (char c : std::string("acemnorsuvwxzABCDEHKMNRSXZ0123456789")) {
      const int low = lowest_row(f.glyph(c));
      if (base < 0) base = low;
      EXPECT_EQ(low, base) << f.name << ": '" << c << "' leaves the baseline";
    }
    ASSERT_GT(base, 2) << f.name;
    for (char c : std::string("gjpqy"))
      EXPECT_GT(lowest_row(f.glyph(c)), base) << f.name << ": '" << c << "' has no descender";
    const cell_rows under = f.glyph('_');
    EXPECT_GE(lowest_row(under), base) << f.name << ": '_' is blank or above the baseline";
    EXPECT_NE(f.glyph('g'), f.glyph('q')) << f.name;
    for (char c : {'i', 'j'}) {
      const cell_rows g = f.glyph(c);
      int top = 0;
      while (top < 8 && !row_lit(g[size_t(top)])) ++top;
      ASSERT_LT(top + 2, 8) << f.name << ": '" << c << "'";
      EXPECT_FALSE(row_lit(g[size_t(top + 1)])) << f.name << ": the dot of '" << c
                                                << "' touches its stem" << shown(g);
      EXPECT_TRUE(row_lit(g[size_t(top + 2)])) << f.name << ": '" << c << "'" << shown(g);
    }
  }
}


// The build's font generator reads the console face: a face cut short, too large or of
// another kind is refused with a line naming it, and the build stops.
std::string gz_bytes(const std::string& path) {
  std::string out;
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) return out;
  char buf[4096];
  int n;
  while ((n = gzread(gz, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  gzclose(gz);
  return out;
}
void write_gz(const std::string& path, const std::string& bytes) {
  gzFile gz = gzopen(path.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  if (!bytes.empty()) EXPECT_EQ(gzwrite(gz, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
  gzclose(gz);
}

TEST(FontGenerator, ConsoleFacesCutShortOrOfAnotherKindAreRefused) {
  const std::string face = gz_bytes("/usr/share/consolefonts/Uni2-VGA8.psf.gz");
  ASSERT_GT(face.size(), 4u + 512 * 8) << "the console face is not installed";
  testsup::ScratchDir dir;
  const size_t glyphs_end = 4 + 512 * 8;
  std::string other_height = face, no_table = face, empty_table = face.substr(0, glyphs_end);
  other_height[3] = 16;
  no_table[2] = 1;
  for (int g = 0; g < 512; ++g) empty_table += "\xFF\xFF";
  struct face_case {
    const char* name;
    std::string bytes;  // written gzipped; empty: no file
    const char* says;   // empty: the face serves
  };
  const face_case kCases[] = {
      {"the installed face", face, ""},
      {"no file", "", "missing (package console-setup-linux)"},
      {"another kind", "%!PS-AdobeFont-1.0 " + face, "not a PSF version 1 face"},
      {"header only", face.substr(0, 3), "not a PSF version 1 face"},
      {"cells of 16 rows", other_height, "cells are not 8 rows high"},
      {"no table", no_table, "no Unicode table"},
      {"glyphs cut short", face.substr(0, 4 + 100 * 8), "shorter than its glyphs"},
      {"table cut short", face.substr(0, glyphs_end + 40), "Unicode table cut short"},
      {"past the bound", face + std::string(size_t(1) << 20, '\xFF'), "larger than a console face"},
      {"code points it lacks", empty_table, "code 1 (U+263A) missing in the console face"},
  };
  for (const face_case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/face.psf.gz";
    std::remove(path.c_str());
    if (!c.bytes.empty()) write_gz(path, c.bytes);
    int status = -1;
    testsup::run_command(testsup::build_dir() + "/gui/sorm_fontgen /usr/share/fonts/truetype/dejavu " +
                             path + " " + dir.path() + "/fonts.cpp 2> " + dir.path() + "/said.txt",
                         &status);
    const std::string said = testsup::read_file(dir.path() + "/said.txt");
    if (!*c.says) {
      EXPECT_EQ(status, 0) << said;
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}
}  // namespace
