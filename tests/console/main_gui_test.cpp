// The operator GUI of an engine run on its own surface: view modes and keys, the preview's
// border and markers, the information view's pages, the toolbar and the pages over the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/midi_in.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "gui/gui_art.h"
#include "gui/gui_font.h"
#include "console/gui_main.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/console/main_gui_surface.h"

namespace {
class MainGui : public MainGuiSurface {
 protected:
  void SetUp() override {
    gui_view_mode = 0;
    eng_state = 0;
    eng_time_ms = 0;
    eng_video_export = 0;
    eng_video_frames = 0;
    snap_screen_request = snap_state_request = 0;
    app_print_request = 0;
    mix_monoscope = 0;
    app_input = input_record{};
    use_frame(64, 48);
    bring_up();
  }
  void TearDown() override {
    gui_main_shutdown();
    gui_preview_fill = nullptr;
    put_back();
    gui_view_mode = 0;
    gui_hidden = 0;
    eng_state = 0;
    eng_time_ms = 0;
    eng_video_export = 0;
    eng_video_frames = 0;
    eng_fps_sum = 0;
    eng_frame_count = 0;
    snap_screen_request = snap_state_request = 0;
    app_print_request = 0;
    mix_monoscope = 0;
    eng_master_with_fx = eng_master_last = 0;
    rec_recording_off = 0;
    rec_clear();
    app_input = input_record{};
    while (cfg_has("fastquit")) cfg_remove("fastquit");
  }
  void key(uint8_t scan, bool shift) {
    gui_input = gui_input_t{};
    gui_input.kind = 1;
    gui_input.key_code = scan;
    gui_input.shift = shift ? 1 : 0;
    gui_dispatch_input();
  }
  void click(int32_t x, int32_t y) {
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = x;
    gui_input.y = y;
    gui_input.left_held = 1;
    gui_input.left_pressed = 1;
    gui_dispatch_input();
    gui_input.left_pressed = 0;
    gui_input.left_held = 0;
    gui_dispatch_input();
  }
  // Toolbar icon at column c of UPBAR (x 648 + 8c).
  void click_bar(int32_t col, int32_t dx = 4, int32_t dy = 4) { click(8 * (81 + col) + dx, dy); }
};

TEST(GuiFormatFps, ZerosAndNumber) {
  struct c {
    float rate;
    const char* text;
  };
  const c cases[] = {{25.0f, "[0|25.0]"}, {7.5f, "[00|7.5]"}, {999.0f, "[|999.0]"},
                     {1234.5f, "[|999.0]"}, {100.0f, "[|100.0]"}, {0.0f, "[00|0.0]"}};
  for (const c& k : cases) {
    char out[64];
    gui_format_fps(out, sizeof out, "[%s|%s]", k.rate);
    EXPECT_STREQ(out, k.text) << k.rate;
  }
}

// Every toolbar icon and picture of the generator has the size the GUI copies it at, and a
// missing icon is left blank at its size.
TEST(GuiArt, IconsHaveTheirSizesAndAMissingOneStaysBlank) {
  for (int32_t i = 0; i < gui_art_count; ++i) {
    image pic{};
    ASSERT_EQ(gui_art_make(gui_art_table[i], &pic), 1);
    EXPECT_EQ(pic.width, gui_art_table[i].w) << gui_art_table[i].name;
    EXPECT_EQ(pic.height, gui_art_table[i].h) << gui_art_table[i].name;
    img_free(&pic);
  }
  image pic{};
  int mark = log_count();
  EXPECT_EQ(gui_icon_load("ico_nothing_here.tga", &pic, 16, 16), 0);
  ASSERT_NE(pic.pixels, nullptr);
  EXPECT_EQ(pic.width, 16);
  for (int64_t i = 0; i < img_bytes(&pic); ++i) ASSERT_EQ(pic.pixels[i], 0);
  EXPECT_GT(log_count(), mark);
  img_free(&pic);
}

TEST_F(MainGui, ViewKeysSelectModesAndDrawTheBorder) {
  key(0x3F, true);  // Shift+F5: tab 4, Source 1
  EXPECT_EQ(gui_view_mode, 1);
  EXPECT_EQ(gui_view_tab_selected(), 4);
  step();
  EXPECT_EQ(px(641, 100), 0xC00000u);
  EXPECT_EQ(px(642, 481), 0xC00000u);
  EXPECT_EQ(px(300, 482), 0xC00000u);
  // Shift+F3 picks tab 2 (fader-1 mix); pressed again it changes nothing.
  key(0x3D, true);
  EXPECT_EQ(gui_view_mode, 5);
  gui_view_mode = 3;  // a change the key would overwrite
  key(0x3D, true);
  EXPECT_EQ(gui_view_mode, 3);
  // F3 without Shift is not taken.
  gui_view_mode = 0;
  key(0x3D, false);
  key(0x3B, false);
  EXPECT_EQ(gui_view_mode, 0);
}

TEST_F(MainGui, QuarterViewBorderAlternatesColours) {
  key(0x3C, true);  // Shift+F2: all quarters
  EXPECT_EQ(gui_view_mode, 7);
  step();
  step();
  EXPECT_EQ(px(641, 0), 0x008000u);
  EXPECT_EQ(px(641, 1), 0xC00000u);
  EXPECT_EQ(px(642, 0), 0x0000C0u);
  EXPECT_EQ(px(642, 1), 0xFFFFFFu);
  EXPECT_EQ(px(10, 481), 0x008000u);
  EXPECT_EQ(px(11, 481), 0x0000C0u);
}

TEST_F(MainGui, TabNineIsTheToolRowWithNoKey) {
  click(3 + 490, 61 * 8 + 3 + 4);
  EXPECT_EQ(gui_view_mode, 8);
  step();
  EXPECT_EQ(px(641, 10), 0xFFA800u);
}

TEST_F(MainGui, ShiftF12HidesAllButTheViewWindow) {
  key(0x58, true);
  EXPECT_EQ(gui_hidden, 1);
  EXPECT_EQ(gui_f12_flag, 1);
  key(0x58, true);
  EXPECT_EQ(gui_hidden, 0);
  EXPECT_EQ(gui_full_redraw, redraw_count);
}

// 1920 x 1080: the preview is 360 high from y 60; Source 1's pointer at the frame's centre
// puts its marker's corner at (315, 235).
TEST_F(MainGui, MarkerOfSourceOneAtTheFrameCentre) {
  use_frame(1920, 1080);
  int32_t ph = 0, off = 0;
  gui_preview_letterbox(&ph, &off);
  EXPECT_EQ(ph, 360);
  EXPECT_EQ(off, 60);
  gui_view_mode = 1;
  app_input.view_x[3] = 960;
  app_input.view_y[3] = 540;
  gui_preview_mouse_mode = 1;
  step();
  step();
  image strip{};
  gui_art_make(*gui_art_find("preview_markers.tga"), &strip);
  auto cell = [&](int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(strip.pixels)[y * strip.width + 33 + x] & 0xFFFFFF;
  };
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 11; ++x)
      if (cell(x, y)) {
        EXPECT_EQ(px(315 + x, 235 + y), cell(x, y)) << x << "," << y;
      }
  img_free(&strip);
  gui_preview_mouse_mode = 0;
}

