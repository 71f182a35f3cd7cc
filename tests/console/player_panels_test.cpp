// The panels of the clip player, the slide show and the two-picture overlay: each built by its
// source's message 11, hosted on a small GUI surface, driven by pointer events and checked by
// the live block and by the pixels it draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/mem.h"
#include "core/pack.h"
#include "data/gen/gen_aviplay_skin.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "gui/gui_font.h"
#include "gui/gui_text.h"
#include "console/src_panels.h"
#include "sources/media/alfapic.h"
#include "sources/media/aviplay.h"
#include "sources/media/aviplay_panel.h"
#include "sources/media/media_panel.h"
#include "sources/media/slider.h"
#include "tests/gui/gui_fixture.h"
#include "tests/console/column_fixture.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
// The panel window is placed at this cell, as the host places it.
constexpr int32_t kCol = 2, kRow = 2;

int32_t served_row[2] = {0, 1};
void before0() { media_panel_serve(0, served_row[0]); }
void before1() { media_panel_serve(1, served_row[1]); }

uint32_t rgb(const uint8_t* c) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

// A 32-bit TGA with alpha from top-down r, g, b, a (rows stored bottom-up).
void write_tga(const std::string& path, const gen_skin_picture& p) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;
  out[12] = uint8_t(p.w & 255);
  out[13] = uint8_t(p.w >> 8);
  out[14] = uint8_t(p.h & 255);
  out[15] = uint8_t(p.h >> 8);
  out[16] = 32;
  out[17] = 8;
  for (int y = p.h - 1; y >= 0; --y)
    for (int x = 0; x < p.w; ++x) {
      const uint8_t* s = &p.rgba[(size_t(y) * p.w + x) * 4];
      out.insert(out.end(), {s[2], s[1], s[0], s[3]});
    }
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

class MediaPanel : public GuiSurfaceTest {
 protected:
  testsup::ScratchDir dir;
  gui_window* shown = nullptr;
  int32_t old_w = screen_width, old_h = screen_height;
  int32_t old_column = gui_srcpanel_column;
  int32_t old_rows[2] = {gui_srcpanel_columns[0].row, gui_srcpanel_columns[1].row};

  void SetUp() override {
    GuiSurfaceTest::SetUp();
    pack_close();
    cfg_reset();
    screen_width = 320;
    screen_height = 240;
    served_row[0] = 0;
    served_row[1] = 1;
  }
  void TearDown() override {
    GuiSurfaceTest::TearDown();
    gui_srcpanel_columns[0].row = old_rows[0];
    gui_srcpanel_columns[1].row = old_rows[1];
    gui_srcpanel_column = old_column;
    cfg_reset();
    screen_width = old_w;
    screen_height = old_h;
  }
  // Hosts window w for `row` in place k at (kCol, kRow) and draws it once.
  void host(gui_window* w, int32_t k, int32_t row) {
    ASSERT_NE(w, nullptr);
    served_row[k] = row;
    w->x = kCol;
    w->y = kRow;
    w->w = 47;
    w->h = 25;
    gui_window_set_callbacks(w, k ? before1 : before0, nullptr);
    gui_window_enlist(w);
    w->open = 1;
    gui_window_list_draw_all();
    shown = w;
    frames(2);
  }
  void frame() {
    gui_cells_redraw(gui_surface.pixels, gui_surface.pitch);
    gui_update_all();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // A pointer event at (x, y) from the window cell (wc, wr).
  void at(int32_t wc, int32_t wr, int32_t x, int32_t y, int32_t held, int32_t pressed, int32_t right = 0,
          int32_t wheel = 0) {
    gui_input = gui_input_t{};
    gui_input.x = 8 * (kCol + wc) + x;
    gui_input.y = 8 * (kRow + wr) + y;
    gui_input.left_held = held;
    gui_input.left_pressed = pressed;
    gui_input.right_held = gui_input.right_pressed = right;
    gui_input.wheel = wheel;
    gui_dispatch_input();
  }
  void click(int32_t wc, int32_t wr, int32_t x, int32_t y) {
    at(wc, wr, x, y, 1, 1);
    at(wc, wr, x, y, 0, 0);
  }
  void right_click(int32_t wc, int32_t wr, int32_t x, int32_t y) {
    at(wc, wr, x, y, 0, 0, 1);
    at(wc, wr, x, y, 0, 0, 0);
  }
  void wheel(int32_t wc, int32_t wr, int32_t x, int32_t y, int32_t n) { at(wc, wr, x, y, 0, 0, 0, n); }
  // Surface pixel (colour only) at (x, y) from the window cell (wc, wr).
  uint32_t wpx(int32_t wc, int32_t wr, int32_t x, int32_t y) const {
    return px(8 * (kCol + wc) + x, 8 * (kRow + wr) + y) & 0xFFFFFF;
  }
  // Pixels of colour c in the w x h block at (x, y) from the window cell (wc, wr).
  int count(int32_t wc, int32_t wr, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) const {
    int n = 0;
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) n += wpx(wc, wr, x + i, y + j) == c;
    return n;
  }
  std::string text(int32_t wc, int32_t wr, int32_t n) const {
    return std::string(reinterpret_cast<const char*>(gui_cell.chr + (kRow + wr) * gui_cols + kCol + wc), size_t(n));
  }
};

