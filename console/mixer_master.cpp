// "MIXER MASTER": contrast, brightness, colorize and its colour, grey, blur with its type,
// sequencer and generator, time distort, the mouse and generic generators, the luma keys and
// the generator and master levels.
#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "core/clock.h"
#include "gui/gui_text.h"
#include "console/mixer_art.h"
#include "console/mixer_panel.h"
#include "console/mixer_widgets.h"
#include "mixer/master/master.h"
#include "mixer/mixer_state.h"
#include "mixer/xfade/fader_maps.h"

// Fills the master panel with widgets that are bound to fields of mix_state, so moving a bar
// changes the mix state itself. Plain bars and numbers come from the shared mixer helpers, while
// three picture bars get draw functions of their own that paint from the current value. The radio
// buttons go through index and pick functions that translate between a button and the stored name
// or type. These three bars stand outside the panel struct so that other code can reach them.
gui_w_slider gui_mixer_colorize_bar{}, gui_mixer_colour_bar{}, gui_mixer_keycol_bar{};

namespace {
constexpr int32_t kBlurTypes = 6;
// A button's index is also its index in mix_blur_methods, so both lists must keep the same order.
const gui_radio_item blur_items[kBlurTypes] = {{0, 0, "mt", "^HELP^"}, {4, 0, "ls", "^HELP^"},
                                               {8, 0, "lm", "^HELP^"}, {0, 1, "hr", "^HELP^"},
                                               {4, 1, "vr", "^HELP^"}, {8, 1, "gs", "^HELP^"}};
const gui_radio_item tdist_items[3] = {{0, 0, "aa", "^HELP^"}, {4, 0, "fs", "^HELP^"}, {8, 0, "fm", "^HELP^"}};

// The window is given the addresses of these members, so they live in one static instance and not
// in the builder's locals.
struct master_panel {
  gui_w_slider contrast, brightness, blur, tdist, key_down, key_up, gen_level, master_level;
  gui_w_number n_contrast, n_brightness, n_colorize, n_colour, n_blur, n_tdist, n_map;
  gui_w_number n_key_down, n_key_up, n_key_color;
  gui_w_radio blur_type, tdist_type;
  gui_w_label key;
  gui_gen_block mouse, generic;
};
master_panel panel;
image ccol{}, keycl{};

// The hue of "colorize_color" blended towards white as "colorize" falls.
void colorize_fill(image& p, int32_t f) {
  const int32_t W = p.width, H = p.height;
  const mix_rgb hue = hue_wheel[mix_state.colorize_color & 255];
  int32_t k = mix_state.colorize;
  // The blend assumes 0 to 127; a value beyond that would leave the byte range.
  k = k < 0 ? 0 : k > 127 ? 127 : k;
  // At k 127 the hue's own component comes out, at 0 it is 255. A component of 0 at k 64 gives 255
  // - 128 = 127, halfway to white.
  auto blend = [k](uint8_t c) { return static_cast<uint8_t>(255 - (255 - c) * k / 127); };
  const uint8_t bgra[4] = {blend(hue.b), blend(hue.g), blend(hue.r), 255};
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      uint8_t* q = p.pixels + (int64_t{y} * W + x) * 4;
      // The lowest f rows take the colour and those above become dark grey, so f 0 shows no colour
      // and f equal to H fills the picture.
      if (y < H - f)
        std::memset(q, 48, 4);
      else
        std::memcpy(q, bgra, 4);
    }
}

