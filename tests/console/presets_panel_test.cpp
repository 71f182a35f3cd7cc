// The PRESETS panel on the main GUI: selections with their scene fade and delay, the auto-play
// flags, the name picture a MIDI launch prints, the note labels and "update".
#include "tests/console/panel_fixture.h"

#include "control/lp_grid.h"
#include "gfx/scale.h"
#include "gui/gui_art.h"
#include "gui/gui_font.h"
#include "control/mix_control.h"
#include "mixer/mixer_state.h"

namespace {
using Presets = PanelTest;

// A left click posts the scene fade at once and schedules the preset (half the fade ahead for
// "motion", whether or not the fade is on); the runner plays the preset's lines when it is due.
TEST_F(Presets, LeftClickPostsTheSceneFadeAndSchedulesThePreset) {
  struct c {
    uint8_t xfade, type;
    int32_t time;
    int32_t delay;
    std::vector<rec_seen> posted;
  };
  const c cases[] = {
      {1, 5, 1001, 500, {{2000, "fx_scene_fade", "1001,motion,10", 0}}},
      {0, 5, 1001, 500, {}},
      {1, 1, 3000, 0, {{2000, "fx_scene_fade", "3000,adds,10", 0}}},
      {1, 6, 250, 0, {{2000, "fx_scene_fade", "250,adds_blur,10", 0}}},
  };
  put_slot(0, 3, "one.crs", "mixer,blur,7\r\n", 0x2040F0);
  for (const c& k : cases) {
    rec_clear();
    lp_pending_script = nullptr;
    eng_time_ms = 2000;
    presets_state.xfade = k.xfade;
    presets_state.xfade_type = k.type;
    presets_state.xfade_time = k.time;
    click(icon_x(3) + 20, icon_y(3) + 20);
    EXPECT_EQ(recorded(), k.posted) << int(k.type);
    EXPECT_STREQ(lp_pending_script, lp_banks[0].slots[3].script);
    EXPECT_EQ(lp_pending_time, 2000 + k.delay);
    EXPECT_STREQ(presets_state.last_name, "one.crs");
    // Not before its time; in the frame it is due its lines are in the list at that time.
    eng_time_ms = 2000 + k.delay - 1;
    lp_run_pending();
    if (k.delay) { EXPECT_NE(lp_pending_script, nullptr); }
    eng_time_ms = 2000 + k.delay;
    lp_run_pending();
    EXPECT_EQ(lp_pending_script, nullptr);
    bool found = false;
    for (const rec_seen& e : recorded()) found |= e.name == "mixer" && e.time == 2000 + k.delay;
    EXPECT_TRUE(found) << int(k.type);
  }
}

// A right click flips the slot's auto-play flag and shows the frame over it; it selects
// nothing. Clicks on an unused slot do nothing.
TEST_F(Presets, RightClickFlipsAutoPlayWithoutSelecting) {
  put_slot(0, 9, "two.crs", "mixer,blur,3\r\n", 0x30C060);
  presets_state.xfade = 1;
  gui_presets_redraw();
  step();
  step();
  const int32_t x = icon_x(9), y = icon_y(9);
  EXPECT_EQ(px(x + 33, y + 4), 0x30C060u);
  click(x + 20, y + 20, 1);
  EXPECT_EQ(lp_slot_selected(0, 9), 1);
  EXPECT_EQ(lp_pending_script, nullptr);
  EXPECT_STREQ(presets_state.last_name, "");
  EXPECT_TRUE(recorded().empty());
  step();
  step();
  EXPECT_EQ(px(x + 33, y + 4), 0xFFE000u);  // the auto-play frame's corner mark
  EXPECT_EQ(px(x + 20, y + 12), 0x30C060u);  // grey of the frame is see-through
  click(x + 20, y + 20, 1);
  EXPECT_EQ(lp_slot_selected(0, 9), 0);
  for (int32_t button : {0, 1}) click(icon_x(10) + 20, icon_y(10) + 20, button);
  EXPECT_EQ(lp_slot_selected(0, 10), 0);
  EXPECT_EQ(lp_pending_script, nullptr);
  EXPECT_TRUE(recorded().empty());
}

// A MIDI pad launch selects as a click does and prints the name into the name picture, which
// the panel shows at its cell.
TEST_F(Presets, MidiPadLaunchSelectsAndPrintsTheName) {
  put_slot(1, 5, "intro.crs", "mixer,blur,9\r\n", 0, 60);
  presets_state.xfade = 1;
  presets_state.xfade_type = 0;
  presets_state.xfade_time = 1200;
  eng_time_ms = 700;
  mix_launch_preset(61);  // no slot has it
  EXPECT_EQ(lp_pending_script, nullptr);
  mix_launch_preset(60);
  EXPECT_STREQ(lp_pending_script, lp_banks[1].slots[5].script);
  EXPECT_EQ(lp_pending_time, 700);
  EXPECT_EQ(presets_state.last_bank, 1);
  EXPECT_EQ(presets_state.last_slot, 5);
  EXPECT_EQ(recorded(), (std::vector<rec_seen>{{700, "fx_scene_fade", "1200,cross,10", 0}}));
  image expect{};
  ASSERT_TRUE(img_alloc8(&expect, 246, 8));
  gui_image_print_text(&expect, 255, 0, 1, 0, "intro.crs");
  const image& name = presets_state.name_picture;
  ASSERT_NE(name.pixels, nullptr);
  ASSERT_EQ(name.width, 246);
  EXPECT_EQ(std::memcmp(name.pixels, expect.pixels, 246 * 8), 0);
  int32_t ink = 0;
  for (int32_t i = 0; i < 246 * 8; ++i) ink += expect.pixels[i] != 0;
  EXPECT_GT(ink, 20);
  step();
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 246; ++x)
      ASSERT_EQ(px(8 * 135 + x, 8 * 56 + y), expect.pixels[y * 246 + x] * 0x010101u) << x << "," << y;
  img_free(&expect);
}