// ---- two-picture overlay ------------------------------------------------------------------------

class AlfapicPanel : public MediaPanel {
 protected:
  source_ctx ctx{};
  void SetUp() override {
    MediaPanel::SetUp();
    alfapic_proc(SRC_MSG_RESET, &ctx);
    ctx = source_ctx{};
    alfapic_proc(SRC_MSG_BUILD_PANEL, &ctx);
  }
};

TEST_F(AlfapicPanel, BothPanelsAreBuiltAndThePadsDrawTheirCross) {
  ASSERT_NE(ctx.panel1, nullptr);
  ASSERT_NE(ctx.panel2, nullptr);
  EXPECT_NE(ctx.panel1, ctx.panel2);
  EXPECT_STREQ(ctx.panel1->title, "BLACK");
  host(ctx.panel1, 0, 0);
  // Pad of layer 1 at cell 1, 0: the grey centre cross, and the values' dot at 0, 0.
  EXPECT_EQ(wpx(1, 0, 32, 10), 0x808080u);
  EXPECT_EQ(wpx(1, 0, 10, 32), 0x808080u);
  EXPECT_EQ(wpx(1, 0, 10, 10), 0x404040u);
  EXPECT_EQ(wpx(1, 0, 0, 0), 0xFFFFFFu);
  // The alpha slider of layer 1 is full (255): its bar is lit top to bottom.
  EXPECT_EQ(wpx(10, 0, 3, 0), 0xFFFFFFu);
  EXPECT_EQ(wpx(10, 0, 3, 63), 0xFFFFFFu);
}

TEST_F(AlfapicPanel, PadRightClickCentresAndButtonsRestartOneLayer) {
  host(ctx.panel1, 0, 0);
  struct pad_case {
    int32_t wr;
    int32_t* x;
    int32_t* y;
  };
  const pad_case pads[] = {{0, &alfapic_live.x1, &alfapic_live.y1}, {11, &alfapic_live.x2, &alfapic_live.y2}};
  for (const pad_case& c : pads) {
    right_click(1, c.wr, 20, 40);
    EXPECT_EQ(*c.x, 512) << c.wr;
    EXPECT_EQ(*c.y, 512) << c.wr;
    frame();
    EXPECT_EQ(wpx(1, c.wr, 32, 32), 0xFFFFFFu) << c.wr;  // the dot moved to the centre
  }
  // Left drag on pad 1 at its right edge: x 1024.
  at(1, 0, 64, 16, 1, 1);
  at(1, 0, 64, 16, 0, 0);
  EXPECT_EQ(alfapic_live.x1, 1024);
  EXPECT_EQ(alfapic_live.y1, 256);

  alfapic_live.xx2 = alfapic_live.yy2e = 7;
  alfapic_live.xx1 = 9;
  eng_time_ms = 1234;
  click(27 + 5, 9 + 11, 4, 3);  // button 3: layer 2's path restarts
  EXPECT_EQ(alfapic_live.time2_start, 1234);
  EXPECT_EQ(alfapic_live.time1_start, 0);
  eng_time_ms = 2000;
  click(27 + 5, 9 + 11, 4, 3);
  EXPECT_EQ(alfapic_live.time2_start, 2000);
  click(27, 9 + 11, 4, 3);  // button 2: layer 2's path to 0
  EXPECT_EQ(alfapic_live.xx2, 0);
  EXPECT_EQ(alfapic_live.yy2e, 0);
  EXPECT_EQ(alfapic_live.xx1, 9);
}