// The art dimmed to a quarter but for the row that marks the value.
void level_strip(gui_w_slider* d, const image& art) {
  image& p = d->picture;
  if (!p.pixels || !d->value) return;
  const int64_t n = img_bytes(&p);
  // The art is indexed with the picture's byte offsets, so it must match in size and kind. If it
  // does not, the strip is painted black instead of reading past the art.
  const bool fits = art.pixels && art.width == p.width && art.height == p.height && p.kind == art.kind;
  // Counts the values, both ends included, which keeps the level below the height. For 0 to 127 on
  // 32 rows, value 64 gives level 16 and row 15, and value 127 gives level 31 and row 0, the top.
  const int32_t range = d->maximum - d->minimum + 1;
  const int32_t level = range > 0 ? static_cast<int32_t>((int64_t{*d->value} - d->minimum) * p.height / range) : 0;
  const int32_t keep = p.height - 1 - level;
  const int64_t row_bytes = int64_t{p.width} * 4;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t v = fits ? art.pixels[i] : 0;
    // The loop runs over bytes, so the row is found from the offset at four bytes a pixel.
    const int64_t row = i / row_bytes;
    p.pixels[i] = row == keep ? v : static_cast<uint8_t>(v / 4);
  }
}
}  // namespace

void gui_slider_colorize_draw(gui_w_slider* d) {
  image& p = d->picture;
  // Equal limits would divide by zero below.
  if (!p.pixels || !d->value || d->maximum == d->minimum) return;
  // Divides by the distance between the limits, not by the count of values as level_strip does,
  // because the top value must fill all rows: 127 of 0 to 127 on 32 rows gives 32. Values outside
  // the limits are clamped next.
  int64_t f = (int64_t{*d->value} - d->minimum) * p.height / (int64_t{d->maximum} - d->minimum);
  f = f < 0 ? 0 : f > p.height ? p.height : f;
  colorize_fill(p, static_cast<int32_t>(f));
}

void gui_slider_colour_draw(gui_w_slider* d) {
  level_strip(d, ccol);
  // The colorize bar is filled with this hue, so it has to be redrawn whenever this bar is.
  gui_mixer_colorize_bar.countdown = redraw_count;
}

void gui_slider_keycol_draw(gui_w_slider* d) { level_strip(d, keycl); }

// The state stores the method's name, so the button is found by comparing names. The search stops
// at the first entry without a name, and -1 means that no button matches.
int32_t gui_blur_type_index() {
  for (int32_t i = 0; i < kBlurTypes && mix_blur_methods[i].name; ++i)
    if (std::strcmp(mix_state.blur_method, mix_blur_methods[i].name) == 0) return i;
  return -1;
}

// Stores the name as the current method, adds it to the history and inserts it into the event
// record at the present engine time. An index without a method changes nothing.
void gui_blur_type_pick(int32_t i) {
  if (i < 0 || i >= kBlurTypes || !mix_blur_methods[i].name) return;
  const char* name = mix_blur_methods[i].name;
  std::snprintf(mix_state.blur_method, sizeof mix_state.blur_method, "%s", name);
  int32_t& at = mix_state.blur_method_history_pos;
  // Brings any stored position into range before it is used as an index; the second remainder
  // handles negative values, so -1 becomes the last slot.
  at = ((at % mix_history_len) + mix_history_len) % mix_history_len;
  std::snprintf(mix_state.blur_method_history[at], sizeof mix_state.blur_method_history[at], "%s", name);
  // The position is left on the next slot to write, and the oldest entry is overwritten once the
  // ring is full.
  at = (at + 1) % mix_history_len;
  rec_insert(eng_time_ms, "blur", name, 1);
}

// Types 1 to 3 belong to buttons 0 to 2; any other type, such as 0, selects none.
int32_t gui_tdist_type_index() {
  const int32_t t = mix_state.time_distort_type;
  return t >= 1 && t <= 3 ? t - 1 : -1;
}

// The reverse of gui_tdist_type_index; indexes without a button are ignored.
void gui_tdist_type_pick(int32_t i) {
  if (i >= 0 && i <= 2) mix_state.time_distort_type = i + 1;
}

void gui_mixer_master_release() {
  img_free(&ccol);
  img_free(&keycl);
}

