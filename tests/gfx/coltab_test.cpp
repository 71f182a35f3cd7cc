/*
 * Checks the tables that gfx_init builds, with their files present, missing or cut short, and the
 * dot sprites made afterwards on request. A test puts any input files in place first, takes a log
 * mark where messages matter, calls gfx_init and then reads the results through globals such as
 * coltab. Those globals, the log and the mem_total counter are shared by the whole process, so
 * checks compare against a mark or a reading taken earlier in the same test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/scale.h"
#include "tests/test_support.h"

namespace {
uint8_t row_val(int row, int v) { return coltab[row * 256 + v]; }

// Copies the four bytes out because the pixel buffer is addressed as bytes. Alpha ends up in the
// top byte, with the 24-bit colour below it.
uint32_t sprite_px(const image& s, int x, int y) {
  uint32_t v;
  std::memcpy(&v, s.pixels + (static_cast<size_t>(y) * s.width + x) * 4, 4);
  return v;
}

// A 32 x 1 true-colour TGA whose pixel c is colour(c).
std::string dot_tga(uint32_t (*colour)(int)) {
  // A TGA header is 18 bytes: type 2 is uncompressed true colour, and width, height and depth are
  // little-endian, so their low bytes suffice here. Pixels follow as blue, green, red.
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 32;
  t[14] = 1;
  t[16] = 24;
  for (int c = 0; c < 32; ++c) {
    uint32_t v = colour(c);
    t += static_cast<char>(v & 255);
    t += static_cast<char>((v >> 8) & 255);
    t += static_cast<char>((v >> 16) & 255);
  }
  return t;
}
// Distinct for each c and always under 24 bits: the largest product is 0x204060, for c = 31, so
// the alpha byte stays clear.
uint32_t test_colour(int c) { return 0x010203u * static_cast<uint32_t>(c + 1) ^ 0x405060u; }
}  // namespace

TEST(Coltab, BuiltInTableWhenFileMissing) {
  testsup::ScratchDir dir;
  const int mark = log_count();
  gfx_init();
  EXPECT_TRUE(testsup::log_has_since(mark, "> gfxlib < init"));
  EXPECT_TRUE(testsup::log_has_since(mark, "!! coltab.dat not read - built-in table !!"));
  EXPECT_TRUE(testsup::log_has_since(mark, "!! dotcol.tga missing - built-in colours !!"));
  ASSERT_NE(coltab, nullptr);
  for (int v = 0; v < 256; ++v) {
    ASSERT_EQ(row_val(0, v), 0);
    ASSERT_EQ(row_val(127, v), v);
    ASSERT_EQ(row_val(64, v), v * 64 / 127);
    // Rows above 127 brighten and saturate: in row 200, 161 gives 253 and everything from 162 up
    // gives 255.
    ASSERT_EQ(row_val(200, v), std::min(255, v * 200 / 127));
    // Rows k and 127 - k may be added without overflowing a byte: for v = 255 and k = 64 they give
    // 128 + 126 = 254.
    for (int k = 0; k < 128; ++k) ASSERT_LE(row_val(k, v) + row_val(127 - k, v), 255);
  }
  // Row 256 + k repeats row 127 - k, so row 300 (k = 44) equals row 83.
  EXPECT_EQ(std::memcmp(coltab + 300 * 256, coltab + 83 * 256, 256), 0);
  EXPECT_EQ(std::memcmp(coltab + 256 * 256, coltab + 127 * 256, 256), 0);
  EXPECT_EQ(std::memcmp(coltab + 383 * 256, coltab + 0 * 256, 256), 0);
  // The other tables are built all the same.
  EXPECT_EQ(gfx_bilinear_weights[1][0], 239);
  EXPECT_EQ(img_bilinear_weights[255][3], 224);
  ASSERT_NE(gfx_dot_sprite(31, 39), nullptr);
  EXPECT_EQ(gfx_dot_sprite(31, 39)->width, 125);
}

TEST(Coltab, TableFromFileAndShortFile) {
  testsup::ScratchDir dir;
  ASSERT_EQ(mkdir("dat", 0755), 0);
  ASSERT_EQ(mkdir("dat/sormandelix", 0755), 0);
  std::string data(65536, '\0');
  // Works out as (7 * v + row) & 255, so no two rows are alike and a misplaced row would show.
  for (int i = 0; i < 65536; ++i) data[i] = static_cast<char>((i * 7 + (i >> 8)) & 255);
  testsup::write_file("dat/sormandelix/coltab.dat", data);
  int mark = log_count();
  gfx_init();
  const int64_t before = mem_total.load();
  EXPECT_FALSE(testsup::log_has_since(mark, "built-in table"));
  EXPECT_EQ(std::memcmp(coltab, data.data(), 65536), 0);
  for (int k = 0; k < 128; ++k)
    ASSERT_EQ(std::memcmp(coltab + (256 + k) * 256, data.data() + (127 - k) * 256, 256), 0);
  // A second start-up replaces the tables instead of piling them up.
  gfx_init();
  EXPECT_EQ(mem_total.load(), before);

  testsup::write_file("dat/sormandelix/coltab.dat", data.substr(0, 1000));
  mark = log_count();
  gfx_init();
  EXPECT_TRUE(testsup::log_has_since(mark, "!! coltab.dat too short - built-in table !!"));
  // The formula gives 157 here, while the full file written above held 220, so a leftover table
  // would fail.
  EXPECT_EQ(row_val(100, 200), 200 * 100 / 127);
}

TEST(Coltab, FactorialsAndIconRemap) {
  testsup::ScratchDir dir;
  const uint8_t old_gui = gui_present;
  gui_present = 1;
  gfx_init();
  EXPECT_EQ(gfx_factorials[0], 1.0);
  EXPECT_EQ(gfx_factorials[5], 120.0);
  EXPECT_EQ(gfx_factorials[20], 2432902008176640000.0);
  EXPECT_EQ(gfx_factorials[32], 263130836933693530167218012160000000.0);
  EXPECT_EQ(gfx_factorials[32], 2.631308369336935e35);
  // The remap table is the same with and without the GUI: icons are made in both.
  for (uint8_t gui : {1, 0}) {
    // The cast prints the flag as a number; a uint8_t would print as a character.
    SCOPED_TRACE(static_cast<int>(gui));
    gui_present = gui;
    gfx_init();
    ASSERT_NE(gfx_icon_remap, nullptr);
    EXPECT_EQ(gfx_icon_remap[0], 0);
    EXPECT_EQ(gfx_icon_remap[35], 79);
    EXPECT_EQ(gfx_icon_remap[36], 160);
    EXPECT_EQ(gfx_icon_remap[971], 4799);
  }
  gui_present = old_gui;
}

TEST(Coltab, DotSpritesTakeTheirColoursFromDotcol) {
  testsup::ScratchDir dir;
  ASSERT_EQ(mkdir("dat", 0755), 0);
  ASSERT_EQ(mkdir("dat/sormandelix", 0755), 0);
  testsup::write_file("dat/sormandelix/dotcol.tga", dot_tga(test_colour));
  const int mark = log_count();
  gfx_init();
  EXPECT_FALSE(testsup::log_has_since(mark, "dotcol.tga missing"));
  for (int c = 0; c < 32; ++c) {
    const image& s0 = *gfx_dot_sprite(c, 0);
    const image& s39 = *gfx_dot_sprite(c, 39);
    ASSERT_EQ(s0.kind, 2);
    ASSERT_EQ(s0.width, 8);
    ASSERT_EQ(s0.height, 8);
    ASSERT_EQ(s39.width, 125);
    // Alpha follows the sum worked at the end of this test, with 0 in place of 2: 128 - 768 / 10 =
    // 52.
    EXPECT_EQ(sprite_px(s0, 3, 3), 52u << 24 | test_colour(c)) << c;
    EXPECT_EQ(sprite_px(s39, 62, 62) >> 24, 128u);
    for (int k = 0; k < 40; ++k) {
      const image& s = *gfx_dot_sprite(c, k);
      ASSERT_EQ(s.width, 3 * k + 8);
      const int e = s.width;
      for (auto [x, y] : {std::pair{0, 0}, {e - 1, 0}, {0, e - 1}, {e - 1, e - 1}})
        ASSERT_EQ(sprite_px(s, x, y) >> 24, 0u) << c << " " << k;
      // Transparent pixels carry the colour as well, the corners included.
      for (int i = 0; i < e * e; ++i)
        ASSERT_EQ(sprite_px(s, i % e, i / e) & 0xFFFFFFu, test_colour(c));
    }
  }
  // The 8 x 8 sprite: h = 4, l = 10, d0 = -6; (3, 4) has d = 1 plus the odd-square dither.
  EXPECT_EQ(sprite_px(*gfx_dot_sprite(0, 0), 4, 3) >> 24, static_cast<uint32_t>(128 - (2 * 128 + 768) / 10));
}

// The sprites take memory only once drawn: none after start-up, each made once however many
// threads ask at the same moment, and all released by the next start-up.
TEST(Coltab, DotSpritesAreMadeOnFirstUse) {
  testsup::ScratchDir dir;
  gfx_init();
  const int64_t before = mem_total.load();
  EXPECT_EQ(gfx_dot_sprites_built(), 0);
  const image* got[4] = {};
  {
    std::vector<std::thread> askers;
    // Each thread captures its own slot of got, so no two write to the same pointer.
    for (auto& g : got) askers.emplace_back([&g] { g = gfx_dot_sprite(5, 7); });
    for (auto& t : askers) t.join();
  }
  ASSERT_NE(got[0], nullptr);
  for (const image* g : got) EXPECT_EQ(g, got[0]);
  EXPECT_EQ(gfx_dot_sprites_built(), 1);
  EXPECT_EQ(got[0]->width, 29);
  // Sprite 7 is 3 * 7 + 8 = 29 pixels square at four bytes each, 3364 bytes, counted once despite
  // four requests.
  EXPECT_EQ(mem_total.load() - before, 29 * 29 * 4);
  EXPECT_EQ(gfx_dot_sprite(5, 7), got[0]);
  EXPECT_EQ(gfx_dot_sprites_built(), 1);
  for (auto [c, k] : {std::pair{-1, 0}, {32, 0}, {0, -1}, {0, 40}}) EXPECT_EQ(gfx_dot_sprite(c, k), nullptr);
  EXPECT_EQ(gfx_dot_sprites_built(), 1);
  // The pointers in got must not be followed after this call.
  gfx_init();
  EXPECT_EQ(gfx_dot_sprites_built(), 0);
  EXPECT_EQ(mem_total.load(), before);
}