TEST_F(AlfapicPanel, SecondPanelEditsTheLiveBlock) {
  host(ctx.panel2, 1, 1);
  // Slider "I" of layer 1 (time1_dur, 0..20000) at cell 33, 0: a press at its top sets 20000.
  at(33, 0, 3, 0, 1, 1);
  at(33, 0, 3, 0, 0, 0);
  EXPECT_EQ(alfapic_live.time1_dur, 20000);
  // The level slider (horizontal, cell 27, 21): at its right end 255.
  click(27, 21, 63, 3);
  EXPECT_EQ(alfapic_live.level, 255);
  click(40, 21, 1, 3);  // clear_bg toggles on
  EXPECT_EQ(alfapic_live.clear_bg, 1);
}

// ---- slide show ---------------------------------------------------------------------------------

class SliderPanel : public MediaPanel {
 protected:
  source_ctx ctx{};
  void SetUp() override {
    MediaPanel::SetUp();
    for (slider_bank& b : slider_banks) b = slider_bank{};
    define(1, '1', "one", 1010, 500);
    define(26, 'Q', "queue", 0, 400);
    define(35, 'Z', "zed", 2000, 0);
    slider_banks[35].has_pictures = 0;
    slider_proc(SRC_MSG_RESET, &ctx);
    ctx = source_ctx{};
    slider_proc(SRC_MSG_BUILD_PANEL, &ctx);
  }
  void TearDown() override {
    for (slider_bank& b : slider_banks) b = slider_bank{};
    MediaPanel::TearDown();
  }
  static void define(int32_t b, char key, const char* name, int32_t still, int32_t cross) {
    slider_banks[b].key = uint8_t(key);
    slider_banks[b].has_pictures = 1;
    slider_banks[b].count = 1;
    std::snprintf(slider_banks[b].name, sizeof slider_banks[b].name, "%s", name);
    slider_banks[b].still_ms = still;
    slider_banks[b].cross_ms = cross;
  }
  slider_params& P() { return *slider_live_block(); }
};

TEST_F(SliderPanel, KeyCellsOfDefinedBanksAreEnabledAndDrawn) {
  ASSERT_NE(ctx.panel1, nullptr);
  ASSERT_NE(ctx.panel2, nullptr);
  EXPECT_STREQ(ctx.panel2->title, "SLIDER");
  for (int32_t c = 0; c < 40; ++c) {
    const int32_t want = c == 0 ? 1 : c == 10 ? 26 : c == 30 ? 35 : -1;
    EXPECT_EQ(slider_cell_map[c], want) << c;
  }
  host(ctx.panel1, 0, 2);
  EXPECT_NE(text(12, 1, 20).find("none"), std::string::npos);
  // Row 2's letters are RGB 80 be ff: cells 0, 10 and 30 (shift 28) carry one; cell 1 does not.
  const uint32_t ink = 0x80BEFF;
  struct cell {
    int32_t x, y;
    bool letter;
  };
  const cell cells[] = {{0, 0, true}, {0, 27, true}, {28, 81, true}, {36, 0, false}, {7 + 36, 54, false}};
  for (const cell& c : cells)
    EXPECT_EQ(count(1, 8, c.x + 13, c.y + 9, 10, 10, ink) > 0, c.letter) << c.x << "," << c.y;
}