TEST_F(MainGui, PressOnThePreviewCapturesUnlessAPageIsOpen) {
  click(100, 100);
  gui_input.kind = 0;
  gui_input.left_pressed = 1;
  gui_input.left_held = 1;
  gui_input.x = 100;
  gui_input.y = 100;
  gui_dispatch_input();
  EXPECT_EQ(gui_capture.held, 1);
  gui_input.left_pressed = 0;
  gui_input.left_held = 0;
  gui_dispatch_input();
  EXPECT_EQ(gui_capture.held, 0);
  gui_about_open = 1;
  gui_input.left_pressed = 1;
  gui_input.left_held = 1;
  gui_dispatch_input();
  EXPECT_EQ(gui_capture.held, 0);
  gui_about_open = 0;
}

// The information view's text page against the same lines printed into a picture of its own.
class InfoView : public MainGui {
 protected:
  image expect{};
  void SetUp() override {
    MainGui::SetUp();
    img_alloc8(&expect, 152, 35);
  }
  void TearDown() override {
    img_free(&expect);
    MainGui::TearDown();
  }
  void line(int32_t x, int32_t y, const char* t, int32_t font = 0) {
    gui_image_print_text(&expect, 200, x, y, font, t);
  }
  void page(int32_t p) {
    gui_infoview_select(p);
    gui_infoview_paint();
  }
  bool same() {
    return std::memcmp(expect.pixels, gui_infoview_text.pixels, size_t(img_bytes(&expect))) == 0;
  }
};

