// "MIXER ALL" and its three fader windows: cross-fade bar, mode buttons, outline, rotation,
// key level, map thumbnail and the cross-fade generator of each fader.
#include "console/mixer_panel.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "console/gui_main.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "console/mixer_widgets.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/xfade.h"

// Rows are found by comparing `mode` with the fader's current mode name. `button` is an index into
// mode_buttons: the values 0 to 15 each occur once, so a button leads back to one mode. A row with
// -1 still gives its label to the text cell, but no button stands for it.
const gui_fader_mode_row gui_fader_modes[26] = {
    {"cross", "CROSS     ", 0},       {"strobo", "STROBO    ", 14},
    {"stripe", "STRIPE    ", -1},     {"fatstripe", "FSTRIPE   ", -1},
    {"shift1", "SHIFT~1~    ", -1},   {"shift2", "SHIFT~2~    ", -1},
    {"map", "MAP       ", 8},         {"lumakey", "LUMAKEY   ", 1},
    {"lumashade", "LUMASHADE ", 2},   {"1hstripe", "~1~HSTRIPE  ", -1},
    {"1vstripe", "~1~VSTRIPE  ", -1}, {"mapalfa", "MAPALFA   ", 9},
    {"mapalfarot", "MAPALFAROT", 10}, {"movebox", "MOVEBOX   ", 11},
    {"hstripes", "HSTRIPES  ", -1},   {"vstripes", "VSTRIPES  ", -1},
    {"flash", "FLASH     ", 15},      {"lumacut", "LUMACUT   ", 12},
    {"lumacutinv", "LUMACUTINV", 13}, {"add", "ADD       ", 4},
    {"addsatur", "ADDSATUR  ", 5},    {"dif", "DIF       ", 6},
    {"offset", "OFFSET    ", 7},      {"colorkey", "COLORKEY  ", -1},
    {"colorize", "COLORIZE  ", 3},    {"alfa", "ALFA      ", -1},
};

gui_window gui_mixer_all_window{}, gui_mixer_master_window{}, gui_info_line_window{};
gui_window gui_mixer_fader_windows[3]{};
image gui_fader_thumbs[3]{};
int32_t gui_fader_thumb_shown[3] = {-1, -1, -1};
namespace {
uint32_t thumb_serial_seen = 0;  // fader_thumb_serial when the panels last copied
}  // namespace

// Built by mixer_master.cpp and infoline.cpp.
void gui_mixer_master_add();
void gui_mixer_master_release();
void gui_info_line_release();