TEST_F(SliderPanel, GridClickPicksABankWithPicturesOnly) {
  host(ctx.panel1, 0, 0);
  P().time_ms = 500;
  P().paused = 1;
  click(1, 8, 10, 27 + 10);  // Q
  EXPECT_EQ(P().bank, 26);
  EXPECT_EQ(P().time_ms, 0);
  EXPECT_EQ(P().paused, 0);
  click(1, 8, 28 + 10, 81 + 10);  // Z: no pictures
  EXPECT_EQ(P().bank, 26);
  frames(2);
  EXPECT_NE(text(12, 1, 33).find("QUEUE"), std::string::npos);
}

TEST_F(SliderPanel, TimeSettersWorkInFortyMsStepsAndKeepTheSlotAboveZero) {
  host(ctx.panel1, 0, 0);
  // No bank: the numbers show 0 and ignore the wheel.
  wheel(12, 6, 4, 4, 1);
  EXPECT_EQ(slider_banks[1].still_ms, 1010);
  P().bank = 1;
  frames(2);
  EXPECT_EQ(text(12, 6, 3), "025");  // 1010 ms
  wheel(12, 6, 4, 4, 1);
  wheel(12, 6, 4, 4, -1);
  EXPECT_EQ(slider_banks[1].still_ms, 1000);
  // Bank Q: still 0 from its list. Cross down to 0 brings the still time up to one step.
  P().bank = 26;
  frames(2);
  EXPECT_EQ(text(23, 6, 3), "010");
  for (int i = 0; i < 10; ++i) wheel(23, 6, 4, 4, -1);
  EXPECT_EQ(slider_banks[26].cross_ms, 0);
  EXPECT_EQ(slider_banks[26].still_ms, 40);
  EXPECT_GE(slider_slot_ms(slider_banks[26]), 1);
  // The still number never goes below one step.
  wheel(12, 6, 4, 4, -1);
  EXPECT_EQ(slider_banks[26].still_ms, 40);
}

TEST_F(SliderPanel, TheCurrentBanksLetterBlinksFromItsChange) {
  host(ctx.panel1, 0, 3);
  const uint32_t ink = 0xFFFFFF;  // row 3
  eng_time_ms = 10000;
  P().bank = 1;  // cell 0
  frames(2);
  struct at_time {
    int32_t ms;
    bool shown;
  };
  const at_time times[] = {{10000, true}, {10499, true}, {10500, false}, {10999, false}, {11000, true}};
  for (const at_time& t : times) {
    eng_time_ms = t.ms;
    frame();
    EXPECT_EQ(count(1, 8, 13, 9, 10, 10, ink) > 0, t.shown) << t.ms;
  }
  // Another bank restarts the blink; the old cell gets its own letter back from the grid.
  eng_time_ms = 20700;
  P().bank = 26;  // cell 10
  frames(3);
  EXPECT_GT(count(1, 8, 13, 27 + 9, 10, 10, ink), 0);
  EXPECT_GT(count(1, 8, 13, 9, 10, 10, ink), 0);
}

// ---- clip player --------------------------------------------------------------------------------

class AviplayPanel : public MediaPanel {
 protected:
  source_ctx ctx{};
  aviplay_params& P = aviplay_live;

