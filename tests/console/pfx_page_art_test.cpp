// The PIPELINE and COMBO pictures: their sizes, kinds and keys as drawn in code, and the
// loader taking a file of the right form and drawing its own for a missing or wrong one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "core/pack.h"
#include "gfx/tga_writer.h"
#include "console/pfx_page_art.h"
#include "tests/test_support.h"

namespace {
int32_t count_of(const image& p, uint32_t v) {
  int32_t n = 0;
  for (int64_t i = 0; i < int64_t{p.width} * p.height; ++i)
    n += p.kind == 1 ? p.pixels[i] == v : (reinterpret_cast<const uint32_t*>(p.pixels)[i] & 0xFFFFFF) == v;
  return n;
}

TEST(PfxArt, PicturesHaveTheirFormsAndKeys) {
  struct c {
    const char* name;
    int32_t w, h;
    uint8_t kind;
  };
  const c cases[] = {{"wpe_pipe_in.tga", 41, 21, 1},    {"wpe_pipe_out.tga", 41, 18, 1},
                     {"wpe_pipe_order.tga", 36, 12, 1}, {"wpe_combo_sel.tga", 64, 24, 2},
                     {"wpe_combo_seln.tga", 9, 7, 2}};
  ASSERT_EQ(gui_pfx_art_count, 5);
  for (int32_t i = 0; i < gui_pfx_art_count; ++i) {
    const gui_pfx_art_entry& e = gui_pfx_art_table[i];
    EXPECT_STREQ(e.name, cases[i].name);
    image p{};
    ASSERT_EQ(gui_pfx_art_make(e, &p), 1);
    EXPECT_EQ(p.width, cases[i].w) << e.name;
    EXPECT_EQ(p.height, cases[i].h) << e.name;
    EXPECT_EQ(p.kind, cases[i].kind) << e.name;
    // Grey pictures are drawn keyed on 0: both ink and see-through pixels.
    if (p.kind == 1) {
      EXPECT_GT(count_of(p, 0), 0) << e.name;
      EXPECT_LT(count_of(p, 0), p.width * p.height) << e.name;
    }
    img_free(&p);
  }
  // The selection mark leaves the icon showing through its 808080 middle.
  image sel{};
  ASSERT_EQ(gui_pfx_art_make(gui_pfx_art_table[3], &sel), 1);
  const auto* s = reinterpret_cast<const uint32_t*>(sel.pixels);
  EXPECT_EQ(s[12 * 64 + 32], 0xFF808080u);
  EXPECT_EQ(s[0], 0xFFFFE000u);
  img_free(&sel);
  // Bracket columns: tagged "[" and "]" in the tag colour, the untagged look grey.
  image br{};
  ASSERT_EQ(gui_pfx_art_make(gui_pfx_art_table[4], &br), 1);
  const auto* b = reinterpret_cast<const uint32_t*>(br.pixels);
  EXPECT_EQ(b[3 * 9 + 0] & 0xFFFFFF, 0xFF3030u);
  EXPECT_EQ(b[3 * 9 + 5] & 0xFFFFFF, 0xFF3030u);
  EXPECT_EQ(b[3 * 9 + 7] & 0xFFFFFF, 0x505050u);
  EXPECT_EQ(b[3 * 9 + 1] & 0xFFFFFF, 0u);
  img_free(&br);
}

TEST(PfxArt, LoaderTakesAFileOfTheRightFormOnly) {
  testsup::ScratchDir dir;
  pack_close();  // only the loose files of this folder
  std::filesystem::create_directories("dat/sormandelix/gui");
  image made{};
  ASSERT_EQ(gui_pfx_art_make(gui_pfx_art_table[3], &made), 1);
  // A missing file: drawn in code, logged.
  image p{};
  int mark = log_count();
  EXPECT_EQ(gui_pfx_art_load("wpe_combo_sel.tga", &p), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "wpe_combo_sel.tga"));
  ASSERT_NE(p.pixels, nullptr);
  EXPECT_EQ(std::memcmp(p.pixels, made.pixels, 64 * 24 * 4), 0);
  // The file as written: taken.
  auto* m = reinterpret_cast<uint32_t*>(made.pixels);
  m[5] = 0xFF010203u;
  ASSERT_EQ(tga_save("sormandelix/gui/wpe_combo_sel.tga", made.pixels, 64, 24, 2, true), 0);
  EXPECT_EQ(gui_pfx_art_load("wpe_combo_sel.tga", &p), 1);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(p.pixels)[5], 0xFF010203u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(p.pixels)[12 * 64 + 32], 0xFF808080u);  // the key
  // Another size: refused, drawn in code.
  ASSERT_EQ(tga_save("sormandelix/gui/wpe_combo_sel.tga", made.pixels, 32, 24, 2, true), 0);
  mark = log_count();
  EXPECT_EQ(gui_pfx_art_load("wpe_combo_sel.tga", &p), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "wpe_combo_sel.tga"));
  EXPECT_EQ(p.width, 64);
  img_free(&p);
  img_free(&made);
}
}  // namespace