TEST(PresetsNoteLabel, NamesAndOctaves) {
  struct c {
    int32_t option;
    const char* text;
  };
  const c cases[] = {{60, "c  3"}, {61, "c## 3"}, {0, "c -2"}, {13, "c##-1"},
                     {127, "g  8"}, {71, "b  3"}, {128, "none"}};
  for (const c& k : cases) EXPECT_STREQ(gui_presets_note_label(k.option), k.text) << k.option;
}

// "update" rewrites the last selected preset's own state file; no new state appears.
TEST_F(Presets, UpdateRewritesTheLastPresetsFileInPlace) {
  testsup::write_file("mine.crs", "mixer,blur,1\r\n");
  ASSERT_EQ(lp_add_preset("mine.crs", 0), 0);
  int32_t bank = -1, slot = -1;
  ASSERT_EQ(lp_find_by_name("mine.crs", &bank, &slot), 0);
  gui_presets_select(bank, slot);
  click(preset_cell_x(28), preset_cell_y(52));
  EXPECT_EQ(snap_state_request, 1);
  EXPECT_EQ(state_snap_slot, bank * lp_slots_per_bank + slot);
  state_snap_serve(frame_output);
  EXPECT_EQ(state_snap_slot, -1);
  const std::string now = testsup::read_file("mine.crs");
  EXPECT_NE(now, "mixer,blur,1\r\n");
  EXPECT_EQ(now.rfind("source,down,", 0), 0u) << now;
  int status = -1;
  EXPECT_EQ(testsup::run_command("find . -name 'vexa-*' | wc -l", &status), "0\n");
}

// A state written from the output frame shows its icon in the grid at once, with no page
// change: a new state in an empty slot, and a state rewritten over its own slot.
TEST_F(Presets, AWrittenStateShowsItsIconAtOnce) {
  std::snprintf(rec_state_dir, sizeof rec_state_dir, "state");
  img_build_bilinear_weights();  // the thumbnail's scaler, as the engine's start-up builds it
  const int32_t x = icon_x(0) + 20, y = icon_y(0) + 20;
  const uint32_t colours[2] = {0xFF102030u, 0xFF806040u};
  for (int pass = 0; pass < 2; ++pass) {
    const uint32_t colour = colours[pass];
    std::fill(frame.begin(), frame.end(), colour);
    if (pass == 1) state_snap_slot = 0;  // "update": slot 0's own file is rewritten
    snap_state_request = 1;
    state_snap_serve(frame_output);
    snap_state_request = 0;
    ASSERT_TRUE(lp_slot_used(0, 0));
    EXPECT_FALSE(lp_slot_used(0, 1));
    const image& thumb = lp_banks[0].slots[0].thumbnail;
    ASSERT_NE(thumb.pixels, nullptr);
    const uint32_t shown = reinterpret_cast<const uint32_t*>(thumb.pixels)[20 * thumb.width + 20] & 0xFFFFFF;
    EXPECT_NEAR(int(shown & 255), int(colour & 255), 1);  // the uniform frame through the scaler
    ASSERT_NE(shown, px(x, y));
    step();
    step();
    EXPECT_EQ(px(x, y), shown) << std::hex << colour;
  }
}

