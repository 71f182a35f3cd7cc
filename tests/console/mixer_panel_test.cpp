// The mixer panel, the master window and the info line in the main GUI on its own surface:
// mode buttons and their recorded lines, the map thumbnail's wheel, the map inversion, the
// generator block's wave and pair switches, key focus, blur type, time-distort switch and the
// colour bars' pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "core/midi_controls.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets_pic.h"
#include "console/mixer_art.h"
#include "console/mixer_panel.h"
#include "mixer/master/master.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/xfade.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx.h"
#include "sources/host/source_host.h"
#include "tests/console/main_gui_surface.h"

namespace {
struct recorded {
  std::string name, value;
  uint8_t played;
};
std::vector<recorded> record_list() {
  std::vector<recorded> out;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    if (e->name) out.push_back({e->name, e->value ? e->value : "", e->played});
  return out;
}

// What the stand-in of a mode leaves as its parameter text on select.
const char* select_text = "";
int stand_in_proc(int32_t msg, xfade_ctx* ctx) {
  if ((msg & 0xff) == XFADE_MSG_SELECT) std::snprintf(ctx->param, sizeof ctx->param, "%s", select_text);
  return 0;
}

class MixerPanel : public MainGuiSurface {
 protected:
  int32_t keep_maps = fader_map_count;
  int32_t keep_focus = input_focus;

  void SetUp() override {
    eng_time_ms = 0;
    app_input = input_record{};
    mix_reset();
    rec_clear();
    input_focus = 0;
    key_trigger_mode = 0;
    use_frame(64, 48);
    bring_up();
  }
  void TearDown() override {
    gui_main_shutdown();
    put_back();
    fader_map_count = keep_maps;
    input_focus = keep_focus;
    gui_preview_col = 0;
    key_trigger_mode = 0;
    gui_key_grab = 0;
    midi_touchpad.configured = 0;
    midi_touchpad.mode = 0;
    eng_time_ms = 0;
    mix_reset();
    rec_clear();
    app_input = input_record{};
  }
  void pointer(int32_t x, int32_t y, int32_t held, int32_t pressed, int32_t wheel) {
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = x;
    gui_input.y = y;
    gui_input.left_held = held;
    gui_input.left_pressed = pressed;
    gui_input.wheel = wheel;
    gui_dispatch_input();
  }
  void click(int32_t x, int32_t y) {
    pointer(x, y, 1, 1, 0);
    pointer(x, y, 0, 0, 0);
  }
  // The pixel 3 right and 3 down of cell (col, row) of a fader window (1..3) or the master
  // (4, at column 40 while gui_preview_col is 0).
  static int32_t wx(int32_t window, int32_t col) { return 8 * (20 * (window - 1) + col) + 3; }
  static int32_t wy(int32_t row) { return 8 * (62 + row) + 3; }
  static uint8_t cell_chr(int32_t col, int32_t row) { return gui_cell.chr[row * gui_cols + col]; }
};

// Fader 2's "lum" button sets lumakey and leaves a played "fader2" line with the mode and its
// parameter text ("lumakey" alone when the text is empty); fader 3's button records "fader3".
TEST_F(MixerPanel, ModeButtonSetsTheModeAndRecordsAPlayedLine) {
  const int lum = fader_mode_find("lumakey");
  ASSERT_GE(lum, 0);
  const xfade_proc real = xfade_modes[lum].proc;
  xfade_modes[lum].proc = stand_in_proc;
  struct c {
    const char* text;
    const char* value;
  };
  for (const c& k : {c{"40", "lumakey,40"}, c{"", "lumakey"}}) {
    mix_reset();
    rec_clear();
    select_text = k.text;
    eng_time_ms = 1234;
    click(wx(2, 1 + 0) , wy(11 + 1));
    EXPECT_STREQ(mix_state.fader_state[1].name, "lumakey") << k.text;
    EXPECT_STREQ(mix_state.fader_state[0].name, "cross") << k.text;
    const std::vector<recorded> list = record_list();
    ASSERT_EQ(list.size(), 1u) << k.text;
    EXPECT_EQ(list[0].name, "fader2");
    EXPECT_EQ(list[0].value, k.value);
    EXPECT_EQ(list[0].played, 1);
    EXPECT_EQ(gui_fader_mode_index_n(2), 1);
  }
  xfade_modes[lum].proc = real;
  rec_clear();
  gui_fader_mode_pick_n(3, 4);  // "add"
  EXPECT_STREQ(mix_state.fader_state[2].name, "add");
  std::vector<recorded> list = record_list();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "fader3");
  EXPECT_EQ(list[0].value, "add");
  // The real luma key leaves its own text.
  rec_clear();
  click(wx(1, 1), wy(12));
  EXPECT_STREQ(mix_state.fader_state[0].name, "lumakey");
  list = record_list();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "fader");
  EXPECT_EQ(list[0].value, "lumakey,luma");
  // Fader 3 has no window while the preview column is 0: its place is the master's.
  EXPECT_EQ(gui_mixer_fader_windows[2].open, 0);
  EXPECT_EQ(gui_mixer_master_window.open, 1);
}