TEST_F(InfoView, RecordPageShowsTheEventsBeforeTheClock) {
  rec_clear();
  rec_insert(1000, "fader", "10", 1);
  rec_insert(2000, "blur", nullptr, 1);
  rec_insert(5000, "fader", "99", 1);
  eng_time_ms = 3000;
  page(2);
  line(0, 28, "00:00:02.000,blur");
  line(0, 21, "00:00:01.000,fader,10");
  EXPECT_TRUE(same());
  // All events later than the clock: nothing.
  eng_time_ms = 500;
  page(2);
  std::memset(expect.pixels, 0, size_t(img_bytes(&expect)));
  EXPECT_TRUE(same());
  rec_recording_off = 1;
  page(2);
  line(40, 20, "RECORD DISABLED");
  EXPECT_TRUE(same());
}

TEST_F(InfoView, LogPageShowsLinesLiterallyAndScrolls) {
  log_msg("first %s", "line");
  log_msg("%s", "100% sure %d %s");
  page(3);
  line(0, 28, "100% sure %d %s");
  line(0, 21, "first line");
  // Only the two newest lines are checked: earlier ones fill the rows above.
  for (int32_t y = 21; y < 35; ++y)
    EXPECT_EQ(std::memcmp(expect.pixels + y * 152, gui_infoview_text.pixels + y * 152, 152), 0) << y;
  // Scrolled past the oldest line: empty; the scroll never goes below 0.
  gui_infoview_scroll = 1 << 30;
  gui_infoview_paint();
  std::memset(expect.pixels, 0, size_t(img_bytes(&expect)));
  EXPECT_TRUE(same());
  gui_infoview_scroll = 0;
}

// The wheel over the information view scrolls the log page: a notch away from the user (up)
// shows one older line, towards the user one newer; left Ctrl makes a notch five lines (the
// right Ctrl alone does not); the scroll stops at the newest line; the wheel elsewhere, or on
// another page, leaves it. Twelve lines "wheel 0" .. "wheel 11" are the newest of the log.
TEST_F(InfoView, LogPageWheelUpShowsOlderLines) {
  for (int32_t i = 0; i < 12; ++i) log_msg("wheel %d", i);
  page(3);
  struct notch {
    int32_t wheel;
    uint8_t left_ctrl, right_ctrl;
    int32_t page;
    bool over;       // the pointer over the information view
    int32_t newest;  // the line shown at the bottom
  };
  const notch notches[] = {
      {1, 0, 0, 3, true, 10},  {1, 0, 0, 3, true, 9},   {-1, 0, 0, 3, true, 10}, {1, 1, 0, 3, true, 5},
      {1, 0, 1, 3, true, 4},   {-1, 1, 0, 3, true, 9},  {1, 0, 0, 3, false, 9}, {1, 0, 0, 2, true, 9},
      {-3, 0, 0, 3, true, 11}, {-1, 0, 0, 3, true, 11}, {2, 0, 0, 3, true, 9},
  };
  const gui_window& w = gui_infoview_window;
  for (const notch& n : notches) {
    SCOPED_TRACE(testing::Message() << "wheel " << n.wheel << " to newest " << n.newest);
    gui_infoview_select(n.page);
    app_input.left_ctrl = n.left_ctrl;
    app_input.ctrl = n.left_ctrl | n.right_ctrl;
    app_input.right_ctrl = n.right_ctrl;
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = n.over ? 8 * w.x + 70 : 8 * w.x - 20;
    gui_input.y = 8 * w.y + 30;
    gui_input.wheel = n.wheel;
    gui_dispatch_input();
    app_input = input_record{};
    page(3);
    std::memset(expect.pixels, 0, size_t(img_bytes(&expect)));
    for (int32_t k = 0; k < 5; ++k) line(0, 28 - 7 * k, ("wheel " + std::to_string(n.newest - k)).c_str());
    EXPECT_TRUE(same());
  }
}

