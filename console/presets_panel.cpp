/*
 * Shows one bank of presets at a time as a thumbnail grid, with the autochange, crossfade,
 * timeline and MIDI note controls below it. The widgets are static descriptors placed by one
 * layout table. Some edit presets_state directly, while others go through small get and set
 * functions where a change needs checking or a follow-up. Grid callbacks take a cell number and
 * combine it with presets_state.page, so a page change has to repaint the grid. gui_presets_build
 * resets most of the settings before it creates the window.
 */
#include "console/presets_panel.h"

#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/launcher.h"
#include "control/state_write.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/rng.h"
#include "gui/gui.h"
#include "gui/gui_art.h"
#include "gui/gui_font.h"
#include "console/gui_main.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_text_repaint.h"
#include "gui/gui_widgets.h"
#include "control/timeline.h"
#include "mixer/mixer_state.h"

gui_window gui_presets_window{};
image gui_presets_sel{}, gui_presets_noicon{};

namespace {
image background{};
const uint8_t panel_rgb[3] = {192, 0, 255};
const uint8_t white_rgb[3] = {255, 255, 255};
const uint8_t black_rgb[3] = {0, 0, 0};
constexpr int32_t name_w = 246, name_h = 8;

void background_pixels(int32_t x, int32_t y, gui_w_custom*) {
  // The order matters: the fill comes first, and the picture, border and divider go on top. The
  // divider at y 384 is where the grid's space ends: it starts at row 2, or y 16, and 8 cells at a
  // pitch of 46 take 368 pixels.
  gui_fill_rect(x, y, 376, 432, black_rgb);
  gui_pattern_frame(x, y + 8, 376, 424, 16);
  gui_blit(x, y, -1, -1, &background, 0, 0);
  gui_rect(x, y + 8, 376, 424, panel_rgb);
  gui_line_dotted(x, y + 384, x + 375, y + 384, 2, panel_rgb);
  // The fill came after this pass's cells: the panel's text is painted again over it.
  gui_cells_repaint_text(x / 8, y / 8, 47, 54);
}
// Text must not cover the grid.
void background_cells(int32_t col, int32_t row, gui_w_custom*) { gui_cells_clear(col + 1, row + 2, 45, 51); }

int32_t slot_exists(int32_t i) { return lp_slot_used(presets_state.page, i); }
// Cells are 46 pixels apart but only the 40 x 40 thumbnail counts as a hit, so the 6 pixel gaps
// belong to no slot.
int32_t slot_hit(int32_t, int32_t x, int32_t y) { return gui_mouse_in(x, y, x + 39, y + 39); }
void slot_draw(int32_t i, int32_t exists, int32_t x, int32_t y, int32_t hovered);
void slot_click(int32_t i, int32_t, int32_t button);

int32_t autochange_get() { return presets_state.autochange; }
void autochange_set(int32_t v) {
  presets_state.autochange = v ? 1 : 0;
  // Switching off leaves the timer and last step alone. Switching on restarts both, with -1
  // standing for no step yet, so an earlier run cannot affect the first change.
  if (!v) return;
  presets_state.autochange_timer = 0;
  presets_state.autochange_last_step = -1;
}
int32_t mode_get() { return presets_state.autochange_mode; }
void mode_set(int32_t v) { presets_state.autochange_mode = v; }
int32_t page_get() { return presets_state.page; }
// Choosing the page already shown does nothing. A new page repaints the whole grid, since every
// cell now stands for another slot.
void page_set(int32_t v) {
  if (v < 0 || v >= lp_bank_count || v == presets_state.page) return;
  presets_state.page = v;
  gui_presets_redraw();
}
// The time widget has already changed the variable in place; passing the value on lets the setter
// act on it.
void autochange_time_changed() { gui_presets_set_autochange_time(presets_state.autochange_time); }
void replace_click() { gui_timeline_set_cue_slot(presets_state.last_bank, presets_state.last_slot); }
void update_click() {
  // The state writer rewrites the last preset's own file in place.
  if (presets_state.last_name[0])
    state_snap_slot = presets_state.last_bank * lp_slots_per_bank + presets_state.last_slot;
  snap_state_request = 1;
}
// The widget has 129 options: 0..127 are notes and 128 is none. None is stored as 255 by note_set
// and comes back as 128, because a stored value below 0 or above 127 counts as none.
int32_t note_get() { return mix_state.midi_note < 0 || mix_state.midi_note > 127 ? 128 : mix_state.midi_note; }
void note_set(int32_t v) { mix_state.midi_note = v < 0 || v > 127 ? 255 : v; }

const gui_cycle_entry autochange_labels[] = {{"#00#autochange~166~#05#~160~~161~", "^HELP^"},
                                              {"#00#autochange~166~#01#~162~~163~", "^HELP^"}};
const gui_option mode_options[] = {{"#0a#~183~#00#~24~#0a#~182~", ""},
                                   {"#0a#~183~#00#~25~#0a#~182~", ""},
                                   {"~24~+~25~", ""},
                                   {"rnd", ""}};
const gui_option page_options[] = {{"PAGE ~1~", "^HELP^"}, {"PAGE ~2~", "^HELP^"}, {"PAGE ~3~", "^HELP^"},
                                   {"PAGE ~4~", "^HELP^"}, {"PAGE ~5~", "^HELP^"}, {"PAGE ~6~", "^HELP^"},
                                   {"PAGE ~7~", "^HELP^"}, {"PAGE ~8~", "^HELP^"}};
const gui_option xfade_options[] = {{"cross ", ""}, {"addsat", ""}, {" blow ", ""}, {"shift ", ""},
                                    {"block ", ""}, {"motion", ""}, {"adsblr", ""}};

gui_w_custom w_background{0, background_pixels, background_cells, nullptr, 0};
gui_w_icongrid w_grid{8, 8, 6, 0, slot_exists, 46, 46, slot_draw, slot_click, slot_hit, "^HELP^", 0, 0, 0};
gui_w_cycle w_autochange{2, 0, autochange_get, autochange_set, autochange_labels};
gui_w_time w_autochange_time{&presets_state.autochange_time, "#02#~169~~170~time", 15, 59999, 1,
                             autochange_time_changed, "", -1, 0, 0, 0, 0};
gui_w_choicefn w_mode{4, mode_get, mode_set, -1, mode_options};
gui_w_choicefn w_page{8, page_get, page_set, -1, page_options};
gui_w_toggle w_timeline_mode{&timeline_mode_on, -1, "#05#TIMELINE mode~166~#05#~160~~161~", "^HELP^",
                             "#0a#TIMELINE mode~166~#01#~162~~163~", "^HELP^"};
gui_w_button w_replace{"#09#~175~replace~134~", replace_click, ""};
gui_w_button w_update{"#09#~175~update~134~", update_click, ""};
gui_w_label w_last{"#0b#last~181~"};
gui_w_picture w_name{&presets_state.name_picture, "^DESC^", nullptr, nullptr, 0};
gui_w_toggle w_xfade{&presets_state.xfade, -1, "#02#xfade~166~#05#~160~~161~", "^desc^",
                     "#02#xfade~166~#01#~162~~163~", "^desc^"};
gui_w_time w_xfade_time{&presets_state.xfade_time, "#02#~169~~170~time", 15, 59999, 1, nullptr, "", -1, 0, 0, 0, 0};
gui_w_choice w_xfade_type{7, &presets_state.xfade_type, -1, xfade_options};
gui_w_label w_midi{"#02#midi"};
gui_w_choicelbl w_note{129, nullptr, -1, gui_presets_note_label, note_get, note_set};

// The entry of type -1 ends the table, so new widgets go before it.
const gui_layout_row layout[] = {
    {GUI_W_CUSTOM, 0, 0, &w_background},     {GUI_W_ICONGRID, 0, 2, &w_grid},
    {GUI_W_CYCLE, 1, 49, &w_autochange},     {GUI_W_TIME, 15, 49, &w_autochange_time},
    {GUI_W_CHOICEFN, 28, 49, &w_mode},       {GUI_W_CHOICEFN, 36, 49, &w_page},
    {GUI_W_TOGGLE, 1, 52, &w_timeline_mode}, {GUI_W_BUTTON, 18, 52, &w_replace},
    {GUI_W_BUTTON, 28, 52, &w_update},       {GUI_W_LABEL, 1, 51, &w_last},
    {GUI_W_PICTURE, 6, 51, &w_name},         {GUI_W_TOGGLE, 1, 50, &w_xfade},
    {GUI_W_TIME, 10, 50, &w_xfade_time},     {GUI_W_CHOICE, 23, 50, &w_xfade_type},
    {GUI_W_LABEL, 39, 51, &w_midi},          {GUI_W_CHOICELBL, 37, 52, &w_note},
    {-1, 0, 0, nullptr}};

void slot_draw(int32_t i, int32_t exists, int32_t x, int32_t y, int32_t hovered) {
  const int32_t bank = presets_state.page;
  if (!exists) {
    gui_fill_pattern(x, y, 40, 40, 10);
    return;
  }
  const image* thumb = lp_slot_picture(bank, i);
  // A used slot may have no picture, or one without pixels; both cases show the shared
  // placeholder.
  gui_blit(x, y, -1, -1, thumb && thumb->pixels ? thumb : &gui_presets_noicon, 0, 0);
  if (lp_slot_selected(bank, i)) gui_blit_keyed(x, y, -1, -1, &gui_presets_sel, 0, 0, 0x808080);
  if (!hovered) return;
  gui_rect(x, y, 40, 40, white_rgb);
  gui_rect(x + 1, y + 1, 38, 38, black_rgb);
}

// Button 1 only toggles the slot's selected mark, which needs a repaint to show. Another button
// selects the preset itself and, in timeline mode, also adds a cue for it.
void slot_click(int32_t i, int32_t, int32_t button) {
  const int32_t bank = presets_state.page;
  if (button == 1) {
    lp_set_slot_selected(bank, i, lp_slot_selected(bank, i) ? 0 : 1);
    gui_presets_redraw();
    return;
  }
  gui_presets_select(bank, i);
  if (timeline_mode_on) gui_timeline_add_slot_cue(bank, i);
}

}  // namespace