// A mode without a button selects none and shows its label; a name not in the table shows
// "???" (with the mode-line prefix on fader 1 only).
TEST_F(MixerPanel, ModeLineAndButtonOfModesWithoutAButton) {
  fader_set_mode_n(1, "stripe");
  EXPECT_EQ(gui_fader_mode_index_n(1), -1);
  EXPECT_STREQ(gui_fader_mode_text_n(1), "~154~#01#STRIPE    ");
  std::snprintf(mix_state.fader_state[0].name, mix_text_len, "nothing");
  std::snprintf(mix_state.fader_state[1].name, mix_text_len, "nothing");
  EXPECT_STREQ(gui_fader_mode_text_n(1), "~154~#01#???");
  EXPECT_STREQ(gui_fader_mode_text_n(2), "???");
  EXPECT_EQ(gui_fader_mode_index_n(2), -1);
  // A button index no mode has does nothing.
  rec_clear();
  gui_fader_mode_pick_n(2, 16);
  EXPECT_TRUE(record_list().empty());
}

// The wheel over a thumbnail steps the fader's map modulo the map count; fader 1 ignores it
// while the third-map switch is on and its fader stands between the ends.
TEST_F(MixerPanel, MapWheelWrapsAndTheThirdMapSwitchHoldsFaderOne) {
  fader_map_count = 10;
  struct c {
    int32_t fader, third, cross, start, wheel, dx, want;
  };
  const c cases[] = {
      {2, 0, 0, 9, 1, 5, 0},    {2, 0, 0, 0, -1, 5, 9},   {2, 0, 0, 1, -4, 5, 7},
      {2, 0, 0, 3, 1, 33, 3},   {1, 1, 128, 4, 1, 5, 4},  {1, 1, 0, 4, 1, 5, 5},
      {1, 1, 255, 4, -1, 5, 3}, {1, 0, 128, 4, 1, 5, 5},  {2, 1, 128, 4, 1, 5, 5},
  };
  for (const c& k : cases) {
    mix_state.fader_map_3rd = k.third;
    mix_state.cross_fade = k.cross;
    int32_t* map = mix_fader(k.fader - 1).map;
    *map = k.start;
    pointer(8 * (20 * (k.fader - 1) + 15) + k.dx, 8 * (62 + 19) + 5, 0, 0, k.wheel);
    EXPECT_EQ(*map, k.want) << k.fader << " " << k.start << " " << k.wheel << " " << k.dx;
  }
}