TEST_F(InfoView, MidiPageWithAndWithoutInputs) {
  const int32_t keep = midi_in_count;
  midi_in_count = 0;
  page(4);
  line(40, 14, "NO MIDI PRESENT");
  EXPECT_TRUE(same());
  midi_in_count = 1;
  const midi_monitor_t keep_mon = midi_monitor;
  midi_monitor = midi_monitor_t{};
  std::strcpy(midi_monitor.lines[midi_monitor_lines - 1].name, "cc 7 (7)");
  std::strcpy(midi_monitor.lines[midi_monitor_lines - 1].value, "64");
  page(4);
  std::memset(expect.pixels, 0, size_t(img_bytes(&expect)));
  line(18 - 12, 28, "64", 1);
  line(24, 28, "cc 7 (7)");
  EXPECT_TRUE(same());
  midi_monitor = keep_mon;
  midi_in_count = keep;
}

TEST_F(InfoView, HistogramShadeOfABarOfTwenty) {
  // Rows counted from the bottom (33): the top row of a 20-high bar is 14, its lowest five 255.
  EXPECT_EQ(gui_infoview_shade[33 - 20][20], 14);
  for (int32_t r = 29; r <= 33; ++r) EXPECT_EQ(gui_infoview_shade[r][20], 255) << r;
  EXPECT_EQ(gui_infoview_shade[33 - 21][20], 0);
  // One grey level: the three bars coincide, so the picture is grey.
  std::fill(frame.begin(), frame.end(), 0xFF808080u);
  page(0);
  const auto* h = reinterpret_cast<const uint32_t*>(gui_infoview_histo.pixels);
  for (int32_t i = 0; i < 152 * 34; ++i) {
    const uint32_t p = h[i];
    ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
  }
}

TEST_F(MainGui, RecordButtonStartsAndStopsTheExport) {
  click_bar(21);
  EXPECT_EQ(eng_video_export, 1);
  EXPECT_EQ(eng_video_frames, 0);
  click_bar(21);
  EXPECT_EQ(eng_video_export, 2);
  click_bar(21);
  EXPECT_EQ(eng_video_export, 2);
}

TEST_F(MainGui, MonoscopeAndSnapshotButtons) {
  click_bar(14, 20, 20);
  EXPECT_EQ(mix_monoscope, 1);
  app_print_request = 1;
  click_bar(25);
  EXPECT_EQ(snap_screen_request, 1);
  EXPECT_EQ(app_print_request.load(), 0);
  EXPECT_EQ(gui_snap_anim, 1);
  // The state button asks for a state and leaves a pending Print Screen to its own chord.
  app_print_request = 1;
  click_bar(29);
  EXPECT_EQ(snap_state_request, 1);
  EXPECT_EQ(gui_state_anim, 1);
  EXPECT_EQ(app_print_request.load(), 1);
  // The shutter runs its steps and ends at 0.
  for (int i = 0; i < 20; ++i) step();
  EXPECT_EQ(gui_snap_anim, 0);
  EXPECT_EQ(gui_state_anim, 0);
}

TEST_F(MainGui, QuitIconFastAndWithPrompt) {
  cfg_add_line("fastquit");
  click_bar(44);
  EXPECT_EQ(eng_state.load(), 2);
  eng_state = 0;
  cfg_remove("fastquit");
  click_bar(44);
  EXPECT_EQ(eng_state.load(), 1);
  eng_time_ms = 1000;
  step();
  // N cancels.
  click_bar(44, 20, 28);
  EXPECT_EQ(eng_state.load(), 0);
  click_bar(44);
  EXPECT_EQ(eng_state.load(), 1);
  click_bar(44, 2, 28);
  EXPECT_EQ(eng_state.load(), 2);
}