namespace {
// An item's place in this array is its button number, the one gui_fader_modes stores, so
// reordering the items would make clicks pick other modes. Numbers run down four columns of four:
// button 6, "dif", sits at column 5, row 2.
const gui_radio_item mode_buttons[16] = {
    {0, 0, "crs", "^HELP^"},  {0, 1, "lum", "^HELP^"},  {0, 2, "lsh", "^HELP^"},
    {0, 3, "col", "^HELP^"},  {5, 0, "add", "^HELP^"},  {5, 1, "ads", "^HELP^"},
    {5, 2, "dif", "^HELP^"},  {5, 3, "off", "^HELP^"},  {10, 0, "map", "^HELP^"},
    {10, 1, "mpa", "^HELP^"}, {10, 2, "mar", "^HELP^"}, {10, 3, "box", "^HELP^"},
    {15, 0, "lmc", "^HELP^"}, {15, 1, "lci", "^HELP^"}, {15, 2, "str", "^HELP^"},
    {15, 3, "fls", "^HELP^"}};
const gui_button_item glyph_buttons[4] = {
    {0, 0, "~142~", ""}, {1, 0, "~143~", ""}, {2, 0, "~144~", ""}, {3, 0, "~145~", ""}};

const char* const number_labels[3] = {"~169~~167~~167~~170~#06#CROSSFADE#10#~1~",
                                      "~169~~167~~167~~170~#06#CROSSFADE#20#~2~",
                                      "~169~~167~~167~~170~#00#MASTER#06#FADE"};
const char* const number_helps[3] = {
    "[s1s2mix] = (source1) <crossfade1> (source2) // transmission with fader1 between source1 and source2",
    "{finalmix} = [s1s2mix] <crossfade2> (source3) // transmission with fader2 between [s1s2mix] and source3 ",
    "{finalmix} = [s1s2mix] <crossfade3> (source3) // transmission with fader3 between [s1s2mix] and source3 "};
const char* const name_labels[3] = {"~150~~167~~167~~167~~167~~167~~140~fader1",
                                    "~150~~167~~167~~167~~167~~167~~140~fader2",
                                    "~150~~167~~167~~167~~167~~167~~140~fader3"};
const char* const gen_labels[3] = {"#04#CF~1~GEN~241~", "#04#CF~2~GEN~241~", "#04#CF~3~GEN~241~"};

// Every descriptor of one fader window.
struct fader_panel {
  gui_w_custom back;
  gui_w_slider bar;
  gui_w_number number;
  gui_w_textfn mode_text;
  gui_w_label arrow, name;
  gui_w_radio modes;
  gui_w_label outline_mark;
  gui_w_palette palette;
  gui_w_slider key_level;
  gui_w_buttons glyphs;
  gui_w_number map;
  gui_w_cyclepair map3_gen;
  gui_w_number rotate_step;
  gui_w_picture thumb;
  gui_w_button invert;
  gui_gen_block gen;
  gui_w_child child;
};
// The windows are given pointers into these structs, so they stay in static storage after
// build_fader returns. The address of `thumb` also serves as a key: fader_of tells the fader from
// it.
fader_panel panels[3];
gui_w_child master_child{};
bool built = false;

// One-argument callbacks of the widgets, one per fader.
template <int F>
int32_t mode_index() {
  return gui_fader_mode_index_n(F);
}
template <int F>
void mode_pick(int32_t i) {
  gui_fader_mode_pick_n(F, i);
}
// The arrays are indexed from 0 and the functions count faders from 1, so entry 0 is the instance
// for fader 1. The template argument carries the fader number because the radio's callbacks have
// no argument for it.
const gui_int_getter mode_getters[3] = {mode_index<1>, mode_index<2>, mode_index<3>};
const gui_int_setter mode_setters[3] = {mode_pick<1>, mode_pick<2>, mode_pick<3>};

const char* mode_text(uintptr_t fader, uint8_t*) { return gui_fader_mode_text_n(static_cast<int32_t>(fader)); }

// Compares addresses, as a picture callback receives only its descriptor. The result is 1 to 3,
// which leaves 0 free to mean "none of ours" in the tests of both callers.
int32_t fader_of(const gui_w_picture* d) {
  for (int32_t f = 0; f < 3; ++f)
    if (d == &panels[f].thumb) return f + 1;
  return 0;
}
void thumb_input(gui_w_picture* d) {
  // The position goes on unchecked; gui_fader_map_wheel_n rejects anything outside the thumbnail.
  if (const int32_t f = fader_of(d)) gui_fader_map_wheel_n(f, gui_input.x, gui_input.y, gui_input.wheel);
}
void thumb_update(gui_w_picture* d) {
  if (const int32_t f = fader_of(d)) gui_fader_map_show_n(f);
}

const uint8_t white[3] = {255, 255, 255};
const uint8_t black[3] = {0, 0, 0};

// Non-blank text cells of a cell rectangle are painted again over the ground (blank cells hold
// 255 and stay under it).
void text_over_ground(int32_t col, int32_t row, int32_t w, int32_t h) {
  if (!gui_cell.chr) return;
  // The rectangle is clipped at the bottom and right edges of the cell grid only, so the starting
  // column and row must not be negative.
  for (int32_t r = row; r < row + h && r < gui_rows; ++r)
    for (int32_t c = col; c < col + w && c < gui_cols; ++c) {
      const uint8_t ch = gui_cell.chr[r * gui_cols + c];
      if (ch != 0 && ch != ' ' && ch != 255) gui_cells_invalidate(c, r, 1, 1);
    }
}

// The black ground, the pattern bands of the areas and the lines between the widget groups.
// The ground covers the fader columns and the master's left half; the master's right half
// below its band is the information view's place, so it is left alone.
void draw_back(int32_t x, int32_t y, gui_w_custom*) {
  // The third fader takes 160 pixels of width only with the preview column. With gui_preview_col 1
  // the ground is 640 wide and the master starts at 480; with 0 they are 480 and 320. In both
  // cases the ground ends 160 pixels into the master.
  const int32_t s = 160 * gui_preview_col;
  const int32_t ground_w = 480 + s;
  // The fill has to come first, as it covers whatever is in its rectangle; bands, lines and
  // finally the text go on top of it.
  gui_fill_rect(x, y, ground_w, 264, black);
  gui_pattern_frame(x + 1, y + 1, 158, 262, 0);
  gui_pattern_frame(x + 160, y + 1, 159, 262, 1);
  if (s != 0) gui_pattern_frame(x + 320, y + 1, 159, 262, 2);
  gui_pattern_frame(x + 320 + s, y + 1, 319, 210, 2);
  gui_rect(x, y, 160, 264, white);
  const int32_t faders = s != 0 ? 3 : 2;
  for (int32_t f = 0; f < faders; ++f) {
    const int32_t fx = x + 160 * f;
    if (f > 0) gui_line(fx, y, fx, y + 263, white);
    // Each line runs half a cell above the named row: row 11 begins at pixel 88 and its line is at
    // 84. Rows 11, 16 and 27 are where build_fader puts the mode buttons, the map number and the
    // generator block, so the two places must be changed together.
    for (const int32_t row : {11, 16, 27}) gui_line_dotted(fx + 4, y + 8 * row - 4, fx + 155, y + 8 * row - 4, 2, white);
    gui_line_dotted(fx + 4, y + 8 * 25 - 4, fx + 155, y + 8 * 25 - 4, 4, white);
  }
  const int32_t mx = x + 320 + s;
  gui_line(mx, y, mx, y + 263, white);
  for (const int32_t row : {7, 13, 19, 25}) gui_line_dotted(mx + 4, y + 8 * row - 4, mx + 315, y + 8 * row - 4, 2, white);
  // The vertical divider is drawn in two pieces to leave a gap around the horizontal line at 148:
  // the first ends at 144, the second starts at 156.
  gui_line_dotted(mx + 160, y + 4, mx + 160, y + 8 * 19 - 8, 4, white);
  gui_line_dotted(mx + 160, y + 8 * 19 + 4, mx + 160, y + 8 * 25 - 8, 4, white);
  // Runs last, since the ground and the lines have just covered the text. The first call takes the
  // 33 rows of the ground (264 / 8), the second the full 40 columns of the master down to row 26,
  // where its band ends.
  text_over_ground(x / 8, y / 8, ground_w / 8, 33);
  text_over_ground(mx / 8, y / 8, 40, 27);
}

// Fills the descriptors of fader f, counted from 0 here, and then hangs them into its window. The
// three windows share one layout; fader 1 additionally gets the panel's background, the glyph
// buttons, the "ms3" switch and the map invert button.
void build_fader(int32_t f) {
  fader_panel& p = panels[f];
  gui_window* w = &gui_mixer_fader_windows[f];
  char name[64];
  const char* pre = f == 0 ? "fader" : f == 1 ? "fader2" : "fader3";
  const char* cross = f == 0 ? "cross_fade" : f == 1 ? "cross_fade2" : "cross_fade3";
  // Joins the fader's prefix and the suffix, so for f = 1 "_outline_r" looks up
  // "fader2_outline_r". Each call overwrites `name`; only the returned pointer and range may be
  // kept.
  auto param = [&](const char* suffix) {
    std::snprintf(name, sizeof name, "%s%s", pre, suffix);
    return gui_mixer_param(name);
  };
  const fader_refs r = mix_fader(f);
  // With no maps loaded the range becomes 0 to 0 instead of ending at -1.
  const int32_t maps_max = fader_map_count > 0 ? fader_map_count - 1 : 0;
  const gui_mixer_value position = gui_mixer_param(cross);

  // Clears what an earlier build left in the descriptors, including fields that are not set below.
  p = fader_panel{};
  p.back = gui_w_custom{-1, draw_back, nullptr, nullptr, 0};
  p.bar = gui_mixer_bar(0, "", 5, 8, position);
  p.bar.help = f == 0 ? "^HELP^" : "";
  p.number = gui_mixer_number(number_labels[f], position);
  p.number.help = number_helps[f];
  p.mode_text.get = mode_text;
  p.mode_text.arg = static_cast<uintptr_t>(f + 1);
  p.mode_text.help = "^HELP^";
  p.arrow = gui_w_label{"~155~"};
  p.name = gui_w_label{name_labels[f]};
  p.modes = gui_w_radio{1, 16, -1, mode_getters[f], mode_setters[f], 0x01, 0x00, mode_buttons};
  p.outline_mark = gui_w_label{"#04#~169~"};
  p.palette = gui_w_palette{param("_outline_r").value, param("_outline_g").value, param("_outline_b").value,
                            -1, "^HELP^", 0, image{}, 0, 0};
  p.key_level = gui_mixer_bar(1, "#04#KL", 2, 1, param("_key_level"));
  p.glyphs = gui_w_buttons{4, nullptr, glyph_buttons};
  // The value pointer comes from the mixer and the upper limit from the map count at build time,
  // so the parameter table has no say in this range.
  p.map = gui_mixer_number("#04#~169~FMAP", {r.map, 0, maps_max});
  // Takes only the value pointer from the table; the range is fixed at 0 to 512 here.
  p.rotate_step = gui_mixer_number("#02#~169~lrot~166~", {param("_rotate_add").value, 0, 512});
  p.thumb = gui_w_picture{&gui_fader_thumbs[f], "^HELP^", thumb_input, thumb_update, 0};
  p.invert = gui_w_button{"~141~", gui_fader_invert_map, ""};

  gui_window_create(w, f == 0 ? "MIXER FADER1" : f == 1 ? "MIXER FADER2" : "MIXER FADER3", 0, 0, 0, 0);
  // One background serves the whole panel, because draw_back paints across the other faders and
  // the master from the origin of this window.
  if (f == 0) gui_window_add(w, 0, 0, &p.back, GUI_W_CUSTOM);
  gui_window_add(w, 1, 1, &p.bar, GUI_W_SLIDER);
  gui_window_add(w, 2, 9, &p.number, GUI_W_NUMBER);
  gui_window_add(w, 6, 1, &p.mode_text, GUI_W_TEXTFN);
  gui_window_add(w, 6, 2, &p.arrow, GUI_W_LABEL);
  gui_window_add(w, 6, 3, &p.name, GUI_W_LABEL);
  // The generator switch is named after the cross-fade, not the fader prefix: "cross_fade2_gen"
  // for f = 1.
  std::snprintf(name, sizeof name, "%s_gen", cross);
  gui_window_add(w, 7, 4, gui_mixer_word_switch(gui_mixer_param(name).value, "gen"), GUI_W_CYCLE);
  gui_window_add(w, 7, 6, gui_mixer_word_switch(param("_seq_play").value, "seq"), GUI_W_CYCLE);
  gui_window_add(w, 1, 11, &p.modes, GUI_W_RADIO);
  gui_window_add(w, 7, 19,
                 gui_mixer_switch(param("_outline").value, GUI_SWITCH_ON_OFF, "#04#OLN~166~#05#~160~~161~",
                                  "#04#OLN~166~#01#~162~~163~"),
                 GUI_W_CYCLE);
  gui_window_add(w, 6, 19, &p.outline_mark, GUI_W_LABEL);
  gui_window_add(w, 1, 19, &p.palette, GUI_W_PALETTE);
  gui_window_add(w, 7, 21, gui_mixer_word_switch(param("_outline_fade").value, "fad"), GUI_W_CYCLE);
  // The two direction switches differ at 0. This one counts 0 as state 0 and shows the first
  // label, while the rotation direction below counts 0 as state 1 and shows the second.
  gui_window_add(w, 7, 22,
                 gui_mixer_switch(param("_outline_fade_dir").value, GUI_SWITCH_DIR_NEGATIVE,
                                  "#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~"),
                 GUI_W_CYCLE);
  gui_window_add(w, 1, 25,
                 gui_mixer_switch(param("_mix").value, GUI_SWITCH_ON_OFF, "#04#MIX~166~#00#~136~~137~",
                                  "#04#MIX~166~#00#~138~~139~"),
                 GUI_W_CYCLE);
  gui_window_add(w, 11, 25, &p.key_level, GUI_W_SLIDER);
  if (f == 0) gui_window_add(w, 15, 25, &p.glyphs, GUI_W_BUTTONS);
  gui_window_add(w, 1, 16, &p.map, GUI_W_NUMBER);
  // Fader 1 has two switches to place at this spot, so they share one cycle pair; the others place
  // their rotation generator switch there directly.
  if (f == 0) {
    p.map3_gen = gui_w_cyclepair{gui_mixer_word_switch(gui_mixer_param("fader_map_3rd").value, "ms3"),
                                 gui_mixer_word_switch(param("_rotate_gen").value, "gen"), 0};
    gui_window_add(w, 13, 16, &p.map3_gen, GUI_W_CYCLEPAIR);
  } else {
    gui_window_add(w, 13, 16, gui_mixer_word_switch(param("_rotate_gen").value, "gen"), GUI_W_CYCLE);
  }
  gui_window_add(w, 1, 17, &p.rotate_step, GUI_W_NUMBER);
  gui_window_add(w, 10, 17,
                 gui_mixer_switch(param("_rotate").value, GUI_SWITCH_ON_OFF, "#05#~160~~161~", "#01#~162~~163~"),
                 GUI_W_CYCLE);
  gui_window_add(w, 13, 17,
                 gui_mixer_switch(param("_rotate_dir").value, GUI_SWITCH_DIR_NOT_POSITIVE,
                                  "#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~"),
                 GUI_W_CYCLE);
  gui_window_add(w, 15, 19, &p.thumb, GUI_W_PICTURE);
  if (f == 0) gui_window_add(w, 18, 18, &p.invert, GUI_W_BUTTON);
  // The block starts at row 27 and its numbers reach row 31, which keeps it inside the 33 rows of
  // the background.
  gui_gen_block_add(w, &p.gen, r.gen, f == 0 ? "cross_fade_gen" : f == 1 ? "cross_fade2_gen" : "cross_fade3_gen",
                    gen_labels[f], 27);
}

void release_all() {
  // Before the first build there is nothing to undo, and a second call in a row does nothing, so
  // build and shutdown can both call this at any time.
  if (!built) return;
  for (gui_window* w : {&gui_mixer_fader_windows[0], &gui_mixer_fader_windows[1], &gui_mixer_fader_windows[2],
                        &gui_mixer_master_window, &gui_mixer_all_window}) {
    // Widgets are destroyed while their window still lists them, then the window is released.
    // Zeroing it afterwards drops stale pointers, so the next build starts from an empty window.
    gui_window_destroy_widgets(w);
    gui_window_release(w);
    *w = gui_window{};
  }
  gui_mixer_master_release();
  // The thumbnails are freed after the loop above, when the picture widgets that point at them are
  // gone.
  for (image& t : gui_fader_thumbs) img_free(&t);
  built = false;
}
}  // namespace