  void SetUp() override {
    MediaPanel::SetUp();
    img_build_bilinear_weights();
    avi_table_reset();
    avi_free_bank_start = 0;
    avi_bank_start = 0;
    avi_xfade_default = 0;
    avi_xfade_time_default = 1000;
    fs::create_directories("dat/aviplay");
    for (const char* c : {"clip_mjpeg_320.avi", "clip_raw_160.avi"})
      fs::create_symlink(testsup::build_dir() + "/dat/aviplay/" + c, std::string("dat/aviplay/") + c);
    for (const gen_skin::named& n : gen_skin::pictures)
      write_tga(std::string("dat/sormandelix/gui/aviplay/") + n.file, n.make());
    std::string list = "0 q clip_mjpeg_320.avi\n0 a clip_raw_160.avi\n0 z clip_mjpeg_320.avi start_frame=5 end_frame=5\n";
    avi_list_read_mem(list.data(), int32_t(list.size()));
    aviplay_proc(SRC_MSG_RESET, &ctx);
    ctx = source_ctx{};
    aviplay_proc(SRC_MSG_BUILD_PANEL, &ctx);
  }
  void TearDown() override {
    if (P.clip != -1) avi_clip_release(&P);
    avi_render_rows_release();
    avi_table_reset();
    MediaPanel::TearDown();
  }
  // The time display as it should read: text printed into an 80 x 8 picture at (3, y).
  std::vector<uint8_t> time_picture(const char* t, int32_t y) {
    image ref{};
    img_alloc8(&ref, 80, 8);
    gui_image_print_text(&ref, 255, 3, y, 0, t);
    std::vector<uint8_t> out(ref.pixels, ref.pixels + 640);
    img_free(&ref);
    return out;
  }
  void expect_time(const char* t, int32_t y) {
    const std::vector<uint8_t> ref = time_picture(t, y);
    int lit = 0;
    for (int32_t j = 0; j < 8; ++j)
      for (int32_t i = 0; i < 80; ++i) {
        const uint32_t want = ref[size_t(j) * 80 + i] * 0x010101u;
        lit += ref[size_t(j) * 80 + i] != 0;
        ASSERT_EQ(wpx(1, 8, i, j), want) << t << " at " << i << "," << j;
      }
    EXPECT_GT(lit, 20) << t;
  }
  // Colour of the transport button b's look from the skin.
  uint32_t skin_button(int32_t b, int32_t look, int32_t x, int32_t y) {
    static const int xs[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};
    const gen_skin_picture p = gen_skin::buttons();
    const uint8_t* s = &p.rgba[(size_t(11 * look + y) * p.w + xs[b] + x) * 4];
    return uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
  }
};

const uint8_t kHandle[3] = {255, 210, 60};
const uint8_t kRow1[3] = {25, 120, 25};

TEST_F(AviplayPanel, WithoutAClipTitleTimeAndStopButton) {
  ASSERT_NE(ctx.panel1, nullptr);
  ASSERT_NE(ctx.panel2, nullptr);
  EXPECT_STREQ(ctx.panel1->title, "AVIPLAY");
  host(ctx.panel1, 0, 1);
  EXPECT_EQ(text(12, 6, 8), "no video");
  expect_time("-- : -- : -- . ---", 2);
  // Button 7 (stop) is lit without a clip, button 3 (play forward) is not.
  EXPECT_EQ(wpx(14, 3, 92 + 1, 6 + 1), skin_button(7, 1, 1, 1));
  EXPECT_EQ(wpx(14, 3, 28 + 1, 6 + 1), skin_button(2, 0, 1, 1));
  EXPECT_NE(skin_button(7, 1, 1, 1), skin_button(7, 0, 1, 1));
  // No handles: the bar's black strips stay black.
  EXPECT_EQ(wpx(12, 0, 0, 20), 0u);
}

TEST_F(AviplayPanel, LoopHandlesOnTheBarAndTheTimeOfAFrame) {
  avi_clip_select(&P, 0);
  ASSERT_EQ(P.clip_length, 100);
  ASSERT_EQ(P.frame_start, 0);
  ASSERT_EQ(P.frame_end, 99);
  host(ctx.panel1, 0, 1);
  // Start handle at pixel 0, end handle at 159; the bar in row 1's colour over the whole strip.
  EXPECT_EQ(wpx(12, 0, 0, 20), rgb(kHandle));
  EXPECT_EQ(wpx(12, 0, 159, 20), rgb(kHandle));
  EXPECT_EQ(wpx(12, 0, 80, 20), 0u);
  EXPECT_EQ(wpx(12, 0, 1, 12), rgb(kRow1));
  EXPECT_EQ(wpx(12, 0, 158, 12), rgb(kRow1));
  EXPECT_EQ(text(12, 6, 14), "clip_mjpeg_320");

  P.frame = 75;
  frames(2);
  expect_time("00 : 00 : 03 . 000", 1);

  // Dragging the start handle right stops at the position (75): frame 75 is pixel 120.
  at(12, 0, -2, 21, 1, 1);
  at(12, 0, 150, 21, 1, 0);
  at(12, 0, 150, 21, 0, 0);
  EXPECT_EQ(P.frame_start, 75);
  frames(2);
  EXPECT_EQ(wpx(12, 0, 120, 20), rgb(kHandle));
  EXPECT_EQ(wpx(12, 0, 60, 12), 0x808080u);  // before the loop: grey
}