// The engine's GUI pass is the display pass: the first two passes after the bring-up only
// clear the surface; then the windows are drawn inside the stage-block exchange; a page
// over the preview has its text cells drawn shaded over the output frame on every pass.
int hook_calls[2] = {0, 0};
void count_begin() { ++hook_calls[0]; }
void count_end() { hook_calls[1] += hook_calls[0] == hook_calls[1] + 1 ? 1 : 100; }

TEST_F(MainGui, OnePassClearsFirstThenDrawsAndShadesAPage) {
  use_frame(640, 480);
  gui_main_bringup(kW, kH);
  ASSERT_NE(gui_main_pixels, nullptr);
  const size_t n = size_t(kW) * kH;
  for (int pass = 0; pass < 2; ++pass) {
    std::fill(gui_main_pixels, gui_main_pixels + n, 0x00ABCDEFu);
    step();
    EXPECT_EQ(std::count(gui_main_pixels, gui_main_pixels + n, 0u), static_cast<long>(n)) << pass;
    EXPECT_EQ(gui_full_redraw, redraw_count) << pass;
  }
  const gui_dispatch_hooks_t keep = gui_dispatch_hooks;
  gui_dispatch_hooks = {count_begin, count_end};
  hook_calls[0] = hook_calls[1] = 0;
  step();
  gui_dispatch_hooks = keep;
  EXPECT_EQ(hook_calls[0], 1);
  EXPECT_EQ(hook_calls[1], 1);
  EXPECT_EQ(gui_full_redraw, redraw_count - 1);
  EXPECT_GT(n - static_cast<size_t>(std::count(gui_main_pixels, gui_main_pixels + n, 0u)), n / 100);
  step();
  // A page open over the preview: its text cells are painted shaded, reading the output
  // frame under them, on every pass.
  click_bar(34);
  ASSERT_EQ(gui_menu_open, 1);
  step();
  step();
  const gui_window& m = gui_menu_window;
  int32_t cell = -1;
  for (int32_t r = m.y; r < m.y + m.h && cell < 0; ++r)
    for (int32_t c = m.x; c < m.x + m.w && cell < 0; ++c)
      if (gui_cell.chr[r * gui_cols + c] != 255 && 8 * c + 8 <= screen_width && 8 * r + 8 <= screen_height)
        cell = r * gui_cols + c;
  ASSERT_GE(cell, 0);
  const int32_t cx = 8 * (cell % gui_cols), cy = 8 * (cell / gui_cols);
  auto block = [&] {
    std::vector<uint32_t> b;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) b.push_back(px(cx + x, cy + y));
    return b;
  };
  const std::vector<uint32_t> first = block();
  std::fill(frame.begin(), frame.end(), 0xFFE0C0A0u);
  step();
  EXPECT_NE(block(), first);
  click_bar(34);
  step();
}

TEST_F(MainGui, PageButtonsKeepOnePageOpen) {
  click_bar(34);
  EXPECT_EQ(gui_menu_open, 1);
  click_bar(37);
  EXPECT_EQ(gui_menu_open, 0);
  EXPECT_EQ(gui_structure_open, 1);
  EXPECT_EQ(gui_structure_window.open, 1);
  EXPECT_EQ(gui_menu_window.open, 0);
  click_bar(37);
  EXPECT_EQ(gui_structure_open, 0);
  EXPECT_EQ(gui_menu_open + gui_about_open, 0);
  click_bar(41);
  EXPECT_EQ(gui_about_open, 1);
  click_bar(41);
  EXPECT_EQ(gui_about_open, 0);
}

// A page swapped for another, or closed, leaves none of its pixels: every cell of the page area
// that the next page leaves empty shows the preview (a picture of one colour here, black
// without one), the cells the first page wrote among them, and once no page is open the whole
// preview shows.
void preview_colour_fill(uint32_t* dst, int32_t pitch, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + int64_t{y} * pitch)[x] = 0xFF336699u;
}