// "~141~" asks the mixer to invert fader 1's map; twice restores it, and the thumbnail is
// copied again each time.
TEST_F(MixerPanel, InvertButtonTwiceRestoresTheMap) {
  fader_map_entry& e = fader_maps[0];
  const fader_map_entry keep = e;
  const int32_t keep_count = fader_map_count;
  e.thumb = image{};
  e.picture = image{};
  ASSERT_EQ(img_alloc8(&e.thumb, 32, 24), 1);
  ASSERT_EQ(img_alloc8(&e.picture, 8, 4), 1);
  for (int32_t i = 0; i < 32 * 24; ++i) e.thumb.pixels[i] = static_cast<uint8_t>(i * 7);
  for (int32_t i = 0; i < 32; ++i) e.picture.pixels[i] = static_cast<uint8_t>(i * 5);
  const std::vector<uint8_t> thumb(e.thumb.pixels, e.thumb.pixels + 32 * 24);
  fader_map_count = 1;
  mix_state.fader_map = 0;
  for (int n = 1; n <= 2; ++n) {
    click(wx(1, 18), wy(18));
    EXPECT_EQ(mix_state.fader_invert, 1);
    for (int32_t s : gui_fader_thumb_shown) EXPECT_EQ(s, -1);
    fader_auto_prepare(0);
    EXPECT_EQ(mix_state.fader_invert, 0);
    step();
    step();
    for (int32_t i = 0; i < 32 * 24; ++i) {
      const uint8_t want = n == 1 ? static_cast<uint8_t>(255 - thumb[size_t(i)]) : thumb[size_t(i)];
      ASSERT_EQ(e.thumb.pixels[i], want) << n << " " << i;
      ASSERT_EQ(gui_fader_thumbs[0].pixels[i], want) << n << " " << i;
    }
    for (int32_t i = 0; i < 32; ++i)
      ASSERT_EQ(e.picture.pixels[i], n == 1 ? static_cast<uint8_t>(255 - i * 5) : static_cast<uint8_t>(i * 5));
    // The thumbnail on the surface: grey pixels of the copied picture.
    const uint32_t g = gui_fader_thumbs[0].pixels[3 * 32 + 2];
    EXPECT_EQ(px(8 * 15 + 2, 8 * (62 + 19) + 3), g << 16 | g << 8 | g);
  }
  img_free(&e.thumb);
  img_free(&e.picture);
  e = keep;
  fader_map_count = keep_count;
}

// At the panel's start every fader shows its map's thumbnail, map 0 included: a thumbnail of
// grey 77 gives pixels 0x4D4D4D in fader 1's window, not the black of a picture never copied.
TEST_F(MixerPanel, ThumbnailsShowFromTheStartAtMapZero) {
  fader_map_entry& e = fader_maps[0];
  const fader_map_entry keep = e;
  int32_t keep_maps[3];
  for (int32_t f = 0; f < 3; ++f) keep_maps[f] = *mix_fader(f).map;
  e.thumb = image{};
  e.picture = image{};
  ASSERT_EQ(img_alloc8(&e.thumb, 32, 24), 1);
  ASSERT_EQ(img_alloc8(&e.picture, 64, 48), 1);
  std::memset(e.thumb.pixels, 77, 32 * 24);
  fader_map_count = 1;
  for (int32_t f = 0; f < 3; ++f) *mix_fader(f).map = 0;
  gui_main_shutdown();
  bring_up();
  step();
  step();
  for (int32_t f = 0; f < 3; ++f) {
    if (!gui_mixer_fader_windows[f].open) continue;
    for (int32_t i = 0; i < 32 * 24; ++i) ASSERT_EQ(gui_fader_thumbs[f].pixels[i], 77) << f << " " << i;
  }
  EXPECT_EQ(px(8 * 15 + 2, 8 * (62 + 19) + 3), 0x4D4D4Du);
  EXPECT_EQ(px(8 * 35 + 30, 8 * (62 + 19) + 20), 0x4D4D4Du);  // fader 2's, its last column and row
  img_free(&e.thumb);
  img_free(&e.picture);
  e = keep;
  for (int32_t f = 0; f < 3; ++f) *mix_fader(f).map = keep_maps[f];
}