// An autochange time of 0 from the MIDI control is kept at 1 ms.
TEST_F(Presets, AutochangeTimeStaysAboveZero) {
  gui_presets_set_autochange_time(0);
  EXPECT_EQ(presets_state.autochange_time, 1);
  EXPECT_EQ(mix_midi_control_apply("midi_presets_autochange_time", 0), 1);
  EXPECT_EQ(presets_state.autochange_time, 1);
  EXPECT_EQ(mix_midi_control_apply("midi_presets_autochange_time", 4), 1);
  EXPECT_EQ(presets_state.autochange_time, 1000);
}
}  // namespace

namespace {
// The panels' pictures drawn in code (the generator writes the same into the pack): sizes, the
// see-through grey of the auto-play frame and the black around the handle heads.
TEST(PanelArt, PicturesHaveTheirSizesAndKeys) {
  struct c {
    const char* name;
    int32_t w, h;
  };
  const c cases[] = {{"pst.tga", 376, 8},  {"pst_sel.tga", 40, 40},  {"pst_noicon.tga", 40, 40},
                     {"tml.tga", 1568, 120}, {"tml_cur.tga", 21, 10}, {"tml_buttons.tga", 44, 44}};
  for (const c& k : cases) {
    const gui_art_entry* e = gui_art_find(k.name);
    ASSERT_NE(e, nullptr) << k.name;
    EXPECT_EQ(e->w, k.w) << k.name;
    EXPECT_EQ(e->h, k.h) << k.name;
  }
  auto at = [](const image& p, int32_t x, int32_t y) {
    return reinterpret_cast<const uint32_t*>(p.pixels)[y * p.width + x] & 0xFFFFFF;
  };
  image sel{}, cur{}, buttons{};
  ASSERT_EQ(gui_art_make(*gui_art_find("pst_sel.tga"), &sel), 1);
  EXPECT_EQ(at(sel, 20, 20), 0x808080u);
  EXPECT_NE(at(sel, 0, 20), 0x808080u);
  ASSERT_EQ(gui_art_make(*gui_art_find("tml_cur.tga"), &cur), 1);
  EXPECT_EQ(at(cur, 4, 2), 0xFFA000u);  // cursor head
  EXPECT_EQ(at(cur, 0, 9), 0u);         // black: see-through
  ASSERT_EQ(gui_art_make(*gui_art_find("tml_buttons.tga"), &buttons), 1);
  // The four looks of the play button differ.
  EXPECT_NE(at(buttons, 3, 5), at(buttons, 3, 16));
  EXPECT_NE(at(buttons, 3, 16), at(buttons, 3, 27));
  for (image* p : {&sel, &cur, &buttons}) img_free(p);
}
}  // namespace

namespace {
// With TIMELINE mode on a left click also adds the preset as a cue at the cursor; "replace"
// puts the last selected preset (its own bank, not the page shown) into the selected cue.
TEST_F(Presets, TimelineModeAddsCuesAndReplaceUsesTheLastPresetsBank) {
  put_slot(0, 2, "a.crs", "mixer,blur,1\r\n", 0x101080);
  put_slot(3, 7, "b.crs", "mixer,blur,2\r\n", 0, 50);
  click(preset_cell_x(1), preset_cell_y(52));  // "TIMELINE mode"
  ASSERT_EQ(timeline_mode_on, 1);
  timeline_cursor = 7000;
  click(icon_x(2) + 20, icon_y(2) + 20);
  ASSERT_EQ(timeline_state.count, 1);
  EXPECT_STREQ(timeline_state.cues[0].name, "a.crs");
  EXPECT_EQ(timeline_state.cues[0].time, 7000);
  gui_timeline_select_cue(0);
  presets_state.page = 1;
  mix_launch_preset(50);  // bank 3 while page 1 is shown
  EXPECT_EQ(timeline_state.count, 1);  // a MIDI launch adds no cue
  click(preset_cell_x(18), preset_cell_y(52));  // "replace"
  EXPECT_STREQ(timeline_state.cues[0].name, "b.crs");
  EXPECT_EQ(timeline_state.cues[0].bank, 3);
  EXPECT_EQ(timeline_state.cues[0].slot, 7);
  EXPECT_EQ(timeline_state.cues[0].time, 7000);
}
}  // namespace