TEST_F(AviplayPanel, AClipOfOneFrameDrawsAFullBarWithBothHandlesAtZero) {
  avi_clip_select(&P, 2);
  ASSERT_EQ(P.clip, 2);
  ASSERT_EQ(P.clip_length, 1);
  host(ctx.panel1, 0, 1);
  EXPECT_EQ(wpx(12, 0, 0, 20), rgb(kHandle));
  EXPECT_EQ(wpx(12, 0, 3, 20), rgb(kHandle));  // the end handle's flag right of pixel 0
  EXPECT_EQ(wpx(12, 0, 159, 20), 0u);
  EXPECT_EQ(wpx(12, 0, 1, 12), rgb(kRow1));
  EXPECT_EQ(wpx(12, 0, 159, 12), rgb(kRow1));
  // Dragging handles of a one-frame clip keeps the range.
  at(12, 0, 2, 21, 1, 1);
  at(12, 0, 100, 21, 1, 0);
  at(12, 0, 100, 21, 0, 0);
  EXPECT_EQ(P.frame_start, 0);
  EXPECT_EQ(P.frame_end, 0);
}

TEST_F(AviplayPanel, ScratchPadEdgesGiveTheRewindSpeeds) {
  host(ctx.panel1, 0, 0);
  struct pad_case {
    int32_t x;
    int32_t backward, forward;
  };
  // Pad 53 pixels for 0..127: pixel x gives 127 x / 52.
  const pad_case cases[] = {{0, 120, 0}, {52, 0, 120}, {25, 0, 0}, {27, 0, 0}, {10, 72, 0}};
  for (const pad_case& c : cases) {
    at(39, 1, c.x, 26, 1, 1);
    at(39, 1, c.x, 26, 0, 0);
    EXPECT_EQ(P.rewind_backward, c.backward) << c.x;
    EXPECT_EQ(P.rewind_forward, c.forward) << c.x;
    EXPECT_EQ(P.touch_offset, 0) << c.x;
  }
  right_click(39, 1, 5, 5);
  EXPECT_EQ(P.rewind_backward, 0);
  EXPECT_EQ(P.rewind_forward, 0);
}

TEST_F(AviplayPanel, BankGridPlacesClipsOnTheirKeys) {
  host(ctx.panel1, 0, 1);
  const aviplay_panel& s = aviplay_panel_state[0];
  EXPECT_EQ(s.bank_shown, 0);
  for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(s.slots[i], i == 0 ? 0 : i == 10 ? 1 : i == 20 ? 2 : -1) << i;
  // Letters in row 1's letter colour at x 0, 7 and 28 of the grid (rows 0, 27, 54).
  const uint32_t ink = 0xBEF080;
  EXPECT_GT(count(1, 12, 0 + 13, 0 + 9, 10, 10, ink), 0);
  EXPECT_GT(count(1, 12, 7 + 13, 27 + 9, 10, 10, ink), 0);
  EXPECT_GT(count(1, 12, 28 + 13, 54 + 9, 10, 10, ink), 0);
  EXPECT_EQ(count(1, 12, 36 + 13, 0 + 9, 10, 10, ink), 0);
  // A click on A starts its clip in the row; it becomes the playing slot.
  click(1, 12, 7 + 10, 27 + 10);
  EXPECT_EQ(P.clip, 1);
  frame();
  EXPECT_EQ(s.playing_slot, 10);
}

TEST_F(AviplayPanel, BankControlsChooseTensUnitsAndStepWithWrap) {
  host(ctx.panel1, 0, 0);
  for (int i = 0; i < 3; ++i) click(1, 10, 44, 3);  // tens: right arrow three times
  EXPECT_EQ(P.bank, 30);
  click(9, 10, 77 + 5, 3);  // units button 7
  EXPECT_EQ(P.bank, 37);
  frames(2);
  EXPECT_EQ(aviplay_panel_state[0].bank_shown, 37);
  for (int32_t v : aviplay_panel_state[0].slots) EXPECT_EQ(v, -1);
  P.bank = 99;
  click(24, 10, 44, 3);  // step up
  EXPECT_EQ(P.bank, 0);
  click(24, 10, 4, 3);  // step down
  EXPECT_EQ(P.bank, 99);
  click(24, 10, 4, 3);
  EXPECT_EQ(P.bank, 98);
}