// A snap of the frame into the map the faders show draws its thumbnail anew: every fader
// panel shown copies it again on its next passes.
TEST_F(MixerPanel, FaderSnapRedrawsEveryPanelsThumbnail) {
  fader_map_entry& e = fader_maps[0];
  const fader_map_entry keep = e;
  const int32_t keep_count = fader_map_count;
  const int32_t keep_map = mix_state.fader_map;
  int32_t keep_maps[3];
  for (int32_t f = 0; f < 3; ++f) keep_maps[f] = *mix_fader(f).map;
  e.thumb = image{};
  e.picture = image{};
  ASSERT_EQ(img_alloc8(&e.thumb, 32, 24), 1);
  ASSERT_EQ(img_alloc8(&e.picture, 64, 48), 1);
  for (int32_t i = 0; i < 32 * 24; ++i) e.thumb.pixels[i] = static_cast<uint8_t>(i * 7);
  fader_map_count = 1;
  mix_state.fader_map = 0;
  for (int32_t f = 0; f < 3; ++f) *mix_fader(f).map = 0;
  for (int32_t& s : gui_fader_thumb_shown) s = -1;
  step();
  step();
  // Fader 3's panel shows only with the preview column; the shown ones copy.
  int32_t shown = 0;
  for (int32_t f = 0; f < 3; ++f)
    if (gui_mixer_fader_windows[f].open) {
      ASSERT_EQ(gui_fader_thumbs[f].pixels[5], 35) << f;
      ++shown;
    }
  ASSERT_GE(shown, 2);
  std::vector<uint32_t> white(size_t(64) * 48, 0x00FFFFFFu);
  uint32_t* frame_ptr = white.data();
  pe_settings b{};
  pe_settings_defaults(&b);
  b.fader_snap_take = 1;
  source_ctx ctx{};
  ctx.frame = &frame_ptr;
  ctx.params = &b;
  pe_fader_snap_process(&ctx);
  ASSERT_EQ(e.picture.pixels[0], pe_grey_of_sum[765]);
  const std::vector<uint8_t> snapped(e.thumb.pixels, e.thumb.pixels + 32 * 24);
  ASSERT_NE(snapped[5], 35);
  step();
  step();
  for (int32_t f = 0; f < 3; ++f)
    if (gui_mixer_fader_windows[f].open) {
      EXPECT_EQ(std::vector<uint8_t>(gui_fader_thumbs[f].pixels, gui_fader_thumbs[f].pixels + 32 * 24), snapped) << f;
    }
  img_free(&e.thumb);
  img_free(&e.picture);
  e = keep;
  fader_map_count = keep_count;
  mix_state.fader_map = keep_map;
  for (int32_t f = 0; f < 3; ++f) *mix_fader(f).map = keep_maps[f];
}

// The wave label cycles sin, saw, sqr, trg, sin; a wave of 5 shows trg and steps to 2.
TEST_F(MixerPanel, WaveLabelCycles) {
  param_gen& g = mix_state.cross_fade_gen;
  g.wave = 0;
  const uintptr_t arg = reinterpret_cast<uintptr_t>(&g);
  const char* const names[] = {"#02#saw", "#02#sqr", "#02#trg", "#02#sin"};
  for (const char* want : names) {
    click(wx(1, 13), wy(29));
    EXPECT_STREQ(gui_gen_wave_text(arg, nullptr), want);
  }
  g.wave = 5;
  EXPECT_STREQ(gui_gen_wave_text(arg, nullptr), "#02#trg");
  click(wx(1, 13), wy(29));
  EXPECT_EQ(g.wave, 2);
}

// A click on the label of the rand/len pair (bar or number) flips the generator's second panel
// switch; the freq/off pair the first.
TEST_F(MixerPanel, PairLabelsFlipThePanelSwitches) {
  param_gen& g = mix_state.cross_fade2_gen;
  ASSERT_EQ(g.panel[0], 0);
  ASSERT_EQ(g.panel[1], 0);
  click(wx(2, 1), wy(27 + 4));  // "r" under the bar
  EXPECT_EQ(g.panel[1], 1);
  EXPECT_EQ(g.panel[0], 0);
  step();
  EXPECT_EQ(cell_chr(20 + 1, 62 + 27 + 4), 'l');
  click(wx(2, 1), wy(27 + 4));
  EXPECT_EQ(g.panel[1], 0);
  click(wx(2, 5), wy(27 + 4));  // "f"
  EXPECT_EQ(g.panel[0], 1);
  click(8 * (20 + 9) + 24 + 2, wy(27 + 1));  // the label of the rand/len number
  EXPECT_EQ(g.panel[1], 1);
  click(8 * (20 + 9) + 24 + 2, wy(27 + 3));  // freq/off number
  EXPECT_EQ(g.panel[0], 0);
}

