// The poem visualiser's two "POEMVIZ" panels: every wave, offset, rotation, scale and opacity
// setting, the drawing switches, the shown poem, resets of groups of settings, the four
// layouts and the colours tool's colours, bound to the live block.
#include <cstdio>

#include "gui/gui_widgets.h"
#include "gui/gui_pickers.h"
#include "gui/src_panel.h"
#include "sources/scenes/text/poemviz.h"

namespace {
// Static widgets hold pointers straight into the live block, so an edit changes the fields that
// poemviz_render reads, with no copy or apply step between. The callbacks work on the same block
// through P. poemviz_panels_build sets the poem number's upper bound, has make_layout flatten the
// widgets into one table of grid places, and hands that table over with the two windows. The table
// points at the widgets, so they must stay at fixed addresses, which their static storage gives
// them.
gui_window panels[2];
poemviz_params& P = poemviz_live;

gui_w_slider bar(const char* label, int32_t lo, int32_t hi, int32_t* v, uint8_t w, uint8_t h = 8, uint8_t flags = 0) {
  return gui_slider_bar(flags, label, w, h, lo, hi, v, "");
}
gui_w_slider hbar(const char* label, int32_t lo, int32_t hi, int32_t* v, uint8_t w) { return bar(label, lo, hi, v, w, 1, 1); }

// Expands to four initialisers, two captions and two empty strings. The captions are joined by
// literal concatenation, so the argument must be a string literal.
#define TOGGLE(word) word "~166~#05#~160~~161~", "", word "~166~#01#~162~~163~", ""
gui_w_toggle toggle_glz{&P.global_z, -1, TOGGLE("glz")};
gui_w_toggle toggle_inva{&P.alfa_inv, -1, TOGGLE("inva")};
gui_w_toggle toggle_mid{&P.alfa_mid, -1, TOGGLE("mid")};
gui_w_toggle toggle_grad{&P.col_grad, -1, TOGGLE("grad")};
gui_w_toggle toggle_swap{&P.grad_swap, -1, TOGGLE("swap")};
gui_w_toggle toggle_circ{&P.circ, -1, TOGGLE("circ")};
gui_w_toggle toggle_full{&P.circ_full, -1, TOGGLE("f")};
gui_w_toggle toggle_cga{&P.circ_alfa_glob, -1, TOGGLE("ga")};
gui_w_toggle toggle_line{&P.line, -1, TOGGLE("line")};
gui_w_toggle toggle_lga{&P.line_alfa_glob, -1, TOGGLE("ga")};
#undef TOGGLE

char name_text[40];
// Returns a static buffer that the next call overwrites. Both branches fill 20 characters after
// the prefix ("no text" is 7 plus 13 of padding, a name is cut or padded), so the caption keeps
// its width. The range check keeps poem_entries from being indexed with -1 or past the list.
const char* name_get(uintptr_t, uint8_t*) {
  if (P.banner < 0 || P.banner >= poem_count) std::snprintf(name_text, sizeof name_text, "~181~no text%-13s", "");
  else std::snprintf(name_text, sizeof name_text, "~181~%-20.20s", poem_entries[P.banner].t.name);
  return name_text;
}
gui_w_textfn name_w{{}, name_get, 0, nullptr, "", 0};
gui_w_number poem_w{"~181~text", -1, -1, &P.banner, -1, "", -1};

// Goes beyond the position: opacity, the depth window, the scale and the base rotation with its
// sway return to their defaults too. A period of 1 makes the time remainder 0, so those sines
// stand still even before their amplitudes are zeroed. The steady turns and the shifts are left to
// the other resets.
void reset_pos() {
  P.x = P.y = -1;
  P.alfa_max = 255;
  P.hor_s = 0;
  P.hor_e = 512;
  P.pos_x = P.pos_y = P.pos_z = 0;
  P.pos_xs = P.pos_ys = P.pos_zs = 1;
  P.pos_xa = P.pos_ya = P.pos_za = 0;
  P.scale = 512;
  P.scale_time = 0;
  P.scale_amp = 0;
  P.rot_x = P.rot_y = P.rot_z = 0;
  P.rot_xs = P.rot_ys = P.rot_zs = 1;
  P.rot_xa = P.rot_ya = P.rot_za = 0;
}
// A zero here makes angle() skip the steady turn; the base angle and the sway stay as they are.
void reset_rot() { P.rot_xadd = P.rot_yadd = P.rot_zadd = 0; }
void reset_shift() { P.shift_x = P.shift_y = P.shift_z = 0; }
// At 0 a line runs from word centre to word centre, and a circle's radius is half the word's drawn
// width.
void reset_scales() { P.line_scale = P.circ_scale = 0; }
void take_colours() { poemviz_take_colours(&P); }
void layout_click(int32_t k) { poemviz_layout(&P, k); }

gui_w_button pos_b{"#09#~175~r~134~pos", reset_pos, ""};
gui_w_button rot_b{"#09#~175~r~134~rot", reset_rot, ""};
gui_w_button shf_b{"#09#~175~r~134~shf", reset_shift, ""};
gui_w_button sc_b{"#09#~175~r~134~", reset_scales, ""};
gui_w_button col_b{"col", take_colours, ""};
const gui_button_item layout_items[4] = {{0, 0, "#09#1", ""}, {1, 1, "#09#2", ""}, {2, 0, "#09#3", ""}, {3, 1, "#09#4", ""}};
gui_w_buttons layouts_w{4, layout_click, layout_items};
const gui_option grad_options[3] = {{"#00#zet", ""}, {"#00#hor", ""}, {"#00#ver", ""}};
// The option order must match the grad_type cases in poemviz_render: 0 follows opacity, 1 the
// horizontal place, 2 the vertical place.
gui_w_choice grad_w{3, &P.grad_type, -1, grad_options};

struct bar_place {
  int32_t col, row;
  gui_w_slider w;
};
// The limits are in the units the renderer expects: positions are tenths, so 10000 is 1000 cube
// units, and a base rotation of 1024 is a full turn. Periods of the position and rotation waves
// start at 1 because they are used as divisors.
bar_place bars[] = {
    {1, 0, bar("posx", -10000, 10000, &P.pos_x, 2)},   {3, 0, bar("", 1, 20000, &P.pos_xs, 1)},
    {4, 0, bar("", 0, 500, &P.pos_xa, 1)},        {6, 0, bar("posy", -10000, 10000, &P.pos_y, 2)},
    {8, 0, bar("", 1, 20000, &P.pos_ys, 1)},      {9, 0, bar("", 0, 500, &P.pos_ya, 1)},
    {11, 0, bar("posz", -20000, 20000, &P.pos_z, 2)},  {13, 0, bar("", 1, 20000, &P.pos_zs, 1)},
    {14, 0, bar("", 0, 1000, &P.pos_za, 1)},      {16, 0, bar("rotxa", 0, 1024, &P.rot_x, 2)},
    {18, 0, bar("", 1, 20000, &P.rot_xs, 1)},     {19, 0, bar("", 0, 500, &P.rot_xa, 1)},
    {20, 0, bar("", -100000, 100000, &P.rot_xadd, 1)}, {22, 0, bar("rotya", 0, 1024, &P.rot_y, 2)},
    {24, 0, bar("", 1, 20000, &P.rot_ys, 1)},     {25, 0, bar("", 0, 500, &P.rot_ya, 1)},
    {26, 0, bar("", -100000, 100000, &P.rot_yadd, 1)}, {28, 0, bar("rotza", 0, 1024, &P.rot_z, 2)},
    {30, 0, bar("", 1, 20000, &P.rot_zs, 1)},     {31, 0, bar("", 0, 500, &P.rot_za, 1)},
    {32, 0, bar("", -100000, 100000, &P.rot_zadd, 1)}, {34, 0, bar("hs", 0, 5000, &P.hor_s, 2)},
    {37, 0, bar("he", 0, 5000, &P.hor_e, 2)},          {40, 0, bar("sc", 1, 4096, &P.scale, 2)},
    {42, 0, bar("t", 1, 40000, &P.scale_time, 1)},     {43, 0, bar("*", 0, 1000, &P.scale_fmul, 1)},
    {44, 0, bar("a", 1, 1024, &P.scale_amp, 1)},       {1, 10, bar("fnt", 0, 511, &P.font_scale, 3)},
    {5, 10, bar("f", 0, 40000, &P.font_scale_freq, 1)}, {6, 10, bar("*", 1, 1000, &P.font_scale_fmul, 1)},
    {7, 10, bar("a", 0, 256, &P.font_scale_amp, 1)},   {10, 10, bar("f", 0, 40000, &P.mid_x_freq, 1)},
    {11, 10, bar("*", 1, 1000, &P.mid_x_fmul, 1)},     {12, 10, bar("a", 0, 512, &P.mid_x_amp, 1)},
    {14, 10, bar("f", 0, 40000, &P.mid_y_freq, 1)},    {15, 10, bar("*", 1, 1000, &P.mid_y_fmul, 1)},
    {16, 10, bar("a", 0, 512, &P.mid_y_amp, 1)},       {19, 10, bar("sx", -512, 512, &P.shift_x, 2)},
    {22, 10, bar("sy", -512, 512, &P.shift_y, 2)},     {25, 10, bar("sz", -512, 512, &P.shift_z, 2)},
    {36, 10, bar("alf", 0, 255, &P.alfa_max, 3)},      {40, 10, bar("f", 1, 20000, &P.alfa_freq, 1)},
    {41, 10, bar("*", 1, 1000, &P.alfa_fmul, 1)},      {42, 10, bar("a", 0, 256, &P.alfa_amp, 1)},
    {44, 10, bar("c", 0, 255, &P.circ_alfa, 1)},       {45, 10, bar("l", 0, 255, &P.line_alfa, 1)},
    {11, 20, hbar("sc", -256, 1024, &P.circ_scale, 6)}, {11, 21, hbar("sc", -256, 128, &P.line_scale, 6)},
    {19, 21, hbar("n", 0, 255, &P.line_n, 3)},         {31, 20, hbar("p1", 0, 255, &P.param1, 6)},
    {31, 21, hbar("p2", 0, 255, &P.param2, 6)},
};
constexpr int32_t bar_count = sizeof bars / sizeof bars[0];

// Besides the sliders, make_layout adds 19 widgets and an end mark, 20 of the 24 extra places. The
// add helper does not check the bound, so raise the 24 before adding more than four widgets.
gui_layout_row layout[bar_count + 24];
void make_layout() {
  int32_t n = 0;
  auto add = [&](int32_t type, int32_t col, int32_t row, void* d) { layout[n++] = {type, col, row, d}; };
  add(GUI_W_TEXTFN, 1, 9, &name_w);
  add(GUI_W_NUMBER, 22, 9, &poem_w);
  // The loop variable must be a reference: the table keeps the slider's address, and a copy's
  // would dangle.
  for (bar_place& b : bars) add(GUI_W_SLIDER, b.col, b.row, &b.w);
  add(GUI_W_BUTTON, 31, 9, &pos_b);
  add(GUI_W_BUTTON, 39, 9, &rot_b);
  add(GUI_W_BUTTON, 20, 19, &shf_b);
  add(GUI_W_BUTTON, 14, 19, &sc_b);
  add(GUI_W_TOGGLE, 29, 11, &toggle_glz);
  add(GUI_W_TOGGLE, 28, 13, &toggle_inva);
  add(GUI_W_TOGGLE, 29, 14, &toggle_mid);
  add(GUI_W_TOGGLE, 28, 16, &toggle_grad);
  add(GUI_W_CHOICE, 28, 17, &grad_w);
  add(GUI_W_TOGGLE, 28, 18, &toggle_swap);
  add(GUI_W_TOGGLE, 1, 20, &toggle_circ);
  add(GUI_W_TOGGLE, 18, 20, &toggle_full);
  add(GUI_W_TOGGLE, 23, 20, &toggle_cga);
  add(GUI_W_TOGGLE, 1, 21, &toggle_line);
  add(GUI_W_TOGGLE, 23, 21, &toggle_lga);
  add(GUI_W_BUTTONS, 38, 20, &layouts_w);
  add(GUI_W_BUTTON, 43, 21, &col_b);
  // The table is passed on without a count, so this row of type -1 marks its end.
  layout[n] = {-1, 0, 0, nullptr};
}
}  // namespace

void poemviz_panels_build(source_ctx* ctx) {
  // Set at each build because the count is known only after the list is read. An empty list gives
  // -1, leaving just the "none" choice.
  poem_w.maximum = poem_count - 1;
  make_layout();
  src_panel_answer(ctx, &panels[0], &panels[1], "POEMVIZ", layout);
}
