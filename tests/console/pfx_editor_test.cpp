// The post-effect editor on the main GUI's surface: stage windows and their page strips, the
// stage strip, the keys, the stage bracket around the GUI passes, and the settings pages'
// callbacks and bindings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "gfx/imgcache.h"
#include "gfx/tga_writer.h"
#include "gui/gui_art.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "console/pfx_callbacks.h"
#include "console/pfx_labels.h"
#include "console/pfx_pages.h"
#include "console/pfx_windows.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_startup.h"
#include "sources/host/source_host.h"
#include "tests/console/main_gui_surface.h"
#include "tests/test_support.h"

namespace {
class PfxEditor : public MainGuiSurface {
 protected:
  void* keep_live = live_stage_block;
  int32_t keep_offsets = pe_offset_entry_count;

  void SetUp() override {
    // The information view reads the output frame at the output size.
    use_frame(1280, 720, 0xFF204060u, 721);
    app_input = input_record{};
    src_pfx_stages_alloc(static_cast<int32_t>(sizeof(pe_settings)));
    live_stage_block = &pe_live_block;
    for (int32_t s = 0; s < 4; ++s) pe_settings_defaults(block(s));
    pe_settings_defaults(&pe_live_block);
    bring_up();
  }
  void TearDown() override {
    gui_main_shutdown();
    src_rows_release();
    live_stage_block = keep_live;
    pe_offset_entry_count = keep_offsets;
    put_back();
    gui_pfx_stage = 0;
    app_input = input_record{};
  }
  static pe_settings* block(int32_t s) { return reinterpret_cast<pe_settings*>(stage_blocks[s]); }
  static void send(int32_t x, int32_t y, int32_t left, int32_t pressed, int32_t wheel = 0) {
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = x;
    gui_input.y = y;
    gui_input.left_held = left;
    gui_input.left_pressed = pressed;
    gui_input.wheel = wheel;
    gui_dispatch_input();
  }
  static void click(int32_t x, int32_t y) {
    send(x, y, 1, 1);
    send(x, y, 0, 0);
  }
  static void alt_key(uint8_t scan) {
    gui_input = gui_input_t{};
    gui_input.kind = 1;
    gui_input.key_code = scan;
    gui_input.alt = 1;
    gui_dispatch_input();
  }
  // Pixel of cell (c, r) of the page in the child slot, plus (dx, dy).
  static int32_t page_x(int32_t c, int32_t dx = 2) { return 8 * (81 + c) + dx; }
  static int32_t page_y(int32_t r, int32_t dy = 4) { return 8 * (6 + r) + dy; }
};

TEST_F(PfxEditor, AnEditLandsInTheShownStageOnlyAndEachStageKeepsItsValues) {
  gui_pfx_select_stage(1);
  step();
  click(page_x(33), page_y(3));  // NEGA
  EXPECT_EQ(block(1)->nega, 1);
  for (int32_t s : {0, 2, 3}) EXPECT_EQ(block(s)->nega, 0) << s;
  // Stage 2 shows its own value; back on stage 1 the switch is on again.
  alt_key(0x41);
  EXPECT_EQ(gui_pfx_stage, 2);
  step();
  EXPECT_EQ(pe_live_block.nega, 0);
  click(page_x(33), page_y(1));  // GRAY on stage 2
  alt_key(0x40);
  EXPECT_EQ(gui_pfx_stage, 1);
  step();
  EXPECT_EQ(pe_live_block.nega, 1);
  EXPECT_EQ(pe_live_block.gray, 0);
  EXPECT_EQ(block(2)->gray, 1);
  EXPECT_EQ(block(2)->nega, 0);
  EXPECT_EQ(gui_pfx_stage_tabs.selected, 1);
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(gui_pfx_stage_windows[s].open, s == 1 ? 1 : 0) << s;
}

TEST_F(PfxEditor, PageKeysActOnTheShownStageOnly) {
  gui_window* set1 = gui_pfx_set1_page();
  gui_window* set2 = gui_pfx_set2_page();
  for (int32_t s = 0; s < 4; ++s) {
    gui_pfx_select_stage(s);
    click(8 * (81 + 16) + 4 + 50, 8 * 5 + 3);  // SET 2 of the stage's strip
  }
  gui_pfx_select_stage(3);
  alt_key(0x43);  // Alt+F9
  EXPECT_EQ(gui_pfx_child[3].child, set1);
  EXPECT_EQ(gui_pfx_tab[3], 0);
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(gui_pfx_child[s].child, set2) << s;
  // Alt+F12 opens COMBO; pressed again with COMBO current it does nothing.
  alt_key(0x58);
  EXPECT_EQ(gui_pfx_tab[3], GUI_PFX_COMBO);
  gui_window* combo = gui_pfx_child[3].child;
  EXPECT_NE(combo, set1);
  for (int32_t i = 0; i < 4; ++i) step();
  EXPECT_EQ(gui_pfx_page_tabs[3].countdown, 0);
  gui_pfx_tab[3] = 99;  // a change the key would overwrite
  alt_key(0x58);
  EXPECT_EQ(gui_pfx_tab[3], 99);
  EXPECT_EQ(gui_pfx_page_tabs[3].countdown, 0);
  EXPECT_EQ(gui_pfx_child[3].child, combo);
  // Without Alt, F9 is not the editor's.
  gui_input = gui_input_t{};
  gui_input.kind = 1;
  gui_input.key_code = 0x43;
  gui_dispatch_input();
  EXPECT_EQ(gui_pfx_child[3].child, combo);
}

TEST_F(PfxEditor, PressInsideTwoZonesOfThePageStripEndsOnSetThree) {
  // The page strip sits at cell 16 of row 0, its picture 4 pixels right of the cell.
  click(8 * (81 + 16) + 4 + 100, 8 * 5 + 3);
  EXPECT_EQ(gui_pfx_tab[0], GUI_PFX_SET3);
  EXPECT_EQ(gui_pfx_child[0].child, gui_pfx_set3_page());
  EXPECT_EQ(gui_pfx_page_tabs[0].selected, 2);
  click(8 * (81 + 16) + 4 + 50, 8 * 5 + 3);
  EXPECT_EQ(gui_pfx_child[0].child, gui_pfx_set2_page());
}

TEST_F(PfxEditor, StageStripThirdZoneShowsStageTwoAndOverlapsNoWindow) {
  block(2)->nega = 1;
  click(8 * 81 + 192 + 20, 8 * 60 + 3);
  EXPECT_EQ(gui_pfx_stage, 2);
  EXPECT_EQ(pe_live_block.nega, 1);
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(gui_pfx_stage_windows[s].open, s == 2 ? 1 : 0) << s;
  // The gap between zones selects nothing.
  click(8 * 81 + 93, 8 * 60 + 3);
  EXPECT_EQ(gui_pfx_stage, 2);
  const gui_window& strip = gui_pfx_strip_window;
  EXPECT_EQ(strip.x, 81);
  EXPECT_EQ(strip.y, 60);
  EXPECT_GE(8 * strip.w, 318);
  EXPECT_EQ(strip.h, 1);
  int32_t others = 0;
  for (gui_window_node* n = gui_window_list; n; n = n->next) {
    const gui_window* w = n->window;
    if (w == &strip) continue;
    ++others;
    const bool apart = w->x + w->w <= strip.x || strip.x + strip.w <= w->x || w->y + w->h <= strip.y ||
                       strip.y + strip.h <= w->y;
    EXPECT_TRUE(apart) << (w->title ? w->title : "?");
  }
  EXPECT_GT(others, 4);
  // Drawn: the selected look of the third zone is on the surface.
  step();
  step();
  image pic{};
  ASSERT_EQ(gui_art_make(*gui_art_find("wpe_stage_sel.tga"), &pic), 1);
  int32_t same = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 192; x < 284; ++x)
      same += px(8 * 81 + x, 8 * 60 + y) == (reinterpret_cast<uint32_t*>(pic.pixels)[y * pic.width + x] & 0xFFFFFF);
  EXPECT_EQ(same, 8 * 92);
  img_free(&pic);
}