// Fills "MIXER MASTER" (created at 0, 0 with no size; its CHILD widget places it).
void gui_mixer_master_add() {
  gui_mixer_art_load("wmix_ccol.tga", &ccol);
  gui_mixer_art_load("wmix_keycl.tga", &keycl);
  master_panel& p = panel;
  // Clears the widgets of an earlier build before they are filled again.
  p = master_panel{};
  gui_window* w = &gui_mixer_master_window;
  gui_window_create(w, "MIXER MASTER", 0, 0, 0, 0);
  auto v = gui_mixer_param;
  auto gen = [&](const char* name) { return gui_mixer_word_switch(v(name).value, "gen"); };
  // The highest map index: five maps give 4, and no maps give 0, so that the range does not turn
  // negative.
  const int32_t maps_max = fader_map_count > 0 ? fader_map_count - 1 : 0;

  p.contrast = gui_mixer_bar(0, "", 5, 4, v("contrast"));
  p.n_contrast = gui_mixer_number("~169~~167~~167~~167~~167~~170~#08#CONTRAST", v("contrast"));
  p.brightness = gui_mixer_bar(0, "", 5, 4, v("brightness"));
  p.n_brightness = gui_mixer_number("~169~~167~~167~~170~#08#BRIGHTNESS", v("brightness"));
  gui_mixer_colorize_bar = gui_mixer_bar(2, "", 5, 4, v("colorize"));
  // Set after the assignment above, which replaces the whole slider and would wipe an earlier draw
  // function.
  gui_mixer_colorize_bar.draw = gui_slider_colorize_draw;
  p.n_colorize = gui_mixer_number("~169~~167~~167~~167~~167~~170~#08#COLORIZE", v("colorize"));
  gui_mixer_colour_bar = gui_mixer_bar(2, "", 5, 4, v("colorize_color"));
  gui_mixer_colour_bar.draw = gui_slider_colour_draw;
  p.n_colour = gui_mixer_number("~169~~167~~167~~170~#08#CLRZ COLOR", v("colorize_color"));
  p.blur = gui_mixer_bar(0, "", 5, 4, v("blur"));
  p.n_blur = gui_mixer_number("~169~~167~~167~~167~~167~~167~~167~~167~~167~~170~#08#BLUR", v("blur"));
  p.blur_type = gui_w_radio{0, kBlurTypes, -1, gui_blur_type_index, gui_blur_type_pick, 0x01, 0x00, blur_items};
  p.tdist = gui_mixer_bar(0, "", 5, 4, v("time_distort"));
  // Limits the bar to 127 whatever range the parameter carries; the number beside it keeps the
  // parameter's own limits.
  p.tdist.maximum = 127;
  p.n_tdist = gui_mixer_number("~169~~170~#08#TIME DISTORT", v("time_distort"));
  p.tdist_type = gui_w_radio{0, 3, -1, gui_tdist_type_index, gui_tdist_type_pick, 0x01, 0x00, tdist_items};
  // Takes just the address from the parameter; the limits come from the number of fader maps.
  p.n_map = gui_mixer_number("#02#~169~map", {v("time_distort_map").value, 0, maps_max});
  p.key_down = gui_mixer_bar(0, "#02#dw", 2, 4, v("key_down"));
  p.key_up = gui_mixer_bar(0, "#02#up", 2, 4, v("key_up"));
  gui_mixer_keycol_bar = gui_mixer_bar(2, "#02#cl", 2, 4, v("key_color"));
  gui_mixer_keycol_bar.draw = gui_slider_keycol_draw;
  p.key = gui_w_label{"KEY"};
  p.n_key_down = gui_mixer_number("#02#~169~down", v("key_down"));
  p.n_key_up = gui_mixer_number("#02#~169~up", v("key_up"));
  p.n_key_color = gui_mixer_number("#02#~169~color", v("key_color"));
  // Both level bars are bound straight to their fields with the limits given here: 127 for the
  // generators, 255 for the master.
  p.gen_level = gui_mixer_bar(1, "#04#GEN lvl ", 8, 1, {&mix_state.mix_gen_master_level, 0, 127});
  p.master_level = gui_mixer_bar(1, "#00#MST #08#lvl ", 8, 1, {&mix_state.mix_master_level, 0, 255});

  // The large bars are four rows high, so their numbers go four rows further down: contrast starts
  // at row 1 and its number is at row 5.
  gui_window_add(w, 1, 1, &p.contrast, GUI_W_SLIDER);
  gui_window_add(w, 2, 5, &p.n_contrast, GUI_W_NUMBER);
  gui_window_add(w, 7, 1, gen("contrast_gen"), GUI_W_CYCLE);
  gui_window_add(w, 21, 1, &p.brightness, GUI_W_SLIDER);
  gui_window_add(w, 22, 5, &p.n_brightness, GUI_W_NUMBER);
  gui_window_add(w, 27, 1, gen("brightness_gen"), GUI_W_CYCLE);
  gui_window_add(w, 1, 7, &gui_mixer_colorize_bar, GUI_W_SLIDER);
  gui_window_add(w, 2, 11, &p.n_colorize, GUI_W_NUMBER);
  gui_window_add(w, 7, 7, gen("colorize_gen"), GUI_W_CYCLE);
  gui_window_add(w, 7, 9, gui_mixer_word_switch(v("gray").value, "gray"), GUI_W_CYCLE);
  gui_window_add(w, 21, 7, &gui_mixer_colour_bar, GUI_W_SLIDER);
  gui_window_add(w, 22, 11, &p.n_colour, GUI_W_NUMBER);
  gui_window_add(w, 27, 7, gen("colorize_color_gen"), GUI_W_CYCLE);
  gui_window_add(w, 1, 13, &p.blur, GUI_W_SLIDER);
  gui_window_add(w, 2, 17, &p.n_blur, GUI_W_NUMBER);
  gui_window_add(w, 7, 13, &p.blur_type, GUI_W_RADIO);
  gui_window_add(w, 7, 15, gui_mixer_word_switch(v("blur_seq_play").value, "seq"), GUI_W_CYCLE);
  gui_window_add(w, 7, 16, gen("blur_gen"), GUI_W_CYCLE);
  gui_window_add(w, 21, 13, &p.tdist, GUI_W_SLIDER);
  gui_window_add(w, 22, 17, &p.n_tdist, GUI_W_NUMBER);
  gui_window_add(w, 27, 13, &p.tdist_type, GUI_W_RADIO);
  gui_window_add(w, 27, 14, &p.n_map, GUI_W_NUMBER);
  // Works on the same field as the type buttons above, so a change in one shows in the other.
  gui_window_add(w, 27, 15,
                 gui_mixer_switch(v("time_distort_type").value, GUI_SWITCH_ON_OFF, "#08#~159~~166~#05#~160~~161~",
                                  "~159~~166~#01#~162~~163~"),
                 GUI_W_CYCLE);
  gui_window_add(w, 32, 15, gen("time_distort_gen"), GUI_W_CYCLE);
  gui_gen_block_add(w, &p.mouse, &mix_state.mouse_gen, "mouse_gen", "#04#MOUSE~241~", 27);
  gui_gen_block_add(w, &p.generic, &mix_state.mix_gen, "gen", "#04#GEN~241~", 19);
  gui_window_add(w, 21, 19, &p.key_down, GUI_W_SLIDER);
  gui_window_add(w, 24, 19, &p.key_up, GUI_W_SLIDER);
  gui_window_add(w, 27, 19, &gui_mixer_keycol_bar, GUI_W_SLIDER);
  gui_window_add(w, 30, 19, &p.key, GUI_W_LABEL);
  gui_window_add(w, 30, 20, &p.n_key_down, GUI_W_NUMBER);
  gui_window_add(w, 30, 21, &p.n_key_up, GUI_W_NUMBER);
  gui_window_add(w, 30, 22, &p.n_key_color, GUI_W_NUMBER);
  gui_window_add(w, 30, 23, gui_mixer_word_switch(v("key_level_clear").value, "clear"), GUI_W_CYCLE);
  gui_window_add(w, 9, 25, &p.gen_level, GUI_W_SLIDER);
  gui_window_add(w, 29, 25, &p.master_level, GUI_W_SLIDER);
}