// KEYfocus steps through 5, 6, 7, 0, 1, 2, 3, 8 by a click or the wheel; a focus outside the
// ring, trigger mode and a grabbed keyboard leave it alone.
TEST_F(MixerPanel, KeyFocusClicksAndWheel) {
  const int32_t x = 8 * 124 + 2, y = 8 * 95 + 3;
  struct c {
    int32_t from, wheel, trigger, want;
  };
  const c cases[] = {{7, 0, 0, 0}, {2, 0, 0, 3}, {8, 0, 0, 5}, {5, -1, 0, 8},
                     {4, 0, 0, 4}, {0, 2, 0, 2}, {1, 0, 1, 1}};
  for (const c& k : cases) {
    input_focus = k.from;
    key_trigger_mode = static_cast<uint8_t>(k.trigger);
    if (k.wheel)
      pointer(x, y, 0, 0, k.wheel);
    else
      click(x, y);
    EXPECT_EQ(input_focus, k.want) << k.from << " " << k.wheel;
  }
  key_trigger_mode = 1;
  EXPECT_STREQ(gui_key_focus_text(0, nullptr), "#C4#TRIG");
  key_trigger_mode = 0;
  gui_key_grab = 1;
  EXPECT_STREQ(gui_key_focus_text(0, nullptr), "#B7#IGUI");
  gui_key_grab = 0;
  input_focus = 4;
  EXPECT_STREQ(gui_key_focus_text(0, nullptr), "none");
  input_focus = 7;
  EXPECT_STREQ(gui_key_focus_text(0, nullptr), "#E7#mix3");
  step();
  const char* shown = "mix3";
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(cell_chr(124 + i, 95), shown[i]);
}

// With the touch-pad off the line shows no PAD text; on, its target's name.
TEST_F(MixerPanel, PadFocusOnlyWithTheTouchPad) {
  step();
  for (int32_t c = 96; c < 115; ++c) EXPECT_NE(cell_chr(c, 95), 'P') << c;
  midi_touchpad.configured = 1;
  midi_touchpad.mode = 2;
  gui_main_bringup(kW, kH);
  step();  // the display's two start clears
  step();
  step();
  const char* label = "PADfocus:";
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(cell_chr(96 + i, 95), label[i]);
  const char* target = "con-brt";
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(cell_chr(105 + i, 95), target[i]);
  struct c {
    uint8_t mode;
    int32_t mouse;
    const char* text;
  };
  const c cases[] = {{0, 0, "       "}, {10, -1, "#80#src1#01#pfx"}, {10, 1, "#80#src1#00#    "},
                     {13, -1, "#F7#mst#01# pfx"}, {13, 0, "#F7#mst#00# #F7#src"}, {14, 0, "undefed"}};
  for (const c& k : cases) {
    midi_touchpad.mode = k.mode;
    midi_touchpad.mouse_target = k.mouse;
    EXPECT_STREQ(gui_pad_focus_text(0, nullptr), k.text) << int(k.mode);
  }
  midi_touchpad.mouse_target = -1;
  midi_touchpad.configured = 0;
  EXPECT_STREQ(gui_pad_focus_text(0, nullptr), "");
}