void gui_presets_name_print(const char* text) {
  image& pic = presets_state.name_picture;
  if (!pic.pixels) return;
  // The whole picture is cleared first, or the end of a longer old name would remain behind a
  // shorter one.
  std::memset(pic.pixels, 0, size_t(img_bytes(&pic)));
  gui_image_print_text(&pic, 255, 0, 1, 0, text);
  w_name.countdown = redraw_count;
}



void gui_presets_redraw() {
  w_grid.hovered = w_grid.previous = -11;  // every cell
  w_grid.countdown = redraw_count;
}

// Note 61 gives 61 % 12 = 1 and 61 / 12 - 2 = 3, printed as "c##" followed by " 3"; note 0 is in
// octave -2. The text sits in one static buffer, so it is valid only until the next call.
const char* gui_presets_note_label(int32_t option) {
  static const char* const names[12] = {"c ", "c##", "d ", "d##", "e ", "f ", "f##", "g ", "g##", "a ", "a##", "b "};
  static char text[16];
  if (option < 0 || option >= 128) return "none";
  std::snprintf(text, sizeof text, "%s%2d", names[option % 12], option / 12 - 2);
  return text;
}

void gui_presets_build() {
  presets_state_t& p = presets_state;
  // The page and the last preset's name, bank and slot are carried over the reset below. The name
  // picture is freed before it, since the reset would drop the only pointer to its pixels.
  const int32_t page = p.page;
  char last[sizeof p.last_name];
  std::memcpy(last, p.last_name, sizeof last);
  const uint8_t bank = p.last_bank, slot = p.last_slot;
  img_free(&p.name_picture);
  p = presets_state_t{};
  p.page = page;
  std::memcpy(p.last_name, last, sizeof last);
  p.last_bank = bank;
  p.last_slot = slot;
  p.autochange_time = 1000;
  p.autochange_last_step = -1;
  p.xfade_time = 1000;
  p.param = 10;
  // Timeline mode lives outside presets_state, so the reset above does not reach it.
  timeline_mode_on = 0;
  gui_art_load("pst.tga", &background);
  gui_art_load("pst_sel.tga", &gui_presets_sel);
  gui_art_load("pst_noicon.tga", &gui_presets_noicon);
  if (img_alloc8(&p.name_picture, name_w, name_h)) gui_image_print_text(&p.name_picture, 255, 0, 1, 0, "no preset");
  gui_window_release(&gui_presets_window);
  gui_window_create(&gui_presets_window, "PRESETS", 129 + 20 * gui_preview_col, 5, 47, 54);
  gui_window_add_layout(&gui_presets_window, layout);
  gui_window_enlist(&gui_presets_window);
  gui_window_create_widgets(&gui_presets_window);
  gui_window_draw(&gui_presets_window);
}

void gui_presets_release() {
  // Widgets are destroyed while the window still lists them, then the window is released, and the
  // pictures they draw go last.
  gui_window_destroy_widgets(&gui_presets_window);
  gui_window_release(&gui_presets_window);
  gui_presets_window.open = 0;
  img_free(&presets_state.name_picture);
  for (image* pic : {&background, &gui_presets_sel, &gui_presets_noicon}) img_free(pic);
}