TEST_F(PfxEditor, SettingsPageCallbacks) {
  struct gamma_case {
    int32_t level;
    const char* text;
  };
  for (const gamma_case& c : {gamma_case{128, "#02#~231~=#00#1.000"}, {129, "#02#~231~=#00#1.016"},
                              {255, "#02#~231~=#00#2.984"}, {0, "#02#~231~=#00#0.000"}}) {
    pe_live_block.gamma_level = c.level;
    EXPECT_STREQ(gui_pfx_gamma_text(0, nullptr), c.text) << c.level;
  }
  struct fit_case {
    int32_t n, type, w, h, out;
  };
  for (const fit_case& c : {fit_case{100, 0, 1280, 720, 80}, {100, 1, 1280, 720, 80}, {17, 0, 1280, 720, 16},
                            {80, 0, 1280, 720, 80}, {100, 2, 1280, 720, 90}, {100, 3, 1280, 720, 100},
                            {20, 0, 1366, 768, 16}}) {
    EXPECT_EQ(gui_pfx_block_fit_size(c.n, c.type, c.w, c.h), c.out) << c.n << " " << c.type;
  }
  struct wheel_case {
    int32_t index, notches, count, out;
  };
  for (const wheel_case& c : {wheel_case{0, -1, 5, 4}, {4, 1, 5, 0}, {2, -7, 5, 0}, {3, 1, 0, 3}}) {
    EXPECT_EQ(gui_pfx_wheel_index(c.index, c.notches, c.count), c.out);
  }
}