// "gs" records "blur" "gausian", shows the check glyph, and nine choices fill the history and
// overwrite its first entry.
TEST_F(MixerPanel, BlurTypeRecordsAndFillsTheHistory) {
  for (int32_t i = 0; i < mix_history_len; ++i)
    std::snprintf(mix_state.blur_method_history[i], mix_text_len, "old%d", i);
  mix_state.blur_method_history_pos = 0;
  const int32_t x = wx(3, 7 + 8), y = wy(13 + 1);
  for (int32_t n = 1; n <= 9; ++n) {
    if (n == 9) std::snprintf(mix_state.blur_method_history[0], mix_text_len, "motion");
    click(x, y);
    EXPECT_STREQ(mix_state.blur_method, "gausian");
    EXPECT_EQ(mix_state.blur_method_history_pos, n % mix_history_len);
  }
  for (int32_t i = 0; i < mix_history_len; ++i) EXPECT_STREQ(mix_state.blur_method_history[i], "gausian") << i;
  const std::vector<recorded> list = record_list();
  ASSERT_EQ(list.size(), 9u);
  for (const recorded& r : list) {
    EXPECT_EQ(r.name, "blur");
    EXPECT_EQ(r.value, "gausian");
    EXPECT_EQ(r.played, 1);
  }
  EXPECT_EQ(gui_blur_type_index(), 5);
  step();
  EXPECT_EQ(cell_chr(40 + 7 + 8 + 2, 62 + 14), 251);
}

// The time-distort switch turned on selects "aa"; off selects no type.
TEST_F(MixerPanel, TimeDistortSwitch) {
  mix_state.time_distort_type = 0;
  step();
  click(wx(3, 27), wy(15));
  EXPECT_EQ(mix_state.time_distort_type, 1);
  EXPECT_EQ(gui_tdist_type_index(), 0);
  step();
  gui_tdist_type_pick(2);
  EXPECT_EQ(mix_state.time_distort_type, 3);
  step();
  click(wx(3, 27), wy(15));
  EXPECT_EQ(mix_state.time_distort_type, 0);
  EXPECT_EQ(gui_tdist_type_index(), -1);
  gui_tdist_type_pick(3);
  EXPECT_EQ(mix_state.time_distort_type, 0);
}

// "colorize" 127 fills the whole colorize bar with the pure hue; 64 fills the lower 16 rows with
// the hue blended halfway to white and leaves the rest grey 48.
TEST_F(MixerPanel, ColorizeBarPixels) {
  struct c {
    int32_t colorize, colour, filled;
  };
  for (const c& k : {c{127, 40, 32}, c{64, 200, 16}, c{0, 90, 0}}) {
    mix_state.colorize = k.colorize;
    mix_state.colorize_color = k.colour;
    step();
    step();
    const mix_rgb h = hue_wheel[k.colour];
    auto mix = [&](uint8_t v) { return uint32_t(255 - (255 - v) * k.colorize / 127); };
    const uint32_t want = mix(h.r) << 16 | mix(h.g) << 8 | mix(h.b);
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 40; ++x)
        ASSERT_EQ(px(8 * 41 + x, 8 * (62 + 7) + y), y >= 32 - k.filled ? want : 0x303030u)
            << k.colorize << " " << x << "," << y;
  }
}

// The colour bar: the hue strip at a quarter of its brightness but for the value's row.
TEST_F(MixerPanel, ColourBarMarksItsRow) {
  image art{};
  gui_art_make(gui_mixer_art[0], &art);
  mix_state.colorize_color = 100;  // level 100 x 32 / 256 = 12: row 19
  step();
  step();
  const auto* a = reinterpret_cast<const uint32_t*>(art.pixels);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const uint32_t v = a[y * 40 + x] & 0xFFFFFF;
      const uint32_t quarter = ((v >> 16 & 255) / 4) << 16 | ((v >> 8 & 255) / 4) << 8 | (v & 255) / 4;
      ASSERT_EQ(px(8 * (40 + 21) + x, 8 * (62 + 7) + y), y == 19 ? v : quarter) << x << "," << y;
    }
  img_free(&art);
}