TEST_F(AviplayPanel, TransportButtons) {
  avi_clip_select(&P, 0);
  host(ctx.panel1, 0, 0);
  click(14, 3, 0 + 5, 6 + 5);  // rewind backward
  EXPECT_EQ(P.rewind_backward, 500);
  click(14, 3, 14 + 5, 6 + 5);  // rewind forward
  EXPECT_EQ(P.rewind_forward, 250);
  EXPECT_EQ(P.rewind_backward, 0);
  click(14, 3, 64 + 5, 6 + 5);  // step back: nothing outside scratch mode
  EXPECT_EQ(P.jog, 0);
  click(14, 3, 50 + 5, 6 + 5);  // scratch
  EXPECT_EQ(P.scratch, 1);
  click(14, 3, 64 + 5, 6 + 5);
  EXPECT_EQ(P.jog, -1);
  EXPECT_EQ(aviplay_panel_state[0].flash[0], 4);
  frame();
  EXPECT_EQ(aviplay_panel_state[0].flash[0], 3);
  click(14, 3, 92 + 5, 6 + 5);  // stop
  EXPECT_EQ(P.clip, -1);
  EXPECT_EQ(P.scratch, 0);
}
TEST_F(AviplayPanel, AClipThatFailedToOpenShowsTheCorruptPictureWithoutItsLetter) {
  avi_clips[1].open_failed = 1;  // on A
  ctx = source_ctx{};
  aviplay_proc(SRC_MSG_BUILD_PANEL, &ctx);
  ASSERT_NE(avi_clips[1].thumb.pixels, nullptr);
  EXPECT_EQ(avi_clips[1].thumb.width, 36);
  EXPECT_EQ(avi_clips[0].thumb.pixels, nullptr);
  host(ctx.panel1, 0, 1);
  EXPECT_EQ(wpx(1, 12, 7 + 1, 27 + 13), 0x282828u);  // the corrupt picture's ground
  EXPECT_EQ(count(1, 12, 7 + 13, 27 + 9, 10, 10, 0xBEF080), 0);
  EXPECT_GT(count(1, 12, 13, 9, 10, 10, 0xBEF080), 0);
  click(1, 12, 7 + 10, 27 + 10);
  EXPECT_EQ(P.clip, -1);
}

TEST_F(AviplayPanel, WheelOverPreviewOrBarJogsInScratchModeOnly) {
  avi_clip_select(&P, 0);
  host(ctx.panel1, 0, 0);
  struct jog_case {
    uint8_t scratch;
    int32_t x, y, wheel, jog;
  };
  const jog_case cases[] = {{1, 10, 10, 3, 3}, {1, 100, 12, -2, -2}, {0, 10, 10, 5, 0}, {1, 10, 70, 4, 0}};
  for (const jog_case& c : cases) {
    P.scratch = c.scratch;
    P.jog = 0;
    wheel(1, 0, c.x, c.y, c.wheel);
    EXPECT_EQ(P.jog, c.jog) << c.x << "," << c.y;
  }
}