const char* gui_fader_mode_text_n(int32_t fader) {
  // One buffer per fader, so the texts of all three can be in use at once. A text lasts until the
  // next call for the same fader.
  static char out[3][64];
  if (fader < 1 || fader > 3) return "";
  const char* name = mix_fader(fader - 1).state->name;
  for (const gui_fader_mode_row& m : gui_fader_modes)
    if (std::strcmp(m.mode, name) == 0) {
      // Puts the arrow glyph and colour code before the label: mode "add" gives "~154~#01#ADD"
      // plus its padding.
      std::snprintf(out[fader - 1], sizeof out[0], "~154~#01#%s", m.label);
      return out[fader - 1];
    }
  return fader == 1 ? "~154~#01#???" : "???";
}

// The result is -1 both for a fader outside 1 to 3 and for a mode without a button, such as
// "stripe".
int32_t gui_fader_mode_index_n(int32_t fader) {
  if (fader < 1 || fader > 3) return -1;
  const char* name = mix_fader(fader - 1).state->name;
  for (const gui_fader_mode_row& m : gui_fader_modes)
    if (std::strcmp(m.mode, name) == 0) return m.button;
  return -1;
}

void gui_fader_mode_pick_n(int32_t fader, int32_t i) {
  // A negative i must stop here: -1 would match the rows without a button, and the scan below
  // would end up with "alfa", the last of them.
  if (fader < 1 || fader > 3 || i < 0) return;
  const gui_fader_mode_row* row = nullptr;
  for (const gui_fader_mode_row& m : gui_fader_modes)
    if (m.button == i) row = &m;
  // The mixer must know the mode as well as this table; otherwise nothing is set and nothing is
  // recorded.
  if (!row || fader_mode_find(row->mode) < 0) return;
  fader_set_mode_n(fader, row->mode);
  fader_mode_record(fader);
}