// With a preview column the panel is wider: fader 3 has its window at column 40, its buttons
// record "fader3", the master moves to 60 and the info line's CF3 bar goes.
TEST_F(MixerPanel, PreviewColumnShowsFaderThree) {
  // Without it, the CF3 bar (64 pixels at column 85) reaches fader 3.
  click(8 * 85 + 60, 8 * 95 + 3);
  EXPECT_EQ(mix_state.cross_fade3, 255 * 60 / 63);
  gui_preview_col = 1;
  gui_main_bringup(kW, kH);
  step();  // the display's two start clears
  step();
  step();
  step();
  EXPECT_EQ(gui_mixer_all_window.w, 100);
  EXPECT_EQ(gui_mixer_fader_windows[2].open, 1);
  EXPECT_EQ(gui_mixer_fader_windows[2].x, 40);
  EXPECT_EQ(gui_mixer_master_window.x, 60);
  rec_clear();
  click(wx(3, 1), wy(12));  // fader 3's "lum"
  EXPECT_STREQ(mix_state.fader_state[2].name, "lumakey");
  const std::vector<recorded> list = record_list();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "fader3");
  // KEYfocus at its own column 144.
  input_focus = 5;
  click(8 * 144 + 2, 8 * 95 + 3);
  EXPECT_EQ(input_focus, 6);
  // The CF3 bar (column 85) takes no input.
  mix_state.cross_fade3 = 0;
  click(8 * 85 + 60, 8 * 95 + 3);
  EXPECT_EQ(mix_state.cross_fade3, 0);
  gui_main_shutdown();
  gui_preview_col = 0;
}

// Pictures and the ground stay on the surface once the redraw passes are over: the text cells
// over the ground are painted again, the blank ones are not.
TEST_F(MixerPanel, BarsAndGroundOutlastTheRedrawPasses) {
  mix_state.fader_key_level = 0;
  mix_state.fader2_key_level = 127;
  for (int i = 0; i < 6; ++i) step();
  // Key-level bars (16 x 8 at cell 11, 25 of each fader window): empty grey 64, full 255.
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      ASSERT_EQ(px(8 * 11 + x, 8 * (62 + 25) + y), 0x404040u) << x << "," << y;
      ASSERT_EQ(px(8 * 31 + x, 8 * (62 + 25) + y), 0xFFFFFFu) << x << "," << y;
    }
  // The white outline of the first fader column, and text over the ground.
  EXPECT_EQ(px(0, 8 * 62 + 100), 0xFFFFFFu);
  EXPECT_EQ(px(159, 8 * 62 + 100), 0xFFFFFFu);
  EXPECT_EQ(px(100, 8 * 62 + 263), 0xFFFFFFu);
  int32_t lit = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8 * 6; ++x) lit += px(8 * 8 + x, 8 * (62 + 3) + y) != 0;  // "fader1"
  EXPECT_GT(lit, 20);
  // The information view beside the master's lower part keeps its pictures.
  lit = 0;
  for (int32_t y = 712; y < 760; ++y)
    for (int32_t x = 488; x < 640; ++x) lit += px(x, y) != 0;
  EXPECT_GT(lit, 100);
}

// The generated bar pictures: the hue wheel, eight entries a row, entry 0 at the bottom.
TEST(MixerArt, HueStripsOfTheirSizes) {
  for (const gui_art_entry& e : gui_mixer_art) {
    image pic{};
    ASSERT_EQ(gui_art_make(e, &pic), 1);
    ASSERT_EQ(pic.width, e.w);
    ASSERT_EQ(pic.height, 32);
    const auto* p = reinterpret_cast<const uint32_t*>(pic.pixels);
    for (int32_t y = 0; y < 32; ++y) {
      const mix_rgb c = mix_hue_palette[(31 - y) * 8 + 4];
      const uint32_t want = 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      for (int32_t x = 0; x < e.w; ++x) ASSERT_EQ(p[y * e.w + x], want) << e.name << " " << x << "," << y;
    }
    img_free(&pic);
  }
  // A missing file is drawn in code at its size.
  image pic{};
  gui_mixer_art_load("wmix_keycl.tga", &pic);
  EXPECT_EQ(pic.width, 16);
  EXPECT_EQ(pic.height, 32);
  EXPECT_NE(pic.pixels, nullptr);
  img_free(&pic);
}
}  // namespace