TEST_F(PfxEditor, GammaCurveAtOneLiesOnTheDiagonal) {
  pe_live_block.gamma_level = 128;
  gui_w_picture d{};
  gui_pfx_gamma_curve_update(&d);
  const image& p = gui_pfx_gamma_curve;
  ASSERT_NE(p.pixels, nullptr);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x) EXPECT_EQ(p.pixels[y * 24 + x], x + y == 23 ? 255 : 64) << x << "," << y;
}

TEST_F(PfxEditor, PressesOnTheSetPages) {
  // The blur item " 12" (the fourth) at offset 3, 1 of the radio at 38, 13.
  click(page_x(38 + 3, 10), page_y(13 + 1));
  EXPECT_EQ(block(0)->blur_size, 4);
  // The wave text of generator 1 at column 13, row 49.
  pe_live_block.pe_gen_set[0].wave = 3;
  src_pfx_live_to_stage(0);
  EXPECT_STREQ(gui_pfx_wave_text(1, nullptr), "#02#trg");
  step();
  click(page_x(13), page_y(49));
  EXPECT_EQ(block(0)->pe_gen_set[0].wave, 0);
  src_pfx_stage_to_live(0);
  EXPECT_STREQ(gui_pfx_wave_text(1, nullptr), "#02#sin");
  // The offset-map thumbnail at 5, 41 with five maps: one notch down from map 0 is map 4.
  pe_offset_entry_count = 5;
  send(page_x(5, 10), page_y(41, 10), 0, 0, -1);
  EXPECT_EQ(block(0)->offset_map, 4);
  send(page_x(5, 10), page_y(41, 10), 0, 0, 1);
  EXPECT_EQ(block(0)->offset_map, 0);
  // With no map the wheel changes nothing.
  pe_offset_entry_count = 0;
  send(page_x(5, 10), page_y(41, 10), 0, 0, 1);
  EXPECT_EQ(block(0)->offset_map, 0);
}

TEST_F(PfxEditor, GeneratorSwitchesOfferTheirPagesGenerators) {
  struct page_codes {
    gui_window* page;
    int32_t a, b;
    std::vector<std::pair<int32_t, int32_t>> others;
  };
  const page_codes pages[3] = {{gui_pfx_set1_page(), 1, 2, {{12, 34}}},
                               {gui_pfx_set2_page(), 3, 4, {}},
                               {gui_pfx_set3_page(), 5, 6, {{56, 12}, {6, 5}}}};
  for (const page_codes& p : pages) {
    ASSERT_NE(p.page, nullptr);
    int32_t own = 0;
    for (gui_widget* g = p.page->widgets; g; g = g->next) {
      if (g->type != GUI_W_GENSWITCH) continue;
      const auto* d = static_cast<const gui_w_genswitch*>(g->descriptor);
      const std::pair<int32_t, int32_t> codes{d->code_a, d->code_b};
      if (codes == std::pair<int32_t, int32_t>{p.a, p.b}) {
        ++own;
        continue;
      }
      bool listed = false;
      for (const auto& o : p.others) listed |= o == codes;
      EXPECT_TRUE(listed) << p.page->title << " " << d->code_a << "," << d->code_b << " at " << g->col << "," << g->row;
    }
    EXPECT_GT(own, 5) << p.page->title;
  }
}

TEST_F(PfxEditor, RangesFollowTheOutputSize) {
  ASSERT_NE(gui_pfx_fit.zoom_x, nullptr);
  EXPECT_EQ(gui_pfx_fit.zoom_x->maximum, 1279);
  EXPECT_EQ(gui_pfx_fit.zoom_y->maximum, 719);
  EXPECT_EQ(gui_pfx_fit.pos_pad->x_max, 1279);
  EXPECT_EQ(gui_pfx_fit.pos_pad->y_max, 719);
  pe_offset_entry_count = 0;
  gui_pfx_fit_ranges();
  EXPECT_EQ(gui_pfx_fit.offset_map->maximum, 0);
  pe_offset_entry_count = 5;
  gui_pfx_fit_ranges();
  EXPECT_EQ(gui_pfx_fit.offset_map->maximum, 4);
}

// A picture added to the pool (the browser refreshes the list) is in reach of the OVERLAY
// picture number at once.
TEST_F(PfxEditor, OverlayNumberReachesAPictureAddedToThePool) {
  ASSERT_NE(gui_pfx_fit.overlay_pic, nullptr);
  image pics[3]{};
  const int32_t before = imgcache_count();
  for (image& p : pics) {
    ASSERT_EQ(img_alloc8(&p, 4, 4), 1);
    ASSERT_EQ(imgcache_add(&p, "added.tga", "test"), 1);
  }
  pe_refresh_picture_list();
  ASSERT_EQ(pe_overlay_count, std::min(before + 3, pe_overlay_max));
  EXPECT_EQ(gui_pfx_fit.overlay_pic->maximum, pe_overlay_count - 1);
  imgcache_clear();
  pe_refresh_picture_list();
  for (image& p : pics) img_free(&p);
}