TEST_F(MainGui, APageSwappedOrClosedLeavesNoneOfItsPixels) {
  struct page {
    const char* name;
    int32_t icon;  // toolbar column of its button
    uint8_t* open;
  };
  const page pages[3] = {{"MENU", 34, &gui_menu_open}, {"STRUCTURE", 37, &gui_structure_open},
                         {"ABOUT", 41, &gui_about_open}};
  struct preview {
    gui_preview_fill_fn fill;
    uint32_t colour;
  };
  const preview previews[2] = {{preview_colour_fill, 0x336699u}, {nullptr, 0x000000u}};
  // Pixels of the cell that differ from the colour.
  auto off_colour = [&](int32_t c, int32_t r, uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) n += px(8 * c + x, 8 * r + y) != colour;
    return n;
  };
  int32_t uncovered = 0;  // cells the first page wrote and the second left empty
  for (const preview& v : previews) {
    gui_preview_fill = v.fill;
    step();  // the preview shown before any page opens
    for (const page& a : pages)
      for (const page& b : pages) {
        if (&a == &b) continue;
        SCOPED_TRACE(std::string(a.name) + " then " + b.name + (v.fill ? "" : ", no preview"));
        click_bar(a.icon);
        step();
        step();
        std::vector<uint8_t> first(80 * 60);
        for (int32_t r = 0; r < 60; ++r)
          for (int32_t c = 0; c < 80; ++c) first[size_t(r * 80 + c)] = gui_cell.chr[r * gui_cols + c] != 255;
        click_bar(b.icon);
        ASSERT_EQ(*b.open, 1);
        ASSERT_EQ(*a.open, 0);
        for (int32_t pass = 0; pass < 3; ++pass) {
          step();
          int32_t empty = 0;
          for (int32_t r = 0; r < 60; ++r)
            for (int32_t c = 0; c < 80; ++c) {
              if (gui_cell.chr[r * gui_cols + c] != 255) continue;
              ++empty;
              uncovered += pass == 0 && first[size_t(r * 80 + c)];
              ASSERT_EQ(off_colour(c, r, v.colour), 0) << "pass " << pass << ", cell " << c << "," << r;
            }
          ASSERT_GT(empty, 1000);
        }
        click_bar(b.icon);
        ASSERT_EQ(gui_menu_open + gui_structure_open + gui_about_open, 0);
        step();
        step();
        int32_t wrong = 0;
        for (int32_t y = 0; y < 480; ++y)
          for (int32_t x = 0; x < 640; ++x) wrong += px(x, y) != v.colour;
        EXPECT_EQ(wrong, 0);
      }
  }
  EXPECT_GT(uncovered, 1000);
}

// The info line's key focus, at cell 124 of row 95 (the window starts 20 cells further left
// when the preview sits at column 0): a press on its text steps the focus along mix1, mix2,
// mix3, src1, src2, src3, mstr, tool and round; the wheel steps by its notches, either way; a
// focus outside that ring (both rows) stays; trigger mode and a GUI key grab hold it.
TEST_F(MainGui, KeyFocusStepsByClickAndWheel) {
  struct focus_case {
    int32_t from;
    bool press;
    int32_t wheel;
    uint8_t trigger, grab;
    int32_t to;
    const char* text;  // what the line shows afterwards
  };
  const focus_case cases[] = {
      {7, true, 0, 0, 0, 0, "src1"}, {2, true, 0, 0, 0, 3, "mstr"}, {8, true, 0, 0, 0, 5, "mix1"},
      {5, false, -1, 0, 0, 8, "tool"}, {5, false, 2, 0, 0, 7, "mix3"}, {3, false, -3, 0, 0, 0, "src1"},
      {0, false, 9, 0, 0, 1, "src2"}, {4, true, 0, 0, 0, 4, "none"}, {5, true, 0, 1, 0, 5, "TRIG"},
      {5, false, 1, 0, 1, 5, "IGUI"}, {6, false, 0, 0, 0, 6, "mix2"},
  };
  const int32_t keep = input_focus;
  for (const focus_case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << " to " << k.to);
    input_focus = k.from;
    key_trigger_mode = k.trigger;
    gui_key_grab = k.grab;
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = 8 * 124 + 3;
    gui_input.y = 8 * 95 + 3;
    gui_input.left_held = gui_input.left_pressed = k.press ? 1 : 0;
    gui_input.wheel = k.wheel;
    gui_dispatch_input();
    gui_input = gui_input_t{};
    EXPECT_EQ(input_focus, k.to);
    step();
    std::string shown;
    for (int32_t c = 124; c < 128; ++c) shown += static_cast<char>(gui_cell.chr[95 * gui_cols + c]);
    EXPECT_EQ(shown, k.text);
    key_trigger_mode = 0;
    gui_key_grab = 0;
  }
  input_focus = keep;
}