// A render stores its row's preview when a column shows the row, marked for each place that
// shows it (bit 0 the first column, bit 1 the second), so neither place renders the row again.
TEST_F(MediaPanel, RenderStoresThePreviewOfTheRowsTheColumnsShow) {
  media_previews pv{};
  media_previews_alloc(&pv);
  std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0xFF3366CCu);
  const uint8_t keep = gui_present;
  const int32_t keep_rows[2] = {gui_srcpanel_columns[0].row, gui_srcpanel_columns[1].row};
  struct store_case {
    int32_t shown0, shown1;  // the rows the two columns show
    uint8_t present;
    int32_t row;
    uint8_t places;          // 0: not stored
  };
  const store_case cases[] = {{0, 2, 1, 2, 2}, {0, 2, 1, 0, 1}, {0, 2, 1, 1, 0}, {0, 2, 0, 2, 0},
                              {0, 2, 1, 7, 0}, {3, 3, 1, 3, 3}, {1, 3, 1, 3, 2}, {3, 0, 1, 3, 1}};
  for (const store_case& c : cases) {
    for (image& i : pv.pic) std::memset(i.pixels, 0, 80 * 60 * 4);
    for (uint8_t& f : pv.fresh) f = 0;
    media_panel_serve(0, c.shown0);
    media_panel_serve(1, c.shown1);
    gui_present = c.present;
    media_preview_store(&pv, c.row, frame.data());
    for (int32_t r = 0; r < 4; ++r) {
      const bool stored = r == c.row && c.places != 0;
      const uint32_t px0 = reinterpret_cast<const uint32_t*>(pv.pic[r].pixels)[0] & 0xFFFFFF;
      EXPECT_EQ(px0, stored ? 0x3366CCu : 0u) << c.shown0 << c.shown1 << int(c.present) << " row " << r;
      EXPECT_EQ(pv.fresh[r], stored ? c.places : 0) << c.shown0 << c.shown1 << int(c.present) << " row " << r;
    }
  }
  gui_present = keep;
  media_panel_serve(0, keep_rows[0]);
  media_panel_serve(1, keep_rows[1]);
  for (image& i : pv.pic) img_free(&i);
}

// ---- generated skin ---------------------------------------------------------------------------

TEST(AviplaySkin, PartsSitWhereThePanelCutsThem) {
  const gen_skin_picture b = gen_skin::buttons(), i = gen_skin::icons(), k = gen_skin::banks();
  const gen_skin_picture n = gen_skin::info(), c = gen_skin::corrupt();
  struct size_case {
    const gen_skin_picture* p;
    int w, h;
  };
  const size_case sizes[] = {{&b, 128, 44}, {&i, 29, 19}, {&k, 110, 44}, {&n, 24, 9}, {&c, 36, 27}};
  for (const size_case& s : sizes) {
    EXPECT_EQ(s.p->w, s.w);
    EXPECT_EQ(s.p->h, s.h);
    for (size_t a = 3; a < s.p->rgba.size(); a += 4) ASSERT_EQ(s.p->rgba[a], 255);
  }
  auto colour = [](const gen_skin_picture& p, int x, int y) {
    const uint8_t* q = &p.rgba[(size_t(y) * p.w + x) * 4];
    return uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
  };
  // The handles' drawn pixels lie inside their parts; black (transparent) between them.
  struct part {
    int x, y, w, h;
  };
  const part handles[] = {{0, 0, 6, 19}, {10, 0, 6, 19}, {20, 0, 9, 16}};
  int inside = 0;
  for (int y = 0; y < i.h; ++y)
    for (int x = 0; x < i.w; ++x) {
      bool in = false;
      for (const part& h : handles) in |= x >= h.x && x < h.x + h.w && y >= h.y && y < h.y + h.h;
      if (!in) {
        EXPECT_EQ(colour(i, x, y), 0u) << x << "," << y;
      }
      inside += in && colour(i, x, y) != 0;
    }
  EXPECT_GT(inside, 40);
  // Every button and digit differs between its off and on looks.
  static const int xs[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};
  for (int d = 0; d < 10; ++d) {
    EXPECT_NE(colour(b, xs[d] + 1, 1), colour(b, xs[d] + 1, 12)) << d;
    EXPECT_NE(colour(k, 11 * d + 1, 1), colour(k, 11 * d + 1, 12)) << d;
  }
  // Badges: ink inside each part, white (transparent) around it.
  const part badges[] = {{0, 0, 9, 9}, {9, 0, 4, 9}, {13, 0, 5, 9}, {18, 1, 6, 7}};
  for (const part& p : badges) {
    int ink = 0;
    for (int y = p.y; y < p.y + p.h; ++y)
      for (int x = p.x; x < p.x + p.w; ++x) ink += colour(n, x, y) != 0xFFFFFF;
    EXPECT_GT(ink, 3) << p.x;
  }
}
}  // namespace