void gui_fader_map_wheel_n(int32_t fader, int32_t x, int32_t y, int32_t wheel) {
  // The limits 31 and 23 are the last pixel of the 32 x 24 thumbnail, so the wheel acts only over
  // the picture.
  if (fader < 1 || fader > 3 || wheel == 0 || x < 0 || y < 0 || x > 31 || y > 23) return;
  if (fader_map_count <= 0) return;
  // While fader_map_3rd is on, fader 1's map stays as it is for a cross_fade from 1 to 254 and can
  // be turned only outside that range.
  if (fader == 1 && mix_state.fader_map_3rd && mix_state.cross_fade >= 1 && mix_state.cross_fade <= 254) return;
  int32_t* map = mix_fader(fader - 1).map;
  const int64_t n = fader_map_count;
  // Wraps in both directions. With 10 maps, map 2 and wheel -3, the remainder is -1 and adding 10
  // gives map 9. The sum is made in 64 bits so that it cannot overflow.
  int64_t m = (int64_t{*map} + wheel) % n;
  if (m < 0) m += n;
  *map = static_cast<int32_t>(m);
}

void gui_fader_map_show_n(int32_t fader) {
  if (fader < 1 || fader > 3) return;
  const int32_t f = fader - 1;
  const int32_t index = *mix_fader(f).map;
  // A thumbnail drawn anew (a snap into the map) is copied again by all three panels.
  const uint32_t serial = fader_thumb_serial.load(std::memory_order_acquire);
  // thumb_serial_seen is shared, so whichever panel notices the change first must mark all three
  // as stale; the other two will find the serial already up to date.
  if (serial != thumb_serial_seen) {
    thumb_serial_seen = serial;
    for (int32_t& s : gui_fader_thumb_shown) s = -1;
  }
  // Updates with an unchanged index end here, without touching the pixels.
  if (index == gui_fader_thumb_shown[f]) return;
  image& pic = gui_fader_thumbs[f];
  const fader_map_entry* e = fader_map_get(index);
  if (pic.pixels) {
    // The copy length is that of the destination, so the sizes must be equal or the read would run
    // past the source. A missing or differently sized thumbnail gives a zero-filled picture
    // instead of the previous map.
    if (e && e->thumb.pixels && e->thumb.width == pic.width && e->thumb.height == pic.height)
      std::memcpy(pic.pixels, e->thumb.pixels, size_t(img_bytes(&pic)));
    else
      std::memset(pic.pixels, 0, size_t(img_bytes(&pic)));
  }
  // Noted even if the picture was only zeroed, so a map without a thumbnail is not tried again
  // until the index or the serial changes.
  gui_fader_thumb_shown[f] = index;
  panels[f].thumb.countdown = redraw_count;
}