TEST_F(MainGui, StructureDiagramPlacesBoxes) {
  structure_node* t = gui_structure_table(1, 0);
  gui_structure_paint(48, 160, t);
  auto y_of = [&](int32_t id) {
    for (structure_node* n = t; n->id != -1; ++n)
      if (n->id == id) return n->y;
    return -1;
  };
  const int32_t ids[] = {0, 1, 2, 3, 8, 9, 10};
  const int32_t ys[] = {304, 256, 208, 160, 280, 244, 202};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(y_of(ids[i]), ys[i]) << ids[i];
  // Both flags 0: PFX 4 in column 6 after the final correction, output in column 7.
  structure_node* z = gui_structure_table(0, 0);
  gui_structure_paint(48, 160, z);
  for (structure_node* n = z; n->id != -1; ++n) {
    if (n->id == 7) {
      EXPECT_EQ(n->x, 48 + 68 * 6);
    }
    if (n->id == 12) {
      EXPECT_EQ(n->x, 48 + 68 * 7);
    }
  }
}

TEST_F(MainGui, AboutAverageRate) {
  eng_fps_sum = 100 * 50.0f + 100 * 25.0f;
  eng_frame_count = 200;
  uint8_t force = 0;
  EXPECT_STREQ(gui_avg_fps_text(0, &force), "#20#0#2d#37.5#20#~169~~170~#22#AVERAGE FPS");
}

TEST_F(MainGui, FrameRateGraphColumn) {
  // 25.5: a 26-pixel bar (rows 5..30) in the colour half way between entries 25 and 26, the
  // highlight at row 4, grey above.
  gui_upbar_fps_graph_step(25.5f);
  const auto* g = reinterpret_cast<const uint32_t*>(gui_upbar_graph.pixels);
  auto at = [&](int32_t r) { return g[r * 80 + 79] & 0xFFFFFF; };
  const uint32_t colour = uint32_t(23 - 23 * 64 / 127) << 16 | 0xFF00;
  for (int32_t r = 5; r <= 30; ++r) EXPECT_EQ(at(r), colour) << r;
  const uint32_t hl = uint32_t(0x40 + (int32_t((colour >> 16) & 0xFF) - 0x40) * 64 / 127) << 16 |
                      uint32_t(0x40 + (0xFF - 0x40) * 64 / 127) << 8 | uint32_t(0x40 + (0 - 0x40) * 64 / 127);
  EXPECT_EQ(at(4), hl);
  for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(at(r), 0x404040u) << r;
  gui_upbar_fps_graph_step(40.0f);
  for (int32_t r = 0; r <= 30; ++r) EXPECT_EQ(at(r), 0xFFFFFFu) << r;
}
}  // namespace

namespace {
TEST_F(MainGui, MenuResetButtonsAndMidiInit) {
  mix_monoscope = 1;
  for (int32_t row = 0; row < 4; ++row) source_rows[row].source = 2;
  gui_menu_reset_click(1);
  for (int32_t row = 0; row < 4; ++row) EXPECT_EQ(source_rows[row].source, -1) << row;
  EXPECT_EQ(mix_monoscope, 0);
  const int32_t before = midi_reopen_count;
  gui_menu_reset_click(2);
  EXPECT_EQ(midi_reopen_count, before + 1);
  src_rows_init();
}
}  // namespace