// The corner group's RST button sets the shown stage back to its defaults, and only it.
TEST_F(PfxEditor, ResetButtonDefaultsTheShownStage) {
  block(0)->nega = 1;
  block(1)->nega = 1;
  click(page_x(41, 4), page_y(52));
  EXPECT_EQ(block(0)->nega, 0);
  EXPECT_EQ(block(1)->nega, 1);
}

// The strip pictures as the generator writes them: in every zone the selected and unselected
// looks differ, and each stage's rows of the page strip carry that stage's own look.
TEST(PfxArt, StripPicturesHaveBothLooksInEveryZone) {
  struct strip {
    const char* name;
    int32_t rows;  // groups of 16 rows
    std::vector<std::pair<int32_t, int32_t>> zones;
  };
  const strip strips[2] = {{"wpesel_sub.tga", 4, {{0, 39}, {44, 87}, {88, 127}, {132, 191}, {196, 239}}},
                           {"wpe_stage_sel.tga", 1, {{0, 91}, {96, 187}, {192, 283}, {288, 317}}}};
  for (const strip& st : strips) {
    image pic{};
    ASSERT_EQ(gui_art_make(*gui_art_find(st.name), &pic), 1) << st.name;
    auto at = [&](int32_t x, int32_t y) { return reinterpret_cast<uint32_t*>(pic.pixels)[y * pic.width + x] & 0xFFFFFF; };
    for (int32_t g = 0; g < st.rows; ++g)
      for (const auto& z : st.zones) {
        // The corner pixel is the face colour of each look.
        EXPECT_NE(at(z.first, 16 * g + 7), at(z.first, 16 * g + 15)) << st.name << " " << g << " " << z.first;
        EXPECT_NE(at(z.second, 16 * g), 0u) << st.name << " " << g << " " << z.second;
        if (g > 0) { EXPECT_NE(at(z.first, 16 * g), at(z.first, 0)) << st.name << " " << g; }
      }
    img_free(&pic);
  }
}

TEST_F(PfxEditor, EffectLabelPictures) {
  for (int32_t n = 0; n < pe_effect_count; ++n) {
    const gui_pfx_label& l = gui_pfx_labels[n];
    ASSERT_NE(l.normal.pixels, nullptr) << n;
    ASSERT_GE(l.w, 3);
    EXPECT_EQ(l.normal.pixels[0], 200);
    EXPECT_EQ(l.normal.pixels[8 * l.w + l.w - 1], 200);
    EXPECT_EQ(l.normal.pixels[4 * l.w], 200);
    EXPECT_EQ(l.normal.pixels[4 * l.w + 1], 0);
    EXPECT_EQ(l.highlighted.pixels[0], 255);
  }
}

// Every page of every stage dumped at 1600 x 900: a picture of that size, the stage window
// not black and framed in the stage colour.
TEST_F(PfxEditor, DumpsOfEveryPageOfEveryStage) {
  testsup::ScratchDir dir;
  for (int32_t s = 0; s < 4; ++s) {
    gui_pfx_select_stage(s);
    for (int32_t pg = 0; pg < GUI_PFX_PAGES; ++pg) {
      gui_pfx_tab_select(s, pg);
      for (int32_t i = 0; i < 3; ++i) step();
      int32_t lit = 0;
      for (int32_t y = 48; y < 48 + 424; ++y)
        for (int32_t x = 648; x < 648 + 376; ++x) lit += px(x, y) != 0;
      // The pages other editors provide show the bare background until they are joined.
      EXPECT_GT(lit, pg < GUI_PFX_PIPELINE ? 376 * 40 : 376 * 8) << s << " " << pg;
      const uint8_t* rgb = gui_pfx_looks[s].rgb;
      EXPECT_EQ(px(648, 48 + 200), uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]) << s << " " << pg;
      if (const char* keep = std::getenv("SORM_PFX_DUMPS"))
        tga_save((std::string(keep) + "/pfx_" + std::to_string(s) + "_" + std::to_string(pg) + ".tga").c_str(),
                 reinterpret_cast<const uint8_t*>(gui_main_pixels), kW, kH, 2, false);
      const std::string name = "pfx_" + std::to_string(s) + "_" + std::to_string(pg) + ".tga";
      ASSERT_EQ(tga_save(name.c_str(), reinterpret_cast<const uint8_t*>(gui_main_pixels), kW, kH, 2, false), 0);
      int status = -1;
      const std::string out = testsup::run_command("identify -format '%wx%h %z' " + name, &status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(out.substr(0, out.find('\n')), "1600x900 8") << name;
    }
  }
}
}  // namespace