// Only raises the request flag and marks the three thumbnails as stale; no map data is touched
// here.
void gui_fader_invert_map() {
  mix_state.fader_invert = 1;
  for (int32_t& s : gui_fader_thumb_shown) s = -1;
}

void gui_mixer_build() {
  // Makes the build repeatable: the windows and thumbnails of the previous one go first.
  release_all();
  // The old cycle widgets lived in these slots, so they can be cleared only after release_all. The
  // faders then take 10, 9 and 9 slots, 28 of the 64.
  gui_mixer_switches_reset();
  for (int32_t f = 0; f < 3; ++f) {
    gui_fader_thumbs[f] = image{};
    img_alloc8(&gui_fader_thumbs[f], 32, 24);
    gui_fader_thumb_shown[f] = -1;  // none copied yet, so map 0 is copied too
  }
  thumb_serial_seen = fader_thumb_serial.load(std::memory_order_acquire);
  for (int32_t f = 0; f < 3; ++f) build_fader(f);
  gui_mixer_master_add();
  gui_window* all = &gui_mixer_all_window;
  // The width follows the columns below: three faders of 20 plus a master of 40 make 100 with
  // gui_preview_col 1, two faders and the master make 80 with 0.
  gui_window_create(all, "MIXER ALL", 0, 62, 80 + 20 * gui_preview_col, 34);
  gui_window_enlist(all);
  for (int32_t f = 0; f < 3; ++f) panels[f].child = gui_w_child{&gui_mixer_fader_windows[f]};
  // Without the preview column the master takes column 40, where fader 3 would be. Fader 3's
  // window is still built, but its child widget points to nothing.
  if (gui_preview_col == 0) panels[2].child.child = nullptr;
  master_child = gui_w_child{&gui_mixer_master_window};
  gui_window_add(all, 0, 0, &panels[0].child, GUI_W_CHILD);
  gui_window_add(all, 20, 0, &panels[1].child, GUI_W_CHILD);
  gui_window_add(all, 40, 0, &panels[2].child, GUI_W_CHILD);
  gui_window_add(all, gui_preview_col == 0 ? 40 : 60, 0, &master_child, GUI_W_CHILD);
  built = true;
  // Child windows come before "MIXER ALL" in this list, and the draw waits until the widgets of
  // all five exist.
  for (gui_window* w : {&gui_mixer_fader_windows[0], &gui_mixer_fader_windows[1], &gui_mixer_fader_windows[2],
                        &gui_mixer_master_window, all})
    gui_window_create_widgets(w);
  gui_window_draw(all);
}

void gui_mixer_redraw() {
  // The info line is built separately, so each of the two has its own test and either may be
  // missing.
  if (built) gui_window_draw(&gui_mixer_all_window);
  if (gui_info_line_window.widgets) gui_window_draw(&gui_info_line_window);
}

void gui_mixer_hide() {
  // Clears only the open flags; windows, widgets and thumbnails stay built, and gui_mixer_shutdown
  // is what frees them.
  gui_mixer_all_window.open = 0;
  gui_info_line_window.open = 0;
}

void gui_mixer_shutdown() {
  // Unlike a rebuild, which goes through release_all alone, the end of the run also releases the
  // info line.
  release_all();
  gui_info_line_release();
}
